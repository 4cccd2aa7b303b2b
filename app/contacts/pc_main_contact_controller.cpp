/*
 * Switches the pane between its panels by setting four visibility flags, after handing the record
 * to the controller of the panel that will show it. The record is written first and the refresh
 * flag flipped afterwards, since listeners read the record when they redraw. Nothing ties the four
 * flags together, so each method has to clear the ones that would compete with its own panel.
 */
#include "app/contacts/pc_main_contact_controller.h"

#include "app/contacts/add_channel_controller.h"
#include "app/contacts/audit_friend_controller.h"
#include "app/contacts/contacts_details_controller.h"
#include "app/contacts/contacts_new_controller.h"
#include "app/contacts/contacts_search_controller.h"
#include "app/contacts/registered_controller.h"
#include "app/ui_kit/main_destination.h"
#include "framework/registry.h"

#include <memory>

namespace app {

PcMainContactController& pcMainContactController()
{
    return registeredOrNewController<PcMainContactController>();
}

void resetContactsPane()
{
    framework::Registry& registry = framework::Registry::instance();
    // The two search controllers are looked up without being registered: where none exists, there
    // is no search to end.
    if (auto* search = registry.tryFind<ContactsSearchController>()) {
        search->statusCancel();
    }
    if (auto* contacts = registry.tryFind<ContactsNewController>()) {
        contacts->isSearching.setValue(false);
    }
    pcMainContactController().showLeftContact();
}

void PcMainContactController::showLeftContact()
{
    showAddFriendList.setValue(false);
    showContactDetail.setValue(false);
    showAddFriendDetail.setValue(false);
    showVerifyFriend.setValue(false);
}

void PcMainContactController::showLeftAddFriend()
{
    // showAddFriendDetail is left as it is, so a result panel that is already open stays beside
    // the search.
    showAddFriendList.setValue(true);
    showContactDetail.setValue(false);
    showVerifyFriend.setValue(false);
}

void PcMainContactController::hideAddFriendPage()
{
    showAddFriendDetail.setValue(false);
}

void PcMainContactController::hideVerifyFriendPage()
{
    showVerifyFriend.setValue(false);
}

void PcMainContactController::updateRightContactDetail(const FriendList& contact, bool isAgreedByVerify)
{
    auto& details = registeredOrNewController<ContactsDeatilsController>();
    details.friendInfo = contact;
    details.isService.setValue(false);
    details.agreedByVerify.setValue(isAgreedByVerify);
    // Flipped, not set to true: when one contact follows another, isService is false both times,
    // and this is the change that makes the panel redraw.
    details.refreshFlag.setValue(!details.refreshFlag.value());
    showContactDetail.setValue(true);
    showAddFriendList.setValue(false);
    showVerifyFriend.setValue(false);
}

void PcMainContactController::updateRightContactServiceDetail(const ServiceModel& service)
{
    auto& details = registeredOrNewController<ContactsDeatilsController>();
    // Stored before isService changes, because that change alone already redraws the panel.
    details.serviceInfo = service;
    details.isService.setValue(true);
    details.refreshFlag.setValue(!details.refreshFlag.value());
    details.agreedByVerify.setValue(false);
    showContactDetail.setValue(true);
    showAddFriendList.setValue(false);
    showVerifyFriend.setValue(false);
}

void PcMainContactController::showVerifyFriendPage(const FriendList& request)
{
    auto& audit = registeredOrNewController<AuditFriendController>();
    audit.applyInfo = request;
    audit.refreshFlag.setValue(!audit.refreshFlag.value());
    // Clears the outcome of the previous request. If that one was accepted, decision goes from 1
    // back to 0 and the review panel offers its two buttons again.
    audit.decision.setValue(0);
    showVerifyFriend.setValue(true);
    showContactDetail.setValue(false);
    showAddFriendDetail.setValue(false);
}

void PcMainContactController::showAddFriendPage(const FriendList& record)
{
    // The order of the tests keeps getFriend from being asked with a missing or empty id. A record
    // without an id counts as not stored.
    const bool stored =
        record.userUUid && !record.userUUid->isEmpty() &&
        registeredOrNewController<ContactsNewController>().getFriend(*record.userUUid).has_value();
    if (stored) {
        // The search panel stays in the left column.
        updateRightContactDetail(record, true);
        // Has to follow the call above, which sets this flag to false.
        showAddFriendList.setValue(true);
        return;
    }
    registeredOrNewController<AddChannelController>().candidate.setValue(record);
    showAddFriendDetail.setValue(true);
    showContactDetail.setValue(false);
    showVerifyFriend.setValue(false);
}

void PcMainContactController::gotoChat()
{
    selectMainDestination(MainDestination::conversations);
}

} // namespace app
