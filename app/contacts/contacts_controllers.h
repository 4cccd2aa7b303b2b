#pragma once

#include "app/shell/base_controller.h"
#include "framework/controller.h"
#include "framework/rx.h"

#include <QString>

namespace app {

// The contacts page's controller, as far as the main pages reach it: the search keyword and state.
class ContactsNewController final : public BaseController {
    Q_OBJECT
public:
    framework::Rx<QString> searchKeyword;
    framework::Rx<bool> isSearching{false};
};

// The contacts search box.
class ContactsSearchController final : public framework::Controller {
    Q_OBJECT
public:
    framework::Rx<bool> searching{false};
    void statusCancel() { searching.setValue(false); }
};

// Which right-hand panel the desktop contacts pane shows.
class PcMainContactController final : public framework::Controller {
    Q_OBJECT
public:
    enum class Panel { leftContact, detail };
    framework::Rx<Panel> panel{Panel::leftContact};
    void showLeftContact() { panel.setValue(Panel::leftContact); }
};

} // namespace app
