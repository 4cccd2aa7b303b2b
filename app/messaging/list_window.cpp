#include "app/messaging/list_window.h"

#include "app/messaging/local_entries.h"
#include "app/messaging/message_body.h"
#include "app/messaging/message_model_ext.h"
#include "app/service/database/database_tool.h"
#include "framework/task.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace app::list_window {

namespace {

bool isOwnEntry(const ChatMessage& entry) {
    return entry.isTimeMessage || entry.isUnReadLine;
}

ChatMessagePtr newestListed(const MessageBody& conversation) {
    return conversation.messages
        .firstWhereOrNull([](const ChatMessagePtr& entry) { return entry && !isOwnEntry(*entry); })
        .value_or(nullptr);
}

bool isBeingSent(const ChatMessage& message) {
    const SendType state = message.sendType.value();
    return message.position &&
           (state == SendType::planSend || state == SendType::sending || state == SendType::uploading);
}

// The unread line goes aside with the entries around it; it is listed again when they come back.
void setUnreadLineAside(MessageBody& conversation) {
    if (!conversation.unReadLineTimeToken) {
        return;
    }
    if (const std::optional<ChatMessagePtr> line = conversation.messages.getByKey(*conversation.unReadLineTimeToken);
        line && (*line)->isUnReadLine) {
        conversation.window.unreadLine = *line;
        conversation.messages.remove((*line)->timetoken);
    }
    conversation.unReadLineTimeToken.reset();
}

void dropAll(MessageBody& conversation) {
    setUnreadLineAside(conversation);
    if (const ChatMessagePtr oldest = conversation.messages.lastWhereOrNull(
                                          [](const ChatMessagePtr& entry) { return entry && !isOwnEntry(*entry); })
                                          .value_or(nullptr)) {
        const qint64 dropped = oldest->timetoken;
        ListWindow& window = conversation.window;
        window.restoresDownTo = window.restoresDownTo ? std::min(*window.restoresDownTo, dropped) : dropped;
    }
    conversation.messages.clear();
    ++conversation.window.newerCuts;
    ++conversation.window.olderCuts;
}

QCoro::Task<> readNewestStored(std::shared_ptr<MessageBody> conversation, qint64 forgotten) {
    const framework::LifeGuard guard = conversation->guard();
    auto reading = messagingDatabase().selectLoadMoreMessage(conversation->sendChannel, 1,
                                                             std::numeric_limits<qint64>::max(),
                                                             PageDirection::down, false, true);
    Rows rows = co_await reading;
    if (!guard) {
        co_return;
    }
    auto decoding = ChatMessage::fromDatabaseRows(std::move(rows));
    const std::vector<ChatMessagePtr> found = co_await decoding;
    ListWindow& window = conversation->window;
    if (!guard || !window.newest || window.newest->timetoken != forgotten) {
        co_return;
    }
    window.newest = found.empty() ? nullptr : found.front();
}

} // namespace

bool farBack(const MessageBody& conversation) {
    return conversation.window.newerEdge.has_value();
}

ChatMessagePtr newest(const MessageBody& conversation) {
    return farBack(conversation) ? conversation.window.newest : nullptr;
}

bool takes(MessageBody& conversation, const ChatMessagePtr& message) {
    ListWindow& window = conversation.window;
    if (!window.newerEdge || message->timetoken <= *window.newerEdge) {
        return true;
    }
    if (isBeingSent(*message)) {
        returnToNewest(conversation);
        return true;
    }
    if (!isOwnEntry(*message) && (!window.newest || message->timetoken > window.newest->timetoken)) {
        window.newest = message;
    }
    return false;
}

void forget(const std::shared_ptr<MessageBody>& conversation, qint64 timeToken) {
    const ListWindow& window = conversation->window;
    if (!farBack(*conversation) || !window.newest || window.newest->timetoken != timeToken ||
        !conversation->hasStorableChannel()) {
        return;
    }
    framework::startTask(readNewestStored(conversation, timeToken), QStringLiteral("readNewestStored"));
}

void returnToNewest(MessageBody& conversation) {
    if (!farBack(conversation)) {
        return;
    }
    const ChatMessagePtr shown = conversation.window.newest;
    dropAll(conversation);
    conversation.window.newerEdge.reset();
    conversation.window.newest.reset();
    conversation.window.awaitsNewestPage = true;
    if (shown) {
        const ChatMessagePtr day = createDayMessage(shown->timetoken);
        conversation.messages.add(day->timetoken, day, Order::desc);
        conversation.messages.add(shown->timetoken, shown, Order::desc);
    }
}

void startFarBack(MessageBody& conversation, qint64 newerEdge) {
    const ChatMessagePtr kept = farBack(conversation) ? conversation.window.newest : newestListed(conversation);
    dropAll(conversation);
    // What lies between the jump and the newest is read as it is stored when paged to, as before the jump;
    // nothing older than the jump was listed.
    conversation.window.restoresDownTo.reset();
    conversation.window.newerEdge = newerEdge;
    conversation.window.newest = kept;
    conversation.window.awaitsNewestPage = false;
}

void widen(MessageBody& conversation, qint64 newestOfPage) {
    ListWindow& window = conversation.window;
    if (!window.newerEdge) {
        return;
    }
    window.newerEdge = std::max(*window.newerEdge, newestOfPage);
    if (!window.newest || *window.newerEdge >= window.newest->timetoken) {
        window.newerEdge.reset();
        window.newest.reset();
    }
}

int cut(MessageBody& conversation, int keepFrom, int keepTo) {
    IMList<qint64, ChatMessagePtr>& messages = conversation.messages;
    const int length = messages.length();
    keepFrom = std::clamp(keepFrom, 0, length);
    keepTo = std::clamp(keepTo, -1, length - 1);
    const auto entryAt = [&messages](int position) { return messages.index(position).value_or(nullptr); };
    // The newest entry kept is a message: a separator or an unread line there would stand for nothing.
    while (keepFrom > 0 && keepFrom <= keepTo && isOwnEntry(*entryAt(keepFrom))) {
        ++keepFrom;
    }
    while (keepTo < length - 1 && keepTo >= keepFrom && entryAt(keepTo)->isUnReadLine) {
        --keepTo;
    }
    if (keepFrom > keepTo || (keepFrom == 0 && keepTo == length - 1)) {
        return 0;
    }
    // The day of the oldest message kept keeps its separator, which stands above that message.
    std::optional<qint64> keptDay;
    for (int position = keepTo; position >= keepFrom; --position) {
        const ChatMessagePtr entry = entryAt(position);
        if (entry->isTimeMessage) {
            break;
        }
        if (!entry->isUnReadLine) {
            keptDay = createDayMessage(entry->timetoken)->timetoken;
            break;
        }
    }
    const std::deque<qint64>& keys = messages.keys();
    std::vector<qint64> newer(keys.begin(), keys.begin() + keepFrom);
    std::vector<qint64> older;
    for (int position = keepTo + 1; position < length; ++position) {
        const qint64 key = keys[static_cast<std::size_t>(position)];
        if (key != keptDay) {
            older.push_back(key);
        }
    }
    ListWindow& window = conversation.window;
    if (!newer.empty()) {
        if (!window.newerEdge) {
            window.newest = newestListed(conversation);
        }
        window.newerEdge = entryAt(keepFrom)->timetoken;
        ++window.newerCuts;
    }
    if (!older.empty()) {
        const qint64 oldest = older.back();
        window.restoresDownTo = window.restoresDownTo ? std::min(*window.restoresDownTo, oldest) : oldest;
        ++window.olderCuts;
    }
    const auto drop = [&conversation](qint64 key) {
        if (conversation.unReadLineTimeToken == key) {
            setUnreadLineAside(conversation);
            return;
        }
        conversation.messages.remove(key);
    };
    std::for_each(newer.begin(), newer.end(), drop);
    std::for_each(older.begin(), older.end(), drop);
    return static_cast<int>(newer.size());
}

void relistUnreadLine(const std::shared_ptr<MessageBody>& conversation) {
    const ChatMessagePtr line = conversation->window.unreadLine;
    const std::deque<qint64>& keys = conversation->messages.keys();
    if (!line || keys.empty() || keys.front() <= line->timetoken || keys.back() >= line->timetoken) {
        return;
    }
    conversation->window.unreadLine.reset();
    // Listed before the insertion's first wait.
    framework::startTask(MessageModelExt::insertMessage(conversation, line, false, false),
                         QStringLiteral("insertMessage"));
}

void reset(MessageBody& conversation) {
    conversation.window = ListWindow{};
}

} // namespace app::list_window
