#pragma once

#include "app/history/preview/preview_models.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/rx.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace app {

class PreviewPager;
class ThrottleButton;

// The media viewer's page: black over the whole window, a horizontal pager with one page per item, the
// previous and next arrows at the edges (shown while the pointer rests over them), the picture page's
// "more" menu and a right-click menu, both on one floating panel of the page. A tap that no control
// takes fires MediumPreviewBackEvent and closes the viewer. Every action goes back to the opener with
// the position of the item on screen.
class MediumPreviewPage final : public QWidget {
    Q_OBJECT
public:
    using IndexAction = std::function<void(int index)>;
    struct Actions {
        IndexAction onLocate;
        IndexAction onForward;
        IndexAction onSaveAs;
        IndexAction onCopy;
        IndexAction onSave;
        IndexAction onDelete;
    };

    static constexpr double kZoneWidth = 120 / 0.599;
    static constexpr double kZoneHeight = 200 / 0.599;
    static constexpr double kChevronSide = 40 / 0.599;
    static constexpr int kRebuildDelayMs = 400;
    // A tap waits this long for a second one, which zooms the picture instead.
    static constexpr int kDoubleTapMs = 300;
    static constexpr int kMoreWidth = 140;
    static constexpr int kMoreHeight = 200;

    // close closes the viewer (its dialog).
    MediumPreviewPage(MediumPreviewModels modelList, int initIndex, bool isBurning, Actions actions,
                      std::function<void()> close, QWidget* parent = nullptr);
    ~MediumPreviewPage() override;

    // New inputs from the parent: the pager jumps to the new initIndex without animation.
    void setInputs(MediumPreviewModels modelList, int initIndex, bool isBurning);

    // ---- The state ----
    framework::Rx<int> currentIndex{-1};
    framework::Rx<bool> isHoverLRIcon{false};
    [[nodiscard]] bool autoPlay() const { return m_autoPlay; }
    [[nodiscard]] int index() const { return m_index; }
    // The pager's settled page; a new one fires MediumPreviewScaleChangeEvent(1.0).
    void setIndex(int value);
    void switchImage(ImageDirection direction);
    void setIsHoverLRIcon(bool value);
    void pcBottomMoreMenu(QPoint globalTap);
    void pcRightMouseMenu(QPoint globalPoint);
    // A tap that no control took: closes the viewer unless a double click follows.
    void tapped();

    // ---- Parts, for the shell's screenshots and tests ----
    [[nodiscard]] const MediumPreviewModels& modelList() const { return m_models; }
    [[nodiscard]] PreviewPager* pager() const { return m_pager; }
    [[nodiscard]] QWidget* pageWidget(int index) const;
    [[nodiscard]] ThrottleButton* previousZone() const { return m_previous; }
    [[nodiscard]] ThrottleButton* nextZone() const { return m_next; }
    [[nodiscard]] bool previousShown() const { return m_previousShown; }
    [[nodiscard]] bool nextShown() const { return m_nextShown; }
    [[nodiscard]] FloatingPanelController& floatController() { return m_float; }
    // The item the page at p shows: the opened one from the opened message's "originUrl".
    [[nodiscard]] MediumPreviewModelPtr itemAt(int p);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildPager();
    QWidget* buildPage(int p, QWidget* parent);
    void rebuildArrows();
    void place();
    [[nodiscard]] QWidget* moreMenu();

    MediumPreviewModels m_models;
    int m_initIndex;
    bool m_isBurning;
    Actions m_actions;
    std::function<void()> m_close;
    bool m_autoPlay = false;
    int m_index = 0;

    FloatingPanelController m_float;
    PreviewPager* m_pager = nullptr;
    ThrottleButton* m_previous = nullptr;
    ThrottleButton* m_next = nullptr;
    bool m_previousShown = false;
    bool m_nextShown = false;
    UiTimers::TimerId m_pendingTap = 0;
    UiTimers::TimerId m_rebuild = 0;
    qint64 m_lastDoubleTap = 0;
    bool m_pressedHere = false;
};

} // namespace app
