/*
 * Builds and runs the page of a preview window around a controller that holds the current item.
 * When the controller reports a change, rebuild discards the old content and button row, makes new
 * ones for the item and lays everything out; changes of scale, hover and download progress update
 * just the widgets concerned. Pictures load in coroutines that carry the build number they started
 * with, so a late result cannot land in another item. Closing is held back until the controller
 * has sent its close message.
 */
#include "app/history/preview/pc_preview_view.h"

#include "app/history/preview/preview_zoom.h"
#include "app/service/files/image_utils.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/throttle.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/toasts.h"
#include "framework/task.h"
#include "platform/multi_window.h"
#include "platform/window_manager.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QtConcurrent>

#include <cmath>

namespace app {

namespace {

constexpr QRgb kPcPreviewBackground = 0xFFFDFAFF;

// A side zone of the window: tells when the pointer enters or leaves it, and hands on its clicks at most
// once per throttle interval.
class PcPreviewZone final : public QWidget {
public:
    PcPreviewZone(std::function<void(bool)> onHover, std::function<void()> onClick, QWidget* parent)
        : QWidget(parent)
        , m_onHover(std::move(onHover))
        , m_onClick(std::move(onClick)) {
        // Hover and mouse tracking are switched on for the zone itself; the arrow inside it takes
        // no mouse events, so moving onto the arrow does not count as leaving.
        setAttribute(Qt::WA_Hover);
        setMouseTracking(true);
    }
    // The throttle is keyed by this zone's address, so its entry is cleared before the address can
    // belong to another object.
    ~PcPreviewZone() override { clearThrottle(this); }

protected:
    void enterEvent(QEnterEvent* event) override {
        QWidget::enterEvent(event);
        m_onHover(true);
    }
    void leaveEvent(QEvent* event) override {
        QWidget::leaveEvent(event);
        m_onHover(false);
    }
    // Accepting the left press makes Qt send the matching release here too. Other buttons are
    // refused and go on to the parent.
    void mousePressEvent(QMouseEvent* event) override { event->setAccepted(event->button() == Qt::LeftButton); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A press that is dragged out of the zone before the release is no click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            throttle(kThrottleInterval, this, m_onClick);
        }
    }

private:
    std::function<void(bool)> m_onHover;
    std::function<void()> m_onClick;
};

// The icon lets mouse events through, so the zone or button that carries it gets the click. Mind
// the order: assetsIcon takes the height before the width.
QLabel* pcPreviewIcon(const QString& name, int width, int height, QWidget* parent) {
    QLabel* icon = IconUtils::assetsIcon(name, std::nullopt, height, width, parent);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return icon;
}

// Runs on a worker thread, so it must touch no widget. Auto transform turns a photo upright by the
// orientation stored in it; bytes that cannot be read give a null image.
QImage pcPreviewDecode(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace

// ---- The picture and the ring ----

void PcPreviewPicture::setPicture(QImage picture) {
    m_picture = std::move(picture);
    update();
}

void PcPreviewPicture::paintEvent(QPaintEvent*) {
    if (m_picture.isNull() || width() <= 0 || height() <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Keeps the proportions and also enlarges small pictures. A 400 x 200 picture in a 300 x 300
    // widget is drawn 300 x 150, starting at 0, 75.
    QSizeF shown = QSizeF(m_picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target((width() - shown.width()) / 2, (height() - shown.height()) / 2, shown.width(), shown.height());
    painter.drawImage(target, m_picture);
}

PcPreviewRing::PcPreviewRing(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pcPreviewRing"));
    // The extra 8 leave 4 on each side of the circle. The pen is 4 wide and reaches 2 beyond the
    // radius, so the stroke is not cut off.
    setFixedSize(2 * kRadius + 8, 2 * kRadius + 8);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* picture = pcPreviewIcon(QStringLiteral("pc_preview_download_video"), PcPreviewView::kDownloadHeight,
                                  PcPreviewView::kDownloadHeight, this);
    picture->setGeometry((width() - PcPreviewView::kDownloadHeight) / 2, (height() - PcPreviewView::kDownloadHeight) / 2,
                         PcPreviewView::kDownloadHeight, PcPreviewView::kDownloadHeight);
}

void PcPreviewRing::setProgress(double fraction) {
    m_progress = std::clamp(fraction, 0.0, 1.0);
    update();
}

void PcPreviewRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(width() / 2.0 - kRadius, height() / 2.0 - kRadius, 2.0 * kRadius, 2.0 * kRadius);
    QPen track(QColor(128, 128, 128, 102), 4);
    painter.setPen(track);
    painter.drawEllipse(circle);
    QPen done(Qt::white, 4);
    done.setCapStyle(Qt::RoundCap);
    painter.setPen(done);
    // Qt counts arcs in sixteenths of a degree, from three o'clock and counterclockwise. Starting
    // at 90 * 16 puts the beginning at the top, and the minus sign runs it clockwise: a progress
    // of 0.25 spans -1440, a quarter turn.
    painter.drawArc(circle, 90 * 16, -int(std::lround(m_progress * 360 * 16)));
}

// ---- The page ----

PcPreviewView::PcPreviewView(QString windowId, nlohmann::ordered_json start, QString currentUrl, QWidget* parent)
    : QWidget(parent)
    , m_windowId(windowId.toLongLong()) {
    setObjectName(QStringLiteral("pcPreviewView"));
    fillBackground(this, QColor::fromRgba(kPcPreviewBackground));
    m_itemArea = new QWidget(this);
    m_itemArea->setObjectName(QStringLiteral("pcPreviewItem"));
    // The zones come before the arrows and the controller. That works because the callbacks
    // capture the page and read its members when they run, not now.
    m_leftZone = new PcPreviewZone(
        [this](bool hover) { m_controller->setIsHoverLRIcon(hover); },
        [this] {
            // The visible arrow is the permission to step: updateArrows hides it when there is no
            // neighbour, and the click then does nothing.
            if (m_leftArrow && m_leftArrow->isVisible()) {
                framework::startTask(m_controller->getPrevious(), QStringLiteral("previewPrevious"));
            }
        },
        this);
    m_leftZone->setObjectName(QStringLiteral("pcPreviewLeftZone"));
    m_rightZone = new PcPreviewZone(
        [this](bool hover) { m_controller->setIsHoverLRIcon(hover); },
        [this] {
            if (m_rightArrow && m_rightArrow->isVisible()) {
                framework::startTask(m_controller->getNext(), QStringLiteral("previewNext"));
            }
        },
        this);
    m_rightZone->setObjectName(QStringLiteral("pcPreviewRightZone"));
    m_leftArrow = pcPreviewIcon(QStringLiteral("pc_preview_left"), kArrowWidth, kArrowWidth, m_leftZone);
    m_leftArrow->setObjectName(QStringLiteral("pc_preview_left"));
    m_rightArrow = pcPreviewIcon(QStringLiteral("pc_preview_right"), kArrowWidth, kArrowWidth, m_rightZone);
    m_rightArrow->setObjectName(QStringLiteral("pc_preview_right"));

    m_controller = new PcPreviewController(m_windowId, PcPreviewData::forJson(start), [this] { rebuild(); }, this);
    // The player lives in the item area and not in the content widget, so it outlasts the content
    // that each rebuild throws away.
    m_controller->setPlayerHost(m_itemArea);
    m_controller->toast = [this](const QString& text) { showToast(text); };
    m_controller->scale.listen(this, [this](double value) {
        // There is no zoom widget while a video is shown. A new one takes the current scale in
        // buildItem.
        if (m_zoom) {
            m_zoom->setScale(value);
        }
    });
    m_controller->isHover.listen(this, [this](bool) { updateArrows(); });
    m_controller->progress.listen(this, [this](double) { updateDownload(); });

    // Comes after the player host, the toast and the listeners are set, so whatever these two
    // calls trigger finds them in place. The rebuild that follows builds the page in any case.
    m_controller->settingData(m_controller->data());
    m_controller->setUrl(currentUrl);
    rebuild();
}

PcPreviewView::~PcPreviewView() {
    // The window can outlive the page. Its events are cut off first, and then its closing is
    // released, since nobody would be left here to answer a refused close.
    QObject::disconnect(m_closing);
    if (m_window) {
        m_window->setPreventClose(false);
    }
}

QWidget* PcPreviewView::create(qint64 windowId, const nlohmann::ordered_json& arguments) {
    const auto start = arguments.find("previewData");
    const auto current = arguments.find("currentUrl");
    const QString currentUrl = current != arguments.end() && current->is_string()
                                   ? QString::fromStdString(current->get<std::string>())
                                   : QString();
    // The id travels as text and is turned back into a number by the constructor; 0 means no
    // window, and showEvent then attaches nothing.
    return new PcPreviewView(QString::number(windowId),
                             start != arguments.end() ? *start : nlohmann::ordered_json::object(), currentUrl);
}

void PcPreviewView::attachWindow(platform::WindowManager* manager) {
    // Attaching again replaces the earlier connection, so one close event is not handled twice. A
    // null manager just detaches.
    QObject::disconnect(m_closing);
    m_window = manager;
    if (!manager) {
        return;
    }
    manager->setPreventClose(true);
    m_closing = connect(manager, &platform::WindowManager::windowEvent, this, [this](const QString& name) {
        if (name != QLatin1String("close")) {
            return;
        }
        m_controller->sendClose();
        // Closed on the next turn: the close that asked is still being refused.
        QTimer::singleShot(0, this, [this] {
            if (m_window) {
                m_window->close();
            }
        });
    });
}

void PcPreviewView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs on every show, but a manager that was given before or found earlier is kept. If none is
    // found, the next show tries again.
    if (!m_window && m_windowId != 0) {
        attachWindow(platform::MultiWindow::instance().windowManager(m_windowId));
    }
}

void PcPreviewView::showToast(const QString& text) {
    // The notice goes to this window; the app's overlays keep going to the window they went to before.
    OverlayHost* before = OverlayHost::current();
    // Installing makes this window's host the current one, so the host that was current before has
    // to be remembered first and is installed again below.
    OverlayHost* own = OverlayHost::install(window());
    if (own) {
        own->showToast(ToastRequest{text, Qt::AlignCenter, toastTextCenterSeconds(text),
                                    [](const QString& shown, QWidget* into) { return new TextToastView(shown, into); }});
    }
    if (before && before != own) {
        OverlayHost::install(before->window());
    }
}

void PcPreviewView::rebuild() {
    // Must come first: the loads that buildItem starts take this number with them, and those still
    // running for the previous item no longer match. The arrows, the download state and the layout
    // follow once the new widgets exist.
    ++m_generation;
    buildItem();
    buildButtons();
    updateArrows();
    updateDownload();
    place();
}

void PcPreviewView::buildItem() {
    if (m_content) {
        // Hidden at once but deleted later, because a rebuild may be set off from a widget inside
        // it whose handler is still running. The pointers below go to null, as their widgets die
        // with this parent.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(m_itemArea);
    m_content->setObjectName(QStringLiteral("pcPreviewContent"));
    m_zoom = nullptr;
    m_cover = nullptr;
    m_failure = nullptr;
    m_downloadVideo = nullptr;
    m_ring = nullptr;
    const PcPreviewData& data = m_controller->data();
    QWidget* player = m_controller->player();
    // Three cases: a picture gets the zoom widget, a video whose player is ready shows the player,
    // and any other video shows its cover, with the download controls if the file must be fetched
    // first.
    if (data.isImage()) {
        m_zoom = new PreviewZoomImage(m_content);
        // The listener reports only later changes, so the current scale has to be handed over
        // here.
        m_zoom->setScale(m_controller->scale.value());
        loadPicture(data.url, true);
    } else if (m_controller->isPlayerReady()) {
        // The player sits beside the content: it belongs to the controller, not to this build.
        player->show();
        player->raise();
    } else {
        if (player) {
            player->hide();
        }
        m_cover = new PcPreviewPicture(m_content);
        m_cover->setObjectName(QStringLiteral("pcPreviewCover"));
        if (!data.placeholder.isEmpty()) {
            loadPicture(data.placeholder, false);
        }
        if (m_controller->needsDownload()) {
            // The button and the ring are made together; updateDownload decides by the progress
            // which of them is seen.
            m_downloadVideo = new ThrottleButton(
                [this] { framework::startTask(m_controller->downloadVideoFile(), QStringLiteral("previewDownload")); },
                pcPreviewIcon(QStringLiteral("pc_preview_download_video"), kDownloadHeight, kDownloadHeight, nullptr),
                m_content);
            m_downloadVideo->setObjectName(QStringLiteral("pc_preview_download_video"));
            m_downloadVideo->setFixedSize(kDownloadHeight, kDownloadHeight);
            m_ring = new PcPreviewRing(m_content);
        }
    }
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    m_content->show();
}

void PcPreviewView::loadPicture(const QString& source, bool forZoom) {
    const quint64 generation = m_generation;
    QPointer<PcPreviewView> self(this);
    // The lambda captures nothing and gets all it needs as parameters. Parameters are copied into
    // the coroutine and live as long as it does, whereas captures would vanish with the temporary
    // lambda at the first suspension.
    framework::startTask(
        [](QPointer<PcPreviewView> view, QString address, bool zoom, quint64 built) -> QCoro::Task<> {
            std::optional<QByteArray> bytes;
            const QFileInfo local(address);
            // An address without "http" is read as a local file. A cover is also read from disk
            // when its path contains "http" but names an existing file; a main picture with "http"
            // in it goes to the network cache. If nothing can be read, the bytes stay empty.
            if (!address.contains(QLatin1String("http")) || (!zoom && local.isFile())) {
                if (local.isFile()) {
                    QFile file(address);
                    if (file.open(QIODevice::ReadOnly)) {
                        bytes = file.readAll();
                    }
                }
            } else {
                auto fetching = NetworkImageCache::instance().fetch(address);
                bytes = co_await fetching;
            }
            QImage image;
            if (bytes) {
                const QByteArray data = *bytes;
                // Decoding a large picture takes time, so it runs off the interface thread. The
                // worker holds its own QByteArray, which shares the data without copying it.
                auto decoding = QtConcurrent::run([data] { return pcPreviewDecode(data); });
                image = co_await decoding;
            }
            // During the waits the page may have been destroyed, which empties the QPointer, or
            // rebuilt for another item, which raises the generation. Both must be checked before
            // any widget is touched.
            if (!view || view->m_generation != built) {
                co_return;
            }
            // A cover that failed to load is set as a null image and paints nothing; only a main
            // picture gets the failure icon.
            if (!zoom) {
                if (view->m_cover) {
                    view->m_cover->setPicture(image);
                }
                co_return;
            }
            if (!image.isNull() && view->m_zoom) {
                view->m_zoom->setPicture(image);
                co_return;
            }
            if (view->m_zoom && !view->m_failure) {
                // The picture could not be loaded: the failure picture stands in its place.
                view->m_failure = pcPreviewIcon(QStringLiteral("pc_preview_image"), 100, 100, view->m_content);
                view->m_failure->setObjectName(QStringLiteral("pc_preview_image"));
                view->m_failure->show();
                // The layout of the rebuild has already run without this icon, so it is needed
                // once more to centre it.
                view->place();
            }
        }(self, source, forZoom, generation),
        QStringLiteral("previewWindowPicture"));
}

void PcPreviewView::buildButtons() {
    // Deleted later for the same reason as the content: the click that led here may come from one
    // of these buttons. The list of raw pointers is emptied with it.
    if (m_row) {
        m_row->hide();
        m_row->deleteLater();
    }
    m_buttons.clear();
    m_row = new QWidget(this);
    m_row->setObjectName(QStringLiteral("pcPreviewButtons"));
    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kButtonGap);
    const PcPreviewData& data = m_controller->data();
    PcPreviewController* controller = m_controller;
    // The picture name serves three purposes: it picks the icon, becomes the object name and is
    // the key by which button finds the widget.
    const auto add = [this, row](const QString& picture, std::function<void()> onTap) {
        auto* button = new ThrottleButton(std::move(onTap), pcPreviewIcon(picture, kButtonSide, kButtonSide, nullptr),
                                          m_row);
        button->setObjectName(picture);
        button->setFixedSize(kButtonSide, kButtonSide);
        row->addWidget(button);
        m_buttons.append({picture, button});
    };
    // Wraps a controller coroutine as a click handler. The returned lambda outlives this function,
    // so it copies the controller pointer and the method pointer instead of referring to them.
    const auto sending = [controller](QCoro::Task<> (PcPreviewController::*method)()) {
        return [controller, method] { framework::startTask((controller->*method)(), QStringLiteral("previewAction")); };
    };
    if (data.isImage()) {
        add(QStringLiteral("pc_preview_zoom-in"), [controller] { controller->onPCSetScale(ImageScaleType::increase); });
        add(QStringLiteral("pc_preview_zoom-out"), [controller] { controller->onPCSetScale(ImageScaleType::decrease); });
        auto* divider = new QWidget(m_row);
        divider->setObjectName(QStringLiteral("pcPreviewDivider"));
        divider->setFixedSize(1, 20);
        fillBackground(divider, QColor(0xFFCCCCCC));
        row->addWidget(divider, 0, Qt::AlignVCenter);
    }
    // A burning message offers none of these actions. A sent picture that does not burn has seven
    // buttons, the same as a video five, and a burning picture just the two for zooming.
    if (!data.burning) {
        add(QStringLiteral("pc_preview_location"), sending(&PcPreviewController::onLocationMessaged));
        add(QStringLiteral("pc_preview_copy"), sending(&PcPreviewController::onCopied));
        if (data.offersForward()) {
            add(QStringLiteral("pc_preview_share"), sending(&PcPreviewController::onClickForwardContent));
        }
        add(QStringLiteral("pc_preview_delete"), sending(&PcPreviewController::onClickDeleted));
        add(QStringLiteral("pc_preview_download"), sending(&PcPreviewController::onClickDownloadImage));
    }
    // A burning video leaves the row empty, and it stays hidden. Otherwise this call shows it,
    // which a row added to a visible page needs.
    m_row->setVisible(row->count() > 0);
}

QStringList PcPreviewView::buttonNames() const {
    QStringList names;
    for (const auto& [name, button] : m_buttons) {
        names << name;
    }
    return names;
}

ThrottleButton* PcPreviewView::button(const QString& picture) const {
    for (const auto& [name, button] : m_buttons) {
        if (name == picture) {
            return button;
        }
    }
    // Null means the row has no such button for this item, for instance "pc_preview_share" on a
    // message that was not sent.
    return nullptr;
}

void PcPreviewView::updateArrows() {
    // Both zones report into this one flag, so hovering over either side shows the arrows of both,
    // as far as neighbours exist.
    const bool hover = m_controller->isHover.value();
    m_leftArrow->setVisible(hover && m_controller->data().previous);
    m_rightArrow->setVisible(hover && m_controller->data().next);
}

void PcPreviewView::updateDownload() {
    // Both are null for a picture, a ready video or one that needs no download.
    if (!m_downloadVideo || !m_ring) {
        return;
    }
    const double fraction = m_controller->progress.value();
    // At 0 the button shows, at 0.5 the ring, and at 1 neither, until a rebuild changes the
    // content.
    m_downloadVideo->setVisible(fraction <= 0.0);
    m_ring->setVisible(fraction > 0.0 && fraction < 1.0);
    m_ring->setProgress(fraction);
}

void PcPreviewView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void PcPreviewView::place() {
    // In a page of 800 x 600 the item area starts at 20, 28 and measures 760 x 524. The maximum
    // with 0 keeps a tiny window from giving negative sizes.
    const QRect item(kInsetSide, kInsetTop, std::max(0, width() - 2 * kInsetSide),
                     std::max(0, height() - kInsetTop - kInsetBottom));
    m_itemArea->setGeometry(item);
    // The widgets below are children of the item area or its content, so their positions count
    // from 0, 0 and not from the insets.
    const QRect inner(QPoint(0, 0), item.size());
    if (m_content) {
        m_content->setGeometry(inner);
    }
    if (QWidget* player = m_controller->player()) {
        player->setGeometry(inner);
    }
    if (m_zoom) {
        m_zoom->setGeometry(inner);
    }
    if (m_cover) {
        m_cover->setGeometry(inner);
    }
    if (m_failure) {
        m_failure->setGeometry((inner.width() - 100) / 2, (inner.height() - 100) / 2, 100, 100);
    }
    if (m_downloadVideo) {
        m_downloadVideo->move((inner.width() - kDownloadHeight) / 2, (inner.height() - kDownloadHeight) / 2);
        m_downloadVideo->raise();
    }
    if (m_ring) {
        m_ring->move((inner.width() - m_ring->width()) / 2, (inner.height() - m_ring->height()) / 2);
        m_ring->raise();
    }
    // Rounds to 200, so an arrow of 64 sits at 68 in its zone. Both arrows use the same x because
    // each is placed relative to its own zone.
    const int zone = int(std::lround(kZoneWidth));
    m_leftZone->setGeometry(0, 0, zone, height());
    m_rightZone->setGeometry(width() - zone, 0, zone, height());
    m_leftArrow->setGeometry((zone - kArrowWidth) / 2, (height() - kArrowWidth) / 2, kArrowWidth, kArrowWidth);
    m_rightArrow->setGeometry((zone - kArrowWidth) / 2, (height() - kArrowWidth) / 2, kArrowWidth, kArrowWidth);
    // The zones lie over the item so that they get the pointer, and the row is raised after them
    // so that its buttons stay clickable where they overlap.
    m_leftZone->raise();
    m_rightZone->raise();
    if (m_row) {
        const QSize hint = m_row->sizeHint();
        // At a height of 600 the row begins at 560, below the item area that ends at 552.
        m_row->setGeometry((width() - hint.width()) / 2, height() - kRowBottom - kButtonSide, hint.width(), kButtonSide);
        m_row->raise();
    }
}

} // namespace app
