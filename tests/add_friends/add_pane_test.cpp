/*
 * Drives the desktop add-contact pane with real key and mouse events and checks the rows it shows,
 * the flags of the contacts pane and the usage codes it reports. The pane puts its controller into
 * the registry, where the result panel and the tests find the same one. A typed number goes
 * through that controller to the API fake, and the reply builds either a result row or an empty
 * state. Clicks are limited to one per 300 ms, so a test that needs a second click on the same row
 * has to wait in between.
 */
#include "add_friends_fixture.h"

#include "app/contacts/add_channel_view.h"
#include "app/contacts/pc_add_channel_right_view.h"
#include "app/ui_kit/display_controls.h"

#include <QLineEdit>
#include <QTest>

#include <memory>

namespace {

using namespace add_friends_test;

// The desktop add-contact pane in a window of its own against the API fake, the usage codes reported.
class AddPaneTest : public AddFriendsTest {
protected:
    void SetUp() override {
        AddFriendsTest::SetUp();
        reportUsageCodes();
        // Bob answers his number; any other number is nobody's.
        api.on(kLookUpPath, [](const ApiRequest& request) {
            return request.json().value("search", std::string()) == "im20481"
                       ? ApiAnswer::success(bobMap(0, Json{{"type", 0}}))
                       : ApiAnswer::json(Json{{"status", 0}, {"msg", "No such user"}, {"data", nullptr}});
        });
        // Has to come before any typing, since look-ups run only while this panel is shown.
        app::pcMainContactController().showLeftAddFriend();
        showOverlayWindow(QSize(400, 772));
        // The overlay window is the pane's parent and deletes it, so the plain pointer needs no
        // clean-up.
        pane = new app::AddChannelView(overlayWindow.get());
        pane->resize(overlayWindow->size());
        pane->show();
    }

    app::AddChannelController& controller() const { return framework::find<app::AddChannelController>(); }
    // Clears first so that the field holds exactly this number; the keys then arrive one by one,
    // so the shorter texts on the way are searched texts too.
    void type(const QString& number) {
        pane->searchField()->clear();
        QTest::keyClicks(pane->searchField(), number);
    }
    // A click on the pane where no control lies: below the result area's content.
    void tapBlank() { QTest::mouseClick(pane, Qt::LeftButton, {}, QPoint(200, 700)); }

    app::AddChannelView* pane = nullptr;
};

TEST_F(AddPaneTest, APaneAndTheResultPanelShareOneController) {
    auto panel = std::make_unique<app::PcAddChannelRightView>();
    EXPECT_EQ(&framework::find<app::AddChannelController>(), &controller());
    EXPECT_EQ(pane->topBar()->height(), app::AddChannelView::kTopBarHeight);
    type(QStringLiteral("im20481"));
    ASSERT_TRUE(waitUntil([&] { return pane->resultRow() != nullptr; }));
    // The panel was never typed into; it shows the number because both views are bound to one
    // controller.
    EXPECT_EQ(panel->imField()->text(), QStringLiteral("im20481"));
}

TEST_F(AddPaneTest, AFriendOpensHisDetailsBesideTheSearchAndAStrangerTheAddResult) {
    type(QStringLiteral("im20481"));
    ASSERT_TRUE(waitUntil([&] { return pane->resultRow() != nullptr; }));
    // Bob is not among the stored friends yet, so the click opens the add result and leaves the
    // contact details closed.
    QTest::mouseClick(pane->resultRow(), Qt::LeftButton);
    app::PcMainContactController& contactsPane = app::pcMainContactController();
    EXPECT_TRUE(contactsPane.showAddFriendDetail.value());
    EXPECT_FALSE(contactsPane.showContactDetail.value());
    ASSERT_TRUE(waitUntil([&] { return usageCodes().contains(QStringLiteral("abq***001")); }));

    // Bob as a stored friend: the same row now opens his details and the search stays on the left.
    app::ContactsNewController& contacts = framework::Registry::instance().put(std::make_unique<app::ContactsNewController>());
    // Only the friend store changes. The row still comes from the look-up that gave is_friend 0,
    // so the click has to consult the store to treat Bob as a friend.
    contacts.refreshContacts({bob(1)});
    ASSERT_TRUE(waitUntil([&] { return contacts.getFriend(QStringLiteral("bob-uuid")).has_value(); }));
    api.on(kFriendInfoPath, ApiAnswer::success(bobMap(1)));
    // Past the row's 300 ms.
    QTest::qWait(350);
    QTest::mouseClick(pane->resultRow(), Qt::LeftButton);
    EXPECT_TRUE(contactsPane.showContactDetail.value());
    EXPECT_TRUE(contactsPane.showAddFriendList.value());
    EXPECT_EQ(app::contactsDeatilsController().friendInfo->userId, 12);
}

TEST_F(AddPaneTest, ANumberOfNobodyShowsTheEmptyStateUntilCancelClearsEverything) {
    type(QStringLiteral("im404"));
    ASSERT_TRUE(waitUntil([&] { return pane->emptyState() != nullptr; }));
    EXPECT_NE(qobject_cast<app::NoDataView*>(pane->emptyState()), nullptr);
    EXPECT_EQ(pane->resultRow(), nullptr);
    // Its top at half the window's height less the rise, below the top bar.
    const int top = app::AddChannelView::kTopBarHeight + app::AddChannelView::emptyStateTop(overlayWindow->height());
    // emptyStateTop counts from below the top bar, so the bar's height is added to compare with a
    // position in the pane. Polled, because the layout may need some turns to settle.
    EXPECT_TRUE(waitUntil([&] { return pane->emptyState()->mapTo(pane, QPoint()).y() == top; }))
        << pane->emptyState()->mapTo(pane, QPoint()).y() << " against " << top;

    // Cancel resets the text, the result and the highlight word and also closes the search panel.
    // These are checked without a wait, so they have to happen within the click; only the usage
    // code arrives later.
    QTest::mouseClick(pane->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(pane->searchField()->text().isEmpty());
    EXPECT_EQ(pane->emptyState(), nullptr);
    EXPECT_FALSE(controller().found.value());
    EXPECT_FALSE(controller().searched.value());
    EXPECT_FALSE(app::pcMainContactController().showAddFriendList.value());
    EXPECT_EQ(controller().requestText.value(), controller().defaultRequestText());
    ASSERT_TRUE(waitUntil([&] { return usageCodes().contains(QStringLiteral("abq***005")); }));
}

TEST_F(AddPaneTest, ATapOnTheEmptyPaneGoesBackAndKeepsTheText) {
    type(QStringLiteral("im20481"));
    ASSERT_TRUE(waitUntil([&] { return pane->resultRow() != nullptr; }));
    // The search box's rim belongs to the field.
    QTest::mouseClick(pane->searchField()->parentWidget(), Qt::LeftButton, {}, QPoint(4, 18));
    EXPECT_TRUE(app::pcMainContactController().showAddFriendList.value());
    // Unlike cancel, a tap on the blank area keeps the typed text, yet it drops the result: found
    // is false and the candidate has no user id.
    tapBlank();
    EXPECT_FALSE(app::pcMainContactController().showAddFriendList.value());
    EXPECT_EQ(pane->searchField()->text(), QStringLiteral("im20481"));
    EXPECT_FALSE(controller().found.value());
    EXPECT_FALSE(controller().candidate.value().userId.has_value());
    ASSERT_TRUE(waitUntil([&] { return usageCodes().contains(QStringLiteral("abq***003")); }));
    // One tap per 300 ms.
    tapBlank();
    // Gives a second report the time to arrive; without it the count could be 1 simply because
    // that report was still under way.
    drain();
    EXPECT_EQ(usageCodes().count(QStringLiteral("abq***003")), 1);
}

TEST_F(AddPaneTest, TheClearButtonEmptiesTheBoxAndRestoresTheVerificationText) {
    // isVisibleTo asks for the button's own state relative to the pane, so the answer does not
    // depend on whether the window is really on screen.
    EXPECT_FALSE(pane->clearButton()->isVisibleTo(pane));
    type(QStringLiteral("im20481"));
    EXPECT_TRUE(pane->clearButton()->isVisibleTo(pane));
    EXPECT_EQ(controller().requestText.value(), QStringLiteral("im20481"));
    QTest::mouseClick(pane->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(pane->searchField()->text().isEmpty());
    EXPECT_FALSE(pane->clearButton()->isVisibleTo(pane));
    EXPECT_EQ(controller().requestText.value(), controller().defaultRequestText());
    // The pane stays.
    EXPECT_TRUE(app::pcMainContactController().showAddFriendList.value());
    // Waiting for the clear button's own code first gives the code of a blank tap a chance to turn
    // up before its absence is checked.
    ASSERT_TRUE(waitUntil([&] { return usageCodes().contains(QStringLiteral("abq***002")); }));
    EXPECT_FALSE(usageCodes().contains(QStringLiteral("abq***003")));
}

} // namespace
