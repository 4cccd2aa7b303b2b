/*
 * Exercises the mute switch and record loading of the friend pane and the friend page, with a fake
 * API and a fake realtime server on the other side. A test counts the fetches already made, starts
 * a controller, awaits its load and passes the earlier count to openingFetched before it checks
 * anything. A mute is then judged by its traces: the request body, the notice on the user's own
 * channel, the controller's record and its refresh signals. The failure cases check that the
 * record stays as it was.
 */
#include "chat_settings_fixture.h"

namespace {

using namespace chat_settings_test;
using app::FriendChatInfoController;
using app::PCFriendInfoRightController;

using FriendInfoTest = ChatSettingsTest;

TEST_F(FriendInfoTest, MutingAndUnmutingFromThePaneReachEveryPlaceThatShowsIt) {
    server.on(kFriendInfoPath, ApiAnswer::success(bobRecord()));
    PCFriendInfoRightController pane(*repository, QStringLiteral("peer-uuid"));
    // Read before start(), because a fetch made by the opening itself must not be part of the
    // baseline.
    const qsizetype before = server.requestsTo(kFriendInfoPath).size();
    pane.start();
    testing_support::await(pane.loadFriend());
    openingFetched(kFriendInfoPath, before);
    ASSERT_TRUE(pane.friendInfo.has_value());

    struct Step {
        bool mute;
        qint64 voice;
        bool value;
    };
    // Muting is sent as is_voice 2 with a notice value of false, unmuting as 1 with true. The
    // friend starts unmuted, so the mute has to come first for both steps to change something.
    const std::vector<Step> steps = {{true, 2, false}, {false, 1, true}};
    // Starts from what the channel already carries. Each step then asks for one message more, so
    // back() is that step's notice and not the one before it.
    std::size_t notices = realtimeServer->published(kOwnChannel).size();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.mute ? "mute" : "unmute");
        const int title = openChat->titleRefreshCounter.value();
        const bool flag = pane.refreshFlag.value();
        testing_support::await(pane.modifyFriendVoice(step.mute));
        EXPECT_EQ(bodiesTo(kFriendUpdatePath).back(), (Json{{"userId", 7}, {"friend_user_id", 12}, {"is_voice", step.voice}}));
        const Json notice = unstamped(published(kOwnChannel, ++notices).back());
        EXPECT_EQ(notice, (Json{{"mType", "extension"},
                                {"device", 3},
                                {"text", "changeFriendVoice"},
                                {"value", step.value},
                                {"friendUserId", 12}}));
        EXPECT_EQ(pane.friendInfo->isVoice, step.voice);
        // For this flag any change is the signal, whereas the title counter must rise by exactly
        // one per step.
        EXPECT_NE(pane.refreshFlag.value(), flag);
        EXPECT_EQ(openChat->titleRefreshCounter.value(), title + 1);
        EXPECT_EQ(settingsContacts.friends[kPeerChannel].isVoice, step.voice);
        drain();
    }
    // Muting takes the channel off push and unmuting puts it back. Comparing whole lists after
    // both steps also catches a second call for the same channel.
    EXPECT_EQ(push.removed, QStringList{kPeerChannel});
    EXPECT_EQ(push.added, QStringList{kPeerChannel});
}

TEST_F(FriendInfoTest, AMuteTheServerDoesNotConfirmChangesNothing) {
    server.on(kFriendInfoPath, ApiAnswer::success(bobRecord()));
    PCFriendInfoRightController pane(*repository, QStringLiteral("peer-uuid"));
    const qsizetype before = server.requestsTo(kFriendInfoPath).size();
    pane.start();
    testing_support::await(pane.loadFriend());
    openingFetched(kFriendInfoPath, before);
    ASSERT_TRUE(pane.friendInfo.has_value());
    // Stands in for the request and answers false without any server message, which leads the pane
    // to its own "Update failed" toast. The lambda captures nothing, so the coroutine depends on
    // no captured state.
    pane.voiceRequest = [](app::RepositoryImpl::Json) -> QCoro::Task<bool> { co_return false; };
    const int title = openChat->titleRefreshCounter.value();
    const std::size_t ownBefore = realtimeServer->published(kOwnChannel).size();
    testing_support::await(pane.modifyFriendVoice(true));
    drain();
    EXPECT_TRUE(toasts.contains(QStringLiteral("Update failed")));
    EXPECT_EQ(pane.friendInfo->isVoice, 1);
    EXPECT_EQ(openChat->titleRefreshCounter.value(), title);
    EXPECT_EQ(realtimeServer->published(kOwnChannel).size(), ownBefore);
    EXPECT_TRUE(push.removed.isEmpty());

    // A failure the server reports shows its message and changes nothing either.
    pane.voiceRequest = {};
    // With the override emptied above, the second attempt goes to the server again and meets this
    // answer.
    server.on(kFriendUpdatePath, ApiAnswer::failure(1001, QStringLiteral("Try later")));
    testing_support::await(pane.modifyFriendVoice(true));
    drain();
    EXPECT_EQ(pane.errorMessage().value(), QStringLiteral("Try later"));
    EXPECT_EQ(pane.friendInfo->isVoice, 1);
    EXPECT_EQ(realtimeServer->published(kOwnChannel).size(), ownBefore);
}

TEST_F(FriendInfoTest, ThePageLabelsThePeriodAndKeepsItsRecordWhenAFetchFails) {
    server.on(kFriendInfoPath, ApiAnswer::success(bobRecord(604800)));
    FriendChatInfoController page(*repository, QStringLiteral("peer-uuid"));
    const qsizetype before = server.requestsTo(kFriendInfoPath).size();
    page.start();
    testing_support::await(page.getFriend());
    openingFetched(kFriendInfoPath, before);
    EXPECT_EQ(page.friendInfo.value().nickName, QStringLiteral("Bob"));
    // The period is kept in seconds: 604800 is 7 times 86400, hence the label.
    EXPECT_EQ(page.timeLimitedText.value(), QStringLiteral("7 days"));
    const QVariantMap arguments = app::friendTimeLimitedArguments(page.friendInfo.value());
    EXPECT_EQ(arguments, (QVariantMap{{QStringLiteral("fUuid"), QStringLiteral("peer-uuid")},
                                      {QStringLiteral("time"), qint64(604800)},
                                      {QStringLiteral("isGroup"), 2}}));

    // The refusal still carries a complete record of another user. A page that took the data
    // without checking the status would end up with userId 99 instead of 12.
    server.on(kFriendInfoPath, ApiAnswer::json(Json{{"status", 1001}, {"msg", "Not your friend"},
                                                    {"data", {{"userId", 99}, {"nickName", "Eve"}}}}));
    testing_support::await(page.getFriend());
    EXPECT_EQ(page.friendInfo.value().userId, 12) << "the record as it was";
    EXPECT_EQ(page.friendInfo.value().nickName, QStringLiteral("Bob"));
    EXPECT_EQ(page.errorMessage().value(), QStringLiteral("Not your friend"));
}

TEST_F(FriendInfoTest, ThePagesMuteCarriesItsOwnDeviceAndLogsTheChannel) {
    server.on(kFriendInfoPath, ApiAnswer::success(bobRecord()));
    FriendChatInfoController page(*repository, QStringLiteral("peer-uuid"));
    const qsizetype before = server.requestsTo(kFriendInfoPath).size();
    page.start();
    testing_support::await(page.getFriend());
    openingFetched(kFriendInfoPath, before);
    const int count = page.refreshCount.value();
    testing_support::await(page.modifyFriendVoice(true));
    // The page marks its notice with device 1, while the pane's notice carries 3.
    EXPECT_EQ(published(kOwnChannel, realtimeServer->published(kOwnChannel).size() + 1).back()["device"], 1);
    EXPECT_EQ(page.friendInfo.value().isVoice, 2);
    EXPECT_EQ(page.refreshCount.value(), count + 1);
    EXPECT_TRUE(appLog.contains(QStringLiteral("notificationLog-addMuteChannel-friend--") + kPeerChannel));
}

} // namespace
