/*
 * Follows a screen share from the request to the server through the choice of a source and the
 * capture to a second connection in the same channel, and back again. The server's grant comes
 * first and counts from then on, so each later failure, a closed picker, no source or a failed
 * capture, has to be answered with an end request. The tests compare the engine's calls and the
 * server's requests with the room's list of shares and its sharing flags. Shares of other members
 * enter through the hub and touch the same list.
 */
#include "tests/calls/video_room_fixture.h"

namespace calls_test {
namespace {

using testing_support::await;

// A missing value becomes a JSON null under its key, not a missing key, so the last refusal case
// tests an answer with both keys present and empty.
Json shareAnswer(std::optional<bool> bol, std::optional<qint64> user)
{
    Json data = Json::object();
    data["bol"] = bol ? Json(*bol) : Json();
    data["user_id"] = user ? Json(*user) : Json();
    return data;
}

// A joined call that Ann has entered, so the share button works.
class RoomShare : public VideoRoomTest {
protected:
    // A grant needs both parts: bol is true and user_id is the user's own. With true and Ann's id
    // the room does not start a share.
    void granted() { server.on(kShareStartPath, ApiAnswer::success(shareAnswer(true, kOwnId))); }
    // Starts at the question for the sources, which leaves the calls of the voice start out. It
    // reads to the end of the record, so anything the room does later is in it too.
    QStringList shareCalls() const { return callsFrom(*engine(), QStringLiteral("getScreenCaptureSources")); }
    // The share is a connection of its own in the same channel: voice joins with the user's id,
    // the share with the random id, and only the latter is looked for here.
    bool shareJoined() const
    {
        return engine()->connections().contains(rtc::RtcConnection{kEngineChannel, kOwnRandomId});
    }
};

// Granted: the sources, the capture of the first (a screen) with the room's parameters, then the share
// connection; every room, this one included, lists the share, here as the user's own.
TEST_F(RoomShare, AGrantedShareCapturesJoinsAndIsListedAsTheUsersOwn)
{
    app::VideoRoomLogic& room = inCall();
    granted();
    room.getIsCapturedOnPC();
    ASSERT_TRUE(waitUntil([&] { return shareJoined(); }));
    settle();
    EXPECT_EQ(server.requestsTo(kShareStartPath)[0].json(), Json({{"channel_name", kEngineChannel.toStdString()}}));
    // The room page binds the listed share's video last.
    EXPECT_EQ(shareCalls(), (QStringList{"getScreenCaptureSources", "startScreenCaptureByDisplayId", "joinChannelEx",
                                         "setupRemoteVideoEx"}));
    const QList<rtc::LoopbackCall>& calls = engine()->calls();
    const qsizetype sources = engine()->callNames().indexOf(QStringLiteral("getScreenCaptureSources"));
    EXPECT_EQ(calls.at(sources).arguments, QStringLiteral("1061x663 1061x663 true"));
    // Two places after the sources comes the join, as in the list above. Its user id is 50000007,
    // where the voice connection of the same channel has 7.
    EXPECT_EQ(calls.at(sources + 2).arguments, QStringLiteral("chpeer0777:50000007"));
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0].region, rtc::Rectangle{});
    EXPECT_EQ(captures[0].parameters.dimensions, QSize(2560, 1440));
    EXPECT_EQ(captures[0].parameters.frameRate, 60);
    EXPECT_EQ(captures[0].parameters.bitrate, 0);
    EXPECT_TRUE(captures[0].parameters.captureMouseCursor);
    EXPECT_EQ(pickers.sourcePicks, 1);
    auto& picker = framework::find<app::ScreenSharingLogic>();
    EXPECT_EQ(picker.sources.size(), rtc::FixedCaptureSourceProvider::sampleSources().size());
    ASSERT_TRUE(picker.selectedScreenCaptureSourceInfo.value().has_value());
    EXPECT_EQ(picker.selectedScreenCaptureSourceInfo.value()->sourceId, picker.sources.at(0).sourceId);
    // The picker has let go of the engine by the time the share runs.
    EXPECT_EQ(picker.engineEx, nullptr);

    // The share comes back to the room like that of any member, and its random id marks it as the
    // user's own: it is listed as "Me" and must not set the remote flag.
    EXPECT_TRUE(room.state.isSharingScreen.value());
    EXPECT_FALSE(room.state.isRemoteSharing.value());
    ASSERT_EQ(room.state.screenShares.size(), 1);
    EXPECT_EQ(room.state.screenShares.at(0), (app::ScreenShareModel{kOwnRandomId, QStringLiteral("Me"), QStringLiteral("7")}));
    EXPECT_TRUE(toasts.contains(QStringLiteral("You started sharing the screen")));

    // The stop: the server confirms, the capture stops, the share connection leaves.
    server.on(kShareEndPath, ApiAnswer::success(shareAnswer(true, kOwnId)));
    // The same call works as a switch: while the user shares, it ends the share instead of asking
    // for a new one.
    room.getIsCapturedOnPC();
    ASSERT_TRUE(waitUntil([&] { return !shareJoined(); }));
    settle();
    EXPECT_EQ(callsFrom(*engine(), QStringLiteral("stopScreenCapture")),
              (QStringList{"stopScreenCapture", "leaveChannelEx"}));
    EXPECT_FALSE(room.state.isSharingScreen.value());
    EXPECT_TRUE(room.state.screenShares.isEmpty());
    EXPECT_FALSE(engine()->isCapturing());
}

TEST_F(RoomShare, TheServersRefusalsAreToldAndCaptureNothing)
{
    app::VideoRoomLogic& room = inCall();
    // The two fields are read together. With bol false, user 0 means there is no such room, and
    // another user's id means the limit is reached, the one refusal here that also stops a
    // capture. True with Ann's id, or two nulls, does nothing and says nothing.
    struct Case {
        std::optional<bool> bol;
        std::optional<qint64> user;
        QString toast;
        bool stopsCapture;
    };
    const Case cases[] = {
        {false, 0, QStringLiteral("The room does not exist"), false},
        {false, kAnnId, QStringLiteral("The maximum number of screen shares has been reached"), true},
        {true, kAnnId, QString(), false},
        {std::nullopt, std::nullopt, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(shareAnswer(c.bol, c.user).dump());
        toasts.clear();
        // The engine is the same for all cases, so the calls made before this one are cut off by
        // their number; otherwise the stop of the second case would show in the third.
        const qsizetype before = engine()->calls().size();
        server.on(kShareStartPath, ApiAnswer::success(shareAnswer(c.bol, c.user)));
        await(room.requestShareScreen());
        settle();
        // The toasts are compared as a whole, so the silent cases fail on any message at all.
        EXPECT_EQ(toasts, c.toast.isEmpty() ? QStringList() : QStringList{c.toast});
        const QStringList after = engine()->callNames().mid(before);
        EXPECT_EQ(after.contains(QStringLiteral("stopScreenCapture")), c.stopsCapture);
        EXPECT_FALSE(after.contains(QStringLiteral("getScreenCaptureSources")));
        EXPECT_FALSE(room.state.isSharingScreen.value());
    }
    // A failed request: its message, and any capture stopped.
    toasts.clear();
    server.on(kShareStartPath, ApiAnswer::failure(7, QStringLiteral("share refused")));
    await(room.requestShareScreen());
    EXPECT_EQ(toasts, QStringList{QStringLiteral("share refused")});
    EXPECT_EQ(engine()->callNames().last(), QStringLiteral("stopScreenCapture"));
}

TEST_F(RoomShare, ShareIsRefusedBeforeAnyoneJoined)
{
    // joinedCall() gives a room whose engine has joined while nobody else is there; inCall() adds
    // Ann. The refusal comes before the server is asked, so there is no grant to give back.
    app::VideoRoomLogic& room = joinedCall();
    room.getIsCapturedOnPC();
    settle();
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Not in a call yet, please try again later")});
    EXPECT_TRUE(server.requestsTo(kShareStartPath).isEmpty());
}

TEST_F(RoomShare, AClosedPickerTellsTheServerTheShareEnded)
{
    app::VideoRoomLogic& room = inCall();
    granted();
    // The picker closes without a source after the grant has been given. The sources were asked
    // for, but no capture and no second connection may follow.
    pickers.cancelSource = true;
    room.getIsCapturedOnPC();
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kShareEndPath).size() == 1; }));
    settle();
    EXPECT_EQ(shareCalls(), QStringList{QStringLiteral("getScreenCaptureSources")});
    EXPECT_FALSE(room.state.isSharingScreen.value());
}

// Once the server granted the share it counts it: a capture that fails afterwards must give it back, or
// every later request meets the limit.
TEST_F(RoomShare, ACaptureFailingAfterTheGrantFreesTheShare)
{
    app::VideoRoomLogic& room = inCall();
    granted();
    // Fails one capture only, so the second try below runs through without any change to the
    // setup.
    rtc::LoopbackHub::instance().failNextCapture();
    room.getIsCapturedOnPC();
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kShareEndPath).size() == 1; }));
    settle();
    EXPECT_FALSE(room.state.isSharingScreen.value());
    EXPECT_FALSE(shareJoined());
    EXPECT_FALSE(engine()->isCapturing());
    EXPECT_TRUE(room.state.screenShares.isEmpty());

    // The next try is granted and runs.
    room.getIsCapturedOnPC();
    ASSERT_TRUE(waitUntil([&] { return shareJoined(); }));
    settle();
    EXPECT_TRUE(room.state.isSharingScreen.value());
    // Still one end request, the one for the failed try: the share that now runs has not been
    // given back.
    EXPECT_EQ(server.requestsTo(kShareEndPath).size(), 1);
}

TEST_F(RoomShare, NoSourceToShareIsToldAndFreesTheShare)
{
    app::VideoRoomLogic& room = inCall();
    granted();
    // With an empty list the picker is not opened at all, yet the grant was already given and has
    // to be returned.
    rtc::LoopbackHub::instance().setCaptureSources({});
    room.getIsCapturedOnPC();
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kShareEndPath).size() == 1; }));
    EXPECT_TRUE(toasts.contains(QStringLiteral("There is no screen or window to share")));
    EXPECT_EQ(pickers.sourcePicks, 0);
}

// Another member's share: listed with the sharer's name once the list names the sharer; a second share while
// one is listed only marks the remote sharing; the quit of the last one clears the share modes.
TEST_F(RoomShare, OthersSharesAreListedOnceAndTheLastQuitClearsTheModes)
{
    app::VideoRoomLogic& room = inCall();
    rtc::LoopbackHub& hub = rtc::LoopbackHub::instance();
    // The third argument makes the remote a share and not a member. Her random id is in the
    // participants' list, which is where the name in the toast comes from.
    hub.addRemote(kEngineChannel, kAnnRandomId, true);
    settle();
    ASSERT_EQ(room.state.screenShares.size(), 1);
    EXPECT_EQ(room.state.screenShares.at(0).nickName, QStringLiteral("Ann"));
    EXPECT_TRUE(room.state.isRemoteSharing.value());
    EXPECT_TRUE(toasts.contains(QStringLiteral("Ann started sharing the screen")));
    hub.addRemote(kEngineChannel, 60000009, true);
    settle();
    EXPECT_EQ(room.state.screenShares.size(), 1);
    // Set by hand so that the quit has a full-screen mode to clear.
    room.state.isFullScreen.setValue(true);

    toasts.clear();
    // Ann's share is the one listed, so its quit empties the list and with it both modes fall.
    hub.removeRemote(kAnnRandomId);
    settle();
    EXPECT_TRUE(room.state.screenShares.isEmpty());
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Ann stopped sharing the screen")});
    EXPECT_FALSE(room.state.isFullScreen.value());
    EXPECT_FALSE(room.state.isRemoteSharing.value());
    EXPECT_TRUE(room.state.noticeText.value().isEmpty()) << "a share's quit is no member leaving";
}

TEST_F(RoomShare, LeavingWhileSharingEndsTheShareFirst)
{
    app::VideoRoomLogic& room = inCall();
    granted();
    room.getIsCapturedOnPC();
    ASSERT_TRUE(waitUntil([&] { return shareJoined(); }));
    settle();
    // The end answer must be ready before the leave, because the leave first waits for the share
    // to end.
    server.on(kShareEndPath, ApiAnswer::success(shareAnswer(true, kOwnId)));
    await(room.requestLeaveRoom());
    ASSERT_TRUE(waitUntil([&] { return !framework::Registry::instance().isRegistered<app::VideoRoomLogic>(); }));
    const QList<fakes::ApiRequest>& requests = server.requests();
    qsizetype end = -1;
    qsizetype leave = -1;
    for (qsizetype i = 0; i < requests.size(); ++i) {
        if (requests[i].path == kShareEndPath) {
            end = i;
        } else if (requests[i].path == kLeavePath) {
            leave = i;
        }
    }
    // Both positions start at -1. Once the end is known to be 0 or more, the comparison below also
    // fails when no leave was sent, because -1 is not greater than it.
    ASSERT_GE(end, 0);
    EXPECT_LT(end, leave);
    EXPECT_TRUE(engine()->isReleased());
}

} // namespace
} // namespace calls_test
