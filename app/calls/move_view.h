#pragma once

#include "app/calls/call_room.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace app {

// The card of a minimised call, floating above every page of the window: the own avatar and the speaking
// member's (with "+N" for the members beyond two) while in the call, the waiting sign before it connects.
// It follows the registered room; a card made while none is registered shows nothing. Dragged, it follows
// the pointer; dropped, it goes to the nearer side edge and tells its place through onPositionChanged. A
// tap runs onTap.
class MoveView final : public QWidget {
    Q_OBJECT
public:
    MoveView(QPointF initialPosition, std::function<void(QPointF)> onPositionChanged, std::function<void()> onTap,
             QWidget* parent);

    [[nodiscard]] QPointF position() const { return m_position; }
    // The badge of the members beyond the two cells, null when it is not shown.
    [[nodiscard]] QWidget* badge() const;
    // The place a drop at drop goes to (the nearer side, the height kept in the window).
    void dropAt(QPointF drop);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void place();

    QPointer<VideoRoomLogic> m_room;
    QPointF m_position;
    std::function<void(QPointF)> m_onPositionChanged;
    std::function<void()> m_onTap;
    QPointF m_grab;
    QPointF m_pressAt;
    bool m_pressed = false;
    bool m_dragging = false;
};

} // namespace app
