// The screen capture's region-selection overlay over a sample desktop, with a region being dragged.
#include "platform/screen_capture.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>

#include <functional>

namespace {

// A desktop with two windows, one of them a chat, so the dimming and the kept region read at a glance.
QImage sampleDesktop(QSize size) {
    QImage desktop(size, QImage::Format_RGB32);
    QPainter painter(&desktop);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x2b, 0x5d, 0x8c));
    sky.setColorAt(1, QColor(0x8c, 0xb8, 0xd9));
    painter.fillRect(desktop.rect(), sky);
    const auto window = [&painter](QRect frame, const QString& title, QColor accent) {
        painter.fillRect(frame, Qt::white);
        painter.fillRect(QRect(frame.topLeft(), QSize(frame.width(), 28)), accent);
        painter.setPen(Qt::white);
        painter.drawText(QRect(frame.left() + 10, frame.top(), frame.width() - 20, 28), Qt::AlignVCenter,
                         title);
        painter.setPen(QColor(0x33, 0x33, 0x33));
        for (int line = 0; line < 6; ++line) {
            painter.fillRect(QRect(frame.left() + 16, frame.top() + 48 + line * 26,
                                   frame.width() / 2 + (line % 3) * 40, 12),
                             QColor(0xdd, 0xe3, 0xea));
        }
    };
    window(QRect(60, 60, 420, 300), QStringLiteral("Quarterly figures"), QColor(0x35, 0x7a, 0x38));
    window(QRect(380, 160, 360, 280), QStringLiteral("Murvel"), QColor(0xff, 0x67, 0x15));
    return desktop;
}

} // namespace

bool captureRegionOverlay(const QDir& out,
                          const std::function<bool(QWidget*, const QString&, int)>& capture) {
    platform::RegionSelectionOverlay overlay(sampleDesktop({800, 500}), [](std::optional<QImage>) {});
    overlay.setWindowFlags(Qt::Widget);
    overlay.resize(800, 500);
    overlay.setSelection(QRect(QPoint(100, 90), QPoint(459, 329)));
    return capture(&overlay, out.filePath(QStringLiteral("screen_capture_overlay.png")), 300);
}
