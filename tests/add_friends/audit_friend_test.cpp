/*
 * Tests how a friend request is accepted or refused. A decision first goes to the audit path; once
 * the server agrees, an acceptance fetches the friend's record, stores it and publishes to Bob's
 * channel, the own channel and their chat, while a refusal publishes to the own channel alone. The
 * controller's decision moves from 0 to 1 for accepted or 2 for refused. The completion message
 * follows after a delay, so the tests wait for each effect separately.
 */
#include "add_friends_fixture.h"

#include "app/core/config.h"

#include <QElapsedTimer>

namespace {

using namespace add_friends_test;

class AuditFriendTest : public AddFriendsTest {
protected:
    void SetUp() override {
        AddFriendsTest::SetUp();
        api.on(kAuditPath, ApiAnswer::success());
        // The remark Bobby differs from the nickname Bob, so the tests can tell which of the two a
        // published word carries.
        api.on(kFriendInfoPath, ApiAnswer::success(bobMap(1, Json{{"friendRemark", "Bobby"}})));
    }

    // Bob's request as the request list gives it.
    static FriendList request() {
        // Two ids that must not be mixed up: 41 is the request's and goes out as applyId, 12 is
        // Bob's user id and the key under which he is stored.
        return FriendList::fromJson(Json{{"id", 41}, {"userId", 12}, {"userUUid", "bob-uuid"},
                                         {"nickName", "Bob"}, {"randomNo", "im20481"}, {"desc", "Hi"}});
    }

    // Runs a decision and records its outcome.
    void decide(app::AuditFriendController& controller, int status, const QString& remark = {},
                std::function<void(const FriendList&)> onAccepted = {}) {
        // The end of this await does not mean that the callback has run: the message comes
        // kDoneDelayMs after the decision, so callers still wait for done to fill.
        await(controller.dealFriend(41, QStringLiteral("bob-uuid"), status, remark,
                                    [this](const QVariantMap& result) {
                                        done << result.value(QStringLiteral("message")).toString();
                                    },
                                    std::move(onAccepted)));
    }
    // A count and not a flag, so that a completion announced twice fails the tests that expect
    // exactly one.
    std::size_t completions() const {
        return std::count(contactsEvents.begin(), contactsEvents.end(), app::ContactsEventType::addFriendComplete);
    }

    QStringList done;
};

TEST_F(AuditFriendTest, TheFriendLimitStopsOnlyAnAcceptance) {
    app::AuditFriendController& controller = audit(request());
    // Exactly at the limit, which already blocks an acceptance: a snack bar appears, no audit
    // request goes out and the decision stays 0. The refusal below passes with the same count.
    contacts().friendCount = app::AppConfig::maxFriends();
    decide(controller, app::AuditFriendController::kAccept);
    drain();
    EXPECT_EQ(snackBars, QStringList{tr("max_number_friends")});
    EXPECT_TRUE(api.requestsTo(kAuditPath).isEmpty());
    EXPECT_EQ(controller.decision.value(), 0);

    decide(controller, app::AuditFriendController::kRefuse, QStringLiteral("no thanks"));
    ASSERT_TRUE(waitUntil([&] { return controller.decision.value() == 2; }));
    EXPECT_EQ(bodiesTo(kAuditPath).back(), (Json{{"applyId", 41}, {"status", 2}, {"remark", "no thanks"}}));
}

TEST_F(AuditFriendTest, AnAcceptanceStoresTheFriendTellsBothSidesAndPostsTheNotice) {
    app::AuditFriendController& controller = audit(request());
    // Stays empty if the callback never runs, so the comparison with true checks both that it ran
    // and that Bob was already in the store by then.
    std::optional<bool> storedWhenAccepted;
    decide(controller, app::AuditFriendController::kAccept, {}, [&](const FriendList&) {
        storedWhenAccepted = contacts().friends.containsKey(12);
    });
    QElapsedTimer sinceDecision;
    ASSERT_TRUE(waitUntil([&] { return controller.decision.value() == 1; }));
    sinceDecision.start();
    EXPECT_EQ(bodiesTo(kAuditPath).back(), (Json{{"applyId", 41}, {"status", 1}, {"remark", nullptr}}));
    EXPECT_EQ(bodiesTo(kFriendInfoPath).back(), (Json{{"uuid", "bob-uuid"}, {"userId", 1001}}));
    EXPECT_EQ(storedWhenAccepted, true);
    EXPECT_TRUE(contacts().friends.containsKey(12));

    ASSERT_TRUE(waitUntil([&] { return !publishedWord(kBobOwnChannel, "agreeApply").empty(); }));
    // Bob's side is told who accepted, hence the own uuid and the name Me, with his remark Bobby
    // as fName.
    EXPECT_EQ(publishedWord(kBobOwnChannel, "agreeApply").back(),
              (Json{{"mType", "extension"}, {"text", "agreeApply"}, {"uuid", kOwnUuid.toStdString()},
                    {"nickName", "Me"}, {"fName", "Bobby"}}));
    ASSERT_TRUE(waitUntil([&] { return !publishedWord(kOwnChannel, "PcOrPhoneAgree").empty(); }));
    // The user's other clients are told about Bob instead: his uuid, and as nickName the remark
    // Bobby, not Bob.
    EXPECT_EQ(publishedWord(kOwnChannel, "PcOrPhoneAgree").back(),
              (Json{{"mType", "extension"}, {"text", "PcOrPhoneAgree"}, {"uuid", "bob-uuid"},
                    {"nickName", "Bobby"}, {"status", 1}, {"device", 3}}));
    ASSERT_TRUE(waitUntil([&] { return !publishedWord(kBobChannel, "agreeApply").empty(); }));
    const Json notice = publishedWord(kBobChannel, "agreeApply").back();
    EXPECT_EQ(notice.value("mType", std::string()), "notification");
    EXPECT_EQ(notice.value("groupName", std::string()), "Bobby");

    ASSERT_TRUE(waitUntil([&] { return !done.isEmpty(); }));
    // The clock starts only when the polling wait has noticed the decision, a little after it was
    // made, so the measured time may fall short of the delay; 20 ms are allowed for that.
    EXPECT_GE(sinceDecision.elapsed(), app::AuditFriendController::kDoneDelayMs - 20);
    EXPECT_EQ(done, QStringList{tr("verified_successfully")});
    ASSERT_TRUE(waitUntil([&] { return completions() == 1; }));
    // contains on a string list compares whole entries, so the log line has to match to the last
    // character.
    EXPECT_TRUE(logLines.contains(
        QStringLiteral("同意PcOrPhoneAgree消息发送，发送给自己账号另外一端，并且需要展示hello语")));
}

TEST_F(AuditFriendTest, ARefusalTellsTheOwnClientsWithTheDeviceAlone) {
    app::AuditFriendController& controller = audit();
    app::pcMainContactController().showVerifyFriend.setValue(true);
    decide(controller, app::AuditFriendController::kRefuse);
    ASSERT_TRUE(waitUntil([&] { return controller.decision.value() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return !publishedWord(kOwnChannel, "PcOrPhoneAgree").empty(); }));
    // The whole object is compared, so a uuid, nickName or status in a refusal's word would fail
    // here.
    EXPECT_EQ(publishedWord(kOwnChannel, "PcOrPhoneAgree").back(),
              (Json{{"mType", "extension"}, {"text", "PcOrPhoneAgree"}, {"device", 3}}));
    // Without a request of its own the review pane closes.
    EXPECT_FALSE(app::pcMainContactController().showVerifyFriend.value());
    ASSERT_TRUE(waitUntil([&] { return !done.isEmpty(); }));
    EXPECT_EQ(done, QStringList{tr("rejected_successfully")});
    // A refusal has no friend to store, so the record is not fetched.
    EXPECT_TRUE(api.requestsTo(kFriendInfoPath).isEmpty());
    EXPECT_TRUE(logLines.contains(
        QStringLiteral("拒绝PcOrPhoneAgree消息发送，发送给自己账号另外一端，并且需要展示hello语")));
}

TEST_F(AuditFriendTest, ADecisionTheServerRefusesChangesNothing) {
    api.on(kAuditPath, ApiAnswer::failure(500, QStringLiteral("audit failed")));
    app::AuditFriendController& controller = audit(request());
    decide(controller, app::AuditFriendController::kAccept);
    ASSERT_TRUE(waitUntil([&] { return !controller.errorMessage().value().isEmpty(); }));
    EXPECT_EQ(controller.errorMessage().value(), QStringLiteral("audit failed"));
    // Leaves time for late effects before checking that there are none: the decision is still 0,
    // nothing is published and no message or completion follows. The page state is back at its
    // default, so the page does not stay in a loading state.
    drain();
    EXPECT_EQ(controller.decision.value(), 0);
    EXPECT_EQ(controller.pageState().value(), app::PageState::DEFAULT);
    EXPECT_TRUE(publishedWord(kOwnChannel, "PcOrPhoneAgree").empty());
    EXPECT_TRUE(done.isEmpty());
    EXPECT_EQ(completions(), 0u);
}

TEST_F(AuditFriendTest, AnAcceptanceWithoutTheFriendsRecordStillDecides) {
    // The fetch succeeds but brings no record. What needs only the server's consent still happens:
    // decision, message and completion event.
    api.on(kFriendInfoPath, ApiAnswer::success());
    app::AuditFriendController& controller = audit(request());
    bool accepted = false;
    decide(controller, app::AuditFriendController::kAccept, {}, [&](const FriendList&) { accepted = true; });
    ASSERT_TRUE(waitUntil([&] { return controller.decision.value() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !done.isEmpty() && completions() == 1; }));
    EXPECT_EQ(done, QStringList{tr("verified_successfully")});
    // What is built from the friend's record must be left out: the accepted callback, the stored
    // friend and the words to both sides.
    drain();
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(contacts().friends.containsKey(12));
    EXPECT_TRUE(publishedWord(kBobOwnChannel, "agreeApply").empty());
    EXPECT_TRUE(publishedWord(kOwnChannel, "PcOrPhoneAgree").empty());
}

} // namespace
