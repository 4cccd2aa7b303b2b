#pragma once

#include "app/service/records/contact_records.h"
#include "app/service/records/service_records.h"
#include "framework/controller.h"
#include "framework/rx.h"

namespace app {

// What the desktop contacts pane shows: the left column holds the contacts page or the add-friend
// search; the right column one of the detail, add-friend result and request review panels over the
// empty default panel. Every caller finds it by type and registers it when it is missing
// (`pcMainContactController()`).
class PcMainContactController final : public framework::Controller {
    Q_OBJECT
public:
    framework::Rx<bool> showAddFriendList{false};
    framework::Rx<bool> showContactDetail{false};
    // Shown only while showContactDetail is false.
    framework::Rx<bool> showAddFriendDetail{false};
    framework::Rx<bool> showVerifyFriend{false};

    // The plain contacts page with an empty right column.
    void showLeftContact();
    void showLeftAddFriend();
    void hideAddFriendPage();
    void hideVerifyFriendPage();
    void updateRightContactDetail(const FriendList& contact, bool isAgreedByVerify = false);
    void updateRightContactServiceDetail(const ServiceModel& service);
    void showVerifyFriendPage(const FriendList& request);
    // A search result: a stored friend opens its details, anyone else the add-friend result panel.
    void showAddFriendPage(const FriendList& record);
    // The main page switches to the conversations.
    void gotoChat();
};

// The registered pane controller, registered first when there is none.
PcMainContactController& pcMainContactController();

// Back to the plain contacts page: the contacts search cleared and cancelled, the page out of its search
// mode, the pane's panels closed. The main page does it when it switches to the contacts, the empty
// conversation list on a tap.
void resetContactsPane();

} // namespace app
