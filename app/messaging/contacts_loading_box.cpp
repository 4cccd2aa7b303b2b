/*
 * A repeating timer advances an angle and schedules a repaint, and each paint draws the whole box
 * afresh from that angle.
 */
#include "app/messaging/contacts_loading_box.h"

#include <QPainter>
#include <QTimerEvent>

namespace app {

ContactsLoadingBox::ContactsLoadingBox(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("contactsLoadingBox"));
    setFixedSize(120, 120);
    // Lets what lies behind show through at the corners outside the rounded rectangle.
    setAttribute(Qt::WA_TranslucentBackground);
    m_timer = startTimer(50);
}

void ContactsLoadingBox::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer) {
        // 30 degrees every 50 ms makes a turn in 12 ticks, about 600 ms; 330 wraps to 0.
        m_angle = (m_angle + 30) % 360;
        update();
    }
}

void ContactsLoadingBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 204));
    painter.drawRoundedRect(rect(), 16, 16);

    const QRect spinner((width() - 40) / 2, 10, 40, 40);
    QPen pen(Qt::white, 4);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Qt measures arcs in sixteenths of a degree, counter-clockwise, so the minus sign turns the
    // spinner clockwise. The inset of 2, half the pen width, keeps the stroke inside the square.
    painter.drawArc(spinner.adjusted(2, 2, -2, -2), -m_angle * 16, 270 * 16);

    QFont font = painter.font();
    font.setPixelSize(16);
    painter.setFont(font);
    // QRect::bottom() is 10 + 40 - 1 = 49, so the text area starts at 50 and is 70 high.
    painter.setPen(Qt::white);
    // Shown as it is, not translated.
    painter.drawText(QRect(0, spinner.bottom() + 1, width(), height() - spinner.bottom() - 1),
                     Qt::AlignCenter, QStringLiteral("loading..."));
}

} // namespace app
