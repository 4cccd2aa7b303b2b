#include "rtc/capture_sources.h"

#include "rtc/x11_windows.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace rtc {

namespace {

QImage fitInto(const QImage& image, QSize size)
{
    if (image.isNull() || !size.isValid() || size.isEmpty()) {
        return {};
    }
    return image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

Rectangle rectangleOf(const QRect& rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

class DesktopCaptureSourceProvider final : public ICaptureSourceProvider {
public:
    QList<ScreenCaptureSourceInfo> captureSources(QSize thumbSize, QSize iconSize, bool includeScreen) override
    {
        QList<ScreenCaptureSourceInfo> sources;
        if (includeScreen) {
            sources.append(screens(thumbSize));
        }
        for (const X11Window& window : listX11Windows(iconSize)) {
            ScreenCaptureSourceInfo info;
            info.type = ScreenCaptureSourceType::window;
            info.sourceId = static_cast<qint64>(window.id);
            info.sourceName = window.title;
            info.sourceTitle = window.title;
            info.processPath = window.processPath;
            info.iconImage = window.icon;
            info.position = rectangleOf(window.geometry);
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                info.thumbImage = fitInto(screen->grabWindow(static_cast<WId>(window.id)).toImage(), thumbSize);
            }
            sources.append(info);
        }
        return sources;
    }

private:
    static QList<ScreenCaptureSourceInfo> screens(QSize thumbSize)
    {
        QList<ScreenCaptureSourceInfo> found;
        const QList<QScreen*> all = QGuiApplication::screens();
        const QScreen* primary = QGuiApplication::primaryScreen();
        for (qsizetype index = 0; index < all.size(); ++index) {
            QScreen* screen = all.at(index);
            ScreenCaptureSourceInfo info;
            info.type = ScreenCaptureSourceType::screen;
            info.sourceId = index;
            info.sourceName = screen->name();
            info.sourceTitle = screen->name();
            info.primaryMonitor = screen == primary;
            info.position = rectangleOf(screen->geometry());
            // Window 0 is the whole screen.
            info.thumbImage = fitInto(screen->grabWindow(0).toImage(), thumbSize);
            found.append(info);
        }
        return found;
    }
};

} // namespace

std::unique_ptr<ICaptureSourceProvider> createCaptureSourceProvider()
{
    return std::make_unique<DesktopCaptureSourceProvider>();
}

std::optional<QRect> screenGeometry(qint64 displayId)
{
    const QList<QScreen*> all = QGuiApplication::screens();
    if (displayId < 0 || displayId >= all.size()) {
        return std::nullopt;
    }
    return all.at(displayId)->geometry();
}

} // namespace rtc
