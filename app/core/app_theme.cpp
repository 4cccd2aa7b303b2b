/*
 * Builds two fixed theme records and writes a chosen one into the application's palette and font.
 * Both records come from one builder and differ only in name and text selection colour. Each is
 * made on first use and then shared by reference.
 */
#include "app/core/app_theme.h"

#include <QApplication>
#include <QFont>
#include <QPalette>

namespace app {

namespace {
QColor halfGreen()
{
    // The QRgb constructor ignores the alpha byte, so the half opacity has to be set separately.
    QColor color(0xFF03D522);
    color.setAlphaF(0.5f);
    return color;
}

ThemeRecord makeTheme(const char* name, std::optional<QColor> selection)
{
    return ThemeRecord{QString::fromLatin1(name), QColor(Qt::white), QColor(0xFF6715FF), QColor(0xFFFAFAFA),
                       QColor(Qt::black),         halfGreen(),       halfGreen(),        selection,
                       QStringLiteral("MANROPE"), false};
}
} // namespace

const ThemeRecord& lightTheme()
{
    static const ThemeRecord theme = makeTheme("light", std::nullopt);
    return theme;
}

const ThemeRecord& darkTheme()
{
    static const ThemeRecord theme = makeTheme("dark", halfGreen());
    return theme;
}

const ThemeRecord& themeForPreference(const QString& theme)
{
    return theme == QLatin1String("light") ? lightTheme() : darkTheme();
}

void applyTheme(QApplication& application, const ThemeRecord& theme)
{
    QPalette palette = application.palette();
    palette.setColor(QPalette::Window, theme.scaffoldBackground);
    palette.setColor(QPalette::Base, theme.canvasColor);
    // Light has no selection colour, so its highlight is the focus colour 0xFF6715FF; dark uses
    // the half-transparent green.
    palette.setColor(QPalette::Highlight, theme.textSelectionColor.value_or(theme.focusColor));
    palette.setColor(QPalette::WindowText, theme.dividerColor);
    palette.setColor(QPalette::Text, theme.dividerColor);
    application.setPalette(palette);
    QFont font = application.font();
    font.setFamily(theme.fontFamily);
    application.setFont(font);
}

} // namespace app
