// The share's dialogs as their openers use them: the capture-source picker over a window's overlay host, its
// tiles and their pictures, the raw-pixel view, and the stop question.
#include "app/calls/share/rgba_image.h"
#include "app/calls/share/screen_sharing_logic.h"
#include "app/calls/share/screen_source_grid.h"
#include "app/calls/share/share_dialogs.h"
#include "app/core/console_log.h"
#include "app/core/translation_service.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/throttle_button.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"
#include "rtc/loopback/fixed_capture_sources.h"
#include "tests/support/test_support.h"

#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

using testing_support::waitUntil;
using Source = rtc::ScreenCaptureSourceInfo;

// The sample screen (thumbnail, no icon), a window with an icon, one with a thumbnail only, and one without
// any picture.
QList<Source> pickerSources()
{
    // The bare window is appended last, so the tests can rely on it being tile 3 after the three
    // samples.
    QList<Source> sources = rtc::FixedCaptureSourceProvider::sampleSources();
    Source bare;
    bare.type = rtc::ScreenCaptureSourceType::window;
    bare.sourceId = 0x4400;
    bare.sourceName = QStringLiteral("No picture");
    sources.append(bare);
    return sources;
}

// Each test gets its own window with an overlay host and an empty registry, since the registry and
// the translations are shared by the whole process.
class ScreenShareDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        framework::Registry::instance().clear();
        app::TranslationService::installBuiltInTables();
        // The locale is fixed because a test below compares button texts with their English
        // translations.
        framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
        window = std::make_unique<QWidget>();
        window->resize(1200, 800);
        host = app::OverlayHost::install(window.get());
        window->show();
    }
    void TearDown() override
    {
        // The window goes first, while the controllers its views refer to are still registered.
        // The last spin runs what the destruction has left in the event queue.
        window.reset();
        framework::Registry::instance().clear();
        testing_support::spin();
    }

    // The opener's part: the controller registered, filled and its first source preselected.
    app::ScreenSharingLogic& filledLogic(const QList<Source>& sources = pickerSources())
    {
        app::ScreenSharingLogic& logic = framework::Registry::instance().put(std::make_unique<app::ScreenSharingLogic>());
        logic.sources.assign(sources);
        // Preselecting needs a first source, so the list must not be empty.
        logic.selectedScreenCaptureSourceInfo.setValue(sources.first());
        return logic;
    }

    // Opens the picker over the window and answers its view, the answer landing in result.
    app::ScreenShareLiseView* openPicker(std::shared_ptr<std::optional<app::ScreenShareLiseView::Result>> result)
    {
        // The lambda captures nothing and takes its values as parameters, which are copied into
        // the coroutine's frame. Captures would live in the lambda object, which is gone once
        // openPicker returns, while the coroutine is still waiting for the answer. The shared
        // pointer likewise keeps the result alive if a test ends early.
        auto run = [](std::shared_ptr<std::optional<app::ScreenShareLiseView::Result>> into,
                      app::OverlayHost* over) -> QCoro::Task<> {
            auto opening = app::ScreenShareLiseView::open(over);
            *into = co_await std::move(opening);
        };
        framework::startTask(run(result, host));
        // Read straight after the start, without a turn of the event loop: the coroutine has to
        // have put the picker on the host before its first wait.
        auto* view = qobject_cast<app::ScreenShareLiseView*>(host->topContent());
        EXPECT_NE(view, nullptr);
        if (view) {
            // The clicks aim at the centres of widgets, so the window must be exposed and the
            // layout done before a test gets the view.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
            testing_support::spin();
        }
        return view;
    }

    std::unique_ptr<QWidget> window;
    app::OverlayHost* host = nullptr;
};

void tap(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

// Each case opens a new picker on a new controller, taps some tiles, and checks the notifications,
// the tile colours and the answer. With the taps 1, 3, 2 the watchers are told three times, tile 2
// alone has the selected colour, and the sure button answers source 2.
TEST_F(ScreenShareDialogs, ThePickerAnswersThePreselectedSourceOrTheLastTappedOne)
{
    const QList<Source> sources = pickerSources();
    struct Case {
        const char* name;
        QList<int> taps; // tile indexes, in order
        int answered;
    };
    const Case cases[] = {
        {"sure at once", {}, 0},
        {"the selected tile again", {0, 0}, 0},
        {"another tile", {2}, 2},
        {"several tiles", {1, 3, 2}, 2},
        {"the tile without a picture", {3}, 3},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        app::ScreenSharingLogic& logic = filledLogic(sources);
        int told = 0;
        QObject listening;
        // The listener is added after the preselection, so the count starts at zero; the case
        // without taps also shows that opening the picker tells the watchers nothing.
        logic.selectedScreenCaptureSourceInfo.listen(&listening, [&told](const auto&) { ++told; });
        // Two levels: the outer optional is empty while the picker is open, and the inner one is
        // empty when the picker was closed without a choice.
        auto result = std::make_shared<std::optional<app::ScreenShareLiseView::Result>>();
        app::ScreenShareLiseView* view = openPicker(result);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->logic(), &logic) << "the picker shows the opener's controller";
        const QList<app::ScreenSourceTile*> tiles = view->grid()->tiles();
        ASSERT_EQ(tiles.size(), sources.size());
        for (int index : test.taps) {
            tap(tiles[index]);
        }
        EXPECT_EQ(told, test.taps.size()) << "every tap tells the watchers, on the selected tile too";
        const int selected = test.taps.isEmpty() ? 0 : test.taps.last();
        for (int index = 0; index < tiles.size(); ++index) {
            EXPECT_EQ(tiles[index]->fillColor(), index == selected ? QColor(0xFF6715FF) : QColor(0xFF312B3E)) << index;
        }
        tap(view->sureButton());
        ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
        ASSERT_TRUE(result->value().has_value());
        EXPECT_EQ(result->value()->sourceId, sources[test.answered].sourceId);
        EXPECT_EQ(result->value()->type, sources[test.answered].type);
        // The next case takes the topmost dialog as its picker, so this one has to be off the host
        // first.
        EXPECT_TRUE(waitUntil([&] { return host->dialogCount() == 0; }));
    }
}

TEST_F(ScreenShareDialogs, TheCloseMarkAndCancelAnswerNothingAndATapBesideKeepsThePickerOpen)
{
    const std::vector<std::pair<const char*, std::function<QWidget*(app::ScreenShareLiseView&)>>> closers{
        {"close mark", [](app::ScreenShareLiseView& view) { return view.closeMark(); }},
        {"cancel", [](app::ScreenShareLiseView& view) { return static_cast<QWidget*>(view.cancelButton()); }},
    };
    for (const auto& [name, closer] : closers) {
        SCOPED_TRACE(name);
        filledLogic();
        auto result = std::make_shared<std::optional<app::ScreenShareLiseView::Result>>();
        app::ScreenShareLiseView* view = openPicker(result);
        ASSERT_NE(view, nullptr);
        // The view's parent is the layer that fills the space around it; the point (3, 3) is near
        // that layer's corner, away from the picker.
        QWidget* barrier = view->parentWidget();
        QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(3, 3));
        // A close would arrive through the event loop, so the loop gets its chance before the test
        // claims that nothing happened.
        testing_support::spin();
        EXPECT_FALSE(result->has_value()) << "a tap beside the picker does not close it";
        EXPECT_EQ(host->dialogCount(), 1);
        tap(closer(*view));
        ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
        // The opener did get an answer, and that answer is "no source".
        EXPECT_FALSE(result->value().has_value());
    }
}

TEST_F(ScreenShareDialogs, TilesFollowThePictureRule)
{
    // A 4 x 4 picture at four bytes a pixel, 64 bytes in all.
    const QByteArray four(4 * 4 * 4, '\x7f');
    struct Case {
        const char* name;
        app::ThumbImageBuffer icon;
        app::ThumbImageBuffer thumbnail;
        app::TilePicture picture;
    };
    // A picture counts when it has a buffer and neither size is zero. A usable icon wins, with or
    // without a thumbnail; otherwise a usable thumbnail is taken; otherwise the box stays empty.
    // An icon of 0 x 4 is passed over although it has bytes, and one of 4 x 4 without bytes is
    // too.
    const Case cases[] = {
        {"icon with a size", {four, 4, 4}, {four, 4, 4}, app::TilePicture::clippedThumbnail},
        {"icon with a size, no thumbnail", {four, 4, 4}, {}, app::TilePicture::clippedThumbnail},
        {"zero-width icon with a thumbnail", {four, 0, 4}, {four, 4, 4}, app::TilePicture::thumbnail},
        {"icon sizes without a buffer", {{}, 4, 4}, {four, 4, 4}, app::TilePicture::thumbnail},
        {"zero-height thumbnail only", {}, {four, 4, 0}, app::TilePicture::emptyBox},
        {"neither", {}, {}, app::TilePicture::emptyBox},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(app::tilePictureOf(test.icon, test.thumbnail), test.picture) << test.name;
    }

    // The tiles of the sample sources, as the grid draws them.
    app::ScreenSharingLogic& logic = filledLogic();
    // The window is the grid's parent and deletes it in TearDown.
    auto* grid = new app::ScreenSourceGrid(logic.sources, logic.selectedScreenCaptureSourceInfo, {}, window.get());
    grid->setGeometry(0, 0, 900, 700);
    grid->show();
    testing_support::spin();
    const QList<app::ScreenSourceTile*> tiles = grid->tiles();
    ASSERT_EQ(tiles.size(), 4);
    EXPECT_EQ(tiles[0]->picture(), app::TilePicture::thumbnail);
    EXPECT_EQ(tiles[1]->picture(), app::TilePicture::clippedThumbnail);
    EXPECT_EQ(tiles[2]->picture(), app::TilePicture::thumbnail);
    EXPECT_EQ(tiles[3]->picture(), app::TilePicture::emptyBox);
    EXPECT_EQ(tiles[3]->image(), nullptr);
    EXPECT_EQ(tiles[3]->pictureBox()->size(), QSize(50, 50));
    const QSize clipped = tiles[1]->pictureBox()->size();
    // The box has whole pixels, so its ratio can only come near 130 : 73, about 1.78.
    EXPECT_NEAR(qreal(clipped.width()) / clipped.height(), 130.0 / 73.0, 0.05);
    // Three a row, 160 : 137.
    EXPECT_EQ(tiles[0]->y(), tiles[2]->y());
    // Tiles 0 and 2 share a row and tile 3 is lower, so the row breaks after the third tile.
    EXPECT_GT(tiles[3]->y(), tiles[0]->y());
    EXPECT_NEAR(qreal(tiles[0]->width()) / tiles[0]->height(), 160.0 / 137.0, 0.02);
}

TEST_F(ScreenShareDialogs, TheDebugLineMasksTheRoomsTokens)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("engineChannel"), QStringLiteral("chpeer0777"));
    arguments.insert(QStringLiteral("token"), QStringLiteral("rtc-secret-1"));
    arguments.insert(QStringLiteral("shareToken"), QStringLiteral("share-secret-2"));
    // The keys stay readable and so does the channel; the values under the two token keys are what
    // must not appear.
    const QString line = app::ScreenSharingLogic::debugLine(arguments);
    EXPECT_TRUE(line.startsWith(QStringLiteral("ScreenSharingLogic"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("chpeer0777"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("\"token\""))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("rtc-secret-1"))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("share-secret-2"))) << line.toStdString();

    // The controller's start writes it for the route it starts on.
    QStringList console;
    // The sink holds a reference to the local list, so it is taken out again before the test ends.
    app::ConsoleLog::setSink([&console](const QString& text, bool) { console << text; });
    framework::RoutePage page;
    page.name = QStringLiteral("/room");
    page.page = [] { return new QWidget; };
    framework::Navigator navigator({page});
    framework::Navigator::setInstance(&navigator);
    // The route has to be open before the controller is registered, because the registration
    // starts the controller and the line is written from the arguments of the route current at
    // that moment.
    navigator.open(QStringLiteral("/room"), arguments);
    framework::Registry::instance().put(std::make_unique<app::ScreenSharingLogic>());
    // The navigator is a local object, and the static pointer to it must not outlast it.
    framework::Navigator::setInstance(nullptr);
    app::ConsoleLog::setSink({});
    ASSERT_EQ(console.size(), 1);
    EXPECT_FALSE(console.first().contains(QStringLiteral("rtc-secret-1")));
    EXPECT_TRUE(console.first().startsWith(QStringLiteral("ScreenSharingLogic")));
}

// ---- The raw-pixel view ----

QByteArray bgra(QSize size, QColor colour)
{
    // Rows follow each other without padding, in the order blue, green, red, alpha. The teal used
    // below, red 0x20, green 0x90 and blue 0x80, becomes the bytes 80 90 20 FF for each pixel.
    QByteArray pixels;
    for (int index = 0; index < size.width() * size.height(); ++index) {
        pixels.append(char(colour.blue())).append(char(colour.green())).append(char(colour.red())).append(char(colour.alpha()));
    }
    return pixels;
}

TEST_F(ScreenShareDialogs, ARawBufferIsDecodedOncePerViewAndDrawnInItsColour)
{
    const QColor teal(0x20, 0x90, 0x80);
    auto* view = new app::RgbaImage(bgra({4, 4}, teal), 4, 4, app::PixelFormat::bgra8888, window.get());
    view->setGeometry(10, 10, 40, 40);
    EXPECT_EQ(view->decodeCount(), 0) << "nothing is decoded before the view is shown";
    view->show();
    // The decoding starts inside show itself, while its image is handed over later through the
    // event loop.
    EXPECT_EQ(view->decodeCount(), 1);
    EXPECT_TRUE(view->image().isNull()) << "the image arrives on the next turn";
    ASSERT_TRUE(waitUntil([&] { return !view->image().isNull(); }));
    // The point is the middle of the 40 x 40 view. The buffer has a single colour, so the way the
    // 4 x 4 picture is scaled does not affect the result.
    EXPECT_EQ(view->grab().toImage().pixelColor(20, 20), teal);

    // A rebuild with other pixels keeps the decoded image.
    view->setPixels(bgra({2, 2}, Qt::red), 2, 2);
    // Showing the view started the first decode, so hiding and showing it again would start a
    // second one if the new pixels counted.
    view->hide();
    view->show();
    testing_support::spin();
    EXPECT_EQ(view->decodeCount(), 1);
    EXPECT_EQ(view->image().pixelColor(0, 0), teal);

    // Too few bytes: the empty box stays.
    auto* broken = new app::RgbaImage(QByteArray(10, '\x01'), 4, 4, app::PixelFormat::bgra8888, window.get());
    broken->show();
    testing_support::spin();
    EXPECT_TRUE(broken->image().isNull());
    // A failed decode ends the pending state as well, so nothing goes on waiting for an image.
    EXPECT_FALSE(broken->isDecodePending());
}

TEST_F(ScreenShareDialogs, AViewRemovedBeforeItsImageArrivesReleasesIt)
{
    // The counter is static and covers all views, so the test compares with its value at the start
    // and not with zero.
    const int before = app::RgbaImage::liveDecodedImages();
    auto* view = new app::RgbaImage(bgra({8, 8}, Qt::blue), 8, 8, app::PixelFormat::bgra8888, window.get());
    int redraws = 0;
    QObject::connect(view, &app::RgbaImage::imageReady, [&redraws] { ++redraws; });
    view->show();
    ASSERT_TRUE(view->isDecodePending());
    // The decoded image already exists here, before it has been delivered, so from now on someone
    // has to release it.
    EXPECT_EQ(app::RgbaImage::liveDecodedImages(), before + 1);
    // No event loop turn has passed since show, so the delivery is still outstanding when the view
    // goes.
    delete view;
    testing_support::spin();
    EXPECT_EQ(redraws, 0);
    EXPECT_EQ(app::RgbaImage::liveDecodedImages(), before) << "the late image is released";
}

// ---- The stop question ----

TEST_F(ScreenShareDialogs, TheStopQuestionAnswersByItsButtonsAndNothingBesideIt)
{
    struct Case {
        const char* name;
        std::function<void(app::StopShareDialog&)> act;
        // False is to go on sharing, true is to end it, and an empty value means the dialog was
        // closed without a choice.
        std::optional<bool> answer;
    };
    // Unlike the source picker, this dialog does close on a tap beside it, and its opener must be
    // able to tell that from both buttons.
    const Case cases[] = {
        {"继续", [](app::StopShareDialog& dialog) { tap(dialog.continueButton()); }, false},
        {"结束", [](app::StopShareDialog& dialog) { tap(dialog.endButton()); }, true},
        {"beside", [](app::StopShareDialog& dialog) { QTest::mouseClick(dialog.parentWidget(), Qt::LeftButton, {}, QPoint(3, 3)); },
         std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The outer optional says whether the opener has been answered at all, the inner one is
        // the answer itself.
        auto result = std::make_shared<std::optional<std::optional<bool>>>();
        auto run = [](std::shared_ptr<std::optional<std::optional<bool>>> into, app::OverlayHost* over) -> QCoro::Task<> {
            auto opening = app::StopShareDialog::open(over);
            *into = co_await std::move(opening);
        };
        framework::startTask(run(result, host));
        auto* dialog = qobject_cast<app::StopShareDialog*>(host->topContent());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->width(), app::StopShareDialog::kWidth);
        testing_support::spin();
        test.act(*dialog);
        ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
        EXPECT_EQ(result->value(), test.answer);
        // The next case looks for its dialog on top of the host, so the old one must have left.
        EXPECT_TRUE(waitUntil([&] { return host->overlayCount() == 0; }));
    }
}

TEST_F(ScreenShareDialogs, TwoTapsWithin300MsAnswerOnce)
{
    // The dialog stands alone here, without a host or a waiting coroutine, so each answer can be
    // counted through onAnswer.
    app::StopShareDialog dialog;
    // The buttons' texts are translation keys; the title is shown as it stands.
    EXPECT_EQ(dialog.continueButton()->findChild<QLabel*>()->text(), QStringLiteral("Continue"));
    EXPECT_EQ(dialog.endButton()->findChild<QLabel*>()->text(), QStringLiteral("End"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("stopShareTitle"))->text(), QStringLiteral("结束屏幕共享?"));
    QList<bool> answers;
    dialog.onAnswer = [&answers](bool stop) { answers << stop; };
    dialog.show();
    tap(dialog.endButton());
    // This click follows the first at once and falls inside the throttle time; without the
    // throttle the list would be true, true.
    tap(dialog.endButton());
    EXPECT_EQ(answers, QList<bool>{true});
    // The other button throttles on its own.
    tap(dialog.continueButton());
    // The extra parentheses keep the macro from splitting its arguments at the comma in the
    // braces.
    EXPECT_EQ(answers, (QList<bool>{true, false}));
}

} // namespace
