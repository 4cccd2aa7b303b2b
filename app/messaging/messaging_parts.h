#pragma once

#include "app/service/records/chat_message.h"
#include "app/service/records/contact_records.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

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
};

// The send path.
class SendPathLink {
public:
    virtual ~SendPathLink() = default;
    // The read receipt of count messages up to the time token.
    virtual QCoro::Task<> sendReadMessage(QString channel, qint64 timeToken, int count) = 0;
    // Publishes a message map (a control message or a notice) on a channel.
    virtual QCoro::Task<> sendMessage(QString channel, MessageMap message) = 0;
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
};

struct MessagingParts {
    ConversationStoreLink* store = nullptr;
    ContactStoreLink* contacts = nullptr;
    SendPathLink* sender = nullptr;
    MessageNoticesLink* notices = nullptr;
    OpenConversationLink* openConversation = nullptr;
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
