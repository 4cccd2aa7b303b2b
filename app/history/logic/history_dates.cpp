#include "app/history/logic/history_dates.h"

#include "app/core/file_utils.h"
#include "app/history/desktop/history_calendar.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/messaging_parts.h"
#include "framework/task.h"

#include <QDateTime>

#include <algorithm>

namespace app {

HistoryDateIndex historyDateIndex(const std::vector<ChatMessagePtr>& oldestFirst) {
    HistoryDateIndex index;
    for (const ChatMessagePtr& message : oldestFirst) {
        const qint64 micros = (message->timetoken + 5) / 10;
        const QDate day = QDateTime::fromMSecsSinceEpoch(micros / 1000).toLocalTime().date();
        const QString key = historyMonthKey(day);
        auto found = std::find_if(index.begin(), index.end(),
                                  [&](const HistoryMonthDays& month) { return month.key == key; });
        if (found == index.end()) {
            index.append({key, {day.day()}});
        } else if (!found->days.contains(day.day())) {
            found->days.append(day.day());
        }
    }
    return index;
}

bool historyIndexHasDay(const HistoryDateIndex& index, const QString& monthKey, int day) {
    for (const HistoryMonthDays& month : index) {
        if (month.key == monthKey) {
            return month.days.contains(day);
        }
    }
    return false;
}

QCoro::Task<std::optional<std::vector<ChatMessagePtr>>> readHistoryOldestFirst(MessageBodyPtr body,
                                                                               framework::LifeGuard alive) {
    if (!body) {
        co_return std::vector<ChatMessagePtr>{};
    }
    Rows rows;
    try {
        rows = co_await messagingDatabase().selectAllMessage(body->sendChannel);
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("history dates: ") + QString::fromUtf8(error.what()));
        co_return std::nullopt;
    }
    if (!alive) {
        co_return std::nullopt;
    }
    std::vector<ChatMessagePtr> messages;
    // The read is newest first.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        ChatMessagePtr message = co_await ChatMessage::fromDatabaseJson(*row);
        if (!alive) {
            co_return std::nullopt;
        }
        if (!message) {
            continue;
        }
        messages.push_back(message);
        framework::startTask(MessageModelExt::insertMessage(body, message),
                             QStringLiteral("history dates insertMessage"));
    }
    co_return messages;
}

} // namespace app
