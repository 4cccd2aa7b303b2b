#include "tests/settings/settings_fixture.h"

#include "app/core/deployment_settings.h"
#include "app/web/html_web_view_controller.h"

#include <QTemporaryDir>
#include <QUrlQuery>

namespace {

using namespace settings_tests;

const QString kPageTokenRoute = QStringLiteral("usercenter/user/inner/generate/token");
const QString kOwnHost = QStringLiteral("own.example.test");

// "/webview_page" with its binding over a plain page, on a navigator of its own: the controller's logic
// without the browser.
class WebPageTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        signIn();
        QList<framework::RoutePage> pages;
        pages.append({QStringLiteral("/main"), [] { return new QLabel(QStringLiteral("/main")); }});
        pages.append({QStringLiteral("/webview_page"),
                      [this]() -> QWidget* {
                          const QString tag = app::HtmlWebViewController::tagForBuildingRoute();
                          auto& controller = framework::Registry::instance().find<app::HtmlWebViewController>(tag);
                          if (handOwnHosts) {
                              controller.setOwnHosts({kOwnHost});
                          }
                          opened.append(&controller);
                          return new QLabel(tag);
                      },
                      app::makeWebViewBinding()});
        plain = std::make_unique<framework::Navigator>(pages);
        framework::Navigator::setInstance(plain.get());
        plain->view()->setParent(window.get());
        plain->view()->show();
        plain->open(QStringLiteral("/main"));
    }

    app::HtmlWebViewController& openWebPage(const QMap<QString, QString>& parameters)
    {
        const int before = opened.size();
        plain->open(QStringLiteral("/webview_page"), {}, parameters);
        EXPECT_EQ(opened.size(), before + 1);
        testing_support::spin();
        testing_support::spin();
        return *opened.last();
    }

    QList<QPointer<app::HtmlWebViewController>> opened;
    // Off: the controller reads its own hosts from the deployment settings of the run.
    bool handOwnHosts = true;
};

TEST_F(WebPageTest, WithoutATokenRequestTheAddressLoadsUnchanged)
{
    const QString address = QStringLiteral("https://") + kOwnHost + QStringLiteral("/page?a=1");
    auto& page = openWebPage({{QStringLiteral("url"), address}});
    ASSERT_TRUE(testing_support::waitUntil([&] { return !page.controller()->requested().isEmpty(); }));
    EXPECT_EQ(page.controller()->requested(), QList<QUrl>{QUrl(address)});
    EXPECT_TRUE(server.requestsTo(kPageTokenRoute).isEmpty());
}

TEST_F(WebPageTest, AnOwnHttpsHostGetsTheTokenBesideItsOwnQuery)
{
    server.on(kPageTokenRoute, ApiAnswer::success(Json{{"token_temp", "t&1=#2"}}));
    const QString address = QStringLiteral("https://") + kOwnHost + QStringLiteral("/page?a=1&b=two");
    auto& page = openWebPage({{QStringLiteral("url"), address}, {QStringLiteral("getToken"), QStringLiteral("get")}});
    ASSERT_TRUE(testing_support::waitUntil([&] { return !page.controller()->requested().isEmpty(); }));
    ASSERT_EQ(server.requestsTo(kPageTokenRoute).size(), 1);
    const QUrl loaded = page.controller()->requested().first();
    EXPECT_EQ(loaded.host(), kOwnHost);
    EXPECT_EQ(loaded.path(), QStringLiteral("/page"));
    const QUrlQuery query(loaded);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("b")), QStringLiteral("two"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), QStringLiteral("t&1=#2"));
    EXPECT_EQ(query.queryItems().size(), 3);
}

TEST_F(WebPageTest, OtherHostsAndOtherSchemesNeverGetTheToken)
{
    server.on(kPageTokenRoute, ApiAnswer::success(Json{{"token_temp", "secret"}}));
    const struct {
        const char* address;
        bool loaded;
    } cases[] = {
        {"https://elsewhere.example.test/page", true},
        {"http://own.example.test/page", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"sw://login/success", false},
        {"", false},
    };
    for (const auto& row : cases) {
        auto& page = openWebPage(
            {{QStringLiteral("url"), QString::fromLatin1(row.address)}, {QStringLiteral("getToken"), QStringLiteral("get")}});
        testing_support::spin(std::chrono::milliseconds(30));
        EXPECT_EQ(page.controller()->requested().size(), row.loaded ? 1 : 0) << row.address;
        for (const QUrl& loaded : page.controller()->requested()) {
            EXPECT_FALSE(loaded.toString().contains(QStringLiteral("secret"))) << row.address;
            EXPECT_EQ(loaded, QUrl(QString::fromLatin1(row.address)));
        }
        plain->back();
        testing_support::spin();
    }
    EXPECT_TRUE(server.requestsTo(kPageTokenRoute).isEmpty());
}

TEST_F(WebPageTest, AFailedTokenRequestLeavesThePageEmptyWithoutAToast)
{
    server.on(kPageTokenRoute, ApiAnswer::failure(5001, QStringLiteral("token refused")));
    const QString address = QStringLiteral("https://") + kOwnHost + QStringLiteral("/page");
    auto& page = openWebPage({{QStringLiteral("url"), address}, {QStringLiteral("getToken"), QStringLiteral("get")}});
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kPageTokenRoute).size() == 1; }));
    ASSERT_TRUE(testing_support::waitUntil([&] { return !errors.isEmpty(); }));
    EXPECT_TRUE(page.controller()->requested().isEmpty());
    EXPECT_FALSE(toastSeen(QStringLiteral("token refused")));
}

TEST(DeploymentWebHosts, BothFormsOfAHostSettingGiveTheHostAlone) {
    const struct {
        const char* apiHost;
        const char* webServiceHost;
        QStringList hosts;
    } cases[] = {
        {"api.murvel.app",
         "web.murvel.app",
         {QStringLiteral("api.murvel.app"), QStringLiteral("web.murvel.app")}},
        {"127.0.0.1:8443", "127.0.0.1:8443", {QStringLiteral("127.0.0.1")}},
        {"https://API.Example.test:8443/base",
         "http://web.example.test",
         {QStringLiteral("api.example.test"), QStringLiteral("web.example.test")}},
        {"[::1]:9000", "", {QStringLiteral("::1")}},
        {"", " ", {}},
    };
    for (const auto& row : cases) {
        app::DeploymentSettings settings;
        settings.apiHost = QString::fromLatin1(row.apiHost);
        settings.webServiceHost = QString::fromLatin1(row.webServiceHost);
        EXPECT_EQ(settings.ownWebHosts(), row.hosts) << row.apiHost;
    }
    EXPECT_EQ(app::DeploymentSettings::builtIn().ownWebHosts().size(), 2);
}

// The deployment's own page gets its token with the settings as the app has them built in and as the
// development server writes them ("127.0.0.1:<port>"), and a refused token leaves the page empty.
TEST_F(WebPageTest, TheDeploymentsOwnHostGetsTheTokenInEitherFormOfItsSettings) {
    handOwnHosts = false;
    const app::DeploymentSettings before = app::DeploymentSettings::current();
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("deployment.json"));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write(R"({"api_host": "127.0.0.1:45873", "web_service_host": "127.0.0.1:45873"})");
    written.close();
    const struct {
        const char* form;
        app::DeploymentSettings settings;
        QString host;
    } cases[] = {
        {"built in", app::DeploymentSettings::builtIn(), app::DeploymentSettings::builtIn().apiHost},
        {"written by the development server", app::DeploymentSettings::load(file, QProcessEnvironment()),
         QStringLiteral("127.0.0.1")},
    };
    for (const auto& row : cases) {
        app::DeploymentSettings::setCurrent(row.settings);
        server.on(kPageTokenRoute, ApiAnswer::success(Json{{"token_temp", "one-time"}}));
        const int asked = server.requestsTo(kPageTokenRoute).size();
        const QString address = QStringLiteral("https://") + row.host + QStringLiteral(":45873/page");
        auto& page = openWebPage(
            {{QStringLiteral("url"), address}, {QStringLiteral("getToken"), QStringLiteral("get")}});
        ASSERT_TRUE(testing_support::waitUntil([&] { return !page.controller()->requested().isEmpty(); }))
            << row.form;
        EXPECT_EQ(server.requestsTo(kPageTokenRoute).size(), asked + 1) << row.form;
        EXPECT_EQ(QUrlQuery(page.controller()->requested().first()).queryItemValue(QStringLiteral("token")),
                  QStringLiteral("one-time"))
            << row.form;
        plain->back();
        testing_support::spin();

        server.on(kPageTokenRoute, ApiAnswer::failure(5001, QStringLiteral("token refused")));
        auto& refused = openWebPage(
            {{QStringLiteral("url"), address}, {QStringLiteral("getToken"), QStringLiteral("get")}});
        ASSERT_TRUE(testing_support::waitUntil([&] {
            return server.requestsTo(kPageTokenRoute).size() == asked + 2;
        })) << row.form;
        testing_support::spin(std::chrono::milliseconds(30));
        EXPECT_TRUE(refused.controller()->requested().isEmpty()) << row.form;
        plain->back();
        testing_support::spin();
    }
    app::DeploymentSettings::setCurrent(before);
}

TEST_F(WebPageTest, TwoPagesOpenedWithoutATagHaveTheirOwnControllers)
{
    auto& first = openWebPage({{QStringLiteral("url"), QStringLiteral("https://a.example.test/")}});
    plain->open(QStringLiteral("/main"));
    auto& second = openWebPage({{QStringLiteral("url"), QStringLiteral("https://b.example.test/")}});
    EXPECT_NE(&first, &second);
    ASSERT_TRUE(testing_support::waitUntil([&] { return !second.controller()->requested().isEmpty(); }));
    EXPECT_EQ(first.url, QStringLiteral("https://a.example.test/"));
    EXPECT_EQ(second.url, QStringLiteral("https://b.example.test/"));
    EXPECT_EQ(first.controller()->requested().size(), 1);
}

TEST_F(WebPageTest, AbsentParametersShowAnEmptyAddress)
{
    auto& page = openWebPage({});
    testing_support::spin(std::chrono::milliseconds(30));
    EXPECT_TRUE(page.url.isEmpty());
    EXPECT_TRUE(page.getToken.isEmpty());
    EXPECT_TRUE(page.controller()->requested().isEmpty());
}

} // namespace
