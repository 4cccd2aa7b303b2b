/*
 * Turns pointer input and zoom events into a target look (opacity, background, scale, offset) and
 * moves the drawn look towards it. The application-wide event filter feeds the pointer count and
 * the drag steps, which change the state members; rebuild() makes a target from those, and
 * applyShown() puts each value in between on screen. Until the look is full size, opaque and
 * unmoved, the real child stays hidden and a grabbed picture of it is painted. The filter only
 * watches: it returns false on every path, so the content still gets its input.
 */
#include "app/history/preview/drop_opacity_view.h"

#include "app/history/preview/preview_models.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QTouchEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace app {

DropOpacityView::DropOpacityView(QWidget* child, std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , m_child(child)
    , m_close(std::move(close)) {
    setObjectName(QStringLiteral("dropOpacityView"));
    // Pointers are followed ahead of every widget of the content, which may take them for itself.
    QCoreApplication::instance()->installEventFilter(this);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    if (m_child) {
        m_child->setParent(this);
    }
    m_scaleEvents = IMEventBus::instance().on<MediumPreviewScaleChangeEvent>(
        [this](const MediumPreviewScaleChangeEvent& event) {
            // Both tests are strict, so only a crossing of 1.05 counts: 1.2 sets the flag, a
            // following 1.3 does nothing, 1.0 clears it, and exactly 1.05 leaves it as it was.
            if (!m_isZoomed && event.scale > kZoomedAbove) {
                m_isZoomed = true;
                rebuild();
            } else if (m_isZoomed && event.scale < kZoomedAbove) {
                m_isZoomed = false;
                rebuild();
            }
        },
        this);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setEasingCurve(QEasingCurve::InOutSine);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The easing curve is already applied to t. From scale 0.8 to 1, t = 0.5 gives 0.9.
        const double t = value.toDouble();
        Shown shown;
        shown.opacity = m_from.opacity + (m_to.opacity - m_from.opacity) * t;
        shown.background = m_from.background + (m_to.background - m_from.background) * t;
        shown.scale = m_from.scale + (m_to.scale - m_from.scale) * t;
        shown.offset = m_from.offset + (m_to.offset - m_from.offset) * t;
        applyShown(shown);
    });
    // Ends on m_to itself, because isAtRest() compares with == and the last interpolated value
    // could be off by rounding.
    connect(&m_animation, &QVariantAnimation::finished, this, [this] { applyShown(m_to); });
    // Faded out until the first frame is on screen.
    if (m_child) {
        m_child->hide();
    }
}

DropOpacityView::~DropOpacityView() = default;

// Also true before the first rebuild(), when m_shown and m_to still hold the same defaults.
bool DropOpacityView::isAtRest() const {
    return m_animation.state() != QAbstractAnimation::Running && m_shown.opacity == m_to.opacity &&
           m_shown.background == m_to.background && m_shown.scale == m_to.scale && m_shown.offset == m_to.offset;
}

void DropOpacityView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_isVisible) {
        // Fades in once the first frame is on screen.
        QTimer::singleShot(0, this, [this] {
            // This runs on a later turn of the event loop, so the dismissal is tested here; a
            // dismissed view must not fade in again.
            if (!m_dismissed) {
                m_isVisible = true;
                rebuild();
            }
        });
    }
}

void DropOpacityView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_child) {
        m_child->setGeometry(rect());
    }
    // The old picture has the old size; the next applyShown() that needs one grabs it anew.
    m_snapshot = QPixmap();
}

bool DropOpacityView::isFirstSight(QObject* watched, QEvent* event) {
    QPointF point;
    quint64 timestamp = 0;
    if (const auto* pointer = dynamic_cast<const QPointerEvent*>(event)) {
        timestamp = pointer->timestamp();
        if (!pointer->points().isEmpty()) {
            point = pointer->points().first().globalPosition();
        }
    }
    if (auto* widget = qobject_cast<QWidget*>(watched)) {
        if (widget != this && !isAncestorOf(widget)) {
            return false;
        }
    } else if (auto* window = qobject_cast<QWindow*>(watched)) {
        // A cancel passes whatever its point, since it may carry no position and the pointers must
        // still be released.
        const bool inside = event->type() == QEvent::TouchCancel || rect().contains(mapFromGlobal(point.toPoint()));
        if (window != this->window()->windowHandle() || !inside) {
            return false;
        }
    } else {
        return false;
    }
    // The window sees an input first, then the widget under it and the parents it passes it on to.
    if (event->type() == m_lastType && timestamp == m_lastTimestamp && point == m_lastPoint) {
        return false;
    }
    // These three values stand for one input. Without them a single press, seen by the window and
    // then by a widget, would add two entries to m_pointers and switch on multi-pointer mode.
    m_lastType = event->type();
    m_lastTimestamp = timestamp;
    m_lastPoint = point;
    return true;
}

bool DropOpacityView::eventFilter(QObject* watched, QEvent* event) {
    // Sees every event of the application, so other types leave here at once. The casts to pointer
    // events further down rely on this selection.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        break;
    default:
        return false;
    }
    if (!isVisible() || m_dismissed || !isFirstSight(watched, event)) {
        return false;
    }
    // A touch counts by its own events, not by the mouse events made from it.
    if (const auto* pointer = static_cast<const QPointerEvent*>(event);
        event->type() >= QEvent::MouseButtonPress && event->type() <= QEvent::MouseMove && pointer->pointingDevice() &&
        pointer->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen) {
        // Otherwise one finger would count twice, by its touch and by its mouse press, and would
        // pass for two pointers.
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!rect().contains(mapFromGlobal(mouse->globalPosition().toPoint()))) {
            break;
        }
        // Any button counts as a pointer: a right press while the left is held makes two, which
        // halts a running drag. Only the left button starts one.
        pointerDown(0);
        if (mouse->button() == Qt::LeftButton) {
            m_mouseDown = true;
            m_lastMouse = mouse->globalPosition();
            if (!m_isMultiPointer && !m_isZoomed) {
                dragStart();
            }
        }
        break;
    }
    case QEvent::MouseMove: {
        if (!m_mouseDown) {
            break;
        }
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF delta = mouse->globalPosition() - m_lastMouse;
        m_lastMouse = mouse->globalPosition();
        // m_isDragging is set inside dragUpdate(), after this test, so the movement that starts a
        // drag adds its y but not its x. Movements of (3, 10) and then (4, 6) give an offset of
        // (4, 16).
        if (m_isDragging && !m_isMultiPointer) {
            m_offsetX += delta.x();
        }
        if (!m_isMultiPointer && !m_isZoomed) {
            dragUpdate(delta);
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A press outside the view was not counted, yet its release may come inside.
        if (m_pointers.empty()) {
            break;
        }
        // Must come before dragEnd(): lifting the last pointer clears m_isMultiPointer, and
        // dragEnd() can then finish a drag that a second pointer had halted.
        pointerUp();
        if (mouse->button() == Qt::LeftButton && m_mouseDown) {
            m_mouseDown = false;
            dragEnd();
        }
        break;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        const auto* touch = static_cast<QTouchEvent*>(event);
        // Touch points only change the pointer count here; the drag steps are called from the
        // mouse cases.
        for (const QEventPoint& point : touch->points()) {
            if (point.state() == QEventPoint::Pressed) {
                pointerDown(point.id());
            } else if (point.state() == QEventPoint::Released) {
                pointerUp();
            }
        }
        break;
    }
    case QEvent::TouchCancel:
        // A cancelled touch counts as released: none is left, so the count never goes below zero.
        while (!m_pointers.empty()) {
            pointerUp();
        }
        break;
    default:
        break;
    }
    (void)watched;
    return false;
}

void DropOpacityView::pointerDown(int id) {
    m_pointers.push_back(id);
    if (m_pointers.size() > 1 && !m_isMultiPointer) {
        m_isMultiPointer = true;
        rebuild();
    }
}

void DropOpacityView::pointerUp() {
    if (m_pointers.empty()) {
        return;
    }
    // The last entry goes, whichever pointer was released.
    m_pointers.pop_back();
    // The mode begins with the second pointer but ends only with the last one, so going from two
    // to one does not resume a drag.
    if (m_isMultiPointer && m_pointers.empty()) {
        m_isMultiPointer = false;
        rebuild();
    }
}

void DropOpacityView::dragStart() {
    // Only arms the drag; the first dragUpdate() decides whether it becomes one.
    m_isDragStart = true;
}

void DropOpacityView::dragUpdate(QPointF delta) {
    if (m_isDragStart) {
        // Cleared before the test, so a refused press is not judged again: a first step of (3, 10)
        // starts a drag, while (10, 3) or (0, -5) leaves the rest of that press without effect.
        m_isDragStart = false;
        // Judged once: the first movement must go down, and more down than sideways.
        if (delta.y() > 0 && delta.y() > std::abs(delta.x())) {
            m_isDragging = true;
        }
    }
    // The height is a divisor below and stays 0 until the first rebuild().
    if (!m_isDragging || m_isMultiPointer || m_screenHeight <= 0) {
        return;
    }
    // No duration: rebuild() then applies the look directly and the content keeps up with the
    // pointer.
    m_animationMs = 0;
    m_offsetY += delta.y();
    if (m_offsetY > 0) {
        // On a screen 1000 high, an offset of 200 gives scale 0.8 and background 0.8 * 0.7 = 0.56.
        // The background drops from 1 to just under 0.7 as soon as the offset is above 0.
        m_scale = std::clamp((m_screenHeight - m_offsetY) / m_screenHeight, 0.0, 1.0);
        m_backgroundOpacity = m_scale * kBackgroundShare;
    } else {
        m_scale = 1;
        m_backgroundOpacity = 1;
    }
    rebuild();
}

void DropOpacityView::dragEnd() {
    m_isDragStart = false;
    if (!m_isDragging || m_isMultiPointer) {
        m_isDragging = false;
        return;
    }
    // dragUpdate() had set this to 0; both the fade-out and the glide back need the duration
    // again.
    m_animationMs = kAnimationMs;
    m_isDragging = false;
    if (m_offsetY >= kDismissOffset) {
        dismiss();
        return;
    }
    m_offsetY = 0;
    m_offsetX = 0;
    m_scale = 1;
    m_backgroundOpacity = 1;
    rebuild();
}

void DropOpacityView::dismiss() {
    // Never reset: from here on the filter ignores input. Scale and offset keep their dragged
    // values, so the content fades out where it was let go.
    m_dismissed = true;
    m_isVisible = false;
    rebuild();
    IMEventBus::instance().fire(MediumPreviewBackEvent{});
    if (m_close) {
        m_close();
    }
}

void DropOpacityView::rebuild() {
    if (const QScreen* screen = this->screen()) {
        m_screenWidth = screen->size().width();
        m_screenHeight = screen->size().height();
    }
    Shown target;
    target.opacity = m_isVisible ? 1.0 : 0.0;
    target.background = m_isVisible ? m_backgroundOpacity : 0.0;
    target.scale = m_scale;
    target.offset = QPointF(m_offsetX, m_offsetY);
    m_animation.stop();
    // Starts from what is on screen now, not from the earlier target, so a change in mid-animation
    // goes on without a jump.
    m_from = m_shown;
    m_to = target;
    if (m_animationMs <= 0) {
        applyShown(target);
        return;
    }
    m_animation.setDuration(m_animationMs);
    m_animation.start();
}

void DropOpacityView::applyShown(const Shown& shown) {
    m_shown = shown;
    // The background is left out: it alone does not call for the picture in place of the child.
    const bool rest = shown.opacity >= 1.0 && shown.scale >= 1.0 && shown.offset.isNull();
    if (m_child) {
        if (rest) {
            // Dropped at rest, so the next movement grabs the content as it looks then.
            m_snapshot = QPixmap();
            if (m_child->isHidden()) {
                m_child->show();
            }
        } else {
            // Grabbed once and reused for each step until rest; only the painting scales and fades
            // it.
            if (m_snapshot.isNull() && m_child->width() > 0) {
                m_snapshot = m_child->grab();
            }
            if (!m_child->isHidden()) {
                m_child->hide();
            }
        }
    }
    update();
}

void DropOpacityView::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, int(std::lround(std::clamp(m_shown.background, 0.0, 1.0) * 255))));
    // A visible child paints itself, so only the black behind it is drawn here.
    if (!m_child || !m_child->isHidden() || m_snapshot.isNull()) {
        return;
    }
    painter.setOpacity(std::clamp(m_shown.opacity, 0.0, 1.0));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF size(width() * m_shown.scale, height() * m_shown.scale);
    // The picture shrinks around the view's centre, moved by the offset. In a view of 800 x 600,
    // scale 0.5 and offset (0, 100) give 400 x 300 centred on (400, 400), with its top left at
    // (200, 250).
    const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + m_shown.offset;
    painter.drawPixmap(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size), m_snapshot,
                       QRectF(m_snapshot.rect()));
}

} // namespace app
