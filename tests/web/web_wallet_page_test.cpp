// A web wallet page in a real web-view window: its pay link opens the wallet's payment dialog, the PIN pays the
// order at the fake API, and the page, reloaded, finds "goBack" in its local storage.
#include "app/service/http/api_client_provider.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/password_inputs.h"
#include "app/wallet/web_wallet_dialogs.h"
#include "app/web/web_profiles.h"
#include "app/web/web_view_util.h"
#include "app/web/web_view_window.h"
#include "framework/registry.h"
#include "tests/fakes/fake_api_server.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;
using fakes::ApiAnswer;
using Json = nlohmann::ordered_json;

// The browser engine wants shared GL contexts from before the application object exists.
const bool kWalletPageSharedContexts = [] {
    // A namespace-scope initializer runs ahead of main, so the attribute is in place without any
    // call from a test; the constant exists just to carry this side effect.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// The order travels percent-encoded inside the link. Its ciphertext is encoded twice: "c%252B1"
// becomes "c%2B1" when the query is decoded, and "c+1" after a second decoding, the value the
// payment request must carry. The script copies the stored goBack value into the title, where the
// test can read it; a missing entry reads as null.
const QByteArray kWalletPage = QByteArrayLiteral(
    "<html><head><title>wallet</title></head><body>"
    "<a id='pay' href=\"sw://im/order?order=%7B%22order_no%22%3A%22N-7%22%2C%22amount%22%3A12%2C%22currency%22%3A"
    "%22USD%22%2C%22order_type%22%3A1%2C%22ciphertext%22%3A%22c%252B1%22%2C%22sign%22%3A%22s%22%7D\">pay</a>"
    "<script>document.title = 'goBack=' + localStorage.getItem('goBack');</script></body></html>");

// A free coroutine that finishes at once with yes, so the callback handed to WebViewUtil stays a
// plain lambda and no coroutine depends on a lambda object's lifetime.
QCoro::Task<bool> walletPagePasswordExists() {
    co_return true;
}

TEST(WebWalletPageTest, ThePayLinkOfAPagePaysWithThePinAndThePageReloadsWithGoBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    app::PreferencesStore& store = app::PreferencesStore::instance();
    // The preferences singleton is pointed at a file in the temporary directory, so the test
    // starts without stored values and leaves none behind.
    ASSERT_TRUE(store.load(dir.filePath(QStringLiteral("prefs.json"))));
    app::UserData::instance().setToken(QStringLiteral("tok-7"));
    app::UserData::instance().setUuid(QStringLiteral("uuid-7"));

    fakes::FakeApiServer server;
    // One server plays both the web page's host and the payment API, told apart by path.
    server.on(QStringLiteral("/"), ApiAnswer::http(200, kWalletPage, "text/html; charset=utf-8"));
    server.on(QStringLiteral("payment/trade/inner/transaction"), ApiAnswer::success());
    // The browser and the API client check TLS separately: this call covers the browser, while
    // clientConfiguration() below covers the client.
    app::setTrustedWebCertificates({fakes::TlsIdentity::forThisRun().certificate});

    app::ApiClientOptions options;
    options.baseUrl = server.baseUrl();
    options.sslConfiguration = server.clientConfiguration();
    // Without retries a failed payment is not sent again, which keeps the count of one request
    // below meaningful.
    options.retries = 0;
    options.token = [] { return app::UserData::instance().token(); };
    app::ApiClientProvider client(options);
    framework::Registry::instance().put<app::RepositoryImpl>(
        std::make_unique<app::RepositoryImpl>(client, [] { return app::HttpSession{}; }),
        QString::fromLatin1(app::Repository::kTag), true);

    QWidget mainWindow;
    mainWindow.resize(900, 700);
    mainWindow.show();
    app::OverlayHost* host = app::OverlayHost::install(&mainWindow);
    app::WebViewUtil& util = app::WebViewUtil::instance();
    // The origin is host and port without a scheme, as the address built below shows.
    util.setWebServiceHost(server.origin());
    util.setPasswordExistSource([] { return walletPagePasswordExists(); });
    app::installWebWalletDialogs();

    QPointer<app::WebViewWindow> window =
        app::WebViewWindow::open(QUrl(QStringLiteral("https://") + server.origin() + QStringLiteral("/")));
    // The title proves two things before the click: the page's script has run, and its storage
    // holds no goBack yet.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return window->page()->title() == QStringLiteral("goBack=null"); }, 30s));
    window->page()->runJavaScript(QStringLiteral("document.getElementById('pay').click();"));
    // The dialog is looked for under the main window, where the overlay host was installed, not
    // under the web window that holds the page.
    app::ZavezozorPaymentDialog* dialog = nullptr;
    ASSERT_TRUE(testing_support::waitUntil([&] {
        dialog = mainWindow.findChild<app::ZavezozorPaymentDialog*>();
        return dialog != nullptr;
    }, 30s));
    EXPECT_EQ(dialog->amountText(), QStringLiteral("12USD"));
    EXPECT_EQ(dialog->orderNoText(), QStringLiteral("N-7"));
    // Filling in the six digits is the whole confirmation; no button is pressed afterwards.
    dialog->field()->setText(QStringLiteral("246810"));
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return window->page()->title() == QStringLiteral("goBack=1"); }, 30s));
    const QList<fakes::ApiRequest> paid = server.requestsTo(QStringLiteral("payment/trade/inner/transaction"));
    ASSERT_EQ(paid.size(), 1);
    EXPECT_EQ(paid.front().json()["ciphertext"], "c+1");
    EXPECT_EQ(paid.front().json()["send_uuid"], "uuid-7");
    EXPECT_TRUE(testing_support::waitUntil([&] { return host->idOf(dialog) == 0; }, 5s));

    // The singletons outlive this test, while the client, server and main window are locals, so
    // what was registered or set is taken back before those go out of scope.
    window->close();
    host->dismissAll();
    util.setWalletDialogs(nullptr);
    util.setPasswordExistSource(nullptr);
    util.setWebServiceHost(QString());
    app::setTrustedWebCertificates({});
    framework::Registry::instance().clear();
    // Objects given to deleteLater are destroyed here, since no event loop is sure to run again
    // before the locals go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    store.unload();
}

} // namespace
