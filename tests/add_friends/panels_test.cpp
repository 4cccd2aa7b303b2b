/*
 * Builds the review, result and search panels directly, without routes, and checks them against a
 * scripted API. The panels take what they show from shared controllers, so a test first puts a
 * request or candidate there and then reads the widgets. Changing the controller later redraws a
 * panel that already exists. User actions go the other way, through the controller to the API, and
 * their outcome is waited for because replies come asynchronously.
 */
#include "add_friends_fixture.h"

#include "app/contacts/pc_add_channel_right_view.h"
#include "app/contacts/pc_contacts_details_view.h"
#include "app/contacts/pc_verify_friend_view.h"
#include "app/ui_kit/text_views.h"
#include "app/ui_kit/ui_constants.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextDocumentFragment>

#include <memory>

namespace {

using namespace add_friends_test;

class PanelsTest : public AddFriendsTest {
protected:
    // Accepting with a remark runs through three requests, the audit, the friend's record and the
    // update, so success is the default answer for them.
    void SetUp() override {
        AddFriendsTest::SetUp();
        api.on(kAuditPath, ApiAnswer::success());
        api.on(kFriendInfoPath, ApiAnswer::success(bobMap(1)));
        api.on(kUpdatePath, ApiAnswer::success());
    }

    // The two ids are distinct on purpose: 41 belongs to the request and 12 to the person who sent
    // it.
    static FriendList request() {
        return FriendList::fromJson(Json{{"id", 41},
                                         {"userId", 12},
                                         {"userUUid", "bob-uuid"},
                                         {"nickName", "Bob"},
                                         {"randomNo", "im20481"}});
    }
    // Where in the recorded requests the first one to a path is.
    int indexOf(const QString& path) const {
        const QList<ApiRequest>& all = api.requests();
        for (int i = 0; i < all.size(); ++i) {
            if (all[i].path.endsWith(path)) {
                return i;
            }
        }
        return -1;
    }
};

TEST_F(PanelsTest, TheReviewPaneSavesATypedRemarkOnlyAfterTheFriendIsStored) {
    audit();
    // The view's constructor takes no request, so the controller has to hold it before the view is
    // made.
    app::pcMainContactController().showVerifyFriendPage(request());
    auto view = std::make_unique<app::PcVerifyFriendView>();
    ASSERT_NE(view->acceptButton(), nullptr);
    EXPECT_EQ(view->imField()->text(), request().imCode());
    QTest::keyClicks(view->remarkField(), QStringLiteral("Bobby"));
    view->accept();
    ASSERT_TRUE(waitUntil([&] { return !api.requestsTo(kUpdatePath).isEmpty(); }));
    // value() yields null for a missing key as well as for a null one. Either way the audit does
    // not carry the remark, which follows in an update of its own.
    EXPECT_EQ(bodiesTo(kAuditPath).back().value("remark", Json()), nullptr);
    // The friend's record is fetched before the remark is updated, so the order of the recorded
    // requests is part of the rule.
    EXPECT_LT(indexOf(kFriendInfoPath), indexOf(kUpdatePath));
    EXPECT_EQ(bodiesTo(kUpdatePath).back().value("friendRemark", Json()), "Bobby");
    // After the decision the pane swaps its buttons: the decided one appears and the accept button
    // is gone.
    ASSERT_TRUE(waitUntil([&] { return view->decidedButton() != nullptr; }));
    EXPECT_EQ(view->acceptButton(), nullptr);
}

TEST_F(PanelsTest, ARefusedReviewShowsItsDecisionAndANewRequestTheButtons) {
    audit();
    app::pcMainContactController().showVerifyFriendPage(request());
    auto view = std::make_unique<app::PcVerifyFriendView>();
    view->refuse();
    ASSERT_TRUE(waitUntil([&] { return view->decidedButton() != nullptr; }));
    // Refusing stores no friend, so there is no remark to update.
    EXPECT_TRUE(api.requestsTo(kUpdatePath).isEmpty());
    // Showing a request again, even the same one, returns the existing view from its decision to
    // the two buttons.
    app::pcMainContactController().showVerifyFriendPage(request());
    EXPECT_NE(view->acceptButton(), nullptr);
    EXPECT_NE(view->refuseButton(), nullptr);
}

TEST_F(PanelsTest, TheResultPaneShowsAPersonOrAServiceAccount) {
    app::AddChannelController& controller = addChannel();
    auto view = std::make_unique<app::PcAddChannelRightView>();
    struct Case {
        const char* name;
        Json record;
        bool service;
    };
    // Type 0 makes a person; type 1 or a missing type makes a service account, as the record named
    // Old shows.
    const std::vector<Case> cases = {
        {"a person", bobMap(0, Json{{"type", 0}}), false},
        {"a service account", Json{{"id", 5}, {"nickName", "News"}, {"randomNo", "sn1"}, {"type", 1}}, true},
        {"a record without its kind", Json{{"id", 6}, {"nickName", "Old"}}, true},
        {"a person without a number", Json{{"userId", 14}, {"nickName", "Dan"}, {"type", 0}}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same view serves the whole table, so a case also proves that nothing is left over
        // from the record before it.
        controller.candidate.setValue(FriendList::fromJson(c.record));
        EXPECT_EQ(view->showsService(), c.service);
        if (!c.service) {
            // A person without a number shows "0", as Dan does; the default passed to value()
            // expects the same.
            EXPECT_EQ(view->imField()->text(), QString::fromStdString(c.record.value("randomNo", "0")));
            EXPECT_EQ(view->requestField()->text(), controller.defaultRequestText());
        }
    }
}

} // namespace

#include "app/contacts/add_channel_view.h"

#include <QLabel>

namespace {

using namespace add_friends_test;

class SearchPanelTest : public AddFriendsTest {};

TEST_F(SearchPanelTest, TheFoundAccountShowsWithTheTypedTextAndOpensTheResultPane) {
    // The angle brackets in the name show whether it is escaped before it is put into styled text:
    // unescaped, <2048> could be read as markup and be lost.
    api.on(kLookUpPath, ApiAnswer::success(bobMap(0, Json{{"type", 0}, {"nickName", "Bob <2048>"}})));
    app::pcMainContactController().showLeftAddFriend();
    app::AddChannelController& controller = addChannel();
    auto view = std::make_unique<app::AddChannelView>();
    // Wide enough for the whole name on its one line.
    view->resize(400, 700);
    view->show();
    EXPECT_EQ(view->resultRow(), nullptr);
    EXPECT_FALSE(view->clearButton()->isVisibleTo(view.get()));
    // Real key clicks drive the search here, so the path from the field through the controller to
    // the API is covered as well.
    QTest::keyClicks(view->searchField(), QStringLiteral("2048"));
    ASSERT_TRUE(waitUntil([&] { return view->resultRow() != nullptr; }));
    EXPECT_TRUE(view->clearButton()->isVisibleTo(view.get()));
    ASSERT_TRUE(waitUntil([&] {
        return QTextDocumentFragment::fromHtml(view->resultName()->text()).toPlainText() == QStringLiteral("Bob <2048>");
    }));
    // The typed text, and only it, in the theme's primary colour.
    const QString highlighted = QStringLiteral("color:%1").arg(app::primaryColor().name(QColor::HexArgb));
    // One occurrence of the colour means one highlighted span, and the closing tag right after
    // 2048 shows that the bracket behind it is left out.
    EXPECT_EQ(view->resultName()->text().count(highlighted), 1);
    EXPECT_TRUE(view->resultName()->text().contains(QStringLiteral("2048</span>")));
    QTest::mouseClick(view->resultRow(), Qt::LeftButton);
    EXPECT_TRUE(app::pcMainContactController().showAddFriendDetail.value());
    EXPECT_EQ(controller.candidate.value().userId, 12);

    // From here the look-up finds nothing. The added 9 makes the text 20489, and the empty state
    // takes the place of the row.
    api.on(kLookUpPath, ApiAnswer::success());
    QTest::keyClicks(view->searchField(), QStringLiteral("9"));
    ASSERT_TRUE(waitUntil([&] { return view->emptyState() != nullptr; }));
    EXPECT_EQ(view->resultRow(), nullptr);

    QTest::mouseClick(view->cancelButton(), Qt::LeftButton);
    // Cancelling does more than hide the list: it also empties the field and removes the empty
    // state, so no trace of the last search remains.
    EXPECT_FALSE(app::pcMainContactController().showAddFriendList.value());
    EXPECT_TRUE(view->searchField()->text().isEmpty());
    EXPECT_EQ(view->emptyState(), nullptr);
}

TEST_F(PanelsTest, TheSearchBoxsFocusIsFollowedAcrossPanels) {
    QWidget window;
    auto* first = new app::AddChannelView(&window);
    window.show();
    auto& focus = framework::find<app::PCAddFriendSearchFocusController>();
    first->searchField()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return focus.hasFocus.value(); }));
    first->searchField()->clearFocus();
    ASSERT_TRUE(waitUntil([&] { return !focus.hasFocus.value(); }));

    // A panel made later is followed by the same controller.
    delete first;
    auto* second = new app::AddChannelView(&window);
    // A child added to a window that is already visible stays hidden until it is shown itself, and
    // a hidden field cannot take the focus.
    second->show();
    // Comparing addresses proves that the second panel reuses the controller instead of
    // registering a new one.
    EXPECT_EQ(&framework::find<app::PCAddFriendSearchFocusController>(), &focus);
    second->searchField()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return focus.hasFocus.value(); }));
}

} // namespace
