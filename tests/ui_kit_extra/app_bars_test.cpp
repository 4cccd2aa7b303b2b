/*
 * Checks the three app bars: what stands at their left end, how they place title and toolbar, and
 * what going back does. Each test puts a bar on a page of the window, gives it a width, and reads
 * its geometry or clicks its back button. Back clicks act on the navigator held by TwoPages, so
 * the current route shows whether a click went through. Parameterised tests cover the heights and
 * status bar styles.
 */
#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/throttle_button.h"
#include "extra_fixture.h"

#include <QLabel>

using namespace app;
using ui_kit_extra::ExtraTest;
using ui_kit_extra::TwoPages;

namespace {

class AppBarsTest : public ExtraTest {
protected:
    // A page of the window holding the bar at its top.
    QWidget* page() {
        // The window owns the page and the page is the parent given to the bars, so both go when
        // the window is destroyed.
        auto* page = new QWidget(window.get());
        page->setGeometry(window->rect());
        page->show();
        return page;
    }
    static void place(QWidget* bar, int width) {
        // Sets the width but keeps the height the bar chose itself, which the tests check; the
        // events are processed so that the layout has settled before geometry is read.
        bar->setGeometry(0, 0, width, bar->height());
        bar->show();
        QCoreApplication::processEvents();
    }
};

TEST_F(AppBarsTest, IMAppBarDefaultBackGoesBackOneRouteOncePerDoubleClick) {
    TwoPages pages;
    // Adds a third route, so that two steps back are possible and a dropped click can be told from
    // one that went through.
    pages.navigator.open(QStringLiteral("/a?again"));
    auto* bar = new IMAppBar({.title = new QLabel("Title")}, page());
    place(bar, 800);
    ASSERT_NE(bar->backButton(), nullptr);
    EXPECT_EQ(bar->height(), IMAppBar::kToolbarHeight);
    // The button is returned as a more general type, and child() needs the cast to ThrottleButton.
    auto* icon = qobject_cast<BackArrowIcon*>(static_cast<ThrottleButton*>(bar->backButton())->child());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->color(), QColor(Qt::white));
    EXPECT_EQ(icon->left(), 22);
    EXPECT_EQ(icon->iconSize(), QSizeF(18.67, 18.67));

    // Both clicks come with no time passing between them: the first takes the depth from 3 to 2,
    // and the second would make it 1 if it counted.
    sendClick(bar->backButton());
    sendClick(bar->backButton());
    EXPECT_EQ(pages.navigator.depth(), 2) << "the second click within 300 ms is dropped";
    // Moves the hand-driven clock to the end of the 300 ms, after which the button accepts a click
    // again.
    advance(300);
    sendClick(bar->backButton());
    EXPECT_EQ(pages.navigator.currentName(), QStringLiteral("/a"));
}

TEST_F(AppBarsTest, IMAppBarWithAnEmptyLeadingViewHasNoBackButton) {
    auto* empty = new QWidget;
    auto* action = new QLabel("Act");
    auto* bar = new IMAppBar({.title = new QLabel("Mine"), .leading = empty, .actions = {action}}, page());
    place(bar, 800);
    // A given leading view replaces the arrow even when it shows nothing, so there is no back
    // button to return.
    EXPECT_EQ(bar->backButton(), nullptr);
    EXPECT_EQ(bar->leading(), empty);
    EXPECT_TRUE(bar->findChildren<BackArrowIcon*>().isEmpty());
    EXPECT_EQ(bar->title()->geometry().center().x(), bar->rect().center().x()) << "the title is centred";
    // QRect::right() is left + width - 1, so a widget flush with the right end has its right at
    // width() - 1.
    EXPECT_EQ(action->geometry().right(), bar->width() - 1) << "actions at the right end";
}

TEST_F(AppBarsTest, AppBarWithoutBackOrLeadingLeavesTheLeftEmptyAndCutsALongTitle) {
    window->resize(600, 800);
    const QString title = QString(200, QLatin1Char('W'));
    AppBar* bar = appBar(title, page(), {.showBack = false});
    place(bar, 600);
    EXPECT_EQ(bar->leading(), nullptr);
    EXPECT_EQ(bar->titleLabel()->x(), 0) << "the title starts at the left edge";
    // The title may take the window's width less a fixed allowance; 200 capital letters do not
    // fit, so the text is cut and ends in an ellipsis.
    EXPECT_LE(bar->titleLabel()->width(), 600 - AppBar::kTitleAllowance);
    EXPECT_LT(bar->shownTitle().size(), title.size());
    EXPECT_TRUE(bar->shownTitle().endsWith(QChar(0x2026)));
    EXPECT_EQ(bar->titleLabel()->textFormat(), Qt::PlainText);

    // The title's room follows the window.
    window->resize(900, 800);
    // Delivers pending events before the limit is read. The bar itself still has its width of 600,
    // so the larger limit comes from the window and not from the bar.
    QCoreApplication::processEvents();
    EXPECT_GT(bar->titleLabel()->maximumWidth(), 600 - AppBar::kTitleAllowance);
    EXPECT_EQ(bar->titleLabel()->maximumWidth(), 900 - AppBar::kTitleAllowance);
}

struct HeightCase {
    const char* name;
    // Without a value the bar uses its default height.
    std::optional<qreal> height;
    int barHeight;
    int toolbarHeight;
};

class AppBarHeights : public AppBarsTest, public testing::WithParamInterface<HeightCase> {};

TEST_P(AppBarHeights, ReservesItsHeightAndBottomAlignsTheToolbar) {
    const HeightCase& c = GetParam();
    AppBar* bar = appBar("Title", page(), {.height = c.height});
    place(bar, 800);
    EXPECT_EQ(bar->height(), c.barHeight);
    EXPECT_EQ(bar->toolbar()->height(), c.toolbarHeight);
    // The bottoms line up even when the toolbar is taller than the bar: by default 56 in 29 puts
    // the toolbar's top at 29 - 56 = -27, above the bar's own area. With 64 for both, the two
    // coincide.
    EXPECT_EQ(bar->toolbar()->geometry().bottom(), bar->height() - 1);
    EXPECT_EQ(bar->color(), QColor(0xFF6715FF));
    EXPECT_EQ(bar->titleLabel()->palette().color(QPalette::WindowText), QColor(0xFFFDFAFF));
}

INSTANTIATE_TEST_SUITE_P(Heights, AppBarHeights,
                         testing::Values(HeightCase{"Default", std::nullopt, 29, 56},
                                         HeightCase{"Given", 64.0, 64, 64}),
                         [](const testing::TestParamInfo<HeightCase>& param) {
                             // The name becomes part of the test's name, so it must be unique
                             // within the suite and made of letters and digits.
                             return std::string(param.param.name);
                         });

TEST_F(AppBarsTest, AppBarBackArrowPopsTheNavigatorAndAGivenLeadingReplacesIt) {
    TwoPages pages;
    AppBar* bar = appBar("Title", page(), {.height = 56.0});
    place(bar, 800);
    ASSERT_NE(bar->leading(), nullptr);
    auto* icon = qobject_cast<BackArrowIcon*>(static_cast<ThrottleButton*>(bar->leading())->child());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->color(), QColor(Qt::black));
    QTest::mouseClick(bar->leading(), Qt::LeftButton);
    // One click goes back from the upper of the two routes to "/a".
    EXPECT_EQ(pages.navigator.currentName(), QStringLiteral("/a"));

    auto* mine = new QLabel("L");
    AppBar* other = appBar("Title", page(), {.height = 56.0, .leading = mine});
    // The caller's widget is used as it is, and no arrow is created beside it.
    EXPECT_EQ(other->leading(), mine);
    EXPECT_TRUE(other->findChildren<BackArrowIcon*>().isEmpty());
}

// ---------------------------------------------------------------------------------------------------------

struct StatusCase {
    const char* name;
    std::optional<QColor> color;
    // The darkStatusBar() value expected for this colour.
    bool dark;
};

class ImAppBarColours : public AppBarsTest, public testing::WithParamInterface<StatusCase> {};

// The given colour decides the status bar style and leaves the bar white: purple turns the dark
// style off, yet the bar stays white. Transparent counts with the light colours although its red,
// green and blue are all 0, so the components alone cannot decide.
TEST_P(ImAppBarColours, KeepsAWhiteBarAndPicksTheStatusBarStyle) {
    const StatusCase& c = GetParam();
    ImAppBar* bar = imAppBar("Older", page(), {.color = c.color});
    place(bar, 800);
    EXPECT_EQ(bar->height(), ImAppBar::kHeight);
    EXPECT_EQ(bar->barColor(), QColor(Qt::white));
    // Samples the painted result as well as the property, at the middle of the width near the top
    // edge.
    EXPECT_EQ(bar->grab().toImage().pixelColor(400, 5), QColor(Qt::white));
    EXPECT_EQ(bar->darkStatusBar(), c.dark);
}

INSTANTIATE_TEST_SUITE_P(Colours, ImAppBarColours,
                         testing::Values(StatusCase{"None", std::nullopt, true},
                                         StatusCase{"White", QColor(Qt::white), true},
                                         StatusCase{"Transparent", QColor(Qt::transparent), true},
                                         StatusCase{"LightGrey", QColor(0xFFF5F5F5), true},
                                         StatusCase{"Purple", QColor(0xFF6715FF), false}),
                         [](const testing::TestParamInfo<StatusCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(AppBarsTest, ImAppBarBackRunsOnBackInsteadOfNavigating) {
    TwoPages pages;
    ImAppBar* plain = imAppBar("Older", page());
    place(plain, 800);
    // The 25 px high button is centred in the 80 px bar; integer division gives 55 / 2 = 27 for
    // its top.
    EXPECT_EQ(plain->backButton()->geometry(), QRect(12, (80 - 25) / 2, 32, 25));
    QTest::mouseClick(plain->backButton(), Qt::LeftButton);
    EXPECT_EQ(pages.navigator.currentName(), QStringLiteral("/a"));

    // Puts a new route on top, so that any step back by the navigator would show as leaving "/b".
    pages.navigator.open(QStringLiteral("/b"));
    int backs = 0;
    ImAppBar* custom = imAppBar("Older", page(), {.onBack = [&] { ++backs; }});
    place(custom, 800);
    QTest::mouseClick(custom->backButton(), Qt::LeftButton);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(pages.navigator.currentName(), QStringLiteral("/b")) << "onBack only";
    EXPECT_EQ(custom->titleLabel()->font().pixelSize(), 19);
    EXPECT_EQ(custom->titleLabel()->font().bold(), true);
}

} // namespace
