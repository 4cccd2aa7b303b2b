/*
 * Lets the user draw over a picture and saves the result as a new PNG. The drawing surface turns
 * mouse drags into global positions, which the dialog stores twice: grouped by stroke for undo,
 * and in one flat list, with gaps between strokes, for painting. Each change hands the flat list
 * to the board lying above the picture. Done renders picture and strokes together, writes the
 * file, passes its path to the callback and closes; cancel closes without that callback.
 */
#include "app/ui_kit/edit_photo_dialog.h"

#include "app/core/file_utils.h"
#include "app/service/files/picture_orientation.h"
#include "app/service/local_files.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_assets.h"
#include "framework/translations.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

// Joins neighbouring points with lines, and an empty entry breaks the chain: A, B, gap, C, D draws
// A-B and C-D but not B-C. A lone point draws nothing.
void paintCustomDrawPoints(QPainter& painter, const CustomDrawPoints& points) {
    painter.setRenderHint(QPainter::Antialiasing);
    // Written as i + 1 < size because size() - 1 would wrap to a huge number for an empty list.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const std::optional<CustomDrawPoint>& from = points[i];
        const std::optional<CustomDrawPoint>& to = points[i + 1];
        if (!from || !to) {
            continue;
        }
        // A segment takes its colour and width from its starting point. Round caps hide the joints
        // between the separately drawn segments.
        painter.setPen(QPen(from->color, from->width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(from->position, to->position);
    }
}

CustomDrawBoard::CustomDrawBoard(QWidget* parent)
    : QWidget(parent) {
    // The board covers the drawing surface, so it must let the mouse through or no drag would
    // start.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CustomDrawBoard::setPoints(CustomDrawPoints points) {
    m_points = std::move(points);
    update();
}

void CustomDrawBoard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCustomDrawPoints(painter, m_points);
}

namespace {

// The picture drawn over the whole capture area; its children (surface and strokes) fill it too.
class PictureArea final : public QWidget {
public:
    PictureArea(QImage picture, QWidget* parent)
        : QWidget(parent)
        , m_picture(std::move(picture)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_picture.isNull()) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect()), m_picture);
    }

    // The surface and the board are in no layout, so this is what gives them their size. Qt
    // delivers a hidden widget's resize when it is first shown, so children added after
    // setFixedSize are covered too.
    void resizeEvent(QResizeEvent*) override {
        for (QObject* child : children()) {
            if (auto* widget = qobject_cast<QWidget*>(child)) {
                widget->setGeometry(rect());
            }
        }
    }

private:
    QImage m_picture;
};

// The drawing surface: a drag with the left button held reports each pointer position in global
// coordinates, and its end once; a press without a move draws nothing.
class DrawSurface final : public QWidget {
public:
    DrawSurface(std::function<void(QPointF)> onUpdate, std::function<void()> onEnd, QWidget* parent)
        : QWidget(parent)
        , m_onUpdate(std::move(onUpdate))
        , m_onEnd(std::move(onEnd)) {
        setCursor(Qt::CrossCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        m_down = event->button() == Qt::LeftButton;
        m_dragged = false;
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!m_down) {
            return;
        }
        m_dragged = true;
        // Global coordinates leave the conversion to dragUpdate, which maps them onto the surface.
        m_onUpdate(event->globalPosition());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !m_down) {
            return;
        }
        m_down = false;
        // A click without movement has added no points, so it must not add a gap either.
        if (m_dragged) {
            m_onEnd();
        }
    }

private:
    std::function<void(QPointF)> m_onUpdate;
    std::function<void()> m_onEnd;
    bool m_down = false;
    bool m_dragged = false;
};

// A file that cannot be opened gives a null image, for which PictureArea paints nothing.
QImage readPicture(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return decodeUprightPicture(file.readAll());
}

// The undo control: the white "restart" icon, or a drawn circular arrow without the asset.
class RestartIcon final : public QWidget {
public:
    explicit RestartIcon(QWidget* parent = nullptr)
        : QWidget(parent)
        , m_pixmap(uiAssetPixmap(QStringLiteral("restart"), QSize(24, 24), QColor(Qt::white))) {
        setFixedSize(24, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (!m_pixmap.isNull()) {
            painter.drawPixmap(0, 0, m_pixmap);
            return;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        const QRectF ring(5, 5, 14, 14);
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. This one
        // starts at the top and runs 300 degrees, leaving a gap of 60 between twelve and two
        // o'clock.
        painter.drawArc(ring, 90 * 16, 300 * 16);
        painter.setBrush(Qt::white);
        painter.setPen(Qt::NoPen);
        // The ring's centre is (12, 12) and its radius 7, so this is (12, 5), where the arc
        // starts; the arrowhead is built around it, pointing right into the gap.
        const QPointF tip = ring.center() + QPointF(0, -7);
        painter.drawPolygon(QPolygonF({tip + QPointF(-4, -3), tip + QPointF(2, 0), tip + QPointF(-4, 4)}));
    }

private:
    QPixmap m_pixmap;
};

} // namespace

EditPhotoDialog::EditPhotoDialog(QString path, std::function<void(const QString&)> onDone,
                                 PhotoDialogRelease release, QWidget* parent)
    : QWidget(parent)
    , m_path(std::move(path))
    , m_onDone(std::move(onDone))
    , m_release(std::move(release)) {
    // The size and the pixels from readPicture must agree on orientation, because PictureArea
    // stretches the picture to fill its area.
    m_displaySize = photoDisplaySize(uprightPictureSize(m_path), kWideWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(qRound(26.67), qRound(33.33), qRound(26.67), 0);
    column->setSpacing(0);

    m_capture = new PictureArea(readPicture(m_path), this);
    m_capture->setFixedSize(m_displaySize.toSize());
    // Surface and board are siblings, and the one created later lies on top, so the strokes stay
    // above the surface.
    m_surface = new DrawSurface([this](QPointF at) { dragUpdate(at); }, [this] { dragEnd(); }, m_capture);
    m_board = new CustomDrawBoard(m_capture);
    column->addWidget(m_capture, 0, Qt::AlignHCenter);
    column->addSpacing(40 + qRound(33.33));

    auto* row = new QHBoxLayout;
    row->setSpacing(40);
    row->addStretch();
    // Cancel runs the release callback first and never calls m_onDone, so the strokes are dropped.
    m_cancel = whiteTextButton(
        QStringLiteral("cancel"),
        [this] {
            if (m_release) {
                m_release();
            }
            close();
        },
        this);
    m_undo = new ThrottleButton([this] { undo(); }, new RestartIcon, this);
    m_done = whiteTextButton(
        QStringLiteral("done"), [this] { onDoneClicked(); }, this);
    row->addWidget(m_cancel, 0, Qt::AlignVCenter);
    row->addWidget(m_undo, 0, Qt::AlignVCenter);
    row->addWidget(m_done, 0, Qt::AlignVCenter);
    row->addStretch();
    column->addLayout(row);
    column->addStretch();
}

// Without an overlay host it returns null and neither callback will run. Otherwise the overlay id
// is stored, which close() needs to take the dialog down again.
EditPhotoDialog* EditPhotoDialog::show(const QString& path, std::function<void(const QString&)> onDone,
                                       PhotoDialogRelease release) {
    OverlayHost* host = OverlayHost::current();
    if (!host) {
        return nullptr;
    }
    auto* dialog = new EditPhotoDialog(path, std::move(onDone), std::move(release));
    dialog->setFixedSize(host->window()->size());
    OverlayOptions options;
    // A stray click outside the controls must not throw the drawing away.
    options.clickMaskDismiss = false;
    dialog->m_overlayId = host->showOverlay(dialog, options);
    return dialog;
}

void EditPhotoDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(0xFF918F99));
}

// The first update of a drag opens a new stroke and later ones extend it, until dragEnd clears
// m_drawing. Each point goes into both lists, which undo relies on to find it again.
void EditPhotoDialog::dragUpdate(QPointF globalPosition) {
    if (!m_drawing) {
        m_strokes.emplace_back();
    }
    m_drawing = true;
    CustomDrawPoint point;
    // Surface and board fill the same area, so a position on the surface can be painted on the
    // board unchanged.
    point.position = m_surface->mapFromGlobal(globalPosition);
    // Numbers the points so that two at the same spot still differ; undo looks them up by value.
    point.serial = m_nextSerial++;
    m_strokes.back().push_back(point);
    m_points.push_back(point);
    redraw();
}

// The empty entry keeps the next stroke from being joined to this one. It adds no visible line, so
// no redraw is needed.
void EditPhotoDialog::dragEnd() {
    m_drawing = false;
    m_points.push_back(std::nullopt);
}

// Removes the points of the newest stroke from the flat list, then the stroke itself. With A, B,
// gap, C, D, gap it leaves A, B, gap, gap; the spare gap stays and draws nothing.
void EditPhotoDialog::undo() {
    if (m_strokes.empty()) {
        return;
    }
    for (const CustomDrawPoint& point : m_strokes.back()) {
        const auto found = std::find(m_points.begin(), m_points.end(), std::optional<CustomDrawPoint>(point));
        if (found != m_points.end()) {
            m_points.erase(found);
        }
    }
    m_strokes.pop_back();
    redraw();
}

void EditPhotoDialog::redraw() {
    m_board->setPoints(m_points);
}

// Rendering m_capture takes in its children, so picture and strokes land in one image while the
// buttons, which lie outside it, do not.
QImage EditPhotoDialog::renderCapture() const {
    const QSize area = m_capture->size();
    if (area.isEmpty()) {
        return {};
    }
    QImage image(area * kRenderScale, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return {};
    }
    // With the ratio set, the widget paints in its own coordinates yet fills the enlarged image.
    // At a scale of 3, an area of 400 by 300 would give 1200 by 900 pixels. It goes back to 1
    // afterwards so that the result counts as plain pixels.
    image.setDevicePixelRatio(kRenderScale);
    // A new QImage holds uninitialised memory, which would show wherever nothing is painted.
    image.fill(Qt::transparent);
    m_capture->render(&image);
    image.setDevicePixelRatio(1);
    return image;
}

void EditPhotoDialog::onDoneClicked() {
    if (m_saving) {
        return;
    }
    m_saving = true;
    if (m_release) {
        m_release();
    }
    const QByteArray png = encodePng(renderCapture());
    if (png.isEmpty()) {
        FileUtils::writeToLogFile(QStringLiteral("edit photo: the picture could not be rendered"));
        return;
    }
    // The write comes before m_onDone, so the callback only ever receives the path of a file that
    // was written.
    const std::optional<QString> saved = LocalFiles::writeImageUnit8ListData(png);
    if (!saved) {
        FileUtils::writeToLogFile(QStringLiteral("edit photo: the edited picture could not be written"));
        showToastTextCenter(framework::translate(QStringLiteral("edit_photo_save_failed")));
        return;
    }
    // The callback may delete this dialog; the QPointer then turns null and close() is not called
    // on a dead object.
    QPointer<EditPhotoDialog> alive(this);
    if (m_onDone) {
        m_onDone(*saved);
    }
    if (alive) {
        close();
    }
}

// Reports closed() before the overlay is dismissed, while the dialog still stands. A dialog made
// without show() has no overlay id and only sends the signal.
void EditPhotoDialog::close() {
    emit closed();
    if (m_overlayId) {
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismissId(*m_overlayId);
        }
    }
}

} // namespace app
