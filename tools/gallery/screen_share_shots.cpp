// The screen share's dialogs and test page: the capture-source picker with the screens and windows of the
// display the gallery runs on, the stop question over a call, and the screen-share test page while sharing.
#include "app/calls/pc_video_call_page.h"
#include "app/calls/share/screen_sharing_logic.h"
#include "app/calls/share/share_dialogs.h"
#include "app/calls/test_share_screen_page.h"
#include "app/core/deployment_settings.h"
#include "framework/registry.h"
#include "rtc/capture_sources.h"
#include "rtc/rtc_video_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QPalette>
#include <QVBoxLayout>

#include <functional>

namespace {

using Capture = std::function<bool(QWidget*, const QString&, int)>;

// Passed for both sizes the provider asks for. The drawn windows use the same measures, so real
// and drawn thumbnails look alike in the picker.
constexpr QSize kShotPreviewSize{1061, 663};

// A window's picture for a display without a window manager, which lists no windows.
QImage shotWindowPicture(QSize size, QColor bar, const QString& title)
{
    QImage picture(size, QImage::Format_ARGB32);
    // A QColor made from a plain number ignores the alpha part and is opaque, so the six-digit
    // values used here are not transparent.
    picture.fill(QColor(0xF7F7FA));
    QPainter painter(&picture);
    painter.fillRect(QRect(0, 0, size.width(), size.height() / 8), bar);
    QFont font = painter.font();
    // A pixel size must be above zero, so heights under 14 will not do. The smallest picture drawn
    // here, 48 high, gives 3.
    font.setPixelSize(size.height() / 14);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(size.width() / 30, 0, size.width(), size.height() / 8), Qt::AlignVCenter, title);
    // Seven bars stand for lines of text, with lengths that vary by the remainder. At a width of
    // 1061 they are 353, 450, 547, 644, 741, 838 and 405, starting at x 53. A bar ends before
    // about nine tenths of the width, so none is cut off.
    for (int line = 0; line < 7; ++line) {
        painter.fillRect(QRect(size.width() / 20, size.height() / 5 + line * size.height() / 10,
                               size.width() / 3 + (line * 97) % (size.width() / 2), size.height() / 28),
                         QColor(0xD5D9E2));
    }
    return picture;
}

// The list is never empty on return: either a real window was found, or three drawn ones are added
// behind the real screens. The picker scene relies on this when it takes the first entry.
QList<rtc::ScreenCaptureSourceInfo> shotSources()
{
    QList<rtc::ScreenCaptureSourceInfo> sources =
        rtc::createCaptureSourceProvider()->captureSources(kShotPreviewSize, kShotPreviewSize, true);
    bool hasWindow = false;
    for (const rtc::ScreenCaptureSourceInfo& source : sources) {
        hasWindow = hasWindow || source.type == rtc::ScreenCaptureSourceType::window;
    }
    // Screens alone are not enough, as the picker also has to show windows. Where real ones exist,
    // nothing is added.
    if (!hasWindow) {
        const auto window = [](qint64 id, const char* name, QColor bar, bool icon) {
            rtc::ScreenCaptureSourceInfo source;
            source.type = rtc::ScreenCaptureSourceType::window;
            source.sourceId = id;
            source.sourceName = QString::fromUtf8(name);
            source.thumbImage = shotWindowPicture({1061, 663}, bar, source.sourceName);
            if (icon) {
                source.iconImage = shotWindowPicture({48, 48}, bar, {});
            }
            return source;
        };
        // One window with an icon and one without, so both forms of an entry appear.
        sources << window(0x3a00001, "Release plan - Slides", QColor(0x6715FF), true)
                << window(0x3a00002, "Terminal", QColor(0x2B2B2B), false);
        // The third has neither thumbnail nor icon, which shows how the picker draws an entry that
        // has only a name.
        rtc::ScreenCaptureSourceInfo bare;
        bare.type = rtc::ScreenCaptureSourceType::window;
        bare.sourceId = 0x3a00003;
        bare.sourceName = QStringLiteral("Untitled window");
        sources << bare;
    }
    return sources;
}

// The call window's colour behind a dialog (a palette, so that no child takes it over).
void darkBackdrop(QWidget& window)
{
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0x312B3E));
    window.setPalette(palette);
    // Has Qt paint the background from the palette's Window colour, which is the one changed
    // above.
    window.setAutoFillBackground(true);
}

// The text box starts at 40 and is 1200 wide, leaving an equal margin on both sides of the 1280.
// The different colour tells this frame from the local preview.
QImage shotRemoteFrame()
{
    QImage frame(1280, 720, QImage::Format_RGB32);
    frame.fill(QColor(0x1E1B26));
    QPainter painter(&frame);
    painter.fillRect(QRect(0, 0, 1280, 80), QColor(0x9D6FFF));
    QFont font = painter.font();
    font.setPixelSize(40);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(40, 0, 1200, 80), Qt::AlignVCenter, QStringLiteral("The shared screen, as the channel receives it"));
    return frame;
}

} // namespace

// The sources are collected before any window is opened here, so these scenes do not list their
// own windows. Each block then builds its window, captures it and cleans up, and a failed shot
// does not stop the next.
bool captureScreenShare(const QDir& out, const Capture& capture)
{
    bool ok = true;
    const QList<rtc::ScreenCaptureSourceInfo> sources = shotSources();

    // The picker over a call, as the room's share button opens it.
    {
        framework::Registry& registry = framework::Registry::instance();
        const QString tag = QStringLiteral("gallery-share");
        // An instance left under this tag is removed first. The picker is given only the tag, so
        // the logic must be registered and filled before the picker is created.
        registry.remove<app::ScreenSharingLogic>(tag, true);
        app::ScreenSharingLogic& logic = registry.put(std::make_unique<app::ScreenSharingLogic>(), tag);
        logic.sources.assign(sources);
        logic.selectedScreenCaptureSourceInfo.setValue(sources.first());
        QWidget window;
        window.resize(1000, 700);
        darkBackdrop(window);
        auto* picker = new app::ScreenShareLiseView(tag);
        new app::CallWindowOverlay(&window, picker, false, true);
        // Centred in the window: a picker 600 wide would start at x 200.
        picker->move((window.width() - picker->width()) / 2, (window.height() - picker->height()) / 2);
        window.show();
        QCoreApplication::processEvents();
        ok &= capture(&window, out.filePath(QStringLiteral("screen_share_picker.png")), 500);
        // Left to the window, the picker would be deleted only at the end of the block, after its
        // logic. Deleting it here keeps that order right.
        delete picker;
        registry.remove<app::ScreenSharingLogic>(tag, true);
    }

    // The stop question over the call window while its share runs.
    {
        QWidget window;
        window.resize(618, 434);
        darkBackdrop(window);
        auto* question = new app::StopShareDialog;
        new app::CallWindowOverlay(&window, question, true, false);
        window.show();
        QCoreApplication::processEvents();
        // Unlike the picker, the question is placed after the window is shown and events have run,
        // when the layout has given it its final size.
        question->move((window.width() - question->width()) / 2, (window.height() - question->height()) / 2);
        ok &= capture(&window, out.filePath(QStringLiteral("screen_share_stop_dialog.png")), 300);
    }

    // The test page while sharing, as its secondary window shows it.
    {
        // The settings belong to the whole process, so a copy is kept and put back after the
        // scene.
        const app::DeploymentSettings kept = app::DeploymentSettings::current();
        app::DeploymentSettings settings = kept;
        settings.shareTestChannel = QStringLiteral("gallery_share_test_ch01");
        settings.shareTestToken = QStringLiteral("gallery-token");
        // An app id that is already configured is left as it is.
        if (settings.rtcAppId.isEmpty()) {
            settings.rtcAppId = QStringLiteral("0123456789abcdef0123456789abcdef");
        }
        // Applied before the page is created, so the page finds the channel and token from its
        // first moment. The inner block destroys the page before the old settings return.
        app::DeploymentSettings::setCurrent(settings);
        {
            QWidget window;
            window.resize(1200, 760);
            auto* column = new QVBoxLayout(&window);
            column->setContentsMargins(0, 0, 0, 0);
            auto* page = new app::TestShareScreenPage(91, &window);
            column->addWidget(page);
            app::TestShareScreenLogic& logic = *page->logic();
            // The state is set directly, so the page shows two members and a running share without
            // this code pressing any button.
            logic.state.memberCount.setValue(2);
            logic.state.isSharing.setValue(true);
            window.show();
            QCoreApplication::processEvents();
            // One frame is handed to each view by hand, after the window is shown, so both have a
            // picture when the shot is taken.
            page->localPreview()->presentFrame(shotWindowPicture({1280, 720}, QColor(0x6715FF), QStringLiteral("Release plan - Slides")));
            page->remoteView()->presentFrame(shotRemoteFrame());
            ok &= capture(&window, out.filePath(QStringLiteral("screen_share_test_page.png")), 400);
        }
        app::DeploymentSettings::setCurrent(kept);
    }
    return ok;
}
