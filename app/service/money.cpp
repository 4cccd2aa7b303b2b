/*
 * Turns decimal text, wire values and fee products into whole hundredths and back with integer
 * arithmetic. parse and fromWire answer nothing rather than a clipped amount. The output methods
 * of Money and PerMille share one path: magnitude splits off the sign, division and remainder give
 * the whole part and the fraction, and signedText joins them where text is wanted. Working on the
 * magnitude makes halves round the same way on both sides of zero. ServiceFee keeps quotient and
 * remainder, so rounding is put off until rounded() is called.
 */
#include "app/service/money.h"

#include <limits>

namespace app {

namespace {

constexpr quint64 kLimit = static_cast<quint64>(std::numeric_limits<qint64>::max());

// QChar::isDigit would also accept digits of other scripts, for which subtracting '0' in parse
// gives no digit value.
bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// |value| without overflowing at the smallest qint64.
quint64 magnitude(qint64 value) {
    // For the smallest value, adding 1 first gives -9223372036854775807, which can be negated; the
    // 1 is put back in unsigned arithmetic, giving 9223372036854775808.
    return value < 0 ? static_cast<quint64>(-(value + 1)) + 1 : static_cast<quint64>(value);
}

// The sign comes as a flag because whole can be 0: -50 hundredths is "-0.50", and an integer 0
// could not carry the minus.
QString signedText(bool negative, quint64 whole, const QString& fraction) {
    QString text = negative ? QStringLiteral("-") : QString();
    text += QString::number(whole);
    if (!fraction.isEmpty()) {
        text += QLatin1Char('.') + fraction;
    }
    return text;
}

} // namespace

std::optional<Money> Money::parse(QStringView text, ExtraDigits extra) {
    const QStringView body = text.trimmed();
    qsizetype at = 0;
    bool negative = false;
    if (at < body.size() && (body[at] == QLatin1Char('-') || body[at] == QLatin1Char('+'))) {
        negative = body[at] == QLatin1Char('-');
        ++at;
    }
    quint64 whole = 0;
    int digits = 0;
    for (; at < body.size() && isAsciiDigit(body[at]); ++at, ++digits) {
        whole = whole * 10 + static_cast<quint64>(body[at].unicode() - '0');
        // Checked at each digit, so whole stays small enough for the next step times 10 and for
        // the later times 100 without wrapping.
        if (whole > kLimit / 100) {
            return std::nullopt;
        }
    }
    quint64 fraction = 0;
    bool roundUp = false;
    if (at < body.size() && body[at] == QLatin1Char('.')) {
        ++at;
        int places = 0;
        for (; at < body.size() && isAsciiDigit(body[at]); ++at, ++digits, ++places) {
            if (places < 2) {
                fraction = fraction * 10 + static_cast<quint64>(body[at].unicode() - '0');
            } else if (extra == ExtraDigits::reject && body[at] != QLatin1Char('0')) {
                // "1.230" is still an exact amount; "1.235" is not.
                return std::nullopt;
            } else if (extra == ExtraDigits::round && places == 2) {
                // The rest is at least half a hundredth exactly when its first digit is 5 or more.
                roundUp = body[at] >= QLatin1Char('5');
            }
        }
        for (; places < 2; ++places) {
            fraction *= 10;
        }
    }
    // digits counts both sides of the point, so ".5" and "7." pass and a lone "." fails; leftover
    // characters, as in "1,000" or "1e3", fail on the position.
    if (digits == 0 || at != body.size()) {
        return std::nullopt;
    }
    // Rounding up may carry into the whole part: "0.995" gives 0 + 99 + 1 = 100, which is 1.00.
    const quint64 total = whole * 100 + fraction + (roundUp ? 1 : 0);
    if (total > kLimit) {
        return std::nullopt;
    }
    const auto value = static_cast<qint64>(total);
    return Money(negative ? -value : value);
}

std::optional<Money> Money::fromWire(const nlohmann::ordered_json& value) {
    if (value.is_number_integer()) {
        // A large unsigned JSON number would turn negative when read as qint64, so it is refused
        // before the conversion.
        if (value.is_number_unsigned() && value.get<quint64>() > kLimit) {
            return std::nullopt;
        }
        return Money(value.get<qint64>());
    }
    if (!value.is_string()) {
        return std::nullopt;
    }
    const QString text = QString::fromStdString(value.get<std::string>());
    bool ok = false;
    const qint64 hundredths = text.toLongLong(&ok, 10);
    // toLongLong itself skips blanks around the number and takes a leading plus; the wire form
    // allows neither.
    if (!ok || text.trimmed() != text || text.startsWith(QLatin1Char('+'))) {
        return std::nullopt;
    }
    return Money(hundredths);
}

QString Money::toText() const {
    const quint64 size = magnitude(m_hundredths);
    return signedText(m_hundredths < 0, size / 100,
                      QStringLiteral("%1").arg(size % 100, 2, 10, QLatin1Char('0')));
}

QString Money::toShortText() const {
    const quint64 size = magnitude(m_hundredths);
    const quint64 cents = size % 100;
    QString fraction = QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
    // Chopping at most one zero keeps one decimal: "50" becomes "5" and "00" becomes "0".
    if (fraction.endsWith(QLatin1Char('0'))) {
        fraction.chop(1);
    }
    return signedText(m_hundredths < 0, size / 100, fraction);
}

QString Money::toTrimmedText() const {
    const quint64 size = magnitude(m_hundredths);
    QString fraction;
    if (size % 100 != 0) {
        fraction = QStringLiteral("%1").arg(size % 100, 2, 10, QLatin1Char('0'));
        if (fraction.endsWith(QLatin1Char('0'))) {
            fraction.chop(1);
        }
    }
    return signedText(m_hundredths < 0, size / 100, fraction);
}

qint64 Money::roundedUnits() const {
    const quint64 size = magnitude(m_hundredths);
    const auto units = static_cast<qint64>(size / 100 + (size % 100 >= 50 ? 1 : 0));
    return m_hundredths < 0 ? -units : units;
}

QString PerMille::percentShortText(qint64 rate) {
    const quint64 size = magnitude(rate);
    return signedText(rate < 0, size / 10, QString::number(size % 10));
}

QString PerMille::percentTrimmedText(qint64 rate) {
    const quint64 size = magnitude(rate);
    return signedText(rate < 0, size / 10, size % 10 == 0 ? QString() : QString::number(size % 10));
}

qint64 PerMille::percentRounded(qint64 rate) {
    const quint64 size = magnitude(rate);
    const auto whole = static_cast<qint64>(size / 10 + (size % 10 >= 5 ? 1 : 0));
    return rate < 0 ? -whole : whole;
}

ServiceFee ServiceFee::of(Money amount, qint64 rate) {
    // The product may pass the 64-bit range before the division; the quotient stays within it for any
    // rate up to 1000 (and is held at the range's ends beyond).
    __extension__ typedef __int128 Wide;
    const Wide product = static_cast<Wide>(amount.hundredths()) * rate;
    const Wide quotient = product / 1000; // cut towards zero, the rest keeps the sign
    ServiceFee fee;
    fee.m_rest = static_cast<qint64>(product % 1000);
    const Wide high = std::numeric_limits<qint64>::max();
    const Wide low = std::numeric_limits<qint64>::min();
    fee.m_hundredths = static_cast<qint64>(quotient > high ? high : quotient < low ? low : quotient);
    return fee;
}

Money ServiceFee::rounded() const {
    // The bounds keep the step of 1 from overflowing at either end of the range, where the cut
    // value is returned as it is.
    if (m_rest >= 500 && m_hundredths < std::numeric_limits<qint64>::max()) {
        return Money::fromHundredths(m_hundredths + 1);
    }
    if (m_rest <= -500 && m_hundredths > std::numeric_limits<qint64>::min()) {
        return Money::fromHundredths(m_hundredths - 1);
    }
    return Money::fromHundredths(m_hundredths);
}

QString ServiceFee::toShortText() const {
    // A small negative fee has a zero quotient, so the rest must be asked too: -0.01 at 500 leaves
    // 0 and -500, shown as "-0.005".
    const bool negative = m_hundredths < 0 || m_rest < 0;
    const quint64 size = magnitude(m_hundredths);
    const quint64 rest = magnitude(m_rest);
    QString fraction = QStringLiteral("%1%2")
                           .arg(size % 100, 2, 10, QLatin1Char('0'))
                           .arg(rest, 3, 10, QLatin1Char('0'));
    while (fraction.size() > 1 && fraction.endsWith(QLatin1Char('0'))) {
        fraction.chop(1);
    }
    return signedText(negative, size / 100, fraction);
}

} // namespace app
