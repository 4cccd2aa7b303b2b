#include "app/history/preview/preview_zoom.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

constexpr double kTapSlop = 4;
constexpr double kWheelStep = 1.1;

} // namespace

PreviewZoomImage::PreviewZoomImage(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("previewZoomImage"));
}

void PreviewZoomImage::setPicture(const QImage& picture) {
    m_picture = picture;
    update();
}

void PreviewZoomImage::setScale(double scale) {
    m_scale = std::clamp(scale, kMinScale, kMaxScale);
    m_pan = {};
    update();
}

QRectF PreviewZoomImage::pictureRect() const {
    if (m_picture.isNull()) {
        return {};
    }
    const QSizeF fitted = QSizeF(m_picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio) * m_scale;
    const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + m_pan;
    return {centre - QPointF(fitted.width() / 2, fitted.height() / 2), fitted};
}

void PreviewZoomImage::clampPan() {
    if (m_picture.isNull()) {
        m_pan = {};
        return;
    }
    const QSizeF fitted = QSizeF(m_picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio) * m_scale;
    const double maxX = std::max(0.0, (fitted.width() - width()) / 2);
    const double maxY = std::max(0.0, (fitted.height() - height()) / 2);
    m_pan.setX(std::clamp(m_pan.x(), -maxX, maxX));
    m_pan.setY(std::clamp(m_pan.y(), -maxY, maxY));
}

void PreviewZoomImage::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    if (m_picture.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureRect(), m_picture);
}

void PreviewZoomImage::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isZoomed()) {
        event->ignore();
        return;
    }
    m_panning = true;
    m_pressAt = event->position();
    m_last = event->position();
}

void PreviewZoomImage::mouseMoveEvent(QMouseEvent* event) {
    if (!m_panning) {
        event->ignore();
        return;
    }
    m_pan += event->position() - m_last;
    m_last = event->position();
    clampPan();
    update();
}

void PreviewZoomImage::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_panning) {
        event->ignore();
        return;
    }
    m_panning = false;
    const QPointF moved = event->position() - m_pressAt;
    if (std::abs(moved.x()) < kTapSlop && std::abs(moved.y()) < kTapSlop && onTap) {
        onTap();
    }
}

void PreviewZoomImage::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (onDoubleTap) {
        onDoubleTap();
    }
    m_state = m_state == ScaleState::initial ? ScaleState::zoomedIn : ScaleState::initial;
    m_scale = m_state == ScaleState::zoomedIn ? kZoomedIn : kMinScale;
    m_pan = {};
    update();
    if (onScaleStateChanged) {
        onScaleStateChanged(m_state);
    }
}

void PreviewZoomImage::wheelEvent(QWheelEvent* event) {
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) {
        event->ignore();
        return;
    }
    m_scale = std::clamp(m_scale * std::pow(kWheelStep, steps), kMinScale, kMaxScale);
    clampPan();
    update();
}

PreviewPager::PreviewPager(int count, int initialPage, PageBuilder builder, QWidget* parent)
    : QWidget(parent)
    , m_count(std::max(0, count))
    , m_page(std::clamp(initialPage, 0, std::max(0, count - 1)))
    , m_builder(std::move(builder))
    , m_pages(static_cast<std::size_t>(m_count))
    , m_position(m_page) {
    setObjectName(QStringLiteral("previewPager"));
    m_animation.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setPosition(value.toDouble()); });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        setPosition(m_page);
        if (onSettled) {
            onSettled(m_page);
        }
    });
    ensurePages();
}

QWidget* PreviewPager::pageWidget(int index) const {
    return index >= 0 && index < m_count ? m_pages[static_cast<std::size_t>(index)].data() : nullptr;
}

void PreviewPager::animateToPage(int index) {
    if (m_count == 0) {
        return;
    }
    const int target = std::clamp(index, 0, m_count - 1);
    if (target != m_page) {
        m_page = target;
        if (onPageChanged) {
            onPageChanged(m_page);
        }
    }
    ensurePages();
    m_animation.stop();
    m_animation.setDuration(kAnimateMs);
    m_animation.setStartValue(m_position);
    m_animation.setEndValue(double(m_page));
    m_animation.start();
}

void PreviewPager::jumpToPage(int index) {
    if (m_count == 0) {
        return;
    }
    m_animation.stop();
    m_page = std::clamp(index, 0, m_count - 1);
    ensurePages();
    setPosition(m_page);
    if (onSettled) {
        onSettled(m_page);
    }
}

void PreviewPager::ensurePages() {
    for (int i = m_page - 1; i <= m_page + 1; ++i) {
        if (i < 0 || i >= m_count || m_pages[static_cast<std::size_t>(i)]) {
            continue;
        }
        QWidget* made = m_builder ? m_builder(i, this) : nullptr;
        if (!made) {
            made = new QWidget(this);
        }
        made->setParent(this);
        m_pages[static_cast<std::size_t>(i)] = made;
        made->show();
    }
    place();
}

void PreviewPager::setPosition(double position) {
    m_position = position;
    place();
}

void PreviewPager::place() {
    for (int i = 0; i < m_count; ++i) {
        if (QWidget* page = m_pages[static_cast<std::size_t>(i)]) {
            page->setGeometry(int(std::lround((i - m_position) * width())), 0, width(), height());
        }
    }
}

void PreviewPager::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void PreviewPager::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_judged = false;
    m_paging = false;
    m_pressAt = event->position();
    m_pressPosition = m_position;
    m_animation.stop();
}

void PreviewPager::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed) {
        event->ignore();
        return;
    }
    const QPointF moved = event->position() - m_pressAt;
    if (!m_judged && (std::abs(moved.x()) >= kTapSlop || std::abs(moved.y()) >= kTapSlop)) {
        m_judged = true;
        m_paging = std::abs(moved.x()) > std::abs(moved.y()) && m_count > 1;
    }
    if (!m_paging || width() <= 0) {
        return;
    }
    const double position = std::clamp(m_pressPosition - moved.x() / width(), 0.0, double(m_count - 1));
    setPosition(position);
    const int nearest = int(std::lround(position));
    if (nearest != m_page) {
        m_page = nearest;
        ensurePages();
        if (onPageChanged) {
            onPageChanged(m_page);
        }
    }
}

void PreviewPager::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressed || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = false;
    if (!m_judged) {
        if (onTap) {
            onTap();
        }
        return;
    }
    if (!m_paging) {
        return;
    }
    // Past a fifth of the width the drag goes on to the next page.
    const double moved = m_position - m_pressPosition;
    int target = int(std::lround(m_position));
    if (std::abs(moved) > 0.2 && target == int(std::lround(m_pressPosition))) {
        target += moved > 0 ? 1 : -1;
    }
    animateToPage(target);
}

} // namespace app
