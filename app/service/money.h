#pragma once

#include <QString>
#include <QStringView>

#include <nlohmann/json.hpp>

#include <compare>
#include <optional>

namespace app {

// An amount of the wallet unit, held as a whole number of hundredths. This is how amounts travel on the
// wire and the only form the code computes with; text is turned into it and back digit by digit, so no
// amount ever passes through a floating-point value.
class Money final {
public:
    constexpr Money() = default;
    [[nodiscard]] static constexpr Money fromHundredths(qint64 hundredths) { return Money(hundredths); }

    [[nodiscard]] constexpr qint64 hundredths() const { return m_hundredths; }

    // What parse() does with digits after the second decimal.
    enum class ExtraDigits {
        reject,   // server text: "1.005" is no amount
        truncate, // typed text: the amount is the typed value times 100, cut to a whole number
        round,    // typed text: the typed value times 100 rounded to a whole number, halves away from zero
                  // ("1.005" -> 101, "1.0049" -> 100, "-1.005" -> -101)
    };

    // A decimal text of wallet units ("12", "12.3", "12.34", "-0.5", ".5", "7."), blanks around it
    // ignored. Anything else (no digit, a second point, a group separator, an exponent, a value beyond
    // the range) gives nothing.
    [[nodiscard]] static std::optional<Money> parse(QStringView text,
                                                    ExtraDigits extra = ExtraDigits::reject);

    // A wire amount: a JSON integer of hundredths, or a text of such an integer. A fraction, a float or a
    // value beyond the range gives nothing.
    [[nodiscard]] static std::optional<Money> fromWire(const nlohmann::ordered_json& value);
    [[nodiscard]] nlohmann::ordered_json toWire() const { return m_hundredths; }

    // Two decimals always: 1234 -> "12.34", 5 -> "0.05", -150 -> "-1.50".
    [[nodiscard]] QString toText() const;
    // The shortest decimal form with at least one decimal: 100000 -> "1000.0", 150 -> "1.5", 1 -> "0.01".
    [[nodiscard]] QString toShortText() const;
    // Whole numbers without a point, else at most two decimals without trailing zeros: 1000 -> "10",
    // 150 -> "1.5", 5 -> "0.05", -1250 -> "-12.5".
    [[nodiscard]] QString toTrimmedText() const;
    // Whole units, halves rounded away from zero: 250 -> 3, -250 -> -3, 249 -> 2.
    [[nodiscard]] qint64 roundedUnits() const;

    friend constexpr bool operator==(Money, Money) = default;
    friend constexpr auto operator<=>(Money, Money) = default;

private:
    constexpr explicit Money(qint64 hundredths)
        : m_hundredths(hundredths) {}

    qint64 m_hundredths = 0;
};

// A rate in per-mille (thousandths), as the fee configurations send it, shown as a percentage: the value
// divided by 10.
class PerMille final {
public:
    // The shortest form with one decimal: 15 -> "1.5", 10 -> "1.0", 0 -> "0.0", -5 -> "-0.5".
    [[nodiscard]] static QString percentShortText(qint64 rate);
    // Whole numbers without a point: 15 -> "1.5", 10 -> "1", 0 -> "0".
    [[nodiscard]] static QString percentTrimmedText(qint64 rate);
    // A whole percentage, halves away from zero: 15 -> 2, 14 -> 1, -15 -> -2.
    [[nodiscard]] static qint64 percentRounded(qint64 rate);
};

// The service fee of an amount: amount × rate / 1000, held exactly (to a thousandth of a hundredth).
class ServiceFee final {
public:
    constexpr ServiceFee() = default;
    // rate in per-mille.
    [[nodiscard]] static ServiceFee of(Money amount, qint64 rate);

    // Rounded to hundredths, halves away from zero: 100.00 at 15 -> 1.50; 0.01 at 500 -> 0.01 (0.005).
    [[nodiscard]] Money rounded() const;
    // The exact value in its shortest form with at least one decimal: "1.5", "0.00125", "-0.5".
    [[nodiscard]] QString toShortText() const;
    // The rounded value with two decimals: "1.50".
    [[nodiscard]] QString toText() const { return rounded().toText(); }

    friend constexpr bool operator==(ServiceFee, ServiceFee) = default;

private:
    // Whole hundredths (cut towards zero) and the rest in thousandths of a hundredth, of the same sign.
    qint64 m_hundredths = 0;
    qint64 m_rest = 0;
};

} // namespace app
