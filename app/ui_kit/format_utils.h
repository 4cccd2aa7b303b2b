#pragma once

#include "app/service/money.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace app {

// A time in seconds since the epoch as local "yyyy/MM/dd/HH:mm" (24-hour hours: the maintenance notice shows
// windows such as 15:00, which a 12-hour form without a marker would write as 03:00).
[[nodiscard]] QString convertTimestampToDate(qint64 seconds);

class AmountUtils final {
public:
    // Hundredths as display text: thousands grouped with ",", the fraction only when it is not zero, always
    // with two digits (123456 -> "1,234.56", 120000 -> "1,200", 5 -> "0.05"). A negative amount is "-" and
    // the form of its absolute value.
    [[nodiscard]] static QString getFormatStepCount(Money amount);
    [[nodiscard]] static QString getFormatStepCount(qint64 hundredths)
    {
        return getFormatStepCount(Money::fromHundredths(hundredths));
    }
};

// The value with fixed decimals, rounded on the double's exact binary value with a tie going away from zero
// (0.125 -> "0.13", while 1.005, stored just below, -> "1"); then trailing zeros and a trailing point are
// dropped. "NaN", "Infinity" and "-Infinity" for the values that have no digits.
[[nodiscard]] QString formatNumber(double value, int fixed = 2);
// The same form for a wallet amount, exact from its hundredths: 1250 -> "12.5", 10000 -> "100", -5 -> "-0.05".
[[nodiscard]] QString formatNumber(Money value);

// Seconds as minutes and seconds, each at least two digits: 75 -> "01:15", 3600 -> "60:00"; below 0 the
// minutes read 00.
[[nodiscard]] QString formatMinutesSeconds(int seconds);

// Whether minimum <= amount <= maximum; otherwise the centred toast "Amount out of range, please re-enter."
// (translated) and false.
bool checkRange(qint64 minimum, qint64 maximum, double amount);
// The same check for wallet amounts, exact on their hundredths, both ends included.
bool checkRange(Money minimum, Money maximum, Money amount);

class VideoUtil final {
public:
    // Minutes and seconds of the part below one hour ("0:00", "01:05", "10:00"; 3605 -> "0:05").
    [[nodiscard]] static QString videoTime(qint64 seconds);
};

// The default name of a new group from its members' names (an absent one counts as empty): joined by ","
// while the text stays within 40 characters, else cut with ",...".
[[nodiscard]] QString buildgroupNameParams(const QList<std::optional<QString>>& names);

class IMDateUtil final {
public:
    // "yyyy-MM-dd-hh-mm-ss" with the hour on the 12-hour clock (15:04:05 -> "...-03-04-05").
    [[nodiscard]] static QString formatDate(const QDateTime& time);
};

} // namespace app
