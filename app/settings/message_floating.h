#pragma once

#include "app/ui_kit/base_controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QPointer>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <chrono>
#include <memory>

namespace app {

class LifecycleTimer;

// The unread count of the notification centre for the floating button: polled every 5 s while
// "show_floating" is on, with the incoming-message sound when it rises. Lives for the process.
class MessageFloatingController final : public BaseController {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kStartDelay{3000};
    static constexpr std::chrono::milliseconds kPollInterval{5000};

    MessageFloatingController();
    explicit MessageFloatingController(RepositoryImpl& repository);
    ~MessageFloatingController() override;

    framework::Rx<bool> showFloating{false};
    framework::Rx<int> unreadCount{0};

    void onChangeShowFloating(bool value);
    void startRequestTimer();
    void endRequestTimer();
    [[nodiscard]] bool isPolling() const;
    QCoro::Task<> requestUnreadCount(bool first = false);
    void updateUnreadCount(int count, bool first);

protected:
    void onInit() override;

private:
    std::unique_ptr<LifecycleTimer> m_startDelay;
    std::unique_ptr<LifecycleTimer> m_timer;
};

// The draggable button: a square with the unread badge, or, pushed past an edge, a narrow tab there.
// Its geometry is in the main window's coordinates; the window's size stands for the screen's.
class MessageFloatingWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kSquare = 24;
    static constexpr qreal kTabWidth = 12;
    static constexpr qreal kTabHeight = 26.67;
    static constexpr qreal kStartY = 146.67;
    static constexpr qreal kRightInset = 30.67;
    static constexpr qreal kLeftInset = 6.67;
    // How far the unread badge reaches past the square's right edge.
    static constexpr qreal kBadgeOverhang = 4;

    MessageFloatingWidget(MessageFloatingController* controller, QWidget* window);

    [[nodiscard]] bool collapsed() const { return m_collapsed; }
    [[nodiscard]] qreal x() const { return m_x; }
    [[nodiscard]] qreal y() const { return m_y; }
    // How far in from the right edge the square rests: kRightInset, or further where a list's scroll bar runs
    // along the window's right edge (the conversation's), so that the square and its badge keep clear of it.
    [[nodiscard]] qreal rightInset() const;
    // The square (expanded) or the tab (collapsed), in window coordinates.
    [[nodiscard]] QRectF shape() const;
    // The badge's or the dot's rectangle in window coordinates; empty without unread messages.
    [[nodiscard]] QRectF mark() const;

    // The gestures, with deltas in window pixels.
    void dragBy(QPointF delta);
    void endDrag();
    void tapTab();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] qreal screenWidth() const;
    [[nodiscard]] qreal screenHeight() const;
    void place();

    QPointer<MessageFloatingController> m_controller;
    bool m_collapsed = false;
    qreal m_x = 0;
    qreal m_y = kStartY;
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_last;
    QPointF m_pressAt;
    std::chrono::steady_clock::time_point m_lastTabTap{};
};

// The layer over the main window's pages, dialogs and toasts that holds the floating button while
// "show_floating" is on; making it makes and registers the controller.
class MessageFloatingWindow final : public QObject {
    Q_OBJECT
public:
    explicit MessageFloatingWindow(QWidget* window);
    ~MessageFloatingWindow() override;

    [[nodiscard]] MessageFloatingWidget* button() const { return m_button; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showButton(bool shown);

    QPointer<QWidget> m_window;
    QPointer<MessageFloatingController> m_controller;
    QPointer<MessageFloatingWidget> m_button;
};

} // namespace app
