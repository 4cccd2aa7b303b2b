#include "app/web/web_view_util.h"

#include "app/core/deployment_settings.h"
#include "app/core/file_utils.h"
#include "app/service/http/app_exception.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_timers.h"
#include "app/web/web_library.h"
#include "app/web/web_profiles.h"
#include "engine/uncaught_error.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QWidget>

namespace app {

namespace {

void logBridge(const QString& text) {
    FileUtils::writeToLogFile(QStringLiteral("web view: ") + text);
}

QCoro::Task<bool> passwordExistFromServer() {
    // Without a registered repository this throws instead of answering false, which would wrongly
    // invite the user to set a password.
    RepositoryImpl* repository =
        framework::Registry::instance().tryFind<RepositoryImpl>(QString::fromLatin1(Repository::kTag));
    if (!repository) {
        throw AppException(-1, framework::translate(QStringLiteral("operation_error")));
    }
    const ApiResponse response = co_await repository->passwordExist();
    // An answer from which no yes or no can be read counts as no password.
    co_return RepositoryImpl::paymentPasswordExists(response.data).value_or(false);
}

// Shows a wallet dialog at the bottom centre; false when there is nothing to show or nowhere to show it.
bool showAtBottom(QWidget* dialog, const QString& tag, std::function<void()> onDismiss = {}) {
    if (!dialog) {
        return false;
    }
    OverlayHost* host = OverlayHost::current();
    if (!host) {
        // Nobody owns the dialog yet, so it is deleted here. The dismiss callback is not run in
        // this case.
        delete dialog;
        logBridge(QStringLiteral("no window to show a dialog in"));
        return false;
    }
    OverlayOptions options;
    options.tag = tag;
    options.alignment = Qt::AlignBottom | Qt::AlignHCenter;
    options.onDismiss = std::move(onDismiss);
    host->showOverlay(dialog, options);
    return true;
}

void dismissTopOverlay() {
    if (OverlayHost* host = OverlayHost::current()) {
        host->dismiss();
    }
}

} // namespace

void reportBridgeFailure(const QString& what) {
    engine::reportUncaughtError(QStringLiteral("web view bridge: ") + what);
}

QWidget* UnavailableWebWalletDialogs::setPaymentDialog(bool /*wrongPassword*/) {
    logBridge(QStringLiteral("the set-password dialog is not available"));
    return nullptr;
}

QWidget* UnavailableWebWalletDialogs::bindDialog(const ClubUserModel& /*user*/,
                                                 std::function<void(const QString&)>) {
    // The answer callback is dropped without being called, so the binding simply ends here.
    logBridge(QStringLiteral("the binding dialog is not available"));
    return nullptr;
}

QWidget* UnavailableWebWalletDialogs::paymentDialog(const OrderModel& /*order*/, std::function<void(bool)>) {
    logBridge(QStringLiteral("the payment dialog is not available"));
    return nullptr;
}

WebViewUtil& WebViewUtil::instance() {
    static WebViewUtil util;
    return util;
}

WebViewUtil::WebViewUtil()
    : m_dialogs(std::make_unique<UnavailableWebWalletDialogs>())
    , m_passwordExist(passwordExistFromServer) {}

void WebViewUtil::setWalletDialogs(std::unique_ptr<WebWalletDialogs> dialogs) {
    // Null brings back the unavailable dialogs, so m_dialogs is set at all times and is used below
    // without a check.
    m_dialogs = dialogs ? std::move(dialogs) : std::make_unique<UnavailableWebWalletDialogs>();
}

void WebViewUtil::setPasswordExistSource(PasswordExistSource source) {
    // An empty source brings back the question to the server, so the call in checkPasswordExist
    // has a target.
    m_passwordExist = source ? std::move(source) : PasswordExistSource(passwordExistFromServer);
}

void WebViewUtil::setUserData(UserData* userData) {
    // The object is only borrowed and must outlive its use here; null returns to the shared
    // instance.
    m_userData = userData;
}

void WebViewUtil::setWebServiceHost(const QString& host) {
    m_webServiceHost = host;
}

QString WebViewUtil::webServiceHost() const {
    // The deployment setting is read on each call, and a host set by hand goes before it. If both
    // are empty, no page passes the bridge's host check.
    return m_webServiceHost.isEmpty() ? DeploymentSettings::current().webServiceHost : m_webServiceHost;
}

UserData& WebViewUtil::userData() const {
    return m_userData ? *m_userData : UserData::instance();
}

void WebViewUtil::openWebView(const QString& url) {
    const auto& translations = framework::Translations::instance();
    const QString tagged = languageTaggedUrl(url, translations.language(), translations.country());
    // A set opener replaces the browser library entirely, so the library is not loaded on this
    // path.
    if (m_windowOpener) {
        m_windowOpener(QUrl(tagged));
        return;
    }
    WebLibrary::openWindow(QUrl(tagged));
}

void WebViewUtil::setWindowOpener(WindowOpener opener) {
    m_windowOpener = std::move(opener);
}

// True lets the browser load the address, false stops it. An "sw" address gives false even when it
// was carried out, since there is nothing to load for it.
bool WebViewUtil::handleNavigation(BridgeWindow& window, const QUrl& url, bool isMainFrame,
                                   const QUrl& pageUrl) {
    if (url.scheme() != QLatin1String("sw")) {
        // Other schemes would be handed to programs outside the app.
        if (isLinkNavigationAllowed(url)) {
            return true;
        }
        logBridge(QStringLiteral("refused a %1 address").arg(url.scheme()));
        return false;
    }
    if (!isBridgeRequestAllowed(url, isMainFrame, pageUrl, webServiceHost())) {
        logBridge(QStringLiteral("ignored %1 from %2 (%3)")
                      .arg(bridgeUrlForLog(url), bridgeUrlForLog(pageUrl),
                           isMainFrame ? QStringLiteral("main frame") : QStringLiteral("sub-frame")));
        return false;
    }
    // The address is passed on fully encoded, so that an encoded "&" or "+" inside a value
    // survives being parsed again in serviceManage.
    serviceManage(window, url.toString(QUrl::FullyEncoded));
    return false;
}

void WebViewUtil::serviceManage(BridgeWindow& window, const QString& url) {
    // Strict mode makes a malformed address invalid instead of letting Qt repair it into something
    // the page did not send.
    const QUrl uri(url, QUrl::StrictMode);
    if (!uri.isValid()) {
        reportBridgeFailure(QStringLiteral("an address that cannot be read"));
        return;
    }
    switch (bridgeActionOf(url)) {
    case BridgeAction::none:
        return;
    case BridgeAction::close:
        window.closeWindow();
        return;
    case BridgeAction::loginSuccess:
        // Without a "token" key an empty optional is passed on, while "token=" passes an empty
        // text.
        userData().setServiceToken(bridgeQueryValue(uri, QStringLiteral("token")));
        return;
    case BridgeAction::imBinding:
        binding(window, uri);
        return;
    case BridgeAction::imOrder: {
        // The answer arrives later. The guarded pointer turns null once the window's object is
        // destroyed, and the raw pointer is used only after that check, so object() must live no
        // longer than the window.
        QPointer<QObject> alive = window.object();
        BridgeWindow* target = &window;
        getPasswordExist([this, alive, target, uri](bool exists) {
            if (!exists) {
                // This prompt does not touch the page, so it appears even if the window has closed
                // meanwhile.
                setPassword(false);
            } else if (alive) {
                setOrder(*target, uri);
            }
        });
        return;
    }
    case BridgeAction::cmsLoginSuccess:
        userData().setCmsToken(bridgeQueryValue(uri, QStringLiteral("token")));
        return;
    case BridgeAction::cmsLoginOut:
        userData().setCmsToken(std::nullopt);
        return;
    case BridgeAction::cmsIsSave:
        // A missing key is an empty optional, which is not equal to "1", so it switches saving off
        // like any other value.
        userData().setCmsIsSaveLoginName(bridgeQueryValue(uri, QStringLiteral("data")) ==
                                         QStringLiteral("1"));
        return;
    case BridgeAction::cmsSaveName:
        userData().setCmsLoginName(bridgeQueryValue(uri, QStringLiteral("data")));
        return;
    case BridgeAction::cmsLanguage:
        userData().setCmsLanguage(bridgeQueryValue(uri, QStringLiteral("data")));
        return;
    }
}

void WebViewUtil::binding(BridgeWindow& window, const QUrl& uri) {
    ClubUserModel user;
    try {
        // The record is read before the server is asked, so an unusable one is reported at once. A
        // missing "userModel" becomes empty text, which fails as not being JSON.
        user = ClubUserModel::fromJsonText(
            bridgeQueryValue(uri, QStringLiteral("userModel")).value_or(QString()));
    } catch (const BridgeValueError& error) {
        reportBridgeFailure(QString::fromUtf8(error.what()));
        return;
    }
    QPointer<QObject> alive = window.object();
    BridgeWindow* target = &window;
    getPasswordExist([this, alive, target, user](bool exists) {
        if (!exists) {
            setPassword(false);
            return;
        }
        QWidget* dialog = m_dialogs->bindDialog(user, [this, alive, target](const QString& answer) {
            // The binding dialog goes first, so that a password prompt opened next is not the one
            // dismissed.
            dismissTopOverlay();
            // The answer is "0" for a wrong password, "-1" for nothing to do, and otherwise the
            // user id to store in the page.
            if (answer == QLatin1String("0")) {
                setPassword(true);
            } else if (answer != QLatin1String("-1") && alive) {
                setImUserUuid(*target, answer);
            }
        });
        showAtBottom(dialog, QString::fromLatin1(kBindDialogTag));
    });
}

void WebViewUtil::getPasswordExist(std::function<void(bool)> callback) {
    framework::startTask(checkPasswordExist(std::move(callback)), QStringLiteral("payment password check"));
}

// The callback is taken by value because the coroutine keeps it across the wait; a reference would
// outlive the caller's object. On a BaseException the user sees its message and the callback is
// not called, so callers cannot rely on getting an answer.
QCoro::Task<> WebViewUtil::checkPasswordExist(std::function<void(bool)> callback) {
    bool exists = false;
    try {
        exists = co_await m_passwordExist();
    } catch (const BaseException& error) {
        showToastTextCenter(error.message());
        co_return;
    }
    // The call stands outside the try block, so an error thrown by the callback is not shown as a
    // failed password check.
    callback(exists);
}

// Asks in one of two ways: false means no password is set yet, true means the one entered was
// wrong.
void WebViewUtil::setPassword(bool wrongPassword) {
    using framework::translate;
    CommonDialogOptions options;
    if (!wrongPassword) {
        options.cancel = translate(QStringLiteral("cancel"));
        options.conform = translate(QStringLiteral("set_payment_pwd"));
        options.onSure = [this] {
            uiTimers().start(kSetPasswordDelayMs, [this] { showSetPaymentDialog(false); });
        };
        ZavezozorCommonDialog::show(translate(QStringLiteral("set_payment_pwd_tips")), options);
    } else {
        options.cancel = translate(QStringLiteral("update_pwd"));
        options.conform = translate(QStringLiteral("retry"));
        // Here the cancel button carries the offer to change the password, so the action hangs on
        // onCancel. The retry button gets no handler.
        options.onCancel = [this] {
            uiTimers().start(kUpdatePasswordDelayMs, [this] { showSetPaymentDialog(true); });
        };
        ZavezozorCommonDialog::show(translate(QStringLiteral("password_error_tip")), options);
    }
}

void WebViewUtil::showSetPaymentDialog(bool wrongPassword) {
    // A null dialog is fine here, and the empty tag leaves this overlay without a name to be found
    // by.
    showAtBottom(m_dialogs->setPaymentDialog(wrongPassword), QString());
}

void WebViewUtil::setOrder(BridgeWindow& window, const QUrl& uri) {
    OrderModel order;
    try {
        order = OrderModel::fromJsonText(bridgeQueryValue(uri, QStringLiteral("order")).value_or(QString()));
    } catch (const BridgeValueError& error) {
        reportBridgeFailure(QString::fromUtf8(error.what()));
        return;
    }
    QPointer<QObject> alive = window.object();
    BridgeWindow* target = &window;
    // The callback holds its own copy of the order, because it runs after this method has
    // returned.
    QWidget* dialog = m_dialogs->paymentDialog(order, [this, alive, target, order](bool paid) {
        if (!paid) {
            setPassword(true);
        } else if (alive) {
            paymentSuccess(order, *target);
        }
    });
    // However the payment ends, the page shows its state afresh.
    showAtBottom(dialog, QString::fromLatin1(kPaymentDialogTag), [alive, target] {
        if (alive) {
            target->reloadPage();
        }
    });
}

void WebViewUtil::paymentSuccess(const OrderModel& order, BridgeWindow& window) {
    // A missing order type is not equal to 1, while one sent as 1.0 was already read as 1, so it
    // sets the mark too.
    if (order.orderType == 1) {
        window.runScript(localStorageScript(QString::fromLatin1(kGoBackKey), QStringLiteral("1")), {});
    }
    // Three timers run in a row: wait kSuccessDelayMs, show the card for kSuccessShownMs, then
    // wait kSuccessDelayMs again before a last dismiss on the same host. The window is not used in
    // them, so it may close meanwhile.
    uiTimers().start(kSuccessDelayMs, [] {
        OverlayHost* host = OverlayHost::current();
        if (!host) {
            return;
        }
        OverlayOptions options;
        // A click beside the card does not close it; the timer does.
        options.clickMaskDismiss = false;
        options.maskColor = Qt::transparent;
        auto* success = new SuccessWidget(framework::translate(QStringLiteral("payment_successful")),
                                          SuccessWidget::checkMark(40));
        success->setObjectName(QStringLiteral("webSuccessCard"));
        const OverlayHost::Id card = host->showOverlay(success, options);
        QPointer<OverlayHost> guard(host);
        uiTimers().start(kSuccessShownMs, [guard, card] {
            if (!guard) {
                return;
            }
            // The card is closed by its id, so another overlay opened on top in the meantime is
            // not hit instead.
            guard->dismissId(card);
            uiTimers().start(kSuccessDelayMs, [guard] {
                if (guard) {
                    guard->dismiss();
                }
            });
        });
    });
}

void WebViewUtil::setImUserUuid(BridgeWindow& window, const QString& uuid) {
    QPointer<QObject> alive = window.object();
    BridgeWindow* target = &window;
    // The reload waits for the script's result, so the id is already stored when the page starts
    // again and can read it.
    window.runScript(localStorageScript(QString::fromLatin1(kImUserUuidKey), uuid),
                     [alive, target](const QString&) {
                         if (alive) {
                             target->reloadPage();
                         }
                     });
}

} // namespace app
