#include "app/core/console_log.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/shell/app_pages.h"
#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/file_preview.h"
#include "app/core/deployment_settings.h"
#include "app/web/agreement_address.h"
#include "app/web/html_view.h"
#include "app/web/user_agreement_view.h"
#include "app/web/web_profiles.h"
#include "app/web/web_view_util.h"
#include "app/web/web_view_window.h"
#include "framework/navigator.h"
#include "framework/translations.h"
#include "tests/fakes/https_server.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace {

// The browser engine wants shared GL contexts from before the application object exists.
const bool kSharedContexts = [] {
    // Done during static initialization, because setting the attribute after the application
    // object has been created comes too late.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

using namespace std::chrono_literals;

// Serves fixed HTML pages by path over TLS on 127.0.0.1.
class PageServer final : public fakes::HttpsServer {
public:
    using fakes::HttpsServer::HttpsServer;
    // Looked up by path at the time of each request, so tests may add pages while the server is
    // already running.
    QHash<QString, QByteArray> pages;

protected:
    void handle(const fakes::HttpRequest& request, fakes::HttpReplyPtr reply) override {
        // The query is cut off before the lookup: "/cs?from=profile&lang=ru_RU" is served as
        // "/cs".
        const QString path = QString::fromLatin1(request.target).section(QLatin1Char('?'), 0, 0);
        if (pages.contains(path)) {
            reply->respond(200, pages.value(path), QByteArrayLiteral("text/html; charset=utf-8"));
        } else {
            // An unknown path gets a body without the expected title, so a test waiting for that
            // title fails instead of passing on a wrong address.
            reply->respond(404, QByteArrayLiteral("missing"), QByteArrayLiteral("text/plain"));
        }
    }
};

// A page that asks for a login name to be stored, then shows "done" in its title.
QByteArray askingPage(const char* name) {
    // The name is pasted unescaped into a script string and a query, so it must hold no quotes,
    // ampersands or percent signs. The title changes 400 ms after the request was made; a test
    // that sees "done" knows the request had time to be handled.
    return QByteArrayLiteral("<html><head><title>start</title></head><body><script>"
                             "location.href = 'sw://cms/saveName?data=") +
           name +
           QByteArrayLiteral("';"
                             "setTimeout(function () { document.title = 'done'; }, 400);"
                             "</script></body></html>");
}

// Gives each test its own preferences, user data and server, and connects them to the shared
// WebViewUtil. The web service host is left to the tests, as it decides which page is listened to.
class WebWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(store.load(dir.filePath(QStringLiteral("preferences.json"))));
        app::setTrustedWebCertificates({fakes::TlsIdentity::forThisRun().certificate});
        // Requests from a page end up in this object, which is how a test sees whether the page
        // was heard.
        util().setUserData(&userData);
        server.pages.insert(QStringLiteral("/cs"), askingPage("from-page"));
        server.pages.insert(
            QStringLiteral("/close"),
            QByteArrayLiteral("<html><body><script>location.href = 'sw://close';</script></body></html>"));
    }

    // Runs before the members are destroyed, so WebViewUtil lets go of userData while it still
    // exists.
    void TearDown() override {
        util().setUserData(nullptr);
        util().setWebServiceHost(QString());
        app::setTrustedWebCertificates({});
        // Windows closed by a test may still wait for their deferred deletion; it is carried out
        // here, while the server and user data are alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static app::WebViewUtil& util() { return app::WebViewUtil::instance(); }
    QUrl address(const char* path) const {
        return QUrl(QStringLiteral("https://") + server.origin() + QLatin1String(path));
    }

    // The order of these members matters: destruction runs backwards, so userData goes before the
    // store it points to, and the store before the directory holding its file.
    QTemporaryDir dir;
    app::PreferencesStore store;
    app::UserData userData{&store};
    PageServer server;
};

// The positive case for the bridge: host and certificate both match, so the page may store a name
// and then close its own window.
TEST_F(WebWindowTest, AWebServicePageIsServedAndCanCloseItsWindow) {
    util().setWebServiceHost(server.origin());
    QPointer<app::WebViewWindow> window = app::WebViewWindow::open(address("/cs"));
    EXPECT_EQ(window->size(), app::WebViewWindow::kSize);
    EXPECT_TRUE(window->windowTitle().isEmpty());
    EXPECT_EQ(window->devTools(), nullptr); // not a development build
    // The name was empty at the start, so this value can only have come from the page's saveName
    // request.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return userData.cmsLoginName() == QStringLiteral("from-page"); }, 30s));

    window->view()->setUrl(address("/close"));
    // The pointer turns null when the window is destroyed; merely hiding it would not satisfy
    // this.
    EXPECT_TRUE(testing_support::waitUntil([&] { return window.isNull(); }, 30s));
}

// The certificate is accepted and the page loads, but its host differs from the web service host,
// so its request must have no effect.
TEST_F(WebWindowTest, APageOfAnotherHostIsNotHeard) {
    util().setWebServiceHost(QStringLiteral("web.murvel.app"));
    auto* window = app::WebViewWindow::open(address("/cs"));
    // Checking right after opening would prove nothing, as the name is empty then anyway; "done"
    // shows that the script has run.
    ASSERT_TRUE(
        testing_support::waitUntil([&] { return window->page()->title() == QStringLiteral("done"); }, 30s));
    EXPECT_TRUE(userData.cmsLoginName().isEmpty());
    window->close();
}

TEST_F(WebWindowTest, APageWithAnUntrustedCertificateIsNotShown) {
    // A certificate of its own: the browser remembers the ones it was told to accept.
    PageServer stranger(fakes::TlsIdentity::generate());
    // The stranger serves the same pages and is named as the web service host, so the certificate
    // is the one thing left that can stop the page.
    stranger.pages = server.pages;
    util().setWebServiceHost(stranger.origin());
    QPointer<app::WebViewWindow> window = app::WebViewWindow::open(
        QUrl(QStringLiteral("https://") + stranger.origin() + QStringLiteral("/cs")));
    // Empty means the load has not ended yet, which keeps waiting apart from a load that ended in
    // failure.
    std::optional<bool> loaded;
    QObject::connect(window->page(), &QWebEnginePage::loadFinished, [&loaded](bool ok) { loaded = ok; });
    ASSERT_TRUE(testing_support::waitUntil([&] { return loaded.has_value(); }, 30s));
    EXPECT_FALSE(*loaded);
    // A request that slipped through could arrive after loadFinished, so events run a little
    // longer before the name is checked.
    testing_support::spin(std::chrono::milliseconds(300));
    EXPECT_TRUE(userData.cmsLoginName().isEmpty());
    window->close();
}

TEST_F(WebWindowTest, OpeningAPageTagsItWithTheAppLanguage) {
    auto& translations = framework::Translations::instance();
    // The locale is shared by the whole process; it is remembered here and put back as soon as the
    // address has been built.
    const QString language = translations.language();
    const QString country = translations.country();
    translations.setLocale(QStringLiteral("ru"), QStringLiteral("RU"));
    util().openWebView(address("/cs?from=profile").toString());
    translations.setLocale(language, country);

    app::WebViewWindow* opened = nullptr;
    // openWebView hands back no window here, so it is searched for among the top-level widgets. A
    // window closed earlier but not yet deleted is invisible and is passed over.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<app::WebViewWindow*>(widget); window && window->isVisible()) {
            opened = window;
        }
    }
    ASSERT_NE(opened, nullptr);
    // The address already had a query, so the tag is joined with "&" and the page's own parameter
    // stays in front.
    EXPECT_EQ(opened->view()->url().query(), QStringLiteral("from=profile&lang=ru_RU"));
    opened->close();
}

TEST_F(WebWindowTest, OnlyDevelopmentBuildsOpenTheDeveloperTools) {
    app::ConsoleLog::setDevelopmentBuild(true);
    QPointer<app::WebViewWindow> window = app::WebViewWindow::open(address("/cs"));
    // The flag matters while the window is being opened. It is reset before the first assertion,
    // since a failing ASSERT leaves the test at once.
    app::ConsoleLog::setDevelopmentBuild(false);
    ASSERT_NE(window->devTools(), nullptr);
    // Watches the tools separately from their window, to show that closing the page's window does
    // not leave them behind.
    QPointer<QWidget> tools = window->devTools();
    window->close();
    ASSERT_TRUE(testing_support::waitUntil([&] { return window.isNull(); }));
    // The tools may be waiting for a deferred deletion of their own once the window has gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tools.isNull());
}

// Host and certificate are those of the web service, so the page's request goes unheard because of
// the view it is shown in, not because of its address.
TEST_F(WebWindowTest, ALinkPageHasNoBridge) {
    util().setWebServiceHost(server.origin());
    app::HtmlView view(address("/cs").toString());
    view.resize(800, 600);
    view.show();
    ASSERT_EQ(view.titleBar()->titleLabel()->text(), QStringLiteral("webpage"));
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return view.controller()->page()->title() == QStringLiteral("done"); }, 30s));
    EXPECT_TRUE(userData.cmsLoginName().isEmpty());
    // A separate profile keeps link pages away from the one used by pages with the bridge.
    EXPECT_NE(view.controller()->page()->profile(), app::bridgeProfile());
}

TEST_F(WebWindowTest, AnAgreementPageShowsItsDocumentInTheInterfaceLanguage) {
    struct Case {
        const char* language;
        const char* type;
        const char* path;
    };
    // Type "2" selects the user document and "1" the privacy one; the language picks the suffix,
    // where zh becomes "cn".
    const Case cases[] = {
        {"en", "2", "/agreement/user_en.html"},
        {"zh", "1", "/agreement/privacy_cn.html"},
        {"vi", "2", "/agreement/user_ru.html"}, // every other language reads the Russian document
        {"ko", "1", "/agreement/privacy_ru.html"},
    };
    app::DeploymentSettings settings = app::DeploymentSettings::builtIn();
    settings.agreementAddress = QStringLiteral("https://") + server.origin() + QStringLiteral("/agreement");
    app::DeploymentSettings::setCurrent(settings);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Just the expected path is added in each round, so a wrongly chosen document would get
        // the 404 answer and never show this title.
        server.pages.insert(QString::fromLatin1(c.path),
                            QByteArrayLiteral("<html><head><title>document</title></head><body>text</body></html>"));
        // The country stays US throughout, so the language alone accounts for the different files.
        framework::Translations::instance().setLocale(QString::fromLatin1(c.language), QStringLiteral("US"));
        app::UserAgreementView view(QString::fromLatin1(c.type));
        view.resize(800, 600);
        view.show();
        EXPECT_EQ(view.titleBar()->titleLabel()->text(), QStringLiteral("agreement"));
        ASSERT_TRUE(testing_support::waitUntil(
            [&] { return view.controller()->page()->title() == QStringLiteral("document"); }, 30s));
        EXPECT_EQ(view.controller()->url().path(), QString::fromLatin1(c.path));
        EXPECT_NE(view.controller()->page()->profile(), app::bridgeProfile());
    }
    // Only an https address of the deployment is used.
    settings.agreementAddress = QStringLiteral("http://") + server.origin() + QStringLiteral("/agreement");
    // Type and language are the same as in the first case above, so the refusal comes from the
    // http scheme.
    app::DeploymentSettings::setCurrent(settings);
    EXPECT_FALSE(app::agreementAddress(QStringLiteral("2"), QStringLiteral("en")).isValid());
    EXPECT_FALSE(app::agreementAddress(QStringLiteral("3"), QStringLiteral("en")).isValid());
    // Settings and locale are global, so later tests would otherwise inherit an address on a
    // server that is gone.
    app::DeploymentSettings::setCurrent(app::DeploymentSettings::builtIn());
    framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
}

// Needs no fixture: the preview reads a local file, and the web page is checked for its address,
// not for its content.
TEST(WebRoutes, FilePreviewAndWebPageRoutesShowTheirPages) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello");
    // Closing flushes the text to disk before the preview opens the same file.
    file.close();

    framework::Navigator navigator(app::AppPages::allRouters());
    // HtmlView::open takes no navigator, so the one whose current page is examined below has to be
    // the global instance.
    framework::Navigator::setInstance(&navigator);
    navigator.open(
        QStringLiteral("/file-preview"),
        QVariantMap{{QStringLiteral("title"), QStringLiteral("Notes")}, {QStringLiteral("path"), path}});
    // The cast gives null if the route built another kind of page, and the assertion then stops
    // the test before the pointer is used.
    auto* preview = qobject_cast<app::FilePreviewPage*>(navigator.current()->widget.data());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->titleBar()->titleLabel()->text(), QStringLiteral("Notes"));
    EXPECT_EQ(preview->preview()->shownText(), QStringLiteral("hello"));

    app::HtmlView::open(QStringLiteral("https://127.0.0.1:1/a")); // nothing listens there
    auto* html = qobject_cast<app::HtmlView*>(navigator.current()->widget.data());
    ASSERT_NE(html, nullptr);
    EXPECT_EQ(html->url(), QStringLiteral("https://127.0.0.1:1/a"));
    // The navigator is a local object, so the global pointer is cleared before it is destroyed.
    framework::Navigator::setInstance(nullptr);
}

} // namespace
