/*
 * Sends mouse and key events to the region overlay and checks what its callback receives: the
 * cut-out picture after a drag, nothing after Escape or a right click. The screen picture has
 * twice the overlay's width and height, so a region left in widget coordinates would show up as a
 * wrong size or colour.
 */
#include "platform/screen_capture.h"

#include "tests/support/test_support.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A screen picture at twice the overlay's size, as on a high-density display: red on the left half, blue on
// the right.
QImage twoColourScreen() {
    QImage screen(400, 200, QImage::Format_RGB32);
    QPainter painter(&screen);
    painter.fillRect(0, 0, 200, 200, Qt::red);
    painter.fillRect(200, 0, 200, 200, Qt::blue);
    return screen;
}

TEST(RegionOverlay, ADragKeepsTheRegionInScreenPixelsAndEscapeKeepsNothing) {
    struct Case {
        const char* name;
        std::function<void(QWidget*)> act;
        std::optional<QSize> kept;
        QColor colour;
    };
    // The drag runs from (120, 20) to the release at (170, 70), 50x50 in the overlay and 100x100
    // in the picture. It covers x from 240 to 340, within the blue half that starts at 200. Ending
    // at the last move, (160, 60), would give only 80x80.
    const std::vector<Case> cases = {
        {"drag over the right half",
         [](QWidget* overlay) {
             QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(120, 20));
             QTest::mouseMove(overlay, QPoint(160, 60));
             QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(170, 70));
         },
         QSize(100, 100), Qt::blue},
        {"escape", [](QWidget* overlay) { QTest::keyClick(overlay, Qt::Key_Escape); }, std::nullopt, {}},
        {"right click",
         [](QWidget* overlay) { QTest::mouseClick(overlay, Qt::RightButton, {}, QPoint(5, 5)); },
         std::nullopt,
         {}},
    };
    for (const Case& c : cases) {
        bool answered = false;
        std::optional<QImage> kept;
        auto* overlay =
            new platform::RegionSelectionOverlay(twoColourScreen(), [&](std::optional<QImage> region) {
                answered = true;
                kept = std::move(region);
            });
        // Fixes the scale at 400 / 200 = 2, on which the expected size depends.
        overlay->setGeometry(0, 0, 200, 100);
        overlay->show();
        c.act(overlay);
        ASSERT_TRUE(testing_support::waitUntil([&] { return answered; })) << c.name;
        if (!c.kept) {
            EXPECT_FALSE(kept.has_value()) << c.name;
            continue;
        }
        ASSERT_TRUE(kept.has_value()) << c.name;
        EXPECT_EQ(kept->size(), *c.kept) << c.name;
        EXPECT_EQ(kept->pixelColor(kept->width() / 2, kept->height() / 2), c.colour) << c.name;
    }
}

} // namespace
