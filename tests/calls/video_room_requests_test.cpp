/*
 * Checks what a room sends to the server, tells the user's other devices and asks of the engine,
 * by calling the room's methods directly and reading back the recorded traffic. Tests await an
 * operation or start it, wait for the request or state it leads to, then compare bodies, toasts,
 * log lines and engine calls. The fixture's fake server, pickers, sensor and signal list stand in
 * for the outside, so answers can be held back or made to fail. Absence is checked after settle(),
 * which gives a stray request or signal the time to show up.
 */
#include "tests/calls/video_room_fixture.h"

#include "framework/task.h"

namespace calls_test {
namespace {

using testing_support::await;

// The parameter is true for a group call and false for a one-to-one call.
class RoomRequests : public VideoRoomTest, public ::testing::WithParamInterface<bool> {
};

// An index past the recorded requests gives a null Json, which a comparison reports as a mismatch.
// Callers that read a field with at() wait for the request first, since a null value has no
// fields.
Json bodyOf(const fakes::FakeApiServer& server, const QString& path, int index = 0)
{
    const QList<fakes::ApiRequest> requests = server.requestsTo(path);
    return index < requests.size() ? requests[index].json() : Json();
}

// What the room sends for a group call and for a one-to-one call: the member list, both microphone
// operations, the invitation of two people in the order chosen, and the leave.
TEST_P(RoomRequests, TheRoomsOperationsCarryTheirBodies)
{
    const bool group = GetParam();
    app::VideoRoomLogic& room = joinedCall(group);
    EXPECT_EQ(bodyOf(server, kUserListPath),
              Json({{"channel_name", kEngineChannel.toStdString()}, {"pageSize", 100}, {"pageNum", 0}}));

    // An id of 0 stands for the user's own microphone. Opening has no counterpart for other
    // members, so its body carries the channel alone.
    await(room.requestClosedMuteMicrophone(0));
    EXPECT_EQ(bodyOf(server, kCloseMicPath), Json({{"channel_name", kEngineChannel.toStdString()}, {"other_user_id", 0}}));
    await(room.requestEnableMuteMicrophone());
    EXPECT_EQ(bodyOf(server, kOpenMicPath), Json({{"channel_name", kEngineChannel.toStdString()}}));
    EXPECT_EQ(toasts, (QStringList{"Microphone is off", "Microphone is on"}));

    // The two invitees differ on purpose: bea has a random uid and the group flag, cy has neither.
    // The body must then show 909 with 1 for her and null with 2 for him, in the order they were
    // picked.
    app::ChatUserModel bea;
    bea.userId = QString::number(kBeaId);
    bea.randomUid = 909;
    bea.isGroupMember = true;
    app::ChatUserModel cy;
    cy.userId = QStringLiteral("10");
    pickers.invitees = QList<app::ChatUserModel>{bea, cy};
    // Any value other than 60 would do here, as it shows that inviting starts the countdown
    // afresh.
    room.state.ringCountdown = 12;
    await(room.onInviteTap());
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kInvitePath).size() == 1; }));
    EXPECT_EQ(room.state.ringCountdown, 60);
    ASSERT_EQ(pickers.inviteArguments.size(), 1);
    const QVariantMap asked = pickers.inviteArguments[0];
    EXPECT_EQ(asked.value(QStringLiteral("engineChannel")).toString(), kEngineChannel);
    EXPECT_EQ(asked.value(QStringLiteral("isGroup")).toBool(), group);
    EXPECT_EQ(asked.value(QStringLiteral("groupId")).toString(), group ? QStringLiteral("42") : QString());
    // The picker is handed the two members already in the call.
    EXPECT_EQ(asked.value(QStringLiteral("userList")).toList().size(), 2);
    // The whole body is compared, so a missing or an extra field fails too. The chat type is 1 for
    // a group and 2 otherwise.
    EXPECT_EQ(bodyOf(server, kInvitePath),
              Json({{"channel_name", kEngineChannel.toStdString()},
                    {"chat_type", group ? 1 : 2},
                    {"invite_user_list",
                     Json::array({{{"user_id", kBeaId}, {"user_random_uid", 909}, {"is_stranger", 1}},
                                  {{"user_id", 10}, {"user_random_uid", nullptr}, {"is_stranger", 2}}})}}));

    // Re-inviting Ann, the second member.
    room.reInviteUser(1);
    // The invitation from the picker is the first request on this path, so the re-invite is the
    // second and is read at index 1. It carries one person, taken from the member list.
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kInvitePath).size() == 2; }));
    EXPECT_EQ(bodyOf(server, kInvitePath, 1).at("invite_user_list"),
              Json::array({{{"user_id", kAnnId}, {"user_random_uid", kAnnRandomId}, {"is_stranger", 2}}}));

    await(room.requestLeaveRoom());
    EXPECT_EQ(bodyOf(server, kLeavePath), Json({{"channel_name", kEngineChannel.toStdString()}}));
}

INSTANTIATE_TEST_SUITE_P(GroupAndOneToOne, RoomRequests, ::testing::Bool());

// A ringing room: registered by the main pages for the invitation, with its arguments and no engine.
class RingingRoom : public VideoRoomTest {
protected:
    // No page is opened here, so the test passes the arguments to the room itself. The room has to
    // be registered first, as ended() looks for it in the registry.
    app::VideoRoomLogic& ring()
    {
        listUserAndAnn();
        framework::Registry::instance().put<app::VideoRoomLogic>(
            app::VideoRoomLogic::forInvitation(QStringLiteral("chchat0001")), {}, true);
        app::VideoRoomLogic& room = framework::find<app::VideoRoomLogic>();
        room.initializeWithArguments(roomArguments());
        return room;
    }
    bool ended() const { return !framework::Registry::instance().isRegistered<app::VideoRoomLogic>(); }
};

TEST_F(RingingRoom, AnsweringAndDecliningSendTheirOperateTypes)
{
    struct Case {
        bool answer;
        QString path;
        int operateType;
        QString told;
    };
    for (const Case& c : {Case{true, kJoinPath, 1, QStringLiteral("acceptOther")},
                          Case{false, kRefusePath, 2, QStringLiteral("rejectOther")}}) {
        SCOPED_TRACE(c.told.toStdString());
        // Both rounds run in one fixture, so the requests and signals of the first must be gone
        // before the second is counted.
        server.clearRequests();
        published.clear();
        app::VideoRoomLogic& room = ring();
        if (c.answer) {
            await(room.requestJoinRoom());
            // Answering leaves the room registered with one engine connection, while declining
            // takes it out of the registry without needing an engine.
            ASSERT_TRUE(waitUntil([&] { return engine() && engine()->connections().size() == 1; }));
            EXPECT_FALSE(ended());
        } else {
            await(room.onRejectRequest());
            ASSERT_TRUE(waitUntil([&] { return ended(); }));
        }
        EXPECT_EQ(bodyOf(server, c.path),
                  Json({{"channel_name", kEngineChannel.toStdString()}, {"operate_type", c.operateType}}));
        // The signal may go out after the request has been answered, so it is waited for. It is
        // published on the user's own channel, where his other devices learn that the call was
        // dealt with here.
        ASSERT_TRUE(waitUntil([&] { return !published.empty(); }));
        EXPECT_EQ(signalsOn(kOwnChannel), QStringList{c.told});
        // An answered call is still running and would stay registered into the next round, so it
        // is hung up first.
        if (!ended()) {
            await(room.onHangUpVideoTap());
        }
        settle();
        engines.clear();
    }
}

TEST_F(RingingRoom, ARefusalTheServerRejectsStillEndsTheCall)
{
    server.on(kRefusePath, ApiAnswer::failure(1, QStringLiteral("not in the room")));
    app::VideoRoomLogic& room = ring();
    // The failure is logged but does not hold the room back: whoever declines is rid of the call
    // whatever the server says.
    await(room.onRejectRequest());
    ASSERT_TRUE(waitUntil([&] { return ended(); }));
    EXPECT_TRUE(appLog.contains(QStringLiteral("拒接失败原因:not in the room")));
    settle();
    EXPECT_TRUE(published.empty()) << "the other devices hear nothing of a refusal the server did not take";
    EXPECT_EQ(hangUpSounds(), 1);
}

TEST_F(RingingRoom, AFailingAnswerEndsTheCallWithItsLogEntry)
{
    server.on(kJoinPath, ApiAnswer::failure(1, QStringLiteral("room closed")));
    app::VideoRoomLogic& room = ring();
    await(room.requestJoinRoom());
    ASSERT_TRUE(waitUntil([&] { return ended(); }));
    EXPECT_TRUE(appLog.contains(QStringLiteral("加入房间失败原因:room closed")));
    // An engine is made only after the server has accepted the answer, so a failed one leaves
    // nothing to release.
    EXPECT_TRUE(engines.empty());
    EXPECT_TRUE(published.empty());
}

TEST_F(VideoRoomTest, AMemberListAskedForWhileOneRunsSendsNothingAndAFailedOneKeepsTheList)
{
    app::VideoRoomLogic& room = joinedCall();
    // Joining has already fetched the list, so the test counts from here and not from zero.
    const qsizetype before = server.requestsTo(kUserListPath).size();
    server.on(kUserListPath, ApiAnswer::hold());
    // Started without awaiting, because the answer is held back and an await would not return.
    framework::startTask(room.getUserList());
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    // Returns while the first request is still held, which shows that the second call gives up at
    // once and does not queue behind it.
    await(room.getUserList());
    settle();
    EXPECT_EQ(server.requestsTo(kUserListPath).size(), before + 1);
    server.releaseHeld(ApiAnswer::failure(500, QStringLiteral("busy")));
    // The flag has to fall after a failure as well, or the room would turn down every later
    // request for the list.
    ASSERT_TRUE(waitUntil([&] { return !room.isLoadingUsers; }));
    EXPECT_EQ(room.state.userList.size(), 2) << "the list stays as it was";
    EXPECT_EQ(appLog.filter(QStringLiteral("获取获取好友列表失败:")).size(), 1) << appLog.join(QLatin1Char('\n')).toStdString();

    // The next request goes out again.
    listIs(Json::array({member(kOwnId, "Me", kOwnUuid, kOwnRandomId)}));
    await(room.getUserList());
    EXPECT_EQ(room.state.userList.size(), 1);
}

// The microphone: the user's own button toggles; another member's "mute" only turns it off, and changes
// nothing while it is off already.
TEST_F(VideoRoomTest, AMuteFromAnotherMemberOnlyEverTurnsTheMicrophoneOff)
{
    app::VideoRoomLogic& room = joinedCall();
    const auto mutes = [&] {
        return int(engine()->callNames().count(QStringLiteral("muteLocalAudioStreamEx")));
    };
    ASSERT_TRUE(room.state.isMicMuted.value());
    // Joining has muted the microphone once already, so later counts are measured against 1.
    ASSERT_EQ(mutes(), 1);

    // The false argument marks a mute that comes from another member, and the name is the one
    // shown in the toast. With the microphone off already there is no toast and no engine call.
    await(room.onMicrophoneTap(false, QStringLiteral("Ann")));
    settle();
    EXPECT_TRUE(room.state.isMicMuted.value());
    EXPECT_EQ(mutes(), 1);
    EXPECT_TRUE(toasts.isEmpty());

    await(room.onMicrophoneTap());
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(QStringLiteral("Microphone is on")); }));
    EXPECT_EQ(server.requestsTo(kOpenMicPath).size(), 1);
    EXPECT_FALSE(room.state.isMicMuted.value());
    EXPECT_FALSE(room.state.userList.at(0).isMute) << "the own entry follows";
    // The first word is the mute flag passed to the engine, so false means that sound is being
    // sent.
    EXPECT_EQ(engine()->calls().last().arguments, QStringLiteral("false chpeer0777:7"));

    // Emptied so that the list compared below holds Ann's toast alone.
    toasts.clear();
    await(room.onMicrophoneTap(false, QStringLiteral("Ann")));
    settle();
    EXPECT_TRUE(room.state.isMicMuted.value());
    EXPECT_TRUE(room.state.userList.at(0).isMute);
    EXPECT_EQ(engine()->calls().last().arguments, QStringLiteral("true chpeer0777:7"));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Ann turned your microphone off")});
    EXPECT_TRUE(server.requestsTo(kCloseMicPath).isEmpty()) << "the member's own request closed it on the server";

    await(room.onMicrophoneTap());
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kOpenMicPath).size() == 2; }));
    EXPECT_FALSE(room.state.isMicMuted.value());
    await(room.onMicrophoneTap());
    // The count of 1 also shows that Ann's mute sent no request, since this is the first close
    // that the user asked for himself.
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kCloseMicPath).size() == 1; }));
    EXPECT_EQ(bodyOf(server, kCloseMicPath).at("other_user_id"), 0);
}

// Muting another member: only a joined, unmuted one, and only with an id that is a number, so that no
// request ever reads as the user's own microphone.
TEST_F(VideoRoomTest, MutingAMemberNeedsAJoinedUnmutedMemberWithANumericId)
{
    // The fixture's members are muted unless told otherwise, so status 2 is set on those who
    // should count as open. The one named Muted keeps the default, and Away is open but has not
    // joined.
    Json ann = member(kAnnId, "Ann", QStringLiteral("ann-uuid"), kAnnRandomId);
    ann["voice_status"] = 2;
    Json noId = member(0, "Nobody", QStringLiteral("no-id-uuid"), 3);
    noId.erase("user_id");
    noId["voice_status"] = 2;
    Json textId = member(0, "Texty", QStringLiteral("text-uuid"), 4);
    textId["user_id"] = "abc";
    textId["voice_status"] = 2;
    Json muted = member(11, "Muted", QStringLiteral("muted-uuid"), 5);
    Json away = member(12, "Away", QStringLiteral("away-uuid"), 6, false);
    away["voice_status"] = 2;
    listIs(Json::array({member(kOwnId, "Me", kOwnUuid, kOwnRandomId), ann, noId, textId, muted, away}));
    app::VideoRoomLogic& room = openPlacedCall();
    await(room.getUserList());
    ASSERT_EQ(room.state.userList.size(), 6);

    struct Case {
        int index;
        bool enabled;
        bool sent;
    };
    // muteEnable() looks at joining and muting, not at the id, so members 2 and 3 are offered the
    // action. muteUser() then finds no number to send and stops with a log line, because falling
    // back to 0 would close the user's own microphone.
    for (const Case& c : {Case{1, true, true}, Case{2, true, false}, Case{3, true, false}, Case{4, false, false},
                          Case{5, false, false}}) {
        SCOPED_TRACE(room.state.userList.at(c.index).nickName.toStdString());
        server.clearRequests();
        appLog.clear();
        EXPECT_EQ(room.muteEnable(c.index), c.enabled);
        room.muteUser(c.index);
        if (c.sent) {
            ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kCloseMicPath).size() == 1; }));
        }
        // For the members who must send nothing there is no event to wait for, so the loop is
        // given time before the requests are counted.
        settle();
        const QList<fakes::ApiRequest> sent = server.requestsTo(kCloseMicPath);
        ASSERT_EQ(sent.size(), c.sent ? 1 : 0);
        if (c.sent) {
            EXPECT_EQ(sent[0].json().at("other_user_id"), kAnnId);
            EXPECT_TRUE(toasts.contains(QStringLiteral("Microphone is off")));
        } else if (c.enabled) {
            EXPECT_EQ(appLog.size(), 1) << "one log line for a member without a usable id";
        }
    }
}

TEST_F(VideoRoomTest, TheSpeakerSwitchListensToTheProximitySensorOnlyWhileOff)
{
    app::VideoRoomLogic& room = joinedCall();
    // The speaker is on when the call starts, so the first tap moves the sound to the earpiece,
    // and that is when the sensor listener is set.
    await(room.onSpeakerTap());
    EXPECT_FALSE(room.state.isSpeakerOn.value());
    EXPECT_EQ(toasts.last(), QStringLiteral("Sound switched to the earpiece"));
    EXPECT_FALSE(engine()->speakerphoneOn());
    ASSERT_TRUE(proximity.listener);
    // The listener is called by hand with the sensor's value: 1 means near and 0 means away.
    proximity.listener(1);
    EXPECT_TRUE(room.state.isNear.value());
    proximity.listener(0);
    EXPECT_FALSE(room.state.isNear.value());
    await(room.onSpeakerTap());
    EXPECT_TRUE(room.state.isSpeakerOn.value());
    EXPECT_TRUE(engine()->speakerphoneOn());
    EXPECT_EQ(toasts.last(), QStringLiteral("Sound switched to the speaker"));
    // With the speaker on the listener is gone again, so a hand over the sensor no longer changes
    // the room.
    EXPECT_FALSE(proximity.listener);
}

TEST_F(VideoRoomTest, TheSubtitleAndTheNamesFollowTheMembers)
{
    app::VideoRoomLogic& room = openPlacedCall();
    const auto entry = [](const QString& uuid, bool joined) {
        app::ChatUserModel user;
        user.uuid = uuid;
        user.nickName = uuid;
        user.isJoin = joined;
        return user;
    };
    struct Case {
        QList<app::ChatUserModel> members;
        QString subtitle;
    };
    // The count appears once somebody besides the user has joined, and it then covers the whole
    // list: with ann in and bea still ringing it says 3. A user alone or with absent members sees
    // the plain title.
    const Case cases[] = {
        {{}, QStringLiteral("Voice call")},
        {{entry(kOwnUuid, true)}, QStringLiteral("Voice call")},
        {{entry(kOwnUuid, false), entry(QStringLiteral("ann"), false)}, QStringLiteral("Voice call")},
        {{entry(kOwnUuid, false), entry(QStringLiteral("ann"), true), entry(QStringLiteral("bea"), false)},
         QStringLiteral("3 people in the call")},
    };
    for (const Case& c : cases) {
        room.state.userList.assign(c.members);
        EXPECT_EQ(room.getSubTitle(), c.subtitle);
    }
    EXPECT_EQ(room.getNickName(entry(kOwnUuid, true)), QStringLiteral("You"));
    EXPECT_EQ(room.getNickName(entry(QStringLiteral("ann"), true)), QStringLiteral("ann"));
    // These checks use the list from the last case. The own entry is marked as not joined there
    // and still gets no invite button.
    EXPECT_FALSE(room.isShowInvite(0)) << "never the user";
    EXPECT_FALSE(room.isShowInvite(1)) << "a joined member";
    EXPECT_TRUE(room.isShowInvite(2));
    EXPECT_EQ(room.imagePath(), QStringLiteral("assets/images/chat/share_screen_magnify.png"));
    room.state.isFullScreen.setValue(true);
    EXPECT_EQ(room.imagePath(), QStringLiteral("assets/images/chat/share_screen_lessen.png"));
    EXPECT_EQ(room.screenHeight(QSizeF(1280, 800)), 800);
    // A quarter turn lays the picture on its side, so the window's width of 1280 takes the place
    // of its height.
    room.state.previewRotation = 90;
    EXPECT_EQ(room.screenHeight(QSizeF(1280, 800)), 1280);
}

// Minimising closes the page and shows the bubble; the call goes on, and a tap on the bubble brings the
// page back over the same room without a second engine.
TEST_F(VideoRoomTest, MinimisingKeepsTheCallAndTheBubbleBringsThePageBack)
{
    app::VideoRoomLogic& room = joinedCall();
    // Cut to one member so that there is nobody whose speech the bubble could show.
    room.state.userList.assign({room.state.userList.at(0)});
    room.minimize();
    EXPECT_TRUE(app::FloatChatDialog::isShowing());
    EXPECT_TRUE(room.state.isMinimized.value());
    EXPECT_FALSE(room.state.speakingUser.value().has_value()) << "a single member: nobody speaks";
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/home"));
    // Lets the closed page be torn down, so that the check after it proves the room outlives the
    // page.
    settle();
    ASSERT_EQ(framework::Registry::instance().tryFind<app::VideoRoomLogic>(), &room);
    EXPECT_FALSE(engine()->isReleased());

    // With the page gone already, a second call must not go back one route further.
    room.minimize();
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/home")) << "minimised once only";

    app::FloatChatDialog::tap();
    EXPECT_FALSE(app::FloatChatDialog::isShowing());
    EXPECT_FALSE(room.state.isMinimized.value());
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/video_room"));
    settle();
    EXPECT_EQ(engines.size(), 1u);
    // Reopening the page over the running room must not join again, as a second join would be a
    // second connection for the same user.
    EXPECT_EQ(int(engine()->callNames().count(QStringLiteral("joinChannelEx"))), 1);
}

} // namespace
} // namespace calls_test
