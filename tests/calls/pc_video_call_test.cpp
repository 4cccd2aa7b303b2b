/*
 * Drives the call controller directly, without its page. A test prepares the state and the replies
 * of the main window, awaits one controller method, and then compares what was recorded: calls to
 * the main window, engine calls, channel joins, toasts and the window's size. Delays run on a
 * clock the tests advance by hand, and dialogs give prepared answers. Cases that close the
 * controller rebuild the fixture before the next round. The last two tests check the window
 * facility and the window manager beneath, without a controller.
 */
#include "tests/calls/call_window_fixture.h"

#include "rtc/loopback/fixed_capture_sources.h"

namespace call_window_test {
namespace {

using app::ChatStatus;
using testing_support::await;
using testing_support::waitUntil;

// Answering, refusing and leaving.

TEST_F(CallWindowTest, AnsweringPlacesTheWindowAndJoinsTheMainConnectionOnTrue)
{
    withEngine();
    // The three abilities are switched off first, so that finding them on afterwards proves that
    // accepting the call restored them.
    manager->setResizable(false);
    manager->setClosable(false);
    manager->setMinimizable(false);
    logic->state.status.setValue(ChatStatus::waiting);

    await(logic->acceptInvite());
    settle();

    EXPECT_EQ(logic->state.status.value(), ChatStatus::inCall);
    EXPECT_EQ(manager->position(), QPoint(444, 300));
    EXPECT_EQ(manager->size(), QSize(618, 444));
    EXPECT_TRUE(manager->isResizable());
    EXPECT_TRUE(manager->isClosable());
    EXPECT_TRUE(manager->isMinimizable());
    // The ringing timer is cancelled before anything else, and "accept" comes last because its
    // reply decides whether the channel is joined.
    EXPECT_EQ(methods(), (QStringList{QStringLiteral("cancelTime"), QStringLiteral("pc_accept"), QStringLiteral("accept")}));
    EXPECT_EQ(lastCall(QStringLiteral("accept"))->arguments.value(QStringLiteral("channelName")).toString(), kChannel);
    EXPECT_EQ(lastCall(QStringLiteral("accept"))->from, kWindowId);

    ASSERT_EQ(joins.size(), 1U);
    // The main connection is keyed by the user's own id. The screen share joins the same channel
    // with the random id, so the two connections stay distinct.
    EXPECT_EQ(joins[0].connection, (rtc::RtcConnection{kChannel, kOwnId}));
    const rtc::ChannelMediaOptions& options = joins[0].options;
    // A voice call: the microphone is published and the camera is not, while both audio and video
    // of others are subscribed so that their shares can be seen.
    EXPECT_EQ(options.publishCameraTrack, false);
    EXPECT_EQ(options.publishMicrophoneTrack, true);
    EXPECT_EQ(options.autoSubscribeAudio, true);
    EXPECT_EQ(options.autoSubscribeVideo, true);
    EXPECT_EQ(options.clientRoleType, rtc::ClientRoleType::broadcaster);
    EXPECT_EQ(options.channelProfile, rtc::ChannelProfileType::liveBroadcasting);
    const QList<rtc::LoopbackCall>& calls = engine()->calls();
    // The recorded arguments are one text, so the start is compared: interval 255, smoothing 10
    // and voice detection on.
    const auto volume = std::find_if(calls.begin(), calls.end(), [](const rtc::LoopbackCall& call) {
        return call.name == QLatin1String("enableAudioVolumeIndicationEx");
    });
    ASSERT_NE(volume, calls.end());
    EXPECT_TRUE(volume->arguments.startsWith(QStringLiteral("255 10 true"))) << volume->arguments.toStdString();
    // Muting and volume reports apply to a connection, so they have to follow the join.
    EXPECT_EQ(engineCallsFrom(QStringLiteral("joinChannelEx")),
              (QStringList{QStringLiteral("joinChannelEx"), QStringLiteral("muteLocalAudioStreamEx"),
                           QStringLiteral("enableAudioVolumeIndicationEx")}));
}

// A refusal shows the toast at once but closes the window one second later, leaving time to read
// it.
TEST_F(CallWindowTest, AnAcceptAnsweredFalseEndsTheCallWithTheQuitToastOneSecondLater)
{
    withEngine();
    answers[QStringLiteral("accept")] = false;

    await(logic->acceptInvite());
    settle();

    EXPECT_TRUE(joins.empty());
    EXPECT_EQ(toasts, QStringList{text("chat_quit")});
    EXPECT_FALSE(methods().contains(QStringLiteral("closeWindow")));
    // The clock stops one millisecond short of the second, then takes the last step. This pins the
    // delay to exactly 1000 ms.
    advance(999);
    EXPECT_TRUE(logicAlive());
    advance(1);
    EXPECT_EQ(methods().last(), QStringLiteral("closeWindow"));
    EXPECT_FALSE(logicAlive());
    // The close hook left the main connection and released the engine.
    EXPECT_TRUE(waitUntil([&] { return engine()->isReleased(); }));
}

// The reply has to be a real bool. A text "true", the number 1 and an empty value could be
// converted by QVariant, but each must count as a failed step: no join, no toast, no closing.
TEST_F(CallWindowTest, AnAnswerThatIsNoBoolFailsTheStepAndChangesNothing)
{
    withEngine();
    for (const QVariant& odd : {QVariant(QStringLiteral("true")), QVariant(1), QVariant()}) {
        answers[QStringLiteral("accept")] = odd;
        await(logic->requestJoinRoom());
        settle();
        EXPECT_TRUE(joins.empty()) << odd.typeName();
        EXPECT_TRUE(toasts.isEmpty());
        EXPECT_TRUE(logicAlive());
    }
    // No handler in the main window at all fails the same way.
    platform::MultiWindow::instance().setMethodHandler(platform::MultiWindow::kMainWindowId, {});
    // With the handler removed the call to the main window fails. The awaited task still ends
    // normally, and the error is found in the console.
    await(logic->requestJoinRoom());
    EXPECT_TRUE(joins.empty());
    EXPECT_TRUE(console.join(QLatin1Char('\n')).contains(QStringLiteral("no method handler")));
}

// A call that is still ringing is refused with the main window's knowledge; one already answered
// just closes the window here.
TEST_F(CallWindowTest, RejectingTellsTheMainWindowOnlyWhileTheCallRings)
{
    struct Case {
        ChatStatus status;
        QStringList methods;
    };
    const QStringList ringing{QStringLiteral("cancelTime"), QStringLiteral("reject"), QStringLiteral("closeWindow")};
    for (const Case& entry : {Case{ChatStatus::minimized, ringing}, Case{ChatStatus::waiting, ringing},
                              Case{ChatStatus::inCall, {QStringLiteral("closeWindow")}}}) {
        SCOPED_TRACE(static_cast<int>(entry.status));
        // Each rejection closes the window and destroys the controller, so the next case needs a
        // fresh fixture.
        TearDown();
        SetUp();
        window->show();
        logic->state.status.setValue(entry.status);
        await(logic->onRejectTap());
        settle();
        EXPECT_EQ(methods(), entry.methods);
        // lastCall() gives null when the method was not called, so the inCall case skips these
        // checks.
        if (const MainCall* reject = lastCall(QStringLiteral("reject"))) {
            EXPECT_EQ(reject->arguments.value(QStringLiteral("operateType")).toInt(), 2);
            EXPECT_EQ(reject->arguments.value(QStringLiteral("channelName")).toString(), kChannel);
        }
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(logicAlive());
    }
}

// The share has to be stopped before the call is left, and the order of the two messages shows it.
TEST_F(CallWindowTest, LeavingWhileSharingEndsTheShareFirst)
{
    withEngine();
    logic->state.isSharing.setValue(true);
    logic->state.shareUidList.assign({kAnnRandomId, kOwnRandomId});
    // Starts from the enlarged size used while sharing, so that the return to the call size can be
    // seen.
    manager->setSize(QSize(1229, 807));

    await(logic->requestLeaveRoom());
    settle();

    EXPECT_EQ(methods(), (QStringList{QStringLiteral("stopShareScreen"), QStringLiteral("pc_leave")}));
    EXPECT_EQ(lastCall(QStringLiteral("stopShareScreen"))->arguments.value(QStringLiteral("userId")).toLongLong(), kOwnId);
    EXPECT_EQ(manager->size(), QSize(618, 434));
    EXPECT_EQ(manager->position(), QPoint(444, 300));
    EXPECT_FALSE(logic->state.isSharing.value());
    // Ann's share stays in the list; leaving takes out the user's own id and nothing else.
    EXPECT_EQ(logic->state.shareUidList.value(), QList<qint64>{kAnnRandomId});
    EXPECT_TRUE(engine()->callNames().contains(QStringLiteral("leaveChannelEx")));
    EXPECT_EQ(toasts, QStringList{text("chat_quit")});
    advance(1000);
    EXPECT_EQ(methods().last(), QStringLiteral("closeWindow"));
}

// Covers a hang-up whose delayed part comes due after the controller is gone.
TEST_F(CallWindowTest, AHangUpAfterTheControllerClosedDoesNotRun)
{
    logic->onHangUpVideoTap();
    // Removing the controller before the clock moves means the pending step finds it destroyed. It
    // has to be dropped quietly, without a call to the main window.
    framework::Registry::instance().remove<app::PcVideoCallLogic>(app::PcVideoCallLogic::tagFor(kWindowId), true);
    // The controller no longer exists, so the fixture's pointer must not be used again.
    logic = nullptr;
    advance(1000);
    EXPECT_FALSE(methods().contains(QStringLiteral("closeWindow")));
}

// The microphone and muting.

TEST_F(CallWindowTest, TheOwnMicrophoneReportsToTheMainWindowAndMarksTheOwnEntry)
{
    // The fixture starts muted, so the first tap turns the microphone on and the second turns it
    // off.
    withEngine();
    await(logic->onMicrophoneTap());
    settle();
    EXPECT_FALSE(logic->state.isMute.value());
    EXPECT_EQ(methods(), QStringList{QStringLiteral("openMute")});
    EXPECT_EQ(toasts, QStringList{text("Microphone is on")});
    // Besides the state value, the flag in entry 0 has to change, because the member list draws
    // the user's microphone from it.
    EXPECT_FALSE(logic->state.memberList.at(0).isMute);
    EXPECT_TRUE(engine()->callNames().contains(QStringLiteral("muteLocalAudioStreamEx")));

    await(logic->onMicrophoneTap());
    EXPECT_TRUE(logic->state.isMute.value());
    EXPECT_EQ(methods().last(), QStringLiteral("closeMute"));
    // For the user's own microphone the message carries the id 0; muting another member sends that
    // member's id instead.
    EXPECT_EQ(lastCall(QStringLiteral("closeMute"))->arguments.value(QStringLiteral("userId")).toInt(), 0);
    EXPECT_EQ(toasts.last(), QStringLiteral("麦克风已关闭"));
    EXPECT_TRUE(logic->state.memberList.at(0).isMute);

    // A refused report keeps quiet.
    answers[QStringLiteral("openMute")] = false;
    // The third tap would switch the microphone on again, but the main window answers false, so
    // the two toasts of the earlier taps remain the last.
    await(logic->onMicrophoneTap());
    EXPECT_EQ(toasts.size(), 2);
}

// With false as first argument the call means that another member did the muting. It sets the
// muted state instead of toggling it, and sends nothing back to the main window.
TEST_F(CallWindowTest, AMemberMutingTheUserOnlyEverMutes)
{
    logic->state.isMute.setValue(false);
    await(logic->onMicrophoneTap(false, QStringLiteral("Ann")));
    EXPECT_TRUE(logic->state.isMute.value());
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Ann") + text("Mute you")});
    EXPECT_TRUE(mainCalls.empty());
    EXPECT_TRUE(logic->state.memberList.at(0).isMute);

    // Already muted: the microphone stays off.
    await(logic->onMicrophoneTap(false, QStringLiteral("Ann")));
    // A toggle would have switched the microphone on here. The count of one toast shows that the
    // repeated request was ignored altogether.
    EXPECT_TRUE(logic->state.isMute.value());
    EXPECT_EQ(toasts.size(), 1);
}

// The id is checked for being a number, and "8x" fails just like an empty one, with a toast. A
// member already muted or not joined is skipped without a message.
TEST_F(CallWindowTest, MutingAMemberNeedsAJoinedUnmutedMemberWithANumericId)
{
    struct Case {
        const char* name;
        QString userId;
        bool joined;
        bool muted;
        QString toast; // empty: none
        bool sent;
    };
    const QList<Case> cases{
        {"joined and speaking", QStringLiteral("8"), true, false, QStringLiteral("操作成功"), true},
        {"empty id", QString(), true, false, QStringLiteral("userId 不能为空"), false},
        {"not a number", QStringLiteral("8x"), true, false, QStringLiteral("userId 不能为空"), false},
        {"muted already", QStringLiteral("8"), true, true, QString(), false},
        {"not joined", QStringLiteral("8"), false, false, QString(), false},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // The fixture is shared by all cases here, so the records of the previous one are cleared
        // first.
        mainCalls.clear();
        toasts.clear();
        console.clear();
        logic->state.memberList.update([&](QList<app::ChatUserModel>& members) {
            members[1].userId = entry.userId;
            members[1].isJoin = entry.joined;
            members[1].isMute = entry.muted;
        });
        await(logic->muteUser(1));
        // The id is logged in each case, even when the request is then refused.
        EXPECT_TRUE(console.contains(QStringLiteral("当前用户id:") + entry.userId));
        EXPECT_EQ(toasts, entry.toast.isEmpty() ? QStringList() : QStringList{entry.toast});
        ASSERT_EQ(mainCalls.size(), entry.sent ? 1U : 0U);
        if (entry.sent) {
            EXPECT_EQ(mainCalls[0].method, QStringLiteral("closeMute"));
            // The member's id is kept as text but has to be sent as a 64-bit integer, so the type
            // is checked as well as the value.
            EXPECT_EQ(mainCalls[0].arguments.value(QStringLiteral("userId")).typeId(), QMetaType::LongLong);
            EXPECT_EQ(mainCalls[0].arguments.value(QStringLiteral("userId")).toLongLong(), 8);
        }
        // The engine's report changes the member's flag, not the request.
        EXPECT_EQ(logic->state.memberList.at(1).isMute, entry.muted);
    }
}

// Entry 0 is the user, who is called "you" and gets no invite label. For the others the label
// depends on whether they have joined.
TEST_F(CallWindowTest, TheQueriesOfThePage)
{
    logic->state.memberList.append(participant(QStringLiteral("9"), QStringLiteral("Bea"), QStringLiteral("bea"), false,
                                             true));
    EXPECT_EQ(logic->getNickName(logic->state.memberList.at(0)), text("you"));
    EXPECT_EQ(logic->getNickName(logic->state.memberList.at(1)), QStringLiteral("Ann"));
    EXPECT_FALSE(logic->isShowInvite(0)); // the user, even while not joined
    EXPECT_FALSE(logic->isShowInvite(1));
    EXPECT_TRUE(logic->isShowInvite(2));
    EXPECT_TRUE(logic->muteEnable(1));
    EXPECT_FALSE(logic->muteEnable(2));
    // The list has three entries, so 7 lies outside it. Such an index must give false and not be
    // used to read the list.
    EXPECT_FALSE(logic->muteEnable(7));
}

// Inviting.

TEST_F(CallWindowTest, InvitingSendsOneEntryPerChosenMemberWithTheCallsChatType)
{
    // The rounds differ in the kind of call: a group call sends chatType 2, a one-to-one call 1.
    for (const bool group : {false, true}) {
        SCOPED_TRACE(group);
        mainCalls.clear();
        logic->state.isGroup.setValue(group);
        // A half-run countdown and a live timer are set up on purpose: inviting someone has to
        // reset the count to 60 and drop the timer.
        logic->state.ringCount = 17;
        logic->state.ringTimer = std::make_unique<app::LifecycleTimer>(std::chrono::seconds(3), [](app::LifecycleTimer&) {},
                                                                      true);
        // Di is given as a group member and Cy is not, which decides is_stranger below: 1 for a
        // group member, 2 for the other.
        dialogs.friends = {participant(QStringLiteral("21"), QStringLiteral("Cy"), QStringLiteral("cy"), false, true, 521),
                           participant(QStringLiteral("22"), QStringLiteral("Di"), QStringLiteral("di"), false, true,
                                       522, true)};
        await(logic->onInviteTap());
        settle();
        ASSERT_TRUE(dialogs.pickedWith);
        // The picker is told who is already in the call, here the user and Ann.
        EXPECT_EQ(dialogs.pickedWith->roomMembers.size(), 2);
        EXPECT_EQ(dialogs.pickedWith->channelName, kChannel);
        EXPECT_EQ(logic->state.ringCount, 60);
        EXPECT_FALSE(logic->state.ringTimer);
        // The ringing sound stops before the invitation goes out.
        EXPECT_EQ(methods(), (QStringList{QStringLiteral("stopAudio"), QStringLiteral("invite")}));
        const QVariantMap invite = lastCall(QStringLiteral("invite"))->arguments;
        EXPECT_EQ(invite.value(QStringLiteral("chatType")).toInt(), group ? 2 : 1);
        const QVariantList entries = invite.value(QStringLiteral("inviteUserList")).toList();
        ASSERT_EQ(entries.size(), 2);
        EXPECT_EQ(entries[0].toMap().value(QStringLiteral("user_id")).toLongLong(), 21);
        // Both ids travel in an entry: user_id from the member's text id, and the separate random
        // id, 521 for Cy.
        EXPECT_EQ(entries[0].toMap().value(QStringLiteral("user_random_uid")).toLongLong(), 521);
        EXPECT_EQ(entries[0].toMap().value(QStringLiteral("is_stranger")).toInt(), 2);
        EXPECT_EQ(entries[1].toMap().value(QStringLiteral("is_stranger")).toInt(), 1);
    }
}

// An empty choice ends the step early: nothing is sent, not even the stop of the sound, and the
// countdown keeps its value of 17.
TEST_F(CallWindowTest, ClosingThePickerWithNobodyInvitesNobody)
{
    dialogs.friends = {};
    logic->state.ringCount = 17;
    await(logic->onInviteTap());
    EXPECT_TRUE(mainCalls.empty());
    EXPECT_EQ(logic->state.ringCount, 17);
}

// Inviting a listed member again sends the same message as the picker's way, but without
// "stopAudio" and without resetting the countdown.
TEST_F(CallWindowTest, AReInviteLeavesTheCountdownAlone)
{
    logic->state.ringCount = 17;
    logic->state.memberList.update([](QList<app::ChatUserModel>& members) { members[1].isGroupMember = true; });
    // The method is not awaited here; its message is sent while settle() runs.
    logic->reInviteUser(1);
    settle();
    ASSERT_EQ(methods(), QStringList{QStringLiteral("invite")});
    const QVariantMap invite = mainCalls[0].arguments;
    EXPECT_EQ(invite.value(QStringLiteral("chatType")).toInt(), 1);
    const QVariantList entries = invite.value(QStringLiteral("inviteUserList")).toList();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].toMap().value(QStringLiteral("user_id")).toLongLong(), 8);
    EXPECT_EQ(entries[0].toMap().value(QStringLiteral("is_stranger")).toInt(), 1);
    EXPECT_EQ(logic->state.ringCount, 17);
}

// Sharing.

rtc::ScreenCaptureSourceInfo sampleOf(rtc::ScreenCaptureSourceType type)
{
    // Takes the first sample of the wanted kind. If there is none, the result is a
    // default-constructed source.
    for (const rtc::ScreenCaptureSourceInfo& source : rtc::FixedCaptureSourceProvider::sampleSources()) {
        if (source.type == type) {
            return source;
        }
    }
    return {};
}

// Walks through the conditions in the order the share button meets them: connection, listed
// shares, the main window's consent, the available sources and the user's choice. Each failing
// case stops one step later than the one before it or in a different way.
TEST_F(CallWindowTest, SharingFromTheShareButton)
{
    struct Case {
        const char* name;
        bool connected = true;
        QList<qint64> shares;
        // A QVariant and not a bool, so that a reply of the wrong type can be tried as well.
        QVariant granted = true;
        bool noSources = false;
        bool cancel = false;
        std::optional<rtc::ScreenCaptureSourceType> source; // the first listed source when none is given
        QString toast;
        // The messages the main window should get, in order. It is empty when the button gives up
        // before asking.
        QStringList methods;
        bool sharing = false;
    };
    const QString start = QStringLiteral("startShareScreen");
    const QString stop = QStringLiteral("stopShareScreen");
    // A listed share and a refusal show the same toast, but only the refusal has asked the main
    // window. A cancelled chooser sends the stop message after the start, giving back the consent
    // already obtained.
    const QList<Case> cases{
        {"not connected", false, {}, true, false, false, {}, text("不在通话中，请稍后再试"), {}, false},
        {"a share listed", true, {kAnnRandomId}, true, false, false, {}, text("屏幕共享数量已达上限"), {}, false},
        {"refused", true, {}, false, false, false, {}, text("屏幕共享数量已达上限"), {start}, false},
        {"no bool", true, {}, QStringLiteral("ok"), false, false, {}, QString(), {start}, false},
        {"no source", true, {}, true, true, false, {}, text("no_screen_share"), {start}, false},
        {"chooser cancelled", true, {}, true, false, true, {}, QString(), {start, stop}, false},
        {"a screen", true, {}, true, false, false, rtc::ScreenCaptureSourceType::screen, QString(), {start}, true},
        {"a window", true, {}, true, false, false, rtc::ScreenCaptureSourceType::window, QString(), {start}, true},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Captures, joins, toasts and messages must start empty for each case, so the fixture is
        // rebuilt.
        TearDown();
        SetUp();
        withEngine();
        // The size of an answered call. The cases that fail have to leave it untouched.
        manager->setSize(QSize(618, 444));
        logic->state.isConnected.setValue(entry.connected);
        logic->state.shareUidList.assign(entry.shares);
        answers[start] = entry.granted;
        dialogs.cancelSource = entry.cancel;
        QList<rtc::ScreenCaptureSourceInfo> sources;
        if (!entry.noSources) {
            sources = rtc::FixedCaptureSourceProvider::sampleSources();
            if (entry.source) {
                // The prepared dialog picks the first listed source, so putting one of the wanted
                // kind in front decides what is shared.
                sources.prepend(sampleOf(*entry.source));
            }
        }
        rtc::LoopbackHub::instance().setCaptureSources(sources);

        await(logic->onScreenShareTap());
        settle();

        EXPECT_EQ(toasts, entry.toast.isEmpty() ? QStringList() : QStringList{entry.toast});
        EXPECT_EQ(methods(), entry.methods);
        if (const MainCall* asked = lastCall(start)) {
            EXPECT_EQ(asked->arguments.value(QStringLiteral("userId")).toLongLong(), kOwnId);
            EXPECT_EQ(asked->arguments.value(QStringLiteral("channelName")).toString(), kChannel);
        }
        EXPECT_EQ(logic->state.isSharing.value(), entry.sharing);
        if (!entry.sharing) {
            EXPECT_TRUE(captures.empty());
            EXPECT_EQ(manager->size(), QSize(618, 444));
            continue;
        }
        EXPECT_EQ(manager->size(), QSize(1229, 807));
        EXPECT_EQ(manager->position(), QPoint(80, 80));
        // An empty optional is unequal to any value, so a case without a source would count as not
        // being a screen.
        const bool screen = entry.source == rtc::ScreenCaptureSourceType::screen;
        EXPECT_TRUE(engine()->callNames().contains(screen ? QStringLiteral("startScreenCaptureByDisplayId")
                                                          : QStringLiteral("startScreenCaptureByWindowId")));
        ASSERT_EQ(captures.size(), 1U);
        EXPECT_EQ(captures[0].region, (rtc::Rectangle{0, 0, 1660, 1200}));
        EXPECT_EQ(captures[0].parameters.dimensions, QSize(1280, 720));
        EXPECT_EQ(captures[0].parameters.frameRate, 15);
        // The bitrate depends on the kind of source: 1000 for a screen and 0 for a window. Size
        // and frame rate are the same for both.
        EXPECT_EQ(captures[0].parameters.bitrate, screen ? 1000 : 0);
        EXPECT_TRUE(captures[0].parameters.captureMouseCursor);
        ASSERT_EQ(joins.size(), 1U);
        // The share joins as a second participant with the random id. It publishes the screen and
        // subscribes to nothing, since the main connection already receives the others.
        EXPECT_EQ(joins[0].connection, (rtc::RtcConnection{kChannel, kOwnRandomId}));
        EXPECT_EQ(joins[0].options.publishScreenTrack, true);
        EXPECT_EQ(joins[0].options.autoSubscribeAudio, false);
        EXPECT_EQ(joins[0].options.autoSubscribeVideo, false);
        EXPECT_EQ(joins[0].options.clientRoleType, rtc::ClientRoleType::broadcaster);
        EXPECT_EQ(dialogs.sourcePicks, 1);
    }
}

// The same button stops a running share, but asks first. The first round declines and must change
// nothing; the second agrees.
TEST_F(CallWindowTest, StoppingAShareGoesBackToTheCallSizeAndRemovesOnlyTheOwnShare)
{
    withEngine();
    logic->state.isConnected.setValue(true);
    logic->state.isSharing.setValue(true);
    logic->state.shareUidList.assign({kAnnRandomId, kOwnRandomId});
    manager->setSize(QSize(1229, 807));
    manager->setPosition(QPoint(80, 80));
    dialogs.stop = false;
    await(logic->onScreenShareTap());
    settle();
    EXPECT_TRUE(logic->state.isSharing.value());
    EXPECT_TRUE(mainCalls.empty());

    dialogs.stop = true;
    await(logic->onScreenShareTap());
    // Agreeing starts work that may finish after the tap itself, so the flag is waited for before
    // the rest is compared.
    EXPECT_TRUE(waitUntil([&] { return !logic->state.isSharing.value(); }));
    EXPECT_EQ(methods(), QStringList{QStringLiteral("stopShareScreen")});
    // The share's size of 1229 by 807 goes back to 618 by 434, and the window to its place in the
    // call.
    EXPECT_EQ(manager->size(), QSize(618, 434));
    EXPECT_EQ(manager->position(), QPoint(444, 300));
    EXPECT_EQ(logic->state.shareUidList.value(), QList<qint64>{kAnnRandomId});
    // The share's connection is left first, and the capture is stopped after that.
    EXPECT_EQ(engineCallsFrom(QStringLiteral("leaveChannelEx")),
              (QStringList{QStringLiteral("leaveChannelEx"), QStringLiteral("stopScreenCapture")}));
}

// Without an engine, joining does nothing. Sharing still asks the main window, then ends with the
// toast for missing sources, as there is no engine to list them.
TEST_F(CallWindowTest, WithoutAnEngineEveryEngineStepIsSkipped)
{
    await(logic->joinChannelEx());
    logic->state.isConnected.setValue(true);
    await(logic->onScreenShareTap());
    EXPECT_TRUE(engines.empty());
    EXPECT_EQ(methods(), QStringList{QStringLiteral("startShareScreen")});
    EXPECT_EQ(toasts, QStringList{text("no_screen_share")});
}

// The window facility.

TEST(MultiWindowFacility, CallsReachTheTargetsHandlerQueuedWithTheCallersId)
{
    platform::MultiWindow& family = platform::MultiWindow::instance();
    // The facility is one shared object, so earlier tests may have left windows in it. After the
    // reset the ids start at 1 again.
    family.reset();
    // The factory keeps the id and the JSON text as properties of the root widget, where the test
    // can read back what it was given.
    family.setRootFactory([](qint64 id, const QString& json) -> QWidget* {
        auto* root = new QWidget;
        root->setProperty("id", id);
        root->setProperty("json", json);
        return root;
    });
    const qint64 first = family.createWindow(QStringLiteral("{\"type\":\"voice_call\"}"));
    const qint64 second = family.createWindow(QStringLiteral("{}"));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(family.window(first)->property("json").toString(), QStringLiteral("{\"type\":\"voice_call\"}"));
    ASSERT_TRUE(family.windowManager(first));

    bool inside = false;
    qint64 caller = -1;
    // The handler is a coroutine that records who called and joins method and argument, so "echo"
    // and "!" give "echo!". The referenced variables have to outlive the handler's last run.
    family.setMethodHandler(second, [&](QString method, QVariant arguments, qint64 from) -> QCoro::Task<QVariant> {
        inside = true;
        caller = from;
        co_return method + arguments.toString();
    });
    // The call is held without being awaited, which makes it possible to see that the handler has
    // not run yet.
    auto call = family.invokeMethod(first, second, QStringLiteral("echo"), QStringLiteral("!"));
    EXPECT_FALSE(inside); // delivered on a later turn
    EXPECT_EQ(testing_support::await(std::move(call)).toString(), QStringLiteral("echo!"));
    EXPECT_EQ(caller, first);

    bool failed = false;
    try {
        // The first window never got a handler, so awaiting a call to it has to throw.
        testing_support::await(family.invokeMethod(second, first, QStringLiteral("echo")));
    } catch (const platform::MultiWindowError&) {
        failed = true;
    }
    EXPECT_TRUE(failed);

    // A closed window forgets its handler.
    family.window(second)->close();
    // Closing finishes on a later turn of the event loop, so it is given a moment before the
    // window and its handler are looked up.
    testing_support::spin(std::chrono::milliseconds(20));
    EXPECT_FALSE(family.window(second));
    EXPECT_FALSE(family.hasMethodHandler(second));
    // Leaves the shared object empty. The factory is dropped too, so it cannot serve the tests
    // that follow.
    family.reset();
    family.setRootFactory({});
}

// Uses the manager on a plain widget that the window facility did not create.
TEST(WindowManagerOfAnyWindow, RoundsFractionalSizesAndSetsItsButtons)
{
    QWidget window;
    platform::WindowManager manager(&window);
    // Widgets have whole pixel sizes, so 289.33 becomes 289.
    manager.setSize(QSizeF(412, 289.33));
    EXPECT_EQ(window.size(), QSize(412, 289));
    manager.setPosition(QPoint(580, 350));
    EXPECT_EQ(manager.position(), QPoint(580, 350));
    manager.setResizable(false);
    EXPECT_FALSE(manager.isResizable());
    manager.setResizable(true);
    EXPECT_TRUE(manager.isResizable());
    manager.setClosable(false);
    manager.setMinimizable(true);
    EXPECT_FALSE(manager.isClosable());
    EXPECT_TRUE(manager.isMinimizable());
    QStringList events;
    // Connected before the window is shown and closed, otherwise the closing event would be
    // missed.
    QObject::connect(&manager, &platform::WindowManager::windowEvent, [&](const QString& name) { events << name; });
    window.show();
    // The window was made not closable above, yet closing it from code still has to work. The
    // event is expected as soon as the call returns.
    manager.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(events.contains(QStringLiteral("closed")));
}

} // namespace
} // namespace call_window_test
