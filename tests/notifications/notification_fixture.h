#pragma once

#include "notification_bus.h"

#include "app/settings/notification_centre.h"
#include "platform/desktop_notifications.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace notification_test {

using testing_support::waitUntil;

// A private session bus with the fake notification service on one connection and the client's side of
// "im_notification" on another.
class NotificationBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.running()) << "dbus-daemon did not start";
        ASSERT_TRUE(service.registerOn(bus.connect(QStringLiteral("fake-notification-service"))));
        messenger = std::make_unique<engine::BinaryMessenger>();
        native = std::make_unique<platform::ImNotificationPlugin>(
            *messenger, new platform::DesktopNotifications(bus.connect(QStringLiteral("client"))));
        app::ImNotification::attach(messenger.get(), native.get());
    }

    void TearDown() override {
        app::ImNotification::onNotification({});
        app::ImNotification::attach(nullptr, nullptr);
        native.reset();
        messenger.reset();
    }

    // Waits for the service to hold this many notifications.
    bool noticesReach(std::size_t count) {
        return waitUntil([&] { return service.notices.size() >= count; });
    }

    PrivateBus bus;
    FakeNotificationService service;
    std::unique_ptr<engine::BinaryMessenger> messenger;
    std::unique_ptr<platform::ImNotificationPlugin> native;
};

} // namespace notification_test
