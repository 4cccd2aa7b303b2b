#pragma once

#include "engine/plugin_registrar.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace platform {

// The region-selection overlay: a still picture of the screen, dimmed, over which the user drags the
// region to keep. Enter or a double click keeps the region drawn so far, Escape or a right click cancels;
// releasing the drag keeps the region at once.
class RegionSelectionOverlay final : public QWidget {
public:
    // The picture (device pixels) covers the overlay's geometry (logical pixels) as a whole.
    using Done = std::function<void(std::optional<QImage> region)>;
    RegionSelectionOverlay(QImage screen, Done done, QWidget* parent = nullptr);

    // The region in the overlay's coordinates; empty until the user drags.
    [[nodiscard]] QRect selection() const {
        return QRect(m_anchor, QSize(m_current.x() - m_anchor.x(), m_current.y() - m_anchor.y()))
            .normalized();
    }
    // Selects a region as a drag would, without finishing (the gallery's view).
    void setSelection(const QRect& region);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void finish(bool keep);
    [[nodiscard]] QImage cropped() const;

    QImage m_screen;
    Done m_done;
    QPoint m_anchor;
    QPoint m_current;
    bool m_dragging = false;
    bool m_finished = false;
};

// Lets the user capture a region of the screen into a PNG file; the callback gets the path, or nothing when
// the user cancels or nothing can be captured. On Wayland the desktop portal asks interactively; elsewhere
// the screen is grabbed with Qt and the overlay selects the region.
void captureScreenRegion(const QString& targetPath, std::function<void(std::optional<QString> path)> done);

// The native side of the channel "screen_capture": "isCaptureAllowed" answers true, "captureRegion"
// {"path": target} answers the path written, or null when the user cancelled.
void registerScreenCapturePlugin(engine::PluginRegistrar& registrar);

} // namespace platform
