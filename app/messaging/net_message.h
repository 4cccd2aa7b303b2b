#pragma once

#include "app/core/im_event_bus.h"
#include "app/messaging/message_body.h"
#include "app/messaging/net_message_models.h"
#include "app/service/http/api_response.h"

#include <QCoroTask>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace realtime {
class Scheduler;
}

namespace app {

class ConcurrentPool;
class LifecycleTimer;
class MessageManagementService;
class RepositoryImpl;

struct NetMessageOptions {
    // The registered repository ("Repository") when unset.
    std::function<const RepositoryImpl&()> repository;
    // The process-wide pool when null.
    ConcurrentPool* pool = nullptr;
    // The own channel; the preference "channel" when unset.
    std::function<QString()> ownChannel;
    // The app's clock when null.
    realtime::Scheduler* scheduler = nullptr;
};

// The server's summaries of the user's conversations merged into the store: the unread poll, the
// latest-message fetch over a growing window of conversations, the per-conversation refresh, and the
// own-channel control messages that come with the first two.
class NetMessage final {
public:
    using Options = NetMessageOptions;
    // Conversations per latest-message request.
    static constexpr int kPiece = 20;
    // An unread poll with no answer after this long counts as lost.
    static constexpr qint64 kPollStaleMs = 30000;

    explicit NetMessage(MessageManagementService& store, Options options = {});
    ~NetMessage();
    NetMessage(const NetMessage&) = delete;
    NetMessage& operator=(const NetMessage&) = delete;

    // Starts an unread poll of every conversation unless one is on its way.
    void getUnReadCount();
    void getUnReadCountByChannels(const QStringList& channels);
    void unReadCountHandleSuccess(const ApiResponse& reply);

    // Starts a latest-message fetch over the next window of conversations.
    void getLastOneMessage();
    void getLastOneMessageByChannels(const QStringList& channels);
    QCoro::Task<> latestOneMessageHandleSuccess(ApiResponse reply);

    // Refreshes these conversations at once, outside the pool; the open one included.
    QCoro::Task<> refreshUnread(QStringList channels);
    // Lowers the store's unread total by n (not below 0).
    void updateUnReadCount(int n);
    // The badge total, as the conversation list counts it (MessageManagementService::unreadTotal). Run after
    // the list events of a turn of the loop.
    void updateUnReadNumber();

    [[nodiscard]] bool isUnreadPolling() const { return m_pollStartedMs.has_value(); }
    // The poll on its way was dropped (the pool emptied, the store reset): the next tick polls again.
    void unreadPollEnded() { m_pollStartedMs.reset(); }
    [[nodiscard]] std::optional<qint64> serverCurrentTime() const { return m_serverCurrentTime; }
    [[nodiscard]] int latestPageRound() const { return m_latestPageRound; }

private:
    // Hands the own-channel control messages to the dispatcher and moves the start time past them.
    QCoro::Task<> handleSelfList(std::vector<ChatMessagePtr> messages);
    QCoro::Task<> mergeUnread(NetMessageListModel model);
    QCoro::Task<> mergeLatest(NetMessageListModel model);
    // The walk both merges share: the own-channel list first, then each entry's conversation (made when
    // missing) handed to apply, which says whether it changed the list; the list view is told once.
    using EntryMerge = std::function<bool(const NetBodyListModel& entry, const MessageBodyPtr& conversation)>;
    QCoro::Task<> mergeEntries(NetMessageListModel model, EntryMerge apply);
    [[nodiscard]] qint64 ensureExtensionTimeToken();
    [[nodiscard]] QStringList conversationChannels() const;
    [[nodiscard]] MessageMap body(const QStringList& channels) const;
    [[nodiscard]] const RepositoryImpl* repositoryOrNull() const;
    [[nodiscard]] ConcurrentPool& pool() const;
    [[nodiscard]] QString ownChannel() const;
    [[nodiscard]] realtime::Scheduler& scheduler() const;

    MessageManagementService& m_store;
    Options m_options;
    std::optional<qint64> m_pollStartedMs;
    std::optional<qint64> m_serverCurrentTime;
    int m_latestPageRound = 0;
    int m_poolListener = 0;
    std::unique_ptr<LifecycleTimer> m_connectedTimer;
    IMEventSubscription m_listEvents;
    // One sum for all the list updates delivered in a turn of the loop: a load fires one per conversation.
    bool m_sumQueued = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace app
