/*
 * Drives a joined voice room through a table of RTC channel situations and checks what the room
 * then shows, plays, logs and asks of the server. A single parameterised test places the call,
 * notes how many list requests were already made, and runs the two halves of a table entry, first
 * the event and then the check. Most events enter through the loopback hub, while a few call the
 * room's handlers directly. Delays are tested on the fixture's virtual clock, so the cases can sit
 * exactly on a time limit. A separate test feeds volume reports straight into the room to pin the
 * choice of the speaking member.
 */
#include "tests/calls/video_room_fixture.h"

#include <QRegularExpression>

#include <functional>

namespace calls_test {
namespace {

using testing_support::await;

// Declared ahead because the function types in EventCase name it, while the class itself needs
// EventCase as its parameter type.
class RoomEvents;

// One RTC situation: what happens in the channel and what the room then shows. The room is a placed call
// whose engine has joined, with the user and Ann (id 8, not yet in the channel) listed.
struct EventCase {
    const char* name;
    std::function<void(RoomEvents&, app::VideoRoomLogic&)> happen;
    // Gets no room reference, since some events destroy the room; a check looks it up again
    // through the fixture.
    std::function<void(RoomEvents&)> check;
};

class RoomEvents : public VideoRoomTest, public ::testing::WithParamInterface<EventCase> {
public:
    rtc::LoopbackHub& hub() { return rtc::LoopbackHub::instance(); }
    int listRequests() const { return int(server.requestsTo(kUserListPath).size()); }
    // The call counts as over once the room is gone from the registry.
    bool ended() const { return !framework::Registry::instance().isRegistered<app::VideoRoomLogic>(); }
    // The list puts the user first and Ann second, so this holds only while the room exists and
    // both entries are listed.
    const app::ChatUserModel& ann() const { return room()->state.userList.at(1); }
    void annJoins()
    {
        hub().addRemote(kEngineChannel, kAnnId);
        settle();
    }
    // Moves virtual time first and then spins the real event loop, so that whatever the due timers
    // queued has run before the caller looks.
    void advance(int ms)
    {
        clock.advance(std::chrono::milliseconds(ms));
        settle();
    }

    // The list request reaches the fake over the loopback, a few turns of the loop after it was sent.
    bool listAskedOnceMore() const
    {
        // The result of the wait is not needed: on a timeout the count is unchanged and the
        // comparison fails. With 2 requests before, 3 gives true, while 2 or 4 gives false.
        waitUntil([this] { return listRequests() > requestsBefore; });
        return listRequests() == requestsBefore + 1;
    }

    // An event that fetches the list itself must add its own request here, or the later comparison
    // counts it too.
    int requestsBefore = 0;
};

TEST_P(RoomEvents, TheRoomFollowsTheChannel)
{
    app::VideoRoomLogic& room = joinedCall();
    // Taken after joining, because joining already fetches the list.
    requestsBefore = listRequests();
    GetParam().happen(*this, room);
    GetParam().check(*this);
}

const QString kAnnLeft = QStringLiteral("Ann left the room");

const EventCase kEventCases[] = {
    {"a remote member joining connects the call and fetches the list",
     [](RoomEvents& t, app::VideoRoomLogic&) { t.annJoins(); },
     [](RoomEvents& t) {
         EXPECT_TRUE(t.room()->state.isInCall.value());
         EXPECT_TRUE(t.listAskedOnceMore());
         EXPECT_TRUE(t.room()->state.screenShares.isEmpty());
     }},
    {"a quit gives the hang-up sound and the notice for 2 s",
     [](RoomEvents& t, app::VideoRoomLogic&) {
         t.annJoins();
         t.hub().removeRemote(kAnnId, rtc::UserOfflineReasonType::quit);
         t.settle();
     },
     [](RoomEvents& t) {
         EXPECT_EQ(t.hangUpSounds(), 1);
         EXPECT_EQ(t.room()->state.noticeText.value(), kAnnLeft);
         EXPECT_EQ(t.room()->getSubTitle(), kAnnLeft);
         // The pair 1999 and 1 pins the limit: the notice is still there at 1999 ms and gone at
         // 2000 ms.
         t.advance(1999);
         EXPECT_EQ(t.room()->state.noticeText.value(), kAnnLeft);
         t.advance(1);
         EXPECT_TRUE(t.room()->state.noticeText.value().isEmpty());
         EXPECT_FALSE(t.ended());
     }},
    {"a newer notice lasts its own 2 s",
     [](RoomEvents& t, app::VideoRoomLogic& room) {
         room.onUserExit(QStringLiteral("first"));
         t.advance(1500);
         room.onUserExit(QStringLiteral("second"));
     },
     [](RoomEvents& t) {
         // The second notice came at 1500 ms, so this looks at 2500 ms, past the 2000 ms at which
         // the first one's time ran out. The next step reaches 3500 ms, the end of the second
         // one's own 2 s.
         t.advance(1000);
         EXPECT_EQ(t.room()->state.noticeText.value(), QStringLiteral("second"));
         t.advance(1000);
         EXPECT_TRUE(t.room()->state.noticeText.value().isEmpty());
     }},
    {"a drop keeps the entry, not joined, until the next list",
     [](RoomEvents& t, app::VideoRoomLogic&) {
         t.annJoins();
         // Holding the answer keeps the fetch caused by the drop open, so the check can see the
         // entry before a new list replaces it.
         t.server.on(kUserListPath, ApiAnswer::hold());
         t.hub().removeRemote(kAnnId, rtc::UserOfflineReasonType::dropped);
         ASSERT_TRUE(waitUntil([&] { return t.server.heldCount() == 1; }));
     },
     [](RoomEvents& t) {
         ASSERT_EQ(t.room()->state.userList.size(), 2);
         EXPECT_FALSE(t.ann().isJoin);
         EXPECT_EQ(t.hangUpSounds(), 0);
         // The new list names the user alone, and only now does Ann's entry go.
         t.server.releaseHeld(ApiAnswer::success(
             Json{{"list", Json::array({member(kOwnId, "Me", kOwnUuid, kOwnRandomId)})}}));
         ASSERT_TRUE(waitUntil([&] { return t.room()->state.userList.size() == 1; }));
     }},
    {"statistics that disagree with the list fetch it once, 3 s later",
     [](RoomEvents& t, app::VideoRoomLogic&) {
         t.hub().tickStats(); // the user alone against a list of two
         t.settle();
         // A second report before the delay has run out must not lead to a second fetch.
         t.hub().tickStats();
         t.settle();
     },
     [](RoomEvents& t) {
         EXPECT_TRUE(t.console.contains(QStringLiteral("当前房间人数1")));
         // Settling does not move the virtual clock, so the 3 s are still whole here: nothing is
         // asked at 2999 ms, and one request goes out at 3000 ms.
         t.advance(2999);
         EXPECT_EQ(t.listRequests(), t.requestsBefore);
         t.advance(1);
         EXPECT_TRUE(t.listAskedOnceMore());
         EXPECT_FALSE(t.ended());
     }},
    {"statistics of the user alone with an empty list end the call",
     [](RoomEvents& t, app::VideoRoomLogic& room) {
         t.listIs(Json::array());
         // The room must hold the empty list before the statistics arrive, because the two
         // together end the call.
         await(room.getUserList());
         t.hub().tickStats();
     },
     [](RoomEvents& t) {
         ASSERT_TRUE(waitUntil([&] { return t.ended(); }));
         EXPECT_TRUE(t.engine()->isReleased());
         EXPECT_TRUE(t.server.requestsTo(kLeavePath).isEmpty()) << "the server closed the room already";
     }},
    {"an RTC error leaves through the server and ends the call",
     [](RoomEvents& t, app::VideoRoomLogic&) { t.hub().injectError(-1, QStringLiteral("lost")); },
     [](RoomEvents& t) {
         ASSERT_TRUE(waitUntil([&] { return t.ended(); }));
         EXPECT_EQ(t.server.requestsTo(kLeavePath).size(), 1);
         EXPECT_TRUE(t.toasts.contains(QStringLiteral("Call failed")));
         EXPECT_TRUE(t.console.contains(QStringLiteral("the error is: -1")));
         EXPECT_EQ(t.hangUpSounds(), 1);
     }},
    {"an unlisted uid of 8 digits is a share connection",
     [](RoomEvents& t, app::VideoRoomLogic&) {
         // The joined list holds ids 7 and 8 only, so this uid matches no member.
         t.hub().addRemote(kEngineChannel, 12345678);
         t.settle();
     },
     [](RoomEvents& t) {
         ASSERT_EQ(t.room()->state.screenShares.size(), 1);
         EXPECT_EQ(t.room()->state.screenShares.at(0).uid, 12345678);
         EXPECT_TRUE(t.room()->state.isRemoteSharing.value());
         EXPECT_EQ(t.listRequests(), t.requestsBefore) << "decided before any list";
     }},
    {"a listed member whose id has 8 digits is a member",
     [](RoomEvents& t, app::VideoRoomLogic& room) {
         t.listIs(Json::array({member(kOwnId, "Me", kOwnUuid, kOwnRandomId),
                               member(12345678, "Cy", QStringLiteral("cy-uuid"), 50012345)}));
         // Fetched before the uid joins, so the room already knows it as a member and the listing
         // outweighs the 8 digits.
         await(room.getUserList());
         // Accounts for the fetch just awaited, leaving the check to count only the one that the
         // join causes.
         t.requestsBefore += 1;
         t.hub().addRemote(kEngineChannel, 12345678);
         t.settle();
     },
     [](RoomEvents& t) {
         EXPECT_TRUE(t.room()->state.screenShares.isEmpty());
         EXPECT_FALSE(t.room()->state.isRemoteSharing.value());
         EXPECT_TRUE(t.room()->state.isInCall.value());
         EXPECT_TRUE(t.listAskedOnceMore());
     }},
    {"a member's audio report marks the entry",
     [](RoomEvents& t, app::VideoRoomLogic&) {
         t.annJoins();
         t.hub().muteRemote(kAnnId, false);
         t.settle();
     },
     [](RoomEvents& t) { EXPECT_FALSE(t.ann().isMute); }},
    {"the loudest speaker above 10 is the speaking member",
     [](RoomEvents& t, app::VideoRoomLogic&) {
         t.annJoins();
         t.hub().setVolume(kAnnId, 40);
         // A volume of 10 lies on the threshold and does not count, which leaves Ann at 40.
         t.hub().setVolume(kOwnId, 10);
         t.advance(255);
     },
     [](RoomEvents& t) {
         ASSERT_TRUE(t.room()->state.speakingUser.value().has_value());
         EXPECT_EQ(t.room()->state.speakingUser.value()->userId, QString::number(kAnnId));
     }},
};

INSTANTIATE_TEST_SUITE_P(Channel, RoomEvents, ::testing::ValuesIn(kEventCases),
                         [](const ::testing::TestParamInfo<EventCase>& caseInfo) {
                             // Test names may hold only letters, digits and underscores, so "a
                             // newer notice lasts its own 2 s" becomes
                             // "a_newer_notice_lasts_its_own_2_s". Two entries must not end up
                             // with the same name.
                             QString name = QString::fromLatin1(caseInfo.param.name);
                             name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
                             return name.toStdString();
                         });

// The volume rule as written: nothing at or below 10, a tie goes to the later speaker, one member or none
// listens to nobody.
TEST_F(VideoRoomTest, TheSpeakingMemberIsTheLoudestAboveTenWithALaterTieWinning)
{
    listIs(Json::array({member(kOwnId, "Me", kOwnUuid, kOwnRandomId), member(kAnnId, "Ann", QStringLiteral("ann-uuid"), 1),
                        member(kBeaId, "Bea", QStringLiteral("bea-uuid"), 2)}));
    app::VideoRoomLogic& room = openPlacedCall();
    await(room.getUserList());
    const rtc::RtcConnection voice{kEngineChannel, kOwnId};
    using Speakers = QList<rtc::AudioVolumeInfo>;
    // Ann at exactly 10 shows that the limit itself is excluded.
    room.onAudioVolumeIndication(voice, Speakers{{kAnnId, 10, 0}, {kBeaId, 5, 0}}, 2, 10);
    EXPECT_FALSE(room.state.speakingUser.value().has_value());
    // Both reach 30, and Bea comes after Ann in the report.
    room.onAudioVolumeIndication(voice, Speakers{{kAnnId, 30, 1}, {kBeaId, 30, 1}}, 2, 30);
    ASSERT_TRUE(room.state.speakingUser.value().has_value());
    EXPECT_EQ(room.state.speakingUser.value()->nickName, QStringLiteral("Bea"));
    // Uid 12345 is the loudest at 200 but is not in the list. The room does not fall back to Ann
    // at 80; the earlier speaker stays.
    room.onAudioVolumeIndication(voice, Speakers{{kAnnId, 80, 1}, {12345, 200, 1}}, 2, 200);
    EXPECT_EQ(room.state.speakingUser.value()->nickName, QStringLiteral("Bea")) << "the loudest is nobody listed";
    // With one member left, even a volume of 90 changes nothing, and the last speaker is kept
    // although Bea is no longer listed.
    room.state.userList.assign({room.state.userList.at(0)});
    room.onAudioVolumeIndication(voice, Speakers{{kOwnId, 90, 1}}, 1, 90);
    EXPECT_EQ(room.state.speakingUser.value()->nickName, QStringLiteral("Bea"));
}

} // namespace
} // namespace calls_test
