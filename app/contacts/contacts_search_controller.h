#pragma once

#include "framework/controller.h"
#include "framework/rx.h"

namespace app {

// The contacts search box.
class ContactsSearchController final : public framework::Controller {
    Q_OBJECT
public:
    framework::Rx<bool> searching{false};
    void statusCancel() { searching.setValue(false); }
};

} // namespace app
