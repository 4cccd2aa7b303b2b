/*
 * Shows a PIN sheet through the current OverlayHost and keeps its overlay id, its content and the
 * owner's closing callback together. openFor builds on open with handlers that copy the typed PIN
 * into the owner's fields and empty them on closing. A sheet ends either through close or through
 * a dismissal elsewhere, which reaches the callback given to showDialog; the stored id tells the
 * two apart.
 */
#include "app/wallet/wallet_pin_sheet.h"

#include "app/service/http/api_response.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/password_inputs.h"
#include "app/wallet/wallet_controller.h"

#include <QPointer>

#include <memory>

namespace app {

// Callers must test whether there is a value, not whether the text is empty: {"is_verify": true}
// alone passes with an empty ticket, while "is_verify" as 1 or "true" does not pass, since only a
// JSON boolean counts.
std::optional<QString> verifiedPinTicket(const ApiResponse& reply)
{
    const auto& data = reply.data;
    if (!data.is_object()) {
        return std::nullopt;
    }
    const auto verified = data.find("is_verify");
    if (verified == data.end() || !verified->is_boolean() || !verified->get<bool>()) {
        return std::nullopt;
    }
    return message_values::textAt(data, "check_random").value_or(QString());
}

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
    // Stored after close, which would otherwise run the new callback for the old sheet.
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
        // After close the stored id is already 0, so this also keeps onClosed from running a
        // second time for the same dismissal.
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

bool WalletPinSheet::openFor(QObject& owner, Pin pin, PasswordInputBottomSheetOptions options, bool showsAmounts,
                             std::function<void()> confirm)
{
    const QPointer<QObject> alive(&owner);
    // The closures keep plain pointers to the owner's fields, so both must live as long as the
    // owner; each closure tests alive before it uses them.
    TextInput* text = &pin.text;
    framework::Rx<bool>* whole = &pin.whole;
    // The sheet belongs to its owner: while the owner lives, so does this.
    options.onChanged = [this, alive, text, whole](const QString& typedPin) {
        if (alive) {
            text->setValue(typedPin);
            whole->setValue(typed(typedPin));
        }
    };
    options.onConfirm = [alive, whole, confirm = std::move(confirm)] {
        // The PIN's state is tested here again, so confirming does not depend on how the button
        // looks.
        if (alive && whole->value() && confirm) {
            confirm();
        }
    };
    return open(std::move(options), showsAmounts, [alive, text, whole] {
        if (alive) {
            text->setValue(QString());
            whole->setValue(false);
        }
    });
}

bool WalletPinSheet::typed(const QString& pin)
{
    // Exactly six characters: "12345" and "1234567" both leave the PIN not whole.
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
    // The id is cleared before the overlay goes, so the dialog's own callback finds a mismatch and
    // returns, and onClosed runs below instead. It runs even when no sheet is open, for example
    // after a tap beside the sheet has already run it, so onClosed must bear being repeated.
    const std::uint64_t sheet = m_sheet;
    m_sheet = 0;
    m_content = nullptr;
    closeWalletOverlay(sheet);
    if (m_onClosed) {
        m_onClosed();
    }
}

} // namespace app
