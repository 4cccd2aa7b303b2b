/*
 * Checks the crop geometry by itself first, then the crop dialog that uses it. The geometry cases
 * are tables of plain rectangles passed to CropGeometry without opening a window. The dialog tests
 * write a picture into a temporary folder, open PCCropPhotoDialog on it, wait for decoding, click
 * or drag as a user would, then read back the file handed to the done callback. The fixture has to
 * set the cache path and install the overlay host before a dialog is shown. Two-coloured pictures
 * let single pixels prove which part was cut out and which way up.
 */
#include "app/service/app_file_utils.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/photo_crop.h"
#include "app/ui_kit/throttle.h"
#include "picture_files.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace app;
using namespace ui_kit_more;
using CropGeometry::Handle;
using testing_support::waitUntil;

namespace {

// The area and picture sizes are the input; the other three fields are the expected Fit. imageRect
// is where the scaled picture lies in the area, and rect is the starting crop square, in the same
// coordinates.
struct FitCase {
    QSizeF area;
    QSizeF picture;
    QRectF imageRect;
    QRectF rect;
    bool vertical;
};

class CropFit : public testing::TestWithParam<FitCase> {};

TEST_P(CropFit, FitsThePictureAndCentresTheLargestSquare)
{
    const FitCase& c = GetParam();
    const CropGeometry::Fit fit = CropGeometry::resetCroppingArea(c.area, c.picture);
    EXPECT_EQ(fit.imageRect, c.imageRect);
    EXPECT_EQ(fit.rect, c.rect);
    EXPECT_EQ(fit.vertical, c.vertical);
}

// In the first case the scale is 600 / 4000 = 0.15, so the picture fills the area, and the square
// takes the shorter side, 450, leaving (600 - 450) / 2 = 75 on the left. The vertical flag is
// expected only for the picture fitted to the height; a square picture gives false.
INSTANTIATE_TEST_SUITE_P(
    Pictures, CropFit,
    testing::Values(
        // A 4000 by 3000 picture in its 600 by 450 area.
        FitCase{{600, 450}, {4000, 3000}, {0, 0, 600, 450}, {75, 0, 450, 450}, false},
        // Taller than the area: fitted to the height, centred across.
        FitCase{{600, 600}, {1000, 2000}, {150, 0, 300, 600}, {150, 150, 300, 300}, true},
        // Wider than the area: fitted to the width, centred up and down.
        FitCase{{600, 600}, {2000, 1000}, {0, 150, 600, 300}, {150, 150, 300, 300}, false},
        FitCase{{600, 600}, {600, 600}, {0, 0, 600, 600}, {0, 0, 600, 600}, false}));

struct DragCase {
    const char* name;
    Handle handle;
    QPointF delta;
    QRectF expected;
};

class CropHandleDrag : public testing::TestWithParam<DragCase> {};

// R = (100,100)-(300,300) inside I = (50,50)-(350,350).
TEST_P(CropHandleDrag, StopsAtTheMinimumSizeAndThePictureEdge)
{
    // The two corners next to the dragged handle's sides move while the opposite corner stays put.
    // Pulling top-left by 500 would pass (300,300), so it stops 40 short, at (260,260). Pulling it
    // by -500 stops at the picture's edge, 50, which gives a side of 300 - 50 = 250.
    const QRectF R(100, 100, 200, 200);
    const QRectF I(50, 50, 300, 300);
    const DragCase& c = GetParam();
    EXPECT_EQ(CropGeometry::dragHandle(c.handle, R, I, c.delta.x(), c.delta.y()), c.expected) << c.name;
}

// The last case shows that the rectangle need not stay square: a delta of (20, 0) changes the
// width to 220 and leaves the height at 200. The lambda turns each name into part of the test
// name, so names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Handles, CropHandleDrag,
    testing::Values(DragCase{"TopLeftPastTheOppositeCorner", Handle::topLeft, {500, 500}, {260, 260, 40, 40}},
                    DragCase{"TopLeftOutOfThePicture", Handle::topLeft, {-500, -500}, {50, 50, 250, 250}},
                    DragCase{"TopRightPastTheOppositeCorner", Handle::topRight, {-500, 500}, {100, 260, 40, 40}},
                    DragCase{"TopRightOutOfThePicture", Handle::topRight, {500, -500}, {100, 50, 250, 250}},
                    DragCase{"BottomLeftPastTheOppositeCorner", Handle::bottomLeft, {500, -500}, {260, 100, 40, 40}},
                    DragCase{"BottomRightPastTheOppositeCorner", Handle::bottomRight, {-500, -500},
                             {100, 100, 40, 40}},
                    DragCase{"BottomRightOutOfThePicture", Handle::bottomRight, {500, 500}, {100, 100, 250, 250}},
                    DragCase{"BottomRightWidensOnly", Handle::bottomRight, {20, 0}, {100, 100, 220, 200}}),
    [](const testing::TestParamInfo<DragCase>& param) { return std::string(param.param.name); });

TEST(CropRectMove, StopsAtTheEdgeWithoutShrinking)
{
    const QRectF R(100, 100, 200, 200);
    const QRectF I(50, 50, 300, 300);
    // Each axis is clamped separately: x stops at the left edge, 50, while y still moves the full
    // 30 to 130. On the next line x stops at 350 - 200 = 150, so the right side touches the edge
    // and the size stays 200.
    EXPECT_EQ(CropGeometry::moveRect(R, I, -500, 30), QRectF(50, 130, 200, 200));
    EXPECT_EQ(CropGeometry::moveRect(R, I, 500, -500), QRectF(150, 50, 200, 200));
    EXPECT_EQ(CropGeometry::moveRect(R, I, 10, 20), QRectF(110, 120, 200, 200));
}

// The picture files and the temporary pictures folder of one test.
class CropDialogTest : public testing::Test {
protected:
    // The cache path must point into the temporary folder before a dialog can write its result,
    // since the tests look for the output under dir.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        AppFileUtils::setLocalCachePath(dir.filePath("cache"));
        window.resize(1100, 800);
        window.show();
        host = OverlayHost::install(&window);
    }
    // Overlays are dismissed while the window still exists. The cache path is static state that
    // outlives the fixture, so it must not go on naming a folder that dir is about to delete.
    void TearDown() override
    {
        host->dismissAll();
        AppFileUtils::setLocalCachePath({});
    }

    QString pictureFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        writeFile(path, bytes);
        return path;
    }

    static QByteArray png(const QImage& image)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // Clearing the throttle first keeps a click from being dropped because it follows another one
    // too closely.
    static void click(QWidget* button)
    {
        clearThrottle(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Members are destroyed in reverse order, so the window goes before the folder is removed. The
    // fixture never deletes host; it only keeps the pointer that install returned.
    QTemporaryDir dir;
    QWidget window;
    OverlayHost* host = nullptr;
};

TEST_F(CropDialogTest, DoneWithoutTouchingWritesTheCentralSquareOfALargePicture)
{
    const QString path = pictureFile("big.png", png(halvesPicture(4000, 3000, Qt::red, Qt::blue)));
    QStringList done;
    int released = 0;
    PCCropPhotoDialog* dialog =
        PCCropPhotoDialog::show(path, [&](const QString& file) { done << file; }, [&] { ++released; });
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->displaySize(), QSizeF(600, 450));
    // Decoding may still be running when show returns, although displaySize is already known. The
    // editor's size and fit are read only after this wait.
    ASSERT_TRUE(waitUntil([&] { return dialog->editor()->isDecoded(); }));
    EXPECT_EQ(dialog->editor()->size(), QSize(600, 450));
    EXPECT_EQ(dialog->editor()->fit().rect, QRectF(75, 0, 450, 450));

    click(dialog->doneButton());
    // The release callback and the closing are checked right after the click, without waiting. The
    // result file may arrive later, so done is awaited separately below.
    EXPECT_EQ(released, 1);
    EXPECT_EQ(host->overlayCount(), 0) << "the dialog closes at once";
    ASSERT_TRUE(waitUntil([&] { return !done.isEmpty(); }));
    ASSERT_EQ(done.size(), 1);

    const QFileInfo file(done.first());
    EXPECT_EQ(file.absolutePath(), QDir(dir.filePath("cache/im_temp_images")).absolutePath());
    EXPECT_TRUE(file.fileName().startsWith("im-image-") && file.fileName().endsWith(".png"));
    QImageReader reader(done.first());
    EXPECT_EQ(reader.format(), "png");
    const QImage result = reader.read();
    // One editor unit stands for 4000 / 600 picture pixels, so the 450 square becomes 3000 pixels
    // and its left offset of 75 becomes 500. The colour border at 2000 therefore falls on column
    // 1500 of the result, with red to its left and blue to its right. A result of 450 would mean
    // the screen-sized picture had been cropped.
    ASSERT_EQ(result.size(), QSize(3000, 3000));
    EXPECT_EQ(result.pixelColor(10, 1500), QColor(Qt::red));
    EXPECT_EQ(result.pixelColor(2990, 1500), QColor(Qt::blue));
    // The folder holding cropped pictures must not be readable by the group or by others.
    EXPECT_EQ(QFile::permissions(file.absolutePath()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST_F(CropDialogTest, AnExifTurnedJpegIsCroppedUpright)
{
    // Stored 400 by 200 red|blue; orientation 6 shows it 200 by 400 with red on top.
    const QString path =
        pictureFile("turned.jpg", jpegWithOrientation(halvesPicture(400, 200, Qt::red, Qt::blue), 6));
    QStringList done;
    PCCropPhotoDialog* dialog = PCCropPhotoDialog::show(path, [&](const QString& file) { done << file; });
    // The size is expected with the turn already applied, and a picture smaller than the display
    // limit is not enlarged.
    EXPECT_EQ(dialog->displaySize(), QSizeF(200, 400));
    ASSERT_TRUE(waitUntil([&] { return dialog->editor()->isDecoded(); }));
    EXPECT_EQ(dialog->editor()->pictureSize(), QSize(200, 400));

    click(dialog->doneButton());
    ASSERT_TRUE(waitUntil([&] { return !done.isEmpty(); }));
    const QImage result(done.first());
    ASSERT_EQ(result.size(), QSize(200, 200));
    // The central square covers rows 100 to 300 of the upright picture, so the border at row 200
    // lands on row 100 of the result. JPEG shifts colours, hence near instead of an exact
    // comparison.
    EXPECT_TRUE(near(result.pixelColor(100, 5), Qt::red));
    EXPECT_TRUE(near(result.pixelColor(100, 195), Qt::blue));
    // Both points lie on the border row, where compression mixes the colours, so the tolerance is
    // wider. Without the turn, one would be red and the other blue.
    EXPECT_TRUE(near(result.pixelColor(5, 100), result.pixelColor(195, 100), 60)) << "no left/right split";
}

TEST_F(CropDialogTest, DraggingTheHandlesAndTheRectangleOnScreen)
{
    const QString path = pictureFile("plain.png", png(halvesPicture(600, 600, Qt::green, Qt::yellow)));
    QStringList done;
    PCCropPhotoDialog* dialog = PCCropPhotoDialog::show(path, [&](const QString& file) { done << file; });
    CropEditor* editor = dialog->editor();
    ASSERT_TRUE(waitUntil([&] { return editor->isDecoded(); }));
    // The picture is shown at its own size here, so editor positions equal picture pixels in all
    // the numbers below.
    ASSERT_EQ(editor->fit().rect, QRectF(0, 0, 600, 600));

    // Drags a control along editor positions, as the mouse would.
    const auto drag = [&](QWidget* control, QPointF from, std::initializer_list<QPointF> steps) {
        // The control moves during the drag, so every position is mapped from the editor again
        // just before it is sent. The editor must be an ancestor of the control for mapFrom to
        // work.
        QTest::mousePress(control, Qt::LeftButton, {}, control->mapFrom(editor, from.toPoint()));
        for (const QPointF& to : steps) {
            QTest::mouseMove(control, control->mapFrom(editor, to.toPoint()));
        }
        // The release happens at the last step, so steps must not be empty.
        QTest::mouseRelease(control, Qt::LeftButton, {}, control->mapFrom(editor, steps.end()[-1].toPoint()));
    };

    // The top-left handle dragged far past the bottom-right corner stops at 40 by 40.
    drag(editor->handle(Handle::topLeft), {0, 0}, {{300, 300}, {700, 700}});
    EXPECT_EQ(editor->fit().rect, QRectF(560, 560, 40, 40));
    // The handle's widget starts 16 to the left of and above the corner it controls, so it must
    // have followed the rectangle to (560,560).
    EXPECT_EQ(editor->handle(Handle::topLeft)->geometry().topLeft(), QPoint(560 - 16, 560 - 16));

    // Widen again with the bottom-right's opposite, then move the rectangle into the top-left edge.
    drag(editor->handle(Handle::topLeft), {560, 560}, {{200, 200}});
    EXPECT_EQ(editor->fit().rect, QRectF(200, 200, 400, 400));
    // The whole drag is -500 on both axes from a rectangle at (200,200), so it stops at 0 and
    // keeps its size of 400.
    drag(editor->rectArea(), {400, 400}, {{300, 300}, {-100, -100}});
    EXPECT_EQ(editor->fit().rect, QRectF(0, 0, 400, 400));

    click(dialog->doneButton());
    ASSERT_TRUE(waitUntil([&] { return !done.isEmpty(); }));
    const QImage result(done.first());
    ASSERT_EQ(result.size(), QSize(400, 400));
    // The crop covers columns 0 to 400 and the colours meet at 300, so column 10 is green and
    // column 390 yellow. PNG loses nothing, so exact colours can be compared.
    EXPECT_EQ(result.pixelColor(10, 10), QColor(Qt::green));
    EXPECT_EQ(result.pixelColor(390, 10), QColor(Qt::yellow));
}

TEST_F(CropDialogTest, AnUndecodablePictureProducesNothingAndCancelStillCloses)
{
    const QString path = pictureFile("broken.png", QByteArray("not a picture at all"));
    QStringList done;
    int released = 0;
    PCCropPhotoDialog* dialog =
        PCCropPhotoDialog::show(path, [&](const QString& file) { done << file; }, [&] { ++released; });
    EXPECT_EQ(dialog->displaySize(), QSizeF(600, 600));
    // A failed decode gives no signal to wait for, so the event loop simply runs for a while
    // before the state is checked.
    testing_support::spin(std::chrono::milliseconds(100));
    EXPECT_FALSE(dialog->editor()->isDecoded());
    EXPECT_FALSE(dialog->editor()->handle(Handle::topLeft)->isVisible());

    // Crop is called on the controller because the Done button would close the dialog, which the
    // cancel step below still needs open.
    testing_support::await(dialog->controller()->crop());
    EXPECT_TRUE(done.isEmpty());

    click(dialog->cancelButton());
    EXPECT_EQ(released, 1);
    EXPECT_EQ(host->overlayCount(), 0);
    // With nothing to write, even the output folder must not have been created.
    EXPECT_FALSE(QDir(dir.filePath("cache/im_temp_images")).exists());
}

} // namespace
