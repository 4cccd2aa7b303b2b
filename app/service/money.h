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
    // Whole units, halves rounded away from zero: 250 -> 3, -250 -> -3, 249 -> 2.
    [[nodiscard]] qint64 roundedUnits() const;

    friend constexpr bool operator==(Money, Money) = default;
    friend constexpr auto operator<=>(Money, Money) = default;

private:
    constexpr explicit Money(qint64 hundredths)
        : m_hundredths(hundredths) {}

    qint64 m_hundredths = 0;
};

} // namespace app
