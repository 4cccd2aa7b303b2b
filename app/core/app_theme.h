#pragma once

#include <QColor>
#include <QString>

#include <optional>

class QApplication;

namespace app {

// The app's two theme records. Both are light in brightness and use the font family "MANROPE"; the
// divider colour doubles as the colour of page titles and back arrows.
struct ThemeRecord {
    QString name;
    QColor scaffoldBackground;
    QColor focusColor;
    QColor canvasColor;
    QColor dividerColor;
    QColor indicatorColor;
    QColor textCursorColor;
    std::optional<QColor> textSelectionColor; // none: the toolkit's default
    QString fontFamily;
    bool darkBrightness = false;
};

const ThemeRecord& lightTheme();
const ThemeRecord& darkTheme();
// "light" selects the light theme; anything else, also nothing, the dark one.
const ThemeRecord& themeForPreference(const QString& theme);
// The theme applied to the application's palette and font.
void applyTheme(QApplication& application, const ThemeRecord& theme);

} // namespace app
