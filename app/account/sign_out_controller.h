#pragma once

#include "app/account/account_upkeep_parts.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace app {

// The cancellation of the signed-in account ("/signOutPage"): the account's phone (kind 0) or e-mail
// (kind 1) from the stored login account, a code sent to it, and the cancellation carrying that code.
class SignOutController final : public BaseController {
    Q_OBJECT
public:
    SignOutController();
    explicit SignOutController(RepositoryImpl& repository);

    TextInput phoneText{QString()};
    TextInput emailText{QString()};
    TextInput codeText{QString()};
    framework::Rx<QString> areaCode{QStringLiteral("55")};
    framework::Rx<int> accountKind{0};
    framework::Rx<QString> codeButtonText;
    framework::Rx<int> countDown{60};
    framework::Rx<QString> countDownText;
    framework::Rx<bool> hasPhone{false};
    framework::Rx<bool> hasEmail{false};
    framework::Rx<bool> hasCode{false};
    framework::Rx<bool> accountValid{false};
    framework::Rx<bool> deleteEnabled{false};

    void getCurrentLoginType();
    void changeSignOutButtonStatus();
    [[nodiscard]] std::optional<QString> phoneValidtor(const QString& text) const;
    [[nodiscard]] std::optional<QString> emailVerify(const QString& text) const;
    [[nodiscard]] std::optional<QString> codeVerify(const QString& text) const;
    // Whether a code count-down runs (the code button does not read "get_code_value").
    [[nodiscard]] bool countingDown() const;
    QCoro::Task<> codeClick();
    void initTimer();
    // Cancels the account with the code; once that succeeded, signs out (doLogOut). Answers whether the
    // cancellation went through.
    QCoro::Task<bool> signOutClick();
    // Ends the session on the server once (a failure is only logged: the account is gone either way), then
    // signs out locally.
    QCoro::Task<> doLogOut();

protected:
    void onReady() override;

private:
    void tick();

    SecondTicker m_ticker;
};

// Registers a lazily created SignOutController.
class SignOutBinding final : public framework::Binding {
public:
    void dependencies() override;
};

} // namespace app
