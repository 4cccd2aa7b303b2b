/*
 * Checks the sizes at which pictures are shown for cropping and drawing, and the pixels a crop
 * gives back. Generated pictures with flat coloured areas are encoded, decoded by an editor and
 * cropped through its controller; the result bytes are decoded again and sampled. Decoding
 * finishes later than construction, so the helpers wait for it before a test sets a crop. The last
 * test covers the other case, in which a dialog or editor gives up its picture while the decode is
 * still running.
 */
#include "app/service/app_file_utils.h"
#include "app/ui_kit/edit_photo_dialog.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/photo_crop.h"
#include "app/ui_kit/throttle.h"
#include "picture_files.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace app;
using namespace ui_kit_more;
using testing_support::await;
using testing_support::waitUntil;

namespace {

// PNG loses nothing, so colours can be compared exactly after the round trip.
QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Four quarters: red, green on top; blue, yellow below.
QImage quarters(int side)
{
    // RGB32 has no transparency, so any found in a crop was added by the crop. The image starts
    // uninitialised, and the four fills must cover it all; side - h takes up the spare pixel of an
    // odd side.
    QImage image(side, side, QImage::Format_RGB32);
    QPainter painter(&image);
    const int h = side / 2;
    painter.fillRect(0, 0, h, h, Qt::red);
    painter.fillRect(h, 0, side - h, h, Qt::green);
    painter.fillRect(0, h, h, side - h, Qt::blue);
    painter.fillRect(h, h, side - h, side - h, Qt::yellow);
    return image;
}

// Expected sizes for one picture: crop with the default width limit, edit with the wider one of
// the drawing dialog.
struct BoxCase {
    const char* name;
    std::optional<QSize> picture; // none: the size query failed
    QSizeF crop;
    QSizeF edit;
};

class DisplayBoxes : public testing::TestWithParam<BoxCase> {};

TEST_P(DisplayBoxes, OfTheCropAndTheDrawingDialog)
{
    const BoxCase& c = GetParam();
    const QSizeF crop = photoDisplaySize(c.picture);
    EXPECT_NEAR(crop.width(), c.crop.width(), 0.01);
    EXPECT_NEAR(crop.height(), c.crop.height(), 0.01);
    const QSizeF edit = photoDisplaySize(c.picture, EditPhotoDialog::kWideWidth);
    EXPECT_NEAR(edit.width(), c.edit.width(), 0.01);
    EXPECT_NEAR(edit.height(), c.edit.height(), 0.01);
}

// The ratio is kept in both boxes. At 1200 by 800 it is 1.5, giving 600 / 1.5 = 400 and 666.67 /
// 1.5 = 444.44. The tall picture is held by a height of 600, so the wider limit changes nothing,
// and the 500 square is not enlarged. Without a size the box is a 600 square.
INSTANTIATE_TEST_SUITE_P(Table, DisplayBoxes,
                         testing::Values(BoxCase{"Wide", QSize(1200, 800), {600, 400}, {666.67, 444.44}},
                                         BoxCase{"Tall", QSize(300, 900), {200, 600}, {200, 600}},
                                         BoxCase{"Square", QSize(500, 500), {500, 500}, {500, 500}},
                                         BoxCase{"FailedQuery", std::nullopt, {600, 600}, {600, 600}}),
                         [](const testing::TestParamInfo<BoxCase>& param) { return std::string(param.param.name); });

// Editors made in a test keep a pointer to the controller and a callback that captures the
// fixture. As locals of the test body they are destroyed before these members.
class CropShapesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The path is set for the whole process, so TearDown clears it again before the temporary
        // directory is removed.
        AppFileUtils::setLocalCachePath(dir.filePath("cache"));
        window.resize(1100, 900);
        window.show();
        host = OverlayHost::install(&window);
    }
    void TearDown() override
    {
        host->dismissAll();
        AppFileUtils::setLocalCachePath({});
    }

    // An editor of the given size over the bytes, shown and decoded.
    std::unique_ptr<CropEditor> decodedEditor(const QByteArray& bytes, QSize size)
    {
        auto editor = std::make_unique<CropEditor>(bytes, [this](const QByteArray& result) { results << result; },
                                                   &controller);
        editor->setFixedSize(size);
        editor->show();
        // EXPECT and not ASSERT, since a function that returns a value cannot use ASSERT. After a
        // timeout the caller gets an editor without a picture.
        EXPECT_TRUE(waitUntil([&] { return editor->isDecoded() && !editor->isDecodePending(); }));
        return editor;
    }

    // Clears earlier results first, so exactly one must come from this crop. If none comes, a null
    // image is returned and the caller's size check fails without a crash.
    QImage cropped()
    {
        results.clear();
        await(controller.crop());
        EXPECT_EQ(results.size(), 1);
        return results.isEmpty() ? QImage() : QImage::fromData(results.first(), "PNG");
    }

    QTemporaryDir dir;
    QWidget window;
    OverlayHost* host = nullptr;
    CropController controller;
    QList<QByteArray> results;
};

TEST_F(CropShapesTest, TheDialogsShowTheirPicturesInTheirBoxes)
{
    for (const QSize size : {QSize(1200, 800), QSize(300, 900), QSize(500, 500)}) {
        const QString path = dir.filePath(QStringLiteral("p%1x%2.png").arg(size.width()).arg(size.height()));
        writeFile(path, png(halvesPicture(size.width(), size.height(), Qt::red, Qt::blue)));
        PCCropPhotoDialog* crop = PCCropPhotoDialog::show(path, {});
        EXPECT_EQ(crop->displaySize(), photoDisplaySize(size));
        EditPhotoDialog* edit = EditPhotoDialog::show(path, {});
        EXPECT_EQ(edit->displaySize(), photoDisplaySize(size, EditPhotoDialog::kWideWidth));
        // Closes both dialogs before the next picture.
        host->dismissAll();
    }
}

TEST_F(CropShapesTest, TheFirstCropAreaIsTheCentredSquare)
{
    // Shown at half size, the picture fills the 600 by 400 area. The square takes the full height
    // of 400 and is centred at (600 - 400) / 2 = 100.
    auto editor = decodedEditor(png(halvesPicture(1200, 800, Qt::red, Qt::blue)), {600, 400});
    EXPECT_FALSE(editor->fit().vertical) << "width-fit over the whole area";
    EXPECT_EQ(editor->fit().imageRect, QRectF(0, 0, 600, 400));
    EXPECT_EQ(editor->fit().rect, QRectF(100, 0, 400, 400));
    // The first area happens to be square, but no ratio is fixed.
    EXPECT_EQ(editor->aspectRatio(), std::nullopt);
    EXPECT_FALSE(editor->isCircle());
}

TEST_F(CropShapesTest, TheControllersDelegateIsTheEditorsCrop)
{
    EXPECT_FALSE(controller.delegate().has_value());
    await(controller.crop()); // nothing linked: completes with nothing
    EXPECT_TRUE(results.isEmpty());

    // Editor and picture are both 400 square, so the first crop area covers everything and the
    // result has the full size.
    auto editor = decodedEditor(png(quarters(400)), {400, 400});
    ASSERT_TRUE(controller.delegate().has_value());
    EXPECT_TRUE(static_cast<bool>(controller.delegate()->onCrop));
    const QImage all = cropped();
    EXPECT_EQ(all.size(), QSize(400, 400));

    editor.reset();
    results.clear();
    await(controller.crop()); // the editor has gone: the delegate does nothing
    EXPECT_TRUE(results.isEmpty());
}

// The region lies in a single quarter, so every sampled pixel should have the one colour.
struct RegionCase {
    const char* name;
    QRectF region; // in picture pixels of the 400-square quarters
    QColor colour;
};

class CropRegions : public CropShapesTest, public testing::WithParamInterface<RegionCase> {};

// A region in picture pixels becomes the crop rectangle and comes back as the same pixels, as a rectangle
// and as a circle transparent outside.
TEST_P(CropRegions, AsRectangleAndAsCircle)
{
    const RegionCase& c = GetParam();
    // A 200-high editor over the 400 picture: the region passes through the scale 2 both ways.
    auto editor = decodedEditor(png(quarters(400)), {300, 200});
    // The region is given in picture pixels, while fit() is in editor pixels. At scale 2 the
    // region (200, 0, 200, 200) becomes a 100 square starting 100 to the right of the image's left
    // edge.
    editor->resizeCrop(std::nullopt, c.region);
    const QRectF& image = editor->fit().imageRect;
    EXPECT_EQ(editor->fit().rect, QRectF(image.left() + c.region.left() / 2, c.region.top() / 2,
                                         c.region.width() / 2, c.region.height() / 2));

    const QImage rectangle = cropped();
    ASSERT_EQ(rectangle.size(), c.region.size().toSize());
    // Two points lie one pixel in from opposite corners. For a region that touches another
    // quarter, a crop shifted two pixels towards it would show the wrong colour there.
    for (const QPoint at : {QPoint(1, 1), QPoint(rectangle.width() - 2, rectangle.height() - 2),
                            QPoint(rectangle.width() / 2, rectangle.height() / 2)}) {
        EXPECT_EQ(rectangle.pixelColor(at), c.colour) << at.x() << "," << at.y();
    }

    editor->setCircle(true);
    // Given again after the switch, so the result does not depend on the rectangle setCircle
    // leaves behind.
    editor->resizeCrop(std::nullopt, c.region);
    const QImage circle = cropped();
    ASSERT_EQ(circle.size(), c.region.size().toSize());
    EXPECT_TRUE(circle.hasAlphaChannel());
    EXPECT_EQ(circle.pixelColor(1, 1).alpha(), 0) << "outside the circle";
    EXPECT_EQ(circle.pixelColor(circle.width() - 2, circle.height() - 2).alpha(), 0);
    const QColor centre = circle.pixelColor(circle.width() / 2, circle.height() / 2);
    EXPECT_EQ(centre.alpha(), 255);
    EXPECT_EQ(centre.rgb(), c.colour.rgb());
}

// The third region starts away from the quarter borders and runs from 240, 260 to 360, 380, so an
// offset in both directions is covered too.
INSTANTIATE_TEST_SUITE_P(Table, CropRegions,
                         testing::Values(RegionCase{"TopRightGreen", {200, 0, 200, 200}, Qt::green},
                                         RegionCase{"BottomLeftBlue", {0, 200, 200, 200}, Qt::blue},
                                         RegionCase{"InsideYellow", {240, 260, 120, 120}, Qt::yellow}),
                         [](const testing::TestParamInfo<RegionCase>& param) { return std::string(param.param.name); });

TEST_F(CropShapesTest, AnExifTurnedJpegIsCroppedFromTheUprightPicture)
{
    // Stored 400 by 200 red|blue; orientation 6 shows it 200 by 400, red on top, blue below.
    auto editor = decodedEditor(jpegWithOrientation(halvesPicture(400, 200, Qt::red, Qt::blue), 6), {200, 400});
    EXPECT_EQ(editor->pictureSize(), QSize(200, 400));
    // Red ends at y = 200 in the upright picture. Starting at 220 keeps the region 20 pixels clear
    // of the border, where JPEG blurs the colours.
    editor->resizeCrop(std::nullopt, QRectF(0, 220, 200, 160));
    const QImage lower = cropped();
    ASSERT_EQ(lower.size(), QSize(200, 160));
    // JPEG is lossy, so the colour is compared with a tolerance.
    EXPECT_TRUE(near(lower.pixelColor(100, 80), Qt::blue));
    EXPECT_TRUE(near(lower.pixelColor(5, 5), Qt::blue));
}

TEST_F(CropShapesTest, TheCircleHoldsTheRatioAtOne)
{
    auto editor = decodedEditor(png(halvesPicture(800, 400, Qt::red, Qt::blue)), {400, 200});
    editor->resizeCrop(2.0);
    EXPECT_EQ(editor->aspectRatio(), 2.0);
    EXPECT_EQ(editor->fit().rect, QRectF(0, 0, 400, 200));

    editor->setCircle(true);
    EXPECT_EQ(editor->aspectRatio(), 1.0);
    // The requested ratio is ignored while the circle is on. Each request gives the centred square
    // of side 200, at (400 - 200) / 2 = 100.
    for (const qreal asked : {2.0, 0.5, 1.5}) {
        editor->resizeCrop(asked);
        EXPECT_EQ(editor->aspectRatio(), 1.0) << asked;
        EXPECT_EQ(editor->fit().rect, QRectF(100, 0, 200, 200)) << asked;
    }
    // The mask is the circle of the rectangle's width, cut out of the whole area.
    const QPainterPath mask = CropGeometry::maskPath(QSizeF(400, 200), editor->fit().rect, true);
    // With the odd-even rule the inner shape becomes a hole in the outer rectangle, so contains()
    // is true where the picture is dimmed.
    EXPECT_EQ(mask.fillRule(), Qt::OddEvenFill);
    EXPECT_FALSE(mask.contains(QPointF(200, 100))) << "the centre is clear";
    // About 134 pixels from the centre at (200, 100), and so outside the radius of 100.
    EXPECT_TRUE(mask.contains(QPointF(105, 5))) << "the rectangle's corner, outside the circle, is dimmed";
    EXPECT_TRUE(mask.contains(QPointF(50, 100)));
    const QPainterPath square = CropGeometry::maskPath(QSizeF(400, 200), editor->fit().rect, false);
    EXPECT_FALSE(square.contains(QPointF(105, 5))) << "a rectangle leaves its corners clear";

    editor->setCircle(false);
    // The ratio can be chosen again once the circle is off.
    editor->resizeCrop(2.0);
    EXPECT_EQ(editor->aspectRatio(), 2.0);
}

TEST_F(CropShapesTest, ADecodeThatFinishesAfterItsDialogClosedChangesNothing)
{
    // Large enough that its decode should still be running when the dialog closes and the other
    // editor drops it.
    const QByteArray big = png(halvesPicture(3000, 2000, Qt::red, Qt::blue));
    const QString path = dir.filePath("big.png");
    writeFile(path, big);

    // The crop dialog closed before its picture is decoded.
    QStringList done;
    PCCropPhotoDialog* dialog = PCCropPhotoDialog::show(path, [&](const QString& file) { done << file; });
    // Closing the dialog may delete its editor, so it is watched through a QPointer and tested
    // before use below.
    QPointer<CropEditor> dialogEditor = dialog->editor();
    int dialogDecoded = 0;
    QObject::connect(dialogEditor, &CropEditor::decoded, [&] { ++dialogDecoded; });
    // Clears the button's throttle so that the click is accepted at once.
    clearThrottle(dialog->cancelButton());
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(host->overlayCount(), 0);

    // An editor whose pending decode was dropped, left alive, beside a reference decode of the same bytes.
    CropEditor dropped(big, [&](const QByteArray&) { done << "dropped"; }, nullptr);
    dropped.setFixedSize(300, 200);
    dropped.show();
    // Without a decode still pending, dropping it would prove nothing.
    ASSERT_TRUE(dropped.isDecodePending());
    int droppedDecoded = 0;
    QObject::connect(&dropped, &CropEditor::decoded, [&] { ++droppedDecoded; });
    dropped.dropPendingDecode();
    // Started after the others on the same bytes and waited for, it shows that such a decode does
    // finish here. The further 300 ms leave room for a late result to arrive.
    auto reference = decodedEditor(big, {300, 200});
    ASSERT_TRUE(reference->isDecoded());
    testing_support::spin(std::chrono::milliseconds(300));

    EXPECT_EQ(droppedDecoded, 0);
    EXPECT_FALSE(dropped.isDecoded());
    EXPECT_FALSE(dropped.handle(CropGeometry::Handle::topLeft)->isVisible());
    EXPECT_EQ(dialogDecoded, 0);
    if (dialogEditor) {
        EXPECT_FALSE(dialogEditor->isDecoded());
    }
    // Neither the dialog's callback nor the dropped editor's may have run.
    EXPECT_TRUE(done.isEmpty());
}

} // namespace
