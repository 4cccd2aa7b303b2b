#pragma once

#include "app/core/emoji_text.h"

#include <QFont>
#include <QString>

#include <cmath>

namespace app::newer {

// The font of the newer rows and their cards: "PingFang SC" at the pixel size (rounded) and weight.
[[nodiscard]] inline QFont pingFangFont(double pixelSize, int weight = QFont::Normal) {
    QFont font(QStringLiteral("PingFang SC"));
    font.setPixelSize(static_cast<int>(std::lround(pixelSize)));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// The pixel size of a text body's font: 17 for a text that passes the emoji test, else 15.
[[nodiscard]] inline int textPixelSize(const QString& text) {
    return isEmojiOnly(text) ? 17 : 15;
}

} // namespace app::newer
