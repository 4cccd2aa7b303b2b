#pragma once

#include "app/calls/call_room.h"
#include "app/ui_kit/overlay_host.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace rtc {
class RtcVideoView;
}

namespace app {

class ThrottleButton;

// The full-window page of the running voice call ("/video_room"): the title bar, the member tiles and
// screen shares (or one share in full-screen mode) and the control bar, over the call background. It owns
// no call state: it takes the registered room once, when it is made, shows what the room's state holds and
// hands every action to the room. Each block follows the state fields it reads. Closing the page leaves
// the call running.
class VideoRoomPage final : public QWidget {
    Q_OBJECT
public:
    explicit VideoRoomPage(QWidget* parent = nullptr);
    ~VideoRoomPage() override;

    [[nodiscard]] VideoRoomLogic* room() const { return m_room; }

    // The share button: before the call connects only a toast; while the user shares, the question whether
    // to stop; otherwise the share request.
    void screenShareJudgment();
    // Asks whether to end the user's own share; "sure" ends it.
    void stopScreenShare();
    // The menu of the member at index (re-invite and mute); never for the user's own tile.
    void openMemberMenu(int index);
    [[nodiscard]] OverlayHost::Id memberMenu() const { return m_menu; }

    [[nodiscard]] QWidget* titleBar() const { return m_titleBar; }
    [[nodiscard]] QWidget* controlBar() const { return m_controlBar; }
    // The tile of the member at index, null when there is none.
    [[nodiscard]] QWidget* tile(int index) const;
    [[nodiscard]] QList<QWidget*> shareViews() const;
    // The full-screen share, null in normal mode.
    [[nodiscard]] QWidget* fullScreenShare() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTitleBar();
    void updateTitle();
    void rebuildCentre();
    void rebuildControlBar();
    void layoutBlocks();
    [[nodiscard]] QWidget* makeShareView(const ScreenShareModel& share, bool fullScreen, QWidget* parent);
    [[nodiscard]] QWidget* makeTile(int index, qreal side, QWidget* parent);
    void bindVideo(rtc::RtcVideoView* view, qint64 uid) const;
    [[nodiscard]] ThrottleButton* controlButton(const QString& icon, const char* name, const QString& purpose,
                                                std::function<void()> onTap, QWidget* parent) const;

    QPointer<VideoRoomLogic> m_room;
    QWidget* m_titleBar = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subTitle = nullptr;
    QStackedWidget* m_centre = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_scrollContent = nullptr;
    QWidget* m_fullScreen = nullptr;
    QWidget* m_controlBar = nullptr;
    QList<QPointer<QWidget>> m_tiles;
    QList<QPointer<QWidget>> m_shares;
    OverlayHost::Id m_menu = 0;
    // The scroll view's width the tiles were made for.
    int m_builtWidth = 0;
    QPixmap m_background;
};

} // namespace app
