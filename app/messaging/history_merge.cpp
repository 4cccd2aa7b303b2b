#include "app/messaging/history_merge.h"

#include "app/core/file_utils.h"
#include "app/messaging/list_window.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/database/database_tool.h"
#include "app/service/records/message_values.h"
#include "framework/task.h"

namespace app::MessageToolController {

namespace {

// The control kinds run their handlers with the conversation's channel; true when the message was one.
bool routeControl(const ChatMessagePtr& message, const QString& kind, const QString& channel) {
    const MessagingParts& parts = messagingParts();
    if (kind == QLatin1String("extension")) {
        if (parts.controls) {
            framework::startTask(parts.controls->handleExtensionMessage(message, channel),
                                 QStringLiteral("handleExtensionMessage"));
        }
        return true;
    }
    if (kind == QLatin1String("notification") || kind == QLatin1String("delete")) {
        if (parts.controls) {
            framework::startTask(parts.controls->handleNotificationMessage(message, channel),
                                 QStringLiteral("handleNotificationMessage"));
        }
        return true;
    }
    if (kind == QLatin1String("edit")) {
        if (parts.changes) {
            framework::startTask(parts.changes->handleEditMessage(message, channel),
                                 QStringLiteral("handleEditMessage"));
        }
        return true;
    }
    if (kind == QLatin1String("handleTransaction")) {
        if (parts.changes) {
            framework::startTask(parts.changes->handleTransactionMessage(message, channel),
                                 QStringLiteral("handleTransactionMessage"));
        }
        return true;
    }
    return false;
}

// The server's page states on a message the conversation already holds.
void followServer(const MessageBodyPtr& conversation, const ChatMessagePtr& held,
                  const ChatMessage& message) {
    DataBaseTool& database = messagingDatabase();
    const QString table = conversation->sendChannel;
    // Only a read the server knows and this client does not is news: a server copy still unread where this
    // client has read the message only lags behind the receipt that told it, and marking again would send
    // the receipt once more for every such message of the page.
    if (message.isRead && !held->isRead) {
        if (message.position) {
            held->isRead = true;
            framework::startTask(database.modifyMessageReadWithTimeToken(table, held->timetoken),
                                 QStringLiteral("modifyMessageReadWithTimeToken"));
        } else {
            conversation->setReadChat(*held);
        }
    }
    if (message.deleteStatue > 0) {
        const qint64 timeToken = held->timetoken;
        MessageModelExt::removeMessageWhere(
            *conversation,
            [timeToken](const qint64& key, const ChatMessagePtr&) { return key == timeToken; });
        if (conversation->unReadChatList.erase(timeToken) > 0) {
            conversation->minusUnReadNumber(1);
        }
    }
    if (held->continuousStatue < message.continuousStatue) {
        held->continuousStatue = message.continuousStatue;
        framework::startTask(database.modifyContinuousStatue(table, held->timetoken, held->continuousStatue),
                             QStringLiteral("modifyContinuousStatue"));
    }
}

// A message the record holds while the list does not (unread, or the newest kept beside a list far back):
// that record is listed again, with its marks, rather than a copy read back.
ChatMessagePtr keptByRecord(const MessageBody& conversation, qint64 timeToken) {
    if (const auto unread = conversation.unReadChatList.find(timeToken); unread != conversation.unReadChatList.end()) {
        return unread->second;
    }
    const ChatMessagePtr newest = list_window::newest(conversation);
    return newest && newest->timetoken == timeToken ? newest : nullptr;
}

} // namespace

QCoro::Task<bool> setNetMessage(std::vector<ChatMessagePtr> list, MessageBodyPtr conversation,
                                int continuousStatue) {
    using namespace message_values;
    if (list.empty() || !conversation) {
        co_return false;
    }
    const framework::LifeGuard guard = conversation->guard();
    const QString ownUuid = messagingOwnUuid();
    DataBaseTool& database = messagingDatabase();
    for (const ChatMessagePtr& message : list) {
        if (!message) {
            continue;
        }
        message->continuousStatue = continuousStatue;
        const ChatMessagePtr held =
            MessageModelExt::getChatMessageByTimeToken(*conversation, message->timetoken);
        if (held && continuousStatue != kHistoryPage) {
            continue;
        }
        const QString kind = textAt(*message->map, "mType").value_or(QString());
        if (kind.isEmpty()) {
            continue;
        }
        if (routeControl(message, kind, conversation->sendChannel)) {
            continue;
        }
        const std::optional<QString> uuid = textAt(*message->map, "uuid");
        message->position = uuid && !ownUuid.isEmpty() && *uuid == ownUuid;
        message->sendType.setValue(SendType::sendSuccess);
        if (held) {
            followServer(conversation, held, *message);
            continue;
        }
        if (const ChatMessagePtr kept = keptByRecord(*conversation, message->timetoken)) {
            followServer(conversation, kept, *message);
            if (message->deleteStatue < 1) {
                auto listing = MessageModelExt::insertMessage(conversation, kept, false, false);
                co_await listing;
            }
            if (!guard) {
                co_return false;
            }
            continue;
        }
        // Each look-up is awaited before the next message, so that a page merges in its order.
        auto reading = database.selectMessageWithTimeToken(conversation->sendChannel,
                                                           QString::number(message->timetoken));
        const Rows rows = co_await reading;
        if (!guard) {
            co_return false;
        }
        if (!rows.empty()) {
            const std::optional<qint64> deleted = decimalOf(valueAt(rows.front(), "deleteStatue"));
            if (deleted.value_or(0) < 1) {
                auto listing = MessageModelExt::insertMessage(conversation, message, false, false);
                co_await listing;
            }
        } else {
            auto inserting = MessageModelExt::insertMessage(conversation, message);
            co_await inserting;
        }
        if (!guard) {
            co_return false;
        }
    }
    if (continuousStatue == kHistoryPage) {
        framework::startTask(updateMessage(list, conversation, PageDirection::up),
                             QStringLiteral("updateMessage"));
        framework::startTask(updateMessage(list, conversation, PageDirection::down),
                             QStringLiteral("updateMessage"));
    }
    if (const ChatMessagePtr newest = MessageModelExt::firstChatMessage(*conversation)) {
        conversation->setUpdateTime(newest->timetoken);
    }
    refreshChatList();
    co_return true;
}

QCoro::Task<> updateMessage(std::vector<ChatMessagePtr> list, MessageBodyPtr conversation,
                            PageDirection direction) {
    using namespace message_values;
    if (list.empty() || !conversation) {
        co_return;
    }
    const bool up = direction == PageDirection::up;
    const ChatMessagePtr edge = up ? list.front() : list.back();
    if (!edge) {
        co_return;
    }
    const int mark = up ? kPageUpEdge : kPageDownEdge;
    const framework::LifeGuard guard = conversation->guard();
    DataBaseTool& database = messagingDatabase();
    auto reading =
        database.selectLoadMoreMessage(conversation->sendChannel, 1, edge->timetoken, direction, up);
    const Rows beyond = co_await reading;
    if (!guard) {
        co_return;
    }
    if (!beyond.empty() && decimalOf(valueAt(beyond.front(), "continuousStatue")) == kHistoryPage) {
        co_return;
    }
    if (const ChatMessagePtr held =
            MessageModelExt::getChatMessageByTimeToken(*conversation, edge->timetoken)) {
        held->continuousStatue = mark;
    }
    auto writing = database.modifyContinuousStatue(conversation->sendChannel, edge->timetoken, mark);
    co_await writing;
}

QCoro::Task<> setLocalMessage(Rows rows, MessageBodyPtr conversation) {
    if (!conversation) {
        co_return;
    }
    const framework::LifeGuard guard = conversation->guard();
    auto decoding = ChatMessage::fromDatabaseRows(std::move(rows));
    const std::vector<ChatMessagePtr> messages = co_await decoding;
    for (const ChatMessagePtr& message : messages) {
        if (!guard) {
            co_return;
        }
        const ChatMessagePtr kept = keptByRecord(*conversation, message->timetoken);
        auto listing = MessageModelExt::insertMessage(conversation, kept ? kept : message, false, false);
        co_await listing;
    }
    refreshChatList();
}

} // namespace app::MessageToolController

namespace app {

QCoro::Task<bool> HistoryMerge::setNetMessage(std::vector<ChatMessagePtr> list, MessageBodyPtr conversation,
                                              int continuousStatue) {
    co_return co_await MessageToolController::setNetMessage(std::move(list), std::move(conversation),
                                                             continuousStatue);
}

QCoro::Task<> HistoryMerge::setLocalMessage(MessageMap result, MessageBodyPtr conversation) {
    Rows rows;
    if (const auto list = result.find("list"); list != result.end() && list->is_array()) {
        rows.assign(list->begin(), list->end());
    }
    co_await MessageToolController::setLocalMessage(std::move(rows), std::move(conversation));
}

} // namespace app
