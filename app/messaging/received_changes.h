#pragma once

#include "app/messaging/message_body.h"
#include "app/messaging/messaging_parts.h"

#include <QCoroTask>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace realtime {
class Scheduler;
}

namespace app {

class LifecycleTimer;
class MessageManagementService;

struct ReceivedChangesOptions {
    // The app's clock when null.
    realtime::Scheduler* scheduler = nullptr;
    // Asks the server again for these conversations' unread counts and latest messages.
    std::function<void(const QStringList& channels)> refreshUnread;
    // The open chat's pinned messages: reloaded from the server (page 0), or one taken out.
    std::function<void()> reloadTopMessages;
    std::function<void(qint64 timeToken)> deleteTopMessage;
    // The calls subsystem's handler of a call signal.
    std::function<void(ChatMessagePtr message)> callMessage;
};

// What the user's other clients and the other members changed on earlier messages: edits, transaction
// states, deletions, read receipts and pins, each held against its publisher (an edit carries no author,
// so it is held against the edited message's sender). Entries of the server's answers have no publisher and
// were checked by the server.
class ReceivedChanges final : public ReceivedChangesLink, public ExtensionMessageLink {
public:
    using Options = ReceivedChangesOptions;
    // This client's platform code in the messages it sends.
    static constexpr int kDevice = 3;

    explicit ReceivedChanges(MessageManagementService& store, Options options = {});
    ~ReceivedChanges() override;
    ReceivedChanges(const ReceivedChanges&) = delete;
    ReceivedChanges& operator=(const ReceivedChanges&) = delete;

    // ---- ReceivedChangesLink ----
    QCoro::Task<> handleEditMessage(ChatMessagePtr message, QString channel) override;
    QCoro::Task<> handleTransactionMessage(ChatMessagePtr message, QString channel) override;
    QCoro::Task<> handleVoiceCallMessage(ChatMessagePtr message) override;
    QCoro::Task<> handleCommand(QString word, ChatMessagePtr message, QString channel) override;

    // ---- ExtensionMessageLink ----
    void getUnReadCount(const QStringList& channels) override;
    void deleteSingleMessageOperation(const std::vector<qint64>& timeTokens, const QString& channel) override;

    QCoro::Task<> caseDeleteBurningMessage(ChatMessagePtr message, QString channel);
    void deleteBurningMessage(const QString& timeToken, const QString& channel);
    void caseDeleteAllMessage(const QString& channel, const ChatMessagePtr& message) override;
    void receiveReadMessage(const ChatMessagePtr& message, const QString& channel);
    void modifyMessageTopStatus(const ChatMessagePtr& message, const QString& channel);
    void changeTopMessageListStatus(const ChatMessagePtr& message);

private:
    struct Target {
        ChatMessagePtr message;
        bool inMemory = false;
    };
    // The message of the time token: listed, else the first row whose last edit is older than before.
    QCoro::Task<Target> findTarget(MessageBodyPtr conversation, qint64 timeToken, qint64 before);
    QCoro::Task<bool> isPartnerOrMember(QString publisher, QString channel);
    [[nodiscard]] bool isGroupManager(const QString& publisher, const QString& channel) const;
    QCoro::Task<std::vector<qint64>> sentByPublisher(std::vector<qint64> timeTokens, QString channel,
                                                     QString publisher);
    void refuse(const QString& what, const QString& channel) const;
    void after(std::chrono::milliseconds delay, std::function<void()> action);
    [[nodiscard]] realtime::Scheduler& scheduler() const;

    MessageManagementService& m_store;
    Options m_options;
    std::vector<std::unique_ptr<LifecycleTimer>> m_timers;
    // Channels whose refresh after another client's receipt is waiting: one at a time each.
    QSet<QString> m_refreshesDue;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace app
