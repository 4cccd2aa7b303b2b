#pragma once

#include <QLineEdit>
#include <QString>

namespace app {

// A white rounded one-line input without border, showing its hint while empty; innerPadding adds room
// between the text and the rounded edge.
class InputTextCard final : public QLineEdit {
    Q_OBJECT
public:
    explicit InputTextCard(const QString& hint, bool innerPadding = false, QWidget* parent = nullptr);
};

} // namespace app
