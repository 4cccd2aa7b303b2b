#pragma once

#include "app/service/http/api_client_provider.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "framework/registry.h"
#include "tests/fakes/fake_api_server.h"
#include "tools/dev_server/dev_world.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

// The settings scenes' account: the development server's Ada, signed in with her wallet open, her
// preferences in the folder given.
inline void signInSettingsAccount(app::PreferencesStore& store, const QTemporaryDir& folder)
{
    store.load(QDir(folder.path()).filePath(QStringLiteral("prefs.json")));
    app::UserData& user = app::UserData::instance();
    user.setToken(QStringLiteral("dev-token-10001"));
    user.setUserId(QStringLiteral("10001"));
    user.setNickName(QStringLiteral("Ada Lovelace"));
    user.setAutoId(QStringLiteral("2000001"));
    store.setString(QString::fromLatin1(app::prefs::kOpenWallet), QStringLiteral("2"));
}

// The development server's seeded world on a fake API server of the scene's own, with the app's repository
// registered over it, so a scene draws what the running client shows against the development server.
struct GalleryDevServer {
    GalleryDevServer()
    {
        world.install(server);
        app::ApiClientOptions options;
        options.baseUrl = server.baseUrl();
        options.sslConfiguration = server.clientConfiguration();
        options.retries = 0;
        options.token = [] { return app::UserData::instance().token(); };
        client = std::make_unique<app::ApiClientProvider>(options);
        framework::Registry& registry = framework::Registry::instance();
        registry.remove<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag), true);
        registry.put<app::RepositoryImpl>(
            std::make_unique<app::RepositoryImpl>(*client,
                                                  [] {
                                                      return app::HttpSession{
                                                          [] { return app::UserData::instance().token(); },
                                                          [] { return app::UserData::instance().userId(); }};
                                                  }),
            QString::fromLatin1(app::Repository::kTag), true);
    }
    // The repository goes with the client it calls through: a later scene that registers its own would
    // otherwise keep this one, and its requests would reach a client that is gone.
    ~GalleryDevServer()
    {
        framework::Registry::instance().remove<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag), true);
    }
    GalleryDevServer(const GalleryDevServer&) = delete;
    GalleryDevServer& operator=(const GalleryDevServer&) = delete;

    fakes::FakeApiServer server;
    const devserver::DevWorld world = devserver::DevWorld::fromFile(QString::fromLatin1(MURVEL_DEV_SEED_FILE));
    std::unique_ptr<app::ApiClientProvider> client;
};
