/*
 * Checks where a popup menu's panel is placed and when it opens and closes. The layout tests give
 * MenuLayoutDelegate plain sizes and compare the rectangles it returns, without any widget. The
 * widget tests build a menu with makeMenu, open it by a click on the anchor or through the
 * controller, and then look for PopupPanelLayer objects below the window. Panels are removed by
 * deferred deletion, so flushDeletes has to run before they are counted.
 */
#include "kit_fixture.h"

#include "app/ui_kit/custom_popup_menu.h"

#include <QLabel>
#include <QPushButton>

using namespace app;

namespace {

// The panel is centred on the anchor and then kept inside the width. An anchor at x 400, 40 wide,
// has its centre at 420, so a 200 wide panel starts at 320. At x 10 the start would be -70 and
// becomes 0; at x 950 the panel would end at 1070, so it starts at 800.
TEST(MenuLayoutDelegateTest, PlacesThePanelAroundItsAnchor)
{
    const QSizeF area(1000, 800);
    const QSizeF content(200, 100);
    const QSizeF arrow(10, 10);
    struct Case {
        const char* name;
        QPointF anchorOffset;
        QSizeF anchorSize;
        std::optional<PreferredPosition> position;
        MenuPosition expected;
        qreal contentX;
        qreal contentTop;
    };
    // The height is not limited in the same way: forcing top at y 100 gives 100 - 10 - 10 - 100 =
    // -20, and the last case ends at 840 in an area 800 high. The two tens are the margin and the
    // arrow's height.
    const Case cases[] = {
        // The anchor's bottom edge exactly at AH / 2 opens below; one pixel lower opens above.
        {"bottom edge at half height", {400, 380}, {40, 20}, std::nullopt, MenuPosition::bottomCenter, 320,
         380 + 20 + 10 + 10},
        {"one pixel lower", {400, 381}, {40, 20}, std::nullopt, MenuPosition::topCenter, 320, 381 - 10 - 10 - 100},
        {"too far left starts at the left edge", {10, 100}, {40, 20}, std::nullopt, MenuPosition::bottomLeft, 0,
         140},
        {"too far right ends at the right edge", {950, 100}, {40, 20}, std::nullopt, MenuPosition::bottomRight, 800,
         140},
        {"top forced", {400, 100}, {40, 20}, PreferredPosition::top, MenuPosition::topCenter, 320, 100 - 10 - 10 - 100},
        {"bottom is below", {400, 700}, {40, 20}, PreferredPosition::bottom, MenuPosition::bottomCenter, 320,
         700 + 20 + 10 + 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MenuLayoutDelegate delegate(c.anchorSize, c.anchorOffset, 10, c.position);
        const MenuLayout layout = delegate.layout(area, content, arrow, arrow);
        EXPECT_EQ(layout.position, c.expected);
        EXPECT_DOUBLE_EQ(layout.content.x(), c.contentX);
        EXPECT_DOUBLE_EQ(layout.content.y(), c.contentTop);
        EXPECT_EQ(menuRect(), layout.content) << "the shared rectangle follows the last layout";
        const qreal arrowX = c.anchorOffset.x() + c.anchorSize.width() / 2 - 5;
        // Relies on the order of MenuPosition, where the values for a panel above its anchor start
        // at topLeft and those below come earlier.
        const bool above = c.expected >= MenuPosition::topLeft;
        const QPointF used = above ? layout.downArrow : layout.arrow;
        // Both arrows are always laid out. The one not in use is parked at x -100, outside the
        // area, since it is only 10 wide.
        const QPointF parked = above ? layout.arrow : layout.downArrow;
        EXPECT_DOUBLE_EQ(used.x(), arrowX) << "the arrow stays on the anchor's centre";
        EXPECT_EQ(parked, QPointF(-100, 0));
        const qreal arrowTop = above ? c.contentTop + 100 : c.contentTop - 10;
        // The arrow overlaps the panel by a tenth of a pixel. With the panel's top at 420 the
        // arrow starts at 410.1 and ends at 420.1. The sum is not exact in floating point, hence
        // the tolerance.
        EXPECT_NEAR(used.y(), arrowTop + (above ? -0.1 : 0.1), 1e-9);
    }
}

// An arrow size of zero leaves the margin of 10 alone: below, 100 + 20 + 10 = 130, and above, the
// panel's bottom edge is at 600 - 10 = 590.
TEST(MenuLayoutDelegateTest, WithoutAnArrowTheContentKeepsOnlyTheMargin)
{
    const MenuLayoutDelegate below(QSizeF(40, 20), QPointF(400, 100), 10, std::nullopt);
    EXPECT_DOUBLE_EQ(below.layout({1000, 800}, {200, 100}, {0, 0}, {0, 0}).content.y(), 130);
    const MenuLayoutDelegate above(QSizeF(40, 20), QPointF(400, 600), 10, std::nullopt);
    EXPECT_DOUBLE_EQ(above.layout({1000, 800}, {200, 100}, {0, 0}, {0, 0}).content.bottom(), 590);
}

class PopupMenuTest : public kit_tests::UiKitTest {
protected:
    CustomPopupMenu* makeMenu(CustomPopupMenuController* controller)
    {
        auto* anchor = new QLabel(QStringLiteral("anchor"));
        CustomPopupMenuOptions options;
        // fromRgba keeps the alpha of 0x80, which the QColor constructor for a QRgb would ignore,
        // leaving the barrier opaque.
        options.barrierColor = QColor::fromRgba(0x80000000);
        auto* menu = new CustomPopupMenu(
            anchor,
            [] {
                auto* content = new QPushButton(QStringLiteral("inside"));
                // The name lets a later test look for this button in the window and see that the
                // content went away with its panel.
                content->setObjectName(QStringLiteral("inside"));
                content->setFixedSize(160, 80);
                return content;
            },
            controller, options, window.get());
        menu->setGeometry(100, 100, 80, 30);
        menu->show();
        return menu;
    }
};

TEST_F(PopupMenuTest, OutsidePressClosesReachesTheControlBeneathAndGuardsTheAnchor)
{
    CustomPopupMenuController controller;
    CustomPopupMenu* menu = makeMenu(&controller);
    int beneath = 0;
    auto* other = new QPushButton(QStringLiteral("beneath"), window.get());
    other->setGeometry(600, 600, 100, 40);
    other->show();
    QObject::connect(other, &QPushButton::clicked, [&beneath] { ++beneath; });

    click(menu);
    ASSERT_TRUE(menu->isPanelOpen());
    ASSERT_TRUE(controller.menuShowing());
    // A press inside never closes it.
    click(menu->panelContent());
    EXPECT_TRUE(menu->isPanelOpen());

    click(other);
    EXPECT_FALSE(menu->isPanelOpen());
    EXPECT_FALSE(controller.menuShowing());
    EXPECT_EQ(beneath, 1) << "the press also reached the control beneath";
    // The press that closes the panel also starts a pause of 300 ms for the anchor. Ignored clicks
    // do not restart it: after the click at 299 ms, one more millisecond is enough for the next
    // click to open the panel.
    EXPECT_FALSE(menu->tapEnabled());

    click(menu);
    EXPECT_FALSE(menu->isPanelOpen()) << "an anchor click within 300 ms does nothing";
    advance(299);
    click(menu);
    EXPECT_FALSE(menu->isPanelOpen());
    advance(1);
    click(menu);
    EXPECT_TRUE(menu->isPanelOpen());
}

TEST_F(PopupMenuTest, ThePanelGoesWithItsPageAndItsAnchorAndIsNeverDoubled)
{
    CustomPopupMenuController controller;
    CustomPopupMenu* menu = makeMenu(&controller);
    controller.showMenu();
    // A second showMenu while the panel is open must not add another layer.
    controller.showMenu();
    flushDeletes();
    EXPECT_EQ(window->findChildren<PopupPanelLayer*>().size(), 1);
    menu->hide();
    flushDeletes();
    EXPECT_TRUE(window->findChildren<PopupPanelLayer*>().isEmpty()) << "page hidden: the panel closes";

    menu->show();
    controller.showMenu();
    ASSERT_TRUE(menu->isPanelOpen());
    delete menu;
    flushDeletes();
    // A second round, because deleting the first objects can itself queue further deletions.
    flushDeletes();
    EXPECT_TRUE(window->findChildren<PopupPanelLayer*>().isEmpty()) << "anchor gone: the panel closes";
    EXPECT_EQ(window->findChild<QPushButton*>(QStringLiteral("inside")), nullptr);
}

} // namespace
