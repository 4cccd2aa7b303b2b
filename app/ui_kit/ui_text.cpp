/*
 * Makes the kit's translated strings, fonts and labels; the longer makePlainLabel builds on the
 * shorter one and so keeps its plain-text format.
 */
#include "app/ui_kit/ui_text.h"

#include "framework/translations.h"

#include <QPalette>

namespace app {

QString keyText(const char* key) { return framework::translate(QString::fromLatin1(key)); }

QFont uiFont(qreal pixelSize, int weight)
{
    QFont font;
    // Qt rejects a pixel size of zero or less, so 0.4, which rounds to 0, is raised to 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

QLabel* makePlainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Set before the text, so the text is never examined for markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLabel* makePlainLabel(const QString& text, const QFont& font, const QColor& color, Qt::Alignment alignment,
                       QWidget* parent)
{
    auto* label = makePlainLabel(text, parent);
    label->setFont(font);
    label->setAlignment(alignment);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace app
