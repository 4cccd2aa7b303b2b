// The drag-to-dismiss wrapper with real widgets: pointers pressed, moved and released through the window.
#include "app/history/preview/drop_opacity_view.h"
#include "app/history/preview/preview_models.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QPointingDevice>
#include <QTest>
#include <QTouchEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using app::DropOpacityView;

class DragToDismiss : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        content = new QWidget;
        view = new DropOpacityView(content, [this] { ++closes; }, window.get());
        view->setGeometry(0, 0, 800, 600);
        backs = app::IMEventBus::instance().on<app::MediumPreviewBackEvent>(
            [this](const app::MediumPreviewBackEvent&) { ++backEvents; });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(testing_support::waitUntil([this] { return view->isShown(); }));
    }

    // A left-button drag from (400, 200) through the given steps, then its release.
    void drag(const std::vector<QPoint>& steps, bool release = true) {
        QPoint at(400, 200);
        QTest::mousePress(view, Qt::LeftButton, {}, at);
        for (const QPoint& step : steps) {
            at += step;
            QTest::mouseMove(view, at);
        }
        if (release) {
            QTest::mouseRelease(view, Qt::LeftButton, {}, at);
        }
        QCoreApplication::processEvents();
    }

    void scaleEvent(double scale) {
        app::IMEventBus::instance().fire(app::MediumPreviewScaleChangeEvent(scale));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> window;
    QWidget* content = nullptr;
    DropOpacityView* view = nullptr;
    int closes = 0;
    int backEvents = 0;
    app::IMEventSubscription backs;
};

TEST_F(DragToDismiss, AReleaseAtAHundredClosesAndShorterDragsGlideBack) {
    struct Case {
        const char* name;
        std::vector<QPoint> steps;
        bool closes;
    };
    const std::vector<Case> cases{
        {"down 100", {{0, 40}, {0, 60}}, true},
        {"down 99", {{0, 40}, {0, 59}}, false},
        {"down 99, sideways on the way", {{0, 40}, {30, 30}, {-30, 29}}, false},
        {"up first, then down 200", {{0, -5}, {0, 205}}, false},
        {"sideways first, then down 200", {{30, 5}, {0, 200}}, false},
        {"down 150, back up to 120", {{0, 150}, {0, -30}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closes = 0;
        backEvents = 0;
        drag(c.steps);
        ASSERT_TRUE(testing_support::waitUntil([&] { return backEvents == (c.closes ? 1 : 0); }));
        EXPECT_EQ(closes, c.closes ? 1 : 0);
        EXPECT_FALSE(view->isDragging());
        if (c.closes) {
            EXPECT_FALSE(view->isShown());
            // The next case starts on a fresh viewer.
            SetUp();
            continue;
        }
        EXPECT_EQ(view->offsetY(), 0);
        EXPECT_EQ(view->offsetX(), 0);
        EXPECT_EQ(view->scale(), 1);
        EXPECT_EQ(view->backgroundOpacity(), 1);
        EXPECT_EQ(view->animationMs(), DropOpacityView::kAnimationMs);
        EXPECT_TRUE(testing_support::waitUntil([&] { return view->isAtRest() && content->isVisible(); }));
    }
}

TEST_F(DragToDismiss, TheContentShrinksAndTheBlackFadesWhileItFollowsThePointer) {
    drag({{0, 10}, {0, 140}}, false);
    ASSERT_TRUE(view->isDragging());
    EXPECT_EQ(view->animationMs(), 0);
    const double height = view->screen()->size().height();
    EXPECT_DOUBLE_EQ(view->offsetY(), 150);
    EXPECT_DOUBLE_EQ(view->scale(), (height - 150) / height);
    EXPECT_DOUBLE_EQ(view->backgroundOpacity(), view->scale() * 0.7);
    // Sideways moves follow while dragging.
    QTest::mouseMove(view, QPoint(440, 350));
    EXPECT_DOUBLE_EQ(view->offsetX(), 40);
    // Back above the rest position: full size and fully black.
    QTest::mouseMove(view, QPoint(440, 190));
    EXPECT_EQ(view->scale(), 1);
    EXPECT_EQ(view->backgroundOpacity(), 1);
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(440, 190));
    EXPECT_EQ(closes, 0);
}

TEST_F(DragToDismiss, TwoPointersOrAZoomedPictureRecogniseNoDrag) {
    // A second button held: two pointers.
    QTest::mousePress(view, Qt::RightButton, {}, QPoint(300, 200));
    EXPECT_EQ(view->pointerCount(), 1);
    drag({{0, 50}, {0, 100}}, false);
    EXPECT_TRUE(view->isMultiPointer());
    EXPECT_FALSE(view->isDragging());
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(400, 350));
    QTest::mouseRelease(view, Qt::RightButton, {}, QPoint(300, 200));
    EXPECT_FALSE(view->isMultiPointer());
    EXPECT_EQ(view->pointerCount(), 0);
    EXPECT_EQ(closes, 0);

    scaleEvent(2.0);
    ASSERT_TRUE(view->isZoomed());
    drag({{0, 50}, {0, 100}});
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(view->offsetY(), 0);
    // Below the 1.05 mark the picture counts as unzoomed again.
    scaleEvent(1.04);
    ASSERT_FALSE(view->isZoomed());
    drag({{0, 50}, {0, 100}});
    EXPECT_TRUE(testing_support::waitUntil([this] { return closes == 1; }));
}

TEST_F(DragToDismiss, ACancelledTouchLeavesNoPointerBehind) {
    QPointingDevice device(QStringLiteral("touch"), 1, QInputDevice::DeviceType::TouchScreen,
                           QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 2,
                           0);
    QWindow* handle = window->windowHandle();
    QTest::touchEvent(handle, &device).press(0, QPoint(100, 100)).press(1, QPoint(200, 100));
    EXPECT_EQ(view->pointerCount(), 2);
    EXPECT_TRUE(view->isMultiPointer());
    QTouchEvent cancel(QEvent::TouchCancel, &device);
    QCoreApplication::sendEvent(handle, &cancel);
    EXPECT_EQ(view->pointerCount(), 0);
    EXPECT_FALSE(view->isMultiPointer());
    // A further release finds nothing to remove.
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(view->pointerCount(), 0);
}

} // namespace
