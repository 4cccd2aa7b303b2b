#pragma once

#include "app/account/account_upkeep_parts.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace app {

// The password reset without signing in ("/forgot-password"): the account by phone (mode 0) or e-mail
// (mode 1), a code for it, the new password. Each mode has its own count-down; both may run at once.
class ForgotPasswordController final : public BaseController {
    Q_OBJECT
public:
    ForgotPasswordController();
    explicit ForgotPasswordController(RepositoryImpl& repository);

    TextInput phoneInput{QString()};
    TextInput emailInput{QString()};
    TextInput codeInput{QString()};
    TextInput passwordInput{QString()};
    framework::Rx<QString> areaCode{QStringLiteral("55")};
    framework::Rx<int> mode{0};
    framework::Rx<bool> passwordHidden{true};
    framework::Rx<int> emailCount{60};
    framework::Rx<int> phoneCount{60};
    framework::Rx<QString> emailCountText{QString()};
    framework::Rx<QString> phoneCountText{QString()};
    framework::Rx<bool> phoneHasText{false};
    framework::Rx<bool> emailHasText{false};
    framework::Rx<bool> codeHasText{false};
    framework::Rx<bool> passwordHasText{false};
    framework::Rx<bool> nextEnabled{false};

    void changeRegisterButtonStatus();
    // The code button's caption for the current mode.
    [[nodiscard]] QString codeCountText() const;
    // Asks for a code to the current mode's own field, unless that field is empty or its count-down runs.
    QCoro::Task<> codeClick();
    void initEmailTimer();
    void initPhoneTimer();
    void toggleEye() { passwordHidden.setValue(!passwordHidden.value()); }
    void setMode(int value);
    QCoro::Task<> openCountryCodePicker();
    // Sends the reset; success closes the page and toasts "set_successfully" + "!".
    QCoro::Task<> nextBtnClick();
    // Whether the most recently started count-down runs.
    [[nodiscard]] bool latestTimerRunning() const { return m_latest && m_latest->isRunning(); }

protected:
    void onReady() override;
    void onClose() override;

private:
    void startCountDown(std::unique_ptr<SecondTicker>& ticker, framework::Rx<int>& count,
                        framework::Rx<QString>& countText);

    std::unique_ptr<SecondTicker> m_phoneTicker;
    std::unique_ptr<SecondTicker> m_emailTicker;
    SecondTicker* m_latest = nullptr;
};

// Registers a lazily created ForgotPasswordController.
class ForgotPasswordBinding final : public framework::Binding {
public:
    void dependencies() override;
};

} // namespace app
