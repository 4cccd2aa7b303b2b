#pragma once

#include "app/ui_kit/base_controller.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <cstdint>
#include <optional>

class QLabel;

namespace app {

// The phone side's decision about a desktop sign-in of the same account. In the confirmation mode (opened
// by the scan page) the user signs that desktop in or refuses; in the exit mode (opened from the bar that
// shows a signed-in desktop) the user ends the desktop's sign-in.
class PCLoginAuthorController final : public BaseController {
    Q_OBJECT
public:
    PCLoginAuthorController();
    explicit PCLoginAuthorController(RepositoryImpl& repository);

    // Confirmation statuses sent to the server.
    static constexpr int kLogin = 1;
    static constexpr int kRefuse = 2;
    static constexpr int kIndicatorMs = 5000;

    std::optional<QVariantMap> arguments;
    bool busy = false;
    // True for the confirmation mode.
    framework::Rx<bool> mode{true};

    QCoro::Task<> authorLogin(int status);
    void exitPCLogin();

    // Closes the page (the desktop cancelled, or the decision is made).
    void closePage();
    // Closes the waiting indicator after a confirmed login, which then closes the page.
    void closeIndicator();
    [[nodiscard]] bool indicatorShown() const { return m_indicator != 0; }

protected:
    void onReady() override;

private:
    void firePcLive(bool live);
    std::uint64_t m_indicator = 0;
    bool m_closing = false;
};

// Creates the controller at once and registers it.
class PCLoginAuthorBinding final : public framework::Binding {
public:
    void dependencies() override;
};

// The page of "/pc-login-autor": the title bar, the picture of a signed-in desktop and, following the mode,
// the "login" and "cancel_login" actions or the "ext" button.
class PCLoginAuthorPage final : public QWidget {
    Q_OBJECT
public:
    explicit PCLoginAuthorPage(QWidget* parent = nullptr);

    [[nodiscard]] PCLoginAuthorController* controller() const { return m_controller; }
    [[nodiscard]] QWidget* loginButton() const { return m_login; }
    [[nodiscard]] QWidget* cancelButton() const { return m_cancel; }
    [[nodiscard]] QWidget* exitButton() const { return m_exit; }
    [[nodiscard]] QString title() const;

private:
    void showMode(bool confirmation);

    QPointer<PCLoginAuthorController> m_controller;
    QLabel* m_title = nullptr;
    QWidget* m_login = nullptr;
    QWidget* m_cancel = nullptr;
    QWidget* m_exit = nullptr;
};

} // namespace app
