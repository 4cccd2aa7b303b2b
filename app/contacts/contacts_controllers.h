#pragma once

#include "app/shell/base_controller.h"
#include "framework/controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>

namespace app {

// The contacts page's controller, as far as the main pages reach it: the search keyword and state, and
// the count of unread friend requests that the contacts badge shows.
class ContactsNewController final : public BaseController {
    Q_OBJECT
public:
    using BaseController::BaseController;

    framework::Rx<QString> searchKeyword;
    framework::Rx<bool> isSearching{false};

    // Asks the server for the unread friend requests and hands the count to the main controller; a
    // failure keeps the badge as it is.
    QCoro::Task<> getNewFriendsNum();

protected:
    void onInit() override;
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
