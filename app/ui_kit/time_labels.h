#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace app {

// Time tokens count 100-nanosecond units since the Unix epoch; they stay qint64 end to end.
using TimeToken = qint64;

// The local calendar time of a token (rounded to whole microseconds, shown to the millisecond).
QDateTime timeTokenToLocal(TimeToken token);
// A local time as a token.
TimeToken localToTimeToken(const QDateTime& time);
// "Now" as a token, read from the UI kit's clock (see UiTimers).
TimeToken nowTimeToken();

// "9:05", "14:30": hour without a leading zero, minute with two digits; now when absent.
QString getMessageTimeHM(std::optional<TimeToken> token = std::nullopt);
// "3/7/2024": day/month/year without leading zeros.
QString getMessageTimeDay(TimeToken token);
// "" when absent, else the same text as getMessageTimeDay (for comparing the days of two messages).
QString getMessageTimeCheckDay(std::optional<TimeToken> token = std::nullopt);
// "HH:mm" (two-digit 24-hour hours) when the token falls on today's date, else the date.
QString getMessageTimeStamp(TimeToken token);
// "today" (translated) when the token (now when absent) falls on today's date, else the date.
QString getMessageTimeViewDay(std::optional<TimeToken> token = std::nullopt);

} // namespace app
