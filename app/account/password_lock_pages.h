#pragma once

#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/lock_keypad.h"
#include "framework/controller.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <vector>

class QLabel;

namespace app {

class CommenTextFiled;
class CommonSettingsItem;
class MyButton;

// The offer to switch the app lock on.
class PasswordLockOpenController final : public framework::Controller {
    Q_OBJECT
public:
    static void onOpenPasswordLock();
};

// The check of the current lock code before the lock settings; wrong codes are not counted here.
class PasswordLockVerifyController final : public framework::Controller {
    Q_OBJECT
public:
    PasswordLockVerifyController();
    [[nodiscard]] PasswordInputController* input() const { return m_input; }
    QCoro::Task<> verifyPassword(QString code);
    static void onForgetPassword();

protected:
    void onInit() override;
    void onClose() override;

private:
    QPointer<PasswordInputController> m_input;
};

// The lock settings: change the code, choose the auto-lock delay, switch the lock off. Stored values
// change only after the server accepted them.
class PasswordLockSettingController final : public BaseController {
    Q_OBJECT
public:
    PasswordLockSettingController();
    explicit PasswordLockSettingController(RepositoryImpl& repository);

    // The five choices: labels and the values of "screen_lock_time".
    [[nodiscard]] const QStringList& labels() const { return m_labels; }
    [[nodiscard]] static const std::vector<int>& values();
    framework::Rx<int> selectedIndex{2};

    void handleAutoLockTime();
    QCoro::Task<> onChangeLockDuration(int index);
    static void onChangePasswordLock();
    QCoro::Task<> requestCloseScreenLock();

protected:
    void onInit() override;

private:
    QStringList m_labels;
};

// The check of the login password that allows a forgotten lock code to be replaced.
class PasswordLockVerifyLoginController final : public BaseController {
    Q_OBJECT
public:
    PasswordLockVerifyLoginController();
    explicit PasswordLockVerifyLoginController(RepositoryImpl& repository);

    bool isUnlocked = false;
    framework::Rx<bool> error{false};
    framework::Rx<bool> enabled{false};
    framework::Rx<QString> text{QString()};

    void textChanged(const QString& text);
    QCoro::Task<> requestVerifyLoginPassword();

Q_SIGNALS:
    // The page empties its field.
    void clearField();

protected:
    void onInit() override;

private:
    void toInputLockCodePage(const QString& password);
    bool m_busy = false;
};

class PasswordLockOpenPage final : public QWidget {
    Q_OBJECT
public:
    explicit PasswordLockOpenPage(QWidget* parent = nullptr);
};

class PasswordLockVerifyPage final : public QWidget {
    Q_OBJECT
public:
    explicit PasswordLockVerifyPage(QWidget* parent = nullptr);
    [[nodiscard]] PasswordLockVerifyController* controller() const { return m_controller; }

private:
    QPointer<PasswordLockVerifyController> m_controller;
};

class PasswordLockSettingPage final : public QWidget {
    Q_OBJECT
public:
    explicit PasswordLockSettingPage(QWidget* parent = nullptr);
    [[nodiscard]] PasswordLockSettingController* controller() const { return m_controller; }
    [[nodiscard]] CommonSettingsItem* autoLockRow() const { return m_autoLock; }
    [[nodiscard]] QString autoLockTip() const;
    void onSelectAutoLockDuration();
    void onClosePasswordLock();

private:
    QPointer<PasswordLockSettingController> m_controller;
    CommonSettingsItem* m_autoLock = nullptr;
};

class PasswordLockVerifyLoginPage final : public QWidget {
    Q_OBJECT
public:
    explicit PasswordLockVerifyLoginPage(QWidget* parent = nullptr);
    [[nodiscard]] PasswordLockVerifyLoginController* controller() const { return m_controller; }
    [[nodiscard]] CommenTextFiled* field() const { return m_field; }
    [[nodiscard]] QLabel* errorLine() const { return m_errorLine; }
    [[nodiscard]] MyButton* sureButton() const { return m_sure; }

private:
    void buildButton(bool enabled);

    QPointer<PasswordLockVerifyLoginController> m_controller;
    CommenTextFiled* m_field = nullptr;
    QLabel* m_errorLine = nullptr;
    MyButton* m_sure = nullptr;
    QWidget* m_buttonSlot = nullptr;
};

} // namespace app
