#pragma once

#include "app/ui_kit/base_controller.h"
#include "app/web/web_view_util.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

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

    // The get-code button and "next_step": no code is asked for, none is checked and no password is set.
    void codeClick() {}
    // The code field's check: nothing while the code input holds text, else "login_pwd_tips" (translated).
    [[nodiscard]] std::optional<QString> codeVerify(const QString& code) const;

protected:
    void onReady() override;
};

// The bind request of the web wallet's binding dialog. Made for one dialog and closed with it.
class BindController final : public BaseController {
    Q_OBJECT
public:
    // Its error notice closes the loading box first, so the binding dialog under it stays for the outcome.
    BindController();
    explicit BindController(RepositoryImpl& repository);

    // Sends the PIN with the signed-in account ("autoId") and the page's signed values under the loading box.
    // answer gets the bound user's id, "0" for a wrong payment password (90001) or "-1" for any other
    // failure (with the toast "binding_fail"); an account bound already (90004) gets the toast
    // "IMAlreadyBind" and the binding dialog closes without an answer. Nothing runs once the controller
    // closed.
    QCoro::Task<> innerBindWallet(QString pin, ClubUserModel user, std::function<void(const QString&)> answer);
};

// The web wallet's payment dialog: the order, its PIN field's focus and the one payment request.
class PaymentController final : public BaseController {
    Q_OBJECT
public:
    explicit PaymentController(OrderModel order = {});
    PaymentController(RepositoryImpl& repository, OrderModel order);

    static constexpr int kToastDelayMs = 500;

    // Whether the payment-password input should hold the focus; the dialog's input follows it.
    framework::Rx<bool> passwordFocus{false};
    // Whether a payment request is on its way; the dialog keeps its PIN field read-only meanwhile.
    framework::Rx<bool> paying{false};

    [[nodiscard]] const OrderModel& order() const { return m_order; }

    // Pays the order with the PIN as the signed-in user ("uuId"). answer gets true when paid and false for a
    // wrong payment password (90001); a balance too low (20004) shows "balance_not_enough" and other server
    // and request errors their message, each 500 ms later on the wallet's toast; network failures and
    // time-outs show only the runner's notice. finished runs when the request has ended, whatever the
    // outcome. A second call while one is on its way sends nothing.
    QCoro::Task<> passwordPayment(QString pin, std::function<void(bool)> answer, std::function<void()> finished = {});

protected:
    void onInit() override;

private:
    OrderModel m_order;
};

} // namespace app
