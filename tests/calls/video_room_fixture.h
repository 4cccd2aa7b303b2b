/*
 * Builds a voice room in which the server, RTC engine, clock, pickers, sensor and audio player are
 * fakes, and records what the room does to them. SetUp installs these through process-wide hooks,
 * many of which point into the fixture object, so TearDown has to take them out again before the
 * members die. The helpers build on each other: one opens a placed call, the next waits until its
 * engine has joined and the list is fetched, and the last lets Ann enter. Tests then act through
 * the hub, the server or the clock and read the recorded lists.
 */
#pragma once

#include "app/calls/call_pickers.h"
#include "app/calls/call_room.h"
#include "app/calls/call_signals.h"
#include "app/calls/share/screen_sharing_logic.h"
#include "app/core/console_log.h"
#include "app/core/deployment_settings.h"
#include "app/core/file_utils.h"
#include "app/core/lifecycle_timer.h"
#include "app/core/translation_service.h"
#include "app/core/user_notices.h"
#include "app/service/files/audio_player.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/shell/app_pages.h"
#include "app/ui_kit/overlay_host.h"
#include "engine/engine.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/translations.h"
#include "platform/proximity_sensor.h"
#include "rtc/loopback/loopback_rtc_engine.h"
#include "tests/calls/retained_engine.h"
#include "tests/fakes/manual_scheduler.h"
#include "tests/http/http_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <vector>

namespace calls_test {

using Json = nlohmann::ordered_json;
using fakes::ApiAnswer;
using testing_support::waitUntil;

inline const QString kOwnUuid = QStringLiteral("own-uuid");
inline const QString kOwnChannel = QStringLiteral("chself0001");
// The members' ids are a single digit, which keeps them apart from the 8-digit uids that stand for
// share connections.
inline constexpr qint64 kOwnId = 7;
inline constexpr qint64 kOwnRandomId = 50000007;
inline constexpr qint64 kAnnId = 8;
inline constexpr qint64 kAnnRandomId = 50000008;
inline constexpr qint64 kBeaId = 9;
// Differs from the user's own channel, so signals published to the one are not mistaken for
// signals to the other.
inline const QString kEngineChannel = QStringLiteral("chpeer0777");
inline const QString kAppId = QStringLiteral("0123456789abcdef0123456789abcdef");

// These serve as keys both for setting an answer and for counting requests. A path without an
// answer of its own gets the plain success that SetUp sets as fallback.
inline const QString kUserListPath = QStringLiteral("agora/v1/channel/room/user/list");
inline const QString kJoinPath = QStringLiteral("agora/v1/channel/join/room");
inline const QString kRefusePath = QStringLiteral("agora/v1/channel/cancel/join/room");
inline const QString kLeavePath = QStringLiteral("agora/v1/channel/leave/room");
inline const QString kInvitePath = QStringLiteral("agora/v1/channel/invite/users");
inline const QString kCloseMicPath = QStringLiteral("agora/v1/channel/close/voice/status");
inline const QString kOpenMicPath = QStringLiteral("agora/v1/channel/open/voice/status");
inline const QString kShareStartPath = QStringLiteral("agora/v1/channel/create/share/screen");
inline const QString kShareEndPath = QStringLiteral("agora/v1/channel/close/share/screen");
inline const QString kTokenPath = QStringLiteral("agora/v2/agora/token");

// One entry of the server's member list.
inline Json member(qint64 id, const char* nickName, const QString& uuid, std::optional<qint64> randomUid,
                   bool joined = true, bool groupMember = false)
{
    Json entry = Json::object();
    entry["user_nickname"] = nickName;
    entry["user_id"] = id;
    entry["user_uuid"] = uuid.toStdString();
    // Without a random uid the key is still present and holds null.
    entry["user_random_uid"] = randomUid ? Json(*randomUid) : Json();
    // A joined member has status 5, one who has not joined has 1.
    entry["status"] = joined ? 5 : 1;
    entry["voice_status"] = 1;
    entry["is_stranger"] = groupMember ? 1 : 2;
    return entry;
}

// A player that plays nothing and remembers what it was asked.
struct PlayedSounds {
    // Holds bare file names such as hang_up.mp3, without the folder.
    QStringList oneShots;
    QStringList loops;
};

// What the players heard, kept for the whole run: the rings' shared player outlives a test, so what it
// records must too. Each test starts it empty.
inline PlayedSounds& recordedSounds()
{
    // A local static of an inline function is one object for the whole program, so test files that
    // include this header share the same record.
    static PlayedSounds played;
    return played;
}

class RecordingPlayer final : public app::AudioPlayer {
public:
    // The record is borrowed, not owned, and must outlive the player.
    explicit RecordingPlayer(PlayedSounds* played)
        : m_played(played)
    {
    }
    void setVolume(double) override {}
    // The completion callback is dropped and never called, so code waiting for the end of a sound
    // will not be told of it.
    void play(const QString& file, bool loop, std::function<void()>) override
    {
        (loop ? m_played->loops : m_played->oneShots).append(QFileInfo(file).fileName());
        // A one-shot counts as finished at once; only a loop is reported as playing, until it is
        // stopped or released.
        m_playing = loop;
    }
    void stop() override { m_playing = false; }
    void release() override { m_playing = false; }
    bool isPlaying() const override { return m_playing; }

private:
    PlayedSounds* m_played;
    bool m_playing = false;
};

// The pickers the room waits on, answering what the test chose.
struct FakePickers final : app::CallPickers {
    // Stays without a value unless the test sets one, and is handed to the room as it is.
    std::optional<QList<app::ChatUserModel>> invitees;
    QList<QVariantMap> inviteArguments;
    // Answers the preselected source unless told to cancel.
    bool cancelSource = false;
    int sourcePicks = 0;

    QCoro::Task<std::optional<QList<app::ChatUserModel>>> pickInvitees(QVariantMap arguments) override
    {
        // Recorded before answering, so a test can check what the room offered even when no
        // invitees are returned.
        inviteArguments.append(arguments);
        co_return invitees;
    }
    QCoro::Task<std::optional<rtc::ScreenCaptureSourceInfo>> chooseScreenSource(app::ScreenSharingLogic& logic) override
    {
        // Counts every request for a source, the cancelled ones included.
        ++sourcePicks;
        if (cancelSource) {
            co_return std::nullopt;
        }
        co_return logic.selectedScreenCaptureSourceInfo.value();
    }
};

// The proximity sensor of a test: it reports what the test says.
struct FakeProximity final : platform::ProximitySource {
    // The subscription's life is the listening period: its destructor empties the listener. It
    // keeps a plain pointer to the sensor, which therefore has to live longer.
    struct Held final : platform::ProximitySubscription {
        FakeProximity* source;
        explicit Held(FakeProximity* owner)
            : source(owner)
        {
        }
        ~Held() override { source->listener = {}; }
    };
    // Called by the test to report a change; it is empty when nobody is subscribed, and calling an
    // empty function throws.
    Listener listener;
    std::unique_ptr<platform::ProximitySubscription> listen(Listener next) override
    {
        listener = std::move(next);
        return std::make_unique<Held>(this);
    }
};

// A voice room against the fake API on the loopback engine, on a virtual clock: the user (id 7) in the
// app's routes on a navigator, the room's engines kept for reading after the hang-up, the sounds, toasts,
// logs and published call signals recorded.
class VideoRoomTest : public http_tests::HttpFixture {
public:
    using HttpFixture::repository;
    using HttpFixture::server;

protected:
    // The order matters: the base brings up the server and client first, the fakes and hooks
    // follow, and the route opened last finds them all in place.
    void SetUp() override
    {
        HttpFixture::SetUp();
        server.setFallback([](const fakes::ApiRequest&) { return ApiAnswer::success(); });
        // Rooms and services registered by an earlier test must not be found by this one.
        framework::Registry::instance().clear();
        // The store has to be loaded before the user's identity is written to it; a failed load
        // ends the setup here.
        ASSERT_TRUE(app::PreferencesStore::instance().load(folder.filePath(QStringLiteral("prefs.json"))));
        app::PreferencesStore& prefs = app::PreferencesStore::instance();
        prefs.setString(QString::fromLatin1(app::prefs::kUserId), QString::number(kOwnId));
        prefs.setString(QString::fromLatin1(app::prefs::kUuid), kOwnUuid);
        prefs.setString(QString::fromLatin1(app::prefs::kChannel), kOwnChannel);
        engine::Project project;
        project.assetsPath = QDir(testing_support::sourceDir()).filePath(QStringLiteral("assets"));
        assets = std::make_unique<engine::Engine>(project, nullptr);
        app::TranslationService::installBuiltInTables();
        framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));

        app::DeploymentSettings settings = app::DeploymentSettings::builtIn();
        settings.rtcAppId = kAppId;
        app::DeploymentSettings::setCurrent(settings);
        // The app's timers and the loopback hub run on the same clock, so one advance moves both.
        app::setAppScheduler(&clock);
        rtc::LoopbackHub::instance().reset();
        rtc::LoopbackHub::instance().setScheduler(&clock);
        // The room gets a wrapper while the fixture shares ownership of the engine inside it. When
        // the room destroys its wrapper at hang-up, the engine and its recorded calls can still be
        // read.
        rtc::setRtcEngineFactory([this]() -> std::unique_ptr<rtc::IRtcEngine> {
            auto engine = std::make_shared<rtc::LoopbackRtcEngine>(rtc::LoopbackHub::instance());
            engines.push_back(engine);
            return std::make_unique<RetainedEngine>(engine, &captures);
        });

        app::UserNotices::install({[this](const QString& text) { toasts << text; }, [] {}, [] {}});
        app::FileUtils::setStore({[this](const QString& text) { appLog << text; }, [] {}});
        app::ConsoleLog::setSink([this](const QString& line, bool) { console << line; });
        // The member is a reference, so this assignment empties the record shared by the whole
        // run.
        sounds = PlayedSounds();
        app::setAudioPlayerFactory([this] { return std::make_unique<RecordingPlayer>(&sounds); });
        // Keeps each frame with its target channel and returns a task that is already finished, so
        // publishing does not hold the room up.
        app::ChatSignalManager::setPublisher([this](QString channel, Json frame) {
            published.emplace_back(channel, frame);
            return nothing();
        });
        app::setCallPickers(&pickers);
        platform::setProximitySource(&proximity);

        // Token and user id are read through functions when they are needed, so a test can change
        // them after the setup.
        auto registered = std::make_unique<app::RepositoryImpl>(*client, [this] {
            return app::HttpSession{[this] { return token; }, [this] { return userId; }};
        });
        framework::Registry::instance().put<app::RepositoryImpl>(
            std::move(registered), QString::fromLatin1(app::Repository::kTag), true);

        QList<framework::RoutePage> routes = app::AppPages::allRouters();
        // A blank page that lies beneath the room's route.
        framework::RoutePage home;
        home.name = QStringLiteral("/home");
        home.page = [] { return new QWidget; };
        routes.append(home);
        navigator = std::make_unique<framework::Navigator>(routes);
        // The global instance is a plain pointer; the fixture stays the owner and clears it before
        // destroying the navigator.
        framework::Navigator::setInstance(navigator.get());
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(navigator->view());
        // The window's top overlay, where the bubble of a minimised call goes.
        app::OverlayHost::install(window.get());
        navigator->open(QStringLiteral("/home"));
    }

    // Work in flight runs out while the hooks still stand, then the registry drops the room, and
    // another turn of the loop handles what that queued. Only then are the hooks taken out,
    // because their lambdas capture the fixture and its members.
    void TearDown() override
    {
        settle();
        framework::Navigator::setInstance(nullptr);
        framework::Registry::instance().clear();
        testing_support::spin();
        // Goes before the window, whose layout holds its view.
        navigator.reset();
        window.reset();
        app::FloatChatDialog::close();
        app::SingleAudioPlayer::instance().stopAudioPlay();
        // The sensor, the pickers and the clock are members of the fixture, so the global pointers
        // to them must not outlast it.
        platform::setProximitySource(nullptr);
        app::setCallPickers(nullptr);
        app::ChatSignalManager::setPublisher({});
        app::setAudioPlayerFactory({});
        app::ConsoleLog::setSink({});
        app::FileUtils::setStore({});
        app::UserNotices::install({});
        rtc::setRtcEngineFactory({});
        rtc::LoopbackHub::instance().reset();
        app::setAppScheduler(nullptr);
        // Undoes the app id set for the test, since the settings are shared by the process.
        app::DeploymentSettings::setCurrent(app::DeploymentSettings::builtIn());
        app::PreferencesStore::instance().unload();
        assets.reset();
        HttpFixture::TearDown();
    }

public:
    // Answers the member list with these entries from now on.
    void listIs(const Json& entries) { server.on(kUserListPath, ApiAnswer::success(Json{{"list", entries}})); }
    // The user and Ann, both joined.
    void listUserAndAnn()
    {
        // The order is relied on: tests read Ann at index 1.
        listIs(Json::array({member(kOwnId, "Me", kOwnUuid, kOwnRandomId),
                            member(kAnnId, "Ann", QStringLiteral("ann-uuid"), kAnnRandomId)}));
    }

    // The arguments a call placed from the one-to-one conversation hands the room.
    static QVariantMap roomArguments(bool group = false)
    {
        QVariantMap arguments;
        arguments.insert(QStringLiteral("token"), QStringLiteral("rtc-token"));
        arguments.insert(QStringLiteral("shareToken"), QStringLiteral("share-token"));
        arguments.insert(QStringLiteral("userRandomId"), kOwnRandomId);
        arguments.insert(QStringLiteral("isGroup"), group);
        arguments.insert(QStringLiteral("groupId"), group ? QStringLiteral("42") : QString());
        arguments.insert(QStringLiteral("chatName"), QStringLiteral("Ann"));
        arguments.insert(QStringLiteral("engineChannel"), kEngineChannel);
        // Both channels are the same here, so call signals and RTC events share one channel name.
        arguments.insert(QStringLiteral("chatChannel"), kEngineChannel);
        return arguments;
    }

    // Registers a room as the conversation's call button does and opens its route.
    app::VideoRoomLogic& openPlacedCall(bool group = false)
    {
        // Registered before the route opens, so the page meets this room, and the lookup at the
        // end returns the same one.
        framework::Registry::instance().put<app::VideoRoomLogic>(
            std::make_unique<app::VideoRoomLogic>(kEngineChannel, true), {}, true);
        navigator->open(QStringLiteral("/video_room"), roomArguments(group));
        return framework::find<app::VideoRoomLogic>();
    }

    // A placed call whose engine has joined, with the member list of the user and Ann fetched.
    app::VideoRoomLogic& joinedCall(bool group = false)
    {
        // Set before the room exists, so that even its first fetch gets both members.
        listUserAndAnn();
        app::VideoRoomLogic& room = openPlacedCall(group);
        // Turning on the volume reports is taken as the sign that the engine has joined. The
        // engine is null until the room has asked the factory for one, hence the first half of the
        // condition. EXPECT is used because ASSERT cannot stand in a function that returns a
        // value.
        EXPECT_TRUE(waitUntil([&] { return engine() && engine()->callNames().contains(QStringLiteral("enableAudioVolumeIndicationEx")); }));
        // An explicit fetch guarantees that the list is in the state on return, whatever the room
        // has asked for by itself. It also adds to the request count, so tests should take their
        // baseline afterwards.
        testing_support::await(room.getUserList());
        settle();
        return room;
    }

    // A joined call that Ann has entered: the room is in the call.
    app::VideoRoomLogic& inCall()
    {
        app::VideoRoomLogic& room = joinedCall();
        // Being listed as joined is not enough; it is the remote uid appearing in the channel that
        // connects the call.
        rtc::LoopbackHub::instance().addRemote(kEngineChannel, kAnnId);
        EXPECT_TRUE(waitUntil([&] { return room.state.isInCall.value(); }));
        settle();
        return room;
    }

    // The first engine made, or null before that. It remains available after the hang-up because
    // the fixture keeps it.
    [[nodiscard]] rtc::LoopbackRtcEngine* engine() const { return engines.empty() ? nullptr : engines.front().get(); }
    // Null once the room is gone, so a pointer or reference taken earlier should not be used after
    // the call may have ended.
    [[nodiscard]] static app::VideoRoomLogic* room() { return framework::Registry::instance().tryFind<app::VideoRoomLogic>(); }

    // The calls of an engine from the first named one on.
    static QStringList callsFrom(const rtc::LoopbackRtcEngine& engine, const QString& first)
    {
        const QStringList names = engine.callNames();
        // For the calls a, b, c, b and the name b this gives b, c, b, starting at the first match.
        // A name that never occurs gives an empty list.
        const qsizetype at = names.indexOf(first);
        return at < 0 ? QStringList() : names.mid(at);
    }

    QStringList signalsOn(const QString& channel) const
    {
        QStringList types;
        for (const auto& [to, frame] : published) {
            if (to == channel) {
                // The extra info is JSON stored as a string inside the frame, so it is parsed a
                // second time. A signal without a message type still adds an empty entry, which
                // keeps the number of entries equal to the number of signals.
                types << QString::fromStdString(
                    Json::parse(frame.at("extraInfo").get<std::string>()).value("messageType", std::string()));
            }
        }
        return types;
    }

    // Counts one-shots only; the same file played as a loop would be recorded in the other list.
    [[nodiscard]] int hangUpSounds() const { return int(sounds.oneShots.count(QStringLiteral("hang_up.mp3"))); }

    // A task that ends at once, for hooks that must return one but have nothing to wait for.
    static QCoro::Task<> nothing() { co_return; }

    // Lets queued events and requests in flight run out.
    static void settle() { testing_support::spin(std::chrono::milliseconds(60)); }

    std::unique_ptr<engine::Engine> assets; // where the sounds are found
    // Stands still while the tests spin the event loop, so a delay runs out only when a test
    // advances it.
    fakes::ManualScheduler clock;
    // In the order of creation; the shared ownership is what lets tests inspect an engine after
    // the room has released it.
    std::vector<std::shared_ptr<rtc::LoopbackRtcEngine>> engines;
    // The engine wrappers hold the address of this list and must be gone before it is.
    std::vector<RetainedEngine::Capture> captures;
    QStringList toasts;
    QStringList appLog;
    QStringList console;
    PlayedSounds& sounds = recordedSounds();
    // Target channel and frame, in the order of publishing.
    std::vector<std::pair<QString, Json>> published;
    FakePickers pickers;
    FakeProximity proximity;
    std::unique_ptr<framework::Navigator> navigator;
    std::unique_ptr<QWidget> window;
};

} // namespace calls_test
