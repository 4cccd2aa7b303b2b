#pragma once

#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/throttle.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/navigator.h"
#include "framework/registry.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace ui_kit_extra {

// A shown window with its overlay host, on hand-driven time.
class ExtraTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(1100, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        host = app::OverlayHost::install(window.get());
    }

    void TearDown() override {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void advance(int ms) {
        timers.advance(ms);
        QCoreApplication::processEvents();
    }

    // Press and release delivered straight to the widget, as fast as a double click can be.
    static void sendClick(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        const QPointF at = widget->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &release);
    }

    app::ManualUiTimers timers;
    app::ScopedUiTimers scope{&timers};
    std::unique_ptr<QWidget> window;
    app::OverlayHost* host = nullptr;
};

// A navigator of two pages with "/b" open over "/a", installed as the app's navigator.
class TwoPages {
public:
    TwoPages()
        : navigator({{QStringLiteral("/a"), [] { return new QLabel("a"); }},
                     {QStringLiteral("/b"), [] { return new QLabel("b"); }}}) {
        framework::Navigator::setInstance(&navigator);
        navigator.open(QStringLiteral("/a"));
        navigator.open(QStringLiteral("/b"));
    }
    ~TwoPages() {
        framework::Navigator::setInstance(nullptr);
        framework::Registry::instance().clear();
    }
    framework::Navigator navigator;
};

} // namespace ui_kit_extra
