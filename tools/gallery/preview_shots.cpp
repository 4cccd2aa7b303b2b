// The media viewer over a conversation of the gallery: a picture with the arrows shown, its "more" menu, a
// received burning picture with its countdown badge, and a video playing.
#include "app/history/preview/im_preview_controller.h"
#include "app/history/preview/im_preview_data.h"
#include "app/history/preview/im_preview_view.h"
#include "app/history/preview/medium_preview_image_view.h"
#include "app/history/preview/medium_preview_page.h"
#include "app/history/preview/medium_preview_video_view.h"
#include "app/service/files/media_library.h"
#include "app/service/local_files.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/registry.h"
#include "tools/gallery/gallery_scenes.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <functional>
#include <memory>
#include <vector>

namespace {

using PreviewCapture = std::function<bool(QWidget*, const QString&, int)>;
using Json = nlohmann::ordered_json;

// A picture in the file folder, where the viewer finds a message's local copy by its name.
void keepPicture(const QString& name, QSize size, QColor from, QColor to) {
    // The gradient runs corner to corner, and the half-transparent disc marks the middle: at 1200
    // by 800 it is centred on (600, 400) with a radius of 160.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(255, 255, 255, 150));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(size.width() / 2, size.height() / 2), size.height() / 5, size.height() / 5);
    painter.end();
    // The format follows from the suffix of the name, and the folder must already exist, which is
    // why captureMediaPreview creates it first.
    image.save(QDir(app::LocalFiles::fileDirectory()).filePath(name));
}

// The map is taken by value and moved into a shared object, so each message has its own copy and a
// caller may go on using the one it passed.
app::ChatMessagePtr message(qint64 token, Json map, const QString& nickName, bool own = false) {
    app::ChatMessage::Options options;
    options.position = own;
    return std::make_shared<app::ChatMessage>(token, std::make_shared<Json>(std::move(map)), QString(), nickName, 0,
                                              options);
}

// A received picture whose copy is in the file folder (the gallery has no picture server).
Json previewPicture(const char* fileName, const char* kind = "image") {
    // The inner object is dumped because "text" carries JSON as a string, not as a nested object.
    return Json{{"mType", kind}, {"fileName", fileName}, {"text", Json{{"fileUrlSize", Json{{"width", 1}}}}.dump()}};
}

} // namespace

// Writes the local pictures first, then runs every scene through one window and one helper, which
// opens a viewer, arranges it, captures it and takes it down again. A failed capture is remembered
// while the later scenes still run.
bool captureMediaPreview(const QDir& out, const PreviewCapture& capture) {
    QDir().mkpath(app::LocalFiles::fileDirectory());
    keepPicture(QStringLiteral("harbour.png"), {1200, 800}, QColor(0xFF2E86DE), QColor(0xFF6C5CE7));
    keepPicture(QStringLiteral("tower.png"), {600, 1200}, QColor(0xFF00B894), QColor(0xFF0984E3));
    keepPicture(QStringLiteral("lanterns.png"), {1000, 700}, QColor(0xFFFDCB6E), QColor(0xFFE17055));
    keepPicture(QStringLiteral("secret.png"), {800, 600}, QColor(0xFFD63031), QColor(0xFFE84393));
    // Milliseconds times 10000 gives units of 100 nanoseconds. In these, 600'000'000 is one
    // minute, so the messages below are dated 9:30, 9:31, 9:32, 9:33 and 9:34 of the gallery's
    // day.
    const qint64 nine = QDateTime(appToday(), QTime(9, 30)).toMSecsSinceEpoch() * 10000;
    const app::MessageBodyPtr body = app::MessageBody::create(0, QStringLiteral("chgallerypreview"));
    body->nickName = QStringLiteral("Grace Hopper");

    QWidget window;
    window.resize(1280, 800);
    app::OverlayHost::install(&window);
    bool ok = true;
    const auto shoot = [&](std::vector<app::ChatMessagePtr> data, int initIndex, const QString& name,
                           const std::function<void(app::ImPreviewView&)>& arrange, int settleMs) {
        // One model per message in the same order, so initIndex means the same entry in both
        // lists.
        app::MediumPreviewModels models;
        for (const app::ChatMessagePtr& m : data) {
            models.push_back(app::ImPreviewData::modelOf(*m));
        }
        // The index is not checked here, so callers must pass one that lies within the data.
        const app::ChatMessagePtr opened = data[static_cast<std::size_t>(initIndex)];
        auto* view = new app::ImPreviewView(body, opened, data, models, initIndex, app::ImPreviewFromType::chat, [] {},
                                            &window);
        // The window has no layout to size the viewer, so it is stretched over the window by hand.
        view->setGeometry(window.rect());
        view->show();
        window.show();
        settleEventsUntil([view] { return view->isVisible(); });
        // A scene may pass an empty function, as the burning picture does. Calling an empty
        // std::function would throw.
        if (arrange) {
            arrange(*view);
        }
        ok &= capture(&window, out.filePath(name), settleMs);
        // Menus opened by the scene, such as the "more" menu, are closed while the viewer still
        // exists, and would otherwise stay over the next shot.
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->dismissAll();
        }
        // The window outlives the scene, so its child has to be deleted here. The controller goes
        // after the view, and the next viewer then does not meet the state of this one.
        delete view;
        framework::Registry::instance().remove<app::ImPreviewController>({}, true);
    };

    const std::vector<app::ChatMessagePtr> pictures{
        message(nine, previewPicture("harbour.png"), QStringLiteral("Grace Hopper")),
        message(nine + 600'000'000LL, previewPicture("tower.png"), QStringLiteral("Ada Lovelace"), true),
        message(nine + 1'200'000'000LL, previewPicture("lanterns.png"), QStringLiteral("Grace Hopper")),
    };
    // Index 1 is the middle of three pictures, with a neighbour on either side for the arrows. The
    // hover state is set directly since no mouse is involved.
    shoot(pictures, 1, QStringLiteral("preview_viewer.png"),
          [](app::ImPreviewView& view) { view.page()->setIsHoverLRIcon(true); }, 900);
    shoot(pictures, 1, QStringLiteral("preview_more_menu.png"),
          [](app::ImPreviewView& view) {
              // Once laid out, the glyph is where the menu opens from.
              QElapsedTimer laying;
              laying.start();
              // Events are handled for a fixed 300 ms, in turns of at most 10 ms, since the
              // button's position is only right after the layout.
              while (laying.elapsed() < 300) {
                  QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
              }
              // The cast gives null when the page is absent or of another kind. The menu then
              // stays closed, but the picture is still taken.
              if (auto* page = qobject_cast<app::MediumPreviewImageView*>(view.page()->pageWidget(1))) {
                  if (QWidget* more = page->moreButton()) {
                      view.page()->pcBottomMoreMenu(more->mapToGlobal(more->rect().center()));
                  }
              }
          },
          600);

    Json burning = previewPicture("secret.png", "burning");
    // With mType already saying "burning", the kind of the content has to be given separately.
    burning["replyType"] = "image";
    const app::ChatMessagePtr secret = message(nine + 1'800'000'000LL, burning, QStringLiteral("Grace Hopper"));
    // The opened state and the 42 seconds are set on the message before the viewer is built, so no
    // arranging step is needed.
    secret->isBurningOpen.setValue(true);
    secret->burningSecond.setValue(42);
    shoot({secret}, 0, QStringLiteral("preview_burning.png"), {}, 900);

    // The user's own video, played from where he sent it.
    Json video{{"mType", "video"}, {"text", ""}, {"path", std::string(MURVEL_DEV_MEDIA_DIR "/loom.mp4")}};
    // The path was joined from two adjacent literals at compile time, so the media folder is fixed
    // by the build.
    const app::ChatMessagePtr clip = message(nine + 2'400'000'000LL, video, QStringLiteral("Ada Lovelace"), true);
    shoot({clip}, 0, QStringLiteral("preview_video.png"),
          [](app::ImPreviewView& view) {
              auto* page = qobject_cast<app::MediumPreviewVideoView*>(view.page()->pageWidget(0));
              // The order of the tests matters: the page must exist before it can be waited for,
              // and the player is asked for only once the page is ready. If one fails, the shot is
              // taken without starting playback.
              if (page && settleEventsUntil([page] { return page->isReady(); }) && page->player()) {
                  app::mediaLibrary()->playVideo(page->player());
              }
          },
          2200);
    return ok;
}
