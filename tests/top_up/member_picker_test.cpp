// The club member picker against the fake API: the search race, the header by the first member, the swipe
// actions and their closing, switching members off and on, and going on to the amount page.
#include "tests/top_up/top_up_fixture.h"

#include "app/top_up/top_up_select_member_controller.h"
#include "app/top_up/top_up_select_member_page.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/text_inputs.h"
#include "app/ui_kit/throttle_button.h"

#include <QLabel>
#include <QLineEdit>

namespace {

using namespace top_up_tests;

// The tests register the fake server's answers before openPicker(), because opening the route
// already sends the first member request and the settle that follows lets its answer fill the
// list. names() reads the result back from the page's row widgets rather than from the controller,
// so a list that was loaded but not rebuilt on the page would fail.
class MemberPickerTest : public TopUpFixture {
protected:
    app::TopUpSelectMemberPage* openPicker()
    {
        auto* page = openPage<app::TopUpSelectMemberPage>(QString::fromLatin1(app::topup_routes::kSelectMember),
                                                          pickerArguments());
        settle();
        return page;
    }

    static QStringList names(const app::TopUpSelectMemberPage& page)
    {
        // A row whose member has no name adds an empty string instead of being skipped, so the
        // list keeps one entry for each row and a nameless row still shows up in a comparison.
        QStringList shown;
        for (app::SelectMemberItem* row : page.rows()) {
            shown << row->member().thUserName.value_or(QString());
        }
        return shown;
    }
};

TEST_F(MemberPickerTest, AnEarlierAnswerArrivingLastLeavesTheListOfTheLastText)
{
    // The answer carries the search text in the member's name, so the list tells which request
    // filled it: "" gives "Marco " with its trailing space, and "ma" gives "Marco ma". Only the
    // search "m" is held back.
    server.on(kMembersRoute, [](const fakes::ApiRequest& request) {
        const std::string search = request.json().value("search", std::string());
        if (search == "m") {
            return ApiAnswer::hold();
        }
        return ApiAnswer::success(memberPage(Json::array({clubMember(1, "Marco " + search, 1)})));
    });
    auto* page = openPicker();
    ASSERT_EQ(names(*page), QStringList{QStringLiteral("Marco ")});
    const Json first = lastBody(kMembersRoute);
    EXPECT_EQ(first, (Json{{"friend_user_id", kClubUserId}, {"search", ""}, {"pageNum", 0}, {"pageSize", 20}}));

    QTest::keyClicks(page->searchBox()->field(), QStringLiteral("m"));
    // The request for "m" has to be on its way before the next key, or there would be no earlier
    // answer left to arrive late.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    QTest::keyClicks(page->searchBox()->field(), QStringLiteral("a"));
    // The list of "ma" must be in place before the held answer is released; otherwise that answer
    // would not be the last one.
    ASSERT_TRUE(testing_support::waitUntil([&] { return names(*page) == QStringList{QStringLiteral("Marco ma")}; }));

    // The answer for "m" comes last: it is dropped.
    server.releaseHeld(ApiAnswer::success(memberPage(Json::array({clubMember(2, "Old", 1), clubMember(3, "Older", 1)}))));
    // The late answer needs time to reach the page. Without this settle the check below could pass
    // before the page had handled it.
    settle();
    EXPECT_EQ(names(*page), QStringList{QStringLiteral("Marco ma")});
    EXPECT_EQ(page->controller().searchController.value(), QStringLiteral("ma"));
}

TEST_F(MemberPickerTest, TheHeaderAndTheSwipeFollowIsLocal)
{
    // One expected page for each member list: the header's translation key, whether the select-all
    // button shows, and one swipe flag for each row in list order.
    struct Case {
        Json list;
        QString header;
        bool selectAll;
        QList<bool> swipes;
    };
    // The third argument of clubMember() decides the swipe: rows with 1 slide, rows with 2 do not.
    // The last two lists hold the same kinds of row in opposite order, which shows that the header
    // and select-all go by the first one. With 2 then 1 the header stays member_list although the
    // second row slides; with 1 then 2 it turns to member_other_list.
    const Case cases[] = {
        {Json::array(), QStringLiteral("member_list"), false, {}},
        {Json::array({clubMember(1, "A", 2), clubMember(2, "B", 1)}), QStringLiteral("member_list"), false,
         {false, true}},
        {Json::array({clubMember(1, "A", 1), clubMember(2, "B", 2)}), QStringLiteral("member_other_list"), true,
         {true, false}},
    };
    for (const Case& c : cases) {
        // Two cases share the header member_list, so the dumped list is what tells them apart in a
        // failure.
        SCOPED_TRACE(c.header.toStdString() + " " + c.list.dump());
        server.on(kMembersRoute, ApiAnswer::success(memberPage(c.list)));
        auto* page = openPicker();
        EXPECT_EQ(page->headerLabel()->text(), shown(c.header.toLatin1().constData()));
        EXPECT_EQ(page->selectAllButton()->isVisible(), c.selectAll);
        QList<bool> swipes;
        for (app::SelectMemberItem* row : page->rows()) {
            swipes << row->swipeEnabled();
        }
        EXPECT_EQ(swipes, c.swipes);
        EXPECT_EQ(page->titleLabel()->text(), QStringLiteral("Harbour Club"));
        // The picker is popped so that the next round opens its own page and asks the server
        // again, this time for that round's list.
        navigator->back();
        settle();
    }
}

TEST_F(MemberPickerTest, ADragOpensTheActionAndATapOnThePageClosesEveryOpenOne)
{
    // The three members differ in one thing each: B carries the state 2 as fourth argument and so
    // is offered "enable", and C has 2 as third argument, which keeps the row from sliding.
    server.on(kMembersRoute, ApiAnswer::success(memberPage(Json::array(
                                 {clubMember(1, "A", 1), clubMember(2, "B", 1, 2), clubMember(3, "C", 2)}))));
    auto* page = openPicker();
    ASSERT_EQ(page->rows().size(), 3);
    app::SelectMemberItem* first = page->rows().at(0);
    app::SelectMemberItem* second = page->rows().at(1);
    EXPECT_EQ(first->switchLabel(), shown("disable"));
    EXPECT_EQ(second->switchLabel(), shown("enable"));
    EXPECT_EQ(first->switchButton()->property("fill").toString(), QStringLiteral("#f9003c"));
    EXPECT_EQ(second->switchButton()->property("fill").toString(), QStringLiteral("#d31d3b"));
    EXPECT_EQ(first->actionWidth(), 80);

    // The drag covers 70 of the action's 80, so an offset of 80 can only come from the row
    // finishing the move by itself. That finish runs on the fixture's timers, which is why they
    // are moved on by 400 before the offset is read.
    dragLeft(first->rowButton(), 70);
    timers.advance(400);
    testing_support::spin();
    EXPECT_EQ(first->slide()->offset(), 80) << "a slow drag past half the action opens it whole";
    // The drag starts and ends on the row's own button, so its release must not count as a tap
    // that chooses the member.
    EXPECT_TRUE(page->controller().selectedMember.value().thUserId == std::nullopt) << "the drag selected nobody";
    dragLeft(second->rowButton(), 70);
    timers.advance(400);
    testing_support::spin();
    EXPECT_TRUE(first->actionsOpen());
    EXPECT_TRUE(second->actionsOpen());
    // An open row listens for the page's close signal; this is what lets one tap elsewhere close
    // both rows at once.
    EXPECT_TRUE(first->listensForClose());

    // A tap that no control takes: the header's text.
    QTest::mouseClick(page->headerLabel(), Qt::LeftButton);
    testing_support::spin();
    testing_support::spin();
    timers.advance(400);
    testing_support::spin();
    EXPECT_FALSE(first->actionsOpen());
    EXPECT_FALSE(second->actionsOpen());
    EXPECT_FALSE(first->listensForClose()) << "the subscription ends when the actions close";

    // A member not managed by the user does not slide.
    dragLeft(page->rows().at(2)->rowButton(), 70);
    timers.advance(400);
    EXPECT_EQ(page->rows().at(2)->slide()->offset(), 0);
}

TEST_F(MemberPickerTest, SwitchingOffTheChosenMemberGreysNextStepAndATapThenOpensNothing)
{
    // The member list keeps answering with A switched on. The switched-off row checked further
    // down therefore comes from the page's own update after the successful switch, not from a
    // reload.
    server.on(kMembersRoute, ApiAnswer::success(memberPage(Json::array({clubMember(1, "A", 1), clubMember(2, "B", 1)}))));
    server.on(kSwitchRoute, ApiAnswer::success());
    auto* page = openPicker();
    // The grey is taken from the button while nobody is chosen, so the later checks compare
    // against the real disabled look and need no colour value of their own.
    const QColor grey = page->nextButton()->backgroundColor();
    tap(page->rows().at(0)->rowButton());
    ASSERT_TRUE(page->controller().canGoOn());
    EXPECT_NE(page->nextButton()->backgroundColor(), grey);

    // open() stands in for the drag, and the timers must run on so that the switch button is
    // uncovered before it is tapped.
    page->rows().at(0)->open();
    timers.advance(400);
    tap(page->rows().at(0)->switchButton());
    ASSERT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kSwitchRoute).isEmpty(); }));
    settle();
    // A, the first member, has the random id 70000601, and state 2 asks for switching off. The
    // request names the club by both its ids.
    EXPECT_EQ(lastBody(kSwitchRoute), (Json{{"friend_user_id", kClubUserId}, {"th_user_random_id", 70000601},
                                            {"th_club_random_id", kClubRandomId}, {"state", 2}}));
    EXPECT_FALSE(page->controller().canGoOn()) << "the chosen member was switched off";
    EXPECT_EQ(page->nextButton()->backgroundColor(), grey);
    EXPECT_TRUE(page->rows().at(0)->switchedOff());
    EXPECT_EQ(page->rows().at(0)->switchLabel(), shown("enable"));

    tap(page->nextButton());
    EXPECT_EQ(navigator->currentName(), QString::fromLatin1(app::topup_routes::kSelectMember));

    // A switched-off member takes no tap; switching him on again asks for state 1.
    tap(page->rows().at(0)->rowButton());
    EXPECT_FALSE(page->controller().canGoOn());
    // The call names the member by index only. The state to ask for follows from the member's
    // present one, so the call that sends 2 for an active member sends 1 here.
    testing_support::await(page->controller().requestDisableUser(0));
    settle();
    EXPECT_EQ(integerOf(lastBody(kSwitchRoute), "state"), 1);
    EXPECT_FALSE(page->rows().at(0)->switchedOff());
}

TEST_F(MemberPickerTest, AFailedSwitchKeepsTheMembersState)
{
    server.on(kMembersRoute, ApiAnswer::success(memberPage(Json::array({clubMember(1, "A", 1)}))));
    server.on(kSwitchRoute, ApiAnswer::failure(7, QStringLiteral("member is busy")));
    auto* page = openPicker();
    // The member is chosen first, so the refusal has two things to leave alone: the row's state
    // and the choice that lets the user go on.
    tap(page->rows().at(0)->rowButton());
    testing_support::await(page->controller().requestDisableUser(0));
    settle();
    EXPECT_TRUE(toastSeen(QStringLiteral("member is busy")));
    EXPECT_FALSE(page->rows().at(0)->switchedOff());
    EXPECT_TRUE(page->controller().canGoOn());
}

TEST_F(MemberPickerTest, NextStepOpensTheAmountPageWithTheOneChosenMember)
{
    server.on(kMembersRoute, ApiAnswer::success(memberPage(Json::array({clubMember(1, "A", 1), clubMember(2, "B", 2)}))));
    auto* page = openPicker();
    // B does not slide, yet can be chosen like any other active member.
    tap(page->rows().at(1)->rowButton());
    tap(page->nextButton());
    ASSERT_TRUE(waitForRoute(QString::fromLatin1(app::topup_routes::kInputCost)));
    const QVariantMap arguments = navigator->arguments().toMap();
    const auto members = arguments.value(QStringLiteral("selectMemberList")).value<QList<app::ClubMemberModel>>();
    // The value comes back as an empty list if the argument is absent or of another type, so the
    // size is asserted before first() reads from it.
    ASSERT_EQ(members.size(), 1);
    EXPECT_EQ(members.first().thUserRandomId, 70000602);
    // The next page gets the club in two forms: its random id under clubId, and its user id inside
    // friendModel.
    EXPECT_EQ(arguments.value(QStringLiteral("clubId")).toLongLong(), kClubRandomId);
    EXPECT_EQ(arguments.value(QStringLiteral("clubName")).toString(), QStringLiteral("Harbour Club"));
    EXPECT_EQ(arguments.value(QStringLiteral("friendModel")).value<app::FriendList>().userId, kClubUserId);
}

} // namespace
