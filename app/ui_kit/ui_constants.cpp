/*
 * Builds the kit's text styles, input borders and theme-dependent colours. The textStyle functions
 * go through fontStyle and take pixel sizes as they are, while the alert, content and title styles
 * first shrink a design size with SizeExtension::sp. Those shrunk styles are built at their first
 * call and shared from then on. Colours that depend on the theme are read from the preference on
 * each call, so a caller that keeps one has to ask again after a theme change.
 */
#include "app/ui_kit/ui_constants.h"

#include "app/core/app_theme.h"
#include "app/service/user_data.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/ui_text.h"

namespace app {

QFont MTextStyle::primaryTitleStyle()
{
    // Not made with uiFont, which would also fix a weight; only attributes set on a QFont override
    // the inherited ones.
    QFont font;
    font.setPixelSize(12);
    return font;
}

QColor ColorUtils::secondTextColor()
{
    QColor color(0x35, 0x35, 0x35);
    color.setAlphaF(0.7);
    return color;
}

namespace {

TextStyle fontStyle(qreal size, int weight, std::optional<QColor> color)
{
    return {uiFont(size, weight), color.value_or(QColor())};
}

TextStyle alertStyle(QRgb color)
{
    // The design size 17 becomes qRound(17 / 1.5) = qRound(11.33) = 11 pixels.
    QFont font = uiFont(SizeExtension::sp(17), 500);
    font.setFamily(QStringLiteral("PingFang SC"));
    font.setStyle(QFont::StyleNormal);
    return {font, QColor::fromRgba(color)};
}

} // namespace

TextStyle textStyleMedium(QColor color, qreal size) { return fontStyle(size, 500, color); }
TextStyle textStyleMedium9D6FFF() { return fontStyle(11, 500, QColor::fromRgba(0xFF6715FF)); }
TextStyle textStyleMedium312B3E(qreal size) { return fontStyle(size, 500, QColor::fromRgba(0xFF312B3E)); }
TextStyle textStyleSemiBold(qreal size) { return fontStyle(size, 600, QColor::fromRgba(0xFF9D6FFF)); }
TextStyle textStyleRegular(qreal size, std::optional<QColor> color) { return fontStyle(size, 400, color); }
TextStyle textStyleRegular918F99() { return fontStyle(14, 400, QColor::fromRgba(0xFF918F99)); }
TextStyle textStyleRegular312B3E(qreal size) { return fontStyle(size, 400, QColor::fromRgba(0xFF312B3E)); }

QString InputBorder::styleSheet(const QString& selector) const
{
    // The local name hides the member, hence this->side. A white side of 0.5 gives "0.5px solid
    // #ffffffff", with the alpha first.
    const QString side = this->side ? QStringLiteral("%1px solid %2").arg(sideWidth).arg(this->side->name(QColor::HexArgb))
                                    : QStringLiteral("none");
    return QStringLiteral("%1 { border: %2; border-radius: %3px; }").arg(selector, side).arg(radius);
}

InputBorder allOutLineNoBorderWhite() { return {10, std::nullopt, 0}; }
InputBorder allOutLineBorderWhite(qreal radius) { return {radius, QColor(Qt::white), 0.5}; }

QColor primaryColor() { return CommonButton::primaryColor(); }

const ThemeRecord& preferredTheme() { return themeForPreference(UserData::instance().theme()); }

QColor themeDividerColor(qreal opacity)
{
    // Works on a copy, so the theme record keeps its colour. The alpha is multiplied, not
    // replaced: 0.5 on a divider of alpha 0.2 gives 0.1.
    QColor color = preferredTheme().dividerColor;
    color.setAlphaF(color.alphaF() * static_cast<float>(opacity));
    return color;
}

TextStyle MTextStyle::contentStyle()
{
    static const TextStyle style{uiFont(SizeExtension::sp(14)), QColor()};
    return style;
}

TextStyle MTextStyle::titleStyle()
{
    static const TextStyle style{uiFont(SizeExtension::sp(16)), QColor()};
    return style;
}

TextStyle MTextStyle::alertSureStyle()
{
    static const TextStyle style = alertStyle(0xFF376BFE);
    return style;
}

TextStyle MTextStyle::alertCancelStyle()
{
    static const TextStyle style = alertStyle(0xFF000000);
    return style;
}

TextStyle MTextStyle::alertTitleStyle()
{
    static const TextStyle style = alertStyle(0xFF353535);
    return style;
}

TextStyle MTextStyle::currentContentTextStyle()
{
    QFont font = uiFont(28);
    font.setFamily(darkTheme().fontFamily);
    return {font, QColor()};
}

} // namespace app
