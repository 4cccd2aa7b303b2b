#include "app/messaging/received_changes.h"

#include "app/core/file_utils.h"
#include "app/core/im_event_bus.h"
#include "app/core/lifecycle_timer.h"
#include "app/messaging/message_fields.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/message_router.h"
#include "app/messaging/messaging_events.h"
#include "app/service/database/database_tool.h"
#include "app/service/records/message_values.h"
#include "framework/task.h"

#include <QDebug>

#include <limits>

namespace app {

namespace {

// A time token that arrives as text or as a number; 0 when it is not a decimal integer.
qint64 tokenAt(const MessageMap& map, const char* key) {
    using namespace message_values;
    return decimalOf(valueAt(map, key)).value_or(0);
}

bool sentFromThisDevice(const MessageMap& map) {
    using namespace message_values;
    return integerOf(valueAt(map, "device")) == ReceivedChanges::kDevice;
}

// The kind that decides what an edit copies: a reply or a burn-after-reading message names it apart.
QString effectiveKind(const ChatMessage& message) {
    const QString kind = messageKind(message);
    if (kind == QLatin1String("reply") || kind == QLatin1String("burning")) {
        return message_values::textAt(*message.map, "replyType").value_or(QString());
    }
    return kind;
}

void copyKeys(MessageMap& into, const MessageMap& from, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        into[key] = message_values::valueAt(from, key);
    }
}

void recomputeHasAtMe(MessageBody& conversation) {
    conversation.hasAtMe =
        MessageModelExt::firstMessageWhereOrNull(conversation, [](const ChatMessagePtr& entry) {
            return entry->isAtMe && !entry->isRead;
        }) != nullptr;
}

} // namespace

ReceivedChanges::ReceivedChanges(MessageManagementService& store, Options options)
    : m_store(store)
    , m_options(std::move(options)) {}

ReceivedChanges::~ReceivedChanges() {
    *m_alive = false;
}

// ---- Edits and transaction states ----

QCoro::Task<ReceivedChanges::Target> ReceivedChanges::findTarget(MessageBodyPtr conversation,
                                                                 qint64 timeToken, qint64 before) {
    using namespace message_values;
    if (const ChatMessagePtr listed = MessageModelExt::getChatMessageByTimeToken(*conversation, timeToken)) {
        co_return Target{listed, true};
    }
    auto reading =
        messagingDatabase().selectMessageWithTimeToken(conversation->sendChannel, QString::number(timeToken));
    const Rows rows = co_await reading;
    for (const Row& row : rows) {
        if (decimalOf(valueAt(row, "editTime")).value_or(0) < before) {
            try {
                auto decoding = ChatMessage::fromDatabaseJson(row);
                // Awaited apart: g++ 12 mishandles an await inside the braces of a returned aggregate.
                ChatMessagePtr decoded = co_await decoding;
                Target found;
                found.message = std::move(decoded);
                co_return found;
            } catch (const MessageDecodeError& error) {
                FileUtils::writeToLogFile(QStringLiteral("edited row not read: ") +
                                          QString::fromStdString(error.column()));
                co_return Target{};
            }
        }
    }
    co_return Target{};
}

QCoro::Task<> ReceivedChanges::handleEditMessage(ChatMessagePtr message, QString channel) {
    using namespace message_values;
    if (!message) {
        co_return;
    }
    auto finding = m_store.getOrCreateMessageBody(channel);
    const MessageBodyPtr conversation = co_await finding;
    if (!conversation) {
        co_return;
    }
    const qint64 editTime = message->timetoken;
    const qint64 timeToken = tokenAt(*message->map, "timeToken");
    const ChatMessagePtr listed = MessageModelExt::getChatMessageByTimeToken(*conversation, timeToken);
    if (listed && listed->editTime >= editTime) {
        co_return;
    }
    auto looking = findTarget(conversation, timeToken, editTime);
    const Target target = co_await looking;
    if (!target.message || target.message->editTime >= editTime) {
        co_return;
    }
    ChatMessage& edited = *target.message;
    if (message->publisher) {
        const QString author = textAt(*edited.map, "uuid").value_or(QString());
        bool allowed = !message->publisher->isEmpty() && *message->publisher == author;
        // A transfer is also edited by the other party, who collects it.
        if (!allowed && messageKind(edited) == QLatin1String("transfer")) {
            auto checking = isPartnerOrMember(*message->publisher, channel);
            allowed = co_await checking;
        }
        if (!allowed) {
            refuse(QStringLiteral("edit"), channel);
            co_return;
        }
    }
    edited.editTime = editTime;
    const bool mentionedBefore = MessageRouter::isAtSelfMessage(edited);
    MessageMap& map = *edited.map;
    const MessageMap& change = *message->map;
    map["isEdit"] = 1;
    const QString kind = messageKind(edited);
    if (kind == QLatin1String("reply") || kind == QLatin1String("burning")) {
        map["replyType"] = valueAt(change, "replyType");
    } else {
        map["mType"] = valueAt(change, "replyType");
    }
    map["descriptionText"] = valueAt(change, "descriptionText");
    const QString effective = effectiveKind(edited);
    if (effective == QLatin1String("image")) {
        copyKeys(map, change, {"text", "path"});
    } else if (effective == QLatin1String("video")) {
        copyKeys(map, change, {"path", "size", "url", "text"});
    } else if (effective == QLatin1String("file")) {
        copyKeys(map, change, {"path", "size", "text"});
    } else if (effective == QLatin1String("voice")) {
        // descriptionText only, set above.
    } else if (effective == QLatin1String("@")) {
        copyKeys(map, change, {"text", "descriptionText", "userList"});
        if (MessageRouter::isAtSelfMessage(edited)) {
            conversation->hasAtMe = true;
            edited.isAtMe = true;
        } else {
            edited.isAtMe = false;
            if (mentionedBefore) {
                recomputeHasAtMe(*conversation);
            }
        }
    } else {
        copyKeys(map, change, {"text", "descriptionText"});
        edited.isAtMe = false;
        if (mentionedBefore) {
            recomputeHasAtMe(*conversation);
        }
    }
    auto writing = messagingDatabase().updateMessageEditWStatus(conversation->sendChannel, edited.toJson());
    co_await writing;
}

QCoro::Task<> ReceivedChanges::handleTransactionMessage(ChatMessagePtr message, QString channel) {
    using namespace message_values;
    if (!message) {
        co_return;
    }
    if (message->publisher) {
        auto checking = isPartnerOrMember(*message->publisher, channel);
        if (!co_await checking) {
            refuse(QStringLiteral("handleTransaction"), channel);
            co_return;
        }
    }
    auto finding = m_store.getOrCreateMessageBody(channel);
    const MessageBodyPtr conversation = co_await finding;
    if (!conversation) {
        co_return;
    }
    const qint64 editTime = message->timetoken;
    const qint64 timeToken = tokenAt(*message->map, "timeToken");
    auto looking = findTarget(conversation, timeToken, editTime);
    const Target target = co_await looking;
    if (!target.message || target.message->editTime >= editTime) {
        co_return;
    }
    ChatMessage& changed = *target.message;
    changed.editTime = editTime;
    if (messageKind(changed) == QLatin1String("topUpWithdraw")) {
        const MessageMap status = valueAt(*message->map, "trade_status");
        changed.map->operator[]("trade_status") = status;
        changed.textJson.reset();
        const std::optional<qint64> code = integerOf(status);
        if (code == 3) {
            if (std::optional<MessageMap> text = objectInText(valueAt(*changed.map, "text"))) {
                if (auto members = text->find("members"); members != text->end() && members->is_array()) {
                    for (MessageMap& member : *members) {
                        if (member.is_object()) {
                            member["handle_status"] = 2;
                        }
                    }
                }
                (*changed.map)["text"] = text->dump();
            }
        } else if (code == 2) {
            (*changed.map)["text"] = valueAt(*message->map, "text");
        }
    }
    auto writing = messagingDatabase().updateMessageEditWStatus(conversation->sendChannel, changed.toJson());
    co_await writing;
    refreshChatList();
}

QCoro::Task<> ReceivedChanges::handleVoiceCallMessage(ChatMessagePtr message) {
    // Handed on unchanged, with its publisher: the signal's format and checks are the calls subsystem's.
    if (message && m_options.callMessage) {
        m_options.callMessage(std::move(message));
    }
    co_return;
}

// ---- Commands ----

QCoro::Task<> ReceivedChanges::handleCommand(QString word, ChatMessagePtr message, QString channel) {
    using namespace message_values;
    if (!message) {
        co_return;
    }
    const MessageMap& map = *message->map;
    const std::optional<QString> publisher = message->publisher;
    if (word == QLatin1String("delete_only")) {
        std::vector<qint64> timeTokens;
        if (const MessageMap listed = valueAt(map, "ts"); listed.is_array()) {
            for (const MessageMap& value : listed) {
                timeTokens.push_back(decimalOf(value).value_or(0));
            }
        }
        if (publisher && !isGroupManager(*publisher, channel)) {
            auto filtering = sentByPublisher(timeTokens, channel, *publisher);
            std::vector<qint64> own = co_await filtering;
            if (own.size() != timeTokens.size()) {
                refuse(QStringLiteral("delete_only of another's message"), channel);
            }
            timeTokens = std::move(own);
        }
        if (!timeTokens.empty()) {
            deleteSingleMessageOperation(timeTokens, channel);
        }
    } else if (word == QLatin1String("delete_burning")) {
        co_await caseDeleteBurningMessage(message, channel);
    } else if (word == QLatin1String("delete_all")) {
        if (publisher && channel.startsWith(QLatin1String("chgp")) && !isGroupManager(*publisher, channel)) {
            refuse(QStringLiteral("delete_all"), channel);
            co_return;
        }
        caseDeleteAllMessage(channel, message);
    } else if (word == QLatin1String("read")) {
        receiveReadMessage(message, channel);
    } else if (word == QLatin1String("modifyTop")) {
        if (publisher && *publisher != messagingOwnUuid()) {
            auto checking = isPartnerOrMember(*publisher, channel);
            if (!co_await checking) {
                refuse(QStringLiteral("modifyTop"), channel);
                co_return;
            }
        }
        modifyMessageTopStatus(message, channel);
    } else if (word == QLatin1String("topMessageChange")) {
        changeTopMessageListStatus(message);
    }
}

void ReceivedChanges::getUnReadCount(const QStringList& channels) {
    if (m_options.refreshUnread) {
        m_options.refreshUnread(channels);
    }
}

void ReceivedChanges::deleteSingleMessageOperation(const std::vector<qint64>& timeTokens,
                                                   const QString& channel) {
    const MessageBodyPtr conversation = m_store.conversationOf(channel);
    if (!conversation) {
        return;
    }
    for (const qint64 timeToken : timeTokens) {
        MessageModelExt::removeMessageByTimeToken(conversation, timeToken);
    }
    if (channel == m_store.currentChannelId) {
        after(std::chrono::seconds(2), [this] {
            const OpenConversationLink* open = messagingParts().openConversation;
            if (open && open->isRegistered() && m_options.reloadTopMessages) {
                m_options.reloadTopMessages();
            }
        });
    }
}

QCoro::Task<> ReceivedChanges::caseDeleteBurningMessage(ChatMessagePtr message, QString channel) {
    using namespace message_values;
    const MessageMap& map = *message->map;
    const QString timeToken = QString::fromStdString(toText(valueAt(map, "ts")));
    const bool fromOwnUser = textAt(map, "uuid") == messagingOwnUuid();
    // The desktop that read it marked its row when it sent the notice.
    if (fromOwnUser && sentFromThisDevice(map)) {
        co_return;
    }
    if (message->publisher) {
        // The reader tells the sender: only a burn-after-reading message that the publisher did not send.
        bool allowed = false;
        if (const MessageBodyPtr conversation = m_store.conversationOf(channel)) {
            const qint64 token = decimalOf(valueAt(map, "ts")).value_or(0);
            auto looking = findTarget(conversation, token, std::numeric_limits<qint64>::max());
            const Target target = co_await looking;
            allowed = target.message && messageKind(*target.message) == QLatin1String("burning") &&
                      textAt(*target.message->map, "uuid") != message->publisher;
        }
        if (!allowed) {
            refuse(QStringLiteral("delete_burning"), channel);
            co_return;
        }
    }
    if (fromOwnUser) {
        deleteSingleMessageOperation({timeToken.toLongLong()}, channel);
        co_return;
    }
    deleteBurningMessage(timeToken, channel);
}

void ReceivedChanges::deleteBurningMessage(const QString& timeToken, const QString& channel) {
    const std::weak_ptr<bool> alive = m_alive;
    auto removing = [](ReceivedChanges* self, std::weak_ptr<bool> guard, QString token,
                       QString on) -> QCoro::Task<> {
        auto finding = self->m_store.getOrCreateMessageBody(on);
        const MessageBodyPtr conversation = co_await finding;
        if (!guard.lock()) {
            co_return;
        }
        if (conversation) {
            bool number = false;
            const qint64 value = token.toLongLong(&number);
            MessageModelExt::removeMessageByTimeToken(conversation, number ? value : 0);
        }
        refreshChatList();
    };
    framework::startTask(removing(this, alive, timeToken, channel), QStringLiteral("deleteBurningMessage"));
}

void ReceivedChanges::caseDeleteAllMessage(const QString& channel, const ChatMessagePtr& message) {
    const MessageBodyPtr conversation = m_store.conversationOf(channel);
    if (!conversation) {
        return;
    }
    const qint64 upTo = message->timetoken;
    MessageModelExt::removeMessageWhere(
        *conversation, [upTo](const qint64& key, const ChatMessagePtr&) { return key < upTo; });
    conversation->setReadChat(*message);
    framework::startTask(messagingDatabase().virtualDeleteMessagesOnLastTime(channel, upTo),
                         QStringLiteral("virtualDeleteMessagesOnLastTime"));
}

void ReceivedChanges::receiveReadMessage(const ChatMessagePtr& message, const QString& channel) {
    const MessageMap& map = *message->map;
    const qint64 upTo = tokenAt(map, "fName");
    const MessageBodyPtr conversation = m_store.conversationOf(channel);
    if (!conversation) {
        return;
    }
    const QString ownUuid = messagingOwnUuid();
    if (!ownUuid.isEmpty() && message_values::textAt(map, "uuid") == ownUuid) {
        // Read on another client: only the open conversation follows at once, the server says the rest.
        if (channel != m_store.currentChannelId || sentFromThisDevice(map)) {
            return;
        }
        int marked = 0;
        for (auto entry = conversation->unReadChatList.begin();
             entry != conversation->unReadChatList.end();) {
            if (entry->first > upTo) {
                break;
            }
            entry->second->isRead = true;
            entry = conversation->unReadChatList.erase(entry);
            ++marked;
        }
        // A receipt that reads nothing unread here changes no count: this client's own receipts coming back
        // (live and in the server's answers, without a platform code) and old ones of the other clients.
        // Asking the server for those would bring them back again.
        if (marked == 0 || m_refreshesDue.contains(channel)) {
            return;
        }
        m_refreshesDue.insert(channel);
        after(std::chrono::seconds(5), [this, channel] {
            m_refreshesDue.remove(channel);
            getUnReadCount({channel});
        });
        return;
    }
    // The partner's or a member's receipt: the user's own messages up to it are read.
    DataBaseTool& database = messagingDatabase();
    for (const ChatMessagePtr& entry : MessageModelExt::getChatMessageList(*conversation)) {
        if (entry->position && entry->timetoken <= upTo && !entry->isRead && !entry->isTimeMessage &&
            !entry->isUnReadLine) {
            entry->isRead = true;
            framework::startTask(database.modifyMessageReadWithTimeToken(channel, entry->timetoken),
                                 QStringLiteral("modifyMessageReadWithTimeToken"));
        }
    }
}

void ReceivedChanges::modifyMessageTopStatus(const ChatMessagePtr& message, const QString& channel) {
    using namespace message_values;
    const MessageMap& map = *message->map;
    if (sentFromThisDevice(map) &&
        QString::fromStdString(toText(valueAt(map, "userId"))) == messagingOwnUserId()) {
        return;
    }
    const MessageBodyPtr conversation = m_store.conversationOf(channel);
    if (!conversation) {
        return;
    }
    const ChatMessagePtr pinned =
        MessageModelExt::getChatMessageByTimeToken(*conversation, tokenAt(map, "timeToken"));
    if (!pinned) {
        return;
    }
    pinned->isTop = integerOf(valueAt(map, "isTop")) == 1;
    if (channel != m_store.currentChannelId) {
        return;
    }
    if (!pinned->isTop) {
        if (m_options.deleteTopMessage) {
            m_options.deleteTopMessage(pinned->timetoken);
        }
    } else if (m_options.reloadTopMessages) {
        m_options.reloadTopMessages();
    }
}

void ReceivedChanges::changeTopMessageListStatus(const ChatMessagePtr& message) {
    using namespace message_values;
    const MessageMap& map = *message->map;
    if (sentFromThisDevice(map)) {
        return;
    }
    const MessageBodyPtr conversation = m_store.conversationOf(textAt(map, "channel").value_or(QString()));
    if (!conversation) {
        return;
    }
    conversation->isTop = integerOf(valueAt(map, "doType")) != 2;
    // A pin notice may arrive twice (live and from the server's own-channel list): listed once, and an
    // unpin takes every occurrence out.
    m_store.topList.removeAll(conversation->sendChannel);
    if (conversation->isTop) {
        m_store.topList.prepend(conversation->sendChannel);
    }
    m_store.updateChatListSort();
    m_store.saveTopList();
}

// ---- Sender checks ----

QCoro::Task<bool> ReceivedChanges::isPartnerOrMember(QString publisher, QString channel) {
    ContactStoreLink* contacts = messagingParts().contacts;
    if (publisher.isEmpty() || !contacts) {
        co_return false;
    }
    if (channel.startsWith(QLatin1String("chgp"))) {
        auto checking = isGroupMember(*contacts, publisher, channel);
        co_return co_await checking;
    }
    if (publisher == messagingOwnUuid()) {
        co_return true;
    }
    const std::optional<FriendList> partner = contacts->findFriendByChannel(channel);
    co_return partner && partner->userUUid == publisher;
}

bool ReceivedChanges::isGroupManager(const QString& publisher, const QString& channel) const {
    const ContactStoreLink* contacts = messagingParts().contacts;
    if (!contacts || !channel.startsWith(QLatin1String("chgp"))) {
        return false;
    }
    const std::optional<GroupModel> group = contacts->groupByChannel(channel);
    if (!group || !group->list) {
        return false;
    }
    for (const Members& member : *group->list) {
        if (member.userUUid == publisher) {
            return member.memberType == 1 || member.memberType == 3;
        }
    }
    return false;
}

QCoro::Task<std::vector<qint64>> ReceivedChanges::sentByPublisher(std::vector<qint64> timeTokens,
                                                                  QString channel, QString publisher) {
    std::vector<qint64> kept;
    const MessageBodyPtr conversation = m_store.conversationOf(channel);
    if (!conversation) {
        co_return kept;
    }
    for (const qint64 timeToken : timeTokens) {
        auto looking = findTarget(conversation, timeToken, std::numeric_limits<qint64>::max());
        const Target target = co_await looking;
        if (target.message && message_values::textAt(*target.message->map, "uuid") == publisher) {
            kept.push_back(timeToken);
        }
    }
    co_return kept;
}

void ReceivedChanges::refuse(const QString& what, const QString& channel) const {
    FileUtils::writeToLogFile(QStringLiteral("refused change ") + what + QStringLiteral(" on ") + channel);
}

void ReceivedChanges::after(std::chrono::milliseconds delay, std::function<void()> action) {
    // Fired timers are let go at the next start.
    std::erase_if(m_timers, [](const std::unique_ptr<LifecycleTimer>& timer) { return !timer->isActive(); });
    const std::weak_ptr<bool> alive = m_alive;
    m_timers.push_back(std::make_unique<LifecycleTimer>(
        delay,
        [alive, action = std::move(action)](LifecycleTimer&) {
            if (alive.lock()) {
                action();
            }
        },
        false, &scheduler()));
}

realtime::Scheduler& ReceivedChanges::scheduler() const {
    return m_options.scheduler ? *m_options.scheduler : appScheduler();
}

} // namespace app
