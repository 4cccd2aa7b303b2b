#pragma once

#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>

namespace app {

// The six-digit payment password that the server keeps: whether one exists, and the set and change flows
// with their identity checks. The client never learns the stored PIN. The PINs, the login password and the
// check token are never logged or shown; every field is emptied when its dialog closes and when the
// controller closes, so nobody finds a complete PIN waiting in a dialog opened later.
class PaymentPasswordController final : public BaseController {
    Q_OBJECT
public:
    PaymentPasswordController();
    explicit PaymentPasswordController(RepositoryImpl& repository);
    ~PaymentPasswordController() override;

    static constexpr int kPinLength = 6;
    // The pause between a confirmed login password and the first entry.
    static constexpr int kFirstStepDelayMs = 300;
    // The tag of the change dialog.
    static constexpr char kChangeDialogTag[] = "changePassword";

    TextInput loginPassword{QString()};
    TextInput newPin{QString()};
    TextInput confirmPin{QString()};
    TextInput currentPin{QString()};
    // The server's "passwd_exist": the value of the settings switch.
    framework::Rx<bool> passwordExists{false};
    // Written by the new PIN field and by the current PIN field.
    framework::Rx<bool> firstComplete{false};
    framework::Rx<bool> secondComplete{false};
    // The page the set or change dialog shows: 0 the identity check, 1 the first entry, 2 the second.
    framework::Rx<int> step{0};
    framework::Rx<bool> loginPasswordHidden{true};

    QCoro::Task<> checkPasswordPayment();
    QCoro::Task<> checkLoginPassword();
    QCoro::Task<> verifyCurrentPassword();
    QCoro::Task<> createEditPaymentPassword(bool change);
    // Clears the new PIN, the confirmation and the login password (the current PIN stays).
    void cleanText();
    void setValueFirstPin(bool complete);
    void setValueSecondPin(bool complete);
    void changeObs();
    // The set dialog's "cancel": the switch redraws off and the top dialog closes.
    void cancelPasswordToggle();

    // The first entry's "ok": only with six digits, the confirmation emptied and the second entry shown.
    void confirmFirstEntry();
    // Empties every field and its complete flag: a dialog closed, the controller closing.
    void clearAllEntries();
    [[nodiscard]] bool holdsCheckToken() const { return !m_checkToken.isEmpty(); }

    // The dialog's open/closed state, kept by the pages that open it: the id of the overlay, 0 for none.
    std::uint64_t dialog = 0;

protected:
    void onInit() override;
    void onClose() override;

private:
    QString m_checkToken;
};

} // namespace app
