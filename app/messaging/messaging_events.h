#pragma once

#include "app/core/im_event_bus.h"
#include "app/service/records/contact_records.h"

#include <memory>
#include <optional>

namespace app {

class MessageBody;

// The events of the messaging core and the pages around it. Subscribers that act on a kind switch on its
// index, so the order of every kind enumeration is part of the contract; the bus delivers on a later turn
// of the UI loop.

enum class ChatListEventType {
    updateView = 0,
    reserved1 = 1, // fired by no code
    toNextUnreadItem = 2,
    goChatView = 3,
};

enum class ContactsEventType {
    reserved0 = 0, // fired by no code
    reserved1 = 1, // fired by no code
    updateSearchBarView = 2,
    updateFrientData = 3,
    updateNewFrientData = 4,
    addFriendComplete = 5,
};

enum class UserActionEventType { checkNewMessage };

// The sort order of a conversation's keyed message list: newest first.
enum class Order { desc, asc };

// The conversation list must refresh, scroll or open a conversation.
struct ChatListEvent : IMEvent {
    ChatListEventType type = ChatListEventType::updateView;
    std::shared_ptr<MessageBody> messageBody;
};

// Asks the conversation list to show its conversations anew.
inline void refreshChatList() {
    IMEventBus::instance().fire(ChatListEvent{});
}

// The contact lists must refresh.
struct ContactsEvent : IMEvent {
    ContactsEventType type = ContactsEventType::updateFrientData;
};

// A group's member list changed.
struct GroupEvent : IMEvent {
    bool changed = true;
};

// A friend's remark changed; the friend when the page that changed it knows it.
struct ChangeRemarkEvent : IMEvent {
    bool changed = true;
    std::optional<FriendList> friend_;
};

// The label of the current language was stored again.
struct ChangeLanguageEvent : IMEvent {
    bool changed = true;
};

// A desktop login authorised from this client began (true) or ended (false).
struct PCLiveEvent : IMEvent {
    bool isLive = false;
};

// The retention period of a conversation changed.
struct TimeLimitedMessageEvent : IMEvent {};

// The desktop chat area switched to another conversation.
struct PcExchangeRoomEvent : IMEvent {};

// Open swipe actions of member rows must close.
struct CancelSelectMemberShowActionsEvent : IMEvent {};

// The own user record was refreshed.
struct ChangeUserDataEvent : IMEvent {};

// A user-level action happened (the app came back to the foreground).
struct UserActionEvent : IMEvent {
    UserActionEventType type = UserActionEventType::checkNewMessage;
};

// The app-lock setting was switched on or off.
struct ChangeScreenLockEvent : IMEvent {};

} // namespace app
