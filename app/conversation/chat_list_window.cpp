// The list window of the open conversation: the jump to a message (the stored page around it, far back from
// the newest messages when it does not join the listed ones), the way back to the newest messages, and the
// bound on what the list holds around the rows on screen.
#include "app/conversation/chat_new_controller.h"

#include "app/messaging/list_window.h"
#include "app/messaging/message_model_ext.h"
#include "app/service/database/database_tool.h"
#include "app/service/records/message_values.h"
#include "framework/task.h"

#include <algorithm>
#include <limits>

namespace app {

namespace {

qint64 rowTimeToken(const Row& row) {
    return message_values::decimalOf(message_values::valueAt(row, "timeToken")).value_or(0);
}

bool isListedMessage(const ChatMessagePtr& entry) {
    return entry && !entry->isTimeMessage && !entry->isUnReadLine;
}

// An entry whose state lives only in memory while it runs (a send, a count-down, a playback, a highlight,
// an open menu): the list keeps it, and so everything between it and the rows on screen.
bool holdsLiveState(const ChatMessage& entry, qint64 menuTimeToken) {
    const SendType state = entry.sendType.value();
    const bool sending =
        entry.position && (state == SendType::planSend || state == SendType::sending || state == SendType::uploading);
    return sending || entry.isBurningOpen.value() || entry.isPlaying.value() || entry.isHighlight.value() ||
           (menuTimeToken != 0 && entry.timetoken == menuTimeToken);
}

} // namespace

qint64 ChatNewController::newestOfRows(const Json& rows) {
    qint64 newest = 0;
    if (rows.is_array()) {
        for (const Json& row : rows) {
            newest = std::max(newest, rowTimeToken(row));
        }
    }
    return newest;
}

qint64 ChatNewController::newestOf(const std::vector<ChatMessagePtr>& page) {
    qint64 newest = 0;
    for (const ChatMessagePtr& message : page) {
        if (message && !message->isUnReadLine) {
            newest = std::max(newest, message->timetoken);
        }
    }
    return newest;
}

void ChatNewController::widenFor(const MessageBodyPtr& conversation, const Json& params, qint64 newestOfPage) {
    if (conversation && newestOfPage > 0 && message_values::textIs(params, "up_down", "up")) {
        list_window::widen(*conversation, newestOfPage);
    }
}

void ChatNewController::afterMerge(const MessageBodyPtr& conversation) {
    if (conversation) {
        list_window::relistUnreadLine(conversation);
    }
}

std::vector<ItemPosition> ChatNewController::livePositions(std::vector<ItemPosition> positions) const {
    if (!messageBody) {
        return positions;
    }
    for (ItemPosition& position : positions) {
        if (position.timeToken == 0) {
            continue;
        }
        const int index = MessageModelExt::indexByTimeToken(*messageBody, position.timeToken);
        if (index >= 0) {
            position.index = index;
        }
    }
    return positions;
}

void ChatNewController::restartPositions() {
    lastMaxVisibleIndex = 0;
    lastMinVisibleIndex = 0;
    lowestSeenIndex = messageBody ? MessageModelExt::messagesLength(*messageBody) : 0;
}

void ChatNewController::returnToNewest() {
    if (!messageBody) {
        return;
    }
    list_window::returnToNewest(*messageBody);
    refillNewest();
}

void ChatNewController::refillNewest() {
    if (!messageBody || !messageBody->window.awaitsNewestPage) {
        return;
    }
    messageBody->window.awaitsNewestPage = false;
    restartPositions();
    if (const ChatMessagePtr newest = MessageModelExt::firstChatMessage(*messageBody)) {
        lastLoadTime = 0;
        // From just after the newest message, so that it is inside the page.
        framework::startTask(getNewMessage(messageBody, Direction::down, newest->timetoken + 10),
                             QStringLiteral("getNewMessage"));
    }
}

ChatMessagePtr ChatNewController::unreadMentionBeyond() const {
    if (!messageBody || !list_window::farBack(*messageBody)) {
        return nullptr;
    }
    const qint64 edge = *messageBody->window.newerEdge;
    for (auto it = messageBody->unReadChatList.upper_bound(edge); it != messageBody->unReadChatList.end(); ++it) {
        if (it->second && it->second->isAtMe && !it->second->isRead) {
            return it->second;
        }
    }
    return nullptr;
}

void ChatNewController::fitListToView(const std::vector<ItemPosition>& shown) {
    if (!messageBody || shown.empty() || isMultiSelect.value()) {
        return;
    }
    const std::vector<ItemPosition> positions = livePositions(shown);
    MessageBody& conversation = *messageBody;
    const int length = MessageModelExt::messagesLength(conversation);
    if (length <= kListedMax) {
        return;
    }
    int low = length;
    int high = -1;
    for (const ItemPosition& position : positions) {
        if (position.index >= 0 && position.index < length) {
            low = std::min(low, position.index);
            high = std::max(high, position.index);
        }
    }
    if (high < 0) {
        return;
    }
    int keepFrom = std::max(0, low - kListedAround);
    int keepTo = std::min(length - 1, high + kListedAround);
    const qint64 menu = menuTimeToken.value();
    for (int index = 0; index < keepFrom; ++index) {
        if (holdsLiveState(*MessageModelExt::getChatMessageByIndex(conversation, index), menu)) {
            keepFrom = index;
            break;
        }
    }
    for (int index = length - 1; index > keepTo; --index) {
        if (holdsLiveState(*MessageModelExt::getChatMessageByIndex(conversation, index), menu)) {
            keepTo = index;
            break;
        }
    }
    const int newer = list_window::cut(conversation, keepFrom, keepTo);
    const int kept = MessageModelExt::messagesLength(conversation);
    if (kept == length) {
        return;
    }
    // The list's rows follow at once, so that what reads them by index meanwhile reads the same entries.
    itemPositionsListener->settle();
    if (kept + newer < length) {
        // Older messages are back in the table: the scroll asks for them again.
        isHistoryEnd = false;
    }
    if (newer > 0) {
        const auto shifted = [newer](int index) { return std::max(0, index - newer); };
        lastMaxVisibleIndex = shifted(lastMaxVisibleIndex);
        lastMinVisibleIndex = shifted(lastMinVisibleIndex);
        maxVisibleIndex = shifted(maxVisibleIndex);
        if (minVisibleIndex != 9999) {
            minVisibleIndex = shifted(minVisibleIndex);
        }
        lowestSeenIndex = shifted(lowestSeenIndex);
    }
}

QCoro::Task<std::optional<bool>> ChatNewController::loadMessagesTo(qint64 timeToken) {
    if (messageBody && MessageModelExt::getChatMessageByTimeToken(*messageBody, timeToken)) {
        co_return true;
    }
    if (!messageBody || messageBody->sendChannel.isEmpty()) {
        co_return std::nullopt;
    }
    MessageBodyPtr conversation = messageBody;
    const QString channel = conversation->sendChannel;
    const framework::LifeGuard alive = guard();
    const int half = kJumpPageSize / 2;
    try {
        // The message and the rows older than it, newest first, then the rows newer than it, oldest first.
        auto readingOlder = messagingDatabase().selectLoadMoreMessage(channel, half, timeToken + 1,
                                                                      PageDirection::down, false, true);
        Rows older = co_await readingOlder;
        if (!alive || messageBody != conversation) {
            co_return std::nullopt;
        }
        if (older.empty() || rowTimeToken(older.front()) != timeToken) {
            co_return false;
        }
        auto readingNewer =
            messagingDatabase().selectLoadMoreMessage(channel, half, timeToken, PageDirection::up, true, true);
        Rows newer = co_await readingNewer;
        if (!alive || messageBody != conversation) {
            co_return std::nullopt;
        }
        if (MessageModelExt::getChatMessageByTimeToken(*conversation, timeToken)) {
            co_return true;
        }
        const qint64 oldestOfPage = rowTimeToken(older.back());
        const qint64 newestOfPage = newer.empty() ? timeToken : rowTimeToken(newer.back());
        const ChatMessagePtr newestShown = MessageModelExt::firstMessageWhereOrNull(*conversation, isListedMessage);
        const ChatMessagePtr oldestShown = MessageModelExt::lastMessageWhereOrNull(*conversation, isListedMessage);
        const bool meets = newestShown && oldestShown && oldestOfPage <= newestShown->timetoken &&
                           newestOfPage >= oldestShown->timetoken;
        if (!meets) {
            // Nothing between the listed messages and the page is read: the list starts again at the page.
            list_window::startFarBack(*conversation, newestOfPage);
            restartPositions();
        }
        ChatMessagePtr newestBeyond;
        if (static_cast<int>(newer.size()) < half) {
            // No newer row is stored: the page reaches the newest messages, and one kept only in memory
            // follows it.
            newestBeyond = list_window::newest(*conversation);
            list_window::widen(*conversation, std::numeric_limits<qint64>::max());
        } else {
            list_window::widen(*conversation, newestOfPage);
        }
        Json collected = Json::array();
        for (auto row = newer.rbegin(); row != newer.rend(); ++row) {
            collected.push_back(std::move(*row));
        }
        for (Row& row : older) {
            collected.push_back(std::move(row));
        }
        lastLoadTime = 0;
        ApiResponse reply;
        reply.status = 0;
        reply.data = Json{{"list", std::move(collected)}};
        Json params = {{"net_or_local", "local"},
                       {"chat_channel_name", channel.toStdString()},
                       {"up_down", "up"},
                       {"isNeedShowStartTime", true}};
        co_await messageApiHandleSuccess(std::move(reply), std::move(params));
        if (newestBeyond && newestBeyond->timetoken > newestOfPage && alive) {
            auto listing = MessageModelExt::insertMessage(conversation, newestBeyond, false, false);
            co_await listing;
        }
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

} // namespace app
