#pragma once

#include "app/ui_kit/base_controller.h"
#include "framework/navigator.h"

#include <QCoroTask>
#include <QWidget>

#include <chrono>
#include <functional>

namespace app {

class CheckNetWork;
struct LoginModel;

// Decides where the user goes at start: the QR login without a stored token, the main page once the token
// is renewed (or, offline, on trust), the password reset when the server asks for a new password.
class SplashController final : public BaseController {
    Q_OBJECT
public:
    using ErrorHandler = std::function<void(const QString&)>;

    // network: the watcher to read (the process-wide one when null).
    explicit SplashController(std::chrono::milliseconds jumpDelay = std::chrono::milliseconds(50),
                              CheckNetWork* network = nullptr);

    QCoro::Task<> goNext(ErrorHandler onError);
    QCoro::Task<> getTokenLoginInfo(QString token, ErrorHandler onError);
    void jumpToLoginPage();

    [[nodiscard]] std::chrono::milliseconds jumpDelay() const { return m_jumpDelay; }
    // The wait before the network status is read.
    static constexpr std::chrono::milliseconds kNetworkWait{200};

private:
    // Real-time client and the per-user database; failures are only written to the console.
    QCoro::Task<> startSignedInServices();
    void openMainPage();

    std::chrono::milliseconds m_jumpDelay;
    CheckNetWork* m_network;
};

// Registers SplashController lazily with the 50 ms jump delay.
class SplashBinding final : public framework::Binding {
public:
    void dependencies() override;
};

// A page body that runs its callback once, when it is first created, and shows the logo centred.
class LaunchSplashTimerView final : public QWidget {
    Q_OBJECT
public:
    explicit LaunchSplashTimerView(std::function<void()> callback, QWidget* parent = nullptr);
};

// The page of "/splash".
class SplashView final : public QWidget {
    Q_OBJECT
public:
    explicit SplashView(QWidget* parent = nullptr);
};

} // namespace app
