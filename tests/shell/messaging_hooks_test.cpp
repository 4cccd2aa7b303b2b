#include "app/contacts/contacts_search_controller.h"
#include "app/conversation/chat_message_actions.h"
#include "app/conversation/transpond_controller.h"
#include "app/core/console_log.h"
#include "app/service/http/api_client_provider.h"
#include "app/service/http/repository_impl.h"
#include "app/service/usage_tracking.h"
#include "app/shell/messaging_link.h"
#include "app/shell/service_wiring.h"
#include "framework/registry.h"
#include "tests/fakes/fake_api_server.h"
#include "tests/support/test_support.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using fakes::ApiAnswer;
using Json = nlohmann::ordered_json;

// The hooks whose services exist: the version check, the usage codes, the conversation store's with its
// real-time client, and the receive path's routing of fetched messages.
const std::set<QString> kProvided{QStringLiteral("checkAppVersion"),  QStringLiteral("sendUsageCode"),
                                  QStringLiteral("startRealtime"),    QStringLiteral("singleLoginMessage"),
                                  QStringLiteral("requestUserInfo"),  QStringLiteral("loadChatData"),
                                  QStringLiteral("handleNewMessage")};
const std::set<QString> kNotYetProvided{};

class MessagingHooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        link().reset();
        framework::Registry::instance().clear();
    }
    void TearDown() override
    {
        // The wiring installs the message actions' hooks, which outlive a test.
        app::setMessageActionServices({});
        link().reset();
        framework::Registry::instance().clear();
        app::ConsoleLog::setSink({});
        app::ConsoleLog::setDevelopmentBuild(false);
    }
    static app::MessagingLink& link() { return app::MessagingLink::instance(); }

    // The console lines of the app log while the body runs.
    QStringList consoleLinesOf(const std::function<void()>& body)
    {
        QStringList lines;
        app::ConsoleLog::setDevelopmentBuild(true);
        app::ConsoleLog::setSink([&lines](const QString& line, bool) { lines.append(line); });
        body();
        app::ConsoleLog::setSink({});
        app::ConsoleLog::setDevelopmentBuild(false);
        return lines;
    }
};

TEST_F(MessagingHooks, StartUpWiringInstallsEveryHookWhoseServiceExists)
{
    app::wireServices();
    std::set<QString> installed;
    std::set<QString> missing;
    for (const auto& hook : link().hooks()) {
        (hook.installed ? installed : missing).insert(hook.name);
    }
    EXPECT_EQ(installed, kProvided);
    EXPECT_EQ(missing, kNotYetProvided);
}

// The chat's rows reach the media viewer and a transfer card's collection only through the actions the
// start-up fills; without them a tap on a picture or a transfer card does nothing.
TEST_F(MessagingHooks, StartUpWiringFillsTheChatsOutsideActions) {
    app::setMessageActionServices({});
    app::wireServices();
    EXPECT_TRUE(app::messageActionServices().showPreview);
    EXPECT_TRUE(app::messageActionServices().showTransferCollection);
    app::setMessageActionServices({});
}

// The installed hooks reach the real services: the version check through the registered repository, the
// usage code through the registered remote data source, both over HTTP to the fake API.
TEST_F(MessagingHooks, InstalledHooksSendTheirRequests)
{
    fakes::FakeApiServer server;
    // Refusals: nothing after the request runs (no version log, no dialog).
    server.setFallback([](const fakes::ApiRequest&) { return ApiAnswer::failure(1, QStringLiteral("no")); });
    app::ApiClientOptions options;
    options.baseUrl = server.baseUrl();
    options.sslConfiguration = server.clientConfiguration();
    options.retries = 0;
    app::ApiClientProvider client(options);
    const auto session = [] { return app::HttpSession{[] { return QString(); }, [] { return QString(); }}; };
    framework::Registry& registry = framework::Registry::instance();
    registry.put<app::RepositoryImpl>(std::make_unique<app::RepositoryImpl>(client, session),
                                      QString::fromLatin1(app::Repository::kTag), true);
    registry.put<app::RemoteDataSource>(std::make_unique<app::RemoteDataSourceImpl>(client, session),
                                        QString::fromLatin1(app::RemoteDataSource::kTag), true);
    app::wireServices();

    link().versionCheck();
    link().usage(QStringLiteral("aan***001"));
    const QString version = QStringLiteral("manage/config/app/version");
    const QString usage = QStringLiteral("manage/config/app/operate/log");
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return !server.requestsTo(version).isEmpty() && !server.requestsTo(usage).isEmpty(); },
        std::chrono::seconds(20)));
    EXPECT_EQ(server.requestsTo(version).first().json(), (Json{{"app_env", 1}, {"device_type", 4}}));
    EXPECT_EQ(server.requestsTo(usage).first().json()["current_spstring"], "aan***001");
}

// A hook nothing provides skips its step, an awaited one completes at once, and the app log names it on
// the first call only.
TEST_F(MessagingHooks, MissingHookIsNamedOnceInTheAppLog)
{
    const QStringList lines = consoleLinesOf([] {
        for (int call = 0; call < 3; ++call) {
            testing_support::await(link().startRealtime());
            testing_support::await(link().singleLoginMessage());
            link().handleNewMessage(Json::object(), QStringLiteral("ch1"));
            link().requestUserInfo();
            link().versionCheck();
            link().usage(QStringLiteral("aan***001"));
        }
    });
    for (const char* name : {"startRealtime", "singleLoginMessage", "handleNewMessage", "requestUserInfo",
                             "checkAppVersion", "sendUsageCode"}) {
        EXPECT_EQ(lines.filter(QStringLiteral("nothing provides %1 yet").arg(QLatin1String(name))).size(), 1)
            << name << "\n"
            << lines.join(QLatin1Char('\n')).toStdString();
    }

    // An installed hook runs and is never reported; after a reset a missing one is reported again.
    int refreshes = 0;
    link().reset();
    link().requestUserInfo = [&refreshes] { ++refreshes; };
    const QStringList after = consoleLinesOf([] {
        link().requestUserInfo();
        link().versionCheck();
    });
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(after.filter(QStringLiteral("requestUserInfo")).isEmpty());
    EXPECT_EQ(after.filter(QStringLiteral("nothing provides checkAppVersion yet")).size(), 1);
}

// Closing the forward page ends the contacts' search that it shared, through the hook the wiring installs:
// the text emptied and a fresh focus node for the next forward screen.
TEST_F(MessagingHooks, ClosingTheForwardPageEndsTheSharedContactsSearch) {
    app::installMessagingHooks();
    framework::Registry& registry = framework::Registry::instance();
    auto& search = registry.put(std::make_unique<app::ContactsSearchController>());
    search.textController.setValue(QStringLiteral("ann"));
    const std::shared_ptr<app::FocusNode> before = search.focusNode.value();
    registry.put(std::make_unique<app::TranspondController>());
    ASSERT_TRUE(registry.remove<app::TranspondController>({}, true));
    EXPECT_TRUE(search.textController.value().isEmpty());
    EXPECT_NE(search.focusNode.value(), before);
}

} // namespace
