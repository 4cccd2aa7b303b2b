// The history's periphery: the preview window on a picture with its arrows and buttons and on a video
// waiting for its download, the photo editor drawing and cropping, and the drop page. The main window
// answers nothing here: the shots show the window as it opens.
#include "app/history/drop/drop_view.h"
#include "app/history/photo/edit_photo_controller.h"
#include "app/history/photo/edit_photo_view.h"
#include "app/history/preview/pc_preview_view.h"
#include "app/ui_kit/photo_crop.h"
#include "tools/gallery/gallery_scenes.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <functional>

namespace {

QString peripheryPicture(const QDir& folder, const QString& name, QSize size, QColor from, QColor to) {
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 150));
    painter.drawEllipse(QPoint(size.width() / 2, size.height() / 2), size.height() / 5, size.height() / 5);
    painter.end();
    const QString path = folder.filePath(name);
    picture.save(path, "PNG");
    return path;
}

} // namespace

bool captureHistoryPeriphery(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture) {
    QTemporaryDir scratch;
    const QDir files(scratch.path());
    const QString harbour =
        peripheryPicture(files, QStringLiteral("harbour.png"), {1200, 800}, QColor(0xFF2E86DE), QColor(0xFF6C5CE7));
    const QString cover =
        peripheryPicture(files, QStringLiteral("loom-cover.png"), {640, 360}, QColor(0xFF2D3436), QColor(0xFF636E72));
    bool ok = true;
    {
        const nlohmann::ordered_json start{{"sendType", 0}, {"type", 1}, {"previous", true}, {"next", true}};
        app::PcPreviewView page(QStringLiteral("0"), start, harbour);
        page.resize(1000, 700);
        // The pointer over a side zone: both arrows, as the picture has both neighbours.
        page.controller()->setIsHoverLRIcon(true);
        ok &= capture(&page, out.filePath(QStringLiteral("pc_preview_picture.png")), 500);
    }
    {
        const nlohmann::ordered_json start{{"sendType", 0}, {"placeholder", cover.toStdString()}, {"next", true}};
        app::PcPreviewView page(QStringLiteral("0"), start, QStringLiteral("https://127.0.0.1/dev/files/loom.mp4"));
        page.resize(1000, 700);
        ok &= capture(&page, out.filePath(QStringLiteral("pc_preview_video_download.png")), 500);
    }
    {
        app::EditPhotoController controller(app::photoAssetOfFile(harbour), QSize(900, 640));
        controller.start();
        app::EditPhotoView page(&controller);
        page.resize(900, 640);
        page.show();
        settleEventsUntil([&] { return page.pictureBox() && page.pictureBox()->isVisible(); });
        controller.startEdit();
        settleEventsUntil([&] { return page.drawingArea() != nullptr; });
        const auto stroke = [&page](QPointF from, QPointF step, int count) {
            for (int at = 0; at < count; ++at) {
                page.dragUpdate(from + step * at + QPointF(0, (at % 6) * 2.0));
            }
            page.dragEnd();
        };
        stroke({120, 90}, {9, 3}, 40);
        stroke({300, 260}, {6, -4}, 30);
        ok &= capture(&page, out.filePath(QStringLiteral("edit_photo_draw.png")), 300);
        controller.startCrop();
        settleEventsUntil([&] { return page.cropView() && page.cropView()->isDecoded(); });
        ok &= capture(&page, out.filePath(QStringLiteral("edit_photo_crop.png")), 300);
    }
    {
        app::DropView page;
        page.resize(700, 520);
        ok &= capture(&page, out.filePath(QStringLiteral("drop_page.png")), 200);
    }
    return ok;
}
