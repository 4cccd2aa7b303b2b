#pragma once

#include "framework/rx.h"

#include <QLineEdit>
#include <QMargins>
#include <QString>

#include <optional>

namespace app {

// The input row of the add-card pane: a white box with radius 8, 55 high and full width, 5 free below it;
// inside, a borderless one-line input with black text, the hint in grey at 16, the plain-text keyboard and
// nothing obscured. innerPadding adds room between the text and the box's edge (none when not given).
class InputTextCard final : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kBoxHeight = 55;
    static constexpr int kSpaceBelow = 5;

    explicit InputTextCard(const QString& hint, std::optional<QMargins> innerPadding = std::nullopt,
                           QWidget* parent = nullptr);
    // Bound to controller both ways.
    InputTextCard(const QString& hint, framework::Rx<QString>& controller,
                  std::optional<QMargins> innerPadding = std::nullopt, QWidget* parent = nullptr);
};

} // namespace app
