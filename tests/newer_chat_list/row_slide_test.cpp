/*
 * Drags rows of the newer chat list sideways with synthetic mouse input and checks where they come
 * to rest: offset 0 is shut, 160 is the open panel. A drag moves the row, runSlides() lets the
 * animation finish, and then the offset is read; tests that look inside an animation step the
 * clock themselves. Which row is open is recorded outside the rows, in ChatListItemController and
 * ChatListItemState, so those records are checked too. The last test repeats the close on the main
 * page, with a tab click as the trigger.
 */
#include "newer_list_fixture.h"

#include <QScrollArea>
#include <QScrollBar>

namespace newer_list_test {
namespace {

using app::ChatListItem;
using app::SlideOffset;

class RowSlideTest : public NewerListTest {
protected:
    void SetUp() override {
        NewerListTest::SetUp();
        // Twelve rows make the list taller than its view, which the scroll test relies on. The
        // padded numbers, 00 to 11, keep text order equal to number order.
        for (int index = 0; index < 12; ++index) {
            listed(QStringLiteral("chrow%1").arg(index, 2, 10, QLatin1Char('0')), 0,
                   {QStringLiteral("hello")});
        }
        page = showPage();
        ASSERT_GE(page->rows().size(), 2);
    }

    ChatListItem* row(int index) const { return page->rows().at(index); }

    app::ChatListPage* page = nullptr;
};

// Where a released row settles: slow releases by the offset, a quick last step by its direction.
TEST_F(RowSlideTest, ARowSettlesByItsOffsetOrByAQuickLastStep) {
    struct Case {
        const char* what;
        QList<int> steps;
        qreal settled;
    };
    // Steps to the left are negative and add to the offset. Eight steps of -10 give 80, half of
    // 160, and still fall shut; one more -1 gives 81 and opens. With -5, -5, -31 the offset is
    // only 41, but the last step is over 30, so its direction wins; with -30 the offset of 40
    // decides.
    const Case cases[] = {
        {"slow, released just past the settle point", {-10, -10, -10, -10, -10, -10, -10, -10, -1}, 160},
        {"slow, released at the settle point", {-10, -10, -10, -10, -10, -10, -10, -10}, 0},
        {"a quick last step towards the panel from a small offset", {-5, -5, -31}, 160},
        {"a quick last step of exactly 30 decides by the offset", {-5, -5, -30}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChatListItem* item = row(0);
        // The cases share one row, so a case that settled at 160 would otherwise give the next one
        // a wrong start.
        item->slide()->jumpTo(0);
        drag(item, c.steps);
        runSlides();
        EXPECT_EQ(item->slide()->offset(), c.settled);
    }
    // From the open panel, a quick step back closes it whatever the offset.
    ChatListItem* item = row(1);
    // Ten slow steps reach 100, past 80, so the offset alone opens the row. The way back covers 41
    // and leaves 119, which would open again by offset, so ending at 0 proves the direction rule.
    drag(item, {-10, -10, -10, -10, -10, -10, -10, -10, -10, -10});
    runSlides();
    ASSERT_EQ(item->slide()->offset(), 160);
    drag(item, {5, 5, 31});
    runSlides();
    EXPECT_EQ(item->slide()->offset(), 0);
}

TEST_F(RowSlideTest, OpeningASecondRowSlidesTheFirstShut) {
    drag(row(0), {-50, -50});
    runSlides();
    ASSERT_EQ(row(0)->slide()->offset(), 160);
    EXPECT_EQ(app::ChatListItemController::instance().scrollView(), row(0)->slide());
    // Row 0 gets no input from here on: it closes because row 1 opens, and both records move on to
    // row 1.
    drag(row(1), {-50, -50});
    runSlides();
    EXPECT_EQ(row(1)->slide()->offset(), 160);
    EXPECT_EQ(row(0)->slide()->offset(), 0);
    EXPECT_EQ(app::ChatListItemController::instance().scrollView(), row(1)->slide());
    EXPECT_EQ(app::ChatListItemState::currentEditScrollView(), row(1)->slide());
}

TEST_F(RowSlideTest, AListScrollAndAPressOnThePageCloseTheOpenRow) {
    drag(row(0), {-50, -50});
    runSlides();
    ASSERT_EQ(row(0)->slide()->offset(), 160);
    QScrollBar* bar = page->list()->verticalScrollBar();
    // With a maximum of 0 the value below could not change, and no scroll would happen to close
    // the row.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->value() + 20);
    runSlides();
    EXPECT_EQ(row(0)->slide()->offset(), 0);

    drag(row(2), {-50, -50});
    runSlides();
    ASSERT_EQ(row(2)->slide()->offset(), 160);
    QTest::mouseClick(page->title(), Qt::LeftButton);
    runSlides();
    EXPECT_EQ(row(2)->slide()->offset(), 0);
    EXPECT_EQ(app::ChatListItemController::instance().scrollView(), nullptr);
}

// The bounce at the panel's end: 10 ms to where it is, 100 ms out by 10, 250 ms back past it by 2, 150 ms
// home, then the row settles by the usual rule.
TEST_F(RowSlideTest, PushingPastAnEndBouncesInItsStepsAndThenSettles) {
    ChatListItem* item = row(0);
    // The steps add up to 170, 10 more than the panel's 160, so the offset stops there and the
    // bounce starts. Passing false leaves the button down; the release is sent by hand once the
    // bounce is over.
    drag(item, {-50, -50, -70}, false);
    ASSERT_EQ(item->slide()->offset(), 160);
    ASSERT_TRUE(item->slide()->isBouncing());
    clock.advance(10);
    EXPECT_EQ(item->slide()->offset(), 160);
    clock.advance(100);
    EXPECT_EQ(item->slide()->offset(), 170);
    clock.advance(250);
    EXPECT_EQ(item->slide()->offset(), 158);
    clock.advance(150);
    EXPECT_EQ(item->slide()->offset(), 160);
    EXPECT_FALSE(item->slide()->isBouncing());
    send(item, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::NoButton);
    runSlides();
    EXPECT_EQ(item->slide()->offset(), 160);

    // At the start: out to 10 and back, and the row stays shut.
    ChatListItem* other = row(1);
    drag(other, {10, 10}, true);
    ASSERT_TRUE(other->slide()->isBouncing());
    // Covers the first two steps of the bounce, 10 and 100 ms, in one go.
    clock.advance(110);
    EXPECT_EQ(other->slide()->offset(), 10);
    clock.advance(250);
    EXPECT_EQ(other->slide()->offset(), -2);
    runSlides();
    EXPECT_EQ(other->slide()->offset(), 0);
}

// A row sliding shut is not recorded as open again by its own moves.
TEST_F(RowSlideTest, AClosingRowIsNotRecordedAsOpenAgain) {
    drag(row(0), {-50, -50});
    runSlides();
    // Row 1 is not released yet, while row 0 is already on its way shut. Its moves during the next
    // 50 ms must not put row 0 back into the record.
    drag(row(1), {-50, -50}, false);
    EXPECT_EQ(app::ChatListItemState::slidingShut(), row(0)->slide());
    clock.advance(50);
    EXPECT_GT(row(0)->slide()->offset(), 0);
    EXPECT_EQ(app::ChatListItemState::currentEditScrollView(), row(1)->slide());
    runSlides();
    EXPECT_EQ(row(0)->slide()->offset(), 0);
    EXPECT_EQ(app::ChatListItemState::slidingShut(), nullptr);
}

} // namespace
} // namespace newer_list_test

#include "app/shell/main_controller.h"
#include "app/shell/zavezozor_main_page.h"
#include "app/ui_kit/throttle_button.h"

#include <QStackedWidget>

namespace newer_list_test {
namespace {

// The newer main page's "message" tab holds the list; turning to another tab closes the open row.
TEST_F(NewerListTest, ATabSwitchOfTheMainPageClosesTheOpenRow) {
    for (int index = 0; index < 3; ++index) {
        listed(QStringLiteral("chtab%1").arg(index), 0, {QStringLiteral("hi")});
    }
    framework::Registry& registry = framework::Registry::instance();
    // The repository and the main controller are registered before the page is built and removed
    // after it is deleted, so the page does not outlive them.
    registry.put<app::RepositoryImpl>(
        std::make_unique<app::RepositoryImpl>(*client, [] { return app::HttpSession{}; }),
        QString::fromLatin1(app::RepositoryImpl::kTag));
    registry.put<app::MainController>(std::make_unique<app::MainController>());
    auto* main = new app::ZavezozorMainPage(window.get());
    window->layout()->addWidget(main);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* list = qobject_cast<app::ChatListPage*>(main->pager()->currentWidget());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rows().size(), 3);
    ChatListItem* row = list->rows().at(0);
    drag(row, {-50, -50});
    runSlides();
    ASSERT_EQ(row->slide()->offset(), 160);
    QTest::mouseClick(main->tabBar()->tabButton(app::ZavezozorTabBarView::kContactsTab), Qt::LeftButton);
    runSlides();
    EXPECT_EQ(main->tabBar()->currentIndex(), app::ZavezozorTabBarView::kContactsTab);
    EXPECT_EQ(row->slide()->offset(), 0);
    delete main;
    registry.remove<app::MainController>({}, true);
    registry.remove<app::RepositoryImpl>(QString::fromLatin1(app::RepositoryImpl::kTag), true);
}

} // namespace
} // namespace newer_list_test
