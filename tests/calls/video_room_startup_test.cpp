/*
 * Covers what a video room does from its arguments until someone joins: reading the map it is
 * handed, ringing, polling the participants and reacting to signals. Most tests move a fake clock,
 * so that ringing and polling happen in exact steps, and wait separately for the server's answers,
 * which the clock does not bring. Signals go through the event bus as in the program, and the room
 * picks out its own by their channels. Small checks of the texts, the participant model, the
 * share's view and the window helper stand beside them.
 */
#include "tests/calls/video_room_fixture.h"

#include "app/calls/agora_video_ui.h"
#include "app/calls/window_manager_helper.h"
#include "app/core/im_event_bus.h"
#include "rtc/rtc_video_view.h"

namespace calls_test {
namespace {

using namespace std::chrono_literals;
using testing_support::await;

const QString kGroupChatChannel = QStringLiteral("chgp0000042");
// The ring that the caller hears, played in a loop; the tests find it by this name among the
// started loops.
const QString kRingTone = QStringLiteral("video_chat_tip_sender.mp3");

// Adds a room that has not answered, the arguments of a group call and a way to send signals, so
// that polling and signals can be tested without an engine.
class RoomStartUp : public VideoRoomTest {
protected:
    // A registered room that waits for its answer: no engine, so nothing but the poll and the signals
    // reload its participants.
    app::VideoRoomLogic& waitingRoom(const QString& engineChannel = kEngineChannel)
    {
        // autoJoin is turned off before the arguments are handed over, since they would otherwise
        // start the engine at once. The registry takes the room over, and the reference holds
        // until the room is removed or replaced. An empty engine channel gives a room that knows
        // only its conversation.
        auto room = std::make_unique<app::VideoRoomLogic>(*repository, kGroupChatChannel, false);
        room->state.autoJoin.setValue(false);
        app::VideoRoomLogic& registered = framework::Registry::instance().put(std::move(room), {}, true);
        QVariantMap arguments;
        arguments.insert(QStringLiteral("engineChannel"), engineChannel);
        arguments.insert(QStringLiteral("chatChannel"), kGroupChatChannel);
        registered.initializeWithArguments(arguments);
        return registered;
    }

    // The full arguments of a group call, as the banner's answer hands them over.
    static QVariantMap groupArguments()
    {
        // The room looks these keys up by their exact spelling, "friedModel" and "random_uid"
        // included, so a corrected spelling here would leave its list empty or Ann without her
        // random id.
        QVariantMap ann;
        ann.insert(QStringLiteral("nickName"), QStringLiteral("Ann"));
        ann.insert(QStringLiteral("userId"), QString::number(kAnnId));
        ann.insert(QStringLiteral("uuid"), QStringLiteral("ann-uuid"));
        ann.insert(QStringLiteral("random_uid"), kAnnRandomId);
        ann.insert(QStringLiteral("isJoin"), true);
        QVariantMap arguments = roomArguments(true);
        arguments.insert(QStringLiteral("chatChannel"), kGroupChatChannel);
        arguments.insert(QStringLiteral("chatName"), QStringLiteral("Analytical Engine"));
        arguments.insert(QStringLiteral("friedModel"), QVariantList{ann});
        return arguments;
    }

    // Goes over the bus, not straight to the room, so the room's own filter is tested too.
    // Settling afterwards lets a reaction finish, without which a check that nothing changed would
    // prove little.
    void fire(app::SignalingEventType type, app::ChatMessageModel model)
    {
        app::IMEventBus::instance().fire(app::SignalingEvent(type, std::move(model)));
        settle();
    }

    // A signal can name the room by its engine channel or by its chat channel. With both empty it
    // belongs to no room.
    static app::ChatMessageModel signalFrom(const char* nickName, const QString& engineChannel,
                                            const QString& chatChannel = {})
    {
        app::ChatMessageModel model;
        model.nickName = QString::fromLatin1(nickName);
        model.engineChannel = engineChannel;
        model.chatChannel = chatChannel;
        return model;
    }

    // Counts since the last clearRequests(), which is how one test can look at several rooms.
    [[nodiscard]] qsizetype reloads() const { return server.requestsTo(kUserListPath).size(); }
};

// The arguments fill the state in their kinds; the keys the room does not use change nothing; values of
// another kind keep the defaults.
TEST_F(RoomStartUp, TheArgumentsFillTheStateAndTheJoinedFlagJoins)
{
    // Each case alters one key, and the same checks follow for all of them, which shows that the
    // key has no effect on the state or the join.
    struct Case {
        const char* name;
        std::function<void(QVariantMap&)> change;
    };
    const Case cases[] = {
        {"as given", [](QVariantMap&) {}},
        {"role", [](QVariantMap& a) { a.insert(QStringLiteral("role"), true); }},
        {"role of another kind", [](QVariantMap& a) { a.insert(QStringLiteral("role"), QStringLiteral("yes")); }},
        {"fromChannelName", [](QVariantMap& a) { a.insert(QStringLiteral("fromChannelName"), kOwnChannel); }},
        {"isOwner", [](QVariantMap& a) { a.insert(QStringLiteral("isOwner"), true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the wait for the join would be met by the engine of the previous case.
        engines.clear();
        listUserAndAnn();
        QVariantMap arguments = groupArguments();
        c.change(arguments);
        // The room is made with an empty chat channel, so the one found below can only have come
        // from the arguments.
        app::VideoRoomLogic& room = framework::Registry::instance().put(
            std::make_unique<app::VideoRoomLogic>(*repository, QString(), false), {}, true);
        room.initializeWithArguments(arguments);
        EXPECT_EQ(room.state.token, QStringLiteral("rtc-token"));
        EXPECT_EQ(room.state.shareToken, QStringLiteral("share-token"));
        EXPECT_EQ(room.state.userRandomId, kOwnRandomId);
        EXPECT_TRUE(room.state.isGroup.value());
        EXPECT_EQ(room.state.groupId, QStringLiteral("42"));
        EXPECT_EQ(room.state.chatChannel, kGroupChatChannel);
        EXPECT_EQ(room.state.engineChannel, kEngineChannel);
        EXPECT_EQ(room.state.chatName.value(), QStringLiteral("Analytical Engine"));
        // Read before the server's list can arrive: one entry is Ann from the arguments, while the
        // loaded list would have two.
        ASSERT_EQ(room.state.userList.size(), 1);
        EXPECT_EQ(room.state.userList.at(0).userId, QString::number(kAnnId));
        EXPECT_EQ(room.state.userList.at(0).randomUid, std::optional<qint64>(kAnnRandomId));
        ASSERT_TRUE(waitUntil([&] { return engine() && engine()->callNames().contains(QStringLiteral("joinChannelEx")); }));
        EXPECT_TRUE(rtc::LoopbackHub::instance().usersIn(kEngineChannel).contains(kOwnId));
        EXPECT_FALSE(app::SingleAudioPlayer::instance().isPlaying()) << "an answered call does not ring out";
        // Ends the call before the next case registers its room, so that no engine stays in the
        // channel.
        await(room.onHangUpVideoTap());
        settle();
    }
}

TEST_F(RoomStartUp, NoArgumentsStartNothingAndValuesOfAnotherKindKeepTheDefaults)
{
    app::VideoRoomLogic& room = framework::Registry::instance().put(
        std::make_unique<app::VideoRoomLogic>(*repository, kGroupChatChannel, true), {}, true);
    // autoJoin is left as it was, so the empty map alone is what keeps the engine, the ring timer
    // and the sound from starting.
    room.initializeWithArguments({});
    settle();
    EXPECT_TRUE(engines.empty());
    EXPECT_FALSE(room.state.ringTimer);
    EXPECT_TRUE(sounds.loops.isEmpty());

    QVariantMap wrong;
    // Qt would convert some of these: the text "true" to a true flag and the number 12 to the text
    // "12". The defaults survive only if the room looks at a value's kind before taking it. The
    // invalid chat channel must likewise leave the one given to the constructor.
    wrong.insert(QStringLiteral("userRandomId"), QStringLiteral("abc"));
    wrong.insert(QStringLiteral("friedModel"), QStringLiteral("x"));
    wrong.insert(QStringLiteral("isGroup"), QStringLiteral("true"));
    wrong.insert(QStringLiteral("token"), 12);
    wrong.insert(QStringLiteral("chatChannel"), QVariant());
    // Keeps this half to the reading of values; no start may hide what they did.
    room.state.autoJoin.setValue(false);
    room.initializeWithArguments(wrong);
    EXPECT_EQ(room.state.userRandomId, 0);
    EXPECT_TRUE(room.state.userList.isEmpty());
    EXPECT_FALSE(room.state.isGroup.value());
    EXPECT_TRUE(room.state.token.isEmpty());
    EXPECT_EQ(room.state.chatChannel, kGroupChatChannel);
    EXPECT_TRUE(engines.empty());
}

// No line of the start-up carries the tokens of the arguments.
TEST_F(RoomStartUp, TheStartUpWritesNoTokenIntoTheLogs)
{
    // The whole start has to run first, so that each step that handles a token has had its chance
    // to write a line. Both the console and the app's log are searched.
    joinedCall(true);
    for (const QString& line : console + appLog) {
        EXPECT_FALSE(line.contains(QStringLiteral("rtc-token"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("share-token"))) << line.toStdString();
    }
}

TEST_F(RoomStartUp, AnUnansweredCallRingsSixtySecondsThenHidesTheBubbleAndHangsUp)
{
    app::VideoRoomLogic& room = joinedCall();
    ASSERT_EQ(sounds.loops, QStringList{kRingTone});
    EXPECT_TRUE(clock.hasPending(1s));
    // The bubble shows only for a minimised room, so this is what makes its disappearance at the
    // end visible.
    room.minimize();
    ASSERT_TRUE(app::FloatChatDialog::isShowing());
    // Runs 59 ticks, which takes the count from 60 to 1. The room still rings there, and the
    // sixtieth tick below is the one that hangs up.
    for (int tick = 1; tick < 60; ++tick) {
        clock.advance(1s);
    }
    EXPECT_EQ(room.state.ringCountdown, 1);
    // The local reference hides the fixture's method, hence this->. The method asks the registry
    // again and gives null once the room is gone, which the reference could not tell.
    ASSERT_NE(this->room(), nullptr);
    EXPECT_TRUE(app::SingleAudioPlayer::instance().isPlaying());
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return this->room() == nullptr; }));
    EXPECT_FALSE(app::FloatChatDialog::isShowing());
    EXPECT_FALSE(app::SingleAudioPlayer::instance().isPlaying());
    EXPECT_TRUE(engine()->isReleased());
}

TEST_F(RoomStartUp, AMemberJoiningStopsTheRingAtTheNextTick)
{
    app::VideoRoomLogic& room = joinedCall();
    clock.advance(3s);
    // Three ticks from 60. The tick after Ann's arrival does not make it 56: it finds the call
    // running, stops the timer and the sound and puts the count back to 60.
    EXPECT_EQ(room.state.ringCountdown, 57);
    rtc::LoopbackHub::instance().addRemote(kEngineChannel, kAnnId);
    ASSERT_TRUE(waitUntil([&] { return room.state.isInCall.value(); }));
    EXPECT_TRUE(app::SingleAudioPlayer::instance().isPlaying()) << "only the tick stops it";
    clock.advance(1s);
    settle();
    EXPECT_FALSE(room.state.ringTimer);
    EXPECT_EQ(room.state.ringCountdown, 60);
    EXPECT_FALSE(app::SingleAudioPlayer::instance().isPlaying());
    // The same object is still registered, so the end of the ringing was not a hang-up followed by
    // a new room.
    EXPECT_EQ(this->room(), &room) << "the call goes on";
}

TEST_F(RoomStartUp, TheParticipantsAreReloadedEveryFiveSecondsWhileTheRoomLives)
{
    listUserAndAnn();
    app::VideoRoomLogic& room = waitingRoom();
    EXPECT_EQ(reloads(), 0);
    // 4900 ms and then 100 ms meet the five seconds from both sides and show that the room does
    // not load at its start but waits for the first tick.
    clock.advance(4900ms);
    EXPECT_EQ(reloads(), 0);
    clock.advance(100ms);
    ASSERT_TRUE(waitUntil([&] { return room.state.userList.size() == 2; }));
    ASSERT_EQ(reloads(), 1);
    EXPECT_EQ(server.requestsTo(kUserListPath)[0].json(),
              Json({{"channel_name", kEngineChannel.toStdString()}, {"pageSize", 100}, {"pageNum", 0}}));

    // A failure is logged and keeps the list.
    server.on(kUserListPath, ApiAnswer::failure(500, QStringLiteral("room gone")));
    clock.advance(5s);
    // The request is counted when it is sent, so the count alone would be too early; the loading
    // flag falls once the answer has been dealt with.
    ASSERT_TRUE(waitUntil([&] { return !room.isLoadingUsers && reloads() == 2; }));
    settle();
    EXPECT_EQ(room.state.userList.size(), 2);
    EXPECT_TRUE(appLog.join(QLatin1Char('\n')).contains(QStringLiteral("room gone")));

    // While a reload hangs, the next ticks ask nothing.
    server.on(kUserListPath, ApiAnswer::hold());
    // This tick sends the third request, which stays open. The two that follow find it still
    // loading and send none, so the count stays at three.
    clock.advance(5s);
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    clock.advance(5s);
    clock.advance(5s);
    settle();
    EXPECT_EQ(reloads(), 3);
    // A successful empty list replaces the participants, where the failure above kept them.
    server.releaseHeld(ApiAnswer::success(Json{{"list", Json::array()}}));
    ASSERT_TRUE(waitUntil([&] { return room.state.userList.isEmpty(); }));

    // Twenty seconds would be four more ticks; none may ask once the room is gone.
    framework::Registry::instance().remove<app::VideoRoomLogic>({}, true);
    clock.advance(20s);
    settle();
    EXPECT_EQ(reloads(), 3) << "the poll ends with the room";
}

TEST_F(RoomStartUp, AWaitingRoomWithoutItsChannelAsksNothing)
{
    waitingRoom(QString());
    // Three ticks pass. The request names the engine channel, so without one there is nothing to
    // ask.
    clock.advance(15s);
    settle();
    EXPECT_EQ(reloads(), 0);
}

TEST_F(RoomStartUp, AMuteSignalMutesAnOpenMicrophoneOnce)
{
    app::VideoRoomLogic& room = waitingRoom();
    // Opened by hand, because only an open microphone can show the effect of the signal.
    room.state.isMicMuted.setValue(false);
    fire(app::SignalingEventType::mute, signalFrom("Ann", kEngineChannel));
    EXPECT_TRUE(room.state.isMicMuted.value());
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Ann") + framework::translate(QStringLiteral("muted"))});
    EXPECT_TRUE(server.requestsTo(kCloseMicPath).isEmpty()) << "the server closed it already";

    // The microphone is closed by now, so the repeated signal must pass without a second toast.
    fire(app::SignalingEventType::mute, signalFrom("Ann", kEngineChannel));
    EXPECT_TRUE(room.state.isMicMuted.value());
    EXPECT_EQ(toasts.size(), 1) << "a muted microphone stays as it is";
}

TEST_F(RoomStartUp, ARefusalShowsItsNoticeForTwoSecondsAndReloads)
{
    listUserAndAnn();
    app::VideoRoomLogic& room = waitingRoom();
    fire(app::SignalingEventType::rejectCall, signalFrom("Ann", kEngineChannel));
    EXPECT_EQ(room.state.noticeText.value(),
              QStringLiteral("Ann ") + framework::translate(QStringLiteral("rejected_friend")));
    // The clock has not moved since the signal, so this load comes from the refusal and not from
    // the five-second poll.
    ASSERT_TRUE(waitUntil([&] { return reloads() == 1; }));
    // 1900 ms leave the notice standing and another 100 ms complete its two seconds. Both stay
    // below the first tick of the poll.
    clock.advance(1900ms);
    EXPECT_FALSE(room.state.noticeText.value().isEmpty());
    clock.advance(100ms);
    EXPECT_TRUE(room.state.noticeText.value().isEmpty());
}

TEST_F(RoomStartUp, TheMemberSignalsReloadOnlyARoomThatKnowsItsChannel)
{
    using Type = app::SignalingEventType;
    for (const Type type : {Type::busy, Type::addMember, Type::removeMember, Type::callTimeOut}) {
        SCOPED_TRACE(app::signalingEventTypeName(type).toStdString());
        // Both parts of the pass count from zero, and each gets a room of its own so that nothing
        // is left over from the signal before.
        server.clearRequests();
        framework::Registry::instance().remove<app::VideoRoomLogic>({}, true);
        waitingRoom();
        fire(type, signalFrom("Ann", kEngineChannel));
        EXPECT_TRUE(waitUntil([&] { return reloads() == 1; }));

        // A room without its RTC channel, told of its own conversation.
        server.clearRequests();
        framework::Registry::instance().remove<app::VideoRoomLogic>({}, true);
        waitingRoom(QString());
        // The chat channel matches, so the room takes the signal as its own; it has no engine
        // channel to ask the server about and sends nothing.
        fire(type, signalFrom("Ann", QString(), kGroupChatChannel));
        EXPECT_EQ(reloads(), 0);
    }
}

TEST_F(RoomStartUp, SignalsTheRoomDoesNotReactToAndThoseOfAnotherRoomChangeNothing)
{
    app::VideoRoomLogic& room = waitingRoom();
    room.state.isMicMuted.setValue(false);
    using Type = app::SignalingEventType;
    // These carry the right channel and are passed over for their kind. The three after the loop
    // are of kinds the room knows and are passed over for their address: another engine channel,
    // another conversation, or none.
    for (const Type type : {Type::close, Type::leaveChannel, Type::incomingCall, Type::acceptCall}) {
        fire(type, signalFrom("Ann", kEngineChannel));
    }
    fire(Type::mute, signalFrom("Ann", QStringLiteral("chother0001")));
    fire(Type::rejectCall, signalFrom("Ann", QString(), QStringLiteral("chother0001")));
    fire(Type::addMember, signalFrom("Ann", QString(), QString()));
    EXPECT_FALSE(room.state.isMicMuted.value());
    EXPECT_TRUE(room.state.noticeText.value().isEmpty());
    EXPECT_TRUE(toasts.isEmpty());
    // The clock stands still in this test, so any request would have come from a signal.
    EXPECT_EQ(reloads(), 0);
    EXPECT_EQ(this->room(), &room);
    EXPECT_TRUE(console.contains(QStringLiteral("SignalingEventType.mute of another room ignored")));
}

// The hang-up ends the room's signal listener.
TEST_F(RoomStartUp, AfterTheHangUpNoSignalReachesTheRoom)
{
    app::VideoRoomLogic& room = waitingRoom();
    EXPECT_EQ(room.state.subscriptions.size(), 1u);
    room.state.isMicMuted.setValue(false);
    // Performs the one step of the hang-up that matters here: the list owns the subscription, and
    // dropping it ends the listening. The room itself stays registered, so it is not its absence
    // that keeps the microphone open.
    room.state.subscriptions.clear();
    fire(app::SignalingEventType::mute, signalFrom("Ann", kEngineChannel));
    EXPECT_FALSE(room.state.isMicMuted.value());
}

// Two forms exist for a signal: the text with the type's name in front, and the bare name.
TEST(CallTexts, TheKindsHaveTheirTextForms)
{
    EXPECT_EQ(app::signalingEventTypeName(app::SignalingEventType::closeAllDialog),
              QStringLiteral("SignalingEventType.closeAllDialog"));
    EXPECT_EQ(app::signalingEventTypeName(app::SignalingEventType::callTimeOut),
              QStringLiteral("SignalingEventType.callTimeOut"));
    EXPECT_EQ(app::signalTypeText(app::SignalType::acceptOther), QStringLiteral("SignalType.acceptOther"));
    EXPECT_EQ(app::signalTypeName(app::SignalType::rejectOther), QStringLiteral("rejectOther"));
}

// The numeric id turns into text, "from" is the channel passed in and "to" is the member's own.
// Each channel has a different value, so a swap would show.
TEST(CallParticipants, AGroupMemberBecomesAMutedParticipantNotJoined)
{
    app::Members member;
    member.userId = 42;
    member.nickName = QStringLiteral("Grace");
    member.avatar = QStringLiteral("https://example.invalid/grace.png");
    member.randomUid = 94447890;
    member.userUUid = QStringLiteral("grace-uuid");
    member.selfChannelName = QStringLiteral("chgrace001");
    const app::ChatUserModel user = app::ChatUserModel::fromMember(member, kOwnChannel, kGroupChatChannel);
    EXPECT_EQ(user.userId, QStringLiteral("42"));
    EXPECT_EQ(user.nickName, QStringLiteral("Grace"));
    EXPECT_EQ(user.randomUid, std::optional<qint64>(94447890));
    EXPECT_EQ(user.uuid, QStringLiteral("grace-uuid"));
    EXPECT_EQ(user.fromChannelName, kOwnChannel);
    EXPECT_EQ(user.chatChannel, kGroupChatChannel);
    EXPECT_EQ(user.toChannelName, QStringLiteral("chgrace001"));
    EXPECT_TRUE(user.isMute);
    EXPECT_FALSE(user.isJoin);
    EXPECT_FALSE(user.isOwner);
    EXPECT_FALSE(user.inviteTimestamp);
    EXPECT_FALSE(user.isVideoChat);
}

} // namespace
} // namespace calls_test

namespace calls_test {
namespace {

// The remote share's view: bound on the voice connection, fitted, its zoom kept between half of covered
// and three times covered, its corners square only in the full-screen preview.
TEST_F(RoomStartUp, TheRemoteShareViewShowsTheShareOnTheVoiceConnection)
{
    app::VideoRoomLogic& room = joinedCall();
    app::AgoraVideoUI view(94447890, &room);
    // A copy, because the engine's list grows with further calls and last() would then mean
    // another one. The view is bound in its constructor, so it needs a room whose engine has
    // already joined.
    const rtc::LoopbackCall bound = engine()->calls().last();
    EXPECT_EQ(bound.name, QStringLiteral("setupRemoteVideoEx"));
    EXPECT_EQ(bound.arguments, QStringLiteral("94447890 chpeer0777:7"));
    EXPECT_EQ(view.video()->renderMode(), rtc::RenderModeType::fit);
    EXPECT_TRUE(view.testAttribute(Qt::WA_TranslucentBackground));

    // A frame of 1000 by 500 in a view of 400 by 400 is contained at 400/1000 = 0.4 and covers at
    // 400/500 = 0.8. The limits follow from the second: half is 0.4 and three times is 2.4. So 0.1
    // is raised to 0.4 and 5 is lowered to 2.4; for this shape the lower limit happens to equal
    // the first scale.
    view.resize(400, 400);
    view.video()->presentFrame(QImage(1000, 500, QImage::Format_ARGB32));
    EXPECT_DOUBLE_EQ(view.scale(), 0.4) << "contained at first";
    view.setScale(0.1);
    EXPECT_DOUBLE_EQ(view.scale(), 0.4) << "half of covered";
    view.setScale(5);
    EXPECT_DOUBLE_EQ(view.scale(), 2.4) << "three times covered";

    EXPECT_EQ(view.cornerRadius(), 8);
    // The view asks the room's state for its corners, so the change shows without rebuilding it.
    room.state.isFullScreen.setValue(true);
    EXPECT_EQ(view.cornerRadius(), 0);
}

} // namespace
} // namespace calls_test

namespace calls_test {
namespace {

TEST(CallWindows, ClosingAWindowOfNoKnownIdClosesNothing)
{
    app::WindowManagerHelper& helper = app::WindowManagerHelper::instance();
    EXPECT_EQ(&helper, &app::WindowManagerHelper::instance());
    int closed = 0;
    // Counts instead of closing, which shows whether the helper passes an unknown id on. No window
    // has been registered, so 0, 1, 7 and -3 are all unknown to it.
    helper.setCloser([&closed](qint64) { ++closed; });
    for (const qint64 id : {0, 1, 7, -3}) {
        helper.closeWindow(id);
    }
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(helper.windowIds().isEmpty());
    EXPECT_TRUE(helper.windowNames().isEmpty());
    // The helper is a single instance that outlives this test, while the closer refers to a local
    // variable; left in place, a later call would write to a counter that no longer exists.
    helper.setCloser({});
}

} // namespace
} // namespace calls_test
