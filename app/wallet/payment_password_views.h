#pragma once

#include "app/ui_kit/text_inputs.h"
#include "framework/rx.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QStackedWidget;

namespace app {

class MyButton;
class PaymentPasswordController;
class PinCodeInput;
class PwdInputBoxNew;
class RoutePane;
class PCSettingsItem;

// The payment-password settings page ("/payment_password"): the title bar and three rows, the switch that
// shows whether a payment password exists (it cannot be turned off), the change row and the forgotten
// password row. Its back arrow sets the settings' payment-password pane to 0 and closes the route.
class PaymentPasswordView final : public QWidget {
    Q_OBJECT
public:
    explicit PaymentPasswordView(QWidget* parent = nullptr);
    ~PaymentPasswordView() override;

    [[nodiscard]] PCSettingsItem* switchRow() const { return m_switchRow; }
    [[nodiscard]] PCSettingsItem* changeRow() const { return m_changeRow; }
    [[nodiscard]] PCSettingsItem* forgetRow() const { return m_forgetRow; }
    [[nodiscard]] QWidget* backButton() const;

    // The switch's handler and the change row's tap (also reached by the tests).
    void operateSwitch();
    void openChange();
    void back();

private:
    QPointer<PaymentPasswordController> m_controller;
    QWidget* m_bar = nullptr;
    PCSettingsItem* m_switchRow = nullptr;
    PCSettingsItem* m_changeRow = nullptr;
    PCSettingsItem* m_forgetRow = nullptr;
    RoutePane* m_route = nullptr;
};

// The content of the set and change dialogs, 500 by 400: the page of the controller's step (0 the identity
// check, the login password in the set dialog and the current PIN in the change dialog; 1 the first entry;
// 2 the second entry).
class PaymentPasswordDialog final : public QWidget {
    Q_OBJECT
public:
    PaymentPasswordDialog(PaymentPasswordController& controller, bool change, QWidget* parent = nullptr);
    [[nodiscard]] QWidget* currentPage() const;

private:
    void follow(int step);

    QPointer<PaymentPasswordController> m_controller;
    bool m_change;
    QStackedWidget* m_pages = nullptr;
};

// The identity check by login password before a first setting.
class PasswordSheet final : public QWidget {
    Q_OBJECT
public:
    explicit PasswordSheet(PaymentPasswordController& controller, QWidget* parent = nullptr);
    [[nodiscard]] PwdInputBoxNew* passwordBox() const { return m_box; }
    [[nodiscard]] MyButton* okButton() const { return m_ok; }
    [[nodiscard]] MyButton* cancelButton() const { return m_cancel; }

private:
    void buildBox();

    PaymentPasswordController& m_controller;
    QWidget* m_boxRoom = nullptr;
    PwdInputBoxNew* m_box = nullptr;
    MyButton* m_ok = nullptr;
    MyButton* m_cancel = nullptr;
};

// One page of six cells: the identity check by the current PIN (step 0 of the change dialog) and the first
// and second entries of the new PIN.
class PaymentPinPage : public QWidget {
    Q_OBJECT
public:
    [[nodiscard]] PinCodeInput* pinInput() const { return m_pin; }
    [[nodiscard]] MyButton* okButton() const { return m_ok; }
    [[nodiscard]] QWidget* closeButton() const { return m_close; }
    [[nodiscard]] QString titleText() const;

protected:
    PaymentPinPage(const QString& title, const QString& caption, QWidget* parent);
    // Puts the cells and "ok" on the page: field is the input the cells show, complete the flag the
    // change handler writes, confirm what "ok" does.
    void build(PaymentPasswordController& controller, void (PaymentPasswordController::*setComplete)(bool),
               const framework::Rx<bool>& complete, TextInput& field, std::function<void()> confirm);

private:
    QLabel* m_title = nullptr;
    PinCodeInput* m_pin = nullptr;
    MyButton* m_ok = nullptr;
    QWidget* m_close = nullptr;
};

class CheckCurrentPasswordView final : public PaymentPinPage {
    Q_OBJECT
public:
    explicit CheckCurrentPasswordView(PaymentPasswordController& controller, QWidget* parent = nullptr);
};

class PaymentPasswordInputView final : public PaymentPinPage {
    Q_OBJECT
public:
    PaymentPasswordInputView(PaymentPasswordController& controller, bool change, QWidget* parent = nullptr);
};

class PaymentPasswordInputSecondStepView final : public PaymentPinPage {
    Q_OBJECT
public:
    PaymentPasswordInputSecondStepView(PaymentPasswordController& controller, bool change, QWidget* parent = nullptr);
};

// Opens the set dialog (change false; a click outside does not close it) or the change dialog (tagged
// "changePassword"; a click outside closes it) at step 0 with the entries emptied. However the dialog
// closes, every entry goes with it.
void openPaymentPasswordDialog(PaymentPasswordController& controller, bool change);
// The panel after a login password that the server did not confirm.
void showLoginPasswordIncorrect();

} // namespace app
