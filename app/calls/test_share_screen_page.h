#pragma once

#include "app/calls/test_share_screen_logic.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;

namespace rtc {
class RtcVideoView;
}

namespace app {

class CallWindowOverlay;
class ScreenSourceGrid;
class ThrottleButton;

// The source dialog of the test page: "共享屏幕" with the close mark, the grid of the page's sources and
// "cancel" (false) / "sure" (true). The close mark answers nothing. Only its own controls close it.
class TestShareSourceDialog final : public QWidget {
    Q_OBJECT
public:
    explicit TestShareSourceDialog(TestShareScreenLogic& logic, QWidget* parent = nullptr);

    // Called once with the answer.
    std::function<void(std::optional<bool>)> onClose;

    [[nodiscard]] ScreenSourceGrid* grid() const { return m_grid; }
    [[nodiscard]] ThrottleButton* closeMark() const { return m_close; }
    [[nodiscard]] ThrottleButton* cancelButton() const { return m_cancel; }
    [[nodiscard]] ThrottleButton* sureButton() const { return m_sure; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void finish(std::optional<bool> answer);

    ScreenSourceGrid* m_grid = nullptr;
    ThrottleButton* m_close = nullptr;
    ThrottleButton* m_cancel = nullptr;
    ThrottleButton* m_sure = nullptr;
    bool m_finished = false;
};

// The screen-share test page, on the route "/screen_share" (no window id) or as the whole of a secondary
// window of type "test". It registers the controller of its place (the route's binding's, or the window's
// own), which starts the engine; without a test channel setting it only says so.
class TestShareScreenPage final : public QWidget {
    Q_OBJECT
public:
    explicit TestShareScreenPage(std::optional<qint64> windowId = std::nullopt, QWidget* parent = nullptr);
    ~TestShareScreenPage() override;

    [[nodiscard]] std::optional<qint64> windowId() const { return m_windowId; }
    [[nodiscard]] TestShareScreenLogic* logic() const { return m_logic; }

    // The back arrow: the route goes back; a window's controller is removed and its window closed.
    void back();
    // "Start screen casting": the toast while sharing, else the source dialog.
    void startCasting();
    // The source dialog's layer while it is open, else null.
    [[nodiscard]] CallWindowOverlay* sourceDialog() const { return m_dialog; }

    [[nodiscard]] QLabel* countLine() const { return m_count; }
    [[nodiscard]] QStackedWidget* middle() const { return m_middle; }
    [[nodiscard]] rtc::RtcVideoView* localPreview() const { return m_local; }
    [[nodiscard]] rtc::RtcVideoView* remoteView() const { return m_remote; }
    [[nodiscard]] ThrottleButton* startButton() const { return m_start; }
    [[nodiscard]] ThrottleButton* stopButton() const { return m_stop; }
    [[nodiscard]] ThrottleButton* backButton() const { return m_back; }

private:
    QWidget* buildTitleBar();
    QWidget* buildSharePanels();
    QWidget* buildBottomBar();
    void redraw();

    std::optional<qint64> m_windowId;
    QPointer<TestShareScreenLogic> m_logic;
    ThrottleButton* m_back = nullptr;
    QLabel* m_count = nullptr;
    QStackedWidget* m_middle = nullptr;
    rtc::RtcVideoView* m_local = nullptr;
    rtc::RtcVideoView* m_remote = nullptr;
    ThrottleButton* m_start = nullptr;
    ThrottleButton* m_stop = nullptr;
    QPointer<CallWindowOverlay> m_dialog;
    bool m_viewsBound = false;
};

} // namespace app
