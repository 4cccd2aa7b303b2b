/*
 * Turns numbers, amounts, times and name lists into display text. The functions keep no state; the
 * two range checks also show a toast when they refuse a value. Amounts are formatted from whole
 * hundredths, while the double overload of formatNumber() works on the decimal digits of the exact
 * binary value.
 */
#include "app/ui_kit/format_utils.h"

#include "app/core/date_pattern.h"
#include "app/ui_kit/toasts.h"
#include "framework/translations.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace app {

QString convertTimestampToDate(qint64 seconds)
{
    return formatDatePattern(QDateTime::fromSecsSinceEpoch(seconds), u"yyyy/MM/dd/HH:mm");
}

QString AmountUtils::getFormatStepCount(Money amount)
{
    const qint64 hundredths = amount.hundredths();
    // Formats the absolute value and puts the sign in front, so the grouping below sees digits
    // only: -123456 becomes "-" and "1,234.56".
    if (hundredths < 0) {
        // The absolute value of the smallest qint64 does not fit; no amount comes near it.
        const quint64 magnitude = 0 - static_cast<quint64>(hundredths);
        if (magnitude > static_cast<quint64>(std::numeric_limits<qint64>::max())) {
            return QStringLiteral("-");
        }
        return QStringLiteral("-") +
               getFormatStepCount(Money::fromHundredths(static_cast<qint64>(magnitude)));
    }
    const qint64 fraction = hundredths % 100;
    QString whole = QString::number(hundredths / 100);
    // Works from the right, so earlier insertions do not shift later positions: "1234567" gets
    // commas at 4 and then 1, giving "1,234,567". Stopping above 0 keeps "123" from getting a
    // leading comma.
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3) {
        whole.insert(at, QLatin1Char(','));
    }
    if (fraction == 0) {
        return whole;
    }
    return whole + QLatin1Char('.') + QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
}

QString formatNumber(Money value)
{
    QString written = value.toText();
    // Zeros may go only after a decimal point; without this test "100" would shrink to "1".
    if (written.contains(QLatin1Char('.'))) {
        while (written.endsWith(QLatin1Char('0'))) {
            written.chop(1);
        }
        if (written.endsWith(QLatin1Char('.'))) {
            written.chop(1);
        }
    }
    return written;
}

QString formatNumber(double value, int fixed)
{
    if (std::isnan(value)) {
        return QStringLiteral("NaN");
    }
    if (std::isinf(value)) {
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    }
    // The value serves as an index and a length below, so it must not be negative.
    fixed = std::clamp(fixed, 0, 100);
    // Every double has a finite decimal expansion; 1074 decimals hold the smallest one exactly, so the digit
    // after the last kept one decides the rounding by itself (5 or more: up, as the exact tie goes up too).
    std::vector<char> buffer(1500);
    // The largest double has 309 whole digits; with the point and 1074 decimals that makes 1384
    // characters, which fit the buffer. The sign is left out here and put back at the end.
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                       std::chars_format::fixed, 1074);
    std::string digits(buffer.data(), written.ptr);
    const std::size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string decimals = point == std::string::npos ? std::string() : digits.substr(point + 1);
    decimals.resize(std::max<std::size_t>(decimals.size(), static_cast<std::size_t>(fixed) + 1), '0');
    const bool roundUp = decimals[static_cast<std::size_t>(fixed)] >= '5';
    std::string kept = whole + decimals.substr(0, static_cast<std::size_t>(fixed));
    // Adds one to the last kept digit and carries through nines. For 9.996 with two decimals kept
    // is "999"; it turns into "000", and the test after the loop puts a 1 in front.
    if (roundUp) {
        std::size_t at = kept.size();
        while (at > 0) {
            --at;
            if (kept[at] == '9') {
                kept[at] = '0';
                continue;
            }
            ++kept[at];
            break;
        }
        if (at == 0 && kept[0] == '0' &&
            std::all_of(kept.begin(), kept.end(), [](char c) { return c == '0'; })) {
            kept.insert(kept.begin(), '1');
        }
    }
    // Counted from the right after the carry, as the whole part may have grown: "1000" with two
    // decimals splits into "10" and "00", which ends as "10".
    const std::size_t wholeLength = kept.size() - static_cast<std::size_t>(fixed);
    QString text = QString::fromLatin1(kept.substr(0, wholeLength));
    if (fixed > 0) {
        text += QLatin1Char('.') + QString::fromLatin1(kept.substr(wholeLength));
        while (text.endsWith(QLatin1Char('0'))) {
            text.chop(1);
        }
        if (text.endsWith(QLatin1Char('.'))) {
            text.chop(1);
        }
    }
    // A value rounded to nothing loses its sign: -0.001 gives "0", not "-0".
    const bool zero = std::all_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char('0'); });
    return std::signbit(value) && !zero ? QStringLiteral("-") + text : text;
}

bool checkRange(qint64 minimum, qint64 maximum, double amount)
{
    // Both ends are included, and NaN fails the comparison and is refused. Bounds beyond 2^53 may
    // be rounded by the cast.
    if (static_cast<double>(minimum) <= amount && amount <= static_cast<double>(maximum)) {
        return true;
    }
    showToastTextCenter(framework::translate(QStringLiteral("Amount out of range, please re-enter.")));
    return false;
}

bool checkRange(Money minimum, Money maximum, Money amount)
{
    if (minimum <= amount && amount <= maximum) {
        return true;
    }
    showToastTextCenter(framework::translate(QStringLiteral("Amount out of range, please re-enter.")));
    return false;
}

QString VideoUtil::videoTime(qint64 seconds)
{
    // Negative input counts as 0.
    const qint64 belowHour = std::max<qint64>(seconds, 0) % 3600;
    const qint64 minutes = belowHour / 60;
    const qint64 rest = belowHour % 60;
    // Only the zero forms differ between the two parts: 45 gives "0:45", 60 gives "01:00".
    const auto part = [](qint64 value, const QString& zero) {
        if (value == 0) {
            return zero;
        }
        return value < 10 ? QStringLiteral("0") + QString::number(value) : QString::number(value);
    };
    return part(minutes, QStringLiteral("0")) + QLatin1Char(':') + part(rest, QStringLiteral("00"));
}

QString buildgroupNameParams(const QList<std::optional<QString>>& names)
{
    constexpr qsizetype kLimit = 40;
    const QString more = QStringLiteral(",...");
    QString text;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString name = names.at(i).value_or(QString());
        // Empty names at the start add no comma, because the text is still empty.
        const QString candidate = text.isEmpty() ? name : text + QLatin1Char(',') + name;
        const bool last = i == names.size() - 1;
        // While more names follow, room for the five characters of ",..." is reserved, so an
        // accepted text has at most 35. A first name that is too long is kept whole, and the
        // result may then pass 40.
        if (!last && candidate.size() + more.size() > kLimit) {
            return (text.isEmpty() ? name : text) + more;
        }
        // Nothing follows the last name, so the text may use all 40 characters. If it does not
        // fit, the earlier text of at most 35 plus the mark stays within the limit.
        if (last && candidate.size() > kLimit) {
            return (names.size() == 1 ? name : text) + more;
        }
        text = candidate;
    }
    return text;
}

QString IMDateUtil::formatDate(const QDateTime& time)
{
    return formatDatePattern(time, u"yyyy-MM-dd-hh-mm-ss");
}

QString formatMinutesSeconds(int seconds)
{
    const int minutes = std::max(0, seconds / 60);
    // The remainder of a negative number is negative in C++, so it is shifted into 0 to 59: -5
    // gives 55, and the text reads "00:55".
    const int rest = ((seconds % 60) + 60) % 60;
    return QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
}

} // namespace app
