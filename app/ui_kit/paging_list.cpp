/*
 * Holds two independent states of a paged list, refresh and load, and shows them as a turning arc
 * or a line of text. Each state change ends in updateSpinner(), which starts or stops the one
 * timer, asks for a repaint and emits stateChanged. Timer ticks only advance the angle that
 * paintEvent reads.
 */
#include "app/ui_kit/paging_list.h"

#include "app/ui_kit/ui_text.h"

#include <QPainter>
#include <QTimerEvent>

namespace app {

RefreshLoadControl::RefreshLoadControl(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("refreshLoadControl"));
    setFixedHeight(40);
}

void RefreshLoadControl::beginRefresh()
{
    m_refresh = Refresh::refreshing;
    updateSpinner();
}

void RefreshLoadControl::refreshCompleted()
{
    m_refresh = Refresh::completed;
    // A fresh first page may have more behind it again.
    m_load = Load::idle;
    updateSpinner();
}

void RefreshLoadControl::beginLoad()
{
    m_load = Load::loading;
    updateSpinner();
}

void RefreshLoadControl::loadComplete()
{
    m_load = Load::completed;
    updateSpinner();
}

void RefreshLoadControl::loadNoData()
{
    m_load = Load::noMore;
    updateSpinner();
}

void RefreshLoadControl::updateSpinner()
{
    // Refreshing and loading can overlap: the timer starts once and runs until neither spins. An
    // m_timer of 0 means no timer.
    if (isSpinning() && m_timer == 0) {
        m_timer = startTimer(50);
    } else if (!isSpinning() && m_timer != 0) {
        killTimer(m_timer);
        m_timer = 0;
    }
    update();
    Q_EMIT stateChanged();
}

void RefreshLoadControl::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer) {
        // 30 degrees every 50 ms makes a full turn in 12 ticks, or 600 ms.
        m_angle = (m_angle + 30) % 360;
        update();
    }
}

void RefreshLoadControl::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor grey(0x91, 0x8F, 0x99);
    if (isSpinning()) {
        QPen pen(grey, 2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const QRect spinner(width() / 2 - 10, height() / 2 - 10, 20, 20);
        // Angles are in sixteenths of a degree and count counter-clockwise, so the minus turns the
        // arc clockwise.
        painter.drawArc(spinner, -m_angle * 16, 270 * 16);
        return;
    }
    if (m_load == Load::noMore) {
        painter.setPen(grey);
        painter.setFont(uiFont(13));
        painter.drawText(rect(), Qt::AlignCenter, keyText("no_more_data"));
    }
}

} // namespace app
