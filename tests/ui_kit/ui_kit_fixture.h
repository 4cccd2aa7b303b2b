#pragma once

#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_timers.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace ui_kit_test {

// A shown main window with its overlay host, on hand-driven time.
class UiKitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(1066, 772);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        host = app::OverlayHost::install(window.get());
    }

    void TearDown() override
    {
        window.reset();
        flushDeletes();
    }

    // Moves hand-driven time on and lets Qt deliver what that caused.
    void advance(int ms)
    {
        timers.advance(ms);
        QCoreApplication::processEvents();
    }

    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    static void click(QWidget* widget, QPoint at = {})
    {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.isNull() ? widget->rect().center() : at);
    }

    // Press and release delivered straight to the widget, as fast as a double click can be.
    static void sendClick(QWidget* widget)
    {
        const QPointF at = widget->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &release);
    }

    // Tells a widget the mouse is over it, or has left it.
    static void hover(QWidget* widget, bool over)
    {
        if (over) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(widget, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(widget, &leave);
        }
    }

    app::ManualUiTimers timers;
    app::ScopedUiTimers scope{&timers};
    std::unique_ptr<QWidget> window;
    app::OverlayHost* host = nullptr;
};

} // namespace ui_kit_test
