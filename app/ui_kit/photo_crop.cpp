/*
 * Lets the user cut a rectangle or a disc out of a picture and hands the result back as PNG.
 * CropGeometry holds the arithmetic between editor coordinates and picture pixels; CropEditor
 * decodes the picture on a worker thread, shows it and feeds drags through that arithmetic into
 * m_fit.rect, from which both the mask and the crop are taken. PCCropPhotoDialog wraps the editor
 * with cancel and done and writes the PNG to a file. Done starts the crop before the dialog
 * closes, so the work that follows relies on copies only.
 */
#include "app/ui_kit/photo_crop.h"

#include "app/core/file_utils.h"
#include "app/service/files/picture_orientation.h"
#include "app/service/local_files.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <algorithm>

namespace app {

namespace CropGeometry {

// Gives the largest rectangle of the wanted ratio that fits the picture as displayed, centred in
// the area. In a 600 by 600 area with a 2:1 picture, shown 600 by 300, ratio 1 gives 300 by 300 at
// (150, 150) and ratio 3 gives 600 by 200. The heights and the ratio must not be zero, as they are
// divided by.
QRectF initialCropRect(QSizeF area, QRectF imageRect, qreal ratio)
{
    const qreal W = area.width();
    const qreal H = area.height();
    const qreal b = imageRect.width() / imageRect.height();
    qreal width = 0;
    qreal height = 0;
    if (W / H < b) {
        // The picture fills the width.
        if (ratio < b) {
            height = W / b;
            width = height * ratio;
        } else {
            height = W / ratio;
            width = W;
        }
    } else if (ratio <= b) {
        height = H;
        width = H * ratio;
    } else {
        width = H * b;
        height = H * b / ratio;
    }
    return {(W - width) / 2, (H - height) / 2, width, height};
}

Fit resetCroppingArea(QSizeF area, QSizeF pictureSize, qreal ratio)
{
    const qreal W = area.width();
    const qreal H = area.height();
    const qreal r = pictureSize.width() / pictureSize.height();
    Fit fit;
    // A picture narrower than the area fills the height, any other the width: 1000 by 1000 in 600
    // by 400 lands at (100, 0) with 400 by 400. The flag is kept because cropRegion() and
    // rectOfRegion() pick the scale by the same side.
    fit.vertical = r < W / H;
    if (fit.vertical) {
        fit.imageRect = QRectF((W - H * r) / 2, 0, H * r, H);
    } else {
        fit.imageRect = QRectF(0, (H - W / r) / 2, W, W / r);
    }
    fit.rect = initialCropRect(area, fit.imageRect, ratio);
    return fit;
}

QRectF dragHandle(Handle handle, QRectF R, QRectF I, qreal dx, qreal dy)
{
    qreal left = R.left();
    qreal top = R.top();
    qreal right = R.right();
    qreal bottom = R.bottom();
    const bool moveLeft = handle == Handle::topLeft || handle == Handle::bottomLeft;
    const bool moveTop = handle == Handle::topLeft || handle == Handle::topRight;
    if (moveLeft) {
        left = std::max(std::min(R.left() + dx, R.right() - kMinSide), I.left());
    } else if (handle == Handle::topRight) {
        right = std::max(std::min(R.right() + dx, I.right()), R.left() + kMinSide);
    } else {
        right = std::min(std::max(R.right() + dx, R.left() + kMinSide), I.right());
    }
    if (moveTop) {
        top = std::min(std::max(R.top() + dy, I.top()), R.bottom() - kMinSide);
    } else {
        bottom = std::max(std::min(R.bottom() + dy, I.bottom()), R.top() + kMinSide);
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Shortens the offset instead of clamping the edges, so the size does not change: a right edge at
// 380 with the picture ending at 400 turns a dx of 50 into 20.
QRectF moveRect(QRectF R, QRectF I, qreal dx, qreal dy)
{
    if (R.left() + dx < I.left()) {
        dx = I.left() - R.left();
    }
    if (R.right() + dx > I.right()) {
        dx = I.right() - R.right();
    }
    if (R.top() + dy < I.top()) {
        dy = I.top() - R.top();
    }
    if (R.bottom() + dy > I.bottom()) {
        dy = I.bottom() - R.bottom();
    }
    return R.translated(dx, dy);
}

QRect cropRegion(const Fit& fit, QSizeF area, QSize pictureSize)
{
    // Picture pixels per unit of the area. For a 1000 by 1000 picture in 600 by 400 it is 1000 /
    // 400 = 2.5, so a crop at (150, 50) of 200 by 200 becomes the region (125, 125) of 500 by 500.
    const qreal s = fit.vertical ? pictureSize.height() / area.height() : pictureSize.width() / area.width();
    const QRectF& R = fit.rect;
    const QRectF& I = fit.imageRect;
    const QRect region(static_cast<int>((R.left() - I.left()) * s), static_cast<int>((R.top() - I.top()) * s),
                       static_cast<int>(R.width() * s), static_cast<int>(R.height() * s));
    // Rounding must not reach past the picture, where a copy would be padded with black.
    return region.intersected(QRect(QPoint(0, 0), pictureSize));
}

// The inverse of cropRegion(), without its cut to whole pixels: region (125, 125) of 500 by 500
// goes back to (150, 50) of 200 by 200. The area has to be the one the fit was made for.
QRectF rectOfRegion(const Fit& fit, QSizeF area, QSize pictureSize, QRectF region)
{
    const qreal k = fit.vertical ? pictureSize.height() / area.height() : pictureSize.width() / area.width();
    const QRectF scaled(region.left() / k, region.top() / k, region.width() / k, region.height() / k);
    return scaled.translated(fit.imageRect.topLeft());
}

QImage cutOut(const QImage& picture, QRect region, bool circle)
{
    const QImage piece = picture.copy(region);
    if (!circle || piece.isNull()) {
        return piece;
    }
    QImage round(piece.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and those outside the disc are not drawn below, so they
    // have to be cleared first.
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = std::min(piece.width(), piece.height()) / 2.0;
    QPainterPath disc;
    disc.addEllipse(QRectF(piece.rect()).center(), radius, radius);
    painter.setClipPath(disc);
    painter.drawImage(0, 0, piece);
    painter.end();
    return round;
}

QPainterPath maskPath(QSizeF area, QRectF rect, bool circle)
{
    QPainterPath path;
    // Odd-even filling makes the inner shape a hole: a point inside it lies in two shapes and is
    // left unpainted, so only the surroundings are darkened.
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(QRectF(QPointF(0, 0), area));
    if (circle) {
        const qreal radius = rect.width() / 2;
        path.addEllipse(rect.center(), radius, radius);
    } else {
        path.addRect(rect);
    }
    return path;
}

} // namespace CropGeometry

QByteArray encodePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Empty bytes stand for failure, and CropEditor::crop() then leaves its callback uncalled.
    if (image.isNull() || !image.save(&buffer, "PNG")) {
        return {};
    }
    return bytes;
}

// ---------------------------------------------------------------------------------------------------------

QCoro::Task<> CropController::crop()
{
    if (m_delegate && m_delegate->onCrop) {
        // A copy: the task must not read the delegate of a controller that has gone meanwhile.
        const std::function<QCoro::Task<>()> onCrop = m_delegate->onCrop;
        co_await onCrop();
    }
}

DotControl::DotControl(Drag onDrag, QWidget* parent)
    : QWidget(parent)
    , m_onDrag(std::move(onDrag))
{
    setFixedSize(32, 32);
    setCursor(Qt::SizeAllCursor);
}

void DotControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor disc(Qt::black);
    disc.setAlphaF(0.38f);
    painter.setBrush(disc);
    painter.drawEllipse(QPointF(16, 16), 8, 8);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(16, 16), 5, 5);
}

void DotControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Global positions, because the drag moves this widget under the pointer and local ones
        // would shift with it. m_last is set only while a left-button drag runs.
        m_last = event->globalPosition();
    }
}

void DotControl::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_last) {
        return;
    }
    const QPointF delta = event->globalPosition() - *m_last;
    m_last = event->globalPosition();
    if (m_onDrag) {
        m_onDrag(delta);
    }
}

void DotControl::mouseReleaseEvent(QMouseEvent*) { m_last.reset(); }

namespace {

// The transparent box over the crop rectangle; dragging it moves the rectangle.
class CropRectArea final : public QWidget {
public:
    CropRectArea(DotControl::Drag onDrag, QWidget* parent)
        : QWidget(parent)
        , m_onDrag(std::move(onDrag))
    {
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) {
            m_last = event->globalPosition();
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_last) {
            return;
        }
        const QPointF delta = event->globalPosition() - *m_last;
        m_last = event->globalPosition();
        m_onDrag(delta);
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_last.reset(); }

private:
    DotControl::Drag m_onDrag;
    std::optional<QPointF> m_last;
};

} // namespace

CropEditor::CropEditor(QByteArray imageBytes, Done onCropDone, CropController* controller, QColor backgroundColor,
                       QWidget* parent)
    : QWidget(parent)
    , m_bytes(std::move(imageBytes))
    , m_onCropDone(std::move(onCropDone))
    , m_background(backgroundColor)
{
    if (controller) {
        controller->m_editor = this;
        // The controller may outlive the editor; the QPointer turns null then, and cropOf() does
        // nothing.
        controller->m_delegate = CropControllerDelegate{[editor = QPointer<CropEditor>(this)] { return cropOf(editor); }};
    }
    m_rectArea = new CropRectArea(
        [this](QPointF d) { setRect(CropGeometry::moveRect(m_fit.rect, m_fit.imageRect, d.x(), d.y())); }, this);
    using CropGeometry::Handle;
    for (const Handle which : {Handle::topLeft, Handle::topRight, Handle::bottomLeft, Handle::bottomRight}) {
        // Stored by the numeric value of the handle; the corners array in placeControls() has to
        // keep the same order.
        m_handles[static_cast<int>(which)] = new DotControl(
            [this, which](QPointF d) {
                setRect(CropGeometry::dragHandle(which, m_fit.rect, m_fit.imageRect, d.x(), d.y()));
            },
            this);
    }
    placeControls();
}

QWidget* CropEditor::handle(CropGeometry::Handle which) const { return m_handles[static_cast<int>(which)]; }

// Resizing is what starts a decode, the first one included. As a finished decode resets the crop,
// a resize also discards the user's rectangle.
void CropEditor::resizeEvent(QResizeEvent*) { startDecode(); }

void CropEditor::startDecode()
{
    const quint64 generation = ++m_generation;
    // Marks the newest decode. After two quick resizes m_pending holds the second number, so the
    // first result is dropped even if it arrives last.
    m_pending = generation;
    const QSizeF area = size();
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, generation, area] {
        watcher->deleteLater();
        QImage image = watcher->result();
        // A failed decode keeps the editor waiting; an overtaken one is dropped.
        if (generation != m_pending || image.isNull()) {
            return;
        }
        m_picture = std::move(image);
        // Each finished decode goes back to a rectangle, so a caller that wants a circle or a
        // ratio has to ask for it after decoded().
        m_circle = false;
        m_fit = CropGeometry::resetCroppingArea(area, m_picture.size());
        m_ratio.reset();
        // Kept as a named image: the in-place conversion of a temporary would take over pixels that the
        // picture still shares whenever no scaling is needed.
        const QImage scaled = m_picture.scaled(m_fit.imageRect.size().toSize() * devicePixelRatioF(),
                                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // For display only, in device pixels: 400 wide on a screen of ratio 2 gives 800. The crop
        // is cut from m_picture at full size.
        m_scaled = QPixmap::fromImage(scaled);
        m_scaled.setDevicePixelRatio(devicePixelRatioF());
        m_pending = 0;
        placeControls();
        update();
        emit decoded();
    });
    // Set after the connection, so that a quick finish is not missed. The worker gets its own copy
    // of the bytes and does not touch the editor.
    watcher->setFuture(QtConcurrent::run([bytes = m_bytes] { return decodeUprightPicture(bytes); }));
    placeControls();
    update();
}

void CropEditor::dropPendingDecode()
{
    // 0 matches no running decode, so a result still on its way is dropped.
    m_pending = 0;
    placeControls();
    update();
}

void CropEditor::setCircle(bool circle)
{
    m_circle = circle;
    resizeCrop(m_ratio);
}

void CropEditor::resizeCrop(std::optional<qreal> ratio, std::optional<QRectF> region)
{
    // A circle forces ratio 1 and stores it, so switching the circle off again leaves a square and
    // not the earlier ratio.
    m_ratio = m_circle ? std::optional<qreal>(1) : ratio;
    if (!isDecoded()) {
        return;
    }
    if (region) {
        // The region is in picture pixels and wins over the ratio.
        setRect(CropGeometry::rectOfRegion(m_fit, size(), m_picture.size(), *region));
    } else {
        setRect(CropGeometry::initialCropRect(size(), m_fit.imageRect, m_ratio.value_or(1)));
    }
}

void CropEditor::setRect(QRectF rect)
{
    m_fit.rect = rect;
    placeControls();
    update();
}

void CropEditor::placeControls()
{
    const bool visible = isDecoded() && !isDecodePending();
    m_rectArea->setVisible(visible);
    for (DotControl* dot : m_handles) {
        dot->setVisible(visible);
    }
    if (!visible) {
        return;
    }
    const QRectF& r = m_fit.rect;
    m_rectArea->setGeometry(r.toRect());
    const QPointF corners[4] = {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()};
    for (int i = 0; i < 4; ++i) {
        // The dot is drawn at (16, 16) of its widget, so this offset puts its centre on the
        // corner. Raising it keeps the part inside the rectangle above the box, so that presses
        // there reach the dot.
        m_handles[i]->move((corners[i] - QPointF(16, 16)).toPoint());
        m_handles[i]->raise();
    }
}

void CropEditor::paintEvent(QPaintEvent*)
{
    if (!isDecoded() || isDecodePending()) {
        return; // the progress view at its use is an empty box
    }
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    painter.drawPixmap(m_fit.imageRect, m_scaled, QRectF(QPointF(0, 0), m_scaled.deviceIndependentSize()));
    painter.setRenderHint(QPainter::Antialiasing, m_circle);
    painter.fillPath(CropGeometry::maskPath(size(), m_fit.rect, m_circle), QColor(0, 0, 0, 100));
}

QCoro::Task<> CropEditor::crop()
{
    if (!isDecoded() || isDecodePending()) {
        co_return;
    }
    // Everything the crop needs is taken now: its owner may close the editor before the bytes are ready.
    const QRect region = CropGeometry::cropRegion(m_fit, size(), m_picture.size());
    const QImage picture = m_picture;
    const Done done = m_onCropDone;
    const bool circle = m_circle;
    // A named future: g++ 12 destroys a lambda's captures twice when the lambda is a temporary of the
    // co_await expression.
    auto encoding = QtConcurrent::run(
        [picture, region, circle] { return encodePng(CropGeometry::cutOut(picture, region, circle)); });
    const QByteArray png = co_await encoding;
    // After the wait the editor may be gone, so only the local copies are used here.
    if (done && !png.isEmpty()) {
        done(png);
    }
}

QCoro::Task<> CropEditor::cropOf(QPointer<CropEditor> editor)
{
    if (editor) {
        co_await editor->crop();
    }
}

// ---------------------------------------------------------------------------------------------------------

QSizeF photoDisplaySize(std::optional<QSize> pictureSize, qreal wideWidth)
{
    if (!pictureSize || pictureSize->isEmpty()) {
        return {600, 600};
    }
    const qreal w = pictureSize->width();
    const qreal h = pictureSize->height();
    // Both sides get one factor, so the shape is kept. A 300 by 1200 picture gets min(1, 600 /
    // 1200) = 0.5 and shows at 150 by 600; one within 600 by 600 keeps its size.
    qreal c = w > 600 ? wideWidth / w : 1;
    if (h > 600) {
        c = std::min(c, 600 / h);
    }
    return {w * c, h * c};
}

QWidget* whiteTextButton(const QString& key, std::function<void()> onTap, QWidget* parent)
{
    auto* label = makePlainLabel(framework::translate(key), uiFont(16), Qt::white, Qt::AlignCenter);
    return new ThrottleButton(std::move(onTap), label, parent);
}

PCCropPhotoDialog::PCCropPhotoDialog(QString path, std::function<void(const QString&)> onDone,
                                     PhotoDialogRelease release, QWidget* parent)
    : QWidget(parent)
    , m_path(std::move(path))
    , m_onDone(std::move(onDone))
    , m_release(std::move(release))
{
    m_controller = new CropController(this);
    m_displaySize = photoDisplaySize(uprightPictureSize(m_path));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(qRound(26.67), qRound(33.33), qRound(26.67), 0);
    column->setSpacing(0);

    QFile file(m_path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // The result arrives after the dialog has closed, so the callback holds nothing of the dialog.
    auto written = [onDone = m_onDone](const QByteArray& png) {
        const std::optional<QString> saved = LocalFiles::writeImageUnit8ListData(png);
        if (!saved) {
            FileUtils::writeToLogFile(QStringLiteral("crop: the cropped picture could not be written"));
            return;
        }
        if (onDone) {
            onDone(*saved);
        }
    };
    m_editor = new CropEditor(bytes, written, m_controller, Qt::white, this);
    // Giving the editor its size brings the resize event that starts the first decode.
    m_editor->setFixedSize(m_displaySize.toSize());
    column->addWidget(m_editor, 0, Qt::AlignHCenter);
    column->addSpacing(40 + qRound(33.33));

    auto* row = new QHBoxLayout;
    row->setSpacing(40);
    row->addStretch();
    m_cancel = whiteTextButton(QStringLiteral("cancel"), [this] {
        if (m_release) {
            m_release();
        }
        close();
    }, this);
    m_done = whiteTextButton(QStringLiteral("done"), [this] { onDoneClicked(); }, this);
    row->addWidget(m_cancel);
    row->addWidget(m_done);
    row->addStretch();
    column->addLayout(row);
    column->addStretch();
}

PCCropPhotoDialog* PCCropPhotoDialog::show(const QString& path, std::function<void(const QString&)> onDone,
                                           PhotoDialogRelease release)
{
    OverlayHost* host = OverlayHost::current();
    if (!host) {
        return nullptr;
    }
    auto* dialog = new PCCropPhotoDialog(path, std::move(onDone), std::move(release));
    dialog->setFixedSize(host->window()->size());
    OverlayOptions options;
    options.clickMaskDismiss = false;
    // The id is known only once the overlay is shown; close() needs it to take the overlay down.
    dialog->m_overlayId = host->showOverlay(dialog, options);
    return dialog;
}

void PCCropPhotoDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(0xFF918F99));
}

void PCCropPhotoDialog::close()
{
    // A decode still running belongs to a dialog that has gone.
    if (m_editor) {
        m_editor->dropPendingDecode();
    }
    // Emitted before the dismissal, so listeners are told while the overlay is still up.
    emit closed();
    if (m_overlayId) {
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismissId(*m_overlayId);
        }
    }
}

void PCCropPhotoDialog::onDoneClicked()
{
    if (m_release) {
        m_release();
    }
    // The task runs at once up to its first wait, so the region and the picture are taken before
    // close() begins. If no picture has been decoded it ends there: the dialog closes and onDone
    // is not called.
    framework::startTask(m_controller->crop(), QStringLiteral("crop photo"));
    close();
}

} // namespace app
