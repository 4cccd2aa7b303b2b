#pragma once

#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/lock_keypad.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <stdexcept>

class QLabel;

namespace app {


// The steps in which a new lock code is typed: each first page has a repeat page of the same route.
enum class PasswordLockInputPageType {
    open,
    openSecond,
    change,
    changeSecond,
    reset,
    resetSecond,
    unlockedReset,
    unlockedResetSecond,
    empty,
};

struct PasswordLockInputPageTypeUtil {
    // The first type whose tag is name; empty when none is.
    [[nodiscard]] static PasswordLockInputPageType getTypeByName(const QString& name);
    [[nodiscard]] static QString tag(PasswordLockInputPageType type);
    // The repeat page of a step.
    [[nodiscard]] static bool isRepeat(PasswordLockInputPageType type);
    // The step carries the accepted login password.
    [[nodiscard]] static bool carriesLoginPassword(PasswordLockInputPageType type);
    // The translation key of the page title.
    [[nodiscard]] static QString titleKey(PasswordLockInputPageType type);
    // The route parameters {"tag": tag}.
    [[nodiscard]] static QMap<QString, QString> parameters(PasswordLockInputPageType type);
    // "PasswordLockInputPageType." and the name.
    [[nodiscard]] static QString toString(PasswordLockInputPageType type);
};

// Refused construction of a lock-code entry without a known step.
class EmptyLockInputTypeError final : public std::runtime_error {
public:
    EmptyLockInputTypeError();
};

// One page of lock-code entry: four digits, then on a first page the repeat page, on a repeat page the
// comparison with the first code and the server request of the step. Codes and the login password travel
// only in route arguments, never in names or logs.
class PasswordLockInputController final : public BaseController {
    Q_OBJECT
public:
    // Throws EmptyLockInputTypeError for a tag that names no step.
    explicit PasswordLockInputController(const QString& tag);
    PasswordLockInputController(const QString& tag, RepositoryImpl& repository);
    ~PasswordLockInputController() override;

    [[nodiscard]] PasswordLockInputPageType pageType() const { return m_pageType; }
    [[nodiscard]] PasswordInputController* input() const { return m_input; }
    [[nodiscard]] QString pageTypeString() const;
    [[nodiscard]] bool hasFirstPassword() const { return m_firstPassword.has_value(); }
    [[nodiscard]] bool hasLoginPassword() const { return m_loginPassword.has_value(); }

    framework::Rx<bool> notSame{false};

    void handleInputPassword(const QString& code);

protected:
    void onInit() override;
    void onClose() override;

private:
    void handleArguments();
    void listeningForInput();
    void toSecondPage(PasswordLockInputPageType second, const QString& code);
    QCoro::Task<> requestVerifyOpenPassword(QString code);
    QCoro::Task<> requestVerifyChangePassword(QString code);
    QCoro::Task<> requestVerifyResetPassword(QString code);
    static void toScreenLockSetting();
    static void backToSetting();
    static void backToCancelLockPage();

    PasswordLockInputPageType m_pageType;
    QPointer<PasswordInputController> m_input;
    std::optional<QString> m_firstPassword;
    std::optional<QString> m_loginPassword;
    framework::Registry::RouteId m_routeId = 0;
    bool m_awaitingRepeat = false;
    bool m_busy = false;
};

// Makes the controller of the route's "tag" and registers it under that tag.
class PasswordLockInputBinding final : public framework::Binding {
public:
    void dependencies() override;
};

// The page of "/passwordLockInput": title bar, the lock picture, the step's title and tip, four boxes, the
// mismatch line and the keypad on black.
class PasswordLockInputPage final : public QWidget {
    Q_OBJECT
public:
    explicit PasswordLockInputPage(const QString& tag, QWidget* parent = nullptr);
    [[nodiscard]] PasswordLockInputController* controller() const { return m_controller; }
    [[nodiscard]] QLabel* notSameLine() const { return m_notSame; }
    [[nodiscard]] QLabel* titleLabel() const { return m_title; }

private:
    QPointer<PasswordLockInputController> m_controller;
    QLabel* m_notSame = nullptr;
    QLabel* m_title = nullptr;
};

} // namespace app
