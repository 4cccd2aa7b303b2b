#include "rtc/rtc_video_view.h"

#include <QMetaObject>
#include <QPainter>
#include <QPaintEvent>

#include <utility>

namespace rtc {

RtcVideoView::RtcVideoView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void RtcVideoView::setRenderMode(RenderModeType mode)
{
    if (m_renderMode != mode) {
        m_renderMode = mode;
        update();
    }
}

void RtcVideoView::presentFrame(const QImage& frame)
{
    m_frame = frame;
    update();
    Q_EMIT framePresented();
}

void RtcVideoView::clearFrame()
{
    m_frame = QImage();
    update();
}

void RtcVideoView::presentFrameQueued(const QPointer<RtcVideoView>& view, QImage frame)
{
    if (view.isNull()) {
        return;
    }
    // The pointer is read again on the view's thread: the view may be gone by the time the frame gets there.
    QMetaObject::invokeMethod(
        view.data(),
        [view, image = std::move(frame)] {
            if (view) {
                view->presentFrame(image);
            }
        },
        Qt::QueuedConnection);
}

QSize RtcVideoView::sizeHint() const
{
    return {320, 180};
}

void RtcVideoView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(0x1f, 0x1f, 0x24));
    if (m_frame.isNull() || width() <= 0 || height() <= 0) {
        return;
    }
    const Qt::AspectRatioMode aspect =
        m_renderMode == RenderModeType::fit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding;
    const QSize scaled = m_frame.size().scaled(size(), aspect);
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_frame);
}

} // namespace rtc
