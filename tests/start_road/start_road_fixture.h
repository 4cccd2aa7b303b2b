#pragma once

#include "app/service/http/api_client_provider.h"
#include "app/service/http/check_net_work.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/shell/app_pages.h"
#include "app/shell/main_controller.h"
#include "app/shell/messaging_link.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "tests/fakes/fake_api_server.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace start_road_tests {

// A connectivity source that never answers, so the watcher stays where the test puts it.
class SilentConnectivity final : public app::ConnectivitySource {
public:
    void query() override {}
};

// The real client against the fake API over loopback, the preferences in a temporary file, the app's
// route table on a navigator shown in a window, and an empty controller registry.
class StartRoadFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(app::PreferencesStore::instance().load(folder.filePath(QStringLiteral("prefs.json"))));
        app::PreferencesStore::instance().clear();
        server.clearRequests();
        framework::Registry::instance().clear();
        app::MessagingLink::instance().reset();
        app::MainController::setClock([this] { return nowMs; });
        server.setFallback([](const fakes::ApiRequest&) { return fakes::ApiAnswer::success(); });
        // The contacts page reloads the friend requests when the main page starts: an empty page, and a count
        // reply without a count, which leaves the badge to the tests.
        server.on(QStringLiteral("manage/friend/apply_list"),
                  fakes::ApiAnswer::success(nlohmann::ordered_json{{"list", nlohmann::ordered_json::array()}}));
        server.on(QStringLiteral("manage/friend/apply_count"),
                  fakes::ApiAnswer::success(nlohmann::ordered_json::object()));

        app::ApiClientOptions options;
        options.baseUrl = server.baseUrl();
        options.sslConfiguration = server.clientConfiguration();
        options.retries = 0;
        options.token = [] { return app::UserData::instance().token(); };
        options.country = [] { return QStringLiteral("US"); };
        client = std::make_unique<app::ApiClientProvider>(options);
        auto repository = std::make_unique<app::RepositoryImpl>(
            *client, [] {
                return app::HttpSession{[] { return app::UserData::instance().token(); },
                                        [] { return app::UserData::instance().userId(); }};
            });
        framework::Registry::instance().put<app::RepositoryImpl>(std::move(repository),
                                                                 QString::fromLatin1(app::Repository::kTag), true);

        navigator = std::make_unique<framework::Navigator>(app::AppPages::allRouters());
        framework::Navigator::setInstance(navigator.get());
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator->view());
        window->resize(1066, 772);
        window->show();
    }

    void TearDown() override
    {
        app::setMainWindowManager(nullptr);
        app::MainController::setClock({});
        framework::Navigator::setInstance(nullptr);
        // Replies still in flight land while the repositories that wait for them are alive.
        testing_support::spin();
        framework::Registry::instance().clear();
        testing_support::spin();
        navigator.reset();
        window.reset();
        app::MessagingLink::instance().reset();
        app::PreferencesStore::instance().unload();
    }

    bool waitForRoute(const QString& name)
    {
        return testing_support::waitUntil([&] { return navigator->currentName() == name; });
    }

    QTemporaryDir folder;
    fakes::FakeApiServer server;
    std::unique_ptr<app::ApiClientProvider> client;
    std::unique_ptr<framework::Navigator> navigator;
    std::unique_ptr<QWidget> window;
    qint64 nowMs = 1'700'000'000'000;
};

} // namespace start_road_tests
