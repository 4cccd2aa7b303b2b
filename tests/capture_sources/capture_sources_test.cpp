// The capture sources of the desktop: on an X11 display (a private Xvfb) the screens with thumbnails that fit
// the asked size, and the windows its window manager lists; the fixed-list fake the tests of the pickers use.
#include "rtc/capture_sources.h"
#include "rtc/loopback/fixed_capture_sources.h"
#include "tests/dev_server/program_runs.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QProcess>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

namespace {

// Compared exactly with pixels read back from the screen, which is how a thumbnail is known to
// show the probe and not something else.
const QColor kProbeColour(0x20, 0xc0, 0x60);
// Set only for the child process; its presence tells the inner test that it runs on the private
// display.
const char* const kOnDisplayVariable = "MURVEL_CAPTURE_SOURCES_ON_DISPLAY";

// True for an image scaled to fit with its proportions kept: neither side is too long and at least
// one fills its limit. For a limit of 200 by 200, 200 by 112 passes, while 150 by 100 fails
// because it touches neither side. A null image fails.
bool fitsInto(const QImage& image, QSize size)
{
    return !image.isNull() && image.width() <= size.width() && image.height() <= size.height() &&
           (image.width() == size.width() || image.height() == size.height());
}

// Stands in for the window manager, which is what keeps the list of managed windows on the root.
void publishClientList(const QList<xcb_window_t>& windows, xcb_window_t dock)
{
    // This interface is null on platforms other than X11. The assertions leave only this function,
    // so the caller goes on after a failure.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* connection = x11->connection();
    xcb_ewmh_connection_t ewmh;
    // Fetches the atoms the calls below use and returns 0 on failure; the wipe further down frees
    // what it allocated.
    ASSERT_NE(xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(connection, &ewmh), nullptr), 0);
    std::vector<xcb_window_t> list(windows.begin(), windows.end());
    xcb_ewmh_set_client_list(&ewmh, 0, static_cast<uint32_t>(list.size()), list.data());
    // Marks one of the listed windows as a dock, so the test can see that a managed window of this
    // type is left out.
    xcb_atom_t dockType = ewmh._NET_WM_WINDOW_TYPE_DOCK;
    xcb_ewmh_set_wm_window_type(&ewmh, dock, 1, &dockType);
    xcb_ewmh_connection_wipe(&ewmh);
    xcb_flush(connection);
    // The server answers requests of one connection in order, so this reply means the properties
    // above are already set. The reply is allocated for the caller, who frees it.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); // a round trip
}

// The caller owns the window and has to keep the pointer, since the window leaves the screen when
// it is destroyed.
std::unique_ptr<QWidget> shownWindow(const QString& title, QColor colour, QPoint at)
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(title);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, colour);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setGeometry(QRect(at, QSize(400, 300)));
    window->show();
    return window;
}

// Runs in the child the test below starts on the private display.
TEST(CaptureSourcesOnDisplay, ScreensAndManagedWindowsAreListed)
{
    // An ordinary run of this binary also includes this test, and without the variable there is no
    // private display to run it on.
    if (qEnvironmentVariableIsEmpty(kOnDisplayVariable)) {
        GTEST_SKIP() << "runs inside CaptureSources.UnderX11ScreensFitTheirThumbnailsAndManagedWindowsAreListed";
    }
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const std::unique_ptr<QWidget> probe = shownWindow(QStringLiteral("Capture probe"), kProbeColour, {100, 100});
    // Apart from the probe: a window's thumbnail is what the screen shows where the window is.
    const std::unique_ptr<QWidget> panel = shownWindow(QStringLiteral("Panel"), Qt::black, {700, 100});
    const auto probeId = static_cast<xcb_window_t>(probe->winId());
    // Showing a window does not paint it at once. The thumbnail is taken from the screen, so the
    // listing has to wait until the probe's colour can be read there.
    ASSERT_TRUE(testing_support::waitUntil([&] {
        const QImage shown = QGuiApplication::primaryScreen()->grabWindow(probeId).toImage();
        return !shown.isNull() && shown.pixelColor(shown.rect().center()) == kProbeColour;
    })) << "the probe window was never painted";
    const auto panelId = static_cast<xcb_window_t>(panel->winId());
    // Both windows are published as managed, so the panel's absence from the result can only come
    // from its dock type.
    publishClientList({probeId, panelId}, panelId);

    const QSize thumbSize(1061, 663);
    const QSize iconSize(64, 64);
    const std::unique_ptr<rtc::ICaptureSourceProvider> provider = rtc::createCaptureSourceProvider();
    const QList<rtc::ScreenCaptureSourceInfo> sources = provider->captureSources(thumbSize, iconSize, true);

    QList<rtc::ScreenCaptureSourceInfo> screens;
    QList<rtc::ScreenCaptureSourceInfo> windows;
    for (const rtc::ScreenCaptureSourceInfo& source : sources) {
        (source.type == rtc::ScreenCaptureSourceType::screen ? screens : windows).append(source);
    }
    ASSERT_FALSE(screens.isEmpty());
    const rtc::ScreenCaptureSourceInfo& screen = screens.front();
    EXPECT_TRUE(screen.primaryMonitor);
    EXPECT_TRUE(fitsInto(screen.thumbImage, thumbSize)) << screen.thumbImage.width() << "x" << screen.thumbImage.height();
    const std::optional<QRect> geometry = rtc::screenGeometry(screen.sourceId);
    ASSERT_TRUE(geometry.has_value());
    EXPECT_EQ(*geometry, QGuiApplication::primaryScreen()->geometry());
    EXPECT_EQ(screen.position, (rtc::Rectangle{geometry->x(), geometry->y(), geometry->width(), geometry->height()}));
    // The number of screens serves as an id that no screen has, and it gives an empty result
    // instead of some other screen's area.
    EXPECT_FALSE(rtc::screenGeometry(screens.size()).has_value());

    // The probe is listed with its title, its process and a thumbnail of its own colour; the dock is not.
    ASSERT_EQ(windows.size(), 1);
    const rtc::ScreenCaptureSourceInfo& window = windows.front();
    EXPECT_EQ(window.sourceId, static_cast<qint64>(probeId));
    EXPECT_EQ(window.sourceTitle, QStringLiteral("Capture probe"));
    EXPECT_EQ(window.sourceName, QStringLiteral("Capture probe"));
    // Symbolic links are resolved first, because the binary may have been started through one.
    EXPECT_EQ(window.processPath, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    EXPECT_EQ(window.position.width, 400);
    ASSERT_TRUE(fitsInto(window.thumbImage, thumbSize));
    EXPECT_EQ(window.thumbImage.pixelColor(window.thumbImage.rect().center()), kProbeColour);

    const QList<rtc::ScreenCaptureSourceInfo> windowsOnly = provider->captureSources(thumbSize, iconSize, false);
    ASSERT_EQ(windowsOnly.size(), 1);
    EXPECT_EQ(windowsOnly.front().sourceId, static_cast<qint64>(probeId));
}

TEST(CaptureSources, UnderX11ScreensFitTheirThumbnailsAndManagedWindowsAreListed)
{
    if (!program_runs::VirtualDisplay::isAvailable()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    program_runs::VirtualDisplay display;
    if (!display.start()) {
        GTEST_SKIP() << "Xvfb does not start here: " << display.errors().toStdString();
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Laid over the system environment, so the child connects to the private display while this
    // process stays on its own.
    environment.insert(display.environment());
    environment.insert(QString::fromLatin1(kOnDisplayVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Starts this same binary again with a filter that picks only the inner test. The brief flag
    // is set to 0 so that the summary line looked for below is printed even if the environment
    // asks for short output.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CaptureSourcesOnDisplay.*"), QStringLiteral("--gtest_brief=0")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The exit code is also 0 when the inner test is skipped or the filter matches nothing; only
    // this line shows that it ran and passed.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

TEST(FixedCaptureSources, TheListIsHandedOutScaledAndWithoutScreensWhenAskedSo)
{
    rtc::FixedCaptureSourceProvider provider(rtc::FixedCaptureSourceProvider::sampleSources());
    const QSize thumbSize(200, 200);
    const QList<rtc::ScreenCaptureSourceInfo> all = provider.captureSources(thumbSize, QSize(16, 16), true);
    ASSERT_EQ(all.size(), provider.sources().size());
    for (const rtc::ScreenCaptureSourceInfo& source : all) {
        EXPECT_TRUE(fitsInto(source.thumbImage, thumbSize)) << source.sourceName.toStdString();
    }
    // The sample needs at least one window, since the first entry of this list is read below.
    const QList<rtc::ScreenCaptureSourceInfo> windows = provider.captureSources(thumbSize, QSize(16, 16), false);
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), [](const rtc::ScreenCaptureSourceInfo& source) {
        return source.type == rtc::ScreenCaptureSourceType::screen;
    }));
    EXPECT_EQ(provider.find(rtc::ScreenCaptureSourceType::window, windows.front().sourceId)->sourceTitle,
              windows.front().sourceTitle);
    // The lookup goes by type and id together: the id just found as a window gives nothing as a
    // screen.
    EXPECT_FALSE(provider.find(rtc::ScreenCaptureSourceType::screen, windows.front().sourceId).has_value());
}

} // namespace
