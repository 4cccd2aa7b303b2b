#pragma once

#include "framework/rx.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace app {

// A row of a video-call page's member menu. Its pressed flag, a field of the page logic's state, is set on
// press and cleared on release and when the row goes; while set, it tints the row. A release inside runs
// onTap; a disabled row takes nothing. Each page lays out its own icon and text. The desktop call window's
// flag is a hover look, so there it also ends when the pointer leaves; the video room's lasts to the release.
class CallMenuRowBase : public QWidget {
public:
    enum class OnLeave { keepsPressed, clearsPressed };

    // pressed lives in logic's state, which may go before the row.
    CallMenuRowBase(QPointer<QObject> logic, framework::Rx<bool>* pressed, OnLeave onLeave,
                    std::function<void()> onTap, QWidget* parent);
    ~CallMenuRowBase() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setPressed(bool pressed);

    QPointer<QObject> m_logic;
    framework::Rx<bool>* m_pressed = nullptr;
    OnLeave m_onLeave;
    std::function<void()> m_onTap;
};

} // namespace app
