/*
 * Drives the controller behind the add-contact search through its observable fields and checks
 * what reaches the API fake, the published words and the toasts. Writing a text to
 * searchController starts a look-up whose reply sets candidate, found and searched; addFriends and
 * the service account calls then act on that candidate. Look-ups run only while the search panel
 * is shown, so the set-up opens it before a test writes a text. Replies arrive asynchronously, so
 * tests wait for a state to appear, and drain before expecting that something did not happen.
 */
#include "add_friends_fixture.h"

#include "app/contacts/br_controller.h"
#include "app/core/config.h"

namespace {

using namespace add_friends_test;

class AddChannelTest : public AddFriendsTest {
protected:
    void SetUp() override {
        AddFriendsTest::SetUp();
        app::pcMainContactController().showLeftAddFriend();
    }

    // Differs from Bob's record in id, uuid and name, so a late reply that overwrote the candidate
    // would show in nickName.
    static Json carolMap() {
        return Json{{"userId", 13},          {"userUUid", "carol-uuid"}, {"nickName", "Carol"},
                    {"randomNo", "im2048"},  {"type", 0},                {"is_friend", 0},
                    {"selfChannelName", "chselfcarol13"}};
    }
    std::vector<Json> lookUps() const { return bodiesTo(kLookUpPath); }
};

TEST_F(AddChannelTest, AnEarlierTextsLateReplyDoesNotReplaceTheCurrentResult) {
    // Only the exact text 2048 is held back; the longer 20481 is answered with Bob at once, so the
    // second reply overtakes the first.
    api.on(kLookUpPath, [](const ApiRequest& request) {
        return request.json().value("search", std::string()) == "2048" ? ApiAnswer::hold()
                                                                       : ApiAnswer::success(bobMap(0));
    });
    app::AddChannelController& controller = addChannel();
    controller.searchController.setValue(QStringLiteral("2048"));
    // The first request must have reached the fake before the text changes, or there would be no
    // late reply to release.
    ASSERT_TRUE(waitUntil([&] { return api.heldCount() == 1; }));
    controller.searchController.setValue(QStringLiteral("20481"));
    ASSERT_TRUE(waitUntil([&] { return controller.searched.value(); }));
    EXPECT_EQ(controller.candidate.value().nickName, QStringLiteral("Bob"));

    api.releaseHeld(ApiAnswer::success(carolMap()));
    drain();
    // Drained on both sides of the wait so that Carol's record has the time to reach the
    // controller; otherwise Bob would still be there merely because nothing had arrived yet.
    ASSERT_TRUE(waitUntil([&] { return api.heldCount() == 0; }));
    drain();
    EXPECT_EQ(controller.candidate.value().nickName, QStringLiteral("Bob"));
    EXPECT_TRUE(controller.found.value());
}

TEST_F(AddChannelTest, LookUpsRunOnlyForATextWhileTheSearchPanelIsShown) {
    api.on(kLookUpPath, ApiAnswer::success(bobMap(0)));
    app::AddChannelController& controller = addChannel();

    // The text written next is not empty, so the hidden search panel is the only thing that holds
    // the look-up back.
    app::pcMainContactController().showLeftContact();
    controller.searchController.setValue(QStringLiteral("20481"));
    drain();
    EXPECT_TRUE(lookUps().empty());

    app::pcMainContactController().showLeftAddFriend();
    // Blanks count as a text and are sent untrimmed. The wait for exactly one request also shows
    // that the text written while the panel was hidden is not sent later.
    controller.searchController.setValue(QStringLiteral("   "));
    ASSERT_TRUE(waitUntil([&] { return lookUps().size() == 1; }));
    EXPECT_EQ(lookUps().back(), (Json{{"userId", 1001}, {"search", "   "}}));
    ASSERT_TRUE(waitUntil([&] { return controller.searched.value(); }));

    // An empty text sends nothing, so the count stays at the one request for the blanks and only
    // searchEmpty changes.
    controller.searchController.setValue(QString());
    drain();
    EXPECT_EQ(lookUps().size(), 1u);
    EXPECT_TRUE(controller.searchEmpty.value());
    // The last result stays on screen.
    EXPECT_TRUE(controller.found.value());
}

TEST_F(AddChannelTest, TheLookUpsOutcomeSetsFoundAndSearched) {
    struct Case {
        const char* name;
        ApiAnswer answer;
        bool found;
    };
    const std::vector<Case> cases = {{"a record", ApiAnswer::success(bobMap(0)), true},
                                     {"no data", ApiAnswer::success(), false},
                                     {"a failure", ApiAnswer::failure(500, QStringLiteral("no")), false},
                                     {"a broken connection", ApiAnswer::drop(), false}};
    app::AddChannelController& controller = addChannel();
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        api.on(kLookUpPath, c.answer);
        // Seeded with the opposite of the expected value, so that the look-up has to write found
        // itself: the first round starts at false and must reach true, the other three start at
        // true and must reach false.
        controller.found.setValue(!c.found);
        controller.remarkController.setValue(QStringLiteral("old remark"));
        // A new text each round, im1 to im4, so that the value changes and a look-up starts. The
        // change resets searched at once, which keeps the wait below from passing on the previous
        // round's result.
        controller.searchController.setValue(QStringLiteral("im%1").arg(++round));
        EXPECT_FALSE(controller.searched.value());
        ASSERT_TRUE(waitUntil([&] { return controller.searched.value(); }));
        EXPECT_EQ(controller.found.value(), c.found);
        // A found record clears the remark typed for an earlier one; without a record "old remark"
        // stays. Hence empty equals found in all four cases.
        EXPECT_EQ(controller.remarkController.value().isEmpty(), c.found);
    }
    // Neither the 500 reply nor the dropped connection leaves an error message; a failed look-up
    // shows only as searched without found.
    EXPECT_TRUE(controller.errorMessage().value().isEmpty());
}

TEST_F(AddChannelTest, TheHighlightWordFollowsTheSearchAndTheVerificationText) {
    api.on(kLookUpPath, ApiAnswer::success());
    app::AddChannelController& controller = addChannel();
    const QString greeting = tr("pre_request_add") + QStringLiteral(":Me");
    EXPECT_EQ(controller.requestText.value(), greeting);
    EXPECT_EQ(controller.requestTextController.value(), greeting);

    // The word has two sources and the last change wins: the search text 204 replaces the
    // greeting, an emptied search brings the verification text back, and an edit of that text,
    // Hello, sets the word directly.
    controller.searchController.setValue(QStringLiteral("204"));
    EXPECT_EQ(controller.requestText.value(), QStringLiteral("204"));
    EXPECT_FALSE(controller.searchEmpty.value());
    controller.searchController.setValue(QString());
    EXPECT_EQ(controller.requestText.value(), greeting);
    controller.requestTextController.setValue(QStringLiteral("Hello"));
    EXPECT_EQ(controller.requestText.value(), QStringLiteral("Hello"));
    // The verification input itself never follows the search.
    controller.searchController.setValue(QStringLiteral("205"));
    EXPECT_EQ(controller.requestTextController.value(), QStringLiteral("Hello"));
}

TEST_F(AddChannelTest, AFoundRecordArrivesWithoutTheSearchBar) {
    // Given a record, the constructor takes it as the candidate and marks it found, with no
    // look-up needed.
    app::AddChannelController& controller = addChannel(bob(0));
    EXPECT_FALSE(controller.showSearchBar.value());
    EXPECT_TRUE(controller.found.value());
    EXPECT_EQ(controller.candidate.value().userId, 12);
}

TEST_F(AddChannelTest, ARequestGoesOutOnlyBelowTheLimitAndNotToTheOwnAccount) {
    api.on(kApplyPath, ApiAnswer::success());
    app::AddChannelController& controller = addChannel(bob(0));
    int limits = 0;
    const auto onLimit = [&] { ++limits; };

    // The candidate carries the signed-in user's own id, 1001, the same id that goes out as
    // sendUserID below. It is turned away with a toast before any request.
    FriendList self = bob(0);
    self.userId = 1001;
    controller.candidate.setValue(self);
    await(controller.addFriends(onLimit));
    EXPECT_EQ(toasts.last(), tr("add_channel_self"));

    controller.candidate.setValue(bob(0));
    // The limit itself is already too many: at maxFriends() the callback runs and nothing is sent,
    // while one friend fewer, set below, lets the request through. The empty list of bodies covers
    // the own account's attempt too.
    contacts().friendCount = app::AppConfig::maxFriends();
    await(controller.addFriends(onLimit));
    EXPECT_EQ(limits, 1);
    EXPECT_TRUE(bodiesTo(kApplyPath).empty());

    contacts().friendCount = app::AppConfig::maxFriends() - 1;
    app::pcMainContactController().showAddFriendDetail.setValue(true);
    struct Step {
        const char* name;
        QString remark;
        Json sent;
    };
    const std::string greeting = (tr("pre_request_add") + QStringLiteral(":Me")).toStdString();
    // A missing remark has to go out as JSON null and not as an empty string; a given one goes out
    // as typed.
    for (const Step& step : std::vector<Step>{{"no remark", QString(), nullptr},
                                              {"a remark", QStringLiteral("Bobby"), "Bobby"}}) {
        SCOPED_TRACE(step.name);
        // Published words pile up over both steps, so the second step must wait for one more than
        // it started with, or it would accept the first step's word.
        const std::size_t before = publishedWord(kBobOwnChannel, "applyFriend").size();
        controller.remarkController.setValue(step.remark);
        await(controller.addFriends(onLimit));
        EXPECT_EQ(bodiesTo(kApplyPath).back(),
                  (Json{{"sendUserID", 1001}, {"receiveUserID", 12}, {"desc", greeting}, {"remark", step.sent}}));
        EXPECT_EQ(toasts.last(), tr("add_friends_wait"));
        EXPECT_FALSE(app::pcMainContactController().showAddFriendDetail.value());
        ASSERT_TRUE(waitUntil([&] { return publishedWord(kBobOwnChannel, "applyFriend").size() > before; }));
        EXPECT_EQ(publishedWord(kBobOwnChannel, "applyFriend").back(),
                  (Json{{"mType", "extension"}, {"text", "applyFriend"}, {"userChannel", kOwnChannel.toStdString()}}));
    }
    EXPECT_EQ(limits, 1);
}

TEST_F(AddChannelTest, ARequestAlreadyWaitingPublishesNothing) {
    // For code 90005 the controller shows its own translated text in place of the server's. The
    // detail pane stays open, unlike after a request that was accepted.
    api.on(kApplyPath, ApiAnswer::failure(90005, QStringLiteral("server text")));
    app::AddChannelController& controller = addChannel(bob(0));
    app::pcMainContactController().showAddFriendDetail.setValue(true);
    await(controller.addFriends({}));
    EXPECT_EQ(controller.errorMessage().value(), tr("added_await_receiver_sure"));
    EXPECT_TRUE(app::pcMainContactController().showAddFriendDetail.value());
    drain();
    EXPECT_TRUE(publishedWord(kBobOwnChannel, "applyFriend").empty());
}

TEST_F(AddChannelTest, FollowingAServiceAccountFlipsItsStateAndSendsTheStatus) {
    api.on(kFollowPath, ApiAnswer::success());
    // The account cannot be looked up again: the chat does not open, the state has changed all the same.
    api.on(kLookUpPath, ApiAnswer::success());
    Json record{{"id", 77}, {"nickName", "News"}, {"randomNo", "sn1"}, {"is_friend", 0}};
    app::AddChannelController& controller = addChannel(FriendList::fromJson(record));
    // Works on the controller's candidate, not on a record of its own, so the flips below are read
    // from the controller.
    const app::BrController service(controller);
    QStringList titles;
    service.serviceSendChannel([&](const QString& title) { titles << title; });
    EXPECT_EQ(titles, QStringList{tr("attention_service_id") + QStringLiteral("(sn1)")});

    // The status sent depends on the current state: with isFriend 0 it sends 1 and the state
    // becomes 1, then with isFriend 1 it sends 2 and the state returns to 0.
    await(service.attentionServiceRandomNo());
    EXPECT_EQ(bodiesTo(kFollowPath).back().value("status", Json()), Json(1));
    EXPECT_EQ(controller.candidate.value().isFriend, 1);
    await(service.attentionServiceRandomNo());
    EXPECT_EQ(bodiesTo(kFollowPath).back().value("status", Json()), Json(2));
    EXPECT_EQ(controller.candidate.value().isFriend, 0);

    // The state flips only after the server agrees: the 500 reply leaves isFriend at 0, where a
    // flip made in advance would show 1.
    api.on(kFollowPath, ApiAnswer::failure(500, QStringLiteral("no")));
    await(service.attentionServiceRandomNo());
    EXPECT_EQ(controller.candidate.value().isFriend, 0);
}

} // namespace
