#pragma once

// A capture-source provider over a fixed list, for tests: the windows and screens they name, with the
// thumbnails scaled into the asked size as the platform's provider does.

#include "rtc/capture_sources.h"

#include <utility>

namespace rtc {

class FixedCaptureSourceProvider final : public ICaptureSourceProvider {
public:
    FixedCaptureSourceProvider() = default;
    explicit FixedCaptureSourceProvider(QList<ScreenCaptureSourceInfo> sources);

    void setSources(QList<ScreenCaptureSourceInfo> sources) { m_sources = std::move(sources); }
    [[nodiscard]] const QList<ScreenCaptureSourceInfo>& sources() const { return m_sources; }
    // The source of that type and id, when the list has it.
    [[nodiscard]] std::optional<ScreenCaptureSourceInfo> find(ScreenCaptureSourceType type, qint64 sourceId) const;

    QList<ScreenCaptureSourceInfo> captureSources(QSize thumbSize, QSize iconSize, bool includeScreen) override;

    // One primary screen of 1920 by 1080 and two windows ("Notes", "Terminal"), each with a plain thumbnail.
    [[nodiscard]] static QList<ScreenCaptureSourceInfo> sampleSources();

private:
    QList<ScreenCaptureSourceInfo> m_sources;
};

} // namespace rtc
