#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace app {

// The geometry of the crop editor, in logical pixels of its area. Pure functions, so the rules can be
// checked without a picture on screen.
namespace CropGeometry {

inline constexpr qreal kMinSide = 40;

enum class Handle { topLeft, topRight, bottomLeft, bottomRight };

struct Fit {
    QRectF imageRect; // where the fitted picture lies in the area
    QRectF rect;      // the crop rectangle
    bool vertical = false; // fitted to the area's height
};

// The largest rectangle of the given width/height ratio inside imageRect, centred in the area.
[[nodiscard]] QRectF initialCropRect(QSizeF area, QRectF imageRect, qreal ratio);
// The picture fitted into the area (the whole height when it is relatively taller, else the whole width,
// centred on the other axis) and the initial crop rectangle of the ratio.
[[nodiscard]] Fit resetCroppingArea(QSizeF area, QSizeF pictureSize, qreal ratio = 1);
// One handle dragged by (dx, dy): its corner follows inside the picture, and no side gets shorter than
// kMinSide.
[[nodiscard]] QRectF dragHandle(Handle handle, QRectF rect, QRectF imageRect, qreal dx, qreal dy);
// The rectangle moved by (dx, dy) as far as the picture allows, keeping its size.
[[nodiscard]] QRectF moveRect(QRectF rect, QRectF imageRect, qreal dx, qreal dy);
// The crop rectangle in picture pixels, truncated to whole pixels and kept inside the picture.
[[nodiscard]] QRect cropRegion(const Fit& fit, QSizeF area, QSize pictureSize);
// The other way: an area given in picture pixels as a crop rectangle of the editor.
[[nodiscard]] QRectF rectOfRegion(const Fit& fit, QSizeF area, QSize pictureSize, QRectF region);
// The region cut out of the picture: as it is, or for a circle the disc of half the shorter side around
// its centre, transparent outside.
[[nodiscard]] QImage cutOut(const QImage& picture, QRect region, bool circle);
// The dimmed surround drawn over the picture, filled even-odd: the whole area plus the crop rectangle, or
// plus the circle whose diameter is the rectangle's width, centred on it.
[[nodiscard]] QPainterPath maskPath(QSizeF area, QRectF rect, bool circle);

} // namespace CropGeometry

// The picture as PNG bytes; empty when it is null or cannot be encoded.
[[nodiscard]] QByteArray encodePng(const QImage& image);

// A button of the crop and edit dialogs: the text of key, translated, white at 16 px, in a throttled button.
[[nodiscard]] QWidget* whiteTextButton(const QString& key, std::function<void()> onTap, QWidget* parent);

class CropEditor;

// What an editor lends the controller linked to it: its crop operation.
struct CropControllerDelegate {
    std::function<QCoro::Task<>()> onCrop;
};

// Starts the crop of the editor attached to it.
class CropController final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Completes after the editor's onCropDone has been called; at once when no editor is linked or no
    // decoded picture is there.
    QCoro::Task<> crop();
    [[nodiscard]] CropEditor* editor() const { return m_editor; }
    [[nodiscard]] const std::optional<CropControllerDelegate>& delegate() const { return m_delegate; }

private:
    friend class CropEditor;
    QPointer<CropEditor> m_editor;
    std::optional<CropControllerDelegate> m_delegate;
};

// A 32 by 32 grab area with a 16-pixel disc (black at 38 %) and a 10-pixel white dot in its middle.
class DotControl final : public QWidget {
    Q_OBJECT
public:
    using Drag = std::function<void(QPointF delta)>;
    explicit DotControl(Drag onDrag, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Drag m_onDrag;
    std::optional<QPointF> m_last;
};

// The crop editor: the picture fitted into the area, a dimmed surround with the clear crop rectangle,
// a draggable rectangle and four corner handles. Decoding and cropping run on a worker; a decode that a
// newer one has overtaken is ignored. Until a decode succeeds only the (empty) progress view shows.
class CropEditor final : public QWidget {
    Q_OBJECT
public:
    using Done = std::function<void(const QByteArray& png)>;

    CropEditor(QByteArray imageBytes, Done onCropDone, CropController* controller,
               QColor backgroundColor = Qt::white, QWidget* parent = nullptr);

    [[nodiscard]] bool isDecoded() const { return !m_picture.isNull(); }
    [[nodiscard]] bool isDecodePending() const { return m_pending != 0; }
    [[nodiscard]] QSize pictureSize() const { return m_picture.size(); }
    [[nodiscard]] const CropGeometry::Fit& fit() const { return m_fit; }
    [[nodiscard]] QWidget* handle(CropGeometry::Handle which) const;
    [[nodiscard]] QWidget* rectArea() const { return m_rectArea; }

    // The circle shape: a round mask and a round result, with the aspect ratio held at 1. A new decode
    // switches it off again.
    void setCircle(bool circle);
    [[nodiscard]] bool isCircle() const { return m_circle; }
    // The stored aspect ratio (width / height); none is free.
    [[nodiscard]] std::optional<qreal> aspectRatio() const { return m_ratio; }
    // A new crop rectangle of the ratio (1 while the circle is on): the largest centred one inside the
    // picture, or the given region in picture pixels.
    void resizeCrop(std::optional<qreal> ratio, std::optional<QRectF> region = std::nullopt);
    // Forgets the decode in progress: what it brings changes nothing (its dialog has gone).
    void dropPendingDecode();

    // Crops the current rectangle out of the picture on a worker and hands the PNG bytes to onCropDone.
    QCoro::Task<> crop();

Q_SIGNALS:
    void decoded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void startDecode();
    void setRect(QRectF rect);
    void placeControls();

    static QCoro::Task<> cropOf(QPointer<CropEditor> editor);

    QByteArray m_bytes;
    Done m_onCropDone;
    bool m_circle = false;
    std::optional<qreal> m_ratio;
    QColor m_background;
    QImage m_picture;
    QPixmap m_scaled;
    quint64 m_pending = 0; // generation of the decode in progress, 0 when none
    quint64 m_generation = 0;
    CropGeometry::Fit m_fit;
    QWidget* m_rectArea = nullptr;
    DotControl* m_handles[4] = {};
};

// What a photo dialog tells its opener when it closes: the open conversation clears its
// photo-dialog-open flag and takes the keyboard focus back to its input box.
using PhotoDialogRelease = std::function<void()>;

// The display size of a picture in the photo dialogs: a picture wider than 600 is scaled to wideWidth,
// then one higher than 600 to 600 high; 600 by 600 when the size is unknown.
[[nodiscard]] QSizeF photoDisplaySize(std::optional<QSize> pictureSize, qreal wideWidth = 600);

// The desktop crop dialog: the editor over 0xFF918F99 with "cancel" and "done" under it. "done" starts
// the crop, closes the dialog at once, writes the PNG to the temporary pictures folder and hands its path
// to onDone; when writing fails onDone is not called and the failure is logged.
class PCCropPhotoDialog final : public QWidget {
    Q_OBJECT
public:
    PCCropPhotoDialog(QString path, std::function<void(const QString&)> onDone, PhotoDialogRelease release = {},
                      QWidget* parent = nullptr);

    // Opens it in the window's overlay.
    static PCCropPhotoDialog* show(const QString& path, std::function<void(const QString&)> onDone,
                                   PhotoDialogRelease release = {});

    [[nodiscard]] QSizeF displaySize() const { return m_displaySize; }
    [[nodiscard]] CropEditor* editor() const { return m_editor; }
    [[nodiscard]] CropController* controller() const { return m_controller; }
    [[nodiscard]] QWidget* cancelButton() const { return m_cancel; }
    [[nodiscard]] QWidget* doneButton() const { return m_done; }

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void close();
    void onDoneClicked();

    QString m_path;
    std::function<void(const QString&)> m_onDone;
    PhotoDialogRelease m_release;
    QSizeF m_displaySize;
    CropController* m_controller = nullptr;
    CropEditor* m_editor = nullptr;
    QWidget* m_cancel = nullptr;
    QWidget* m_done = nullptr;
    std::optional<quint64> m_overlayId;
};

} // namespace app
