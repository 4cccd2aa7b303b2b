#include "app/calls/call_menu_row.h"

#include <QMouseEvent>
#include <QPainter>

namespace app {

CallMenuRowBase::CallMenuRowBase(QPointer<QObject> logic, framework::Rx<bool>* pressed, OnLeave onLeave,
                                 std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_logic(std::move(logic))
    , m_pressed(pressed)
    , m_onLeave(onLeave)
    , m_onTap(std::move(onTap))
{
    if (m_logic && m_pressed) {
        m_pressed->listen(this, [this](bool) { update(); });
    }
}

CallMenuRowBase::~CallMenuRowBase() { setPressed(false); }

void CallMenuRowBase::paintEvent(QPaintEvent*)
{
    if (isEnabled() && m_logic && m_pressed && m_pressed->value()) {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xEF, 0xE8, 0xFF));
    }
}

void CallMenuRowBase::mousePressEvent(QMouseEvent*) { setPressed(true); }

void CallMenuRowBase::mouseReleaseEvent(QMouseEvent* event)
{
    setPressed(false);
    if (rect().contains(event->position().toPoint()) && m_onTap) {
        const auto tap = m_onTap;
        tap();
    }
}

void CallMenuRowBase::leaveEvent(QEvent*)
{
    if (m_onLeave == OnLeave::clearsPressed) {
        setPressed(false);
    }
}

void CallMenuRowBase::setPressed(bool pressed)
{
    if (m_logic && m_pressed) {
        m_pressed->setValue(pressed);
    }
}

} // namespace app
