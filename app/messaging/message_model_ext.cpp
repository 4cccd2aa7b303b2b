#include "app/messaging/message_model_ext.h"

#include "app/core/file_utils.h"
#include "app/messaging/local_entries.h"
#include "app/messaging/messaging_events.h"
#include "app/service/database/database_tool.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/time_labels.h"
#include "framework/task.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

#include <algorithm>

namespace app::MessageModelExt {

namespace {

constexpr std::size_t kDuplicateWindow = 100;

QCoro::Task<> dropResult(QCoro::Task<qint64> task) {
    (void)co_await task;
}

bool kindAmong(const std::optional<QString>& kind, std::initializer_list<const char*> kinds) {
    if (!kind) {
        return false;
    }
    for (const char* one : kinds) {
        if (*kind == QLatin1String(one)) {
            return true;
        }
    }
    return false;
}

// A value of a message map as valueAt reads it (null when absent), without copying it.
const MessageMap& wireField(const ChatMessage& message, const char* key) {
    static const MessageMap kAbsent;
    const MessageMap& map = *message.map;
    if (!map.is_object()) {
        return kAbsent;
    }
    const auto found = map.find(key);
    return found == map.end() ? kAbsent : *found;
}

// Time tokens and ids as numbers; a value that is not one counts as absent.
std::optional<qint64> numberAt(const ChatMessage& message, const char* key) {
    return message_values::decimalOf(wireField(message, key));
}

// What the duplicate test reads of the arriving message, read once for every listed entry it meets.
struct DuplicateKeys {
    std::optional<qint64> id;
    std::optional<qint64> sent;
};

bool duplicates(const ChatMessage& listed, const ChatMessage& message, const DuplicateKeys& keys) {
    // Message ids and send tokens are made by each sender's clock: two senders can make the same one, and
    // then they are two messages. A copy that names no sender (an older server entry) is still matched.
    const MessageMap& listedSender = wireField(listed, "uuid");
    const MessageMap& sender = wireField(message, "uuid");
    const bool otherSender = listedSender.is_string() && sender.is_string() && listedSender != sender;
    if (!otherSender && keys.id && *keys.id != 0) {
        const std::optional<qint64> listedId = numberAt(listed, "messageId");
        if (listedId && *listedId != 0 && *listedId == *keys.id) {
            return true;
        }
    }
    if (!otherSender && keys.sent && *keys.sent != 0) {
        const std::optional<qint64> listedSent = numberAt(listed, "sendTimeToken");
        if (listedSent && *listedSent == *keys.sent) {
            return true;
        }
    }
    const qint64 apart = listed.timetoken - message.timetoken;
    return apart >= -1 && apart <= 1 && wireField(listed, "mType") == wireField(message, "mType") &&
           wireField(listed, "text") == wireField(message, "text");
}

bool isListedDuplicate(const MessageBody& conversation, const ChatMessage& message) {
    const DuplicateKeys keys{numberAt(message, "messageId"), numberAt(message, "sendTimeToken")};
    for (const ChatMessagePtr& listed : conversation.messages.firstAdded(kDuplicateWindow)) {
        if (duplicates(*listed, message, keys)) {
            return true;
        }
    }
    return false;
}

void markReadWhenOpen(const MessageBody& conversation) {
    const MessagingParts& parts = messagingParts();
    if (parts.store && parts.openConversation &&
        conversation.sendChannel == parts.store->currentChannelId() &&
        parts.openConversation->isRegistered()) {
        parts.openConversation->setListRead();
    }
}

bool isKeepNotice(const ChatMessage& message) {
    using namespace message_values;
    return textIs(*message.map, "mType", "notification") && textIs(*message.map, "text", "keepMessage");
}

// The rows of listed messages wait for the next turn of the event loop and go in one transaction per
// conversation: a burst of arrivals costs a commit per turn, not a look-up and a commit each. A row the table
// holds already (and a keep notice, whose row depends on what it keeps) takes the one-message road.
struct WaitingRows {
    MessageBodyPtr conversation;
    std::vector<std::pair<qint64, ChatMessagePtr>> messages;
};

std::vector<WaitingRows>& waitingRows() {
    static std::vector<WaitingRows> waiting;
    return waiting;
}

QCoro::Task<> writeRows(WaitingRows batch) {
    const MessageBodyPtr& conversation = batch.conversation;
    const framework::LifeGuard guard = conversation->guard();
    if (!guard) {
        co_return;
    }
    Rows rows;
    std::vector<ChatMessagePtr> written;
    for (const auto& [timeToken, message] : batch.messages) {
        if (message->timetoken != timeToken) {
            // Moved to another key meanwhile: written where it is now, as one.
            framework::startTask(insertMessageDataBase(conversation, message),
                                 QStringLiteral("insertMessageDataBase"));
            continue;
        }
        rows.push_back(message->toJson());
        written.push_back(message);
    }
    if (rows.empty()) {
        co_return;
    }
    auto writing = messagingDatabase().insertMessagesToDataBase(conversation->sendChannel, std::move(rows));
    const std::vector<qint64> ids = co_await writing;
    if (!guard) {
        co_return;
    }
    MessageNoticesLink* notices = messagingParts().notices;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (i < ids.size() && ids[i] != 0) {
            if (notices && conversation->groupVoice != false) {
                framework::startTask(notices->showNotification(written[i], conversation),
                                     QStringLiteral("showNotification"));
            }
        } else {
            framework::startTask(insertMessageDataBase(conversation, written[i]),
                                 QStringLiteral("insertMessageDataBase"));
        }
    }
}

void writeWaitingRows() {
    std::vector<WaitingRows> batches = std::exchange(waitingRows(), {});
    for (WaitingRows& batch : batches) {
        framework::startTask(writeRows(std::move(batch)), QStringLiteral("insertMessagesToDataBase"));
    }
}

void writeRowSoon(const MessageBodyPtr& conversation, const ChatMessagePtr& message) {
    QCoreApplication* application = QCoreApplication::instance();
    if (isKeepNotice(*message) || !application) {
        framework::startTask(insertMessageDataBase(conversation, message),
                             QStringLiteral("insertMessageDataBase"));
        return;
    }
    std::vector<WaitingRows>& waiting = waitingRows();
    if (waiting.empty()) {
        QTimer::singleShot(0, application, &writeWaitingRows);
    }
    const auto batch = std::find_if(waiting.begin(), waiting.end(),
                                    [&](const WaitingRows& rows) { return rows.conversation == conversation; });
    if (batch != waiting.end()) {
        batch->messages.emplace_back(message->timetoken, message);
    } else {
        waiting.push_back({conversation, {{message->timetoken, message}}});
    }
}

} // namespace

QCoro::Task<> insertMessage(MessageBodyPtr conversation, ChatMessagePtr message, bool fromPubnub,
                            bool isSave) {
    (void)fromPubnub;
    if (!conversation || !message || !conversation->hasStorableChannel()) {
        co_return;
    }
    const std::optional<QString> kind = message_values::textAt(*message->map, "mType");
    if (!kind || kind->isEmpty() || message->deleteStatue >= 1 ||
        conversation->messages.containsKey(message->timetoken)) {
        co_return;
    }
    const framework::LifeGuard guard = conversation->guard();
    auto keepTest = isNeedIgnoreKeepMessageNotification(conversation, message);
    const bool leftOut = co_await keepTest;
    if (!guard || leftOut || isListedDuplicate(*conversation, *message)) {
        co_return;
    }

    // A list far back from the newest messages leaves newer ones to the table (list_window.h).
    if (!kindAmong(kind, {"extension", "delete", "edit", "handleTransaction"}) &&
        list_window::takes(*conversation, message)) {
        const ChatMessagePtr day = createDayMessage(message->timetoken);
        if (!conversation->messages.containsKey(day->timetoken) && *kind != QLatin1String("clearHistory")) {
            conversation->messages.add(day->timetoken, day, Order::desc);
        }
        // The same time token may have been listed while the keep test waited: the list keeps one entry.
        conversation->messages.add(message->timetoken, message, Order::desc);
    }

    if (message->isUnReadLine) {
        if (conversation->unReadLineTimeToken != message->timetoken) {
            removeUnReadMessage(*conversation);
            conversation->unReadLineTimeToken = message->timetoken;
        }
        co_return;
    }
    if (message->isTimeMessage) {
        co_return;
    }
    // The user's own new message is the conversation's latest activity (nothing else raises a stored time
    // before the server's summary), so that the list puts the conversation where the message's time says,
    // also when it was sent from another conversation (a forward). Without a stored time the newest entry
    // is the time already.
    if (message->position && !kindAmong(kind, {"extension", "delete", "edit", "handleTransaction"}) &&
        conversation->updateTime().value_or(0) < message->timetoken) {
        conversation->setUpdateTime(message->timetoken);
    }
    if (isSave) {
        writeRowSoon(conversation, message);
    }
    if (!message->position && !message->isRead && !kindAmong(kind, {"extension", "delete", "edit"})) {
        conversation->unReadChatList[message->timetoken] = message;
        markReadWhenOpen(*conversation);
    }
}

QCoro::Task<> insertMessageDataBase(MessageBodyPtr conversation, ChatMessagePtr message) {
    using namespace message_values;
    if (!conversation || !message || !conversation->hasStorableChannel()) {
        co_return;
    }
    const framework::LifeGuard guard = conversation->guard();
    auto keepTest = isNeedIgnoreKeepMessageNotification(conversation, message);
    const bool leftOut = co_await keepTest;
    if (!guard || leftOut) {
        co_return;
    }
    DataBaseTool& database = messagingDatabase();
    const QString table = conversation->sendChannel;
    auto reading = database.selectMessageWithTimeToken(table, QString::number(message->timetoken));
    const Rows rows = co_await reading;
    if (!guard) {
        co_return;
    }
    if (rows.empty()) {
        framework::startTask(dropResult(database.insertDataToDataBase(table, message->toJson())),
                             QStringLiteral("insertDataToDataBase"));
        MessageNoticesLink* notices = messagingParts().notices;
        if (notices && conversation->groupVoice != false) {
            framework::startTask(notices->showNotification(message, conversation),
                                 QStringLiteral("showNotification"));
        }
        co_return;
    }
    // The continuity of the local history is only ever raised.
    if (integerOf(valueAt(rows.front(), "continuousStatue")) != 3 && message->continuousStatue == 3) {
        auto raising = database.modifyContinuousStatue(table, message->timetoken, 3);
        co_await raising;
    }
    auto writing =
        database.modifySendType(table, message->timetoken, static_cast<int>(message->sendType.value()));
    co_await writing;
}

QCoro::Task<bool> containsMessageOrLocal(MessageBodyPtr conversation, qint64 timeToken) {
    if (!conversation) {
        co_return false;
    }
    if (conversation->messages.containsKey(timeToken)) {
        co_return true;
    }
    if (!conversation->hasStorableChannel()) {
        co_return false;
    }
    auto reading =
        messagingDatabase().selectMessageWithTimeToken(conversation->sendChannel, QString::number(timeToken));
    const Rows rows = co_await reading;
    co_return !rows.empty();
}

ChatMessagePtr updateTimeToken(const MessageBodyPtr& conversation, qint64 oldTimeToken, qint64 newTimeToken) {
    const std::optional<ChatMessagePtr> moved = conversation->messages.remove(oldTimeToken);
    if (conversation->hasStorableChannel()) {
        framework::startTask(messagingDatabase().deleteOnlyMessage(conversation->sendChannel, oldTimeToken),
                             QStringLiteral("deleteOnlyMessage"));
    }
    if (!moved) {
        return nullptr;
    }
    (*moved)->timetoken = newTimeToken;
    framework::startTask(insertMessage(conversation, *moved), QStringLiteral("insertMessage"));
    return *moved;
}

void removeMessageByTimeToken(const MessageBodyPtr& conversation, qint64 timeToken) {
    IMList<qint64, ChatMessagePtr>& messages = conversation->messages;
    const ChatMessagePtr newest = firstChatMessage(*conversation);
    const bool removesNewest = newest && newest->timetoken == timeToken;
    const int position = messages.indexOf(timeToken);
    if (position >= 0) {
        const QString day = getMessageTimeCheckDay(timeToken);
        if (const std::optional<ChatMessagePtr> older = messages.index(position + 1)) {
            const ChatMessage& entry = **older;
            if (position == 0) {
                // The newest message leaves no unread line or separator behind it.
                if (entry.isUnReadLine && conversation->unReadLineTimeToken == entry.timetoken) {
                    removeUnReadMessage(*conversation);
                } else if (entry.isUnReadLine || entry.isTimeMessage) {
                    messages.remove(entry.timetoken);
                }
            } else if (entry.isTimeMessage) {
                const std::optional<ChatMessagePtr> newer = messages.index(position - 1);
                if (newer && getMessageTimeCheckDay((*newer)->timetoken) != day) {
                    messages.remove(entry.timetoken);
                }
            }
        }
    }
    // Only a message counted unread lowers the counters.
    if (conversation->unReadChatList.erase(timeToken) > 0) {
        conversation->minusUnReadNumber(1);
    }
    messages.remove(timeToken);
    if (conversation->hasStorableChannel()) {
        framework::startTask(
            messagingDatabase().virtualDeleteOnlyMessage(timeToken, conversation->sendChannel),
            QStringLiteral("virtualDeleteOnlyMessage"));
    }
    list_window::forget(conversation, timeToken);
    // The row's time is its last message's: it follows the newest one left, and the row moves down.
    if (removesNewest && conversation->followNewestLeft()) {
        refreshChatList();
    }
}

void removeMessageWhere(MessageBody& conversation, const Test& test) {
    conversation.messages.removeWhere(test);
}

void removeUnReadMessage(MessageBody& conversation) {
    if (conversation.unReadLineTimeToken) {
        const std::optional<ChatMessagePtr> marker =
            conversation.messages.getByKey(*conversation.unReadLineTimeToken);
        if (marker && (*marker)->isUnReadLine) {
            conversation.messages.remove(*conversation.unReadLineTimeToken);
        }
    }
    conversation.unReadLineTimeToken.reset();
}

void messagesClear(MessageBody& conversation) {
    conversation.messages.clear();
    list_window::reset(conversation);
    conversation.minusUnReadNumber(conversation.unReadNumber.value());
    conversation.unReadChatList.clear();
}

ChatMessagePtr getChatMessageByTimeToken(const MessageBody& conversation, qint64 timeToken) {
    return conversation.messages.getByKey(timeToken).value_or(nullptr);
}

ChatMessagePtr getChatMessageByIndex(const MessageBody& conversation, int position) {
    return conversation.messages.index(position).value_or(nullptr);
}

int indexByTimeToken(const MessageBody& conversation, qint64 timeToken) {
    return conversation.messages.indexOf(timeToken);
}

ChatMessagePtr firstChatMessage(const MessageBody& conversation) {
    if (ChatMessagePtr beyond = list_window::newest(conversation)) {
        return beyond;
    }
    return conversation.messages.first().value_or(nullptr);
}

int messagesLength(const MessageBody& conversation) {
    return conversation.messages.length();
}

bool isNotEmptyMessage(const MessageBody& conversation) {
    return conversation.messages.isNotEmpty();
}

ChatMessagePtr firstMessageWhereOrNull(const MessageBody& conversation, const MessageTest& test) {
    return conversation.messages.firstWhereOrNull(test).value_or(nullptr);
}

ChatMessagePtr lastMessageWhereOrNull(const MessageBody& conversation, const MessageTest& test) {
    return conversation.messages.lastWhereOrNull(test).value_or(nullptr);
}

std::vector<ChatMessagePtr> getChatMessageList(const MessageBody& conversation) {
    return conversation.messages.toList();
}

// ---- Keep notices ----

QCoro::Task<bool> isNeedIgnoreKeepMessageNotification(MessageBodyPtr conversation, ChatMessagePtr message) {
    using namespace message_values;
    if (!conversation || !message || !isKeepNotice(*message)) {
        co_return false;
    }
    updateMessageKeepStatus(conversation, message);
    const QString ownUuid = messagingOwnUuid();
    if (!message->isKeep() || (!ownUuid.isEmpty() && textAt(*message->map, "uuid") == ownUuid)) {
        co_return true;
    }
    if (!conversation->hasStorableChannel()) {
        co_return false;
    }
    const QString kept = QString::fromStdString(toText(valueAt(*message->map, "keepMessageToken")));
    auto reading = messagingDatabase().selectMessageWithTimeToken(conversation->sendChannel, kept);
    const Rows rows = co_await reading;
    co_return !rows.empty() && textAt(rows.front(), "uuid") != ownUuid;
}

void updateMessageKeepStatus(const MessageBodyPtr& conversation, const ChatMessagePtr& message) {
    using namespace message_values;
    const Json keptToken = valueAt(*message->map, "keepMessageToken");
    if (toText(keptToken) == "null") {
        qDebug().noquote() << "keep notice without keepMessageToken" << message->timetoken;
        return;
    }
    const qint64 kept = decimalOf(keptToken).value_or(0);
    const ChatMessagePtr entry = getChatMessageByTimeToken(*conversation, kept);
    if (entry) {
        if (const std::optional<Json> applied = objectInText(valueAt(*entry->map, "isKeep"))) {
            const std::optional<qint64> notified = integerOf(valueAt(*applied, "notifyTimeToken"));
            if (notified && *notified >= message->timetoken) {
                return; // this notice, or a newer one, was applied already
            }
        }
    }
    const Json ownState = valueAt(*message->map, "isKeep");
    std::optional<Json> state = objectInText(ownState);
    if (!state) {
        FileUtils::writeToLogFile(
            QStringLiteral("keep notice without a keep state, timeToken %1").arg(message->timetoken));
        return;
    }
    (*state)["notifyTimeToken"] = message->timetoken;
    if (entry) {
        (*entry->map)["isKeep"] = state->dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    if (kept != 0 && conversation->hasStorableChannel()) {
        framework::startTask(messagingDatabase().modifyKeepStatue(conversation->sendChannel, kept,
                                                                  QString::fromStdString(toText(ownState))),
                             QStringLiteral("modifyKeepStatue"));
    }
}

} // namespace app::MessageModelExt
