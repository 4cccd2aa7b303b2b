#pragma once

// A widget that shows the frames an engine hands it: a remote user's video or the local capture preview
// (IRtcEngine::setupRemoteVideoEx, setupLocalVideo). It keeps the latest frame and paints it fitted or
// covering; without a frame it paints its dark background.

#include "rtc/rtc_engine.h"

#include <QImage>
#include <QWidget>

namespace rtc {

class RtcVideoView final : public QWidget {
    Q_OBJECT

public:
    explicit RtcVideoView(QWidget* parent = nullptr);

    void setRenderMode(RenderModeType mode);
    [[nodiscard]] RenderModeType renderMode() const { return m_renderMode; }

    // Shows frame from now on. Call it on the view's thread; an engine thread posts it there
    // (presentFrameQueued).
    void presentFrame(const QImage& frame);
    void clearFrame();
    [[nodiscard]] QImage currentFrame() const { return m_frame; }

    // Posts frame to view on the view's thread, from any thread; nothing happens once the view is gone.
    static void presentFrameQueued(const QPointer<RtcVideoView>& view, QImage frame);

    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    void framePresented();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_frame;
    RenderModeType m_renderMode = RenderModeType::fit;
};

} // namespace rtc
