#pragma once

#include "app/service/records/chat_message.h"
#include "app/service/records/contact_records.h"
#include "app/ui_kit/mention_text.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace app {

class DataBaseTool;
class MessageBody;
class ResendMessage;
using MessageBodyPtr = std::shared_ptr<MessageBody>;

// What a conversation record reaches of the messaging parts around it. Each is installed by the part
// that implements it when that part starts; until then the steps that need it are skipped. Tests install
// fakes.

// The conversation store: the conversation open on screen and the badge total.
class ConversationStoreLink {
public:
    virtual ~ConversationStoreLink() = default;
    // The open conversation's channel, empty when none.
    [[nodiscard]] virtual QString currentChannelId() const = 0;
    [[nodiscard]] virtual int allUnReadNumber() const = 0;
    virtual void setAllUnReadNumber(int value) = 0;
    // The conversation of a channel, made when the store has none and the channel can have one; null
    // otherwise.
    virtual QCoro::Task<MessageBodyPtr> getOrCreateMessageBody(QString channel) {
        (void)channel;
        co_return MessageBodyPtr();
    }
    // True while the main window is minimised or closed to the tray.
    [[nodiscard]] virtual bool isBackground() const { return false; }
};

// The contact store.
class ContactStoreLink {
public:
    virtual ~ContactStoreLink() = default;
    [[nodiscard]] virtual std::optional<FriendList> getfriendByUuid(const QString& uuid) const = 0;
    // The group whose groupChannelName is the channel.
    [[nodiscard]] virtual std::optional<GroupModel> groupByChannel(const QString& channel) const = 0;
    // Records a conversation's new last activity on its contact.
    virtual void updateModelLastTime(const MessageBodyPtr& conversation) = 0;
    // The partner of a one-to-one conversation's channel.
    [[nodiscard]] virtual std::optional<FriendList> findFriendByChannel(const QString& channel) const {
        (void)channel;
        return std::nullopt;
    }
    [[nodiscard]] virtual std::optional<FriendList> friendByUserId(qint64 userId) const {
        (void)userId;
        return std::nullopt;
    }
    [[nodiscard]] virtual std::optional<GroupModel> groupById(qint64 groupId) const {
        (void)groupId;
        return std::nullopt;
    }
    // The group of the channel with its members as the server lists them now (the stored group is
    // updated); none when the server gives nothing.
    virtual QCoro::Task<std::optional<GroupModel>> reloadGroupMembers(QString channel) {
        (void)channel;
        co_return std::nullopt;
    }
    // The friend with this uuid has blocked the user (or no longer does); kept in memory only.
    virtual void setBlackStatedBy(const QString& uuid, bool blocked) {
        (void)uuid;
        (void)blocked;
    }
    // The first friend whose nickname is this text (the notices show his remark instead).
    [[nodiscard]] virtual std::optional<FriendList> friendByNickName(const QString& nickName) const {
        (void)nickName;
        return std::nullopt;
    }
    // Stores a friend's record as the server sent it anew.
    virtual void updateFriend(const FriendList& contact) { (void)contact; }
    // Stores a group's record with a changed setting (the user's mute of it).
    virtual void updateGroup(const GroupModel& group) { (void)group; }
};

// The send path.
class SendPathLink {
public:
    virtual ~SendPathLink() = default;
    // The read receipt of count messages up to the time token.
    virtual QCoro::Task<> sendReadMessage(QString channel, qint64 timeToken, int count) = 0;
    // Publishes a message map (a control message or a notice) on a channel.
    virtual QCoro::Task<> sendControlMessage(QString channel, MessageMap message) = 0;
    // Publishes the delete-all command of a conversation; the sent message, or null when it did not go out.
    virtual QCoro::Task<ChatMessagePtr> sendDeleteAllMessage(QString channel) {
        (void)channel;
        co_return ChatMessagePtr();
    }
};

// Preview texts and desktop notifications.
class MessageNoticesLink {
public:
    virtual ~MessageNoticesLink() = default;
    [[nodiscard]] virtual QString getMessageToText(const ChatMessage& message) const = 0;
    virtual QCoro::Task<> showNotification(ChatMessagePtr message, MessageBodyPtr conversation) = 0;
};

// The open conversation's controller.
class OpenConversationLink {
public:
    virtual ~OpenConversationLink() = default;
    [[nodiscard]] virtual bool isRegistered() const = 0;
    // Marks what the open conversation shows as read.
    virtual void setListRead() = 0;
    // Ends the edit mode of the message being edited.
    virtual void clearMessageInEdit() {}
    // The input's text and its mentions in order (read by the edit of an "@" message), and their removal.
    [[nodiscard]] virtual QString mentionInputText() const { return {}; }
    [[nodiscard]] virtual std::vector<AtMention> mentionInputMentions() const { return {}; }
    virtual void clearMentionInput() {}
    // Reloads the partner of the open conversation from the server.
    virtual void getFriendInfo() {}
    // Draws the open chat's title again.
    virtual void refreshTitle() {}
    // The partner's typing indicator: on (cleared by itself after a while) or off.
    virtual void changeInputStatus(bool typing) { (void)typing; }
    // Reloads the open group's member total.
    virtual void reloadMemberTotal() {}
    // The user's role in the open group (3 administrator, 2 ordinary member).
    virtual void setCurrentMemberType(qint64 type) { (void)type; }
    // The open conversation; none while the controller has none.
    [[nodiscard]] virtual MessageBodyPtr conversation() const { return nullptr; }
    // The list positions of the rows on screen (0 the newest).
    [[nodiscard]] virtual std::vector<int> visibleRowPositions() const { return {}; }
    // Loads the messages beyond a time token from the server (up: newer).
    virtual void loadBeyond(bool up, qint64 timeToken) {
        (void)up;
        (void)timeToken;
    }
};

// The message sounds; each applies the user's sound settings.
class MessageSoundsLink {
public:
    virtual ~MessageSoundsLink() = default;
    virtual void playerSend() = 0;
    virtual void playerReceiver() = 0;
};

// The control messages: commands ("extension") and the notices that are stored before they act.
class ControlMessagesLink {
public:
    virtual ~ControlMessagesLink() = default;
    virtual QCoro::Task<> handleExtensionMessage(ChatMessagePtr message, QString channel) = 0;
    virtual QCoro::Task<> handleNotificationMessage(ChatMessagePtr message, QString channel) = 0;
};

// Changes of earlier messages that arrive as messages of their own: edits, transaction states, call
// signals.
class ReceivedChangesLink {
public:
    virtual ~ReceivedChangesLink() = default;
    virtual QCoro::Task<> handleEditMessage(ChatMessagePtr message, QString channel) = 0;
    virtual QCoro::Task<> handleTransactionMessage(ChatMessagePtr message, QString channel) = 0;
    virtual QCoro::Task<> handleVoiceCallMessage(ChatMessagePtr message) = 0;
    // The deletion, read-receipt and pin commands ("delete_only", "delete_burning", "delete_all", "read",
    // "modifyTop", "topMessageChange"), once their sender was checked.
    virtual QCoro::Task<> handleCommand(QString word, ChatMessagePtr message, QString channel) {
        (void)word;
        (void)message;
        (void)channel;
        co_return;
    }
    // Removes every message of the channel's conversation up to the delete-all command.
    virtual void caseDeleteAllMessage(const QString& channel, const ChatMessagePtr& message) {
        (void)channel;
        (void)message;
    }
};

// What the control commands change beyond the conversations: the sign-in, the contacts and groups the
// store keeps, the open chat and the pages around it. Each step does nothing until its part installs it.
class ControlActionsLink {
public:
    virtual ~ControlActionsLink() = default;
    // Signs out and ends on the sign-in page; offLogin when another sign-in ended this one.
    virtual void logout(bool offLogin, std::optional<QString> device) = 0;
    // The account was frozen: the user's data cleared, the sign-in page shown.
    virtual void suspendAccount() {}
    virtual QCoro::Task<> addFriendAndCreateMessageBody(QString uuid, bool isTemp) {
        (void)uuid;
        (void)isTemp;
        co_return;
    }
    virtual void deleteFriend(qint64 userId) { (void)userId; }
    virtual void setCurrentChannelId(const QString& channel) { (void)channel; }
    // A friend request arrived: the request counter and the contact lists.
    virtual void friendRequestArrived() {}
    // The typing indicator of the open chat.
    virtual void changeInputStatus(bool typing) { (void)typing; }
    // The phone cancelled the desktop sign-in it was asked to authorise.
    virtual void closeAuthorisationPage() {}
    // A desktop sign-in authorised from this client is live.
    virtual void pcAlreadyLogin() {}
    virtual void changeRemark(const QString& friendUserId, const QString& remark) {
        (void)friendUserId;
        (void)remark;
    }
    virtual void requestUserInfo() {}
    // The open chat's title must be drawn again.
    virtual void refreshTitle() {}
    // The group commands, their sender checked: "createGroup", "joinGroup", "removeGroup", "joinMembers",
    // "removeMembers", "initiativeDeleteGroup", "groupNameModify", "addGroupManagers",
    // "removeGroupManagers".
    virtual QCoro::Task<> handleGroupCommand(QString word, ChatMessagePtr message, QString channel) {
        (void)word;
        (void)message;
        (void)channel;
        co_return;
    }
};

// The control-message handlers of the conversation store.
class ExtensionMessageLink {
public:
    virtual ~ExtensionMessageLink() = default;
    // Asks the server for the unread counts of these conversations.
    virtual void getUnReadCount(const QStringList& channels) = 0;
    // Removes listed messages from a conversation, as a received "delete_only" does.
    virtual void deleteSingleMessageOperation(const std::vector<qint64>& timeTokens,
                                              const QString& channel) = 0;
};

// Failed messages: the desktop notification with a resend action.
class FailedMessagesLink {
public:
    virtual ~FailedMessagesLink() = default;
    virtual void sendErrorNotification(const QString& pushBody, const QString& channel,
                                       const ChatMessagePtr& message, const QString& pushTitle) = 0;
};

// The message tools of the chat pages: a friend's remark changed on another client.
class MessageToolLink {
public:
    virtual ~MessageToolLink() = default;
    virtual void changeRemark(const QString& friendUuid, const QString& remark) = 0;
};

// The desktop notification service: a plain notification whose click does nothing. The texts are plain;
// the native side escapes them for a service that reads markup.
class DesktopNotifierLink {
public:
    virtual ~DesktopNotifierLink() = default;
    virtual void showNotification(const QString& title, const QString& body, int unread,
                                  const QString& payload) = 0;
};

// Merging pages of history into a conversation's list: server pages (with their continuity mark) and
// pages of stored rows. Until the merge is installed nothing is merged.
class HistoryMergeLink {
public:
    virtual ~HistoryMergeLink() = default;
    // Server messages; true when the list was merged.
    virtual QCoro::Task<bool> setNetMessage(std::vector<ChatMessagePtr> list, MessageBodyPtr conversation,
                                            int continuousStatue) {
        (void)list;
        (void)conversation;
        (void)continuousStatue;
        co_return false;
    }
    // A query result {"list": rows}: the rows become messages listed without being stored again.
    virtual QCoro::Task<> setLocalMessage(MessageMap result, MessageBodyPtr conversation) {
        (void)result;
        (void)conversation;
        co_return;
    }
};

// The conversation list's debounced refresh counter: it is raised after messages were sent, received, read
// or deleted. The open conversation's views re-read their rows on each raise. Until the conversation list
// installs it nothing is raised.
class ConversationRefreshLink {
public:
    virtual ~ConversationRefreshLink() = default;
    // Calls changed on every raise while context lives.
    virtual QMetaObject::Connection onRefresh(const QObject* context, std::function<void()> changed) {
        (void)context;
        (void)changed;
        return {};
    }
};

struct MessagingParts {
    ConversationStoreLink* store = nullptr;
    ContactStoreLink* contacts = nullptr;
    SendPathLink* sender = nullptr;
    MessageNoticesLink* notices = nullptr;
    OpenConversationLink* openConversation = nullptr;
    ExtensionMessageLink* extensions = nullptr;
    FailedMessagesLink* failures = nullptr;
    MessageSoundsLink* sounds = nullptr;
    ControlMessagesLink* controls = nullptr;
    ReceivedChangesLink* changes = nullptr;
    ControlActionsLink* actions = nullptr;
    MessageToolLink* messageTool = nullptr;
    DesktopNotifierLink* notifier = nullptr;
    // The entry of every outgoing chat message; none until the send path's resend entry exists.
    ResendMessage* resend = nullptr;
    HistoryMergeLink* history = nullptr;
    // The per-user database; the process-wide one when unset.
    DataBaseTool* database = nullptr;
    // The signed-in user's uuid; the preference "uuId" when unset.
    std::function<QString()> ownUuid;
    // The signed-in user's user id; the preference "userId" when unset.
    std::function<QString()> ownUserId;
    // The conversation list's refresh counter; none until the conversation list exists.
    ConversationRefreshLink* refresh = nullptr;
};

// The installed parts; an empty set until something installs them.
[[nodiscard]] const MessagingParts& messagingParts();
void installMessagingParts(MessagingParts parts);

// The database and the own uuid, with their defaults.
[[nodiscard]] DataBaseTool& messagingDatabase();
[[nodiscard]] QString messagingOwnUuid();
[[nodiscard]] QString messagingOwnUserId();

// Whether the uuid is a member of the group of the channel by the contact store's member records; the
// members are asked of the server once when the stored list does not name him (it may be older).
QCoro::Task<bool> isGroupMember(ContactStoreLink& contacts, QString uuid, QString channel);

} // namespace app
