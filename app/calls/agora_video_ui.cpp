/*
 * Paints one remote screen share from a hidden engine view that receives the frames. The
 * constructor binds that view to the engine, and from then on a presented frame or a change of the
 * room's full-screen flag schedules a repaint. Wheel, drag and resize change the scale and the pan
 * that paintEvent reads.
 */
#include "app/calls/agora_video_ui.h"

#include "app/core/console_log.h"
#include "app/service/http/app_exception.h"
#include "rtc/rtc_video_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace app {

AgoraVideoUI::AgoraVideoUI(qint64 uid, QPointer<VideoRoomLogic> room, QWidget* parent)
    : QWidget(parent)
    , m_uid(uid)
    , m_room(std::move(room))
    , m_video(new rtc::RtcVideoView(this))
{
    setObjectName(QStringLiteral("shareVideo"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_video->setObjectName(QStringLiteral("shareFrames"));
    m_video->hide();
    connect(m_video, &rtc::RtcVideoView::framePresented, this, qOverload<>(&QWidget::update));
    if (m_room) {
        m_room->state.isFullScreen.listen(this, [this](bool) { update(); });
    }
    bind();
}

void AgoraVideoUI::bind()
{
    if (!m_room || !m_room->state.engine) {
        return;
    }
    rtc::VideoCanvas canvas;
    canvas.uid = m_uid;
    canvas.renderMode = rtc::RenderModeType::fit;
    canvas.view = m_video;
    try {
        (void)m_room->state.engine->setupRemoteVideoEx(canvas, m_room->voiceConnection());
    } catch (const IdFormatException& error) {
        // Without the user's own id there is no connection to show the share on.
        ConsoleLog::write(QStringLiteral("share view not bound: ") + error.message(), true);
    }
}

qreal AgoraVideoUI::cornerRadius() const
{
    return m_room && m_room->state.isFullScreen.value() ? 0 : kCornerRadius;
}

QSizeF AgoraVideoUI::frameSize() const { return QSizeF(m_video->currentFrame().size()); }

qreal AgoraVideoUI::containedScale() const
{
    const QSizeF frame = frameSize();
    if (frame.isEmpty() || width() <= 0 || height() <= 0) {
        return 1;
    }
    return std::min(width() / frame.width(), height() / frame.height());
}

// A 1920x1080 frame in a 960x960 view gives ratios of 0.5 and about 0.89: the contained scale is
// the smaller, the covered scale the larger.
qreal AgoraVideoUI::coveredScale() const
{
    const QSizeF frame = frameSize();
    if (frame.isEmpty() || width() <= 0 || height() <= 0) {
        return 1;
    }
    return std::max(width() / frame.width(), height() / frame.height());
}

qreal AgoraVideoUI::scale() const { return m_scale.value_or(containedScale()); }

// The limits follow the current frame and view size: with a covered scale of 0.89 a request for 5
// becomes about 2.67.
void AgoraVideoUI::setScale(qreal scale)
{
    const qreal covered = coveredScale();
    m_scale = std::clamp(scale, covered * kMinCoverShare, covered * kMaxCoverTimes);
    update();
}

void AgoraVideoUI::paintEvent(QPaintEvent* /*event*/)
{
    const QImage frame = m_video->currentFrame();
    if (frame.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), cornerRadius(), cornerRadius());
    painter.setClipPath(clip);
    const QSizeF drawn = QSizeF(frame.size()) * scale();
    const QPointF centre = QRectF(rect()).center() + m_pan;
    painter.drawImage(QRectF(centre - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), frame);
}

void AgoraVideoUI::wheelEvent(QWheelEvent* event)
{
    // A usual wheel notch reports 120, so one notch up multiplies the scale by 1.1 and two by
    // 1.21; a notch down divides it by 1.1.
    const qreal steps = event->angleDelta().y() / 120.0;
    if (steps != 0) {
        setScale(scale() * std::pow(1.1, steps));
    }
    event->accept();
}

void AgoraVideoUI::mousePressEvent(QMouseEvent* event)
{
    // Keeps the press point relative to the pan, so that the picture goes on from where it lies
    // instead of jumping when a new drag starts.
    m_grab = event->position() - m_pan;
    event->accept();
}

void AgoraVideoUI::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        m_pan = event->position() - m_grab;
        update();
    }
}

void AgoraVideoUI::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A chosen scale is clamped again as the covered scale has changed; without one, scale()
    // already follows the new size.
    if (m_scale) {
        setScale(*m_scale);
    }
}

} // namespace app
