#include "app/ui_kit/ui_constants.h"

namespace app {

QFont MTextStyle::primaryTitleStyle()
{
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

} // namespace app
