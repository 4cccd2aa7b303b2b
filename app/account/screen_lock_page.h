#pragma once

#include "app/account/screen_lock_manager.h"
#include "app/ui_kit/lock_keypad.h"
#include "framework/controller.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;
class QStackedWidget;

namespace app {


// The lock screen's state: the entered digits, the wrong-code flag and the manager's status.
class ScreenLockController final : public framework::Controller {
    Q_OBJECT
public:
    ScreenLockController();

    [[nodiscard]] PasswordInputController* input() const { return m_input; }
    framework::Rx<bool> error{false};
    framework::Rx<LockScreenStatus> status{LockScreenStatus{true, false, std::nullopt}};

    // The text of a block: seconds below a minute, else minutes, "tomorrow" above 59 minutes; "" otherwise.
    [[nodiscard]] QString unlockErrorTip() const;
    static void onForgetPassword();

protected:
    void onInit() override;
    void onClose() override;

private:
    void listeningForInput();
    void listeningLockStatus();
    QCoro::Task<> verifyScreenLock(QString code);

    QPointer<PasswordInputController> m_input;
    bool m_checking = false;
};

class ScreenLockBinding final : public framework::Binding {
public:
    void dependencies() override;
};

// "/screen_lock": white, the status area (code entry with dots and the round keypad, or the block text)
// and "forget_password_lock" at the bottom. The back action and horizontal drags do not leave it.
class ScreenLockPage final : public QWidget {
    Q_OBJECT
public:
    explicit ScreenLockPage(QWidget* parent = nullptr);
    [[nodiscard]] ScreenLockController* controller() const { return m_controller; }
    [[nodiscard]] bool showsBlocked() const;
    [[nodiscard]] QLabel* blockedTip() const { return m_blockedTip; }
    [[nodiscard]] QLabel* errorLine() const { return m_errorLine; }
    [[nodiscard]] QWidget* forgetButton() const { return m_forget; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void showStatus(const LockScreenStatus& status);

    QPointer<ScreenLockController> m_controller;
    QStackedWidget* m_states = nullptr;
    QWidget* m_entry = nullptr;
    QWidget* m_blocked = nullptr;
    QLabel* m_blockedTip = nullptr;
    QLabel* m_errorLine = nullptr;
    QWidget* m_forget = nullptr;
};

} // namespace app
