#pragma once

#include "app/ui_kit/ui_timers.h"

#include <QEasingCurve>
#include <QObject>

#include <functional>

namespace app {

// The horizontal offset of a row that slides aside to show its action panel: 0 closed, the panel's width
// fully open. The user's drag moves it (clamped to that range; a push past either end plays a short bounce), the
// row's own moves animate it on the UI kit's timers, so tests drive both with a manual clock. Every end of
// a drag, of a move and of a bounce is reported as scrollEnded.
class SlideOffset final : public QObject {
    Q_OBJECT
public:
    // The conversation list's panel.
    static constexpr qreal kDefaultPanelWidth = 160;
    static constexpr int kMoveMs = 200;
    static constexpr int kFrameMs = 16;
    // A last drag step longer than this decides by its direction alone.
    static constexpr qreal kFlingDelta = 30;
    // A slow drag released past this share of the panel opens it.
    static constexpr qreal kOpenShare = 0.5;

    // The steps of the bounce, in milliseconds, and how far it swings out and back.
    static constexpr int kBounceSteps[4] = {10, 100, 250, 150};
    static constexpr qreal kBounceOut = 10;
    static constexpr qreal kBounceBack = 2;

    explicit SlideOffset(QObject* parent = nullptr)
        : SlideOffset(kDefaultPanelWidth, parent) {}
    SlideOffset(qreal panelWidth, QObject* parent);
    ~SlideOffset() override;

    [[nodiscard]] qreal offset() const { return m_offset; }
    [[nodiscard]] qreal panelWidth() const { return m_panelWidth; }
    [[nodiscard]] bool isOpen() const { return m_offset >= m_panelWidth; }
    [[nodiscard]] bool isDragging() const { return m_dragging; }
    [[nodiscard]] bool isBouncing() const { return m_bouncing; }
    // A row that stops at its ends without the bounce (the history's file rows).
    void setBounces(bool bounces) { m_bounces = bounces; }
    [[nodiscard]] bool isAnimating() const { return m_moving; }
    [[nodiscard]] qreal lastDelta() const { return m_lastDelta; }

    // Moves at once (stopping a running move).
    void jumpTo(qreal offset);
    // Moves over durationMs along the curve; done runs when it arrives (not when another move replaces it).
    void animateTo(qreal target, int durationMs, const QEasingCurve& curve, std::function<void()> done = {});
    // Slides shut over kMoveMs.
    void close();

    // The user's drag: its start, each step (positive towards the panel) and its release.
    void dragStart();
    void dragBy(qreal delta);
    void dragEnd();

    // Where a released row settles: a last step longer than kFlingDelta opens (towards the panel) or closes
    // by its sign, otherwise the row opens when its offset is above kOpenShare of the panel.
    [[nodiscard]] static qreal settleTarget(qreal offset, qreal lastDelta, qreal panelWidth = kDefaultPanelWidth);
    [[nodiscard]] qreal settleTarget() const { return settleTarget(m_offset, m_lastDelta, m_panelWidth); }
    // The curve of the row's moves.
    [[nodiscard]] static QEasingCurve ease();

signals:
    void offsetChanged(qreal offset);
    void scrollEnded();

private:
    void setOffset(qreal offset);
    void stop();
    void frame();
    void bounce();

    qreal m_panelWidth = kDefaultPanelWidth;
    qreal m_offset = 0;
    qreal m_lastDelta = 0;
    bool m_dragging = false;
    bool m_bouncing = false;
    bool m_bounces = true;

    // The running move; each new move counts one more.
    bool m_moving = false;
    quint64 m_move = 0;
    UiTimers::TimerId m_timer = 0;
    qreal m_from = 0;
    qreal m_to = 0;
    qint64 m_startMs = 0;
    int m_durationMs = 0;
    QEasingCurve m_curve;
    std::function<void()> m_done;
};

} // namespace app
