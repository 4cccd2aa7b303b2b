/*
 * Builds the surroundings both sides of the QR login are tested in: a fake API, a fake real-time
 * service with real clients, hand-moved UI timers and hooks that write down what the app asks for.
 * SetUp installs sign-in steps and a scan-login link whose callbacks append to plain lists, which
 * tests compare by content and order. The temporary connection is a true client, so a message sent
 * by phonePublishes travels through the fake service to ScanLoginHost and on to the sign-in page.
 * SetUp and TearDown may be run repeatedly on one object, but strictly in pairs.
 */
#pragma once

#include "tests/start_road/start_road_fixture.h"

#include "app/account/scan_login_link.h"
#include "app/account/sign_in_steps.h"
#include "app/core/file_utils.h"
#include "app/core/translation_service.h"
#include "app/messaging/control_messages.h"
#include "app/messaging/pub_service.h"
#include "app/service/database/database_tool.h"
#include "app/service/records/chat_message.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/task.h"
#include "framework/translations.h"
#include "realtime/scheduler.h"
#include "tests/fakes/fake_realtime_server.h"
#include "tests/fakes/random_keys.h"
#include "tests/fakes/tls_certificate.h"

#include <QLabel>

#include <memory>

namespace scan_login_tests {

using namespace start_road_tests;
using fakes::ApiAnswer;
using fakes::ApiRequest;
using Json = nlohmann::ordered_json;

inline const QString kApply = QStringLiteral("usercenter/user/pc/apply_login");
inline const QString kPoll = QStringLiteral("usercenter/user/pc/login/token");
inline const QString kAutoLogin = QStringLiteral("usercenter/user/auto_login");
inline const QString kConfirm = QStringLiteral("usercenter/user/app/confirm_login");
inline const QString kSearch = QStringLiteral("manage/friend/friend_info/randomid");
inline constexpr char kToken[] = "qr-TOKEN-RAW-51c0";

// Takes the QR-login envelopes as the app's conversation store does: to the sign-in page.
class ScanLoginHost final : public app::PubServiceHost {
public:
    // Ordinary chat messages are dropped, since these tests follow only the login envelopes.
    void addMessageForChannel(const app::ChatMessagePtr&, const QString&) override {}
    void receiverScanLoginMessage(const realtime::Envelope& envelope) override
    {
        app::deliverScanLoginEnvelope(envelope);
    }
};

// The real page and controllers against the fake API, the temporary connection a real real-time client of
// the fake real-time service, the page's publishes recorded by name, and the UI timers moved by hand.
class ScanLoginFixture : public StartRoadFixture {
protected:
    void SetUp() override
    {
        StartRoadFixture::SetUp();
        app::OverlayHost::install(window.get());
        logLines.clear();
        // Log text is collected in logLines so a test can check that the token never appears
        // there.
        app::FileUtils::setStore({[this](const QString& text) { logLines << text; }, [] {}});
        app::TranslationService::installBuiltInTables();
        // The tests compare titles and state lines as English text, so the locale must not depend
        // on the machine.
        framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
        // Members outlive a repeated SetUp on the same object, so the lists are emptied here or a
        // second case would see the first one's entries.
        opened.clear();
        sent.clear();
        signIn.clear();
        liveEvents.clear();

        keys = std::make_unique<fakes::RandomKeys>(fakes::RandomKeys::make());
        // The server and the client settings take the same generated keys, and the origin is known
        // only once the server exists, so this order has to stay.
        realtimeServer = std::make_unique<fakes::FakeRealtimeServer>(keys->subscribeKey, keys->publishKey);
        settings.subscribeKey = keys->subscribeKey;
        settings.publishKey = keys->publishKey;
        settings.cipherKeyBase64 = keys->cipherKeyBase64;
        settings.defaultOrigin = realtimeServer->origin();
        settings.sslConfiguration = fakes::TlsIdentity::forThisRun().clientConfiguration();

        app::SignInSteps steps;
        steps.clearConversationList = [this] { signIn << QStringLiteral("clear list"); };
        // The asynchronous steps note their name and finish without suspending, so signIn shows
        // the order in which the sign-in called them.
        steps.startRealtime = [this](bool isLogin) -> QCoro::Task<> {
            signIn << (isLogin ? QStringLiteral("realtime login") : QStringLiteral("realtime"));
            co_return;
        };
        steps.resetMessageStore = [this] { signIn << QStringLiteral("reset store"); };
        steps.singleLoginMessage = [this]() -> QCoro::Task<> {
            signIn << QStringLiteral("single login");
            co_return;
        };
        app::installSignInSteps(std::move(steps));

        app::ScanLoginLink link;
        link.openTemporaryConnection = [this](QString channel) -> QCoro::Task<> {
            // Opening a connection for a new code replaces the client of the previous code, which
            // is destroyed by the assignment.
            temporary = std::make_unique<app::PubService>(settings, host, app::UserData::instance(),
                                                          realtime::SystemScheduler::shared());
            temporary->deviceId = QStringLiteral("device-1");
            // Noted before the wait, so a channel in opened means that the opening was requested,
            // not that it has finished.
            opened << channel;
            auto opening = temporary->specialInit(channel);
            co_await opening;
        };
        link.mayNeedToReconnect = [this] { signIn << QStringLiteral("reconnect"); };
        // Written to two lists: sent holds what goes out to others, signIn places the notice among
        // the sign-in steps.
        link.sendPcLoginMessage = [this] {
            sent << QStringLiteral("pc_already_login");
            signIn << QStringLiteral("pc_already_login");
        };
        link.sendCancelLogin = [this](QString channel) {
            sent << QStringLiteral("PCRequestCancelLogin to ") + channel;
        };
        // The fields are joined in parameter order, for example "PCAuthorizationRequest to
        // ch_user_42|pc_login_1|uuid-1|42|" followed by title and body.
        link.sendAuthorizationRequest = [this](QString userChannel, QString loginChannel, QString loginUuid,
                                               QString userId, QString title, QString body) {
            sent << QStringList{QStringLiteral("PCAuthorizationRequest to ") + userChannel, loginChannel, loginUuid,
                                userId, title, body}
                        .join(QLatin1Char('|'));
        };
        link.sendScanFinish = [this](QString channel, QString appChannel, QString avatar) {
            sent << QStringList{QStringLiteral("appScanFinish to ") + channel, appChannel, avatar}.join(
                QLatin1Char('|'));
        };
        link.sendExitLogin = [this] { sent << QStringLiteral("ExitLogin"); };
        link.pcLive = [this](bool live) { liveEvents << live; };
        // The manager is looked up at each call, so one that a derived fixture registers after
        // this set-up is still found.
        link.windowManager = [] { return app::mainWindowManager(); };
        app::installScanLoginLink(std::move(link));
    }

    void TearDown() override
    {
        // The registry is emptied and the event loop run first, while the hooks and connections
        // that registered objects may still use are in place. Then the clients go, then the
        // database. The hooks capture this fixture, so they are replaced with empty ones before it
        // can disappear, and the real-time server goes after its clients.
        framework::Registry::instance().clear();
        testing_support::spin();
        temporary.reset();
        phone.reset();
        testing_support::await(app::DataBaseTool::instance().closeDataBase());
        app::installScanLoginLink({});
        app::installSignInSteps({});
        app::FileUtils::setStore({});
        StartRoadFixture::TearDown();
        realtimeServer.reset();
    }

    // A client of the same service that publishes as a signed-in phone would.
    void phonePublishes(const QString& channel, const app::MessageMap& map)
    {
        // The phone's client is created at the first publish and kept for later ones until
        // TearDown.
        if (!phone) {
            phone = std::make_unique<app::PubService>(settings, phoneHost, app::UserData::instance(),
                                                      realtime::SystemScheduler::shared());
            phone->connectPunNub();
        }
        auto message = std::make_shared<app::ChatMessage>(1, std::make_shared<app::MessageMap>(map), QString(),
                                                          QString(), static_cast<int>(app::SendType::planSend));
        (void)testing_support::await(phone->sendMessage(channel, message, false));
    }

    // The text of the toast on screen, empty when none.
    QString visibleToast() const
    {
        app::OverlayHost* overlays = app::OverlayHost::current();
        // A missing overlay host counts as no toast, so callers need no check of their own.
        QWidget* toast = overlays ? overlays->visibleToast() : nullptr;
        if (!toast) {
            return {};
        }
        QStringList texts;
        if (auto* view = qobject_cast<app::TextToastView*>(toast)) {
            texts << view->text();
        }
        // findChildren does not return the widget it is called on, so the toast itself is tested
        // separately, here for text views and below for labels.
        for (app::TextToastView* view : toast->findChildren<app::TextToastView*>()) {
            texts << view->text();
        }
        for (QLabel* label : toast->findChildren<QLabel*>()) {
            texts << label->text();
        }
        if (auto* label = qobject_cast<QLabel*>(toast)) {
            texts << label->text();
        }
        if (texts.isEmpty()) {
            // Stands in for a toast without any text widget, so that it is not mistaken for no
            // toast.
            texts << QStringLiteral("(a toast)");
        }
        return texts.join(QLatin1Char(' '));
    }

    // Declared before the scope that points to it: members are destroyed in reverse order, so the
    // scope ends while the timers still exist.
    app::ManualUiTimers timers;
    app::ScopedUiTimers scope{&timers};
    std::unique_ptr<fakes::RandomKeys> keys;
    std::unique_ptr<fakes::FakeRealtimeServer> realtimeServer;
    app::PubServiceSettings settings;
    // The hosts come before the clients that are built with them, and so are destroyed after them.
    ScanLoginHost host;
    ScanLoginHost phoneHost;
    std::unique_ptr<app::PubService> temporary;
    std::unique_ptr<app::PubService> phone;
    QStringList opened;
    QStringList sent;
    QStringList signIn;
    QList<bool> liveEvents;
    QStringList logLines;
};

} // namespace scan_login_tests
