#include "rtc/loopback/fixed_capture_sources.h"

#include <QColor>

#include <utility>

namespace rtc {

namespace {

QImage scaledInto(const QImage& image, QSize size)
{
    if (image.isNull() || !size.isValid() || size.isEmpty()) {
        return {};
    }
    return image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage plainImage(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

FixedCaptureSourceProvider::FixedCaptureSourceProvider(QList<ScreenCaptureSourceInfo> sources)
    : m_sources(std::move(sources))
{
}

std::optional<ScreenCaptureSourceInfo> FixedCaptureSourceProvider::find(ScreenCaptureSourceType type,
                                                                        qint64 sourceId) const
{
    for (const ScreenCaptureSourceInfo& source : m_sources) {
        if (source.type == type && source.sourceId == sourceId) {
            return source;
        }
    }
    return std::nullopt;
}

QList<ScreenCaptureSourceInfo> FixedCaptureSourceProvider::captureSources(QSize thumbSize, QSize iconSize,
                                                                          bool includeScreen)
{
    QList<ScreenCaptureSourceInfo> listed;
    for (ScreenCaptureSourceInfo source : m_sources) {
        if (source.type == ScreenCaptureSourceType::screen && !includeScreen) {
            continue;
        }
        source.thumbImage = scaledInto(source.thumbImage, thumbSize);
        source.iconImage = scaledInto(source.iconImage, iconSize);
        listed.append(std::move(source));
    }
    return listed;
}

QList<ScreenCaptureSourceInfo> FixedCaptureSourceProvider::sampleSources()
{
    ScreenCaptureSourceInfo screen;
    screen.type = ScreenCaptureSourceType::screen;
    screen.sourceId = 0;
    screen.sourceName = QStringLiteral("Screen 1");
    screen.sourceTitle = QStringLiteral("Screen 1");
    screen.primaryMonitor = true;
    screen.position = {0, 0, 1920, 1080};
    screen.thumbImage = plainImage({1920, 1080}, QColor(0x30, 0x60, 0x90));

    ScreenCaptureSourceInfo notes;
    notes.type = ScreenCaptureSourceType::window;
    notes.sourceId = 0x1a00003;
    notes.sourceName = QStringLiteral("Notes");
    notes.sourceTitle = QStringLiteral("Notes");
    notes.processPath = QStringLiteral("/usr/bin/notes");
    notes.position = {100, 80, 800, 600};
    notes.thumbImage = plainImage({800, 600}, QColor(0xf0, 0xe0, 0x90));
    notes.iconImage = plainImage({48, 48}, QColor(0xe0, 0xa0, 0x20));

    ScreenCaptureSourceInfo terminal;
    terminal.type = ScreenCaptureSourceType::window;
    terminal.sourceId = 0x2c00007;
    terminal.sourceName = QStringLiteral("Terminal");
    terminal.sourceTitle = QStringLiteral("Terminal");
    terminal.processPath = QStringLiteral("/usr/bin/terminal");
    terminal.position = {400, 300, 1024, 640};
    terminal.thumbImage = plainImage({1024, 640}, QColor(0x20, 0x20, 0x20));
    return {screen, notes, terminal};
}

} // namespace rtc
