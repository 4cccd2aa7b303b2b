#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

namespace app {

// The app's text under key in the language chosen now.
[[nodiscard]] QString keyText(const char* key);

// A font of the given pixel size and weight on the app's family; weights as on a 100..900 scale.
QFont uiFont(qreal pixelSize, int weight = 400);

// A label that always shows its text as plain text: texts from outside (server messages, names) may
// carry markup, and a label left to guess the format would render it.
QLabel* makePlainLabel(const QString& text, QWidget* parent = nullptr);
// The same label with font, colour and alignment set.
QLabel* makePlainLabel(const QString& text, const QFont& font, const QColor& color, Qt::Alignment alignment,
                       QWidget* parent = nullptr);

} // namespace app
