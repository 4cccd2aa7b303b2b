#pragma once

#include "app/ui_kit/payment_sheet.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/rx.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace app {

struct ApiResponse;

// The ticket of a passed PIN check: "check_random" when the answer's data says "is_verify" true (empty when
// it names none); nothing for any other answer.
[[nodiscard]] std::optional<QString> verifiedPinTicket(const ApiResponse& reply);

// The payment-password sheet of a trading page or a chat transfer's and collection's details, shown as a
// dialog over the window: "ok" looks enabled only for a whole PIN, and however the sheet closes (its owner, a
// tap beside it, a closed overlay) onClosed runs, so the owner can forget the typed PIN.
class WalletPinSheet final {
public:
    static constexpr int kPinLength = 6;

    WalletPinSheet() = default;
    ~WalletPinSheet();
    WalletPinSheet(const WalletPinSheet&) = delete;
    WalletPinSheet& operator=(const WalletPinSheet&) = delete;

    // Closes an open sheet first; false when there is no window to show it in.
    bool open(PasswordInputBottomSheetOptions options, bool showsAmounts, std::function<void()> onClosed);
    // Where an owner keeps the typed PIN: its text and whether it is whole.
    struct Pin {
        TextInput& text;
        framework::Rx<bool>& whole;
    };
    // open for an owner that keeps the PIN in pin: typing fills it, every close empties it, and confirm runs
    // for an "ok" pressed on a whole PIN; nothing reaches the owner once it is gone.
    bool openFor(QObject& owner, Pin pin, PasswordInputBottomSheetOptions options, bool showsAmounts,
                 std::function<void()> confirm);
    // The typed PIN's length decides "ok"'s look; answers whether the PIN is whole.
    bool typed(const QString& pin);
    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] PasswordInputSheetContent* content() const { return m_content; }
    void close();

private:
    std::uint64_t m_sheet = 0;
    PasswordInputSheetContent* m_content = nullptr;
    std::function<void()> m_onClosed;
};

} // namespace app
