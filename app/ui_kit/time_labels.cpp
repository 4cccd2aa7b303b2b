/*
 * Converts between time tokens and local date-times and formats them as message labels. The labels
 * are built on timeTokenToLocal, so days and hours follow the local time zone. Both the default
 * "now" and the test for today read the clock of uiTimers(), not the system clock directly.
 */
#include "app/ui_kit/time_labels.h"

#include "app/ui_kit/ui_timers.h"
#include "framework/translations.h"

namespace app {

namespace {

// Division rounding half away from zero, exact on the whole qint64 range.
qint64 roundedDiv(qint64 value, qint64 divisor)
{
    // Division truncates toward zero and the remainder takes the sign of value; divisor must be
    // positive. For -15 and 10 the quotient is -1, the remainder -5, and 2 * 5 >= 10 moves the
    // result to -2.
    const qint64 quotient = value / divisor;
    const qint64 remainder = value % divisor;
    if (2 * (remainder < 0 ? -remainder : remainder) >= divisor) {
        return quotient + (value < 0 ? -1 : 1);
    }
    return quotient;
}

bool isToday(const QDateTime& time)
{
    return time.date() == QDateTime::fromMSecsSinceEpoch(uiTimers().nowMs()).date();
}

} // namespace

QDateTime timeTokenToLocal(TimeToken token)
{
    // Rounding first can carry into the milliseconds: token 9995 becomes 1000 microseconds and so
    // 1 ms, where dividing by 10,000 at once would give 0.
    const qint64 micros = roundedDiv(token, 10);
    return QDateTime::fromMSecsSinceEpoch(micros / 1000);
}

TimeToken localToTimeToken(const QDateTime& time) { return time.toMSecsSinceEpoch() * 10'000; }

TimeToken nowTimeToken() { return uiTimers().nowMs() * 10'000; }

QString getMessageTimeHM(std::optional<TimeToken> token)
{
    const QTime time = timeTokenToLocal(token.value_or(nowTimeToken())).time();
    return QStringLiteral("%1:%2").arg(time.hour()).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QString getMessageTimeDay(TimeToken token)
{
    const QDate date = timeTokenToLocal(token).date();
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

QString getMessageTimeCheckDay(std::optional<TimeToken> token)
{
    return token ? getMessageTimeDay(*token) : QString();
}

QString getMessageTimeStamp(TimeToken token)
{
    const QDateTime local = timeTokenToLocal(token);
    // The 24-hour form with two-digit hours ("08:07"), whatever the locale.
    return isToday(local) ? local.toString(QStringLiteral("HH:mm")) : getMessageTimeDay(token);
}

QString getMessageTimeViewDay(std::optional<TimeToken> token)
{
    const TimeToken value = token.value_or(nowTimeToken());
    return isToday(timeTokenToLocal(value)) ? framework::translate(QStringLiteral("today")) : getMessageTimeDay(value);
}

} // namespace app
