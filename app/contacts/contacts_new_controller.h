#pragma once

#include "app/core/im_event_bus.h"
#include "app/service/records/contact_records.h"
#include "app/ui_kit/base_controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>

namespace app {

// Fired when the server's count of unread friend requests arrives; the main page shows it on the contacts
// badge.
struct NewFriendCountEvent : IMEvent {
    int count = 0;
};

// The contacts page's controller, as far as the main pages reach it: the search keyword and state, and
// the count of unread friend requests that the contacts badge shows.
class ContactsNewController final : public BaseController {
    Q_OBJECT
public:
    using BaseController::BaseController;

    framework::Rx<QString> searchKeyword;
    framework::Rx<bool> isSearching{false};
    // The user's friends as the contacts page lists them.
    framework::RxList<FriendList> friendList;

    // Asks the server for the unread friend requests and fires NewFriendCountEvent with the count; a
    // failure keeps the badge as it is.
    QCoro::Task<> getNewFriendsNum();

protected:
    void onInit() override;
};

} // namespace app
