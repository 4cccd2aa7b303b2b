#include "tests/calls/call_window_fixture.h"

#include <QCoroTimer>
#include <QGuiApplication>
#include <QScreen>

namespace call_window_test {
namespace {

using app::ChatStatus;
using testing_support::waitUntil;
using Json = nlohmann::ordered_json;

// The call window's own half: start-up, geometry, the engine's events, the ring, the main window's calls and
// closing, on a window of its own started from its parameters.
class CallWindowStartTest : public CallWindowTest {
protected:
    // The order of friedModel matters: the own entry is at index 0 and muted, Ann is at index 1
    // and not muted, and tests address them by these indexes. Both tokens contain the word
    // "secret", which lets one search of the console cover the two of them.
    static Json baseData()
    {
        return Json::parse(R"({"userId": "7", "uuid": "own-uuid", "userRandomId": 50000007,
            "engineChannel": "chpeer0777", "token": "secret-rtc-token", "shareToken": "secret-share-token",
            "windowId": 3, "chatName": "Ann", "nickName": "Ann",
            "friedModel": [{"nickName": "Me", "userId": "7", "uuid": "own-uuid", "isJoin": true, "isMute": true},
                           {"nickName": "Ann", "userId": "8", "uuid": "ann-uuid", "isJoin": true, "isMute": false}]})");
    }

    // Replaces the fixture's controller with one started from the parameters (none: started without any).
    app::PcVideoCallLogic& start(std::optional<Json> data)
    {
        // The old controller goes first because the new one is registered under the same tag. The
        // records are cleared only after settle, so calls made while the old one winds down don't
        // count towards the new one.
        framework::Registry& registry = framework::Registry::instance();
        registry.remove<app::PcVideoCallLogic>(app::PcVideoCallLogic::tagFor(kWindowId), true);
        settle();
        mainCalls.clear();
        console.clear();
        auto made = std::make_unique<app::PcVideoCallLogic>(manager.get(), std::move(data));
        made->state.windowId = kWindowId;
        logic = &registry.put(std::move(made), app::PcVideoCallLogic::tagFor(kWindowId));
        logic->setDialogs(&dialogs);
        // Lets the start-up work that is already due run before a test looks at the state. The
        // returned reference holds until the call ends or start runs again.
        settle();
        return *logic;
    }
    // Applies the change to a fresh copy of the base data, so one test's edits never reach
    // another. An empty function leaves the base data as it is.
    app::PcVideoCallLogic& started(const std::function<void(Json&)>& change = {})
    {
        Json data = baseData();
        if (change) {
            change(data);
        }
        return start(data);
    }
    // The handler appears some time after the start, so this waits for it. It belongs to the
    // current controller and must be fetched again after another start.
    rtc::IRtcEventHandler& events()
    {
        EXPECT_TRUE(waitUntil([&] { return logic->state.eventHandler != nullptr; }));
        return *logic->state.eventHandler;
    }
    // Counts since mainCalls was last cleared, not since the last check.
    [[nodiscard]] int count(const QString& method) const { return static_cast<int>(methods().count(method)); }
    // The window's main connection carries the own id as its local uid. The own share's connection
    // has the same channel but the own random id, and that uid is what tells the two apart in the
    // events.
    [[nodiscard]] rtc::RtcConnection mainConnection() const { return {kChannel, kOwnId}; }
    static int screenWidth() { return QGuiApplication::primaryScreen()->geometry().width(); }
};

TEST_F(CallWindowStartTest, TheCallersRingPlaysEveryThreeSecondsAndEndsTheCallAfterSixtyTicks)
{
    started([](Json& data) {
        data["needRing"] = true;
        data["isCallOut"] = true;
    });
    EXPECT_EQ(logic->state.status.value(), ChatStatus::inCall);
    // Stopping 1 ms short of the first tick offsets the steps that follow: after 2999 ms each
    // advance of 3000 crosses exactly one tick. The 59th advance ends at 179999 ms, just before
    // the tick at 180000.
    advance(2999);
    EXPECT_EQ(count(QStringLiteral("playAudio")), 0);
    for (int tick = 1; tick <= 59; ++tick) {
        advance(3000);
    }
    EXPECT_EQ(count(QStringLiteral("playAudio")), 59);
    EXPECT_TRUE(logicAlive());
    // The sixtieth tick still plays the ring, then ends the call, with one stopAudio and one
    // closeWindow.
    advance(3000);
    EXPECT_EQ(count(QStringLiteral("playAudio")), 60);
    EXPECT_FALSE(logicAlive());
    EXPECT_EQ(count(QStringLiteral("stopAudio")), 1);
    EXPECT_EQ(count(QStringLiteral("closeWindow")), 1);
}

TEST_F(CallWindowStartTest, TheFirstRemoteParticipantStopsTheRingOnce)
{
    // isCallOut is left out and keeps its default of true, so needRing alone makes this a ringing
    // caller.
    started([](Json& data) {
        data["needRing"] = true;
    });
    advance(3000);
    advance(3000);
    // The join doesn't silence the ring at once. Plays fall at 3000 and 6000 ms, the participant
    // joins, the tick at 9000 still plays, and the further 9000 ms bring neither a fourth play nor
    // a second stop.
    events().onUserJoined(mainConnection(), 8, 0);
    advance(3000);
    advance(9000);
    EXPECT_EQ(count(QStringLiteral("playAudio")), 3);
    EXPECT_EQ(count(QStringLiteral("stopAudio")), 1);
    EXPECT_TRUE(logicAlive());
    EXPECT_FALSE(logic->state.ringTimer);
}

TEST_F(CallWindowStartTest, AnAnsweredWindowRingsNotAndAnIncomingOneNeither)
{
    // Ringing takes both flags: the first pass has only needRing, the second only isCallOut. The
    // 9000 ms would hold three ticks if a timer ran.
    for (const bool callOut : {false, true}) {
        started([callOut](Json& data) {
            data["needRing"] = !callOut;
            data["isCallOut"] = callOut;
        });
        advance(9000);
        EXPECT_EQ(count(QStringLiteral("playAudio")), 0) << callOut;
    }
}

TEST_F(CallWindowStartTest, TheEngineIsSetUpInOrderAndJoinsWithAutoJoin)
{
    started([](Json& data) { data["autoJoin"] = true; });
    ASSERT_TRUE(waitUntil([&] { return !joins.empty(); }));
    const QStringList calls = engine()->callNames();
    const QStringList order{QStringLiteral("initialize"), QStringLiteral("registerEventHandler"),
                            QStringLiteral("enableAudio"), QStringLiteral("setClientRole"),
                            QStringLiteral("setAudioProfile"), QStringLiteral("setAINSMode"),
                            QStringLiteral("joinChannelEx")};
    // Each search begins after the previous match, so other engine calls may lie in between but
    // the order must hold. A missing name gives -1, which fails the check.
    qsizetype at = -1;
    for (const QString& name : order) {
        const qsizetype next = calls.indexOf(name, at + 1);
        EXPECT_GT(next, at) << name.toStdString();
        at = next;
    }
    EXPECT_EQ(joins.front().connection.localUid, kOwnId);
    EXPECT_EQ(joins.front().connection.channelId, kChannel);
    // The fallbacks are the opposite of what is expected, so an option that was never set fails as
    // well.
    EXPECT_TRUE(joins.front().options.publishMicrophoneTrack.value_or(false));
    EXPECT_FALSE(joins.front().options.publishCameraTrack.value_or(true));
    EXPECT_FALSE(console.join(QLatin1Char('\n')).contains(QStringLiteral("secret")));
}

TEST_F(CallWindowStartTest, TheStripSitsAtTheTopRightAndSnapsBack)
{
    // Only the height depends on the group flag. The strip's left edge is the screen width less
    // its own 300, so a screen 1920 wide puts it at x 1620.
    for (const bool group : {false, true}) {
        started([group](Json& data) { data["isGroup"] = group; });
        EXPECT_EQ(logic->state.status.value(), ChatStatus::minimized);
        EXPECT_EQ(manager->size(), QSize(300, group ? 120 : 80));
        EXPECT_EQ(manager->position(), QPoint(screenWidth() - 300, 0));
        EXPECT_FALSE(manager->isResizable());
        EXPECT_FALSE(manager->isClosable());
        EXPECT_FALSE(manager->isMinimizable());
        EXPECT_TRUE(manager->isVisible());
        manager->setPosition(QPoint(20, 40));
        // The move is reported by hand after the position has changed. While the status is
        // minimized, the controller answers by putting the strip back and logging that moving is
        // not allowed.
        logic->onWindowMove();
        EXPECT_EQ(manager->position(), QPoint(screenWidth() - 300, 0));
        EXPECT_TRUE(console.contains(QStringLiteral("窗口移动被禁止")));
    }
    // Continues with the group window from the last pass. Leaving the strip must restore the three
    // window abilities that the strip took away.
    logic->changeToVoicePage();
    EXPECT_EQ(logic->state.status.value(), ChatStatus::waiting);
    EXPECT_EQ(manager->size(), QSize(412, 289));
    EXPECT_EQ(manager->position(), QPoint(580, 350));
    EXPECT_TRUE(manager->isResizable() && manager->isClosable() && manager->isMinimizable());
    // Drops the lines logged for the strip, so the check below speaks of this move alone.
    console.clear();
    manager->setPosition(QPoint(20, 40));
    logic->onWindowMove();
    EXPECT_EQ(manager->position(), QPoint(20, 40));
    EXPECT_FALSE(console.contains(QStringLiteral("窗口移动被禁止")));
}

TEST_F(CallWindowStartTest, AWindowInTheCallOpensAtTheCallSize)
{
    // needRing takes the window straight to inCall, so it skips the strip and opens resizable at
    // the call size.
    started([](Json& data) { data["needRing"] = true; });
    EXPECT_EQ(manager->size(), QSize(618, 434));
    EXPECT_EQ(manager->position(), QPoint(444, 300));
    EXPECT_TRUE(manager->isResizable() && manager->isClosable() && manager->isMinimizable());
}

TEST_F(CallWindowStartTest, WithoutParametersNoEngineNoHandlerAndTheStrip)
{
    start(std::nullopt);
    EXPECT_TRUE(console.contains(QStringLiteral("初始化视频通话参数：null")));
    // Gives a late engine set-up time to show itself before its absence is checked.
    advance(100);
    EXPECT_TRUE(engines.empty());
    EXPECT_FALSE(platform::MultiWindow::instance().hasMethodHandler(kWindowId));
    EXPECT_EQ(manager->size(), QSize(300, 80));
}

TEST_F(CallWindowStartTest, ParametersOfAnotherTypeKeepTheirDefaults)
{
    // Values of the wrong type are not converted: the string "5" leaves userRandomId at 0, and the
    // number 0 leaves isCallOut at its default of true. inviteList is the one well-formed entry,
    // and it shows that bad neighbours don't stop the reading.
    start(Json::parse(R"({"userId": 7, "uuid": ["x"], "userRandomId": "5", "isGroup": "yes", "autoJoin": 1,
        "needRing": "true", "isCallOut": 0, "screenWidth": "1", "chatName": 3, "friedModel": {"a": 1},
        "inviteList": [{"nickName": "Bob", "userId": "9", "uuid": "bob-uuid"}]})"));
    const app::PcVideoCallState& state = logic->state;
    EXPECT_TRUE(state.userId.isEmpty());
    EXPECT_TRUE(state.uuid.isEmpty());
    EXPECT_EQ(state.userRandomId, 0);
    EXPECT_FALSE(state.isGroup.value());
    EXPECT_FALSE(state.autoJoin.value());
    EXPECT_FALSE(state.needRing);
    EXPECT_TRUE(state.isCallOut);
    EXPECT_EQ(state.screenWidth.value(), 0);
    EXPECT_TRUE(state.chatName.value().isEmpty());
    EXPECT_TRUE(state.memberList.isEmpty());
    ASSERT_EQ(state.otherList.size(), 1);
    EXPECT_EQ(state.otherList.at(0).nickName, QStringLiteral("Bob"));
    EXPECT_EQ(state.status.value(), ChatStatus::minimized);
    EXPECT_EQ(state.ringCount, 60);
    EXPECT_EQ(state.tileSize, 150);
    EXPECT_TRUE(state.isMute.value());
}

TEST_F(CallWindowStartTest, TheEnginesEvents)
{
    started();
    rtc::IRtcEventHandler& handler = events();
    app::PcVideoCallState& state = logic->state;

    // A long uid that is nobody's id is a share; the own share raises no "other" flag.
    handler.onUserJoined(mainConnection(), kOwnRandomId, 0);
    EXPECT_EQ(state.shareUidList.value(), QList<qint64>{kOwnRandomId});
    EXPECT_FALSE(state.isOtherSharing.value());
    handler.onUserJoined(mainConnection(), 60000001, 0);
    // The repeated join must not list the uid twice, or a single quit would leave a sharer behind.
    handler.onUserJoined(mainConnection(), 60000001, 0);
    EXPECT_EQ(state.shareUidList.value(), (QList<qint64>{kOwnRandomId, 60000001}));
    EXPECT_TRUE(state.isOtherSharing.value());
    EXPECT_EQ(count(QStringLiteral("getUserList")), 0);

    // The last two sharers quit: both flags fall.
    state.isSharing.setValue(true);
    // The other sharer leaves first, so each flag can be seen to fall on its own.
    handler.onUserOffline(mainConnection(), 60000001, rtc::UserOfflineReasonType::quit);
    EXPECT_FALSE(state.isOtherSharing.value());
    EXPECT_TRUE(state.isSharing.value());
    handler.onUserOffline(mainConnection(), kOwnRandomId, rtc::UserOfflineReasonType::quit);
    EXPECT_TRUE(state.shareUidList.isEmpty());
    EXPECT_FALSE(state.isSharing.value());
    settle();
    // Each share that ends sends one pcHangUp, and share traffic never reloads the member list,
    // unlike the participant events below.
    EXPECT_EQ(count(QStringLiteral("pcHangUp")), 2);
    EXPECT_EQ(count(QStringLiteral("getUserList")), 0);

    // A participant joins, drops, becomes audience.
    handler.onUserJoined(mainConnection(), 8, 0);
    EXPECT_TRUE(state.isConnected.value());
    handler.onUserOffline(mainConnection(), 8, rtc::UserOfflineReasonType::dropped);
    EXPECT_FALSE(state.memberList.at(1).isJoin);
    handler.onUserOffline(mainConnection(), 8, rtc::UserOfflineReasonType::becomeAudience);
    settle();
    // The count was still 0 before the join, so both reloads come from these three participant
    // events.
    EXPECT_EQ(count(QStringLiteral("getUserList")), 2);

    // Mute reports: an unknown uid changes nothing.
    int changes = 0;
    // Counting notifications is stricter than comparing the list: an unknown uid must not even
    // announce a change.
    state.memberList.listen(logic, [&changes](const QList<app::ChatUserModel>&) { ++changes; });
    handler.onUserMuteAudio(mainConnection(), 99, true);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(state.memberList.at(0).isMute && state.memberList.at(1).isMute);
    handler.onUserMuteAudio(mainConnection(), 8, true);
    EXPECT_TRUE(state.memberList.at(1).isMute);

    // Statistics that disagree with the list reload once, 3 s later.
    mainCalls.clear();
    rtc::RtcStats stats;
    stats.userCount = 5;
    // The list has two members against a reported five. Reports arrive at 0, 500, 1000 and 1500
    // ms, and the clock stands at 2000 after the loop. The reload comes at 3000, counted from the
    // first report: later ones neither postpone it, which would mean 4500, nor add another.
    for (int report = 0; report < 4; ++report) {
        handler.onRtcStats(mainConnection(), stats);
        advance(500);
    }
    EXPECT_EQ(count(QStringLiteral("getUserList")), 0);
    advance(1000);
    EXPECT_EQ(count(QStringLiteral("getUserList")), 1);

    // The own share connection's join marks the share running; the own entries are joined.
    state.isSharing.setValue(false);
    handler.onJoinChannelSuccess({kChannel, kOwnRandomId}, 0);
    EXPECT_TRUE(state.isSharing.value());
    // A stopped screen source clears the flag, while a camera state says nothing about sharing.
    handler.onLocalVideoStateChanged(rtc::VideoSourceType::screenPrimary, rtc::LocalVideoStreamState::stopped, {});
    EXPECT_FALSE(state.isSharing.value());
    handler.onLocalVideoStateChanged(rtc::VideoSourceType::cameraPrimary, rtc::LocalVideoStreamState::encoding, {});
    EXPECT_FALSE(state.isSharing.value());

    // The share connection's leave.
    state.isSharing.setValue(true);
    state.shareUidList.assign({kOwnRandomId});
    handler.onLeaveChannel({kChannel, kOwnRandomId}, {});
    EXPECT_TRUE(state.shareUidList.isEmpty());
    EXPECT_FALSE(state.isSharing.value());
    EXPECT_TRUE(toasts.contains(text("you") + QStringLiteral(" ") + text("Exited screen casting")));
    EXPECT_TRUE(logicAlive());
}

TEST_F(CallWindowStartTest, AnErrorAndALoneStatisticEndTheCall)
{
    started();
    events().onError(-17, QStringLiteral("boom"));
    settle();
    EXPECT_TRUE(toasts.contains(text("call_failed")));
    EXPECT_FALSE(logicAlive());

    // The previous controller has already ended, so a new one is needed. With no member list
    // given, a report of a single user ends the call.
    started([](Json& data) { data.erase("friedModel"); });
    rtc::RtcStats alone;
    alone.userCount = 1;
    events().onRtcStats(mainConnection(), alone);
    settle();
    EXPECT_FALSE(logicAlive());
}

TEST_F(CallWindowStartTest, OnlyTheMainWindowsCallsCount)
{
    started();
    // The last argument is the calling window's id, where 0 is the main window. The settle lets
    // the effects finish before the checks.
    auto call = [&](const char* method, QVariantMap arguments, qint64 from) {
        testing_support::await(platform::MultiWindow::instance().invokeMethod(from, kWindowId,
                                                                              QString::fromLatin1(method), arguments));
        settle();
    };
    // isMute starts out true, so it is lowered first; otherwise a mute that was let through would
    // not show.
    logic->state.isMute.setValue(false);
    const QVariantMap fromAnn{{QStringLiteral("nickName"), QStringLiteral("Ann")}};
    call("mute", fromAnn, kWindowId);
    call("mute", fromAnn, 9);
    EXPECT_FALSE(logic->state.isMute.value());
    EXPECT_TRUE(console.filter(QStringLiteral("\"mute\" from window 9")).size() == 1);

    // The second mute finds the window already muted and raises no second toast.
    call("mute", fromAnn, 0);
    call("mute", fromAnn, 0);
    EXPECT_TRUE(logic->state.isMute.value());
    EXPECT_EQ(toasts.count(QStringLiteral("Ann") + text("Mute you")), 1);

    call("mute", {}, 0); // not a payload: nothing
    call("unknown", fromAnn, 0);

    // "removeMember" takes the uuid's entries out, then reloads.
    answers[QStringLiteral("getUserList")] = QStringLiteral("{}");
    QVariantMap removal{{QStringLiteral("userList"),
                         QVariantList{QVariantMap{{QStringLiteral("uuid"), QStringLiteral("ann-uuid")},
                                                  {QStringLiteral("userId"), QStringLiteral("8")}}}}};
    mainCalls.clear();
    call("removeMember", removal, 0);
    ASSERT_EQ(logic->state.memberList.size(), 1);
    EXPECT_EQ(logic->state.memberList.at(0).uuid, kOwnUuid);
    EXPECT_EQ(count(QStringLiteral("getUserList")), 1);

    // "closeWindow" closes without echoing.
    call("closeWindow", fromAnn, 0);
    EXPECT_FALSE(logicAlive());
    EXPECT_EQ(count(QStringLiteral("closeWindow")), 0);
}

TEST_F(CallWindowStartTest, CloseEchoesTheClose)
{
    started([](Json& data) { data["needRing"] = true; });
    // Unlike "closeWindow", the "close" call is reported back to the main window, and since this
    // window is ringing the sound is stopped too.
    testing_support::await(platform::MultiWindow::instance().invokeMethod(0, kWindowId, QStringLiteral("close"),
                                                                          QVariantMap{}));
    settle();
    EXPECT_FALSE(logicAlive());
    EXPECT_EQ(count(QStringLiteral("closeWindow")), 1);
    EXPECT_EQ(count(QStringLiteral("stopAudio")), 1);
}

TEST_F(CallWindowStartTest, OnlyTheNewestReloadIsApplied)
{
    started();
    // The name on the own entry shows which answer was applied. Zed is the one entry that isn't
    // the own user, so he alone should reach otherList.
    const auto listOf = [](const char* name) {
        Json answer;
        answer["friendList"] = Json::array({Json{{"nickName", name}, {"userId", "7"}, {"uuid", "own-uuid"}},
                                            Json{{"nickName", "Zed"}, {"userId", "11"}, {"uuid", "zed-uuid"}}});
        return QString::fromStdString(answer.dump());
    };
    // An answer without friendList must keep the current members rather than empty them.
    answers[QStringLiteral("getUserList")] = QStringLiteral("{\"other\": 1}");
    testing_support::await(logic->getFriendListFromServer());
    EXPECT_EQ(logic->state.memberList.size(), 2);
    EXPECT_EQ(logic->state.memberList.at(1).nickName, QStringLiteral("Ann"));

    // The first reload's answer comes late, after the second's.
    int asked = 0;
    platform::MultiWindow::instance().setMethodHandler(
        platform::MultiWindow::kMainWindowId,
        [&, listOf](QString method, QVariant arguments, qint64 from) -> QCoro::Task<QVariant> {
            mainCalls.push_back({method, arguments.toMap(), from});
            // Decided before the coroutine suspends, because asked is already 2 when the first
            // request resumes. The first answer is held back 60 ms while the second returns at
            // once.
            const bool first = ++asked == 1;
            if (first) {
                co_await QCoro::sleepFor(std::chrono::milliseconds(60));
            }
            co_return first ? listOf("Older") : listOf("Newer");
        });
    // A QCoro task starts when it is called, so this request is under way before the second one.
    // It is awaited last, which gives the stale answer its chance to overwrite the newer list.
    auto older = logic->getFriendListFromServer();
    testing_support::await(logic->getFriendListFromServer());
    testing_support::await(std::move(older));
    ASSERT_EQ(logic->state.memberList.size(), 2);
    EXPECT_EQ(logic->state.memberList.at(0).nickName, QStringLiteral("Newer"));
    ASSERT_EQ(logic->state.otherList.size(), 1);
    EXPECT_EQ(logic->state.otherList.at(0).nickName, QStringLiteral("Zed"));
    const MainCall* request = lastCall(QStringLiteral("getUserList"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->arguments.value(QStringLiteral("channelName")).toString(), kChannel);
    EXPECT_EQ(request->arguments.value(QStringLiteral("uuid")).toString(), kOwnUuid);
}

TEST_F(CallWindowStartTest, ClosingTheWindowBeforeAnsweringRefusesTheCall)
{
    started();
    // Moves the window to waiting, the state in which the call is not yet answered. Closing from
    // there must send cancelTime, reject and closeWindow in this order, before anything else.
    logic->changeToVoicePage();
    testing_support::await(logic->onWindowClose());
    settle();
    EXPECT_EQ(methods().mid(0, 3),
              (QStringList{QStringLiteral("cancelTime"), QStringLiteral("reject"), QStringLiteral("closeWindow")}));
    EXPECT_EQ(lastCall(QStringLiteral("reject"))->arguments.value(QStringLiteral("operateType")).toInt(), 2);
    EXPECT_FALSE(logicAlive());
}

TEST_F(CallWindowStartTest, ClosingTheWindowInTheCallLeavesTheRoom)
{
    // Here the window is already inCall, so the same close takes the other path and sends pc_leave
    // instead of reject.
    started([](Json& data) { data["needRing"] = true; });
    testing_support::await(logic->onWindowClose());
    advance(1000);
    EXPECT_TRUE(methods().contains(QStringLiteral("pc_leave")));
    EXPECT_FALSE(methods().contains(QStringLiteral("reject")));
    EXPECT_FALSE(logicAlive());
}

TEST_F(CallWindowStartTest, AnEndByTheProgramRunsNoUserCloseAndTheLeaveHangsUpNoMore)
{
    started([](Json& data) { data["autoJoin"] = true; });
    ASSERT_TRUE(waitUntil([&] { return !joins.empty(); }));
    testing_support::await(logic->onHangUpTap());
    settle();
    // Leaves time for a delayed second close to appear before the calls are counted.
    advance(2000);
    EXPECT_EQ(count(QStringLiteral("closeWindow")), 1);
    EXPECT_FALSE(methods().contains(QStringLiteral("cancelTime")));
    EXPECT_FALSE(methods().contains(QStringLiteral("pc_leave")));
    ASSERT_TRUE(engine());
    EXPECT_TRUE(engine()->callNames().contains(QStringLiteral("unregisterEventHandler")));
    // The handler must be off before the last leave; otherwise the leave's own event would come
    // back to the controller and could start another hang-up.
    EXPECT_GT(engine()->callNames().lastIndexOf(QStringLiteral("leaveChannelEx")),
              engine()->callNames().indexOf(QStringLiteral("unregisterEventHandler")));
}

} // namespace
} // namespace call_window_test
