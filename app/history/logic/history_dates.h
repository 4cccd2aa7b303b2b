#pragma once

#include "app/messaging/message_body.h"
#include "app/service/records/chat_message.h"
#include "framework/controller.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace app {

// One month of a conversation's history: its key ("3/2024") and the days with messages, in the order met.
struct HistoryMonthDays {
    QString key;
    QList<int> days;
};
using HistoryDateIndex = QList<HistoryMonthDays>;

// The months and days of the messages, walked oldest first; local dates of the time tokens (100-ns units,
// taken to whole microseconds).
[[nodiscard]] HistoryDateIndex historyDateIndex(const std::vector<ChatMessagePtr>& oldestFirst);

// Whether the index lists that day of that month.
[[nodiscard]] bool historyIndexHasDay(const HistoryDateIndex& index, const QString& monthKey, int day);

// Every stored message of the conversation, oldest first; each one is also handed to the conversation's
// in-memory list without waiting, so that a jump to a day finds the day's messages there. None when the
// read failed or the guard's controller closed meanwhile.
QCoro::Task<std::optional<std::vector<ChatMessagePtr>>> readHistoryOldestFirst(MessageBodyPtr body,
                                                                               framework::LifeGuard alive);

} // namespace app
