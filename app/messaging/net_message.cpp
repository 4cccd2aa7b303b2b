#include "app/messaging/net_message.h"

#include "app/core/file_utils.h"
#include "app/core/im_event_bus.h"
#include "app/core/lifecycle_timer.h"
#include "app/messaging/history_merge.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/messaging_events.h"
#include "app/service/http/concurrent_pool.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "realtime/scheduler.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

#include <algorithm>

namespace app {

namespace {

int unreadOf(const NetBodyListModel& entry) {
    return int(std::max<qint64>(0, entry.unread.value_or(0)));
}

} // namespace

NetMessage::NetMessage(MessageManagementService& store, Options options)
    : m_store(store)
    , m_options(std::move(options)) {
    // A cleared pool never calls the callbacks of what it dropped, and the store's reset starts a new
    // sign-in: either way no poll is on its way any more.
    const std::weak_ptr<bool> alive = m_alive;
    m_poolListener = pool().addClearListener([this, alive] {
        if (alive.lock()) {
            unreadPollEnded();
        }
    });
    m_store.resetListeners.push_back([this, alive] {
        if (alive.lock()) {
            unreadPollEnded();
            m_serverCurrentTime.reset();
            m_latestPageRound = 0;
        }
    });
    m_listEvents = IMEventBus::instance().on<ChatListEvent>([this, alive](const ChatListEvent& event) {
        if (event.type != ChatListEventType::updateView || m_sumQueued) {
            return;
        }
        m_sumQueued = true;
        QTimer::singleShot(0, QCoreApplication::instance(), [this, alive] {
            if (alive.lock()) {
                m_sumQueued = false;
                updateUnReadNumber();
            }
        });
    });
}

NetMessage::~NetMessage() {
    *m_alive = false;
    pool().removeClearListener(m_poolListener);
}

// ---- The unread poll ----

void NetMessage::getUnReadCount() {
    const qint64 now = scheduler().nowMs();
    if (m_pollStartedMs && now - *m_pollStartedMs < kPollStaleMs) {
        return;
    }
    m_pollStartedMs = now;
    getUnReadCountByChannels(conversationChannels());
}

void NetMessage::getUnReadCountByChannels(const QStringList& channels) {
    MessageMap params = body(channels);
    params["self_channel_name"] = ownChannel().toStdString();
    params["start_time"] = ensureExtensionTimeToken();
    params["current_time"] = m_serverCurrentTime ? MessageMap(*m_serverCurrentTime) : MessageMap(nullptr);
    const RepositoryImpl* repo = repositoryOrNull();
    if (!repo) {
        unreadPollEnded();
        return;
    }
    const std::weak_ptr<bool> alive = m_alive;
    pool().putDataServicePool(
        QStringLiteral("getUnReadCount"),
        [repo](PoolData::Json body, CancelTokenPtr token) {
            return repo->getUnReadCount(std::move(body), std::move(token));
        },
        m_store.cancelToken,
        [this, alive](const ApiResponse& reply, const PoolData::Json&) {
            if (alive.lock()) {
                unReadCountHandleSuccess(reply);
            }
        },
        std::move(params),
        [this, alive](std::exception_ptr) {
            if (alive.lock()) {
                unreadPollEnded();
            }
        });
}

void NetMessage::unReadCountHandleSuccess(const ApiResponse& reply) {
    if (reply.data.is_null()) {
        unreadPollEnded();
        return;
    }
    NetMessageListModel model;
    try {
        model = NetMessageListModel::fromJson(reply.data, messagingOwnUuid());
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("unread answer not read: ") +
                                  QString::fromUtf8(error.what()));
        unreadPollEnded();
        return;
    }
    if (model.currentTime) {
        m_serverCurrentTime = model.currentTime;
    }
    const std::weak_ptr<bool> alive = m_alive;
    auto merge = [](NetMessage* self, std::weak_ptr<bool> guard, NetMessageListModel read) -> QCoro::Task<> {
        std::exception_ptr failure;
        try {
            co_await self->mergeUnread(std::move(read));
        } catch (...) {
            failure = std::current_exception();
        }
        if (guard.lock()) {
            self->unreadPollEnded();
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
    };
    framework::startTask(merge(this, alive, std::move(model)), QStringLiteral("unReadCountHandleSuccess"));
}

QCoro::Task<> NetMessage::mergeEntries(NetMessageListModel model, EntryMerge apply) {
    const std::weak_ptr<bool> alive = m_alive;
    if (model.selfList) {
        co_await handleSelfList(*model.selfList);
    }
    bool changed = false;
    for (const NetBodyListModel& entry : model.list.value_or(std::vector<NetBodyListModel>())) {
        auto finding = m_store.getOrCreateMessageBody(entry.chatChannelName.value_or(QString()));
        const MessageBodyPtr conversation = co_await finding;
        if (!alive.lock()) {
            co_return;
        }
        if (conversation && apply(entry, conversation)) {
            changed = true;
        }
    }
    if (changed) {
        refreshChatList();
    }
}

QCoro::Task<> NetMessage::mergeUnread(NetMessageListModel model) {
    auto apply = [this](const NetBodyListModel& entry, const MessageBodyPtr& conversation) {
        // The open conversation counts its own unread messages.
        if (conversation->unReadNumber.value() == entry.unread ||
            conversation->sendChannel == m_store.currentChannelId) {
            return false;
        }
        conversation->unReadNumber.setValue(unreadOf(entry));
        return true;
    };
    co_await mergeEntries(std::move(model), std::move(apply));
}

// ---- The latest-message fetch ----

void NetMessage::getLastOneMessage() {
    ++m_latestPageRound;
    getLastOneMessageByChannels(conversationChannels());
}

void NetMessage::getLastOneMessageByChannels(const QStringList& channels) {
    const int round = m_latestPageRound;
    ++m_latestPageRound;
    qsizetype limit = qsizetype(kPiece) * (round + 1);
    if (channels.size() < limit) {
        m_latestPageRound = 0;
        limit = channels.size();
    }
    const RepositoryImpl* repo = repositoryOrNull();
    if (!repo) {
        return;
    }
    const std::weak_ptr<bool> alive = m_alive;
    for (qsizetype start = 0; start < limit; start += kPiece) {
        MessageMap params = body(channels.mid(start, std::min<qsizetype>(kPiece, limit - start)));
        if (start == 0) {
            params["self_channel_name"] = ownChannel().toStdString();
            params["start_time"] = ensureExtensionTimeToken();
        }
        pool().putDataServicePool(
            QStringLiteral("latestOneMessageCurt"),
            [repo](PoolData::Json body, CancelTokenPtr token) {
                return repo->latestOneMessageCurt(std::move(body), std::move(token));
            },
            m_store.cancelToken,
            [this, alive](const ApiResponse& reply, const PoolData::Json&) {
                if (alive.lock()) {
                    framework::startTask(latestOneMessageHandleSuccess(reply),
                                         QStringLiteral("latestOneMessageHandleSuccess"));
                }
            },
            std::move(params));
    }
}

QCoro::Task<> NetMessage::latestOneMessageHandleSuccess(ApiResponse reply) {
    if (reply.data.is_null()) {
        co_return;
    }
    // The title turns from "connecting" to "message" a moment after an answer.
    const std::weak_ptr<bool> alive = m_alive;
    m_connectedTimer = std::make_unique<LifecycleTimer>(
        std::chrono::milliseconds(800),
        [this, alive](LifecycleTimer&) {
            if (alive.lock()) {
                m_store.isConnected.setValue(true);
            }
        },
        false, &scheduler());
    const NetMessageListModel model = NetMessageListModel::fromJson(reply.data, messagingOwnUuid());
    co_await mergeLatest(model);
}

QCoro::Task<> NetMessage::mergeLatest(NetMessageListModel model) {
    auto apply = [](const NetBodyListModel& entry, const MessageBodyPtr& conversation) {
        conversation->lastSendMsgTime = entry.lastSendMsgTime;
        conversation->hasAtMe = entry.isAtMsgExist.value_or(false);
        if (!entry.latestMessage || entry.latestMessage->empty()) {
            return false;
        }
        const ChatMessagePtr newest = entry.latestMessage->back();
        if (conversation->messages.containsKey(newest->timetoken) &&
            conversation->unReadNumber.value() == entry.unread) {
            return false;
        }
        framework::startTask(
            [](std::vector<ChatMessagePtr> list, MessageBodyPtr target) -> QCoro::Task<> {
                (void)co_await MessageToolController::setNetMessage(std::move(list), std::move(target));
            }(*entry.latestMessage, conversation),
            QStringLiteral("setNetMessage"));
        const std::optional<qint64> updated = conversation->updateTime();
        if (!updated || *updated < newest->timetoken) {
            conversation->setUpdateTime(newest->timetoken);
        }
        return true;
    };
    co_await mergeEntries(std::move(model), std::move(apply));
}

// ---- The per-conversation refresh ----

QCoro::Task<> NetMessage::refreshUnread(QStringList channels) {
    const std::weak_ptr<bool> alive = m_alive;
    const RepositoryImpl* repo = repositoryOrNull();
    if (!repo) {
        co_return;
    }
    auto asking = repo->latestOneMessage(body(channels));
    const ApiResponse reply = co_await asking;
    if (!alive.lock() || !reply.isSuccess() || reply.data.is_null()) {
        co_return;
    }
    const NetMessageListModel model = NetMessageListModel::fromJson(reply.data, messagingOwnUuid());
    // Counts only: the answer holds message bodies, which stay out of the uploaded log.
    QStringList counts;
    for (const NetBodyListModel& entry : model.list.value_or(std::vector<NetBodyListModel>())) {
        counts << QString::number(entry.unread.value_or(0));
    }
    FileUtils::writeToLogFile(QStringLiteral("getUnReadCount：%1 channels, unread %2")
                                  .arg(channels.size())
                                  .arg(counts.join(QLatin1Char(','))));
    for (const NetBodyListModel& entry : model.list.value_or(std::vector<NetBodyListModel>())) {
        auto finding = m_store.getOrCreateMessageBody(entry.chatChannelName.value_or(QString()));
        const MessageBodyPtr conversation = co_await finding;
        if (!alive.lock()) {
            co_return;
        }
        if (!conversation) {
            continue;
        }
        conversation->lastSendMsgTime = entry.lastSendMsgTime;
        conversation->hasAtMe = entry.isAtMsgExist.value_or(false);
        if (entry.latestMessage && !entry.latestMessage->empty()) {
            auto merging = MessageToolController::setNetMessage(*entry.latestMessage, conversation);
            (void)co_await merging;
            if (!alive.lock()) {
                co_return;
            }
        }
        if (conversation->unReadNumber.value() == entry.unread) {
            continue;
        }
        const ChatMessagePtr newest = MessageModelExt::firstChatMessage(*conversation);
        if (!newest || (!newest->isRead && !newest->position)) {
            conversation->unReadNumber.setValue(unreadOf(entry));
        } else {
            conversation->unReadNumber.setValue(0);
            conversation->setReadChat(*newest);
        }
    }
    refreshChatList();
}

void NetMessage::updateUnReadCount(int n) {
    qDebug().noquote() << "unReadNumber-------" << n;
    if (n == 0) {
        return;
    }
    m_store.allUnReadNumber.setValue(std::max(0, m_store.allUnReadNumber.value() - n));
}

void NetMessage::updateUnReadNumber() {
    m_store.allUnReadNumber.setValue(m_store.unreadTotal());
}

// ---- Shared steps ----

QCoro::Task<> NetMessage::handleSelfList(std::vector<ChatMessagePtr> messages) {
    if (messages.empty()) {
        co_return;
    }
    qDebug().noquote() << "selfMessages-----" << messages.size();
    // Moved first: an answer that overlaps this one does not ask for these again.
    m_store.extensionTimeToken = messages.back()->timetoken + 1;
    qDebug().noquote() << "extensionTimeToken-----" << m_store.extensionTimeToken;
    const QString channel = ownChannel();
    for (const ChatMessagePtr& message : messages) {
        if (ControlMessagesLink* controls = messagingParts().controls) {
            auto handling = controls->handleExtensionMessage(message, channel);
            co_await handling;
        }
    }
}

qint64 NetMessage::ensureExtensionTimeToken() {
    if (m_store.extensionTimeToken == 0) {
        m_store.extensionTimeToken = scheduler().nowUs() * 10;
    }
    return m_store.extensionTimeToken;
}

QStringList NetMessage::conversationChannels() const {
    QStringList channels;
    for (const MessageBodyPtr& conversation : m_store.messageBodyList) {
        channels << conversation->sendChannel;
    }
    return channels;
}

MessageMap NetMessage::body(const QStringList& channels) const {
    MessageMap list = MessageMap::array();
    for (const QString& channel : channels) {
        list.push_back(channel.toStdString());
    }
    MessageMap params = MessageMap::object();
    params["user_id"] = messagingOwnUserId().toLongLong();
    params["chat_channel_name"] = std::move(list);
    return params;
}

const RepositoryImpl* NetMessage::repositoryOrNull() const {
    if (m_options.repository) {
        return &m_options.repository();
    }
    const RepositoryImpl* found =
        framework::Registry::instance().tryFind<RepositoryImpl>(QString::fromLatin1(Repository::kTag));
    if (!found) {
        FileUtils::writeToLogFile(QStringLiteral("no repository for the server summaries"));
    }
    return found;
}

ConcurrentPool& NetMessage::pool() const {
    return m_options.pool ? *m_options.pool : ConcurrentPool::instance();
}

QString NetMessage::ownChannel() const {
    return m_options.ownChannel ? m_options.ownChannel() : UserData::instance().userChannel();
}

realtime::Scheduler& NetMessage::scheduler() const {
    return m_options.scheduler ? *m_options.scheduler : appScheduler();
}

} // namespace app
