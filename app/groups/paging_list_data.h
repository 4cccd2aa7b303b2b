#pragma once

#include "framework/rx.h"

#include <QList>

namespace app {

// A paged list of a group page (members, administrators): the items held so far, whether the server has
// more, how many pages were loaded and the page size the server last used.
template <typename T> struct PagingListData {
    framework::RxList<T> items;
    framework::Rx<bool> hasMore{false};
    int pageCount = 0;
    int pageSize = 0;

    [[nodiscard]] qsizetype length() const { return items.size(); }
    [[nodiscard]] bool isNotEmpty() const { return items.size() > 0; }

    void reset()
    {
        pageCount = 0;
        hasMore.setValue(false);
        items.assign({});
    }
};

} // namespace app
