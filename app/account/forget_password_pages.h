/*
 * Declares the two recovery pages, which are thin widgets over a shared ForgetPasswordController.
 * Their constructors build the parts and connect them to the controller, and the accessors then
 * give out pointers to those parts without passing ownership. The first page also reacts to the
 * controller's method by changing its pane and footer, while the second has a fixed set of parts.
 */
#pragma once

#include "app/account/forget_password_controller.h"

#include <QPointer>
#include <QWidget>

class QStackedWidget;

namespace app {

// Only pointers are used here, so declarations are enough; code that calls into these parts must
// include their own headers.
class InputBoxWidget;
class PasswordBoxSlot;
class QuestionSlotView;
class SendCodeButton;

// The desktop forgotten password ("/forgot_password"): the method tabs, the account, then the e-mail code
// with the new password, or the two security questions.
class ForgetPasswordView final : public QWidget {
    Q_OBJECT
public:
    explicit ForgetPasswordView(QWidget* parent = nullptr);
    [[nodiscard]] ForgetPasswordController* controller() const { return m_controller; }
    [[nodiscard]] QWidget* backButton() const { return m_back; }
    // A value other than 1 gives the question tab; there is no range check.
    [[nodiscard]] QWidget* methodTab(int method) const { return method == 1 ? m_emailTab : m_questionTab; }
    [[nodiscard]] QStackedWidget* methodPane() const { return m_pane; }
    [[nodiscard]] InputBoxWidget* accountBox() const { return m_account; }
    [[nodiscard]] InputBoxWidget* emailBox() const { return m_email; }
    [[nodiscard]] SendCodeButton* sendButton() const { return m_send; }
    [[nodiscard]] PasswordBoxSlot* passwordBox() const { return m_password; }
    [[nodiscard]] PasswordBoxSlot* confirmBox() const { return m_confirm; }
    [[nodiscard]] QuestionSlotView* questionSlot(int slot) const { return slot == 1 ? m_first : m_second; }
    // Changes whenever the method is applied, so ask again instead of keeping the pointer.
    [[nodiscard]] QWidget* footerButton() const { return m_footer; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showMethod();

    // Not owned: the registry holds the controller, and this turns null when it is destroyed,
    // which showMethod tests first.
    QPointer<ForgetPasswordController> m_controller;
    // The raw pointers below name widgets in this page's tree, which Qt deletes along with the
    // page.
    QWidget* m_back = nullptr;
    QWidget* m_emailTab = nullptr;
    QWidget* m_questionTab = nullptr;
    QStackedWidget* m_pane = nullptr;
    InputBoxWidget* m_account = nullptr;
    InputBoxWidget* m_email = nullptr;
    SendCodeButton* m_send = nullptr;
    PasswordBoxSlot* m_password = nullptr;
    PasswordBoxSlot* m_confirm = nullptr;
    QuestionSlotView* m_first = nullptr;
    QuestionSlotView* m_second = nullptr;
    QWidget* m_footerSlot = nullptr;
    // A QPointer because the button is replaced while the page lives, and a deleted one must read
    // as null.
    QPointer<QWidget> m_footer;
};

// The new password of the question method ("/ResetPasswordQuestion"), on the forgotten password's
// controller.
class ResetPasswordQuestion final : public QWidget {
    Q_OBJECT
public:
    explicit ResetPasswordQuestion(QWidget* parent = nullptr);
    [[nodiscard]] ForgetPasswordController* controller() const { return m_controller; }
    [[nodiscard]] InputBoxWidget* accountBox() const { return m_account; }
    [[nodiscard]] PasswordBoxSlot* passwordBox() const { return m_password; }
    [[nodiscard]] PasswordBoxSlot* confirmBox() const { return m_confirm; }
    [[nodiscard]] QWidget* doneButton() const { return m_done; }
    [[nodiscard]] QWidget* backButton() const { return m_back; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPointer<ForgetPasswordController> m_controller;
    InputBoxWidget* m_account = nullptr;
    PasswordBoxSlot* m_password = nullptr;
    PasswordBoxSlot* m_confirm = nullptr;
    QWidget* m_done = nullptr;
    QWidget* m_back = nullptr;
};

} // namespace app
