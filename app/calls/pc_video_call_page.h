#pragma once

#include "app/calls/pc_video_call_logic.h"

#include <QPointer>
#include <QWidget>

#include <nlohmann/json.hpp>

class QScrollArea;

namespace app {

class ThrottleButton;

// A layer over the call page: the member menu, the friend picker and the stop-share question. Its barrier
// is transparent unless dimmed; a press on the barrier closes it only when it is dismissible.
class CallWindowOverlay final : public QWidget {
    Q_OBJECT
public:
    CallWindowOverlay(QWidget* host, QWidget* content, bool dismissible, bool dimmed = false);
    [[nodiscard]] QWidget* content() const { return m_content; }
    void dismiss();

signals:
    void dismissed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_content;
    bool m_dismissible;
    bool m_dimmed;
    bool m_done = false;
};

// The page of the desktop call window: the strip while minimised; else the title bar, the members (or the
// share layout while a share runs) and the control bar. It rebuilds when the call state it reads changes.
class PcVideoCallPage final : public QWidget, public CallWindowDialogs {
    Q_OBJECT
public:
    // Creates the call's controller for the window from the arguments' "data" (JSON text or a map), registers
    // it under the window's tag, and starts its engine.
    static PcVideoCallPage* create(qint64 windowId, const nlohmann::ordered_json& arguments);

    explicit PcVideoCallPage(PcVideoCallLogic& logic, QWidget* parent = nullptr);
    ~PcVideoCallPage() override;

    [[nodiscard]] PcVideoCallLogic* logic() const { return m_logic; }
    // The open member menu's layer, null while none is open.
    [[nodiscard]] CallWindowOverlay* memberMenu() const { return m_menu; }
    [[nodiscard]] CallWindowOverlay* dialog() const { return m_dialog; }
    // Builds what the state says now (the page also does it on the next turn after each change).
    void rebuild();
    void openMemberMenu(int index, QWidget* button);

    QCoro::Task<QList<ChatUserModel>> pickFriends(PcFriendListArguments arguments) override;
    QCoro::Task<std::optional<rtc::ScreenCaptureSourceInfo>> chooseScreenSource(ScreenSharingLogic& logic) override;
    QCoro::Task<bool> confirmStopShare() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleRebuild();
    QWidget* buildStrip();
    QWidget* buildOtherVoiceCall(QWidget* parent);
    QWidget* buildTitleBar();
    QWidget* buildControlBar();
    QWidget* buildTiles();
    QWidget* buildShareLayout();
    QWidget* buildTile(int index, qreal side, QWidget* parent);
    QWidget* buildColumnEntry(int index, QWidget* parent);
    QWidget* buildShareCell(qint64 uid, QWidget* parent);
    ThrottleButton* menuButton(int index, QWidget* parent);
    void layoutTiles();
    void layoutShares();
    void act(QCoro::Task<> task, const char* what);

    QPointer<PcVideoCallLogic> m_logic;
    QWidget* m_body = nullptr;
    QScrollArea* m_tileScroll = nullptr;
    QWidget* m_tileGrid = nullptr;
    QList<QWidget*> m_tiles;
    QWidget* m_shareGrid = nullptr;
    QList<QWidget*> m_cells;
    QPointer<CallWindowOverlay> m_menu;
    QPointer<CallWindowOverlay> m_dialog;
    bool m_rebuildPending = false;
};

} // namespace app
