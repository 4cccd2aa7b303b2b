#pragma once

#include "app/core/im_event_bus.h"

#include <QEvent>
#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <vector>

namespace app {

// The media viewer's wrapper: fades its content in once it has shown, lets the user drag the content down
// to close the viewer (the content follows the pointer and shrinks, the black behind it fades) and glides
// it back when the drag stays short of kDismissOffset. Pointers are followed ahead of the content's own
// controls; a drag is recognised only with one pointer and an unzoomed picture, which the picture page
// tells through MediumPreviewScaleChangeEvent.
class DropOpacityView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 230;
    static constexpr double kDismissOffset = 100;
    static constexpr double kZoomedAbove = 1.05;
    static constexpr double kBackgroundShare = 0.7;

    // Takes child; close closes the viewer's route when a drag dismisses it.
    DropOpacityView(QWidget* child, std::function<void()> close, QWidget* parent = nullptr);
    ~DropOpacityView() override;

    [[nodiscard]] QWidget* child() const { return m_child; }

    // The state, for the painting and for tests.
    [[nodiscard]] bool isMultiPointer() const { return m_isMultiPointer; }
    [[nodiscard]] bool isShown() const { return m_isVisible; }
    [[nodiscard]] int animationMs() const { return m_animationMs; }
    [[nodiscard]] double offsetX() const { return m_offsetX; }
    [[nodiscard]] double offsetY() const { return m_offsetY; }
    [[nodiscard]] double scale() const { return m_scale; }
    [[nodiscard]] double backgroundOpacity() const { return m_backgroundOpacity; }
    [[nodiscard]] bool isDragging() const { return m_isDragging; }
    [[nodiscard]] bool isZoomed() const { return m_isZoomed; }
    [[nodiscard]] int pointerCount() const { return static_cast<int>(m_pointers.size()); }
    // The content is drawn where the state puts it: the animation has reached its end.
    [[nodiscard]] bool isAtRest() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Shown {
        double opacity = 0;
        double background = 0;
        double scale = 1;
        QPointF offset;
    };

    void pointerDown(int id);
    void pointerUp();
    void dragStart();
    void dragUpdate(QPointF delta);
    void dragEnd();
    void dismiss();
    // Moves what is drawn towards the state over animationMs.
    void rebuild();
    void applyShown(const Shown& shown);

    QPointer<QWidget> m_child;
    std::function<void()> m_close;
    IMEventSubscription m_scaleEvents;

    bool m_isMultiPointer = false;
    bool m_isVisible = false;
    int m_animationMs = kAnimationMs;
    double m_offsetX = 0;
    double m_offsetY = 0;
    double m_scale = 1;
    double m_backgroundOpacity = 1;
    bool m_isDragging = false;
    bool m_isDragStart = false;
    double m_screenWidth = 0;
    double m_screenHeight = 0;
    std::vector<int> m_pointers;
    bool m_isZoomed = false;

    // Whether watched receives an input of this view; each input counts once, however many widgets see it.
    [[nodiscard]] bool isFirstSight(QObject* watched, QEvent* event);

    bool m_mouseDown = false;
    QEvent::Type m_lastType = QEvent::None;
    quint64 m_lastTimestamp = 0;
    QPointF m_lastPoint;
    QPointF m_lastMouse;
    bool m_dismissed = false;

    Shown m_shown;
    Shown m_from;
    Shown m_to;
    QVariantAnimation m_animation;
    // The content drawn as a picture while it is moved, scaled or faded.
    QPixmap m_snapshot;
};

} // namespace app
