/*
 * Covers the page that sets how long messages are kept, for friends and for groups, together with
 * the mapping between seconds and list index. The opening first shows the period from the page's
 * arguments, and the fetched record then replaces it. A change moves the selection, is sent to the
 * server and, once accepted, is announced on the conversation's channel; a refused one moves the
 * selection back. For groups a permission is looked up before anything is sent. The tests set the
 * server's answer before the call that needs it and let the opening's fetch settle first.
 */
#include "chat_settings_fixture.h"

namespace {

using namespace chat_settings_test;
using app::LimitedTimeMapper;
using app::TimeLimitedMessageController;

using TimeLimitedTest = ChatSettingsTest;

TEST(LimitedTimeMapperTest, MapsThePeriodsBothWaysAndEverythingElseToOff) {
    struct Case {
        qint64 seconds;
        int index;
    };
    // In days the periods are 1, 7 and 90. Off is -1 on both sides, so it maps to itself.
    const std::vector<Case> table = {{-1, -1}, {86400, 1}, {604800, 2}, {7776000, 3}};
    for (const Case& c : table) {
        EXPECT_EQ(LimitedTimeMapper::getIndex(c.seconds), c.index) << c.seconds;
        EXPECT_EQ(LimitedTimeMapper::getTime(c.index), c.seconds) << c.index;
    }
    // Only exact periods count: 86401 is one second more than a day and gives -1, not the nearest
    // index 1. Zero seconds also means off.
    for (const qint64 outside : {qint64(0), qint64(3600), qint64(-5), qint64(86401)}) {
        EXPECT_EQ(LimitedTimeMapper::getIndex(outside), -1) << outside;
    }
    // Indexes start at 1, so 0 is outside the list just like 4.
    for (const int outside : {0, 4, -2, 99}) {
        EXPECT_EQ(LimitedTimeMapper::getTime(outside), -1) << outside;
    }
}

TEST_F(TimeLimitedTest, TheOpeningSelectsTheArgumentsPeriodUntilTheServerAnswers) {
    // The fetch gets no answer, so whatever is selected after start() can only come from the
    // arguments.
    server.on(kFriendInfoPath, ApiAnswer::hold());
    struct Case {
        std::optional<int> time;
        int selected;
    };
    // 0 and 3600 are present but match no period, and nullopt leaves the key out; all three select
    // off.
    const std::vector<Case> cases = {{604800, 2}, {86400, 1}, {0, -1}, {3600, -1}, {std::nullopt, -1}};
    for (const Case& c : cases) {
        QVariantMap arguments{{QStringLiteral("fUuid"), QStringLiteral("peer-uuid")}};
        if (c.time) {
            arguments[QStringLiteral("time")] = *c.time;
        }
        TimeLimitedMessageController page(*repository, arguments);
        page.start();
        // -99 is in no case, so in a failure message it marks the one without a time.
        EXPECT_EQ(page.selectedIndex.value(), c.selected) << c.time.value_or(-99);
    }
}

TEST_F(TimeLimitedTest, APageOpenedWithoutArgumentsShowsOffAndSendsNothing) {
    const qsizetype fetchesBefore = server.requestsTo(kFriendInfoPath).size();
    const qsizetype groupFetchesBefore = server.requestsTo(kGroupInfoPath).size();
    // nullopt means no arguments at all, which differs from a map lacking some keys. The page then
    // knows neither a friend nor a group to address.
    TimeLimitedMessageController page(*repository, std::nullopt);
    page.start();
    testing_support::await(page.getConfigInfo());
    // Index 1 is a valid period, yet the selection must stay at -1 because there is nobody to
    // change it for. The empty braces pass no denial callback.
    testing_support::await(page.changeLimitedTimes(1, {}));
    drain();
    EXPECT_EQ(page.selectedIndex.value(), -1);
    // Fetches are compared with the earlier count, since the fixture may have made some before the
    // page existed.
    EXPECT_EQ(server.requestsTo(kFriendInfoPath).size(), fetchesBefore);
    EXPECT_TRUE(server.requestsTo(kFriendUpdatePath).isEmpty());
    EXPECT_EQ(server.requestsTo(kGroupInfoPath).size(), groupFetchesBefore);
}

TEST_F(TimeLimitedTest, AFriendsChangeGoesToTheServerAndIsAnnouncedInTheFriendsConversation) {
    server.on(kFriendInfoPath, ApiAnswer::success(bobRecord(604800)));
    // Declared before the subscription whose callback refers to it, so it is destroyed after it.
    int events = 0;
    const app::IMEventSubscription listening =
        app::IMEventBus::instance().on<app::TimeLimitedMessageEvent>([&](const auto&) { ++events; });
    // The argument says 0 and the server says 604800, so the selection of 2 below shows that the
    // fetched period wins.
    TimeLimitedMessageController page(
        *repository, QVariantMap{{QStringLiteral("fUuid"), QStringLiteral("peer-uuid")}, {QStringLiteral("time"), 0}});
    const qsizetype before = server.requestsTo(kFriendInfoPath).size();
    page.start();
    openingFetched(kFriendInfoPath, before);
    EXPECT_EQ(page.nickName.value(), QStringLiteral("Bob"));
    EXPECT_EQ(page.selectedIndex.value(), 2) << "the fetched period";

    struct Step {
        int index;
        qint64 seconds;
    };
    // Turning the limit off sends -1 seconds, the same value the mapper gives for index -1, and
    // not 0.
    const std::vector<Step> steps = {{3, 7776000}, {-1, -1}};
    // Hides the fixture's method of the same name, which is why the call below needs this->. It
    // grows by one per step, so back() is the notice of the current step.
    std::size_t published = 0;
    for (const Step& step : steps) {
        testing_support::await(page.changeLimitedTimes(step.index, {}));
        EXPECT_EQ(page.selectedIndex.value(), step.index);
        const Json body = bodiesTo(kFriendUpdatePath).back();
        EXPECT_EQ(body, (Json{{"friend_user_id", 12}, {"userId", 7}, {"timed_msg_long", step.seconds}}));
        const std::vector<Json> notices = this->published(kPeerChannel, ++published);
        const Json notice = unstamped(notices.back());
        // Comparing vectors fixes the order of the keys as well as their number, so an added or
        // moved key fails.
        EXPECT_EQ(keysOf(notice), (std::vector<std::string>{"mType", "channel", "text", "value", "uuid",
                                                           "nickName", "extraInfo"}));
        EXPECT_EQ(notice["mType"], "notification");
        EXPECT_EQ(notice["channel"], kPeerChannel.toStdString());
        EXPECT_EQ(notice["text"], "MsgTimeLimited");
        EXPECT_EQ(notice["value"], "");
        EXPECT_EQ(notice["uuid"], kOwnUuid.toStdString());
        EXPECT_EQ(notice["nickName"], "Mia");
        // extraInfo is a JSON document inside a string. Parsing it first keeps the check
        // independent of spacing.
        EXPECT_EQ(Json::parse(notice["extraInfo"].get<std::string>()), (Json{{"time", step.seconds}}));
    }
    // One event per accepted change: two steps, two events.
    EXPECT_TRUE(waitUntil([&] { return events == 2; }));
    EXPECT_TRUE(realtimeServer->published(kGroupChannel).empty()) << "the open conversation is not told";
}

TEST_F(TimeLimitedTest, AFailedChangeGoesBackToThePeriodInForceAndAnnouncesNothing) {
    server.on(kFriendInfoPath, ApiAnswer::success(bobRecord(86400)));
    server.on(kFriendUpdatePath, ApiAnswer::failure(1001, QStringLiteral("Period not accepted")));
    TimeLimitedMessageController page(
        *repository, QVariantMap{{QStringLiteral("fUuid"), QStringLiteral("peer-uuid")}, {QStringLiteral("time"), 86400}});
    const qsizetype before = server.requestsTo(kFriendInfoPath).size();
    page.start();
    openingFetched(kFriendInfoPath, before);
    ASSERT_EQ(page.nickName.value(), QStringLiteral("Bob"));
    std::vector<int> seen;
    // Listening starts after the opening has settled on 1, so seen holds only the moves made by
    // the change itself.
    const auto watch = page.selectedIndex.listen(&page, [&](int index) { seen.push_back(index); });
    testing_support::await(page.changeLimitedTimes(2, {}));
    // The final value alone could not tell a move and its return from no move at all. The list
    // shows the jump to 2 before the answer and the way back to 1 after the refusal.
    EXPECT_EQ(seen, (std::vector<int>{2, 1})) << "moved at once, then back";
    EXPECT_EQ(page.selectedIndex.value(), 1);
    EXPECT_EQ(page.errorMessage().value(), QStringLiteral("Period not accepted")) << "shown as the failure";
    // A notice sent late would otherwise arrive after the check and go unnoticed.
    drain();
    EXPECT_TRUE(realtimeServer->published(kPeerChannel).empty());
}

TEST_F(TimeLimitedTest, AGroupsRuleDecidesWhetherAnAdministratorMayChangeThePeriod) {
    // Where the permission is read depends on isChat: with 2 it comes from the arguments, with 1
    // from the group's record. In both places 2 allows and 1 forbids. The first and last cases let
    // the two sources disagree: arguments 1 against record 2 is denied, arguments 2 against record
    // 1 is allowed.
    struct Case {
        const char* name;
        int isChat;
        int argumentManager; // 0: not in the arguments
        qint64 recordManager;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"settings page, not allowed by the arguments", 2, 1, 2, false},
        {"conversation page, not allowed by the group", 1, 0, 1, false},
        {"conversation page, allowed by the group", 1, 0, 2, true},
        {"settings page, allowed by the arguments", 2, 2, 1, true},
    };
    // A running total over all cases: 0, 0, 1, 2. A denied case must leave it where it was.
    int updates = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.on(kGroupInfoPath, ApiAnswer::success(Json{{"id", 42},
                                                          {"current_member_type", 3},
                                                          {"timed_msg_long", 86400},
                                                          {"is_timed_manager", c.recordManager},
                                                          {"is_timed_member", 1}}));
        QVariantMap arguments{{QStringLiteral("isGroup"), 1},
                              {QStringLiteral("isChat"), c.isChat},
                              {QStringLiteral("groupId"), QStringLiteral("42")},
                              {QStringLiteral("currentMemberType"), 3},
                              {QStringLiteral("time"), 86400}};
        // Leaves the key out rather than passing 0, so the conversation page has only the group's
        // record to go by.
        if (c.argumentManager != 0) {
            arguments[QStringLiteral("isTimedManager")] = c.argumentManager;
        }
        const qsizetype fetchesBefore = server.requestsTo(kGroupInfoPath).size();
        TimeLimitedMessageController page(*repository, arguments);
        page.start();
        openingFetched(kGroupInfoPath, fetchesBefore);
        QStringList denials;
        // The denial text goes to this callback. An allowed change must never call it.
        testing_support::await(page.changeLimitedTimes(2, [&](const QString& text) { denials << text; }));
        if (c.allowed) {
            ++updates;
            EXPECT_TRUE(denials.isEmpty());
            EXPECT_EQ(page.selectedIndex.value(), 2);
        } else {
            EXPECT_EQ(denials, QStringList{QStringLiteral("You are not allowed to change this setting")});
            // Both the arguments and the record say 86400, which is index 1.
            EXPECT_EQ(page.selectedIndex.value(), 1) << "the selection stays";
        }
        EXPECT_EQ(server.requestsTo(kGroupUpdatePath).size(), updates);
    }
    const Json body = bodiesTo(kGroupUpdatePath).back();
    // The request carries the group id as a number, while the notice below carries it as the
    // string "42".
    EXPECT_EQ(body, (Json{{"userId", 7}, {"groupId", 42}, {"timed_msg_long", 604800}}));
    // Two cases were allowed, so two notices are expected, both with the same period.
    const std::vector<Json> notices = published(kGroupChannel, 2);
    for (const Json& stamped : notices) {
        const Json notice = unstamped(stamped);
        EXPECT_EQ(keysOf(notice),
                  (std::vector<std::string>{"mType", "text", "groupId", "uuid", "nickName", "extraInfo"}));
        EXPECT_EQ(notice["groupId"], "42");
        EXPECT_EQ(Json::parse(notice["extraInfo"].get<std::string>()), (Json{{"time", 604800}}));
    }
}

TEST_F(TimeLimitedTest, TheOwnersSwitchesFlipOnlyWhenTheServerAgrees) {
    // The record names no timed permissions, so both flags start as false.
    server.on(kGroupInfoPath, ApiAnswer::success(Json{{"id", 42}, {"current_member_type", 1}}));
    TimeLimitedMessageController page(*repository, QVariantMap{{QStringLiteral("isGroup"), 1},
                                                               {QStringLiteral("isChat"), 2},
                                                               {QStringLiteral("groupId"), QStringLiteral("42")},
                                                               {QStringLiteral("currentMemberType"), 1}});
    const qsizetype before = server.requestsTo(kGroupInfoPath).size();
    page.start();
    openingFetched(kGroupInfoPath, before);
    EXPECT_TRUE(page.showsPermissions());
    struct Step {
        bool answerOk;
        bool on;
        bool flagAfter;
        qint64 sent;
    };
    // Switching on sends 2 and switching off sends 1. In the first step the 2 is sent but refused,
    // so the flag stays false; the second sends the same 2 and, once accepted, turns it to true.
    const std::vector<Step> steps = {{false, true, false, 2}, {true, true, true, 2}, {true, false, false, 1}};
    for (const Step& step : steps) {
        server.on(kGroupUpdatePath, step.answerOk ? ApiAnswer::success()
                                                  : ApiAnswer::failure(1001, QStringLiteral("refused")));
        testing_support::await(page.switchMemberLimitedPermission(step.on));
        EXPECT_EQ(page.isTimedMember.value(), step.flagAfter);
        EXPECT_EQ(bodiesTo(kGroupUpdatePath).back(), (Json{{"userId", 7}, {"groupId", 42}, {"is_timed_member", step.sent}}));
    }
    // Meets the success answer left by the last step. The administrators' permission has a flag
    // and a request key of its own.
    testing_support::await(page.switchManagerLimitedPermission(true));
    EXPECT_TRUE(page.isTimedManager.value());
    EXPECT_EQ(bodiesTo(kGroupUpdatePath).back()["is_timed_manager"], 2);
}

TEST_F(TimeLimitedTest, AGroupMissingFromTheStoreKeepsTheServersChangeAndOnlyLogsTheNotice) {
    // Group 77 is known to the server but not to the local store, so the change can be saved
    // although its notice has no channel to go to.
    server.on(kGroupInfoPath, ApiAnswer::success(Json{{"id", 77}, {"current_member_type", 1}}));
    TimeLimitedMessageController page(*repository, QVariantMap{{QStringLiteral("isGroup"), 1},
                                                               {QStringLiteral("groupId"), QStringLiteral("77")},
                                                               {QStringLiteral("currentMemberType"), 1}});
    const qsizetype before = server.requestsTo(kGroupInfoPath).size();
    page.start();
    openingFetched(kGroupInfoPath, before);
    testing_support::await(page.changeLimitedTimes(1, {}));
    drain();
    // Unlike after a refusal by the server, the selection is kept: the period is in force, only
    // the notice failed.
    EXPECT_EQ(page.selectedIndex.value(), 1);
    EXPECT_EQ(server.requestsTo(kGroupUpdatePath).size(), 1);
    EXPECT_TRUE(realtimeServer->published(kGroupChannel).empty());
    // Both fragments must stand in the same line, so two unrelated log entries cannot satisfy the
    // check.
    EXPECT_TRUE(std::any_of(appLog.begin(), appLog.end(), [](const QString& line) {
        return line.contains(QStringLiteral("group 77")) && line.contains(QStringLiteral("not published"));
    })) << appLog.join('\n').toStdString();
}

} // namespace
