#pragma once

#include "app/web/web_bridge.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

namespace app {

class UserData;

// A web-view window as the bridge drives it. object() lives exactly as long as the window, so a flow that
// resumes after the window closed can tell and leave it alone.
class BridgeWindow {
public:
    virtual ~BridgeWindow() = default;
    [[nodiscard]] virtual QObject* object() = 0;
    virtual void closeWindow() = 0;
    virtual void reloadPage() = 0;
    // Runs script in the page; done gets the result as text. Failures in the page are not reported.
    virtual void runScript(const QString& script, std::function<void(const QString& result)> done) = 0;
};

// The wallet's dialogs that the bridge shows for a page. Each answers the widget to show (the bridge shows
// it in the overlay, anchored at the bottom centre), or null when the wallet offers none.
class WebWalletDialogs {
public:
    virtual ~WebWalletDialogs() = default;
    // The set-password dialog with a new set-password controller; wrongPassword as setPassword got it.
    virtual QWidget* setPaymentDialog(bool wrongPassword) = 0;
    // The binding dialog; answer gets "0" (wrong payment password), "-1" (binding failed) or the bound
    // user's id.
    virtual QWidget* bindDialog(const ClubUserModel& user,
                                std::function<void(const QString& answer)> answer) = 0;
    // The payment dialog; answer gets true when paid, false when the payment password was wrong.
    virtual QWidget* paymentDialog(const OrderModel& order, std::function<void(bool paid)> answer) = 0;
};

// Until the wallet installs its dialogs: each request is logged (without its values) and nothing is shown.
class UnavailableWebWalletDialogs final : public WebWalletDialogs {
public:
    QWidget* setPaymentDialog(bool wrongPassword) override;
    QWidget* bindDialog(const ClubUserModel& user, std::function<void(const QString&)> answer) override;
    QWidget* paymentDialog(const OrderModel& order, std::function<void(bool)> answer) override;
};

// Opens pages of the maker's web service in web-view windows of their own and serves what the pages ask
// of the app through "sw://" addresses: closing the window, keeping the pages' tokens and settings, and
// the payment-password, binding and payment dialogs, whose results go back to the page through its local
// storage and a reload. It keeps no state between addresses; each flow carries its window.
class WebViewUtil final {
public:
    // Asks the server whether the user has a payment password; throws the app's exceptions on failure.
    using PasswordExistSource = std::function<QCoro::Task<bool>()>;

    static constexpr int kSuccessDelayMs = 200;
    static constexpr int kSuccessShownMs = 2000;
    static constexpr int kSetPasswordDelayMs = 200;
    static constexpr int kUpdatePasswordDelayMs = 1000;

    static WebViewUtil& instance();

    // Collaborators; tests and the wallet hand in their own. Null restores the default.
    void setWalletDialogs(std::unique_ptr<WebWalletDialogs> dialogs);
    void setPasswordExistSource(PasswordExistSource source);
    void setUserData(UserData* userData);
    // The host whose pages may use the bridge; the deployment's web-service host when empty.
    void setWebServiceHost(const QString& host);
    [[nodiscard]] QString webServiceHost() const;

    // Opens url, tagged with the app's language, in a new web-view window and shows it.
    void openWebView(const QString& url);
    // Where openWebView sends the tagged address; tests hand in a stand-in window. Null restores the
    // web-view window.
    using WindowOpener = std::function<void(const QUrl& url)>;
    void setWindowOpener(WindowOpener opener);

    // Called for every address a page in a bridge window asks to open. Answers whether the browser should
    // go on to the address itself: true for web addresses, false for "sw://" addresses, which are the
    // bridge's alone, and for every other scheme, which would start a program outside the app. Requests
    // from elsewhere than the main frame of a web-service page over https are ignored (and logged without
    // their query).
    bool handleNavigation(BridgeWindow& window, const QUrl& url, bool isMainFrame, const QUrl& pageUrl);

    // Serves one "sw://" address of a page in window.
    void serviceManage(BridgeWindow& window, const QString& url);

    void getPasswordExist(std::function<void(bool)> callback);
    void setPassword(bool wrongPassword);
    void setOrder(BridgeWindow& window, const QUrl& uri);
    void paymentSuccess(const OrderModel& order, BridgeWindow& window);
    void setImUserUuid(BridgeWindow& window, const QString& uuid);

private:
    WebViewUtil();
    void binding(BridgeWindow& window, const QUrl& uri);
    void showSetPaymentDialog(bool wrongPassword);
    QCoro::Task<> checkPasswordExist(std::function<void(bool)> callback);
    UserData& userData() const;

    std::unique_ptr<WebWalletDialogs> m_dialogs;
    PasswordExistSource m_passwordExist;
    UserData* m_userData = nullptr;
    QString m_webServiceHost;
    WindowOpener m_windowOpener;
};

// Reports a failed flow to the app's last-chance error handler; the message carries no page values.
void reportBridgeFailure(const QString& what);

} // namespace app
