#include "app/wallet/wallet_pin_sheet.h"

#include "app/ui_kit/common_button.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/password_inputs.h"
#include "app/wallet/wallet_controller.h"

#include <memory>

namespace app {

WalletPinSheet::~WalletPinSheet()
{
    // The owner is going: nothing may call back into it.
    m_onClosed = nullptr;
    close();
}

bool WalletPinSheet::open(PasswordInputBottomSheetOptions options, bool showsAmounts, std::function<void()> onClosed)
{
    OverlayHost* host = OverlayHost::current();
    if (!host || !host->window()) {
        return false;
    }
    close();
    m_onClosed = std::move(onClosed);
    auto* content = new PasswordInputSheetContent(std::move(options));
    m_content = content;
    if (content->okButton()) {
        content->okButton()->setEnabledLook(false);
    }
    auto* sheet = new PasswordInputBottomSheet(content, showsAmounts);
    // A closed sheet's id may be handed out again; the callback forgets only the sheet it was made for.
    auto shown = std::make_shared<std::uint64_t>(0);
    *shown = host->showDialog(sheet, true, [this, shown] {
        if (m_sheet != *shown) {
            return;
        }
        m_sheet = 0;
        m_content = nullptr;
        if (m_onClosed) {
            m_onClosed();
        }
    });
    m_sheet = *shown;
    return true;
}

bool WalletPinSheet::typed(const QString& pin)
{
    const bool whole = pin.size() == kPinLength;
    if (m_content && m_content->okButton()) {
        m_content->okButton()->setEnabledLook(whole);
    }
    return whole;
}

bool WalletPinSheet::isOpen() const
{
    OverlayHost* host = OverlayHost::current();
    return m_sheet != 0 && host && host->isOpen(m_sheet);
}

void WalletPinSheet::close()
{
    const std::uint64_t sheet = m_sheet;
    m_sheet = 0;
    m_content = nullptr;
    closeWalletOverlay(sheet);
    if (m_onClosed) {
        m_onClosed();
    }
}

} // namespace app
