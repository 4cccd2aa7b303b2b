/*
 * Shows the photo being edited and turns mouse drags into strokes, with a control bar that changes
 * with the mode. The page keeps the strokes itself, while the picture bytes, the display size and
 * the mode belong to the controller. Buttons call the controller, and its mode and refresh signals
 * come back here to rebuild the image area and, for a mode change, the control bar. In the other
 * direction the page hands the controller the box to render and a callback that clears the strokes
 * once they are part of the bytes. Cropping ends in a fixed order: the crop result is applied
 * first, and then crop mode is left.
 */
#include "app/history/photo/edit_photo_view.h"

#include "app/core/json_variant.h"
#include "app/service/files/image_utils.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/photo_crop.h"
#include "app/ui_kit/open_arguments.h"
#include "app/ui_kit/throttle_button.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QApplication>
#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// Tints the pen icon while draw mode is on.
constexpr QRgb kEditPhotoViolet = 0xFF6715FF;

// Takes the drags of the picture box: a drag starts at its first movement past the drag threshold, so a
// tap draws nothing.
class EditPhotoDrawingArea final : public QWidget {
public:
    // The view is called directly on each drag step; this widget lives inside the view's picture
    // box, so its positions are also the box's.
    EditPhotoDrawingArea(EditPhotoView* view, QWidget* parent)
        : QWidget(parent)
        , m_view(view) {
        setObjectName(QStringLiteral("editPhotoDrawingArea"));
    }

protected:
    // Only the left button draws. Other presses are ignored, so they pass on to the parent widget.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        m_pressAt = event->position();
        m_pressed = true;
        m_dragging = false;
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!m_pressed) {
            return;
        }
        // The threshold counts only until the drag has begun; after that even the smallest
        // movement adds a point. The first point lies where the threshold was passed, not where
        // the button went down.
        if (!m_dragging &&
            (event->position() - m_pressAt).manhattanLength() < QApplication::startDragDistance()) {
            return;
        }
        m_dragging = true;
        m_view->dragUpdate(event->position());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !m_pressed) {
            return;
        }
        m_pressed = false;
        // Reads and clears the flag in one step, so dragEnd is called only for a press that really
        // became a drag.
        if (std::exchange(m_dragging, false)) {
            m_view->dragEnd();
        }
    }

private:
    EditPhotoView* m_view;
    QPointF m_pressAt;
    bool m_pressed = false;
    bool m_dragging = false;
};

QWidget* editPhotoIconButton(const QString& icon, std::optional<QColor> color, std::function<void()> onTap,
                             const QString& name, QWidget* parent) {
    QLabel* picture = IconUtils::assetsIcon(icon, color, 20, 20);
    auto* button = new ThrottleButton(std::move(onTap), picture, parent);
    button->setObjectName(name);
    button->setFixedSize(20, 20);
    return button;
}

// Decodes the bytes with the orientation stored in the file applied, so that camera photos stand
// upright. Bytes that can't be decoded give a null image, which EditPhotoPicture leaves unpainted.
QImage editPhotoDecode(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

// The controller may be null here; the page then shows an empty area and the controls of view
// mode.
QWidget* editPhotoPage() {
    return new EditPhotoView(framework::Registry::instance().tryFind<EditPhotoController>());
}

// The value itself is of no interest: initialising this constant runs the lambda at program start,
// which registers the page before anything can open it.
const bool kEditPhotoRouteRegistered = [] {
    PageSources::registerPage(QStringLiteral("/edit_photo_page"), {editPhotoPage, std::make_shared<EditPhotoBinding>()});
    // A development run opens the editor on a local picture: {"file": "<path>"}.
    registerOpenArgument(QStringLiteral("/edit_photo_page"), [](const QString& json) {
        const QVariantMap map = variantOfJsonText(json).toMap();
        OpenArguments opened;
        const QString file = map.value(QStringLiteral("file")).toString();
        // Without a file the arguments stay unset, so the editor opens without an asset and its
        // area stays black.
        if (!file.isEmpty()) {
            opened.arguments = QVariant::fromValue(photoAssetOfFile(file));
        }
        return opened;
    });
    return true;
}();

} // namespace

// ---- The picture ----

EditPhotoPicture::EditPhotoPicture(QImage picture, QWidget* parent)
    : QWidget(parent)
    , m_picture(std::move(picture)) {
    setObjectName(QStringLiteral("editPhotoPicture"));
}

void EditPhotoPicture::paintEvent(QPaintEvent*) {
    if (m_picture.isNull() || width() <= 0 || height() <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Scales to fit and centres: a 4000 x 3000 picture in a 500 x 300 box is drawn at 400 x 300,
    // with 50 left free on either side.
    const QSizeF shown = QSizeF(m_picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    painter.drawImage(QRectF((width() - shown.width()) / 2, (height() - shown.height()) / 2, shown.width(),
                             shown.height()),
                      m_picture);
}

// ---- The page ----

EditPhotoView::EditPhotoView(EditPhotoController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_watched(controller) {
    setObjectName(QStringLiteral("editPhotoView"));
    fillBackground(this, Qt::black);
    m_cropController = new CropController(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* leading = new QWidget;
    // The left margin of 24 plus the arrow's 28. The arrow is placed by hand, (44 - 28) / 2 = 8
    // below the top of the bar.
    leading->setFixedWidth(24 + 28);
    m_back = new CommonDownColorButton(28, 28, QColor(Qt::transparent), [this] { onBack(); },
                                       IconUtils::assetsIcon(QStringLiteral("br_back"), std::nullopt, 28, 28),
                                       QColor(255, 255, 255, 30), leading);
    m_back->setObjectName(QStringLiteral("editPhotoBack"));
    m_back->setGeometry(24, (kTitleHeight - 28) / 2, 28, 28);
    AppBarOptions options;
    options.height = kTitleHeight;
    options.leading = leading;
    m_bar = appBar(framework::translate(QStringLiteral("edit")), this, options);
    m_bar->setFixedHeight(kTitleHeight);
    column->addWidget(m_bar);

    m_area = new QWidget(this);
    m_area->setObjectName(QStringLiteral("editPhotoArea"));
    fillBackground(m_area, Qt::black);
    // The area's content is not in a layout, so the page watches the area's resize events to place
    // it.
    m_area->installEventFilter(this);
    column->addWidget(m_area, 1);

    m_controls = new QWidget(this);
    m_controls->setObjectName(QStringLiteral("editPhotoControls"));
    m_controls->setFixedHeight(kControlHeight);
    // An empty row that buildControls fills and empties again on each rebuild.
    new QHBoxLayout(m_controls);
    column->addWidget(m_controls);

    if (m_controller) {
        // Called by the controller between replacing the bytes and raising refresh. The control
        // bar is not rebuilt here, since the callers go on to change the mode or close the page.
        m_controller->strokesRendered = [this] {
            m_strokes.clear();
            m_points.clear();
            if (m_board) {
                m_board->setPoints(m_points);
            }
        };
        m_controller->mode.listen(this, [this](int) {
            buildArea();
            buildControls();
        });
        // New bytes or sizes leave the mode alone, so the buttons can stay.
        m_controller->refresh.listen(this, [this](int) { buildArea(); });
    }
    // Shows what the controller already holds; the listeners take over for later changes.
    buildArea();
    buildControls();
}

EditPhotoView::~EditPhotoView() {
    // The controller can outlive the page or go before it, hence the guarded pointer. The callback
    // captures this page and must not be left behind, and the box must not be rendered while the
    // page is being torn down.
    if (m_watched) {
        m_watched->strokesRendered = nullptr;
        m_watched->boundary = nullptr;
    }
}

// Throws the content away and builds it anew from the controller's bytes and mode. The strokes
// live in the page and not in the widgets, so they survive this.
void EditPhotoView::buildArea() {
    if (m_areaContent) {
        // Deletion is deferred because a rebuild can start inside a child's own callback, as when
        // the crop editor delivers its picture and applyCrop raises refresh. Hiding it first keeps
        // the old content from showing until then.
        m_areaContent->hide();
        m_areaContent->deleteLater();
    }
    m_areaContent = new QWidget(m_area);
    m_areaContent->setGeometry(m_area->rect());
    // These widgets belong to the content just discarded, so the pointers are cleared before any
    // early return; placeBox and the drawing steps test them for null.
    m_box = nullptr;
    m_picture = nullptr;
    m_drawing = nullptr;
    m_board = nullptr;
    m_crop = nullptr;
    if (m_controller) {
        m_controller->boundary = nullptr;
    }
    if (!m_controller || m_controller->bytes.isEmpty()) {
        m_areaContent->show();
        return;
    }
    if (m_controller->currentMode() == EditPhotoMode::crop) {
        // The crop controller is owned by the page and passed to each new editor, so onDone can
        // use the same one after a rebuild.
        m_crop = new CropEditor(m_controller->bytes, [this](const QByteArray& png) {
            if (m_watched) {
                m_watched->applyCrop(png);
            }
        }, m_cropController, Qt::black, m_areaContent);
        m_crop->setObjectName(QStringLiteral("editPhotoCrop"));
        m_crop->setGeometry(m_areaContent->rect());
    } else {
        m_box = new QWidget(m_areaContent);
        m_box->setObjectName(QStringLiteral("editPhotoBox"));
        // Creation order is stacking order: the picture lies at the bottom, then the widget that
        // takes the drags, then the strokes on top.
        m_picture = new EditPhotoPicture(editPhotoDecode(m_controller->bytes), m_box);
        m_drawing = new EditPhotoDrawingArea(this, m_box);
        m_board = new CustomDrawBoard(m_box);
        // The board covers the drawing area, so it must let mouse events through or no drag would
        // arrive below it.
        m_board->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_board->setPoints(m_points);
        // Everything inside this box ends up in the rendered picture, so controls or decorations
        // don't belong in it.
        m_controller->boundary = m_box;
        placeBox();
    }
    m_areaContent->show();
}

// Fits the content to the area's current size and centres the picture box. It runs after each
// rebuild and each resize, and copes with whichever of the widgets are absent.
void EditPhotoView::placeBox() {
    if (m_areaContent) {
        m_areaContent->setGeometry(m_area->rect());
    }
    if (m_crop) {
        m_crop->setGeometry(m_areaContent->rect());
    }
    if (!m_box || !m_controller) {
        return;
    }
    const QSizeF area = m_area->size();
    qreal width = m_controller->displayWidth;
    qreal height = m_controller->displayHeight;
    if (const std::optional<QSizeF>& natural = m_controller->naturalSize;
        natural && natural->width() > 0 && area.width() > 0) {
        const qreal ratio = natural->height() / natural->width();
        // Only a picture taller in proportion than the area is narrowed. In an area of 1066 x 668,
        // a 1000 x 2000 picture has the ratio 2 against 0.63, so its box becomes 668 / 2 = 334
        // wide and 668 high. A wider one keeps the display size, such as 1066 x 500, and sits 84
        // from the top.
        if (ratio > area.height() / area.width()) {
            width = area.height() / ratio;
            height = std::min(height, area.height());
        }
    }
    const QRect box(int(std::lround((area.width() - width) / 2)), int(std::lround((area.height() - height) / 2)),
                    int(std::lround(width)), int(std::lround(height)));
    m_box->setGeometry(box);
    // The three layers share the box's full size, so a drag position, the stroke drawn there and
    // the rendered picture use the same coordinates.
    const QRect inner(QPoint(0, 0), box.size());
    m_picture->setGeometry(inner);
    m_drawing->setGeometry(inner);
    m_board->setGeometry(inner);
    m_box->show();
}

// Rebuilds the bar for the current mode. It also has to run when the first stroke appears or one
// is undone, because the undo button depends on that.
void EditPhotoView::buildControls() {
    auto* row = static_cast<QHBoxLayout*>(m_controls->layout());
    clearLayout(row);
    m_pen = m_undo = m_cropButton = m_ok = m_close = m_done = nullptr;
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(0);
    const EditPhotoMode mode = m_controller ? m_controller->currentMode() : EditPhotoMode::view;
    if (mode == EditPhotoMode::crop) {
        m_close = editPhotoIconButton(QStringLiteral("edit_photo_close"), std::nullopt,
                                      [this] {
                                          if (m_watched) {
                                              m_watched->closeCrop();
                                          }
                                      },
                                      QStringLiteral("editPhotoClose"), m_controls);
        m_done = editPhotoIconButton(QStringLiteral("edit_photo_done"), std::nullopt, [this] { onDone(); },
                                     QStringLiteral("editPhotoDone"), m_controls);
        row->addWidget(m_close);
        row->addStretch(1);
        row->addWidget(m_done);
        return;
    }
    // Balances the 60 wide OK button at the other end, so the icons between them stay centred.
    row->addSpacing(60);
    row->addStretch(1);
    const bool drawing = mode == EditPhotoMode::draw;
    m_pen = editPhotoIconButton(QStringLiteral("edit_photo_pen"),
                                drawing ? QColor::fromRgba(kEditPhotoViolet) : QColor(Qt::white),
                                [this] {
                                    if (m_watched) {
                                        m_watched->startEdit();
                                    }
                                },
                                QStringLiteral("editPhotoPen"), m_controls);
    row->addWidget(m_pen);
    row->addStretch(1);
    // Undo is offered only in draw mode and only while there is a stroke to take back.
    if (drawing && !m_strokes.empty()) {
        m_undo = editPhotoIconButton(QStringLiteral("edit_photo_undo"), std::nullopt, [this] { undo(); },
                                     QStringLiteral("editPhotoUndo"), m_controls);
        row->addWidget(m_undo);
        row->addStretch(1);
    }
    m_cropButton = editPhotoIconButton(QStringLiteral("edit_photo_crop"), std::nullopt,
                                       [this] {
                                           if (m_watched) {
                                               m_watched->startCrop();
                                           }
                                       },
                                       QStringLiteral("editPhotoCropButton"), m_controls);
    row->addWidget(m_cropButton);
    row->addStretch(1);
    CommonButtonOptions look;
    look.height = 30;
    // The kit's pale default highlight would leave the white label unreadable under the mouse.
    look.hoverColor = CommonButton::primaryColor().darker(120);
    // The label is the same in every language.
    auto* ok = new CommonButton(
        [this] {
            reportUsage(QStringLiteral("afb***002"));
            if (m_watched) {
                framework::startTask(m_watched->ok(), QStringLiteral("editPhotoOk"));
            }
        },
        QStringLiteral("OK"), 60, look, m_controls);
    ok->setObjectName(QStringLiteral("editPhotoOk"));
    ok->setFixedSize(60, 30);
    m_ok = ok;
    row->addWidget(m_ok);
}

void EditPhotoView::onBack() {
    reportUsage(QStringLiteral("afb***001"));
    if (m_watched) {
        m_watched->back();
    }
}

void EditPhotoView::onDone() {
    // The pointer is passed as a parameter and not captured: parameters are copied into the
    // coroutine's own frame, while captures would die with the temporary lambda at the first wait.
    QPointer<EditPhotoView> self(this);
    framework::startTask(
        [](QPointer<EditPhotoView> view) -> QCoro::Task<> {
            // The crop view stays until its picture came back; the result handler shows it.
            auto cropping = view->m_cropController->crop();
            co_await cropping;
            // Both the page and the controller may have gone during the wait. Closing crop mode
            // earlier would rebuild the area and discard the crop editor before it had delivered
            // its picture.
            if (view && view->m_watched) {
                view->m_watched->closeCrop();
            }
        }(self),
        QStringLiteral("editPhotoCrop"));
}

void EditPhotoView::dragUpdate(QPointF position) {
    // The drawing area is also there in view mode, where drags must leave no strokes.
    if (!m_controller || m_controller->currentMode() != EditPhotoMode::draw) {
        return;
    }
    // The first step of a drag opens a new stroke, and the flag stays set until dragEnd.
    if (!m_controller->isDrawing) {
        m_strokes.emplace_back();
        m_controller->isDrawing = true;
        // Only the first stroke makes the undo button appear; later ones find it in place. The
        // image area is not rebuilt, so the widget receiving the drag stays alive.
        if (m_strokes.size() == 1) {
            buildControls();
        }
    }
    CustomDrawPoint point;
    point.position = position;
    point.width = EditPhotoController::kPenWidth;
    point.color = QColor::fromRgba(EditPhotoController::kPenColor);
    // The running number gives points at the same position and with the same pen a field in which
    // they differ.
    point.serial = m_nextSerial++;
    // The point is kept twice: grouped by stroke for undo, and in the flat list the board draws.
    m_strokes.back().push_back(point);
    CustomDrawPoints copy = m_points;
    copy.emplace_back(point);
    m_points = std::move(copy);
    if (m_board) {
        m_board->setPoints(m_points);
    }
}

void EditPhotoView::dragEnd() {
    if (!m_controller || !m_controller->isDrawing) {
        return;
    }
    m_controller->isDrawing = false;
    // An empty entry marks the end of a stroke in the flat list, so that the next one starts
    // apart. Strokes with the points 1, 2 and 3 are held as 1, 2, none, 3, none.
    m_points.emplace_back(std::nullopt);
    if (m_board) {
        m_board->setPoints(m_points);
    }
}

void EditPhotoView::undo() {
    if (m_strokes.empty()) {
        return;
    }
    // Removes the last stroke's points from the flat list one by one and leaves the end marks in
    // place: 1, 2, none, 3, none becomes 1, 2, none, none.
    for (const CustomDrawPoint& point : m_strokes.back()) {
        const auto found = std::find_if(m_points.begin(), m_points.end(),
                                        [&point](const std::optional<CustomDrawPoint>& entry) {
                                            return entry && *entry == point;
                                        });
        if (found != m_points.end()) {
            m_points.erase(found);
        }
    }
    m_strokes.pop_back();
    if (m_board) {
        m_board->setPoints(m_points);
    }
    // Once the last stroke is gone, this takes the undo button away.
    buildControls();
}

bool EditPhotoView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_area && event->type() == QEvent::Resize) {
        placeBox();
    }
    // The resize is only observed, not consumed, so the area still handles it itself.
    return QWidget::eventFilter(watched, event);
}

void EditPhotoView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_controller && window()) {
        // Keeps the size that applyCrop fits its result to in step with the window.
        m_controller->windowSize = window()->size();
    }
    placeBox();
}

} // namespace app
