#pragma once

#include <QtGlobal>

class QColor;
class QLayout;
class QPainter;
class QRectF;
class QWidget;

namespace app {

// Empties a layout; its widgets are hidden at once and deleted once the current event is handled, as a
// button of the layout may be rebuilding the view from its own click.
void clearLayout(QLayout* layout);

// Fills the widget's background with the colour (a page's white, a divider's grey).
void fillBackground(QWidget* widget, const QColor& color);

// Fills a rounded rectangle with the colour, without an outline.
void fillRoundedRect(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color);

} // namespace app
