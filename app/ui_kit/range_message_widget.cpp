/*
 * Shows a translated hint and a bracketed range on a white rounded background that it paints
 * itself. The constructor creates the label and then calls setRange, which produces both the plain
 * text for shownText and the styled text for the label. The theme's colour is read at that moment,
 * so a theme change shows up with the next setRange.
 */
#include "app/ui_kit/range_message_widget.h"

#include "app/core/app_theme.h"
#include "app/ui_kit/ui_constants.h"
#include "app/ui_kit/ui_text.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace app {

namespace {
const QColor kRangeHintGrey(0xFF8A8A8A);
}

RangeMessageWidget::RangeMessageWidget(const QString& range, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RangeMessageWidget"));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("rangeHint"));
    m_label->setTextFormat(Qt::RichText);
    m_label->setFont(uiFont(12));
    row->addWidget(m_label);
    setRange(range);
}

void RangeMessageWidget::setRange(const QString& range)
{
    const QString prefix = framework::translate(QStringLiteral("Please Enter An amount between "));
    const QString bracketed = QStringLiteral("(") + range + QStringLiteral(")");
    m_plain = prefix + bracketed;
    // The label parses HTML, so both parts are escaped; a range such as "<100" could otherwise be
    // taken for a tag. The single four-argument arg call fills all places in one pass, so a "%1"
    // inside the translation or the range stays as it is.
    m_label->setText(QStringLiteral("<span style=\"color:%1\">%2</span><b style=\"color:%3\">%4</b>")
                         .arg(kRangeHintGrey.name(), prefix.toHtmlEscaped(), preferredTheme().focusColor.name(),
                              bracketed.toHtmlEscaped()));
}

void RangeMessageWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, Qt::white);
}

} // namespace app
