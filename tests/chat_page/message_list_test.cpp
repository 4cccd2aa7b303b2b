// The message list under the offscreen platform: reversed, shrink-wrapped, anchored, and its reported
// positions.
#include "app/chat_screen/chat_message_list.h"
#include "app/core/translation_service.h"
#include "framework/translations.h"
#include "tests/chat_page/chat_rows.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace chat_page_test;
using app::ChatMessageList;

class MessageListTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::TranslationService::installBuiltInTables();
        framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
        conversation = app::MessageBody::create(0, QStringLiteral("chpeer0001"));
        // The tests lean on this size: three messages must fit in the upper half, and 60 must not
        // fit at all.
        list.resize(600, 500);
    }

    // count texts, oldest first, each 10 s apart; varied lengths so rows differ in height.
    void fill(int count, qint64 from) {
        // Message i becomes row i, but the list's own indexes count from the newest, so it sits at
        // index count - 1 - i.
        for (int i = 0; i < count; ++i) {
            std::string text = "message " + std::to_string(i);
            if (i % 3 == 0) {
                text += " with a longer text that wraps onto a second line inside the bubble of the row";
            }
            // The fixture's member list hides the helper function of the same name, so the helper
            // needs its namespace here and in the tests.
            chat_page_test::list(conversation, textMessage(from + i * 100'000'000LL, text, i % 2 == 0));
        }
    }

    // Called after filling, so the first layout already has the messages. Entries listed later
    // reach the rows through the model's sync().
    void show() {
        list.setConversation(conversation);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    // The viewport rectangle of a message by its time token.
    QRectF rectOf(qint64 token) const {
        // Rows count from the oldest and itemRect takes indexes from the newest, so the row goes
        // through indexOfRow. A token without a row gives a null rectangle, with all its edges at
        // zero.
        const int row = list.model()->rowOfTimeToken(token);
        return row < 0 ? QRectF() : list.itemRect(list.model()->indexOfRow(row));
    }

    // Keeps the order in which the list reports its positions, so front() is the lowest item on
    // screen and back() the highest.
    std::vector<int> visibleIndexes() const {
        std::vector<int> indexes;
        for (const app::ItemPosition& position : list.visiblePositions()) {
            indexes.push_back(position.index);
        }
        return indexes;
    }

    app::MessageBodyPtr conversation;
    ChatMessageList list;
};

TEST_F(MessageListTest, AShortConversationStartsAtTheTopWithTheNewestLowest) {
    fill(3, baseToken());
    show();
    // Index 0 is the newest, so with three messages the oldest is index 2.
    const QRectF oldest = list.itemRect(2);
    const QRectF newest = list.itemRect(0);
    EXPECT_DOUBLE_EQ(oldest.top(), 0.0);
    EXPECT_LT(oldest.bottom(), newest.top() + 0.5);
    EXPECT_LT(newest.bottom(), list.viewport()->height() / 2.0);
    EXPECT_EQ(visibleIndexes(), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(list.verticalScrollBar()->isVisible());
}

TEST_F(MessageListTest, ALongConversationOpensAtTheNewestAboveTheBottomInset) {
    fill(60, baseToken());
    show();
    EXPECT_DOUBLE_EQ(list.fromBottom(), 0.0);
    const QRectF newest = list.itemRect(0);
    EXPECT_NEAR(newest.bottom(), list.viewport()->height() - ChatMessageList::kBottomInset, 1.0);
    const std::vector<int> shown = visibleIndexes();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 0);
    // Index 59 is the oldest of 60. Staying below it shows that the list really overflows the
    // viewport and reports just the visible part.
    EXPECT_LT(shown.back(), 59);
    // Newest first, each once, without gaps.
    for (std::size_t i = 1; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i], shown[i - 1] + 1);
    }
}

TEST_F(MessageListTest, HiddenEntriesTakeNoRoom) {
    fill(2, baseToken());
    // Five units after message 0 and long before message 1, this entry falls between two visible
    // rows, where any height of its own would push them apart.
    auto deleted = makeMessage(baseToken() + 5, Json{{"mType", "delete"}, {"text", "gone"}});
    chat_page_test::list(conversation, deleted);
    show();
    const QRectF hidden = rectOf(deleted->timetoken);
    EXPECT_DOUBLE_EQ(hidden.height(), 0.0);
    EXPECT_DOUBLE_EQ(rectOf(baseToken()).bottom(), hidden.top());
}

TEST_F(MessageListTest, RowChangesKeepTheVisibleRowsOrFollowTheNewest) {
    struct Case {
        const char* name;
        int scrolledTo;       // the index scrolled to first (-1: stay at the bottom)
        bool older;           // a page of older messages arrives (else one new message)
        bool rowsStayInPlace; // the row at the viewport's bottom keeps its place
    };
    const Case cases[] = {
        {"older page while reading", 30, true, true},
        {"older page at the bottom", -1, true, true},
        {"new message while reading older rows", 30, false, true},
        {"new message at the bottom", -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one widget, so each starts from a fresh conversation. Otherwise the
        // messages of the previous case would upset the counts of 80 and 61.
        conversation = app::MessageBody::create(0, QStringLiteral("chpeer0001"));
        fill(60, baseToken());
        show();
        if (c.scrolledTo >= 0) {
            list.jumpTo(c.scrolledTo);
        }
        const std::vector<int> before = visibleIndexes();
        ASSERT_FALSE(before.empty());
        // The message itself is remembered rather than its index, because a new message shifts the
        // indexes: what was at 30 moves to 31.
        const app::ChatMessagePtr watched = list.model()->messageAtIndex(before.front());
        const QRectF was = rectOf(watched->timetoken);
        if (c.older) {
            for (int i = 1; i <= 20; ++i) {
                // These tokens lie below the base, so the page goes in above all 60 rows. Row
                // numbers grow by 20 while indexes from the newest stay the same.
                chat_page_test::list(conversation, textMessage(baseToken() - i * 100'000'000LL, "older"));
            }
        } else {
            // The last filled message is 59 intervals after the base, so 100 intervals makes this
            // one the newest.
            chat_page_test::list(conversation,
                                 textMessage(baseToken() + 100 * 100'000'000LL, "brand new", false));
        }
        // The additions above only changed the conversation. This call turns them into row
        // changes, so everything measured before it is the old layout.
        list.model()->sync();
        EXPECT_EQ(list.model()->rowCount(), c.older ? 80 : 61);
        if (c.rowsStayInPlace) {
            EXPECT_NEAR(rectOf(watched->timetoken).top(), was.top(), 0.5);
        } else {
            EXPECT_DOUBLE_EQ(list.fromBottom(), 0.0);
            EXPECT_EQ(visibleIndexes().front(), 0);
            EXPECT_EQ(list.model()->messageAtIndex(0)->timetoken, baseToken() + 100 * 100'000'000LL);
        }
    }
}

TEST_F(MessageListTest, ScrollToPutsTheItemAtTheBottomEdgeAndReportsIt) {
    fill(80, baseToken());
    show();
    int notices = 0;
    QObject::connect(&list, &ChatMessageList::positionsChanged, [&] { ++notices; });
    // The order moves the view both ways: from 25 down to 3, then up to 60.
    for (const int index : {25, 3, 60}) {
        SCOPED_TRACE(index);
        list.scrollTo(index, 0);
        EXPECT_NEAR(list.itemRect(index).bottom(), list.viewport()->height(), 0.5);
        const std::vector<app::ItemPosition> shown = list.visiblePositions();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front().index, index);
        // Edges are measured upwards from the viewport's bottom, so an item resting on it has
        // leading edge 0 and a positive trailing edge.
        EXPECT_NEAR(shown.front().itemLeadingEdge, 0.0, 0.01);
        EXPECT_GT(shown.front().itemTrailingEdge, 0.0);
    }
    // One scroll may report more than once, so only the lower bound of one notice per jump is
    // checked.
    EXPECT_GE(notices, 3);
    // Animated: it arrives after the duration.
    list.scrollTo(10, 120);
    // With a duration the call returns before the item has arrived, so the position is polled
    // instead of checked once.
    QTRY_VERIFY(std::abs(list.itemRect(10).bottom() - list.viewport()->height()) < 1.0);
    // The newest goes back to the bottom with the inset under it.
    list.scrollTo(0, 0);
    EXPECT_DOUBLE_EQ(list.fromBottom(), 0.0);
    // The oldest cannot reach the bottom edge of a full list beyond the top.
    list.scrollTo(79, 0);
    // Index 79 is the oldest of 80. Resting it on the bottom edge would leave empty space above,
    // so the scroll stops with its top at the viewport's top.
    EXPECT_NEAR(list.itemRect(79).top(), 0.0, 1.0);
    // Outside the list nothing moves.
    const double at = list.fromBottom();
    list.scrollTo(500, 0);
    EXPECT_DOUBLE_EQ(list.fromBottom(), at);
}

TEST_F(MessageListTest, WheelScrollingStopsAtTheList) {
    fill(40, baseToken());
    QWidget outer;
    // The list gets a parent so that a wheel event it does not accept would have somewhere to go
    // on to.
    list.setParent(&outer);
    outer.resize(600, 500);
    list.setConversation(conversation);
    outer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&outer));
    // At the bottom, scrolling further down still ends at the list.
    QWheelEvent down(QPointF(50, 50), list.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                     QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list.viewport(), &down);
    EXPECT_TRUE(down.isAccepted());
    QWheelEvent up(QPointF(50, 50), list.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list.viewport(), &up);
    EXPECT_GT(list.fromBottom(), 0.0);
    // A QWidget deletes its children, and outer is destroyed before the fixture. The list is a
    // member and not a heap object, so it must be detached first.
    list.setParent(nullptr);
}

TEST_F(MessageListTest, AStateChangeRepaintsOnlyItsRowAndKeepsTheLayout) {
    fill(10, baseToken());
    // At 20 intervals after the base it is newer than the ten filled messages, so it is the lowest
    // row and on screen when its state changes.
    auto own = makeMessage(baseToken() + 20 * 100'000'000LL, Json{{"mType", "text"}, {"text", "sending"}},
                           true, app::SendType::sending);
    chat_page_test::list(conversation, own);
    show();
    // Taken after the list is shown, so the layouts of the first display are already counted and
    // any later increase comes from the state change.
    const int made = list.delegate()->layoutsMade();
    int changes = 0;
    QObject::connect(list.model(), &app::ChatListModel::rowStateChanged, [&](int row) {
        EXPECT_EQ(row, list.model()->rowOfTimeToken(own->timetoken));
        ++changes;
    });
    own->sendType.setValue(app::SendType::sendSuccess);
    // Two properties change within one turn of the event loop, and together they must give a
    // single rowStateChanged.
    own->sendProgress.setValue(0.5);
    QTRY_COMPARE(changes, 1); // batched once per turn
    // Lets pending repaints run before the count is compared, so a layout made while painting
    // would show up in it.
    QApplication::processEvents();
    EXPECT_EQ(list.delegate()->layoutsMade(), made);
}

} // namespace
