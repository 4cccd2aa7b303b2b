/*
 * Checks the dialog in which a user draws on a picture and saves the result. Each test writes a
 * picture into a temporary folder, opens the dialog on it, draws with simulated mouse events and
 * presses undo, done or cancel. The dialog keeps its drawing twice, as a list of strokes and as
 * one flat point list with empty entries as separators, and the tests compare both. Its two
 * callbacks feed saved and released, which tell a save from a mere close.
 */
#include "app/service/app_file_utils.h"
#include "app/ui_kit/edit_photo_dialog.h"
#include "extra_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

using namespace app;
using ui_kit_extra::ExtraTest;

namespace {

// Picture files and the temporary pictures folder of one test.
class EditPhotoTest : public ExtraTest {
protected:
    void SetUp() override {
        ExtraTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // Points the cache into this test's own folder, so saved pictures land under dir and are
        // removed with it.
        AppFileUtils::setLocalCachePath(dir.filePath("cache"));
    }
    void TearDown() override {
        // Dialogs are closed while the host and the fixture members their callbacks write to still
        // exist. The cache path is then reset, because it is shared state and the next test must
        // not inherit a folder that is about to be deleted.
        host->dismissAll();
        AppFileUtils::setLocalCachePath({});
        ExtraTest::TearDown();
    }

    QString picture(int width, int height, QColor colour = Qt::white) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        // The name holds just the size, so a second picture of the same size in one test
        // overwrites the first.
        const QString path = dir.filePath(QStringLiteral("p%1x%2.png").arg(width).arg(height));
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // Saving appends the file's path to saved, and closing adds one to released. The events are
    // processed so that sizes are settled before a test reads them or draws.
    EditPhotoDialog* open(const QString& path) {
        EditPhotoDialog* dialog = EditPhotoDialog::show(
            path, [this](const QString& file) { saved << file; }, [this] { ++released; });
        EXPECT_NE(dialog, nullptr);
        QCoreApplication::processEvents();
        return dialog;
    }

    // One freehand stroke through surface positions, with the mouse.
    static void stroke(EditPhotoDialog* dialog, std::initializer_list<QPoint> through) {
        QWidget* surface = dialog->surface();
        auto it = through.begin();
        // The first position is used for the press alone and the others become moves, so at least
        // one position is required. The release repeats the last position and brings no new place.
        QTest::mousePress(surface, Qt::LeftButton, {}, *it);
        for (++it; it != through.end(); ++it) {
            QTest::mouseMove(surface, *it);
        }
        QTest::mouseRelease(surface, Qt::LeftButton, {}, *(through.end() - 1));
    }

    // Reduces points to their positions, since each also carries a width and a colour that the
    // comparisons leave out.
    static std::vector<QPointF> positions(const std::vector<CustomDrawPoint>& points) {
        std::vector<QPointF> out;
        for (const CustomDrawPoint& p : points) {
            out.push_back(p.position);
        }
        return out;
    }

    QTemporaryDir dir;
    QStringList saved;
    int released = 0;
};

struct SizeCase {
    const char* name;
    QSize picture; // empty: a file that is no picture
    QSizeF shown;
};

class EditPhotoSizes : public EditPhotoTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(EditPhotoSizes, ShowsThePictureAtItsDisplaySize) {
    const SizeCase& c = GetParam();
    QString path;
    // The default QSize is -1 by -1, which counts as empty and selects the file with unreadable
    // content.
    if (c.picture.isEmpty()) {
        path = dir.filePath("broken.png");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    } else {
        path = picture(c.picture.width(), c.picture.height());
    }
    EditPhotoDialog* dialog = open(path);
    // The picture shrinks by the stricter of two limits, 666.67 wide and 600 high, and is not
    // enlarged. 1200 x 400 takes the factor 0.5556 from its width and becomes 666.67 x 222.22; 500
    // x 1000 takes 0.6 from its height and becomes 300 x 600; 400 x 300 fits already.
    EXPECT_NEAR(dialog->displaySize().width(), c.shown.width(), 0.01);
    EXPECT_NEAR(dialog->displaySize().height(), c.shown.height(), 0.01);
    // Widgets have whole pixels, so the size is rounded: 666.67 x 222.22 becomes 667 x 222.
    EXPECT_EQ(dialog->captureArea()->size(), c.shown.toSize());
    EXPECT_EQ(dialog->surface()->size(), dialog->captureArea()->size()) << "the surface covers the picture";
}

INSTANTIATE_TEST_SUITE_P(Pictures, EditPhotoSizes,
                         testing::Values(SizeCase{"WideIsShown666Wide", {1200, 400}, {666.67, 222.22}},
                                         SizeCase{"TallIsShown600High", {500, 1000}, {300, 600}},
                                         SizeCase{"SmallKeepsItsSize", {400, 300}, {400, 300}},
                                         SizeCase{"LargeSquareFitsIn600", {1200, 1200}, {600, 600}},
                                         SizeCase{"UnreadableIs600Square", {}, {600, 600}}),
                         [](const testing::TestParamInfo<SizeCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(EditPhotoTest, DrawingRecordsStrokesAndSplitsThemInThePointList) {
    EditPhotoDialog* dialog = open(picture(400, 300));
    stroke(dialog, {{10, 10}, {20, 10}, {30, 10}});
    EXPECT_FALSE(dialog->isDrawing());
    stroke(dialog, {{50, 50}, {60, 60}});
    ASSERT_EQ(dialog->strokes().size(), 2u);
    EXPECT_EQ(positions(dialog->strokes()[0]), (std::vector<QPointF>{{20, 10}, {30, 10}}))
        << "points come from the moves, in surface coordinates";
    EXPECT_EQ(positions(dialog->strokes()[1]), (std::vector<QPointF>{{60, 60}}));
    const CustomDrawPoints& points = dialog->points();
    // Two points and a separator, then one point and a separator, make 5 entries; the empty ones
    // keep the end of one stroke from being joined to the start of the next.
    ASSERT_EQ(points.size(), 5u);
    EXPECT_TRUE(points[0] && points[1] && !points[2] && points[3] && !points[4]);
    EXPECT_EQ(points[0]->width, 5.0);
    EXPECT_EQ(points[0]->color, QColor(0xFFF44336));

    // A press without a move draws nothing.
    QTest::mouseClick(dialog->surface(), Qt::LeftButton, {}, QPoint(100, 100));
    // Neither a stroke nor a separator may be left behind by a plain click.
    EXPECT_EQ(dialog->strokes().size(), 2u);
    EXPECT_EQ(dialog->points().size(), 5u);
}

TEST_F(EditPhotoTest, UndoRemovesTheLastStrokeEachTimeUntilNoneIsLeft) {
    EditPhotoDialog* dialog = open(picture(400, 300));
    stroke(dialog, {{10, 10}, {20, 20}, {30, 30}});
    stroke(dialog, {{100, 10}, {110, 20}, {120, 30}});
    // A copy, because the undo below changes the list it is taken from.
    const std::vector<CustomDrawPoint> first = dialog->strokes()[0];

    const auto undo = [&] {
        // Clears the button's throttle, since no time passes between these clicks and a repeated
        // one would otherwise be dropped.
        clearThrottle(dialog->undoButton());
        QTest::mouseClick(dialog->undoButton(), Qt::LeftButton);
    };
    undo();
    ASSERT_EQ(dialog->strokes().size(), 1u) << "the second stroke goes, the first stays";
    EXPECT_EQ(positions(dialog->strokes()[0]), positions(first));
    // The first stroke is still drawn whole; the second's separator stays and draws nothing.
    ASSERT_EQ(dialog->points().size(), 4u);
    // Two strokes of two points with their separators made 6 entries; undo takes out the two
    // points of the last stroke, leaving point, point, separator, separator.
    EXPECT_TRUE(dialog->points()[0] && dialog->points()[1] && !dialog->points()[2] && !dialog->points()[3]);

    undo();
    EXPECT_TRUE(dialog->strokes().empty());
    // Copied so that its size can be compared after the third undo.
    const CustomDrawPoints separators = dialog->points();
    for (const auto& entry : separators) {
        EXPECT_FALSE(entry) << "only separators are left";
    }

    undo();
    EXPECT_TRUE(dialog->strokes().empty());
    EXPECT_EQ(dialog->points().size(), separators.size()) << "a third undo does nothing";
}

TEST_F(EditPhotoTest, UndoOfAStrokeThroughAnEarlierPointKeepsTheEarlierStrokeWhole) {
    EditPhotoDialog* dialog = open(picture(400, 300));
    stroke(dialog, {{0, 0}, {50, 50}, {60, 50}});
    // Both strokes record (50, 50), the first through its move and so does this one. Undo must
    // therefore remove the entries of the last stroke, not every entry with an equal position.
    stroke(dialog, {{90, 90}, {50, 50}, {40, 40}});
    clearThrottle(dialog->undoButton());
    QTest::mouseClick(dialog->undoButton(), Qt::LeftButton);
    std::vector<QPointF> drawn;
    for (const auto& entry : dialog->points()) {
        if (entry) {
            drawn.push_back(entry->position);
        }
    }
    EXPECT_EQ(drawn, (std::vector<QPointF>{{50, 50}, {60, 50}}));
}

TEST_F(EditPhotoTest, DoneSavesThePictureWithItsStrokesAtThreeTimesTheArea) {
    EditPhotoDialog* dialog = open(picture(400, 300));
    stroke(dialog, {{10, 150}, {100, 150}, {200, 150}, {390, 150}});
    clearThrottle(dialog->doneButton());
    QTest::mouseClick(dialog->doneButton(), Qt::LeftButton);

    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(host->overlayCount(), 0);
    const QFileInfo file(saved.first());
    // The picture goes to a subfolder of the cache path set up by the fixture.
    EXPECT_EQ(file.absolutePath(), QDir(dir.filePath("cache/im_temp_images")).absolutePath());
    EXPECT_TRUE(file.fileName().startsWith("im-image-") && file.fileName().endsWith(".png"));
    QImageReader reader(saved.first());
    EXPECT_EQ(reader.format(), "png");
    const QImage result = reader.read();
    // The 400 x 300 area is saved at three times its size, so surface positions are multiplied by
    // 3 to find their pixels.
    ASSERT_EQ(result.size(), QSize(1200, 900));
    // Surface position (150, 150) lies between the recorded points at x = 100 and x = 200, so this
    // also proves that points are joined by a line.
    const QColor onStroke = result.pixelColor(150 * 3, 150 * 3);
    // The stroke's colour has red 244 and green 67; the loose limits leave room for smoothing.
    EXPECT_GT(onStroke.red(), 200);
    EXPECT_LT(onStroke.green(), 120) << "the stroke is red";
    EXPECT_EQ(result.pixelColor(150 * 3, 20 * 3), QColor(Qt::white)) << "away from it the picture shows";
    // A width of 5 reaches 2.5 to each side, 7.5 pixels in the file, so 12 pixels below the middle
    // the picture must be untouched.
    EXPECT_EQ(result.pixelColor(150 * 3, 150 * 3 + 3 * 4), QColor(Qt::white)) << "the stroke is 5 wide";
}

TEST_F(EditPhotoTest, ADoubleClickOnDoneSavesOnce) {
    EditPhotoDialog* dialog = open(picture(400, 300));
    sendClick(dialog->doneButton());
    sendClick(dialog->doneButton());
    QCoreApplication::processEvents();
    EXPECT_EQ(saved.size(), 1);
    EXPECT_EQ(released, 1);
    // Counting files as well as callbacks shows that the second click did not write a picture
    // either.
    EXPECT_EQ(QDir(dir.filePath("cache/im_temp_images")).entryList(QDir::Files).size(), 1);
}

TEST_F(EditPhotoTest, AFailedWriteKeepsTheDialogOpenUntilCancel) {
    // The temporary pictures folder cannot be made under a plain file.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppFileUtils::setLocalCachePath(dir.filePath("blocker/cache"));

    EditPhotoDialog* dialog = open(picture(400, 300));
    clearThrottle(dialog->doneButton());
    QTest::mouseClick(dialog->doneButton(), Qt::LeftButton);
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_EQ(host->overlayCount(), 1);
    // The saving state stays on after the failure. That is what makes the next press do nothing
    // although the throttle has just been cleared, and Cancel remains as the way out.
    EXPECT_TRUE(dialog->isSaving());
    EXPECT_NE(host->visibleToast(), nullptr) << "the failure is told";

    clearThrottle(dialog->doneButton());
    QTest::mouseClick(dialog->doneButton(), Qt::LeftButton);
    EXPECT_TRUE(saved.isEmpty()) << "further presses do nothing";

    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(host->overlayCount(), 0);
    EXPECT_TRUE(saved.isEmpty());
}

TEST_F(EditPhotoTest, CancelClosesWithoutSaving) {
    EditPhotoDialog* dialog = open(picture(400, 300));
    stroke(dialog, {{10, 10}, {20, 20}});
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // The release callback runs on cancel as well as after a save, so it reports the closing and
    // not the outcome.
    EXPECT_EQ(released, 1);
    EXPECT_EQ(host->overlayCount(), 0);
    EXPECT_TRUE(saved.isEmpty());
    // Passes when the folder was not created and also when it exists but is empty.
    EXPECT_FALSE(QDir(dir.filePath("cache/im_temp_images")).exists() &&
                 !QDir(dir.filePath("cache/im_temp_images")).isEmpty());
}

} // namespace
