/*
 * Pins the numbers and colours that the widgets share: unit conversion, font sizes, text styles,
 * input borders, the video placeholder and the registration of the theme controller. Expected
 * values are written out as literals or derived from the unit functions, so a change of scale or
 * colour shows up here. The placeholder is checked by painting it into an image and looking at the
 * pixels.
 */
#include "app/service/files/image_utils.h"
#include "app/ui_kit/theme_controller.h"
#include "app/ui_kit/ui_constants.h"
#include "framework/registry.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include <gtest/gtest.h>

using namespace app;

namespace {

struct UnitCase {
    qreal design;
    qreal w;
    qreal sp;
};

class DesignUnits : public testing::TestWithParam<UnitCase> {};

// Widths keep their fraction and are compared with floating-point tolerance. Font sizes come out
// as whole numbers, so they are compared exactly.
TEST_P(DesignUnits, WidthsDivideAndFontSizesRound)
{
    const UnitCase& c = GetParam();
    EXPECT_DOUBLE_EQ(SizeExtension::w(c.design), c.w);
    EXPECT_EQ(SizeExtension::sp(c.design), c.sp);
}

// Both units divide by 1.5, and sp then rounds to nearest: 14 gives 9.33 and so 9, while 16 gives
// 10.67 and so 11.
INSTANTIATE_TEST_SUITE_P(Table, DesignUnits,
                         testing::Values(UnitCase{14, 14 / 1.5, 9}, UnitCase{16, 16 / 1.5, 11}, UnitCase{15, 10, 10},
                                         UnitCase{25, 25 / 1.5, 17}, UnitCase{20, 20 / 1.5, 13},
                                         UnitCase{24, 16, 16}, UnitCase{17, 17 / 1.5, 11}));

// This scale differs from the 1.5 of SizeExtension: 1.4975 * 40 is 59.9, which must give 40, where
// dividing by 1.5 would give about 39.93. The height factor leaves 45 as it is.
TEST(SharedStyles, OneScaleForBothPxModulesAndTheDesktopHeightFactor)
{
    EXPECT_DOUBLE_EQ(size_util::px(1.4975 * 40), 40);
    EXPECT_DOUBLE_EQ(size_util::px(123), SizeFit::px(123));
    EXPECT_DOUBLE_EQ(adaptHeight(45), 45);
}

TEST(SharedStyles, ChatSizesWeightsAndTextStyles)
{
    EXPECT_EQ(ChatFontSize::chatEmojiSize, SizeExtension::sp(25));
    EXPECT_EQ(ChatFontSize::fontSmallSize, SizeExtension::sp(20));
    EXPECT_EQ(ChatFontSize::fontBaseSize, SizeExtension::sp(24));
    EXPECT_EQ(ChatFontSize::chatBaseSize, 15);
    EXPECT_EQ(ChatFontSize::chatAtSize, 15);
    EXPECT_EQ(IMFontWeight::semiBold, 700);

    struct StyleCase {
        TextStyle style;
        QRgb colour; // 0: inherited
        qreal size;
        int weight;
    };
    const StyleCase cases[] = {
        {textStyleMedium(QColor(0xFF112233), 13), 0xFF112233, 13, 500},
        {textStyleMedium9D6FFF(), 0xFF6715FF, 11, 500},
        {textStyleMedium312B3E(12), 0xFF312B3E, 12, 500},
        {textStyleSemiBold(18), 0xFF9D6FFF, 18, 600},
        {textStyleRegular(10), 0, 10, 400},
        {textStyleRegular918F99(), 0xFF918F99, 14, 400},
        {textStyleRegular312B3E(16), 0xFF312B3E, 16, 400},
        {MTextStyle::contentStyle(), 0, 9, 400},
        {MTextStyle::titleStyle(), 0, 11, 400},
        {MTextStyle::alertSureStyle(), 0xFF376BFE, 11, 500},
        {MTextStyle::alertCancelStyle(), 0xFF000000, 11, 500},
        {MTextStyle::alertTitleStyle(), 0xFF353535, 11, 500},
    };
    for (const StyleCase& c : cases) {
        // QFont stores pixel sizes as integers, so the expected size is rounded before the
        // comparison.
        EXPECT_EQ(c.style.font.pixelSize(), qRound(c.size));
        EXPECT_EQ(c.style.font.weight(), QFont::Weight(c.weight));
        // A style without its own colour carries an invalid QColor, which 0 stands for in the
        // table.
        if (c.colour == 0) {
            EXPECT_FALSE(c.style.color.isValid()) << "inherits its colour";
        } else {
            EXPECT_EQ(c.style.color.rgba(), c.colour);
        }
    }
    EXPECT_EQ(MTextStyle::alertSureStyle().font.family(), "PingFang SC");
    EXPECT_EQ(MTextStyle::alertSureStyle().font.style(), QFont::StyleNormal);
    EXPECT_EQ(primaryColor().rgba(), 0xFF6715FFu);
}

TEST(SharedStyles, InputBordersDrawTheirSideOrNone)
{
    QLineEdit plain;
    plain.setStyleSheet(allOutLineNoBorderWhite().styleSheet());
    EXPECT_EQ(allOutLineNoBorderWhite().radius, 10);
    EXPECT_FALSE(allOutLineNoBorderWhite().side.has_value());
    EXPECT_TRUE(plain.styleSheet().contains("border: none"));

    const InputBorder white = allOutLineBorderWhite(6);
    EXPECT_EQ(white.radius, 6);
    // An assertion, because the next lines dereference the optional side.
    ASSERT_TRUE(white.side.has_value());
    EXPECT_EQ(white.side->rgba(), 0xFFFFFFFFu);
    EXPECT_DOUBLE_EQ(white.sideWidth, 0.5);
    EXPECT_TRUE(white.styleSheet().contains("border-radius: 6px"));
}

TEST(SharedStyles, TheVideoPlaceholderIsItsBoxWithAFaintCamera)
{
    // The arguments are height first, then width, as the size check on the next line shows. The
    // widget has no parent, so the pointer owns it.
    std::unique_ptr<QWidget> icon(ImageUtils::defaultVideoIcon(48, 120));
    EXPECT_EQ(icon->size(), QSize(120, 48));
    QImage drawn(icon->size(), QImage::Format_ARGB32);
    // A new QImage has undefined content. White is also the reference against which painted pixels
    // are counted.
    drawn.fill(Qt::white);
    // Passing only DrawChildren leaves out the window background, which would otherwise be painted
    // over the white and counted as ink.
    icon->render(&drawn, {}, {}, QWidget::DrawChildren);
    int inked = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            if (c != QColor(Qt::white)) {
                ++inked;
                EXPECT_GT(c.lightness(), 180) << "black at 12 % stays faint";
            }
        }
    }
    // Without this the test would pass for a widget that paints nothing, since the lightness check
    // only runs on painted pixels.
    EXPECT_GT(inked, 0);
}

TEST(SharedStyles, TheThemeControllerIsRegisteredOnce)
{
    auto& registry = framework::Registry::instance();
    ThemeController::registerOnce();
    ThemeController* first = registry.tryFind<ThemeController>();
    ASSERT_NE(first, nullptr);
    ThemeController::registerOnce();
    // The same pointer shows that the second call kept the existing controller and did not replace
    // it.
    EXPECT_EQ(registry.tryFind<ThemeController>(), first);
    // The registry is shared by the whole process, so the controller is taken out again for the
    // tests that follow.
    registry.remove<ThemeController>({}, true);
}

} // namespace
