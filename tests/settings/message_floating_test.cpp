#include "settings_fixture.h"

#include "app/core/lifecycle_timer.h"
#include "app/messaging/messaging_parts.h"
#include "app/settings/message_floating.h"
#include "app/ui_kit/overlay_host.h"
#include "tests/fakes/manual_scheduler.h"

#include <QLabel>
#include <QStyle>
#include <QTest>

#include <deque>

namespace settings_tests {
namespace {

using app::MessageFloatingController;
using app::MessageFloatingWidget;
using app::MessageFloatingWindow;

const QString kUnreadCountRoute = QStringLiteral("expand/message/unread/count");

class CountingSounds final : public app::MessageSoundsLink {
public:
    void playerSend() override {}
    void playerReceiver() override { ++received; }
    int received = 0;
};

class MessageFloatingTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        app::setAppScheduler(&clock);
        saved = app::messagingParts();
        app::MessagingParts parts = saved;
        parts.sounds = &sounds;
        app::installMessagingParts(parts);
        signIn();
        server.on(kUnreadCountRoute, [this](const fakes::ApiRequest&) {
            const int count = counts.empty() ? last : counts.front();
            if (!counts.empty()) {
                counts.pop_front();
            }
            last = count;
            return ApiAnswer::success(Json{{"unread_count", count}});
        });
    }
    void TearDown() override {
        floating.reset();
        framework::Registry::instance().remove<MessageFloatingController>({}, true);
        testing_support::spin();
        app::installMessagingParts(saved);
        app::setAppScheduler(nullptr);
        SettingsFixture::TearDown();
    }

    // The window's floating layer with its controller, as the shell makes it.
    MessageFloatingController& start() {
        floating = std::make_unique<MessageFloatingWindow>(window.get());
        return framework::Registry::instance().find<MessageFloatingController>();
    }
    int requests() const { return static_cast<int>(bodiesTo(kUnreadCountRoute).size()); }
    // Moves the clock and lets the requests it starts come back.
    void pass(std::chrono::milliseconds time, int expectedRequests) {
        clock.advance(time);
        EXPECT_TRUE(testing_support::waitUntil([&] { return requests() == expectedRequests; }))
            << requests() << " requests, " << expectedRequests << " expected";
        testing_support::spin(std::chrono::milliseconds(20));
    }

    fakes::ManualScheduler clock;
    CountingSounds sounds;
    app::MessagingParts saved;
    std::deque<int> counts;
    int last = 0;
    std::unique_ptr<MessageFloatingWindow> floating;
};

TEST_F(MessageFloatingTest, WithoutThePreferenceNothingShowsAndNothingIsAsked) {
    MessageFloatingController& controller = start();
    clock.advance(std::chrono::milliseconds(3000));
    clock.advance(std::chrono::milliseconds(20000));
    testing_support::spin(std::chrono::milliseconds(50));
    EXPECT_FALSE(controller.showFloating.value());
    EXPECT_EQ(floating->button(), nullptr);
    EXPECT_EQ(requests(), 0);
    EXPECT_FALSE(controller.isPolling());
}

TEST_F(MessageFloatingTest, TheCountIsPolledEvery5SecondsAndOnlyARiseAfterTheFirstAnswerSounds) {
    app::UserData::instance().setShowFloating(true);
    counts = {2, 2, 5, 3, 0};
    MessageFloatingController& controller = start();
    clock.advance(std::chrono::milliseconds(2999));
    EXPECT_EQ(floating->button(), nullptr) << "the preference is read 3 s after the start";
    pass(std::chrono::milliseconds(1), 1);
    ASSERT_NE(floating->button(), nullptr);
    EXPECT_EQ(controller.unreadCount.value(), 2);
    EXPECT_EQ(sounds.received, 0) << "the first answer after a start never sounds";
    EXPECT_FALSE(floating->button()->mark().isEmpty());
    pass(std::chrono::milliseconds(5000), 2);
    EXPECT_EQ(sounds.received, 0);
    pass(std::chrono::milliseconds(5000), 3);
    EXPECT_EQ(controller.unreadCount.value(), 5);
    EXPECT_EQ(sounds.received, 1);
    pass(std::chrono::milliseconds(5000), 4);
    EXPECT_EQ(controller.unreadCount.value(), 3);
    pass(std::chrono::milliseconds(5000), 5);
    EXPECT_EQ(controller.unreadCount.value(), 0);
    EXPECT_EQ(sounds.received, 1) << "a fall and a zero are silent";
    EXPECT_TRUE(floating->button()->mark().isEmpty()) << "no badge at zero";

    // A failed request leaves the count; the next tick asks again.
    server.on(kUnreadCountRoute, ApiAnswer::failure(500, QStringLiteral("busy")));
    pass(std::chrono::milliseconds(5000), 6);
    EXPECT_EQ(controller.unreadCount.value(), 0);

    // Switched off: the button goes and the polling stops.
    controller.onChangeShowFloating(false);
    EXPECT_EQ(floating->button(), nullptr);
    clock.advance(std::chrono::milliseconds(20000));
    testing_support::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(requests(), 6);
}

TEST_F(MessageFloatingTest, NoRequestGoesOutWhileSignedOutAndPollingResumesAfterASignIn) {
    app::UserData::instance().setShowFloating(true);
    counts = {1};
    MessageFloatingController& controller = start();
    pass(std::chrono::milliseconds(3000), 1);
    app::UserData::instance().removeLoginData();
    clock.advance(std::chrono::milliseconds(15000));
    testing_support::spin(std::chrono::milliseconds(100));
    EXPECT_EQ(requests(), 1) << "ticks without a login send nothing";
    EXPECT_TRUE(controller.isPolling());
    signIn();
    pass(std::chrono::milliseconds(5000), 2);
}

TEST_F(MessageFloatingTest, TheButtonIsDraggedCollapsedAtAnEdgeAndPutBackByItsTab) {
    window->resize(400, 300);
    app::UserData::instance().setShowFloating(true);
    counts = {3};
    start();
    pass(std::chrono::milliseconds(3000), 1);
    MessageFloatingWidget* button = floating->button();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->collapsed());
    // At least 30.67 in from the right edge, and clear of a scroll bar along it.
    const qreal right = 400 - button->rightInset();
    EXPECT_LE(right, 400 - 30.67);
    EXPECT_LE(right + 24 + 4, 400 - button->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    EXPECT_NEAR(button->x(), right, 1e-9);
    EXPECT_NEAR(button->y(), 146.67, 1e-9);
    EXPECT_EQ(button->shape(), QRectF(right, 146.67, 24, 24));
    // The badge sits on the square's top-right corner, 4 outside it.
    EXPECT_NEAR(button->mark().right(), right + 24 + 4, 1e-9);
    EXPECT_NEAR(button->mark().top(), 146.67 - 4, 1e-9);

    struct Step {
        const char* name;
        QPointF drag;
        bool tapTab;
        bool collapsed;
        QRectF shape;
    };
    const Step steps[] = {
        {"past the top stops at the top", {0, -500}, false, false, {right, 0, 24, 24}},
        {"past the bottom stops 24 above it", {0, 900}, false, false, {right, 276, 24, 24}},
        {"inside the window stays expanded", {-100, -100}, false, false, {right - 100, 176, 24, 24}},
        {"past the right edge collapses there", {150, 0}, false, true, {388, 176, 12, 26.67}},
        {"the tab puts it back at the right", {}, true, false, {right, 176, 24, 24}},
        {"past the left edge collapses there", {-400, 0}, false, true, {0, 176, 12, 26.67}},
        {"the tab puts it back at the left", {}, true, false, {6.67, 176, 24, 24}},
    };
    for (const Step& step : steps) {
        if (step.tapTab) {
            // Past the tab's 300 ms throttle.
            testing_support::spin(std::chrono::milliseconds(310));
            button->tapTab();
        } else {
            button->dragBy(step.drag);
            button->endDrag();
        }
        EXPECT_EQ(button->collapsed(), step.collapsed) << step.name;
        const QRectF shape = button->shape();
        EXPECT_NEAR(shape.x(), step.shape.x(), 1e-6) << step.name;
        EXPECT_NEAR(shape.y(), step.shape.y(), 1e-6) << step.name;
        EXPECT_NEAR(shape.width(), step.shape.width(), 1e-6) << step.name;
        EXPECT_NEAR(shape.height(), step.shape.height(), 1e-6) << step.name;
        // The dot of a tab stands 3 above its top.
        if (step.collapsed) {
            EXPECT_NEAR(button->mark().top(), shape.top() - 3, 1e-6) << step.name;
            EXPECT_NEAR(button->mark().left(), shape.left() + (shape.left() > 0 ? 5.33 : 2.67), 1e-6) << step.name;
        }
    }
    // A second tap on the tab within 300 ms does nothing.
    button->dragBy({-400, 0});
    button->endDrag();
    ASSERT_TRUE(button->collapsed());
    button->tapTab();
    EXPECT_TRUE(button->collapsed()) << "throttled: the last tap was moments ago";

    // Made again, the button starts afresh.
    framework::find<MessageFloatingController>().onChangeShowFloating(false);
    framework::find<MessageFloatingController>().onChangeShowFloating(true);
    ASSERT_NE(floating->button(), nullptr);
    EXPECT_FALSE(floating->button()->collapsed());
    EXPECT_NEAR(floating->button()->y(), 146.67, 1e-9);
}

TEST_F(MessageFloatingTest, TheButtonStandsAboveAnOpenDialogAndAToastAndATapOpensTheCentre) {
    app::UserData::instance().setShowFloating(true);
    start();
    pass(std::chrono::milliseconds(3000), 1);
    MessageFloatingWidget* button = floating->button();
    ASSERT_NE(button, nullptr);
    const QPoint centre = button->shape().center().toPoint();
    app::OverlayHost* host = app::OverlayHost::current();
    ASSERT_NE(host, nullptr);
    auto* cover = new QLabel(QStringLiteral("dialog"));
    cover->setFixedSize(1066, 772);
    host->showDialog(cover, true);
    testing_support::spin(std::chrono::milliseconds(20));
    EXPECT_EQ(window->childAt(centre), button);
    host->showToast(app::ToastRequest{QStringLiteral("toast"), Qt::AlignCenter, 2, [](const QString& text, QWidget* parent) {
                                          auto* toast = new QLabel(text, parent);
                                          toast->setFixedSize(1066, 772);
                                          return toast;
                                      }});
    testing_support::spin(std::chrono::milliseconds(20));
    ASSERT_NE(host->visibleToast(), nullptr);
    // Toasts take no input, so the stacking order tells: the button comes after the toast's layer.
    const QObjectList layers = window->children();
    QWidget* toastLayer = host->visibleToast()->parentWidget();
    ASSERT_TRUE(layers.contains(toastLayer));
    EXPECT_GT(layers.indexOf(button), layers.indexOf(toastLayer));
    EXPECT_EQ(window->childAt(centre), button);
    host->dismissAll();
    host->clearToasts();

    QTest::mouseClick(button, Qt::LeftButton, {}, button->mapFromParent(centre));
    EXPECT_TRUE(waitForRoute(QStringLiteral("/notification_list")));
}

} // namespace
} // namespace settings_tests
