#pragma once

#include "app/service/records/chat_message.h"
#include "app/service/records/contact_records.h"
#include "app/ui_kit/mention_text.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace app {

class DataBaseTool;
class MessageBody;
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
};

// The send path.
class SendPathLink {
public:
    virtual ~SendPathLink() = default;
    // The read receipt of count messages up to the time token.
    virtual QCoro::Task<> sendReadMessage(QString channel, qint64 timeToken, int count) = 0;
    // Publishes a message map (a control message or a notice) on a channel.
    virtual QCoro::Task<> sendControlMessage(QString channel, MessageMap message) = 0;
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

struct MessagingParts {
    ConversationStoreLink* store = nullptr;
    ContactStoreLink* contacts = nullptr;
    SendPathLink* sender = nullptr;
    MessageNoticesLink* notices = nullptr;
    OpenConversationLink* openConversation = nullptr;
    ExtensionMessageLink* extensions = nullptr;
    FailedMessagesLink* failures = nullptr;
    // The per-user database; the process-wide one when unset.
    DataBaseTool* database = nullptr;
    // The signed-in user's uuid; the preference "uuId" when unset.
    std::function<QString()> ownUuid;
};

// The installed parts; an empty set until something installs them.
[[nodiscard]] const MessagingParts& messagingParts();
void installMessagingParts(MessagingParts parts);

// The database and the own uuid, with their defaults.
[[nodiscard]] DataBaseTool& messagingDatabase();
[[nodiscard]] QString messagingOwnUuid();

} // namespace app
