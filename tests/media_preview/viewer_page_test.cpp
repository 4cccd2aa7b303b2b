// The viewer page and its picture page with real widgets: the pager, the arrows, the taps that close it,
// the menus and the zoom buttons.
#include "app/history/preview/medium_preview_image_view.h"
#include "app/history/preview/medium_preview_page.h"
#include "app/history/preview/medium_preview_video_view.h"
#include "app/history/preview/preview_zoom.h"
#include "app/core/translation_service.h"
#include "app/ui_kit/message_menus.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_timers.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using app::MediumPreviewImageModel;
using app::MediumPreviewImageView;
using app::MediumPreviewPage;

// Sets the address alone; whatever else a page reads comes from the model's defaults.
app::MediumPreviewModelPtr pictureItem(const QString& url) {
    auto item = std::make_shared<MediumPreviewImageModel>();
    item->url = url;
    return item;
}

// Puts one viewer page into a 1000 by 700 window and turns what it reports into counters and
// lists. Time is moved by hand through timers, so each test decides when delayed work such as the
// close after a single tap may run.
class ViewerPage : public ::testing::Test {
protected:
    void SetUp() override {
        app::TranslationService::installBuiltInTables();
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        host = app::OverlayHost::install(window.get());
        scales = app::IMEventBus::instance().on<app::MediumPreviewScaleChangeEvent>(
            [this](const app::MediumPreviewScaleChangeEvent& event) { scaleEvents.push_back(event.scale); });
        backs = app::IMEventBus::instance().on<app::MediumPreviewBackEvent>(
            [this](const app::MediumPreviewBackEvent&) { ++backEvents; });
    }
    void TearDown() override {
        // The window is the page's parent and deletes it, so the pointer is dropped first and not
        // deleted here.
        page = nullptr;
        window.reset();
    }

    // Builds the page with addresses numbered from 0, so a count of 3 gives 0.png to 2.png and an
    // index in a callback can be matched to its item. The page fills the whole window, which makes
    // page and window coordinates the same in the tests.
    MediumPreviewPage* make(int count, int initIndex, bool burning = false) {
        app::MediumPreviewModels items;
        for (int i = 0; i < count; ++i) {
            items.push_back(pictureItem(QStringLiteral("https://cdn.example/p/%1.png").arg(i)));
        }
        MediumPreviewPage::Actions actions;
        actions.onCopy = [this](int index) { copied.push_back(index); };
        actions.onLocate = [this](int index) { located.push_back(index); };
        actions.onSaveAs = [this](int index) { savedAs.push_back(index); };
        // The close callback only counts. The page therefore outlives a tap that closes it, and a
        // test can go on using it afterwards.
        page = new MediumPreviewPage(std::move(items), initIndex, burning, actions, [this] { ++closes; }, window.get());
        page->setGeometry(0, 0, 1000, 700);
        page->show();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return page;
    }
    // Runs several rounds because handling one event can queue another that a single round might
    // leave behind.
    void events() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    app::ManualUiTimers timers;
    // Takes the address of timers, so it must be declared after it. Both stand before window and
    // are thus destroyed after the widgets that may still use them.
    app::ScopedUiTimers useTimers{&timers};
    std::unique_ptr<QWidget> window;
    app::OverlayHost* host = nullptr;
    MediumPreviewPage* page = nullptr;
    std::vector<double> scaleEvents;
    int backEvents = 0;
    int closes = 0;
    std::vector<int> copied, located, savedAs;
    // The subscriptions are declared last and so are destroyed first, before the counters and
    // lists their callbacks write to.
    app::IMEventSubscription scales;
    app::IMEventSubscription backs;
};

TEST_F(ViewerPage, TheArrowsShowWhileThePointerRestsOverThemAndStopAtTheEnds) {
    struct Case {
        int count;
        int at;
        bool previous;
        bool next;
    };
    // One item has no neighbour on either side, the first of three only a next one, the middle one
    // both and the last only a previous one.
    for (const Case& c : {Case{1, 0, false, false}, Case{3, 0, false, true}, Case{3, 1, true, true},
                          Case{3, 2, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.count << " items at " << c.at);
        make(c.count, c.at);
        // Without hovering both arrows stay hidden, even where a neighbour exists.
        EXPECT_FALSE(page->previousShown());
        EXPECT_FALSE(page->nextShown());
        page->setIsHoverLRIcon(true);
        EXPECT_EQ(page->previousShown(), c.previous);
        EXPECT_EQ(page->nextShown(), c.next);
        // A tap on a hidden chevron changes nothing; a tap never closes the viewer.
        QTest::mouseClick(page->nextZone(), Qt::LeftButton);
        // Moves the clock on after the click so that a close held back by a delay would show in
        // the check of closes.
        timers.advance(400);
        // With three items a click at 0 leads to 1, while at 2 the next arrow is hidden and the
        // index stays 2.
        EXPECT_EQ(page->currentIndex.value(), c.next ? c.at + 1 : c.at);
        EXPECT_EQ(closes, 0);
        // Each case needs a fresh page, because hovering and the index are state of the page.
        delete page;
    }
}

TEST_F(ViewerPage, SettlingOnANewPageFiresOneScaleEvent) {
    make(3, 0);
    // Lets the events of building and showing the page arrive first, so that clearing the list
    // leaves only those caused by the calls below.
    events();
    scaleEvents.clear();
    page->setIndex(1);
    // Repeating the current index must not count as settling: three calls make two changes and
    // therefore two events.
    page->setIndex(1);
    page->setIndex(2);
    events();
    EXPECT_EQ(scaleEvents, (std::vector<double>{1.0, 1.0}));
    page->switchImage(app::ImageDirection::previous);
    EXPECT_EQ(page->currentIndex.value(), 0);
    page->switchImage(app::ImageDirection::previous);
    EXPECT_EQ(page->currentIndex.value(), 0);
    // New inputs jump to their first item without animation.
    page->setInputs(page->modelList(), 2, false);
    EXPECT_EQ(page->currentIndex.value(), 2);
    // The pager has a page number of its own, which has to agree with currentIndex after the jump.
    EXPECT_EQ(page->pager()->page(), 2);
}

TEST_F(ViewerPage, ATapThatNoControlTakesClosesTheViewerUnlessADoubleClickZooms) {
    make(2, 0);
    QTest::mouseClick(page->pager(), Qt::LeftButton, {}, QPoint(500, 300));
    // The first tap may still become a double click, so the page waits before it closes.
    EXPECT_EQ(closes, 0);
    timers.advance(MediumPreviewPage::kDoubleTapMs);
    events();
    EXPECT_EQ(closes, 1);
    // The same tap also sends the back event on the bus, once.
    EXPECT_EQ(backEvents, 1);

    auto* picture = qobject_cast<MediumPreviewImageView*>(page->pageWidget(0));
    ASSERT_NE(picture, nullptr);
    scaleEvents.clear();
    // The click starts the wait for a close again, and the double click that follows has to cancel
    // it.
    QTest::mouseClick(page->pager(), Qt::LeftButton, {}, QPoint(500, 300));
    QTest::mouseDClick(picture->zoomImage(), Qt::LeftButton, {}, QPoint(500, 300));
    // A full second by hand gives a close that was not cancelled the chance to fire.
    timers.advance(1000);
    events();
    // The count is still the 1 from the first half of the test.
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(picture->zoomImage()->scale(), app::PreviewZoomImage::kZoomedIn);
    // Exactly one event is expected, although the gesture consists of several presses.
    EXPECT_EQ(scaleEvents, std::vector<double>{2.0});
}

TEST_F(ViewerPage, OnlyASecondaryButtonPressOpensTheRightClickMenuAndNotWhileBurning) {
    make(2, 1);
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton}) {
        QTest::mousePress(page, button, {}, QPoint(500, 100));
        QTest::mouseRelease(page, button, {}, QPoint(500, 100));
        EXPECT_FALSE(page->floatController().isShowing());
    }
    QTest::mousePress(page, Qt::RightButton, {}, QPoint(500, 100));
    // Checked before the release, since the press alone has to open the menu.
    ASSERT_TRUE(page->floatController().isShowing());
    // The cast tells the right-click menu from the panel of the more button, which the same
    // controller shows.
    auto* menu = qobject_cast<app::PCChatMenuView*>(page->floatController().content());
    ASSERT_NE(menu, nullptr);
    QTest::mouseRelease(page, Qt::RightButton, {}, QPoint(500, 100));
    delete page;

    // The same press at the same point on a burning page; only the flag differs.
    make(2, 1, true);
    QTest::mousePress(page, Qt::RightButton, {}, QPoint(500, 100));
    EXPECT_FALSE(page->floatController().isShowing());
}

TEST_F(ViewerPage, TheMoreMenuOpensAboveTheTapAndItsEntriesActOnTheItemOnScreen) {
    make(3, 1);
    // The menu takes global coordinates. The tap at 700, 650 in the window puts the panel's
    // bottom-left corner at 700 - 120 = 580 and 650 - 200 = 450.
    page->pcBottomMoreMenu(window->mapToGlobal(QPoint(700, 650)));
    ASSERT_TRUE(page->floatController().isShowing());
    QWidget* panel = page->floatController().content();
    EXPECT_EQ(panel->size(), QSize(MediumPreviewPage::kMoreWidth, MediumPreviewPage::kMoreHeight));
    // Its bottom-left corner sits 120 left of and 200 above the tap.
    EXPECT_EQ(panel->mapTo(window.get(), QPoint(0, panel->height())), QPoint(580, 450));
    auto* copy = panel->findChild<app::ThrottleButton*>(QStringLiteral("previewMore_pop_copy"));
    ASSERT_NE(copy, nullptr);
    QTest::mouseClick(copy, Qt::LeftButton);
    // The entry reports 1, the index of the item on screen, and not its own place in the menu.
    EXPECT_EQ(copied, std::vector<int>{1});
    // The entry leaves the panel open.
    EXPECT_TRUE(page->floatController().isShowing());
}

TEST(PreviewPicturePage, ZoomStepsStayBetweenOneAndThree) {
    app::TranslationService::installBuiltInTables();
    MediumPreviewImageView view(MediumPreviewImageModel::empty(), {}, {}, {}, false);
    for (int tap = 0; tap < 5; ++tap) {
        view.onPCSetScale(app::ImageScaleType::increase);
    }
    // Five taps lead from 1.0 to 2.0. The tolerance allows for the rounding of repeated fractional
    // steps.
    EXPECT_NEAR(view.zoom.value(), 2.0, 1e-9);
    // At the same pace ten more taps would reach 4.0, so the upper limit has to stop them. The
    // limit is hit exactly, hence the comparison without tolerance.
    for (int tap = 0; tap < 10; ++tap) {
        view.onPCSetScale(app::ImageScaleType::increase);
    }
    EXPECT_EQ(view.zoom.value(), 3.0);
    // The value the buttons work on and the scale the picture is drawn with must not drift apart.
    EXPECT_EQ(view.zoomImage()->scale(), 3.0);
    // More taps than the way down from 3.0 needs, so the lower limit is reached as well.
    for (int tap = 0; tap < 20; ++tap) {
        view.onPCSetScale(app::ImageScaleType::decrease);
    }
    EXPECT_EQ(view.zoom.value(), 1.0);
}

TEST(PreviewPicturePage, LargeOriginalsWithoutALocalCopyShowOnlyThePlaceholder) {
    struct Case {
        bool isOrigin;
        bool isLocal;
        std::optional<qint64> size;
        bool shown;
    };
    // The size counts only for an original without a local copy. There 2'097'152 bytes, 2 * 1024 *
    // 1024, are still shown and 3'000'000 are not. A local original is shown even when its size is
    // unknown.
    for (const Case& c : {Case{true, false, 3'000'000, false}, Case{true, false, 2'000'000, true},
                          Case{true, false, 2'097'152, true}, Case{true, true, std::nullopt, true},
                          Case{false, false, 3'000'000, true}}) {
        MediumPreviewImageModel item;
        item.isOrigin = c.isOrigin;
        item.isLocal = c.isLocal;
        item.fileSize = c.size;
        // An unknown size is printed as -1 when a case fails.
        EXPECT_EQ(MediumPreviewImageView::showsPicture(item), c.shown) << c.size.value_or(-1);
    }
}

TEST(PreviewPicturePage, ButtonsFollowBurningAndHideForward) {
    MediumPreviewImageModel local;
    local.hideForward = true;
    MediumPreviewImageView localPage(local, {}, {}, {}, false);
    // A button that does not apply is never made, so its getter returns null instead of a hidden
    // widget.
    EXPECT_EQ(localPage.forwardButton(), nullptr);
    EXPECT_NE(localPage.downloadButton(), nullptr);
    EXPECT_NE(localPage.moreButton(), nullptr);
    // Burning leaves only the zoom buttons, though this item does not ask to hide forward.
    MediumPreviewImageView burningPage(MediumPreviewImageModel::empty(), {}, {}, {}, true);
    EXPECT_NE(burningPage.zoomInButton(), nullptr);
    EXPECT_NE(burningPage.zoomOutButton(), nullptr);
    EXPECT_EQ(burningPage.forwardButton(), nullptr);
    EXPECT_EQ(burningPage.downloadButton(), nullptr);
    EXPECT_EQ(burningPage.moreButton(), nullptr);
    // An empty item has no sender line.
    EXPECT_TRUE(burningPage.senderLine()->findChildren<QWidget*>().isEmpty());
}

TEST(PreviewVideoPage, ALocalVideoPlaysAndAMissingOneShowsNothing) {
    app::MediumPreviewVideoModel missing;
    missing.url = QStringLiteral("https://cdn.example/v/never.mp4");
    app::MediumPreviewVideoView empty(missing, false);
    // A remote video without a local copy has no file, and without a file no player is created.
    EXPECT_TRUE(empty.file().isEmpty());
    EXPECT_EQ(empty.player(), nullptr);

    app::MediumPreviewVideoModel local;
    local.url = QStringLiteral(MURVEL_DEV_MEDIA_DIR "/loom.mp4");
    local.isLocal = true;
    app::MediumPreviewVideoView page(local, false);
    ASSERT_NE(page.player(), nullptr);
    // Waits in real time and stops on an error too, so a failed load ends the wait early. The two
    // checks below tell which of the outcomes came.
    EXPECT_TRUE(testing_support::waitUntil([&] { return page.isReady() || page.errorView(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(page.isReady());
    EXPECT_EQ(page.errorView(), nullptr);
}

} // namespace
