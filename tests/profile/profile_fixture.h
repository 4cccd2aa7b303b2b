/*
 * The profile tests stand on the settings fixture, which this one extends with a real-time client,
 * chosen pictures and a stored profile for user 42. A notice sent by a controller goes through
 * PublishingLink into a real PubService, reaches the fake service encrypted, and is read back by
 * notices(). Picture dialogs are replaced by callbacks that return the picked path, and avatar
 * events for the rail are collected in a list. SetUp must finish before a controller is
 * registered, because the controllers take their first values from the preferences.
 */
#pragma once

#include "tests/settings/settings_fixture.h"

#include "app/messaging/message_management_service.h"
#include "app/messaging/messaging_parts.h"
#include "app/messaging/pub_service.h"
#include "app/messaging/pub_service_host.h"
#include "app/service/records/chat_message.h"
#include "app/ui_kit/time_labels.h"
#include "app/settings/profile_controllers.h"
#include "realtime/scheduler.h"
#include "tests/fakes/await_task.h"
#include "tests/fakes/fake_realtime_server.h"
#include "tests/fakes/random_keys.h"
#include "tests/fakes/tls_certificate.h"
#include "tools/dev_server/dev_register.h"

#include <QFile>

namespace profile_tests {

using namespace settings_tests;

inline const QString kUpdateRoute = QStringLiteral("usercenter/user/update_user_info");
inline const QString kAvatarRoute = QStringLiteral("imoss/upload/avatar");
inline const QString kCheckRoute = QStringLiteral("usercenter/user/check/login/password");
// The number must match the user signed in by SetUp, since notices() reads this channel alone.
inline const QString kOwnChannel = QStringLiteral("ch_user_42");

// Nothing is subscribed: the publishes are read back from the fake service's log.
struct SilentHost final : app::PubServiceHost {
    void addMessageForChannel(const app::ChatMessagePtr&, const QString&) override {}
};

// Control messages published through the real-time client, as the send path does.
struct PublishingLink final : app::SendPathLink {
    // Not owned. SetUp points it at the client before the link is installed, and the link is
    // removed before the client is destroyed.
    app::PubService* pub = nullptr;
    QCoro::Task<> sendReadMessage(QString, qint64, int) override { co_return; }
    // Both arguments are taken by value so that they live in the coroutine's frame; references
    // could dangle once the caller has gone on while the send is still waiting.
    QCoro::Task<> sendControlMessage(QString channel, app::MessageMap message) override
    {
        auto item = std::make_shared<app::ChatMessage>(app::nowTimeToken(),
                                                       std::make_shared<app::MessageMap>(std::move(message)),
                                                       QString(), QString(), 4);
        auto sending = pub->sendMessage(channel, item, false);
        (void)co_await sending;
    }
};

// The profile's controllers against the fake API over HTTPS and the real-time client against the fake
// service: a signed-in user with a stored profile, the settings home registered, the pictures picked by the
// test.
class ProfileFixture : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        signIn(QStringLiteral("42"));
        app::UserData::instance().setUuid(QStringLiteral("uuid-42"));
        setPref(app::prefs::kFaceUrl, QStringLiteral("https://example.test/old.png"));
        setPref(app::prefs::kUserName, QStringLiteral("Ada"));
        setPref(app::prefs::kAutoId, QStringLiteral("ada001"));

        app::PubServiceSettings settings;
        settings.subscribeKey = keys.subscribeKey;
        settings.publishKey = keys.publishKey;
        settings.cipherKeyBase64 = keys.cipherKeyBase64;
        // The client gets the same generated keys as the fake service and a TLS configuration made
        // for this run's certificate, so both ends agree without fixed keys.
        settings.defaultOrigin = realtimeServer.origin();
        settings.sslConfiguration = fakes::TlsIdentity::forThisRun().clientConfiguration();
        pub = std::make_unique<app::PubService>(settings, host, app::UserData::instance(),
                                                realtime::SystemScheduler::shared());
        link.pub = pub.get();
        // Initialisation is awaited before the link is installed, so a controller cannot publish
        // through a client that is still starting.
        fakes::awaitTask(pub->init());
        app::MessagingParts parts;
        parts.sender = &link;
        app::installMessagingParts(std::move(parts));

        picked.clear();
        filters.clear();
        app::ProfileImagePickers pickers;
        // An empty path plays the cancelled dialog. The callbacks capture the fixture, which is
        // why TearDown must replace them.
        pickers.openImageFile = [this](const QString& filter) -> std::optional<QString> {
            filters << filter;
            return picked.isEmpty() ? std::nullopt : std::optional<QString>(picked);
        };
        pickers.pickImage = [this]() -> std::optional<QString> {
            return picked.isEmpty() ? std::nullopt : std::optional<QString>(picked);
        };
        app::setProfileImagePickers(std::move(pickers));
        railShows.clear();
        rail = app::IMEventBus::instance().on<app::OwnAvatarShownEvent>(
            [this](const app::OwnAvatarShownEvent& event) { railShows << event.address; });
    }

    void TearDown() override
    {
        // The order runs from users to owners: the subscription, the pickers and the link go
        // first, then the client that the link points at, and the base fixture last.
        rail.cancel();
        app::setProfileImagePickers({});
        app::installMessagingParts({});
        pub.reset();
        SettingsFixture::TearDown();
    }

    static QString pref(const char* key) { return app::PreferencesStore::instance().getString(QString::fromLatin1(key)); }
    static void setPref(const char* key, const QString& value)
    {
        app::PreferencesStore::instance().setString(QString::fromLatin1(key), value);
    }

    // A picture file of the given name in the test folder, picked by the next dialog.
    QString pickPicture(const QString& name)
    {
        // The path stays set after a dialog has returned it, so later dialogs in the same test
        // give the same file until another name is picked.
        picked = folder.filePath(name);
        QFile file(picked);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArrayLiteral("picture bytes \x01\x02"));
        return picked;
    }

    template <typename T> T& registerLazily()
    {
        // The controller is both registered and created within this call, so preferences a test
        // wants it to start from must be set earlier. The registry owns it; the reference is only
        // borrowed.
        framework::Registry::instance().lazyPut<T>([] { return std::make_unique<T>(); });
        return framework::Registry::instance().find<T>();
    }

    // What the own channel holds, decrypted.
    std::vector<Json> notices() const
    {
        // Decryption uses the client itself, so this works only between SetUp and TearDown. A
        // payload that is not a string makes get() throw, which fails the test.
        std::vector<Json> maps;
        for (const auto& entry : realtimeServer.published(kOwnChannel)) {
            maps.push_back(
                Json::parse(pub->decrypt(QString::fromStdString(entry.payload.get<std::string>())).toStdString()));
        }
        return maps;
    }

    // Runs a controller's task to its end.
    template <typename Task> void run(Task task) { testing_support::await(std::move(task)); }

    // Declared ahead of the fake service because that member's initialiser reads the keys, and
    // members are initialised in the order of declaration.
    fakes::RandomKeys keys = fakes::RandomKeys::make();
    fakes::FakeRealtimeServer realtimeServer{keys.subscribeKey, keys.publishKey};
    SilentHost host;
    PublishingLink link;
    // Comes after the host and the link, so that even without the reset in TearDown it would be
    // destroyed before the host it was given.
    std::unique_ptr<app::PubService> pub;
    QString picked;
    QStringList filters;
    QStringList railShows;
    app::IMEventSubscription rail;
};

} // namespace profile_tests
