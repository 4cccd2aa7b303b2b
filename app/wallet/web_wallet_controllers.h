#pragma once

#include "app/ui_kit/base_controller.h"
#include "framework/rx.h"

#include <QString>

namespace app {

// The verification step of the web wallet's set-password dialog: the typed code, its clear mark and the
// get-code button's count-down.
class SetPasswordPaymentController final : public BaseController {
    Q_OBJECT
public:
    SetPasswordPaymentController();

    framework::Rx<QString> codeInput{QString()};
    framework::Rx<QString> codeButtonText{QString()};
    framework::Rx<int> codeCountdown{60};
    framework::Rx<bool> showClear{false};
    // Whether the code input has the keyboard focus; the dialog's input writes it.
    framework::Rx<bool> codeFocus{false};

    // The get-code button: no code is asked for and the count-down does not start.
    void codeClick() {}

protected:
    void onReady() override;
};

// The web wallet's payment dialog: at start the keyboard focus goes to its payment-password input.
class PaymentController final : public BaseController {
    Q_OBJECT
public:
    // Whether the payment-password input should hold the focus; the dialog's input follows it.
    framework::Rx<bool> passwordFocus{false};

protected:
    void onInit() override;
};

} // namespace app
