/*
 * Drives a video room along each way in, placed or entered from a conversation, answered on the
 * banner or answered in the ringing room, and then along its ways out. A loopback engine and a
 * fake server record what the room does, and the tests read those records together with the room's
 * state and the navigator's page. The server's answers and the global settings have to be in place
 * before a road is entered, because the start runs on from there by itself. The checks count
 * joins, leaves and requests, since a step done twice is as wrong here as one left out.
 */
#include "tests/calls/video_room_fixture.h"

#include "app/calls/call_operations.h"
#include "app/calls/chat_action_controller.h"

namespace calls_test {
namespace {

using testing_support::await;

// The invitation carries these two beside kEngineChannel; the three differ, so a room that mixed
// them up would fail the checks on its state.
const QString kChatChannel = QStringLiteral("chchat0001");
const QString kCallerChannel = QStringLiteral("chcaller01");

// Compared with the engine's whole call list, so an additional call fails as much as a missing
// one. The positions matter too: the arguments are read by index, 6 being the join and 8 the
// volume indication, and an entry put in between moves them.
const QStringList kStartCalls{"setAudioScenario",  "initialize",    "registerEventHandler",
                              "enableAudio",       "setClientRole", "setAINSMode",
                              "joinChannelEx",     "muteLocalAudioStreamEx", "enableAudioVolumeIndicationEx"};

// Counts the joins instead of looking for one, so that a second join of the same engine shows.
int joins(const rtc::LoopbackRtcEngine& engine) { return int(engine.callNames().count(QStringLiteral("joinChannelEx"))); }

// Builds the two starting points of a call: a ringing room with its invitation, answered through
// callOperations(), and a conversation's controller that already holds its tokens.
class RoomRoads : public VideoRoomTest {
protected:
    app::ChatMessageModel invitation() const
    {
        app::ChatMessageModel model;
        model.messageType = QStringLiteral("invite");
        model.nickName = QStringLiteral("Ann");
        model.fromChannelName = kCallerChannel;
        model.chatChannel = kChatChannel;
        model.engineChannel = kEngineChannel;
        model.isGroup = false;
        return model;
    }
    // Needed only on the roads that ask the server for tokens, and set before they are entered.
    // handOff() brings its own tokens and does without it.
    void tokensAnswer()
    {
        Json tokens = Json::object();
        tokens["token"] = "rtc-token";
        tokens["share_token"] = "share-token";
        tokens["user_random_id"] = kOwnRandomId;
        server.on(kTokenPath, ApiAnswer::success(tokens));
    }
    // The room the main pages register when an invitation rings.
    void ringing()
    {
        framework::Registry::instance().put<app::VideoRoomLogic>(app::VideoRoomLogic::forInvitation(kChatChannel), {},
                                                                 true);
    }
    // Starts behind the token request: the token is made by hand and given straight to the
    // controller. callOut ends up as the room's isCallOut, which decides whether the user's other
    // devices are told.
    void handOff(bool callOut)
    {
        app::CallConversation conversation;
        conversation.channel = kEngineChannel;
        conversation.title = QStringLiteral("Ann");
        conversation.partnerId = QString::number(kAnnId);
        caller = std::make_unique<app::ChatActionController>(*repository, conversation);
        app::AgoraToken token;
        token.token = QStringLiteral("rtc-token");
        token.shareToken = QStringLiteral("share-token");
        token.userRandomId = kOwnRandomId;
        caller->toVideoRoomWithDeviceType(token, {}, callOut);
    }
    // Waits for the last call of the start order, not for the join, so the whole start has run
    // when the joins are counted. The engine is tested first because none exists until the room
    // makes one. engines keeps those of earlier calls as well, so a test that enters twice must
    // clear it in between.
    bool joinedOnce()
    {
        return waitUntil([&] {
                   return engine() && engine()->callNames().contains(QStringLiteral("enableAudioVolumeIndicationEx"));
               }) &&
               engines.size() == 1 && joins(*engine()) == 1;
    }

    // Held by the fixture because the tests wait for the join after handOff() has returned; a
    // further handOff() replaces it.
    std::unique_ptr<app::ChatActionController> caller;
};

TEST_F(RoomRoads, ACallPlacedFromTheConversationJoinsOnceWithTheRoomsStartOrder)
{
    listUserAndAnn();
    handOff(true);
    ASSERT_TRUE(joinedOnce());
    ASSERT_NE(room(), nullptr);
    EXPECT_TRUE(room()->state.isCallOut);
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/video_room"));
    // Nothing is stored for the noise suppression and nobody else has joined, so this is the plain
    // start. A connection is written as channel, colon, user id: "chpeer0777:7" is the voice
    // connection in the join, the mute and the volume indication alike.
    EXPECT_EQ(engine()->callNames(), kStartCalls);
    const QList<rtc::LoopbackCall>& calls = engine()->calls();
    EXPECT_EQ(calls.at(0).arguments, QString::number(int(rtc::AudioScenarioType::chatRoom)));
    EXPECT_EQ(calls.at(4).arguments, QString::number(int(rtc::ClientRoleType::broadcaster)));
    EXPECT_EQ(calls.at(5).arguments, QStringLiteral("true 1")) << "no setting: aggressive noise suppression";
    EXPECT_EQ(calls.at(6).arguments, QStringLiteral("chpeer0777:7"));
    EXPECT_EQ(calls.at(7).arguments, QStringLiteral("true chpeer0777:7")) << "the user joins muted";
    EXPECT_EQ(calls.at(8).arguments, QStringLiteral("255 10 true chpeer0777:7"));
    // A call the user places has no ringing on the user's other devices to stop, so no signal goes
    // to the own channel.
    EXPECT_TRUE(signalsOn(kOwnChannel).isEmpty());
}

TEST_F(RoomRoads, ACallEnteredFromTheConversationTellsTheOtherDevicesAndJoinsOnce)
{
    // The one difference to a placed call is the flag: the room is not a call-out and sends a
    // single acceptOther to the user's own channel.
    handOff(false);
    ASSERT_TRUE(joinedOnce());
    EXPECT_FALSE(room()->state.isCallOut);
    EXPECT_EQ(signalsOn(kOwnChannel), QStringList{QStringLiteral("acceptOther")});
}

TEST_F(RoomRoads, AnInvitationAnsweredOnTheBannerJoinsOnce)
{
    tokensAnswer();
    listUserAndAnn();
    ringing();
    // With true the tap itself answers: it asks for the tokens, joins on the server and opens the
    // room with the results. The room must then start its engine without a join request of its
    // own, which is why exactly one is expected.
    await(app::callOperations().onSingleTapJoin(true, invitation()));
    ASSERT_TRUE(joinedOnce());
    EXPECT_EQ(server.requestsTo(kJoinPath).size(), 1) << "the banner joined the room on the server, not the room";
    EXPECT_EQ(room()->state.chatChannel, kChatChannel);
    EXPECT_EQ(room()->state.engineChannel, kEngineChannel);
    EXPECT_EQ(room()->state.userRandomId, kOwnRandomId);
    EXPECT_EQ(room()->state.userList.size(), 2) << "the participants of the arguments";
}

TEST_F(RoomRoads, ARingingInvitationWaitsForTheAnswerAndThenJoinsOnce)
{
    tokensAnswer();
    listUserAndAnn();
    ringing();
    // With false the tap only opens the page. Settling before the checks gives an engine or a join
    // request that came too early the time to show up.
    await(app::callOperations().onSingleTapJoin(false, invitation()));
    settle();
    ASSERT_EQ(navigator->currentName(), QStringLiteral("/video_room"));
    ASSERT_NE(room(), nullptr);
    EXPECT_FALSE(room()->state.autoJoin.value());
    EXPECT_TRUE(engines.empty()) << "no engine before the answer";
    EXPECT_TRUE(server.requestsTo(kJoinPath).isEmpty());

    // This is the answer given inside the room: the join request goes to the server first, then
    // the engine starts, and the other devices are told once.
    await(room()->requestJoinRoom());
    ASSERT_TRUE(joinedOnce());
    ASSERT_EQ(server.requestsTo(kJoinPath).size(), 1);
    EXPECT_EQ(server.requestsTo(kJoinPath)[0].json().at("operate_type"), 1);
    EXPECT_EQ(signalsOn(kOwnChannel), QStringList{QStringLiteral("acceptOther")});
}

// A dialog open on the page under the call (the conversation's history, say) stays where it was: the room's
// page covers it, and it shows again once the call has ended and its page left.
TEST_F(RoomRoads, TheRoomComesInFrontOfAnOpenDialogWhichReturnsAfterTheCall)
{
    // Both roads run in the same window one after the other, so each pass has to leave it on the
    // home page with no dialog and no engine.
    struct Case {
        const char* road;
        std::function<void()> enter;
    };
    const Case cases[] = {
        {"answered on the banner",
         [this] {
             tokensAnswer();
             ringing();
             await(app::callOperations().onSingleTapJoin(true, invitation()));
         }},
        {"placed from the conversation", [this] { handOff(true); }},
    };
    window->resize(900, 700);
    // Qt calls a widget visible only while its ancestors are shown, so without a shown window
    // every isVisible() below would be false.
    window->show();
    app::OverlayHost* host = app::OverlayHost::install(window.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        auto* history = new QWidget;
        history->setFixedSize(400, 400);
        const app::OverlayHost::Id dialog = host->showDialog(history, true);
        ASSERT_TRUE(history->isVisible());
        listUserAndAnn();
        c.enter();
        ASSERT_TRUE(joinedOnce());
        ASSERT_EQ(navigator->currentName(), QStringLiteral("/video_room"));
        QWidget* roomPage = navigator->view()->currentWidget();
        EXPECT_TRUE(roomPage->isVisible());
        EXPECT_FALSE(history->isVisible()) << "the room's page covers the dialog";
        // Once the page's transition has played, the room takes the pointer.
        EXPECT_TRUE(waitUntil([&] {
            // childAt() gives the deepest child at the point, usually something inside the page,
            // so an ancestor test is needed beside the equality. It is polled because the page may
            // not be on top until the transition is over.
            QWidget* onTop = window->childAt(window->rect().center());
            return onTop == roomPage || roomPage->isAncestorOf(onTop);
        }));
        // Open and visible are separate things: the host still counts the dialog as open while the
        // page hides it, and that lets it return.
        EXPECT_TRUE(host->isOpen(dialog)) << "the dialog is only covered";

        await(room()->requestLeaveRoom());
        ASSERT_TRUE(waitUntil([&] { return navigator->currentName() == QStringLiteral("/home"); }));
        EXPECT_TRUE(history->isVisible()) << "back on its page, the dialog shows again";
        host->dismissId(dialog);
        settle();
        // joinedOnce() expects exactly one engine. With the first pass's engine still in the list
        // the second pass would count two and fail.
        engines.clear();
        caller.reset();
    }
}

// The hang-up unregisters the handler before it leaves, so the leave's own event brings no second hang-up;
// the room is gone and its page closed.
TEST_F(RoomRoads, TheHangUpLeavesAndReleasesAfterUnregisteringAndEndsOnce)
{
    // The reference is good only while the room is registered. After the wait for its removal the
    // test reads the engine, the server and the hub, not the room.
    app::VideoRoomLogic& room = joinedCall();
    rtc::LoopbackHub::instance().addRemote(kEngineChannel, kAnnId);
    ASSERT_TRUE(waitUntil([&] { return room.state.isInCall.value(); }));
    await(room.requestLeaveRoom());
    ASSERT_TRUE(waitUntil([&] { return !framework::Registry::instance().isRegistered<app::VideoRoomLogic>(); }));
    settle();
    // The list runs from the named call to the end of the record, so it also shows that nothing
    // follows the release. One sound and one leave request, checked below, show that the hang-up
    // did not run twice.
    EXPECT_EQ(callsFrom(*engine(), QStringLiteral("unregisterEventHandler")),
              (QStringList{"unregisterEventHandler", "leaveChannel", "release"}));
    EXPECT_EQ(engine()->calls().last().arguments, QStringLiteral("true"));
    EXPECT_TRUE(engine()->isReleased());
    EXPECT_EQ(hangUpSounds(), 1);
    ASSERT_EQ(server.requestsTo(kLeavePath).size(), 1);
    EXPECT_EQ(server.requestsTo(kLeavePath)[0].json(), Json({{"channel_name", kEngineChannel.toStdString()}}));
    EXPECT_TRUE(toasts.contains(framework::translate(QStringLiteral("chat_quit"))));
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/home"));
    // Ann alone is left: the user's own id is out of the channel and hers is untouched.
    EXPECT_TRUE(rtc::LoopbackHub::instance().usersIn(kEngineChannel) == QList<qint64>{kAnnId});
}

// A room deleted from outside while its engine runs (a refusal from the bubble) leaves the channel anyway.
TEST_F(RoomRoads, ARoomRemovedWithItsEngineRunningLeavesTheChannel)
{
    joinedCall();
    // No leave is requested here; taking the room out of the registry has to be enough to bring
    // the same three engine calls as a hang-up.
    framework::Registry::instance().remove<app::VideoRoomLogic>({}, true);
    settle();
    EXPECT_TRUE(engine()->isReleased());
    EXPECT_EQ(callsFrom(*engine(), QStringLiteral("unregisterEventHandler")),
              (QStringList{"unregisterEventHandler", "leaveChannel", "release"}));
}

// The room reads the stored mode when its engine starts, whether or not the settings home was ever made.
TEST_F(RoomRoads, TheNoiseSuppressionFollowsTheSetting)
{
    // The case without a setting must stay first: the loop stores values and does not remove them,
    // so later it would find the previous one. The unknown value "loud" is expected to give the
    // same mode as no setting.
    struct Case {
        std::optional<QString> setting;
        rtc::AudioAinsMode mode;
    };
    const Case cases[] = {
        {std::nullopt, rtc::AudioAinsMode::aggressive},
        {QStringLiteral("ainsModeBalanced"), rtc::AudioAinsMode::balanced},
        {QStringLiteral("ainsModeAggressive"), rtc::AudioAinsMode::aggressive},
        {QStringLiteral("ainsModeUltralowlatency"), rtc::AudioAinsMode::ultraLowLatency},
        {QStringLiteral("loud"), rtc::AudioAinsMode::aggressive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.value_or(QStringLiteral("(none)")).toStdString());
        if (c.setting) {
            app::PreferencesStore::instance().setString(QString::fromLatin1(app::prefs::kAinsMode), *c.setting);
        }
        engines.clear();
        // This room stands outside the registry and gets no arguments, so the channel and the
        // token that the join needs are set by hand before initEngine().
        app::VideoRoomLogic logic(*repository, kEngineChannel, true);
        logic.state.engineChannel = kEngineChannel;
        logic.state.token = QStringLiteral("rtc-token");
        await(logic.initEngine());
        ASSERT_NE(engine(), nullptr);
        EXPECT_EQ(engine()->noiseSuppression(), std::optional<rtc::AudioAinsMode>(c.mode));
        // Hangs up while the room still exists; it goes out of scope at the end of the pass with
        // its engine already shut down.
        await(logic.onHangUpVideoTap());
    }
}

// An engine that refuses the app id ends the call as an RTC error does, instead of sitting in a dead room.
TEST_F(RoomRoads, AnEngineThatRefusesTheAppIdEndsTheCall)
{
    app::DeploymentSettings settings = app::DeploymentSettings::builtIn();
    settings.rtcAppId = QStringLiteral("local-development");
    // The settings are global and must be replaced before the call opens. The engine object is
    // still created, unlike in the next test, but the start stops before the join.
    app::DeploymentSettings::setCurrent(settings);
    openPlacedCall();
    ASSERT_TRUE(waitUntil([&] { return !framework::Registry::instance().isRegistered<app::VideoRoomLogic>(); }));
    EXPECT_TRUE(toasts.contains(framework::translate(QStringLiteral("Call Failed"))));
    EXPECT_EQ(server.requestsTo(kLeavePath).size(), 1);
    EXPECT_FALSE(engine()->callNames().contains(QStringLiteral("joinChannelEx")));
}

// Without the media engine's library there is no engine: the call ends as a failed one, nothing crashes.
TEST_F(RoomRoads, NoEngineEndsTheCall)
{
    // Set before the call opens, since the room gets its engine from this factory. The server is
    // still told of the leave, although no engine ever joined, so the call does not stay open
    // there.
    rtc::setRtcEngineFactory([]() -> std::unique_ptr<rtc::IRtcEngine> { return nullptr; });
    openPlacedCall();
    ASSERT_TRUE(waitUntil([&] { return !framework::Registry::instance().isRegistered<app::VideoRoomLogic>(); }));
    EXPECT_TRUE(toasts.contains(framework::translate(QStringLiteral("Call Failed"))));
    EXPECT_EQ(server.requestsTo(kLeavePath).size(), 1);
}

} // namespace
} // namespace calls_test
