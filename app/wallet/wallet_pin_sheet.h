#pragma once

#include "app/ui_kit/payment_sheet.h"

#include <cstdint>
#include <functional>

namespace app {

// The payment-password sheet of a trading page, shown as a dialog over the window: "ok" looks enabled only
// for a whole PIN, and however the sheet closes (its owner, a tap beside it, a closed overlay) onClosed
// runs, so the owner can forget the typed PIN.
class WalletPinSheet final {
public:
    static constexpr int kPinLength = 6;

    WalletPinSheet() = default;
    ~WalletPinSheet();
    WalletPinSheet(const WalletPinSheet&) = delete;
    WalletPinSheet& operator=(const WalletPinSheet&) = delete;

    // Closes an open sheet first; false when there is no window to show it in.
    bool open(PasswordInputBottomSheetOptions options, bool showsAmounts, std::function<void()> onClosed);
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
