#pragma once

#include "framework/controller.h"
#include "framework/rx.h"

#include <QString>

namespace app {

// The search of the group list page (the groups and service accounts of the contacts): its text. The list
// page and its search come with that page; the search head above the sub-lists already finds this one.
class ContactGroupChatSearchListController final : public framework::Controller {
    Q_OBJECT
public:
    framework::Rx<QString> searchText{QString()};
};

} // namespace app
