#pragma once

#include "app/ui_kit/slide_offset.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace app {

// A list row whose content slides aside under a sideways mouse drag to reveal an action pane of a fixed
// width at its end. The drag is read wherever it starts on the content, also on its buttons: once the
// pointer has moved far enough sideways, the control under it loses its press (it does not act) and the
// row follows the pointer. A released row settles open or shut; open() and close() slide it on request.
// Moves run on the UI kit's timers (SlideOffset), so tests drive them with the manual clock.
class SwipeRevealRow : public QWidget {
    Q_OBJECT
public:
    // How far the pointer moves sideways before a press becomes a drag.
    static constexpr int kDragStart = 8;

    explicit SwipeRevealRow(int actionWidth, QWidget* parent = nullptr);
    ~SwipeRevealRow() override;

    // Both take ownership; a second call replaces (and deletes) the earlier widget.
    void setContent(QWidget* content);
    void setActionPane(QWidget* pane);
    // A row without swipe ignores drags and stays shut.
    void setSwipeEnabled(bool enabled);
    [[nodiscard]] bool swipeEnabled() const { return m_swipeEnabled; }

    [[nodiscard]] QWidget* content() const { return m_content; }
    [[nodiscard]] QWidget* actionPane() const { return m_pane; }
    [[nodiscard]] SlideOffset* slide() const { return m_slide; }
    [[nodiscard]] int actionWidth() const { return int(m_slide->panelWidth()); }
    // The actions show, at least in part (from the first step of a drag until the row is shut again).
    [[nodiscard]] bool actionsOpen() const { return m_actionsOpen; }

    void open();
    void close();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The actions began to show (true) or the row is shut again (false).
    void actionsOpenChanged(bool open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The shared pointer steps of the row and its content; true when the event was used up.
    bool pointerPressed(QPoint global);
    bool pointerMoved(QWidget* grabber, QPoint global, QPointF local);
    bool pointerReleased();
    void watch(QWidget* widget);
    void place();
    void onOffsetChanged(qreal offset);
    void settle();

    SlideOffset* m_slide = nullptr;
    QWidget* m_track = nullptr;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_pane;
    bool m_swipeEnabled = true;
    bool m_actionsOpen = false;
    bool m_pressed = false;
    bool m_dragging = false;
    // A press that only shut an open row; its release does nothing more.
    bool m_swallowRelease = false;
    QPoint m_pressGlobal;
    int m_lastX = 0;
};

} // namespace app
