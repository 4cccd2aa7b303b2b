/*
 * Loads a photo from the library into memory as encoded bytes, works out how large to show it, and
 * replaces those bytes when strokes or a crop are applied, until they are written to a file.
 * Loading is a chain: getPhotoData finds the file, getImageData reads it, and getImageSize
 * measures it and raises refresh, which the page listens to. The controller may be gone after a
 * wait, so the coroutines check a life guard before they touch members again. The result travels
 * through a map keyed by route id: finish stores it, and openEditPhotoPage takes it out once its
 * wait has ended.
 */
#include "app/history/photo/edit_photo_controller.h"

#include "app/core/user_notices.h"
#include "app/service/files/image_utils.h"
#include "app/service/local_files.h"
#include "app/ui_kit/photo_crop.h"
#include "framework/nested_navigation.h"
#include "framework/task.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QPainter>

namespace app {

namespace {

// Built on first use and shared by set and take. A stored nullopt means the editor closed without
// a result.
QHash<framework::Registry::RouteId, std::optional<int>>& editPhotoResults() {
    static QHash<framework::Registry::RouteId, std::optional<int>> results;
    return results;
}

// Falls back to a fixed size when there is no navigator, view or window with a real size, so that
// the display width never starts at zero.
QSize editPhotoWindowSize() {
    const framework::Navigator* navigator = framework::Navigator::instance();
    const QWidget* view = navigator ? navigator->view() : nullptr;
    if (view && view->window() && !view->window()->size().isEmpty()) {
        return view->window()->size();
    }
    return {1066, 772};
}

} // namespace

// The display box starts as a square of the window's width; getImageSize corrects the height. The
// route is remembered here because another page may be on top by the time the editor finishes.
EditPhotoController::EditPhotoController(PhotoAssetPtr photo, QSize window)
    : asset(std::move(photo))
    , displayWidth(window.width())
    , displayHeight(window.width())
    , windowSize(window)
    , m_route(framework::Registry::instance().currentRoute()) {}

void EditPhotoController::onInit() { framework::startTask(getPhotoData(), QStringLiteral("editPhotoLoad")); }

QCoro::Task<> EditPhotoController::getPhotoData() {
    if (!asset) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    auto asking = PhotoLibrary::instance().fileOf(asset);
    const std::optional<QString> found = co_await asking;
    // The guard has to be tested first: if the controller went away during the wait, writing to
    // file would touch a destroyed object.
    if (!alive || !found) {
        co_return;
    }
    file = found;
    auto reading = getImageData();
    co_await reading;
}

QCoro::Task<> EditPhotoController::getImageData() {
    if (!file) {
        co_return;
    }
    QFile source(*file);
    if (!source.open(QIODevice::ReadOnly)) {
        co_return;
    }
    bytes = source.readAll();
    auto measuring = getImageSize();
    co_await measuring;
}

QCoro::Task<> EditPhotoController::getImageSize() {
    // Empty bytes return without raising refresh, so the page keeps its empty area.
    if (bytes.isEmpty()) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    auto decoding = ImageHelper::getMemoryImageSize(bytes);
    const std::optional<QSizeF> size = co_await decoding;
    if (!alive) {
        co_return;
    }
    if (size && size->width() > 0) {
        naturalSize = size;
        // The width is kept and the height follows the picture's ratio: a 2132 x 1000 picture at a
        // display width of 1066 gets a height of 500.
        displayHeight = displayWidth / size->width() * size->height();
    }
    // Raised even when no size was found, because the bytes may be new and the page rebuilds its
    // picture only on this signal or a mode change.
    refresh.setValue(refresh.value() + 1);
}

void EditPhotoController::startEdit() { mode.setValue(int(EditPhotoMode::draw)); }

void EditPhotoController::startCrop() {
    // The strokes must be rendered before the mode changes: the page answers the change by
    // rebuilding its area, which clears the boundary they are rendered from.
    if (currentMode() == EditPhotoMode::draw) {
        generateEditPhotoData();
    }
    framework::startTask(getImageSize(), QStringLiteral("editPhotoMeasure"));
    mode.setValue(int(EditPhotoMode::crop));
}

void EditPhotoController::closeCrop() { mode.setValue(int(EditPhotoMode::view)); }

void EditPhotoController::applyCrop(const QByteArray& png) {
    bytes = png;
    QBuffer buffer;
    buffer.setData(png);
    QImageReader header(&buffer);
    // Reads just the size from the image header, without decoding the pixels. If it can't be read,
    // the new bytes are still shown, at the previous display size.
    const QSize size = header.size();
    if (size.isEmpty()) {
        refresh.setValue(refresh.value() + 1);
        return;
    }
    const qreal w = size.width();
    const qreal h = size.height();
    qreal scale = 1;
    if (windowSize.width() < w) {
        scale = windowSize.width() / w;
    }
    // The smaller of two limits wins, the full window width and two thirds of its height, and
    // nothing is enlarged. In a 1066 x 772 window a 2000 x 1500 crop has the factors 0.533 and
    // 0.343, so it shows at about 686 x 515.
    const qreal twoThirds = windowSize.height() * 2.0 / 3.0;
    if (h > twoThirds && twoThirds / h < scale) {
        scale = twoThirds / h;
    }
    displayWidth = w * scale;
    displayHeight = h * scale;
    refresh.setValue(refresh.value() + 1);
}

bool EditPhotoController::generateEditPhotoData() {
    QWidget* box = boundary.data();
    if (!box || box->size().isEmpty()) {
        return false;
    }
    // The pixel ratio lets the widgets paint in logical units onto the larger image: a 500 x 300
    // box fills 1000 x 600 pixels.
    QImage image(box->size() * kRenderRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kRenderRatio);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is changed and encoded.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        box->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    image.setDevicePixelRatio(1);
    const QByteArray png = encodePng(image);
    if (png.isEmpty()) {
        return false;
    }
    bytes = png;
    // The strokes must be forgotten before refresh is raised, since the rebuild it triggers would
    // draw them again over a picture that already contains them.
    if (strokesRendered) {
        strokesRendered();
    }
    refresh.setValue(refresh.value() + 1);
    return true;
}

QCoro::Task<> EditPhotoController::ok() {
    if (currentMode() == EditPhotoMode::draw) {
        generateEditPhotoData();
    }
    // Writes the current bytes, which hold the strokes and crops applied so far.
    const std::optional<QString> written = LocalFiles::writeImageUnit8ListData(bytes);
    if (!written) {
        UserNotices::toastTextCenter(QStringLiteral("编辑保存失败"));
        finish(0);
        co_return;
    }
    if (asset) {
        asset->isOriginal = false;
    }
    finish(1);
}

void EditPhotoController::back() {
    if (currentMode() == EditPhotoMode::crop) {
        closeCrop();
        return;
    }
    finish(std::nullopt);
}

void EditPhotoController::finish(std::optional<int> result) {
    // Stored before the page closes, because the waiting opener reads it as soon as the route is
    // gone.
    EditPhotoOutcome::set(m_route, result);
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator || m_route == 0) {
        return;
    }
    // Going back closes whatever is on top, so it is used only when that is the editor; otherwise
    // the editor's own route is removed from below.
    if (navigator->current() && navigator->current()->id == m_route) {
        navigator->back();
    } else {
        navigator->remove(m_route);
    }
}

void EditPhotoBinding::dependencies() {
    framework::Registry& registry = framework::Registry::instance();
    if (registry.isRegistered<EditPhotoController>()) {
        return;
    }
    // The builder runs at the first look-up and reads the navigator's arguments then. Without a
    // matching argument the asset is null, and getPhotoData stops at once.
    registry.lazyPut<EditPhotoController>([] {
        const framework::Navigator* navigator = framework::Navigator::instance();
        const QVariant argument = navigator ? navigator->arguments() : QVariant();
        return std::make_unique<EditPhotoController>(argument.value<PhotoAssetPtr>(), editPhotoWindowSize());
    });
}

QCoro::Task<std::optional<int>> openEditPhotoPage(PhotoAssetPtr asset) {
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator) {
        co_return std::nullopt;
    }
    const int depth = navigator->depth();
    // The push happens before the first wait, so the new top is the editor's route.
    auto waiting = framework::openAndWait(*navigator, QStringLiteral("/edit_photo_page"), QVariant::fromValue(asset));
    // If the depth did not grow, no page was pushed and the top route belongs to someone else, so
    // 0 stands for no route.
    const framework::Registry::RouteId route =
        navigator->depth() > depth && navigator->current() ? navigator->current()->id : 0;
    co_await waiting;
    co_return route == 0 ? std::nullopt : EditPhotoOutcome::take(route);
}

void EditPhotoOutcome::set(framework::Registry::RouteId route, std::optional<int> result) {
    editPhotoResults().insert(route, result);
}

std::optional<int> EditPhotoOutcome::take(framework::Registry::RouteId route) {
    // Removes the entry as it reads it. A route without an entry yields nullopt, the same answer
    // as leaving with the back arrow.
    return editPhotoResults().take(route);
}

} // namespace app
