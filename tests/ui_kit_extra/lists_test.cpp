/*
 * Drives the expansion tile and the reorderable list with mouse events and hand-advanced time,
 * then reads back their geometry, callbacks and state. The tile tests click the header and step
 * through the animation, counting how often rows are built. The list tests press a row's handle,
 * move and release; the reorder callback then changes the backing strings and rebuilds the view,
 * so the row keys show the final order. Nothing timed moves on until a test calls advance, which
 * is why the checks between steps are exact.
 */
#include "app/ui_kit/expansion_tile.h"
#include "app/ui_kit/reorderable_list.h"
#include "extra_fixture.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QScrollBar>

#include <stdexcept>

using namespace app;
using ui_kit_extra::ExtraTest;

namespace {

// The page holds the storage in which tiles remember whether they are open. It belongs to the
// window and outlives the tiles, so a test can delete one tile and make another with the same key.
class ExpansionTileTest : public ExtraTest {
protected:
    void SetUp() override {
        ExtraTest::SetUp();
        page = new QWidget(window.get());
        page->setGeometry(window->rect());
        page->show();
    }

    // Makes a tile with three rows of 40 pixels and 5 pixels of padding above and below, so fully
    // open it shows 3 * 40 + 10 = 130 pixels.
    MExpansionTile* tile(const QString& key, bool startExpanded = false) {
        MExpansionTileOptions options;
        options.title = new QLabel("Groups");
        options.trailing = new QLabel("3");
        options.onToggle = [this](bool open) { toggles.push_back(open); };
        options.items = [this] {
            // Counts calls of the row builder, which lets a test prove that a closed tile has not
            // asked for its rows.
            ++builds;
            QList<QWidget*> rows;
            for (int i = 0; i < 3; ++i) {
                auto* row = new QLabel(QStringLiteral("row %1").arg(i));
                row->setFixedHeight(40);
                rows << row;
            }
            return rows;
        };
        options.startExpanded = startExpanded;
        options.itemsPadding = QMargins(0, 5, 0, 5);
        options.storage = PageStorage::of(page);
        options.storageKey = key;
        auto* made = new MExpansionTile(options, page);
        made->setGeometry(0, 0, 400, 300);
        made->show();
        QCoreApplication::processEvents();
        return made;
    }

    QWidget* page = nullptr;
    std::vector<bool> toggles;
    int builds = 0;
};

TEST_F(ExpansionTileTest, OpensAndClosesOverItsAnimationAndDropsItsRowsAtRest) {
    MExpansionTile* t = tile("groups");
    EXPECT_FALSE(t->isExpanded());
    EXPECT_EQ(t->itemsBox(), nullptr) << "rows are not built while closed";
    EXPECT_EQ(builds, 0);
    EXPECT_EQ(t->header()->height(), 53);

    sendClick(t->header());
    EXPECT_TRUE(t->isExpanded());
    // The callback comes with the click, before any animation time has passed.
    EXPECT_EQ(toggles, std::vector<bool>{true});
    ASSERT_NE(t->itemsBox(), nullptr);
    advance(100);
    const int halfway = t->shownItemsHeight();
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 130);
    // Together with the 100 ms above this makes 300 ms, by which the opening has ended and the
    // height is the full 130.
    advance(200);
    EXPECT_EQ(t->controllerValue(), 1.0);
    EXPECT_EQ(t->shownItemsHeight(), 3 * 40 + 10);

    sendClick(t->header());
    EXPECT_FALSE(t->isExpanded());
    EXPECT_EQ(toggles, (std::vector<bool>{true, false}));
    advance(100);
    EXPECT_NE(t->itemsBox(), nullptr) << "still closing";
    // At 100 ms the rows must still exist, since they are visible while shrinking; at 250 ms the
    // animation rests at 0 and they are dropped.
    advance(150);
    EXPECT_EQ(t->controllerValue(), 0.0);
    EXPECT_EQ(t->itemsBox(), nullptr);
    EXPECT_EQ(t->shownItemsHeight(), 0);
}

TEST_F(ExpansionTileTest, TwoQuickTapsToggleOnce) {
    MExpansionTile* t = tile("groups");
    sendClick(t->header());
    // No time passes between the two clicks, so the second is ignored. After 300 ms the header
    // accepts a click again and closes the tile.
    sendClick(t->header());
    EXPECT_TRUE(t->isExpanded());
    EXPECT_EQ(toggles.size(), 1u);
    advance(300);
    sendClick(t->header());
    EXPECT_FALSE(t->isExpanded());
}

TEST_F(ExpansionTileTest, ARebuiltTileKeepsTheStateTheUserLeftOnThePage) {
    MExpansionTile* first = tile("groups", true);
    EXPECT_TRUE(first->isExpanded());
    EXPECT_EQ(first->controllerValue(), 1.0) << "an open tile starts open";
    EXPECT_EQ(first->shownItemsHeight(), 130);
    sendClick(first->header());
    // Deleted straight after the click, with no time advanced, so the closed state must have been
    // stored at the click and not at the end of the animation.
    delete first;

    MExpansionTile* rebuilt = tile("groups", true);
    EXPECT_FALSE(rebuilt->isExpanded()) << "closed by the user stays closed";
    EXPECT_EQ(rebuilt->itemsBox(), nullptr);

    // With nothing stored under its key, the tile falls back to startExpanded.
    MExpansionTile* other = tile("friends", true);
    EXPECT_TRUE(other->isExpanded()) << "another key has nothing stored";
}

// ---------------------------------------------------------------------------------------------------------

class ReorderableListTest : public ExtraTest {
protected:
    // Fills the backing strings and shows a view over them. Rows are 40 high below a top inset of
    // 10, so row i starts at y = 10 + 40 * i.
    CustomReorderableListView* list(int count, int viewHeight = 400) {
        for (int i = 0; i < count; ++i) {
            data << QStringLiteral("item %1").arg(i);
        }
        CustomReorderableListOptions options;
        options.itemCount = count;
        // Reads the strings at the time of the call, so a rebuild after a move shows the new
        // order. The text is also the row's key and must be unique.
        options.itemBuilder = [this](int index) {
            auto* row = new QLabel(data[index]);
            row->setFixedHeight(40);
            return ReorderableRow{data[index], row};
        };
        options.onReorder = [this](int from, int to) {
            moves.emplace_back(from, to);
            // As the callers do: take the row out and put it in, counting past the removed one.
            const QString moved = data.takeAt(from);
            // The target index is counted with the row still in place. For (0, 2), taking out item
            // 0 shifts the rest up by one, so it goes in at 1, giving 1, 0, 2. For (3, 0) the
            // target lies before the removed row and needs no shift.
            data.insert(to > from ? to - 1 : to, moved);
            view->rebuild();
        };
        options.listInsets = QMargins(0, 10, 0, 10);
        view = new CustomReorderableListView(options, window.get());
        view->setGeometry(0, 0, 300, viewHeight);
        view->show();
        QCoreApplication::processEvents();
        return view;
    }

    // Drags with the mouse from a point of a row's widget, by steps along y.
    void drag(QWidget* pressOn, QPoint at, std::initializer_list<int> dys) {
        QTest::mousePress(pressOn, Qt::LeftButton, {}, at);
        QPoint now = at;
        for (int dy : dys) {
            now += QPoint(0, dy);
            QTest::mouseMove(pressOn, now);
        }
        QTest::mouseRelease(pressOn, Qt::LeftButton, {}, now);
        QCoreApplication::processEvents();
    }

    QStringList keys() const {
        QStringList out;
        for (int i = 0; i < view->rowCount(); ++i) {
            out << view->rowKey(i);
        }
        return out;
    }

    QStringList data;
    std::vector<std::pair<int, int>> moves;
    CustomReorderableListView* view = nullptr;
};

TEST_F(ReorderableListTest, TheHandleIsAStripAtTheRowsEndOverItsFullHeight) {
    list(3);
    QWidget* handle = view->dragHandle(1);
    ASSERT_NE(handle, nullptr);
    const QWidget* shell = handle->parentWidget();
    EXPECT_EQ(handle->height(), shell->height());
    // QRect::right() is left + width - 1, which explains the extra 1 beside the gap.
    EXPECT_EQ(handle->geometry().right(), shell->width() - CustomReorderableListView::kHandleEndGap - 1);
    EXPECT_EQ(shell->y(), 10 + 40) << "rows follow the insets";
}

TEST_F(ReorderableListTest, AHorizontalListShowsItsHandleAtTheBottomCentre) {
    CustomReorderableListOptions options;
    options.itemCount = 2;
    options.scrollDirection = Qt::Horizontal;
    options.itemBuilder = [](int index) {
        auto* cell = new QLabel(QString::number(index));
        cell->setFixedSize(80, 100);
        return ReorderableRow{QString::number(index), cell};
    };
    std::vector<std::pair<int, int>> seen;
    options.onReorder = [&](int from, int to) { seen.emplace_back(from, to); };
    CustomReorderableListView horizontal(options, window.get());
    horizontal.setGeometry(0, 0, 400, 100);
    horizontal.show();
    QCoreApplication::processEvents();
    QWidget* handle = horizontal.dragHandle(0);
    const QWidget* shell = handle->parentWidget();
    EXPECT_EQ(shell->x(), 0);
    EXPECT_EQ(horizontal.dragHandle(1)->parentWidget()->x(), 80) << "rows run across";
    EXPECT_EQ(handle->geometry().center().x(), shell->rect().center().x());
    EXPECT_EQ(handle->geometry().bottom(), shell->height() - 1);
    EXPECT_EQ(handle->height(), CustomReorderableListView::kHandleExtent);
    QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
    // Moving cell 0 by 60 pixels across cells 80 wide puts it behind cell 1. The reported target
    // is 2 and not 1, because the dragged cell is still counted.
    QTest::mouseMove(handle, handle->rect().center() + QPoint(60, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->rect().center() + QPoint(60, 0));
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 2}}));
}

// One drag: the row whose handle is pressed, relative steps along y, the moves expected from the
// callback and the keys after the rebuild.
struct DragCase {
    const char* name;
    int row;
    std::vector<int> steps;
    std::vector<std::pair<int, int>> moves;
    QStringList order;
};

// The list fixture is already a testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class ReorderDrags : public ReorderableListTest, public testing::WithParamInterface<DragCase> {};

TEST_P(ReorderDrags, ADragFromTheHandleReportsTheMoveCountedWithTheRowStillThere) {
    const DragCase& c = GetParam();
    list(4);
    QWidget* handle = view->dragHandle(c.row);
    QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
    EXPECT_TRUE(view->isDragging()) << "a press on the handle starts at once";
    QPoint now = handle->rect().center();
    for (int dy : c.steps) {
        now += QPoint(0, dy);
        QTest::mouseMove(handle, now);
    }
    QTest::mouseRelease(handle, Qt::LeftButton, {}, now);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->isDragging());
    EXPECT_EQ(moves, c.moves);
    EXPECT_EQ(keys(), c.order);
}

// Steps add up. Row 3 starts at y = 130 and moves by -125 to 5, above the first row at 10, so it
// lands at 0. Row 0 moved by 30 passes its 40 pixel neighbour, while 10 - 5 = 5 pixels reports
// nothing. The last position is 4, the row count.
INSTANTIATE_TEST_SUITE_P(
    Drags, ReorderDrags,
    testing::Values(
        DragCase{"FirstBelowSecond", 0, {10, 20}, {{0, 2}}, {"item 1", "item 0", "item 2", "item 3"}},
        DragCase{"LastToTheTop", 3, {-40, -40, -45}, {{3, 0}}, {"item 3", "item 0", "item 1", "item 2"}},
        DragCase{"ToTheEnd", 1, {40, 40, 40}, {{1, 4}}, {"item 0", "item 2", "item 3", "item 1"}},
        DragCase{"ALittleIsNoMove", 2, {10, -5}, {}, {"item 0", "item 1", "item 2", "item 3"}}),
    [](const testing::TestParamInfo<DragCase>& param) { return std::string(param.param.name); });

TEST_F(ReorderableListTest, APressElsewhereOnTheRowDoesNotDrag) {
    list(3);
    QWidget* row = view->rowWidget(0);
    QTest::mousePress(row, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(view->isDragging());
    QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(20, 20));
    // Moves 90 pixels, three times what is enough from the handle, to show that the starting point
    // decides and not the distance.
    drag(row, QPoint(20, 20), {30, 30, 30});
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(keys(), (QStringList{"item 0", "item 1", "item 2"}));
}

TEST_F(ReorderableListTest, TheDraggedRowCastsAShadowAndOthersMakeRoom) {
    list(3);
    QWidget* handle = view->dragHandle(0);
    QWidget* shell = handle->parentWidget();
    QWidget* second = view->dragHandle(1)->parentWidget();
    QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
    // The shadow is looked up before any move, so the press alone must have set it.
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(shell->graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->color(), QColor(0, 0, 0, 51));
    EXPECT_EQ(shadow->offset(), QPointF(0, 0));
    QTest::mouseMove(handle, handle->rect().center() + QPoint(0, 30));
    EXPECT_EQ(view->dropIndex(), 2);
    // The second row started at 10 + 40 = 50 and now takes the place the dragged row left at 10.
    EXPECT_EQ(second->y(), 10) << "the second row moves up into the gap";
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->rect().center());
    QCoreApplication::processEvents();
    EXPECT_EQ(moves.size(), 1u);
}

TEST_F(ReorderableListTest, DraggingPastTheBottomEdgeScrollsTheList) {
    // Twenty rows of 40 plus insets of 20 make 820 pixels in a view of 200, so there is something
    // to scroll.
    list(20, 200);
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QWidget* handle = view->dragHandle(0);
    QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
    // The handle's centre is at y = 10 + 20 = 30, so the pointer goes to 215, past the bottom edge
    // at 200.
    QTest::mouseMove(handle, handle->rect().center() + QPoint(0, 185));
    // Scrolling runs on timer steps and not on the mouse move, so the bar stays at 0 until time
    // advances.
    EXPECT_EQ(bar->value(), 0) << "nothing scrolls before the next step";
    advance(20);
    const int first = bar->value();
    EXPECT_GT(first, 0);
    advance(200);
    EXPECT_GT(bar->value(), first) << "it keeps scrolling while the row reaches past the edge";
    // The pointer stays still here; 100 steps of 20 ms give the list time to reach its end.
    for (int i = 0; i < 100; ++i) {
        advance(20);
    }
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->rect().center() + QPoint(0, 185));
    QCoreApplication::processEvents();
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], std::make_pair(0, 20)) << "dropped at the end it reached";
    // The drop must stop the scroll timer, or the list would go on moving with nothing dragged.
    EXPECT_EQ(timers.pendingCount(), 0);
}

TEST_F(ReorderableListTest, RowsWithTheSameKeyAreRefused) {
    CustomReorderableListOptions options;
    options.itemCount = 2;
    options.itemBuilder = [](int) { return ReorderableRow{QStringLiteral("same"), new QLabel("x")}; };
    // The throw comes from the constructor, so the rows are built and their keys compared there.
    EXPECT_THROW(CustomReorderableListView(options, window.get()), std::invalid_argument);
}

} // namespace
