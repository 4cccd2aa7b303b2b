// The photo editor on a real picture file, driven by drags under offscreen: its modes, the usage codes,
// the strokes and their undo, the saved PNG, the failures, and the crop's picture and scale.
#include "periphery_fixture.h"

#include "app/history/photo/edit_photo_controller.h"
#include "app/history/photo/edit_photo_view.h"
#include "app/service/local_files.h"
#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/photo_crop.h"
#include "framework/navigator.h"
#include "framework/task.h"
#include "tests/support/registered_routes.h"

#include <QImageReader>

#include <cmath>

namespace {

using namespace periphery_test;
using app::EditPhotoController;
using app::EditPhotoMode;
using app::EditPhotoView;

class EditPhotoTest : public PeripheryTest {
protected:
    void SetUp() override {
        PeripheryTest::SetUp();
        navigator = std::make_unique<framework::Navigator>(
            testing_support::registeredRoutes({"/home", "/edit_photo_page"}));
        framework::Navigator::setInstance(navigator.get());
        navigator->open(QStringLiteral("/home"));
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(navigator->view());
        window->resize(800, 600);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        photo = pictureFile(QStringLiteral("photo.png"), {400, 200}, QColor(0xFF2E86DE));
    }
    void TearDown() override {
        framework::Navigator::setInstance(nullptr);
        window.reset();
        navigator.reset();
        PeripheryTest::TearDown();
    }

    // Opens the editor and waits until the photo is shown (or, without one, until the page is there).
    EditPhotoView* open(app::PhotoAssetPtr asset) {
        result.reset();
        closed = false;
        framework::startTask(
            [](EditPhotoTest* test, app::PhotoAssetPtr opened) -> QCoro::Task<> {
                auto waiting = app::openEditPhotoPage(std::move(opened));
                test->result = co_await waiting;
                test->closed = true;
            }(this, std::move(asset)));
        auto* page = qobject_cast<EditPhotoView*>(navigator->current() ? navigator->current()->widget.data() : nullptr);
        EXPECT_NE(page, nullptr);
        if (page && page->controller() && page->controller()->asset &&
            QFileInfo(page->controller()->asset->file).isFile()) {
            EXPECT_TRUE(testing_support::waitUntil([&] { return page->pictureBox() && page->pictureBox()->isVisible(); }));
        }
        testing_support::spin(std::chrono::milliseconds(20));
        return page;
    }
    static void click(QWidget* button) {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
        testing_support::spin(std::chrono::milliseconds(5));
    }
    static void clickAfterThrottle(QWidget* button) {
        testing_support::spin(std::chrono::milliseconds(320));
        click(button);
    }
    // A drag through the points, in the drawing area's coordinates.
    static void drag(EditPhotoView* page, std::initializer_list<QPoint> points) {
        QWidget* area = page->drawingArea();
        ASSERT_NE(area, nullptr);
        auto at = points.begin();
        QTest::mousePress(area, Qt::LeftButton, {}, *at);
        for (++at; at != points.end(); ++at) {
            QTest::mouseMove(area, *at);
        }
        QTest::mouseRelease(area, Qt::LeftButton, {}, *(points.end() - 1));
    }
    static int pointsIn(const app::CustomDrawPoints& points) {
        return int(std::count_if(points.begin(), points.end(), [](const auto& entry) { return entry.has_value(); }));
    }
    static QImage rendered(EditPhotoView* page) {
        QImage image(page->pictureBox()->size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        page->pictureBox()->render(&image);
        return image;
    }
    static bool isPen(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) < 120 && qBlue(pixel) < 120; }
    QStringList writtenFiles() const {
        const std::optional<QString> temp = app::LocalFiles::tempImagesFolder();
        return temp ? QDir(*temp).entryList({QStringLiteral("im-image-*.png")}, QDir::Files, QDir::Name) : QStringList();
    }

    std::unique_ptr<framework::Navigator> navigator;
    std::unique_ptr<QWidget> window;
    QString photo;
    std::optional<int> result;
    bool closed = false;
};

TEST_F(EditPhotoTest, TheModesFollowTheButtonsAndTheBackArrow) {
    EditPhotoView* page = open(app::photoAssetOfFile(photo));
    ASSERT_NE(page, nullptr);
    EditPhotoController* controller = page->controller();
    EXPECT_EQ(controller->currentMode(), EditPhotoMode::view);
    EXPECT_EQ(page->titleBar()->height(), EditPhotoView::kTitleHeight);
    struct Step {
        const char* name;
        std::function<QWidget*()> button;
        EditPhotoMode mode;
    };
    const std::vector<Step> steps{
        {"pen", [&] { return page->penButton(); }, EditPhotoMode::draw},
        {"pen again", [&] { return page->penButton(); }, EditPhotoMode::draw},
        {"crop from draw", [&] { return page->cropButton(); }, EditPhotoMode::crop},
        {"close", [&] { return page->closeButton(); }, EditPhotoMode::view},
        {"crop from view", [&] { return page->cropButton(); }, EditPhotoMode::crop},
        {"done", [&] { return page->doneButton(); }, EditPhotoMode::view},
        {"crop again", [&] { return page->cropButton(); }, EditPhotoMode::crop},
        {"back in crop", [&] { return page->backButton(); }, EditPhotoMode::view},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (controller->currentMode() == EditPhotoMode::crop) {
            ASSERT_TRUE(testing_support::waitUntil([&] { return page->cropView() && page->cropView()->isDecoded(); }));
        }
        clickAfterThrottle(step.button());
        ASSERT_TRUE(testing_support::waitUntil([&] { return controller->currentMode() == step.mode; }));
        EXPECT_FALSE(closed);
        // The bar of the mode: pen, crop and "OK", or close and done.
        const bool crop = step.mode == EditPhotoMode::crop;
        EXPECT_EQ(page->penButton() != nullptr, !crop);
        EXPECT_EQ(page->okButton() != nullptr, !crop);
        EXPECT_EQ(page->doneButton() != nullptr, crop);
        EXPECT_EQ(page->cropView() != nullptr, crop);
    }
    EXPECT_EQ(usage, QStringList{"afb***001"});
    // Back in view mode closes the page without a result.
    clickAfterThrottle(page->backButton());
    ASSERT_TRUE(testing_support::waitUntil([&] { return closed; }));
    EXPECT_EQ(result, std::nullopt);
    EXPECT_EQ(usage, (QStringList{"afb***001", "afb***001"}));
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/home"));

    // "OK" posts its code before it saves, and answers 1.
    page = open(app::photoAssetOfFile(photo));
    click(page->okButton());
    ASSERT_TRUE(testing_support::waitUntil([&] { return closed; }));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(usage.last(), QStringLiteral("afb***002"));
}

// WCAG's contrast ratio of two colours: 1 for equal ones, 21 for black on white.
double contrast(const QColor& one, const QColor& other) {
    const auto luminance = [](const QColor& colour) {
        const auto channel = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
    };
    const double a = luminance(one) + 0.05;
    const double b = luminance(other) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

TEST_F(EditPhotoTest, TheOkLabelStaysReadableUnderTheMouse) {
    EditPhotoView* page = open(app::photoAssetOfFile(photo));
    auto* ok = qobject_cast<app::CommonButton*>(page->okButton());
    ASSERT_NE(ok, nullptr);
    EXPECT_GE(contrast(ok->backgroundColor(), ok->labelColor()), 3.0);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), ok->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(ok, &enter);
    ASSERT_TRUE(ok->isHovered());
    const QColor shown = ok->highlightColor().value_or(ok->backgroundColor());
    EXPECT_GE(contrast(shown, ok->labelColor()), 3.0) << qPrintable(shown.name()) << " under "
                                                      << qPrintable(ok->labelColor().name());
}

TEST_F(EditPhotoTest, StrokesAreDrawnOnlyInDrawModeAndNeverJoined) {
    EditPhotoView* page = open(app::photoAssetOfFile(photo));
    ASSERT_NE(page, nullptr);
    // The box: the window's width, the photo's height to width.
    EXPECT_EQ(page->pictureBox()->size(), QSize(800, 400));
    drag(page, {{100, 100}, {150, 100}, {200, 100}});
    EXPECT_TRUE(page->strokes().empty());
    EXPECT_EQ(pointsIn(page->points()), 0);

    click(page->penButton());
    EXPECT_EQ(page->undoButton(), nullptr);
    // A tap draws nothing.
    QTest::mouseClick(page->drawingArea(), Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_TRUE(page->strokes().empty());
    drag(page, {{100, 100}, {150, 100}, {200, 100}});
    drag(page, {{400, 100}, {450, 100}, {500, 100}});
    ASSERT_EQ(page->strokes().size(), 2u);
    EXPECT_EQ(page->strokes()[0].size(), 2u);
    EXPECT_FALSE(page->controller()->isDrawing);
    ASSERT_NE(page->undoButton(), nullptr);
    EXPECT_EQ(page->strokes()[0].front().width, EditPhotoController::kPenWidth);
    EXPECT_EQ(page->strokes()[0].front().color, QColor::fromRgba(EditPhotoController::kPenColor));

    const QImage drawn = rendered(page);
    EXPECT_TRUE(isPen(drawn.pixel(175, 100)));
    EXPECT_TRUE(isPen(drawn.pixel(475, 100)));
    // Between the end of the first stroke and the start of the second nothing is drawn.
    EXPECT_FALSE(isPen(drawn.pixel(300, 100)));
    EXPECT_FALSE(isPen(drawn.pixel(200 + 100, 100)));

    click(page->undoButton());
    EXPECT_EQ(page->strokes().size(), 1u);
    EXPECT_EQ(pointsIn(page->points()), 2);
    EXPECT_FALSE(isPen(rendered(page).pixel(475, 100)));
    clickAfterThrottle(page->undoButton());
    EXPECT_TRUE(page->strokes().empty());
    EXPECT_EQ(page->undoButton(), nullptr);
}

TEST_F(EditPhotoTest, OkInDrawModeWritesThePictureAtTwiceTheBoxSize) {
    app::PhotoAssetPtr asset = app::photoAssetOfFile(photo);
    EditPhotoView* page = open(asset);
    click(page->penButton());
    drag(page, {{100, 100}, {150, 100}, {200, 100}});
    const QSize box = page->pictureBox()->size();
    click(page->okButton());
    ASSERT_TRUE(testing_support::waitUntil([&] { return closed; }));
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(asset->isOriginal);
    const QStringList files = writtenFiles();
    ASSERT_EQ(files.size(), 1);
    const QImage saved(QDir(*app::LocalFiles::tempImagesFolder()).filePath(files.front()));
    EXPECT_EQ(saved.size(), box * 2);
    EXPECT_TRUE(isPen(saved.pixel(300, 200)));
    EXPECT_FALSE(isPen(saved.pixel(300, 500)));
}

TEST_F(EditPhotoTest, OkInViewModeWritesThePhotosOwnBytes) {
    const QByteArray jpeg = [] {
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        return bytes;
    }();
    const QString path = folder.filePath(QStringLiteral("photo.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpeg);
    file.close();
    EditPhotoView* page = open(app::photoAssetOfFile(path));
    click(page->okButton());
    ASSERT_TRUE(testing_support::waitUntil([&] { return closed; }));
    EXPECT_EQ(result, 1);
    const QStringList files = writtenFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files.front().endsWith(QLatin1String(".png")));
    EXPECT_EQ(contentOf(QDir(*app::LocalFiles::tempImagesFolder()).filePath(files.front())), jpeg);
}

TEST_F(EditPhotoTest, NothingWrittenToastsTheFailureAndAnswersZero) {
    struct Case {
        const char* name;
        std::function<app::PhotoAssetPtr()> asset;
        bool breakTemporaryFolder;
    };
    const std::vector<Case> cases{
        {"no asset", [] { return app::PhotoAssetPtr(); }, false},
        {"an asset without a file", [this] { return app::photoAssetOfFile(folder.filePath("gone.png")); }, false},
        {"a temporary folder that cannot be made", [this] { return app::photoAssetOfFile(photo); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        if (c.breakTemporaryFolder) {
            // The temporary folder would lie under a plain file.
            const QString blocker = pictureFile(QStringLiteral("blocker"), {2, 2}, Qt::black);
            app::AppFileUtils::setLocalCachePath(blocker + QStringLiteral("/cache"));
        }
        app::PhotoAssetPtr asset = c.asset();
        EditPhotoView* page = open(asset);
        ASSERT_NE(page, nullptr);
        if (!asset || !QFileInfo(asset->file).isFile()) {
            EXPECT_EQ(page->pictureBox(), nullptr);
        }
        click(page->okButton());
        ASSERT_TRUE(testing_support::waitUntil([&] { return closed; }));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(toasts, QStringList{QStringLiteral("编辑保存失败")});
        if (asset) {
            EXPECT_TRUE(asset->isOriginal);
        }
    }
}

TEST_F(EditPhotoTest, AfterACropTheOldStrokesAreNotDrawnAgain) {
    EditPhotoView* page = open(app::photoAssetOfFile(photo));
    click(page->penButton());
    drag(page, {{100, 100}, {200, 100}});
    ASSERT_EQ(page->strokes().size(), 1u);
    clickAfterThrottle(page->cropButton());
    // The strokes are in the picture now, and gone from the board.
    EXPECT_TRUE(page->strokes().empty());
    EXPECT_EQ(pointsIn(page->points()), 0);
    ASSERT_TRUE(testing_support::waitUntil([&] { return page->cropView() && page->cropView()->isDecoded(); }));
    EXPECT_EQ(page->cropView()->pictureSize(), QSize(1600, 800));
    const int refreshes = page->controller()->refresh.value();
    clickAfterThrottle(page->doneButton());
    ASSERT_TRUE(testing_support::waitUntil([&] {
        return page->controller()->currentMode() == EditPhotoMode::view && page->controller()->refresh.value() > refreshes;
    }));
    ASSERT_NE(page->board(), nullptr);
    EXPECT_EQ(pointsIn(page->board()->points()), 0);
    EXPECT_EQ(page->undoButton(), nullptr);
}

TEST_F(EditPhotoTest, ATallCroppedPictureIsShownAtTwoThirdsOfTheWindowHeight) {
    EditPhotoView* page = open(app::photoAssetOfFile(photo));
    EditPhotoController* controller = page->controller();
    ASSERT_EQ(controller->windowSize, QSize(800, 600));
    QImage tall(300, 900, QImage::Format_RGB32);
    tall.fill(Qt::darkRed);
    controller->applyCrop(app::encodePng(tall));
    EXPECT_NEAR(controller->displayHeight, 400.0, 1e-9);
    EXPECT_NEAR(controller->displayWidth, 400.0 / 3.0, 1e-9);
    ASSERT_TRUE(testing_support::waitUntil([&] { return page->pictureBox() && page->pictureBox()->height() == 400; }));
    EXPECT_EQ(page->pictureBox()->width(), 133);
    // A wide crop narrower than the window keeps its size; a wider one is scaled to the window's width.
    QImage wide(1600, 200, QImage::Format_RGB32);
    wide.fill(Qt::darkRed);
    controller->applyCrop(app::encodePng(wide));
    EXPECT_NEAR(controller->displayWidth, 800.0, 1e-9);
    EXPECT_NEAR(controller->displayHeight, 100.0, 1e-9);
}

} // namespace
