#pragma once

#include "app/calls/call_room.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

namespace rtc {
class RtcVideoView;
}

namespace app {

// The view of one remote screen share of the voice room: the engine's remote video of that uid, fitted,
// on the room's voice connection (the room's RTC channel and the user's own id), drawn with rounded
// corners (square in the room's full-screen preview) on a transparent background. The picture zooms with
// the wheel and pans with a drag: it starts contained in the view, and zooms from half of the scale that
// covers the view to three times that scale.
class AgoraVideoUI final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 8;
    static constexpr qreal kMinCoverShare = 0.5;
    static constexpr qreal kMaxCoverTimes = 3.0;

    AgoraVideoUI(qint64 uid, QPointer<VideoRoomLogic> room, QWidget* parent = nullptr);

    [[nodiscard]] qint64 uid() const { return m_uid; }
    // The engine's view the frames arrive in (not shown itself).
    [[nodiscard]] rtc::RtcVideoView* video() const { return m_video; }
    [[nodiscard]] qreal cornerRadius() const;

    // Scales of the frame's pixels on the view, for the frame now shown; 1 without a frame.
    [[nodiscard]] qreal containedScale() const;
    [[nodiscard]] qreal coveredScale() const;
    [[nodiscard]] qreal scale() const;
    // Zooms to scale, kept within half of covered and three times covered.
    void setScale(qreal scale);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void bind();
    [[nodiscard]] QSizeF frameSize() const;

    qint64 m_uid;
    QPointer<VideoRoomLogic> m_room;
    rtc::RtcVideoView* m_video;
    // Absent while the picture keeps its initial, contained scale.
    std::optional<qreal> m_scale;
    QPointF m_pan;
    QPointF m_grab;
};

} // namespace app
