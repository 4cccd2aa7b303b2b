#include "app/ui_kit/line_dialog.h"

#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/settings_rows.h"
#include "app/ui_kit/ui_callback.h"
#include "app/ui_kit/ui_text.h"
#include "framework/translations.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

namespace compact {

CommonSingleChooseItem::CommonSingleChooseItem(std::function<void()> onTap, QString title, bool selected,
                                               QColor decoration, QWidget* parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
    , m_title(std::move(title))
    , m_selected(selected)
    , m_decoration(std::move(decoration))
{
    setFixedHeight(qRound(33.33));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void CommonSingleChooseItem::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), m_decoration);
    const qreal mark = 16;
    const QRectF markBox(width() - 16 - mark, (height() - mark) / 2, mark, mark);
    painter.setFont(uiFont(13, 700));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(16, 0, markBox.left() - 6.67 - 16, height()), Qt::AlignVCenter | Qt::AlignLeft, m_title);
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xFF6715FF));
        painter.drawEllipse(markBox);
        painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath check;
        check.moveTo(markBox.left() + 4, markBox.center().y());
        check.lineTo(markBox.left() + 7, markBox.center().y() + 3);
        check.lineTo(markBox.right() - 4, markBox.top() + 5);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(check);
    } else {
        painter.setPen(QPen(QColor(0xFF757575), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(markBox.adjusted(1, 1, -1, -1));
    }
}

void CommonSingleChooseItem::mousePressEvent(QMouseEvent* event)
{
    m_down = event->button() == Qt::LeftButton;
    event->setAccepted(m_down);
}

void CommonSingleChooseItem::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_down) {
        event->ignore();
        return;
    }
    m_down = false;
    event->accept();
    if (rect().contains(event->position().toPoint()) && m_onTap) {
        runUiCallback(m_onTap);
    }
}

} // namespace compact


namespace {

PubnubLineHooks& hooks()
{
    static PubnubLineHooks installed;
    return installed;
}

} // namespace

void setPubnubLineHooks(PubnubLineHooks lineHooks) { hooks() = std::move(lineHooks); }
const PubnubLineHooks& pubnubLineHooks() { return hooks(); }

QString currentPubnubLineLabel()
{
    PreferencesStore& prefs = PreferencesStore::instance();
    const QString key = QString::fromLatin1(prefs::kPubnubOriginLabel);
    if (!prefs.contains(key)) {
        return framework::translate(QStringLiteral("default"));
    }
    return prefs.getString(key);
}

PubnubNetLinePanel::PubnubNetLinePanel(const QList<NetLine>& lines, const QString& current,
                                       std::function<void(const NetLine&)> onChosen, QWidget* parent)
    : QWidget(parent)
{
    setFixedWidth(321);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const NetLine& line : lines) {
        const bool chosen = line.name == current;
        auto* row = new CommonSingleChooseItem(
            chosen, line.name, [onChosen, line] { onChosen(line); },
            chosen ? QColor(0xFFF8F8F8) : QColor(Qt::white), 60, this);
        column->addWidget(row);
        m_rows << row;
    }
    setFixedHeight(qMax(0, static_cast<int>(lines.size()) * 60));
}

void PubnubNetLinePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(shape, Qt::white);
}

void showPubnubNetLineDialog()
{
    OverlayHost* host = OverlayHost::current();
    if (!host) {
        return;
    }
    const QList<NetLine> lines = hooks().lines ? hooks().lines() : QList<NetLine>();
    auto id = std::make_shared<OverlayHost::Id>(0);
    auto* panel = new PubnubNetLinePanel(lines, currentPubnubLineLabel(), [id](const NetLine& line) {
        if (OverlayHost* current = OverlayHost::current()) {
            current->dismissId(*id);
        }
        if (hooks().showChosenLine) {
            hooks().showChosenLine(line);
        }
        if (hooks().changePubnubServerLine) {
            hooks().changePubnubServerLine(line.customOrigin, line.name);
        }
    });
    OverlayOptions options;
    options.clickMaskDismiss = true;
    *id = host->showOverlay(panel, options);
}

} // namespace app
