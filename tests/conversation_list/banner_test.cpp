/*
 * Checks how calls are answered, declined and started, against the fake API and the fake real-time
 * service. The first fixture puts a repository, a signal publisher, a navigator in a shown window
 * and an in-process engine into the program's global instances, and takes them out again in a
 * fixed order. Its tests hand one stored invitation to the banner controller and then look at the
 * API requests, the signals on the caller's and the user's own channel, and the routes pushed. The
 * second fixture adds recorded alerts and a controller for one conversation, which must be opened
 * before an attempt is run on it.
 */
#include "list_fixture.h"

#include "app/calls/call_banner_controller.h"
#include "app/calls/call_operations.h"
#include "app/calls/call_room.h"
#include "app/calls/call_signals.h"
#include "app/calls/chat_action_controller.h"
#include "app/core/common_dialog.h"
#include "app/core/deployment_settings.h"
#include "app/shell/app_pages.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "rtc/loopback/loopback_rtc_engine.h"

#include <QVBoxLayout>
#include <QWidget>

namespace list_test {
namespace {

using testing_support::await;

const QString kCallerChannel = QStringLiteral("chcaller01");
const QString kChatChannel = QStringLiteral("chchat0001");
const QString kEngineChannel = QStringLiteral("engine0001");
const QString kRoomListPath = QStringLiteral("agora/v1/channel/room/user/list");
const QString kTokenPath = QStringLiteral("agora/v2/agora/token");
const QString kJoinPath = QStringLiteral("agora/v1/channel/join/room");
const QString kRefusePath = QStringLiteral("agora/v1/channel/cancel/join/room");

// The messageType of each call signal published on a channel.
QStringList signalsOn(const std::vector<Json>& frames) {
    QStringList types;
    for (const Json& frame : frames) {
        // Frames of other kinds are skipped. The payload is JSON text inside the frame, so it is
        // parsed a second time; a payload without a messageType gives an empty string in the list,
        // not a gap.
        if (frame.value("mType", std::string()) == "voiceCall") {
            types << QString::fromStdString(
                Json::parse(frame.at("extraInfo").get<std::string>()).value("messageType", std::string()));
        }
    }
    return types;
}

// Records which routes opened, and how many signals the caller's channel had by then.
struct Pushes final : framework::NavigatorObserver {
    std::function<int()> signalsSoFar;
    QStringList names;
    std::vector<int> signalsWhenPushed;
    QVariant lastArguments;
    void didPush(const framework::Route& route, const framework::Route*) override {
        names << route.name;
        // The count is taken during the push itself, which is what lets a test prove the order: 0
        // means that the page opened before the caller was told anything.
        signalsWhenPushed.push_back(signalsSoFar ? signalsSoFar() : 0);
        lastArguments = route.arguments;
    }
};

// The banner's operations with the repository in the registry, the app's routes on a navigator in a window,
// and the call signals going out through the send path to the fake real-time service.
class BannerTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        framework::Registry::instance().clear();
        // The session functions refer to the fixture, so the repository must leave the registry
        // before the fixture ends; TearDown clears the registry for that.
        auto registered = std::make_unique<app::RepositoryImpl>(*client, [this] {
            return app::HttpSession{[this] { return token; }, [this] { return userId; }};
        });
        framework::Registry::instance().put<app::RepositoryImpl>(
            std::move(registered), QString::fromLatin1(app::Repository::kTag), true);
        app::ChatSignalManager::setPublisher([this](QString channel, Json frame) {
            return sender->sendControlMessage(std::move(channel), std::move(frame));
        });
        navigator = std::make_unique<framework::Navigator>(app::AppPages::allRouters());
        framework::Navigator::setInstance(navigator.get());
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(navigator->view());
        window->show();
        pushes.signalsSoFar = [this] { return int(realtimeServer->published(kCallerChannel).size()); };
        navigator->addObserver(&pushes);

        signal.messageType = QStringLiteral("invite");
        signal.nickName = QStringLiteral("Caller");
        signal.fromChannelName = kCallerChannel;
        signal.chatChannel = kChatChannel;
        signal.engineChannel = kEngineChannel;
        signal.isGroup = false;
        signal.isOwner = false;
        // The room holds two entries, the caller and the user himself. The banner's list must drop
        // the second, while the call page is expected to receive both.
        Json room = Json::object();
        room["list"] =
            Json::array({{{"user_uuid", "caller-uuid"}, {"user_id", 8}, {"user_nickname", "Caller"}, {"status", 5}},
                         {{"user_uuid", kOwnUuid.toStdString()}, {"user_id", 7}, {"user_nickname", "Me"}, {"status", 1}}});
        server.on(kRoomListPath, ApiAnswer::success(room));
        Json tokens = Json::object();
        tokens["token"] = "rtc-token";
        tokens["share_token"] = "share-token";
        tokens["user_random_id"] = 5150;
        server.on(kTokenPath, ApiAnswer::success(tokens));
        banner = std::make_unique<app::CallBannerController>();
        // The room that the call page's route starts runs on the in-process engine.
        settingsBefore = app::DeploymentSettings::current();
        app::DeploymentSettings settings = settingsBefore;
        settings.rtcAppId = QStringLiteral("0123456789abcdef0123456789abcdef");
        app::DeploymentSettings::setCurrent(settings);
        rtc::LoopbackRtcEngine::installFactory();
    }

    // Undoes SetUp while the parts that others lean on still stand. Pending work settles first,
    // then the banner goes and the publisher, which points to this fixture, is detached. The
    // registry is emptied before the engine factory is removed and the hub reset, so a registered
    // call room ends with its engine's surroundings in place. The spin lets queued events run
    // before the navigator and its window are destroyed.
    void TearDown() override {
        settle();
        banner.reset();
        app::ChatSignalManager::setPublisher({});
        app::SingleAudioPlayer::instance().stopAudioPlay();
        framework::Navigator::setInstance(nullptr);
        framework::Registry::instance().clear();
        testing_support::spin();
        navigator.reset();
        window.reset();
        rtc::setRtcEngineFactory({});
        rtc::LoopbackHub::instance().reset();
        app::DeploymentSettings::setCurrent(settingsBefore);
        ListTest::TearDown();
    }

    // The navigator is given a pointer to this observer. Declared ahead of the navigator, it is
    // destroyed after it.
    Pushes pushes;
    app::DeploymentSettings settingsBefore;
    std::unique_ptr<app::CallBannerController> banner;
    app::ChatMessageModel signal;
    std::unique_ptr<framework::Navigator> navigator;
    std::unique_ptr<QWidget> window;
};

TEST_F(BannerTest, TheBannerListsTheOtherParticipantsOnly) {
    await(banner->getRoomUserList(signal));
    ASSERT_EQ(banner->roomUsers.size(), 1);
    EXPECT_EQ(banner->roomUsers.at(0).uuid, QStringLiteral("caller-uuid"));
}

// Answering opens the call page first; the caller hears "accept" and the user's other devices
// "acceptOther" only after that.
TEST_F(BannerTest, AnsweringOpensTheCallPageAndThenTellsTheCallerAndTheOtherDevices) {
    framework::Registry::instance().put<app::VideoRoomLogic>(
        std::make_unique<app::VideoRoomLogic>(kChatChannel), {}, true);
    // The controller and the signal are parameters and not captures. A coroutine copies its
    // parameters into its own frame, but captures stay in the lambda object, which is a temporary
    // here and is gone once this statement ends, while the coroutine is still running.
    auto answered = start([](app::CallBannerController* list, app::ChatMessageModel call) -> QCoro::Task<bool> {
        co_await list->onSingleTapJoin(true, call);
        co_return true;
    }(banner.get(), signal));
    ASSERT_TRUE(waitUntil([&] { return answered->has_value(); }));
    ASSERT_EQ(server.requestsTo(kJoinPath).size(), 1);
    EXPECT_EQ(server.requestsTo(kJoinPath)[0].json().at("operate_type"), 1);
    ASSERT_EQ(pushes.names, QStringList{QStringLiteral("/video_room")});
    EXPECT_EQ(pushes.signalsWhenPushed, std::vector<int>{0});
    EXPECT_EQ(signalsOn(publishedOn(kCallerChannel)), QStringList{QStringLiteral("accept")});
    EXPECT_EQ(signalsOn(publishedOn(kOwnChannel)), QStringList{QStringLiteral("acceptOther")});
    // The two signals travel on different channels, so their order shows only in the service's
    // time tokens: the caller's must be the smaller one.
    EXPECT_LT(realtimeServer->published(kCallerChannel).back().timetoken,
              realtimeServer->published(kOwnChannel).back().timetoken);
    EXPECT_TRUE(framework::find<app::VideoRoomLogic>().state.autoJoin.value()) << "the room joins with its arguments";
    const QVariantMap arguments = pushes.lastArguments.toMap();
    // The page's arguments mix their sources: the token comes from the token answer, the chat name
    // is the signal's nickname, and the participants are those of the room list, here with the
    // user himself, hence 2.
    EXPECT_EQ(arguments.value(QStringLiteral("token")).toString(), QStringLiteral("rtc-token"));
    EXPECT_EQ(arguments.value(QStringLiteral("chatName")).toString(), QStringLiteral("Caller"));
    EXPECT_EQ(arguments.value(QStringLiteral("friedModel")).toList().size(), 2);
}

// Declining: the server is told with the operate type of the case, and on its yes the user's other devices.
TEST_F(BannerTest, DecliningTellsTheServerAndThenTheOtherDevices) {
    struct Case {
        bool busy;
        int operateType;
    };
    for (const Case& c : {Case{true, 6}, Case{false, 2}}) {
        SCOPED_TRACE(c.busy);
        server.clearRequests();
        realtimeServer->clearFaults();
        // Frames on the own channel are kept across the cases, so the growth is measured: with one
        // frame there after the busy case, the second case must end with two.
        const std::size_t before = publishedOn(kOwnChannel).size();
        framework::Registry::instance().put<app::VideoRoomLogic>(
            std::make_unique<app::VideoRoomLogic>(kChatChannel), {}, true);
        // Both ways end at the same API path: the busy one takes the whole signal and sends
        // operate type 6, the user's own decline takes just the chat channel and sends 2.
        if (c.busy) {
            await(banner->onRejectRequest(signal));
        } else {
            await(banner->onUserRefuseRequest(kChatChannel));
        }
        const QList<fakes::ApiRequest> refused = server.requestsTo(kRefusePath);
        ASSERT_EQ(refused.size(), 1);
        EXPECT_EQ(refused[0].json().at("operate_type"), c.operateType);
        EXPECT_EQ(refused[0].json().at("channel_name"), kChatChannel.toStdString());
        const std::vector<Json> own = publishedOn(kOwnChannel);
        ASSERT_EQ(own.size(), before + 1);
        EXPECT_EQ(signalsOn({own.back()}), QStringList{QStringLiteral("rejectOther")});
        // The user's own decline also ends the ringing call's room; a busy decline leaves the running one.
        EXPECT_EQ(framework::Registry::instance().isRegistered<app::VideoRoomLogic>(), c.busy);
    }
}

TEST_F(BannerTest, CancellingWithoutATimerStillResetsTheCountdownAndStopsTheRing) {
    app::SingleAudioPlayer::instance().startAudioPlay(app::SoundsUtil::inviteMessage, true);
    // No timer was started here; the countdown is set by hand to 12 so that the reset to the full
    // ring time can be seen.
    banner->ring.countdown = 12;
    ASSERT_TRUE(app::SingleAudioPlayer::instance().isPlaying());
    banner->cancelTimer();
    EXPECT_EQ(banner->ring.countdown, app::CallRing::kRingSeconds);
    EXPECT_FALSE(app::SingleAudioPlayer::instance().isPlaying());
    EXPECT_FALSE(banner->ring.isRinging());
}

// The dialogs of the UI kit, as far as the voice rooms use them: the alerts asked for.
struct Dialogs final : app::CommonDialogStrategy {
    // Points to the fixture's list and does not own it. The strategy is installed globally, so it
    // must be taken out before the list is destroyed.
    QStringList* alerts;
    explicit Dialogs(QStringList* into)
        : alerts(into) {}
    void showToastError(const QString&) override {}
    void showSuccessToast(const QString&) override {}
    void showImSnackBar(const QString&) override {}
    void showErrorImSnackBar(const QString&) override {}
    // Text and button are kept in one string, content first, joined by a bar. The callback is not
    // run, so nothing that depends on the user's tap happens.
    void showAlertDialog(std::function<void()>, const QString& button, const QString& content) override {
        *alerts << content + QLatin1Char('|') + button;
    }
    void showLoadingDialog(const QString&) override {}
    void showStopServiceAlertDialog(std::function<void()>, const QString&) override {}
    void showNewVersionDialog(const nlohmann::ordered_json&) override {}
    void showForwardingChatMsg(const nlohmann::ordered_json&) override {}
    void showSaveFile(const nlohmann::ordered_json&) override {}
    void clearHistoryMessage(const QString&) override {}
};

const QString kCreatePath = QStringLiteral("agora/v1/channel/create/room");
const QString kInvitePath = QStringLiteral("agora/v1/channel/invite/users");

// Voice rooms started from a conversation, against the fake API.
class VoiceRoomTest : public BannerTest {
protected:
    void SetUp() override {
        BannerTest::SetUp();
        app::CommonDialog::instance().setStrategy(std::make_unique<Dialogs>(&alerts));
    }
    void TearDown() override {
        room.reset();
        app::CommonDialog::instance().setStrategy(nullptr);
        BannerTest::TearDown();
    }

    // Builds a controller for a new conversation and drops the previous one, so a test may call it
    // once per case. A group has the id "42", a one-to-one chat a null id; partner 8 with the
    // random id 808 is set in both cases.
    void open(bool group) {
        app::CallConversation of;
        of.channel = group ? QStringLiteral("chgp000042") : QStringLiteral("chpeer0777");
        of.isGroup = group;
        of.groupId = group ? QStringLiteral("42") : QString();
        of.title = group ? QStringLiteral("Garden Club") : QStringLiteral("Anna");
        of.partnerId = QStringLiteral("8");
        of.partnerRandomId = 808;
        room = std::make_unique<app::ChatActionController>(*repository, of);
    }
    // Sets the answer for the room list: 2 gives member-0 with user id 20 and member-1 with 21,
    // and 0 gives an empty room. None of these is the user or the partner.
    void roomHas(int members) {
        Json list = Json::array();
        for (int i = 0; i < members; ++i) {
            list.push_back({{"user_uuid", "member-" + std::to_string(i)}, {"user_id", 20 + i}});
        }
        server.on(kRoomListPath, ApiAnswer::success(Json{{"list", list}}));
    }
    // Starts the attempt and lets its chain of requests run out.
    void attempt(bool callOut, QList<app::ChatUserModel> members = {}) {
        // The awaited call may return before the requests it set off have ended, so the helper
        // then waits until the request counts stand still. The short spin gives the chain time to
        // get going.
        await(room->selectActivelyJoin(callOut, std::move(members)));
        testing_support::spin(std::chrono::milliseconds(50));
        ASSERT_TRUE(waitUntil([&] { return quiet(); }));
        settle();
    }
    // True once the number of room list and invite requests equals that of the previous call and
    // stays so for another 100 ms. With 3 requests, the first call compares 3 with -1 and fails;
    // the second compares 3 with 3 and succeeds if no request arrives meanwhile. It stores the
    // count on each call, so it has to be polled, not asked once.
    bool quiet() {
        const int now = int(server.requestsTo(kRoomListPath).size() + server.requestsTo(kInvitePath).size());
        const bool same = now == m_seen;
        m_seen = now;
        testing_support::spin(std::chrono::milliseconds(100));
        return same &&
               int(server.requestsTo(kRoomListPath).size() + server.requestsTo(kInvitePath).size()) == now;
    }

    QStringList alerts;
    std::unique_ptr<app::ChatActionController> room;
    int m_seen = -1;
};

TEST_F(VoiceRoomTest, WithACallRunningOnlyTheBusyAlertShows) {
    open(false);
    // A room in the registry stands for the running call. The attempt must stop on it before it
    // asks the server for the room or creates one.
    framework::Registry::instance().put<app::VideoRoomLogic>(std::make_unique<app::VideoRoomLogic>(), {},
                                                             true);
    attempt(true);
    EXPECT_EQ(alerts, QStringList{framework::translate(QStringLiteral("busy")) + QLatin1Char('|') +
                                  framework::translate(QStringLiteral("sure"))});
    EXPECT_TRUE(server.requestsTo(kRoomListPath).isEmpty());
    EXPECT_TRUE(server.requestsTo(kCreatePath).isEmpty());
}

// The room's state against the user's intent: calling into an occupied room, joining an empty one.
TEST_F(VoiceRoomTest, ARoomThatDoesNotFitTheIntentGivesItsToast) {
    struct Case {
        bool callOut;
        int members;
        const char* toast;
    };
    // Calling out needs an empty room and joining needs an occupied one. Both cases set the
    // opposite, so the attempt ends after the room list with a toast, without creating a room,
    // fetching a token or opening a page.
    for (const Case& c : {Case{true, 2, "The other person is on the phone, please try again later"},
                          Case{false, 0, "The room does not exist, please initiate a voice call"}}) {
        SCOPED_TRACE(c.toast);
        toasts.clear();
        server.clearRequests();
        open(false);
        roomHas(c.members);
        attempt(c.callOut);
        EXPECT_EQ(toasts, QStringList{framework::translate(QString::fromLatin1(c.toast))});
        EXPECT_TRUE(server.requestsTo(kCreatePath).isEmpty());
        EXPECT_TRUE(server.requestsTo(kTokenPath).isEmpty());
        EXPECT_TRUE(pushes.names.isEmpty());
    }
}

TEST_F(VoiceRoomTest, AGroupCallInvitesThePickedMembersButTheUserHimself) {
    open(true);
    roomHas(0);
    // The picked list includes the user himself under his own uuid; neither his id 7 nor his
    // random id 707 may appear in the invitation.
    app::ChatUserModel me;
    me.uuid = kOwnUuid;
    me.userId = QStringLiteral("7");
    me.randomUid = 707;
    app::ChatUserModel bea;
    bea.uuid = QStringLiteral("bea-uuid");
    bea.userId = QStringLiteral("9");
    bea.randomUid = 909;
    attempt(true, {me, bea});
    ASSERT_EQ(server.requestsTo(kCreatePath).size(), 1);
    const Json created = server.requestsTo(kCreatePath)[0].json();
    // The chat type is 2 for a group and 1 for a one-to-one call. The conversation holds the group
    // id as the text "42", but the request carries the number 42.
    EXPECT_EQ(created.at("chat_type"), 2);
    EXPECT_EQ(created.at("group_id"), 42);
    EXPECT_EQ(created.at("group_name"), "Garden Club");
    EXPECT_EQ(server.requestsTo(kTokenPath)[0].json().at("role"), 1);
    EXPECT_EQ(server.requestsTo(kJoinPath)[0].json().at("operate_type"), 5);
    ASSERT_EQ(server.requestsTo(kInvitePath).size(), 1);
    EXPECT_EQ(server.requestsTo(kInvitePath)[0].json().at("invite_user_list"),
              Json::array({{{"user_id", 9}, {"user_random_uid", 909}, {"is_stranger", 1}}}));
    ASSERT_EQ(pushes.names, QStringList{QStringLiteral("/video_room")});
    EXPECT_TRUE(pushes.lastArguments.toMap().value(QStringLiteral("isOwner")).toBool());
    EXPECT_TRUE(framework::find<app::VideoRoomLogic>().state.isCallOut);
}

// Joining the group's running room: the invite still goes out, with nobody in it, and the user's other
// devices hear that this one joined.
TEST_F(VoiceRoomTest, JoiningSendsAnEmptyInviteAndTellsTheOtherDevices) {
    open(true);
    roomHas(2);
    attempt(false);
    EXPECT_TRUE(server.requestsTo(kCreatePath).isEmpty());
    // Someone joining a running room asks for the token with role 2, whereas the user who starts a
    // group call asks with role 1.
    EXPECT_EQ(server.requestsTo(kTokenPath)[0].json().at("role"), 2);
    ASSERT_EQ(server.requestsTo(kInvitePath).size(), 1);
    EXPECT_EQ(server.requestsTo(kInvitePath)[0].json().at("invite_user_list"), Json::array());
    EXPECT_EQ(signalsOn(publishedOn(kOwnChannel)), QStringList{QStringLiteral("acceptOther")});
    ASSERT_EQ(pushes.names, QStringList{QStringLiteral("/video_room")});
    const QVariantMap arguments = pushes.lastArguments.toMap();
    // Joining leaves both flags false, in contrast to the outgoing one-to-one call, whose page
    // gets true for the two.
    EXPECT_FALSE(arguments.value(QStringLiteral("isOwner")).toBool());
    EXPECT_FALSE(arguments.value(QStringLiteral("role")).toBool());
    EXPECT_EQ(arguments.value(QStringLiteral("groupId")).toString(), QStringLiteral("42"));
    EXPECT_EQ(arguments.value(QStringLiteral("friedModel")).toList().size(), 2);
}

TEST_F(VoiceRoomTest, AOneToOneCallInvitesThePartnerAndOwnsTheRoom) {
    open(false);
    roomHas(0);
    // No members are picked: the invited person comes from the conversation, whose partner id "8"
    // is sent as the number 8. The missing group id is sent as 0.
    attempt(true);
    EXPECT_EQ(server.requestsTo(kCreatePath)[0].json().at("group_id"), 0);
    EXPECT_EQ(server.requestsTo(kCreatePath)[0].json().at("chat_type"), 1);
    ASSERT_EQ(server.requestsTo(kInvitePath).size(), 1);
    EXPECT_EQ(server.requestsTo(kInvitePath)[0].json().at("invite_user_list"),
              Json::array({{{"user_id", 8}, {"user_random_uid", 808}, {"is_stranger", 1}}}));
    ASSERT_EQ(pushes.names, QStringList{QStringLiteral("/video_room")});
    const QVariantMap arguments = pushes.lastArguments.toMap();
    EXPECT_TRUE(arguments.value(QStringLiteral("role")).toBool());
    EXPECT_TRUE(arguments.value(QStringLiteral("isOwner")).toBool());
    EXPECT_EQ(arguments.value(QStringLiteral("fromChannelName")).toString(), kOwnChannel);
    EXPECT_EQ(arguments.value(QStringLiteral("token")).toString(), QStringLiteral("rtc-token"));
    EXPECT_TRUE(signalsOn(publishedOn(kOwnChannel)).isEmpty());
}

TEST_F(VoiceRoomTest, ACreateRoomErrorToastsAndLogs) {
    open(false);
    roomHas(0);
    server.on(kCreatePath, ApiAnswer::failure(1, QStringLiteral("room busy")));
    attempt(true);
    // The toast is a fixed text and not the server's "room busy"; the log line is checked by its
    // opening words.
    EXPECT_EQ(toasts, QStringList{QStringLiteral("他人正在通话中,请稍后再试")});
    EXPECT_TRUE(appLog.join(QLatin1Char('\n')).contains(QStringLiteral("创建房间失败原因:")));
    EXPECT_TRUE(server.requestsTo(kTokenPath).isEmpty());
    EXPECT_GE(server.requestsTo(kRoomListPath).size(), 2); // the list is refreshed after the failure
    EXPECT_TRUE(pushes.names.isEmpty());
}

TEST_F(VoiceRoomTest, TheParticipantsAreRefreshedEvery3SecondsWhileOpen) {
    open(true);
    roomHas(3);
    // Time on this clock moves only where the test advances it, so the polls can be counted
    // exactly. It lives in the test body while the controller lives until TearDown, so the polling
    // must be stopped before the test ends.
    fakes::ManualScheduler clock;
    room->startVoiceUserPolling(&clock);
    ASSERT_TRUE(waitUntil([&] { return room->voiceUserList.size() == 3; }));
    // The first list arrives without any advance. The count is taken after it, so that the poll
    // due after one interval shows as exactly one more request.
    const qsizetype first = server.requestsTo(kRoomListPath).size();
    clock.advance(std::chrono::milliseconds(app::ChatActionController::kPollMs));
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kRoomListPath).size() == first + 1; }));
    room->stopVoiceUserPolling();
    // Two full intervals would bring further requests if the polling were still on; the spin gives
    // such requests time to arrive.
    clock.advance(std::chrono::milliseconds(app::ChatActionController::kPollMs * 2));
    testing_support::spin(std::chrono::milliseconds(100));
    EXPECT_EQ(server.requestsTo(kRoomListPath).size(), first + 1);
}

} // namespace
} // namespace list_test
