#pragma once

#include "rtc/rtc_engine.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class OverlayHost;
class ScreenSharingLogic;
class ScreenSourceGrid;
class ThrottleButton;
class MyButton;

// The capture-source picker of a call's share: a dark card with the title and the close mark, the grid of
// the registered ScreenSharingLogic's sources and "cancel" / "sure". Its opener registers the controller
// under the tag of its window (empty for the main window), fills it and preselects the first source; the
// view registers the same way, so it shows exactly that list. The close mark and "cancel" answer nothing,
// "sure" the selected source. Only those three close it: a tap beside it does not.
class ScreenShareLiseView final : public QWidget {
    Q_OBJECT
public:
    using Result = std::optional<rtc::ScreenCaptureSourceInfo>;

    explicit ScreenShareLiseView(QString tag = {}, QWidget* parent = nullptr);

    // Shows the picker as a modal dialog over host and completes with its answer; nothing without a host, or
    // when the window or the controller goes away first.
    static QCoro::Task<Result> open(OverlayHost* host, QString tag = {});

    // Called once with the answer by the close mark, "cancel" or "sure".
    std::function<void(Result)> onClose;

    [[nodiscard]] ScreenSharingLogic* logic() const { return m_logic; }
    [[nodiscard]] ScreenSourceGrid* grid() const { return m_grid; }
    [[nodiscard]] QWidget* closeMark() const { return m_close; }
    [[nodiscard]] MyButton* cancelButton() const { return m_cancel; }
    [[nodiscard]] MyButton* sureButton() const { return m_sure; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void finish(Result result);

    QPointer<ScreenSharingLogic> m_logic;
    ScreenSourceGrid* m_grid = nullptr;
    QWidget* m_close = nullptr;
    MyButton* m_cancel = nullptr;
    MyButton* m_sure = nullptr;
    bool m_finished = false;
};

// The question asked while a share runs: "结束屏幕共享?" with "继续" (false) and "结束" (true), a 320-wide card
// over a transparent page. A tap beside the card closes it without an answer, which its opener takes as
// "继续".
class StopShareDialog final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 320;

    explicit StopShareDialog(QWidget* parent = nullptr);

    // Shows the question over host and completes with its answer; nothing when tapped beside or without a host.
    static QCoro::Task<std::optional<bool>> open(OverlayHost* host);

    // Called with the button's answer (each button is throttled: two taps within 300 ms answer once).
    std::function<void(bool stop)> onAnswer;

    [[nodiscard]] ThrottleButton* continueButton() const { return m_continue; }
    [[nodiscard]] ThrottleButton* endButton() const { return m_end; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThrottleButton* m_continue = nullptr;
    ThrottleButton* m_end = nullptr;
};

} // namespace app
