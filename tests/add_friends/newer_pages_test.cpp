/*
 * Opens the add-contact, request-review and new-friends pages through a real navigator and checks
 * them against a scripted API. A test typically scripts the answers for a path, opens a route with
 * its arguments, fetches the page widget, then drives it by key, by mouse or through its
 * controller. Page and test reach the same controllers through the registry, so what one side
 * changes the other can read. Replies and usage reports arrive asynchronously, which is why checks
 * follow await or waitUntil. The navigator has to be in place before a page is opened.
 */
#include "add_friends_fixture.h"

#include "app/contacts/br_audit_friend_view.h"
#include "app/contacts/new_friends_list_view.h"
#include "app/contacts/zavezozor_add_channel_view.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/contact_cards.h"
#include "app/ui_kit/open_arguments.h"
#include "framework/navigator.h"
#include "tests/support/registered_routes.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocumentFragment>

namespace {

using namespace add_friends_test;

// The newer layout's pages over the real routes: a start page under them, the usage codes reported.
class NewerPagesTest : public AddFriendsTest {
protected:
    // The base fixture comes up before the navigator because the pages work on its API and
    // repository. The start page is opened last, so it lies under whatever a test opens and back
    // or cancel has somewhere to land.
    void SetUp() override {
        // What this test registers belongs to no route of an earlier test's navigator.
        framework::Registry::instance().setCurrentRoute(0);
        AddFriendsTest::SetUp();
        reportUsageCodes();
        // These names have to match what the pages themselves open. The contact-row test expects
        // /contacts-deatils in exactly this spelling.
        navigator = std::make_unique<framework::Navigator>(testing_support::registeredRoutes(
            {"/start", "/add-channel", "/audit-friend", "/new_friends_list", "/contacts-deatils"}));
        // The static instance is a borrowed pointer and the fixture keeps the ownership, so
        // TearDown has to clear it before the navigator goes.
        framework::Navigator::setInstance(navigator.get());
        navigator->open(QStringLiteral("/start"));
    }
    // Clearing the static pointer first means it never refers to a destroyed navigator. The base
    // fixture goes last, since the pages destroyed with the navigator were built on its services.
    void TearDown() override {
        framework::Navigator::setInstance(nullptr);
        navigator.reset();
        framework::Registry::instance().setCurrentRoute(0);
        AddFriendsTest::TearDown();
    }

    // Null means either that no route is open or that the open page is of another class. A null
    // check straight after opening therefore also proves that the expected page was reached.
    template <typename Page> Page* currentPage() const {
        return navigator->current() ? qobject_cast<Page*>(navigator->current()->widget.data()) : nullptr;
    }
    // Serves both row kinds: it tries the label of a search result first, then that of a friend
    // request, and gives an empty string when the row has neither.
    static QString nameOf(QWidget* row) {
        auto* label = row->findChild<QLabel*>(QStringLiteral("addChannelResultName"));
        if (!label) {
            label = row->findChild<QLabel*>(QStringLiteral("newFriendName"));
        }
        // The rows draw their names as styled text.
        return label ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : QString();
    }
    // Types text into the page's search field as the user does.
    static void type(app::ZavezozorAddChannelView& page, const QString& text) {
        // clear() raises textChanged but not textEdited, so emptying the field this way does not
        // count as typing.
        page.searchField()->clear();
        if (text.isEmpty()) {
            // A cleared field reports its empty text as an edit.
            page.searchField()->setText(QStringLiteral("x"));
            // setText leaves the cursor behind the x, so one Backspace empties the field and
            // raises textEdited with an empty text, which setText alone would not do.
            QTest::keyClick(page.searchField(), Qt::Key_Backspace);
            return;
        }
        // Typing makes one edit per character: "2048" passes through 2, 20 and 204 before the
        // whole text stands.
        QTest::keyClicks(page.searchField(), text);
    }

    std::unique_ptr<framework::Navigator> navigator;
};

// The record given as the route argument is the page's one row until a search replaces it.
// Searches are started on the controller and awaited, so a reply has been handled by the time the
// page is checked.
TEST_F(NewerPagesTest, APresetRecordStaysUntilTheFirstSearchAndAnEmptyTextClearsIt) {
    // A success without a body is how the look-up says that nobody was found.
    api.on(kLookUpPath, ApiAnswer::success());
    navigator->open(QStringLiteral("/add-channel"), QVariant::fromValue(bob(0)));
    auto* page = currentPage<app::ZavezozorAddChannelView>();
    ASSERT_NE(page, nullptr);
    auto& controller = framework::find<app::ZavezozorAddChannelController>();
    ASSERT_EQ(page->rows().size(), 1);
    EXPECT_EQ(nameOf(page->rows().front()), QStringLiteral("Bob"));

    // A look-up that finds nothing replaces it with the no-result text, without a toast.
    page->searchField()->setText(QStringLiteral("99"));
    await(controller.searchValueChanged(QStringLiteral("99")));
    EXPECT_TRUE(page->rows().isEmpty());
    ASSERT_NE(page->noResult(), nullptr);
    EXPECT_EQ(page->noResult()->text(), tr("no_search_result"));
    EXPECT_TRUE(controller.errorMessage().value().isEmpty());

    // A failed look-up looks the same as one without a match: the no-result text stays and the
    // error message remains empty.
    api.on(kLookUpPath, ApiAnswer::failure(500, QStringLiteral("down")));
    await(controller.searchValueChanged(QStringLiteral("990")));
    EXPECT_NE(page->noResult(), nullptr);
    EXPECT_TRUE(controller.errorMessage().value().isEmpty());

    await(controller.searchValueChanged(QString()));
    EXPECT_EQ(page->noResult(), nullptr);
    EXPECT_TRUE(page->rows().isEmpty());
    // Three searches made two requests, for 99 and 990; the empty text is handled without asking
    // the server.
    EXPECT_EQ(api.requestsTo(kLookUpPath).size(), 2);
}

// Guards the order of replies: the answer for 2048 is held back while the longer text 20481 is
// looked up and answered, then released late.
TEST_F(NewerPagesTest, TypingLooksUpEachTextAndAnEarlierTextsLateReplyIsDropped) {
    api.on(kLookUpPath, [](const ApiRequest& request) {
        return request.json().value("search", std::string()) == "2048" ? ApiAnswer::hold()
                                                                       : ApiAnswer::success(bobMap(0));
    });
    navigator->open(QStringLiteral("/add-channel"));
    auto* page = currentPage<app::ZavezozorAddChannelView>();
    ASSERT_NE(page, nullptr);
    type(*page, QStringLiteral("2048"));
    // The second text may be typed only once the request for 2048 is known to be in flight,
    // otherwise there would be no late reply to test.
    ASSERT_TRUE(waitUntil([&] { return api.heldCount() == 1; }));
    // Adds to the text in the field, giving 20481. The type helper would clear the field first and
    // search for 1.
    QTest::keyClicks(page->searchField(), QStringLiteral("1"));
    ASSERT_TRUE(waitUntil([&] { return page->rows().size() == 1; }));
    EXPECT_TRUE(nameOf(page->rows().front()).contains(QStringLiteral("Bob")));
    // The late reply carries another name, so applying it would visibly turn the candidate from
    // Bob into Carol.
    api.releaseHeld(ApiAnswer::success(Json{{"userId", 13}, {"nickName", "Carol"}, {"type", 0}}));
    ASSERT_TRUE(waitUntil([&] { return api.heldCount() == 0; }));
    // A held count of zero says that the reply was released, not that it was handled. Draining
    // lets it be delivered, so that a wrongly applied one would show in the next check.
    drain();
    EXPECT_EQ(framework::find<app::ZavezozorAddChannelController>().candidate.value().nickName,
              QStringLiteral("Bob"));
    EXPECT_EQ(bodiesTo(kLookUpPath).back(), (Json{{"userId", 1001}, {"search", "20481"}}));
}

// Clicking the row has to hand the whole record on: the uuid is read back from the opened route's
// arguments, and the card parameter from its parameters.
TEST_F(NewerPagesTest, APersonsRowOpensHisContactPageAsACard) {
    navigator->open(QStringLiteral("/add-channel"), QVariant::fromValue(bob(0)));
    auto* page = currentPage<app::ZavezozorAddChannelView>();
    ASSERT_NE(page, nullptr);
    auto* cell = qobject_cast<app::ZavezozorAddChannelListCell*>(page->rows().front());
    ASSERT_NE(cell, nullptr);
    QTest::mouseClick(cell->button(), Qt::LeftButton);
    // Matching by prefix leaves room for text after the path in the route name.
    ASSERT_TRUE(navigator->current()->name.startsWith(QStringLiteral("/contacts-deatils")));
    EXPECT_EQ(navigator->current()->parameters.value(QStringLiteral("card")), QStringLiteral("card"));
    EXPECT_EQ(navigator->current()->arguments.value<FriendList>().userUUid, QStringLiteral("bob-uuid"));
    // Two steps back close the contact page and then the search page, down to the start page. The
    // next open then builds a new search page from its own argument instead of showing Bob's.
    navigator->back();
    navigator->back();
    drain();

    // A service account without a user id is one row; a record with neither is none.
    navigator->open(QStringLiteral("/add-channel"),
                    QVariant::fromValue(FriendList::fromJson(Json{{"nickName", "News"}, {"type", 1}})));
    page = currentPage<app::ZavezozorAddChannelView>();
    ASSERT_EQ(page->rows().size(), 1);
    navigator->back();
    drain();
    navigator->open(QStringLiteral("/add-channel"),
                    QVariant::fromValue(FriendList::fromJson(Json{{"nickName", "Nobody"}})));
    page = currentPage<app::ZavezozorAddChannelView>();
    EXPECT_TRUE(page->rows().isEmpty());
    // No search has run on this page, so an empty list does not bring up the no-result text.
    EXPECT_EQ(page->noResult(), nullptr);
}

// A map holding type "add_apply" switches the page from looking up accounts to searching the
// friend requests received, which go to another path and yield another kind of row.
TEST_F(NewerPagesTest, TheRequestModeListsTheMatchingRequestsAndCancelClosesThePage) {
    api.on(kApplyListPath,
           ApiAnswer::success(
               Json{{"list", Json::array({Json{{"id", 7}, {"nickName", "Bob"}, {"desc", "hi"}, {"status", 1}},
                                          Json{{"id", 8}, {"nickName", "Bobby"}, {"status", 2}}})}}));
    navigator->open(QStringLiteral("/add-channel"),
                    QVariantMap{{QStringLiteral("type"), QStringLiteral("add_apply")}});
    auto* page = currentPage<app::ZavezozorAddChannelView>();
    ASSERT_NE(page, nullptr);
    auto& controller = framework::find<app::ZavezozorAddChannelController>();
    EXPECT_EQ(controller.mode, QStringLiteral("add_apply"));
    await(controller.searchValueChanged(QStringLiteral("bob")));
    // The typed text travels in the search field beside the paging values, so the request asks for
    // page 0 with 20 entries.
    EXPECT_EQ(
        bodiesTo(kApplyListPath).back(),
        (Json{{"userId", 1001}, {"pageNum", 0}, {"pageSize", 20}, {"query_type", "all"}, {"search", "bob"}}));
    ASSERT_EQ(page->rows().size(), 2);
    const auto* waiting = qobject_cast<app::ZavezozorBuildNewFriendsItemWidget*>(page->rows().at(0));
    ASSERT_NE(waiting, nullptr);
    // Status 1 is still open and gets a tap area; status 2 is already agreed, so its row has the
    // badge but nothing to tap.
    EXPECT_EQ(waiting->badge()->text(), tr("wait_add"));
    EXPECT_NE(waiting->tapArea(), nullptr);
    const auto* agreed = qobject_cast<app::ZavezozorBuildNewFriendsItemWidget*>(page->rows().at(1));
    EXPECT_EQ(agreed->badge()->text(), tr("agreed"));
    EXPECT_EQ(agreed->tapArea(), nullptr);

    // An empty text keeps the requests listed; a failed search keeps them too.
    await(controller.searchValueChanged(QString()));
    EXPECT_EQ(page->rows().size(), 2);
    api.on(kApplyListPath, ApiAnswer::failure(500, QStringLiteral("down")));
    await(controller.searchValueChanged(QStringLiteral("bo")));
    EXPECT_EQ(page->rows().size(), 2);
    EXPECT_EQ(page->noResult(), nullptr);

    QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
    // The click closes the page before it returns, while the usage code is waited for because its
    // report need not be finished by then.
    EXPECT_EQ(navigator->current()->name, QStringLiteral("/start"));
    ASSERT_TRUE(waitUntil([&] { return usageCodes().contains(QStringLiteral("abu***002")); }));
}

// The same type key serves two purposes: the string "add_apply" selects a mode and stays in a map,
// while the number 0 belongs to a record and makes the JSON text a FriendList.
TEST_F(NewerPagesTest, TheDevelopmentOpenerGivesTheAddPageARecordOrItsMode) {
    const app::OpenArguments mode =
        app::openArgumentsOf(QStringLiteral("/add-channel"), QStringLiteral("{\"type\": \"add_apply\"}"));
    EXPECT_EQ(mode.arguments.toMap().value(QStringLiteral("type")), QStringLiteral("add_apply"));
    const app::OpenArguments record = app::openArgumentsOf(
        QStringLiteral("/add-channel"), QStringLiteral("{\"nickName\": \"Bob\", \"type\": 0}"));
    // The stored type is compared first because value() on a QVariant of an unrelated type returns
    // a default record instead of failing.
    ASSERT_EQ(record.arguments.metaType(), QMetaType::fromType<FriendList>());
    EXPECT_EQ(record.arguments.value<FriendList>().nickName, QStringLiteral("Bob"));
    // The scan page hands the looked-up record over as a map.
    framework::Registry::instance().put(std::make_unique<app::ZavezozorAddChannelController>(
        *repository, QVariantMap{{QStringLiteral("userId"), 12},
                                 {QStringLiteral("nickName"), QStringLiteral("Bob")},
                                 {QStringLiteral("type"), 0}}));
    auto& controller = framework::find<app::ZavezozorAddChannelController>();
    // The numeric type 0 in this map is not taken for a mode, so the mode stays empty and the map
    // becomes the candidate with user id 12, counted as one row.
    EXPECT_TRUE(controller.mode.isEmpty());
    EXPECT_EQ(controller.candidate.value().userId, 12);
    EXPECT_EQ(controller.getFriendLength(), 1);
}

// Agreeing and refusing use the same path and differ in status, 1 or 2. Both send the request's
// own id 41 as applyId, not the person's user id 12.
TEST_F(NewerPagesTest, TheReviewPageSendsTheTypedRemarkWithEitherDecision) {
    api.on(kAuditPath, ApiAnswer::success());
    api.on(kFriendInfoPath, ApiAnswer::success(bobMap(1)));
    const FriendList request = FriendList::fromJson(Json{{"id", 41},
                                                         {"userId", 12},
                                                         {"userUUid", "bob-uuid"},
                                                         {"nickName", "Bob"},
                                                         {"randomNo", "im20481"},
                                                         {"desc", std::string(250, 'd')}});
    navigator->open(QStringLiteral("/audit-friend"), QVariant::fromValue(request));
    auto* page = currentPage<app::BrAuditFriendView>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->card()->title()->text(), QStringLiteral("Bob"));
    EXPECT_EQ(page->remarkField()->placeholderText(), tr("input") + QStringLiteral(" ") + tr("user_remark"));
    // The request carries a message of 250 characters, of which the field must hold exactly
    // kDescLength.
    EXPECT_EQ(page->descField()->toPlainText().size(), app::BrAuditFriendView::kDescLength);
    EXPECT_FALSE(page->descField()->isEnabled());
    // isVisibleTo asks whether the button would show if the page did, so the answer does not
    // depend on the page being on screen.
    EXPECT_FALSE(page->clearButton()->isVisibleTo(page));

    QTest::keyClicks(page->remarkField(), QStringLiteral("Robert the builder of things"));
    // The field stops at 20 characters: "Robert the builder " takes 19, so the o of "of" is the
    // last one accepted, and the request carries the same shortened text.
    EXPECT_EQ(page->remarkField()->text(), QStringLiteral("Robert the builder o"));
    EXPECT_TRUE(page->clearButton()->isVisibleTo(page));
    QTest::mouseClick(page->agreeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !api.requestsTo(kAuditPath).isEmpty(); }));
    EXPECT_EQ(bodiesTo(kAuditPath).back(),
              (Json{{"applyId", 41}, {"status", 1}, {"remark", "Robert the builder o"}}));
    ASSERT_TRUE(waitUntil([&] { return usageCodes().contains(QStringLiteral("abw***003")); }));
    auto* contacts = framework::Registry::instance().tryFind<app::AuditFriendController>();
    ASSERT_NE(contacts, nullptr);
    // The decision turning to 1 shows that the agreement has been processed, so the refusal below
    // starts from a finished state.
    ASSERT_TRUE(waitUntil([&] { return contacts->decision.value() == 1; }));

    QTest::mouseClick(page->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(page->remarkField()->text().isEmpty());
    QTest::mouseClick(page->refuseButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return api.requestsTo(kAuditPath).size() == 2; }));
    // An emptied remark is sent as JSON null, not as an empty string.
    EXPECT_EQ(bodiesTo(kAuditPath).back(), (Json{{"applyId", 41}, {"status", 2}, {"remark", nullptr}}));
    ASSERT_TRUE(waitUntil([&] { return usageCodes().contains(QStringLiteral("abw***002")); }));
}

TEST_F(NewerPagesTest, TheNewFriendsPageShowsBothAgeGroupsAndItsHeaderOpensTheRequestSearch) {
    // Pinning the clock keeps the age groups stable whenever the test runs. Ann's request is then
    // one day old and falls under the three-day heading, while Ben's is 37 days old and falls
    // under the older one.
    app::NewFriendsListController::setClock([] { return QDateTime(QDate(2026, 3, 10), QTime(12, 0)); });
    api.on(kReadMarkPath, ApiAnswer::success());
    api.on(
        kApplyListPath,
        ApiAnswer::success(Json{
            {"list",
             Json::array(
                 {Json{{"id", 1}, {"nickName", "Ann"}, {"status", 1}, {"createTime", "2026-03-09 12:00:00"}},
                  Json{{"id", 2},
                       {"nickName", "Ben"},
                       {"status", 3},
                       {"createTime", "2026-02-01 12:00:00"}}})}}));
    navigator->open(QStringLiteral("/new_friends_list"));
    auto* page = currentPage<app::ZavezozorNewFriendsListView>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->rows().size() == 2; }));
    EXPECT_EQ(page->headings(),
              (QStringList{framework::translateArgs(QStringLiteral("nearXDay"), {tr("Three")}),
                           framework::translateArgs(QStringLiteral("XdayAgo"), {tr("Three")})}));
    // The recent group comes first, so row 1 is Ben, whose status 3 shows the refused label.
    EXPECT_EQ(page->rows().at(1)->badge()->text(), tr("refused_label"));
    EXPECT_EQ(page->noResult(), nullptr);

    auto* head = page->findChild<app::ZavezozorSubNewFriendContactSearchHeadView*>();
    ASSERT_NE(head, nullptr);
    EXPECT_NE(head->searchController(), nullptr);
    EXPECT_EQ(head->listController(), framework::Registry::instance().tryFind<app::NewFriendsListController>());
    QTest::mouseClick(head->field(), Qt::LeftButton);
    // The header opens the search after a delay: right after the click the list is still the
    // current page, and the change is waited for.
    EXPECT_EQ(navigator->current()->name, QStringLiteral("/new_friends_list"));
    ASSERT_TRUE(waitUntil([&] { return navigator->current()->name == QStringLiteral("/add-channel"); }));
    EXPECT_EQ(framework::find<app::ZavezozorAddChannelController>().mode, QStringLiteral("add_apply"));
    // The clock is static and outlives this test, so the pinned time is taken away again.
    app::NewFriendsListController::setClock({});
}

TEST_F(NewerPagesTest, TheNewFriendsPageWithoutRequestsSaysSo) {
    api.on(kReadMarkPath, ApiAnswer::success());
    api.on(kApplyListPath, ApiAnswer::success(Json{{"list", Json::array()}}));
    navigator->open(QStringLiteral("/new_friends_list"));
    auto* page = currentPage<app::ZavezozorNewFriendsListView>();
    ASSERT_NE(page, nullptr);
    // The read-mark request is the signal that the page has done its loading; the no-result text
    // is expected to be there by then.
    ASSERT_TRUE(waitUntil([&] { return !api.requestsTo(kReadMarkPath).isEmpty(); }));
    ASSERT_NE(page->noResult(), nullptr);
    EXPECT_EQ(page->noResult()->text(), tr("no_search_result"));
    EXPECT_TRUE(page->rows().isEmpty());
    EXPECT_TRUE(page->headings().isEmpty());
}

} // namespace
