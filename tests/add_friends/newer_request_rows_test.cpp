// The newer layout's friend-request rows and page: the status badges and which rows answer a tap, the
// exact-text highlight of the nickname, and a page with only older requests.
#include "add_friends_fixture.h"

#include "app/contacts/new_friends_list_view.h"
#include "app/core/translation_service.h"
#include "app/ui_kit/text_views.h"
#include "app/ui_kit/ui_timers.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTest>

namespace {

using namespace add_friends_test;
using app::ZavezozorBuildNewFriendsItemWidget;

// Builds the record through fromJson, so the rows are tested with fields parsed from JSON as a
// server reply would supply them.
FriendList requestOf(qint64 id, qint64 status, const char* nick, const char* desc = "hello") {
    return FriendList::fromJson(Json{{"id", id}, {"nickName", nick}, {"desc", desc}, {"status", status}});
}

class NewerRequestRowsTest : public AddFriendsTest {
protected:
    // The empty list and the zero count are scripted before the contacts controller exists, so
    // that requests it makes find an answer. Draining then lets that work finish before a row uses
    // the controller.
    void SetUp() override {
        AddFriendsTest::SetUp();
        api.on(kApplyListPath, ApiAnswer::success(Json{{"list", Json::array()}}));
        api.on(kApplyCountPath, ApiAnswer::success(Json{{"count", 0}}));
        contactsPage = &framework::Registry::instance().put(std::make_unique<app::ContactsNewController>());
        drain();
    }

    // Borrowed: the registry owns the controller, and this pointer is set anew for each test.
    app::ContactsNewController* contactsPage = nullptr;
};

TEST_F(NewerRequestRowsTest, EachStatusHasItsBadgeAndOnlyAWaitingRequestAnswersATap) {
    struct Case {
        qint64 status;
        const char* key;
        QRgb colour;
        bool tappable;
    };
    // Status 0 stands for a value other than the three named ones: it falls back to the refused
    // label and its red, and like 2 and 3 it offers no tap area.
    for (const Case& c : {Case{1, "wait_add", 0xFF6715FF, true}, Case{2, "agreed", 0xFF34C759, false},
                          Case{3, "refused_label", 0xFFFF3B30, false}, Case{0, "refused_label", 0xFFFF3B30, false}}) {
        const FriendList request = requestOf(10 + c.status, c.status, "Ann");
        ZavezozorBuildNewFriendsItemWidget row(contactsPage, request, QString());
        EXPECT_EQ(row.badge()->text(), app::text(c.key)) << c.status;
        EXPECT_EQ(row.badgeColor().rgba(), c.colour) << c.status;
        EXPECT_EQ(row.badge()->palette().color(QPalette::WindowText), QColor(0xFF8E8E93)) << "grey text";
        EXPECT_EQ(row.tapArea() != nullptr, c.tappable) << c.status;
    }

    const FriendList waiting = requestOf(11, 1, "Ann");
    ZavezozorBuildNewFriendsItemWidget row(contactsPage, waiting, QString());
    // The row stands alone without a layout, so it is sized and shown by hand to give the tap area
    // a real place for the click.
    row.resize(360, 64);
    row.show();
    QTest::mouseClick(row.tapArea(), Qt::LeftButton);
    // A tap records the request as the chosen one and drops a chosen contact, so the two
    // selections do not stand side by side.
    EXPECT_EQ(contactsPage->selectedNewFriend.value().id, 11);
    EXPECT_FALSE(contactsPage->selectedContact.value().id.has_value()) << "the chosen contact is emptied";
}

TEST_F(NewerRequestRowsTest, TheNicknameHighlightsEachExactOccurrenceAndATextOnlyInTheMessageNothing) {
    struct Case {
        const char* nick;
        const char* desc;
        const char* search;
        QStringList pieces;
    };
    // The pieces alternate between plain text and match, starting with plain. "annie ann" begins
    // and ends with a match, hence the empty strings at both ends. The comparison minds case, so
    // "Annie" stays whole, as does a name when the search text is empty.
    for (const Case& c : {Case{"annie ann", "hi", "ann", {"", "ann", "ie ", "ann", ""}},
                          Case{"Annie", "hi", "ann", {"Annie"}},
                          Case{"Bob", "from ann", "ann", {"Bob"}},
                          Case{"Bob", "hi", "", {"Bob"}}}) {
        ZavezozorBuildNewFriendsItemWidget row(contactsPage, requestOf(1, 2, c.nick, c.desc),
                                               QString::fromLatin1(c.search));
        auto* name = qobject_cast<app::LightText*>(row.nameLabel());
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(app::LightText::pieces(QString::fromLatin1(c.nick), QString::fromLatin1(c.search)), c.pieces)
            << c.nick << " / " << c.search;
    }
}

TEST_F(NewerRequestRowsTest, APageWithOnlyOlderRequestsShowsOnlyTheirHeadingInTheSecondaryColour) {
    auto& list = framework::Registry::instance().put(std::make_unique<app::NewFriendsListController>(*repository));
    // Draining first lets the controller finish loading, so that a late reply cannot replace the
    // lists assigned next.
    drain();
    list.olderRequests.assign({requestOf(1, 2, "Ann"), requestOf(2, 3, "Ben")});
    list.recentRequests.assign({});
    app::ZavezozorNewFriendsListView page(list);
    // A group without requests has no heading, so the older one stands alone here, in grey.
    EXPECT_EQ(page.headings(), QStringList{framework::translateArgs(QStringLiteral("XdayAgo"), {app::text("Three")})});
    ASSERT_EQ(page.rows().size(), 2);
    auto* heading = page.findChild<QLabel*>(QStringLiteral("newFriendHeading"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->palette().color(QPalette::WindowText), QColor(0xFF8E8E93));

    // Assigning the list is enough to redraw the open page: the headings go from one to two and
    // the rows from two to three.
    list.recentRequests.assign({requestOf(3, 1, "Cid")});
    EXPECT_EQ(page.headings().size(), 2);
    EXPECT_EQ(page.rows().size(), 3);
    // Widgets dropped by deleteLater stay children until the event loop deletes them. Without this
    // flush, findChildren could return the heading of the earlier drawing, with its grey colour,
    // as the first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* recent = page.findChildren<QLabel*>(QStringLiteral("newFriendHeading")).first();
    EXPECT_EQ(recent->palette().color(QPalette::WindowText), QColor(0xFF1C1C1E));
}

} // namespace
