#pragma once

#include "app/history/photo/photo_library.h"
#include "framework/controller.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/rx.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QSize>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

// The modes of the photo editor.
enum class EditPhotoMode { view = 0, draw = 1, crop = 2 };

// The photo editor's state: the asset and its bytes, the picture box's display size and the mode. The
// picture with its strokes is rendered from the render boundary the page hands in.
class EditPhotoController final : public framework::Controller {
    Q_OBJECT
public:
    static constexpr QRgb kPenColor = 0xFFF44336;
    static constexpr qreal kPenWidth = 5;
    // The edited picture is rendered at twice the logical size.
    static constexpr int kRenderRatio = 2;

    // window: the size of the page's window, whose width the display size starts from.
    EditPhotoController(PhotoAssetPtr asset, QSize window);

    PhotoAssetPtr asset;
    // Raised whenever the bytes or the sizes change.
    framework::Rx<int> refresh{0};
    framework::Rx<int> mode{int(EditPhotoMode::view)};
    // The render boundary around the picture and its strokes (null while the picture box is not shown).
    QPointer<QWidget> boundary;
    bool isDrawing = false;
    qreal displayWidth = 0;
    qreal displayHeight = 0;
    std::optional<QSizeF> naturalSize;
    std::optional<QString> file;
    QByteArray bytes;
    // The window's current size (the crop's scale rule reads it).
    QSize windowSize;
    // Run once the strokes were rendered into the bytes: the page forgets them, so they are neither drawn
    // again over a changed picture nor rendered twice.
    std::function<void()> strokesRendered;

    [[nodiscard]] EditPhotoMode currentMode() const { return EditPhotoMode(mode.value()); }

    QCoro::Task<> getPhotoData();
    QCoro::Task<> getImageData();
    // Measures the bytes: the natural size, and the display height from the display width.
    QCoro::Task<> getImageSize();
    void startEdit();
    // Renders the strokes first in draw mode, measures the bytes (not awaited) and enters crop mode.
    void startCrop();
    // Leaves crop mode with the picture unchanged.
    void closeCrop();
    // The crop's result: the new bytes, shown at the scale that fits the window.
    void applyCrop(const QByteArray& png);
    // Renders the boundary at twice its size into PNG bytes, which become the picture; false when there is
    // nothing to render.
    bool generateEditPhotoData();
    // Saves the picture as a new PNG and closes the page with 1, or with 0 after the failure toast.
    QCoro::Task<> ok();
    // The back arrow: crop mode back to view, otherwise the page closes without a result.
    void back();

    // Closes the page with the result (none: without one).
    void finish(std::optional<int> result);

protected:
    void onInit() override;

private:
    framework::Registry::RouteId m_route = 0;
};

// Registers the editor's controller at its first look-up, on the route's asset.
class EditPhotoBinding final : public framework::Binding {
public:
    void dependencies() override;
};

// Opens the photo editor on the asset and completes with its result: 1 written, 0 failed, none left
// with the back arrow.
QCoro::Task<std::optional<int>> openEditPhotoPage(PhotoAssetPtr asset);

// The result a closing editor left for its route, taken once.
class EditPhotoOutcome final {
public:
    static void set(framework::Registry::RouteId route, std::optional<int> result);
    static std::optional<int> take(framework::Registry::RouteId route);
};

} // namespace app
