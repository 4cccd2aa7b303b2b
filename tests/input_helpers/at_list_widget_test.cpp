/*
 * Drives the desktop mention list inside a whole conversation page with synthetic mouse, key,
 * enter and leave events, and checks its height, hover, picking and closing. A test adjusts
 * `members`, calls `open` to register the picker and raise the list, and then acts on widgets
 * found by type or object name. Results are read from the picker's hover index, from the chat's
 * isAtListVisible flag and from the input's text and mentions. The page is destroyed before the
 * controllers are removed, both in TearDown and between the rounds of the scrolling test.
 */
#include "input_helpers_fixture.h"

#include "app/chat_screen/chat_new_view.h"
#include "app/chat_screen/pc_at_list_widget.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QEnterEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

using namespace input_helpers_test;
using app::PcAtListWidget;

// The desktop conversation page over the open group, the mention list raised as a typed "@" raises it.
class AtListTest : public InputHelpersTest {
protected:
    void SetUp() override {
        // The base opens the group while `members` is still empty. Its handler reads the vector at
        // each request, so records added afterwards are served once the picker asks.
        InputHelpersTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            members.push_back(member(101 + i, QStringLiteral("member %1").arg(i)));
        }
    }
    void TearDown() override {
        view.reset();
        InputHelpersTest::TearDown();
    }

    // `members` has to be complete before this call. The wait below compares the two sizes, so it
    // needs a group that fits into one page and does not contain the user, whom the picker leaves
    // out.
    void open() {
        app::MemberListSelectController& picked = picker();
        // The member page comes over HTTP: on a busy machine it can land after the picker's rounds, and the
        // list would then be looked at before its rows exist.
        const auto expected = static_cast<qsizetype>(members.size());
        EXPECT_TRUE(testing_support::waitUntil([&] { return picked.memberList.size() == expected; },
                                               std::chrono::seconds(10)));
        view = std::make_unique<app::ChatNewView>();
        view->resize(900, 700);
        view->show();
        view->bind();
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        // The input holds the focus first, as it does while someone types, so the list has to take
        // it over when it is raised.
        box()->setFocus();
        QApplication::processEvents();
        chat->isAtListVisible.setValue(true);
        QApplication::processEvents();
    }
    PcAtListWidget* list() const { return view->findChild<PcAtListWidget*>(); }
    QWidget* box() const { return view->findChild<QWidget*>(QStringLiteral("pcInputText")); }
    // findChildren follows the object tree and not the screen; sorting by y makes index 0 the
    // topmost row.
    QList<QWidget*> rows() const {
        QList<QWidget*> found = list()->findChildren<QWidget*>(QStringLiteral("atListRow"));
        std::sort(found.begin(), found.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        return found;
    }
    // sendEvent delivers at once and without moving the real cursor, which lets a test choose the
    // order of enter and leave.
    static void enter(QWidget* row) {
        QEnterEvent event(QPointF(4, 4), QPointF(4, 4), row->mapToGlobal(QPointF(4, 4)));
        QApplication::sendEvent(row, &event);
    }
    static void leave(QWidget* row) {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(row, &event);
    }

    // Null until `open` has run; list, box and rows all go through it.
    std::unique_ptr<app::ChatNewView> view;
};

TEST_F(AtListTest, FourRowsShowAndMoreScroll) {
    struct Case {
        int members;
        int height;
        bool scrolls;
    };
    // The height grows up to four rows and then stays: 4 and 12 members both give 213, and only
    // with 12 is there something to scroll.
    for (const Case& c : std::vector<Case>{{3, 160, false}, {4, 213, false}, {12, 213, true}}) {
        members.clear();
        for (int i = 0; i < c.members; ++i) {
            members.push_back(member(101 + i, QStringLiteral("member %1").arg(i)));
        }
        open();
        ASSERT_TRUE(list()->isVisible()) << c.members;
        EXPECT_EQ(list()->height(), c.height) << c.members;
        // The scroll range follows the rows' layout, which a busy machine may run a turn later.
        const QScrollBar* bar = list()->scrollArea()->verticalScrollBar();
        testing_support::waitUntil([&] { return (bar->maximum() > 0) == c.scrolls; }, std::chrono::seconds(2));
        EXPECT_EQ(bar->maximum() > 0, c.scrolls) << c.members;
        // QRect::bottom is top plus height minus one, so one is added to get the real lower edge.
        EXPECT_EQ(list()->geometry().bottom() + 1, view->height() - PcAtListWidget::kBottomGap) << c.members;
        // The page goes before the picker, and the picker has to go so that the next round reads
        // its own members.
        view.reset();
        framework::Registry::instance().remove<app::MemberListSelectController>({}, true);
    }
}

TEST_F(AtListTest, TheHoverFollowsTheMouseInEitherEventOrder) {
    members.push_back(member(104, QStringLiteral("member 3")));
    open();
    auto& picked = framework::Registry::instance().find<app::MemberListSelectController>();
    const QList<QWidget*> shown = rows();
    ASSERT_EQ(shown.size(), 4);
    enter(shown[1]);
    EXPECT_EQ(picked.hoverIndex.value(), 1);
    // Leave first, then enter.
    leave(shown[1]);
    enter(shown[2]);
    EXPECT_EQ(picked.hoverIndex.value(), 2);
    // Enter first, then the late leave of the row before.
    enter(shown[3]);
    // Row 2 is no longer the hovered one when its leave arrives, so the index has to stay 3.
    // Resetting it on any leave would give -1.
    leave(shown[2]);
    EXPECT_EQ(picked.hoverIndex.value(), 3);
    leave(shown[3]);
    EXPECT_EQ(picked.hoverIndex.value(), -1);
}

TEST_F(AtListTest, TwoQuickClicksInsertOneMention) {
    open();
    // Four is the length of "hi @", the place right behind the sign that the picked member
    // completes.
    chat->iController().contentController.setValue(QStringLiteral("hi @"), 4);
    chat->iController().contentController.buildTextSpan();
    ASSERT_FALSE(rows().isEmpty());
    // Looked up once, so the second click reaches the same widget after the first has already
    // picked it. Handling both would put two entries into atList.
    QWidget* row = rows().at(0);
    QTest::mouseClick(row, Qt::LeftButton);
    QTest::mouseClick(row, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(chat->iController().contentController.atList.size(), 1u);
    EXPECT_FALSE(chat->isAtListVisible.value());
    EXPECT_FALSE(list()->isVisible());
}

TEST_F(AtListTest, TypedLettersStayOutOfTheInputAndAClickIntoItCloses) {
    open();
    ASSERT_TRUE(list()->hasFocus());
    const QString before = chat->iController().contentController.text.value();
    // The letters go to whichever widget holds the focus, as real typing would, so they would show
    // up in the input if the list had lost it.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
    // The list takes the focus back on a timer; advancing the fixture's timers replaces a real
    // wait.
    timers.advance(PcAtListWidget::kRefocusMs);
    EXPECT_EQ(chat->iController().contentController.text.value(), before);
    EXPECT_TRUE(list()->hasFocus()) << "the list took the keyboard back";
    QTest::mouseClick(box(), Qt::LeftButton, {}, QPoint(10, 10));
    QApplication::processEvents();
    EXPECT_FALSE(chat->isAtListVisible.value());
    EXPECT_FALSE(list()->isVisible());
}

} // namespace
