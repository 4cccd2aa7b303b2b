#pragma once

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <vector>

namespace app {

// The viewer's zoomable picture: drawn to fit (contain) and scaled about its centre between kMinScale and
// kMaxScale. A double click switches its scale state between the initial one and zoomed in (kZoomedIn),
// which it announces; the wheel and setScale change the scale without a state change. A zoomed picture
// pans under the mouse; an unzoomed one leaves presses to the pager beneath. Presses of other buttons pass
// through to the viewer page.
class PreviewZoomImage final : public QWidget {
    Q_OBJECT
public:
    enum class ScaleState { initial, zoomedIn };
    static constexpr double kMinScale = 1.0;
    static constexpr double kMaxScale = 3.0;
    static constexpr double kZoomedIn = 2.0;

    explicit PreviewZoomImage(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    [[nodiscard]] bool hasPicture() const { return !m_picture.isNull(); }
    // The initial scale (the zoom buttons' value); the pan goes back to the centre.
    void setScale(double scale);
    [[nodiscard]] double scale() const { return m_scale; }
    [[nodiscard]] ScaleState scaleState() const { return m_state; }
    [[nodiscard]] bool isZoomed() const { return m_scale > kMinScale + 1e-6; }

    std::function<void(ScaleState)> onScaleStateChanged;
    // A press and release without movement on a zoomed picture.
    std::function<void()> onTap;
    std::function<void()> onDoubleTap;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    [[nodiscard]] QRectF pictureRect() const;
    void clampPan();

    QImage m_picture;
    double m_scale = kMinScale;
    ScaleState m_state = ScaleState::initial;
    QPointF m_pan;
    bool m_panning = false;
    QPointF m_pressAt;
    QPointF m_last;
};

// The viewer's horizontal pager: one page per item, made when it first comes near the screen and kept
// while the pager lives. A drag whose first movement is sideways pages (a zoomed picture keeps its
// presses for panning); the pager settles on the nearest page, or the next one past a fifth of the width.
class PreviewPager final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimateMs = 300;
    using PageBuilder = std::function<QWidget*(int index, QWidget* parent)>;

    PreviewPager(int count, int initialPage, PageBuilder builder, QWidget* parent = nullptr);

    [[nodiscard]] int count() const { return m_count; }
    [[nodiscard]] int page() const { return m_page; }
    // The page at index when it was made, else null.
    [[nodiscard]] QWidget* pageWidget(int index) const;
    void animateToPage(int index);
    void jumpToPage(int index);

    // The page on screen changed (also while dragging past the middle).
    std::function<void(int page)> onPageChanged;
    // The pager came to rest on a page.
    std::function<void(int page)> onSettled;
    // A press and release without movement that no page took.
    std::function<void()> onTap;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ensurePages();
    void place();
    void setPosition(double position);

    int m_count;
    int m_page;
    PageBuilder m_builder;
    std::vector<QPointer<QWidget>> m_pages;
    // The pager's position in pages (1.5: half way between the second and the third).
    double m_position;
    QVariantAnimation m_animation;

    bool m_pressed = false;
    bool m_judged = false;
    bool m_paging = false;
    QPointF m_pressAt;
    double m_pressPosition = 0;
};

} // namespace app
