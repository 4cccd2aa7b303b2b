#pragma once

#include "app/messaging/message_body.h"
#include "app/messaging/message_result.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/records/chat_message.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace app {

class PubService;
class RepositoryImpl;

// A new local time token: the current time in microseconds times 10 (finer than the UI clock's
// milliseconds, so that entries made one after another keep their order).
[[nodiscard]] qint64 newLocalTimeToken();

// The store's conversation of a channel (made when missing); null without a store or a conversation.
QCoro::Task<MessageBodyPtr> conversationOfChannel(QString channel);
// Tells the conversation list to redraw.
void fireUpdateView(const MessageBodyPtr& conversation);

// The control texts that only concern the moment (typing, presence probes): published, never stored and
// never copied to the server.
[[nodiscard]] bool isTransientControlMessage(const MessageMap& map);

// The kinds whose failed publish raises the desktop notification with a resend action.
[[nodiscard]] bool isNotifiedKind(const MessageMap& map);

// The kind an edit names: a reply or burn-after-reading message counts by the kind it wraps.
[[nodiscard]] QString editKind(const MessageMap& map);

// Applies an edit to the message's own map and builds the published edit map for it. An "@" message whose
// input still holds mentions is rebuilt from the input (which is then emptied of them).
[[nodiscard]] MessageMap prepareEdit(ChatMessage& message, const QString& newText,
                                     OpenConversationLink* input);

// Publishing messages and applying the outcome: a sent message moves to the service's time token and gets
// its row and its server copy; a failed one stays under its local token, marked failed in memory and in
// its row. Also the control messages of reading, deleting and editing. Installs the server copy's cipher
// and takes the outcome of publishes that go out after they were reported failed.
class SendMessage final : public SendPathLink {
public:
    // The repository is the registered one ("Repository") when none is handed in.
    explicit SendMessage(PubService& pubService, const RepositoryImpl* repository = nullptr);
    ~SendMessage() override;
    SendMessage(const SendMessage&) = delete;
    SendMessage& operator=(const SendMessage&) = delete;

    // The platform code of this client in control messages.
    static constexpr int kDevice = 3;

    // Publishes a map as a new message; the message (possibly under the service's time token), or null
    // when the publish failed.
    QCoro::Task<ChatMessagePtr> sendMessage(QString channel, MessageMap map);
    // sendMessage for the stores' control messages and notices, whose outcome nobody reads.
    QCoro::Task<> sendControlMessage(QString channel, MessageMap map) override;
    // Publishes an existing message and applies the outcome.
    QCoro::Task<MessageResult> sendChatMessage(QString channel, ChatMessagePtr message);
    // As sendChatMessage; a failed publish of a visible kind also raises the desktop notification.
    QCoro::Task<MessageResult> sendChatMessageAndNotification(QString channel, QString pushTitle,
                                                              QString pushBody, ChatMessagePtr message);

    // The read receipt of count messages up to the time token; a sent one refreshes the channel's unread
    // count and marks the received rows read. A receipt that tells nothing new (no message marked, nothing
    // newer than the last receipt sent) is not sent; while one of the channel is on its way, later ones are
    // folded into one that follows it.
    QCoro::Task<> sendReadMessage(QString channel, qint64 timeToken, int count) override;
    // Marks the burnt message's row deleted, then publishes the notice without waiting for it.
    QCoro::Task<> sendDeleteBurningMessage(QString channel, qint64 timeToken);
    // Deletes messages on the server first; only then publishes the notice and removes them here. False
    // for an empty list, a server failure or no connection.
    QCoro::Task<bool> sendDeleteMultipleMessage(QString channel, std::vector<ChatMessagePtr> messages);
    QCoro::Task<ChatMessagePtr> sendDeleteAllMessage(QString channel) override;

    // Edits a message in place and publishes the edit without waiting.
    void editMessage(QString channel, QString newText, ChatMessagePtr message,
                     OpenConversationLink* controller);
    // Publishes an edit map; when it went out, the message's server copy, edit time and row follow and the
    // open conversation leaves edit mode.
    QCoro::Task<> sendEditMessage(QString channel, MessageMap edit, ChatMessagePtr message);
    // The receiver collected a transfer.
    QCoro::Task<> editTransferMessage(QString channel, ChatMessagePtr message);

    // A publish that went out after it was reported failed: applied as a successful send.
    QCoro::Task<> applyLateDelivery(QString channel, ChatMessagePtr message, MessageResult result);

private:
    void applySuccess(const MessageBodyPtr& conversation, const QString& channel,
                      const ChatMessagePtr& message, qint64 serviceTimeToken);
    [[nodiscard]] const RepositoryImpl* repository() const;

    PubService& m_pub;
    const RepositoryImpl* m_repository;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // Per channel: the newest time token a sent receipt named, and what waits behind the one on its way.
    struct Receipts {
        std::optional<qint64> told;
        bool onItsWay = false;
        std::optional<qint64> waitingTimeToken;
        int waitingCount = 0;
    };
    // Publishes one receipt; a sent one is recorded, asks for the channel's counts and marks the rows read.
    QCoro::Task<> publishReadMessage(QString channel, qint64 timeToken, int count);
    QHash<QString, Receipts> m_receipts;
};

} // namespace app
