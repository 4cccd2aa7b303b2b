#pragma once

#include "app/message_views/message_pc_view.h"
#include "app/messaging/message_search_controller.h"
#include "app/service/http/repository_impl.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/throttle.h"
#include "app/ui_kit/ui_timers.h"
#include "tests/conversation_list/list_fixture.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <ctime>
#include <memory>

namespace views_test {

using namespace list_test;

// Time texts are pinned to one zone.
inline void pinTimeZone() {
    qputenv("TZ", "UTC");
    tzset();
}

// The conversation list's fixture with its controller registered (as the main page registers it), the
// repository registered over the API fake, the UI kit's timers on a manual clock, and a window with the
// overlay host.
class ViewsTest : public ListTest {
protected:
    void SetUp() override {
        pinTimeZone();
        ListTest::SetUp();
        app::setUiTimers(&timers);
        framework::Registry& registry = framework::Registry::instance();
        messages = &registry.put(std::move(controller));
        auto registered = std::make_unique<app::RepositoryImpl>(*client);
        registry.put<app::RepositoryImpl>(std::move(registered), QString::fromLatin1(app::Repository::kTag));
        window = std::make_unique<QWidget>();
        window->resize(420, 700);
        layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        app::OverlayHost::install(window.get());
    }

    void TearDown() override {
        // Every throttle of the test lets go before the clock is put back.
        timers.advance(1000);
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->dismissAll();
        }
        window.reset();
        framework::Registry& registry = framework::Registry::instance();
        registry.remove<app::MessageController>({}, true);
        registry.remove<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag), true);
        messages = nullptr;
        app::setUiTimers(nullptr);
        deliverEvents();
        ListTest::TearDown();
    }

    // Shows a widget in the window.
    template <typename W> W* show(W* widget) {
        layout->addWidget(widget);
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
        return widget;
    }

    // Lets the refresh counter's delay pass.
    void passRefresh() {
        timers.advance(app::MessageController::kRefreshDelayMs + 1);
        QCoreApplication::processEvents();
    }

    app::MessageSearchController& search() {
        return framework::Registry::instance().find<app::MessageSearchController>();
    }

    app::ManualUiTimers timers;
    app::MessageController* messages = nullptr;
    std::unique_ptr<QWidget> window;
    QVBoxLayout* layout = nullptr;
};

} // namespace views_test
