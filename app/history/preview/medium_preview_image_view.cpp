/*
 * Shows one picture with its zoom controls, sender line and action buttons. The constructor builds
 * the layers from the model, a placeholder at the back, the zoomable picture over it and the bar
 * in front, and ends with load(), which reads and decodes the picture without blocking the window.
 * Zoom buttons change the zoom value, and a listener passes it on to the picture. Forward, save
 * and more are only reported through callbacks. Pictures over the size limit are never fetched,
 * which leaves the placeholder alone on screen.
 */
#include "app/history/preview/medium_preview_image_view.h"

#include "app/history/preview/preview_sources.h"
#include "app/history/preview/preview_zoom.h"
#include "app/service/files/image_utils.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/time_labels.h"
#include "framework/task.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// Measures in pixels: the first three place the bottom bar, the next two size the sender line, and
// the last sizes the forward and download buttons.
constexpr int kBarLeft = 30;
constexpr int kBarBottom = 40;
constexpr int kBarHeight = 50;
constexpr int kSenderWidth = 200;
constexpr int kSenderAvatarSide = 50;
constexpr int kActionSide = 36;

// The "more" glyph: hands the position of its tap-up to the callback.
class MoreGlyph final : public QLabel {
public:
    MoreGlyph(std::function<void(QPoint)> onTapUp, QWidget* parent)
        : QLabel(QStringLiteral("***"), parent)
        , m_onTapUp(std::move(onTapUp)) {
        setObjectName(QStringLiteral("previewMore"));
        setStyleSheet(QStringLiteral("color: white; font-size: 30px;"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // Accepting the left press makes Qt deliver the matching release to this label. Other
        // buttons are ignored, so their press travels on to the parent widget.
        event->setAccepted(event->button() == Qt::LeftButton);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A release outside the label cancels the tap. The position is passed on in global
        // coordinates because the menu is placed on the screen, not inside this widget.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTapUp) {
            m_onTapUp(event->globalPosition().toPoint());
        }
    }

private:
    std::function<void(QPoint)> m_onTapUp;
};

ThrottleButton* previewIconButton(const QString& icon, int side, std::function<void()> onTap, QWidget* parent) {
    QLabel* picture = IconUtils::assetsIcon(icon, std::nullopt, side, side);
    auto* button = new ThrottleButton(std::move(onTap), picture, parent);
    button->setFixedSize(side, side);
    return button;
}

// Decodes the picture off the UI thread, upright by its orientation tag.
QImage decodePicture(const QByteArray& bytes) {
    QBuffer buffer;
    // The data must be set while the buffer is closed; QImageReader then opens it for reading
    // itself.
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Bytes that cannot be decoded give a null QImage, not an error.
    return reader.read();
}

} // namespace

// Holds back only a full-resolution picture that has no local copy and is over the limit. An
// origin picture of 3,000,000 bytes exceeds 2,097,152 and is not shown, while the same picture
// with isLocal set is. An unknown size counts as 0 and so passes.
bool MediumPreviewImageView::showsPicture(const MediumPreviewImageModel& model) {
    return !model.isOrigin || model.isLocal || model.fileSize.value_or(0) <= kLargestOriginBytes;
}

bool MediumPreviewImageView::showsPicture() const {
    return showsPicture(m_model);
}

MediumPreviewImageView::MediumPreviewImageView(MediumPreviewImageModel model, std::function<void()> onForward,
                                               std::function<void()> onSave,
                                               std::function<void(QPoint globalTap)> onMore, bool isBurning,
                                               QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_onForward(std::move(onForward))
    , m_onSave(std::move(onSave))
    , m_onMore(std::move(onMore))
    , m_isBurning(isBurning) {
    setObjectName(QStringLiteral("mediumPreviewImageView"));
    if (!m_model.placeholderUrl.isEmpty() && isNetworkAddress(m_model.placeholderUrl)) {
        ImageUtils::NetworkLook look;
        look.look.fit = ImageFit::contain;
        // A placeholder that fails to load becomes an empty widget, so no error picture appears
        // behind the real one.
        look.errorWidget = [] { return new QWidget; };
        // This widget has no final size during construction, so the window's size stands in for
        // it. The lower bound of 1 keeps the requested width and height positive.
        const QSize window = parent && parent->window() ? parent->window()->size() : QSize(1280, 800);
        look.look.width = std::max(1, window.width());
        look.look.height = std::max(1, window.height());
        m_placeholder = ImageUtils::lowMemoryNetworkImage(m_model.placeholderUrl, look, this);
        m_placeholder->setObjectName(QStringLiteral("previewPlaceholder"));
    }
    m_picture = new PreviewZoomImage(this);
    m_picture->setVisible(showsPicture());
    m_picture->onScaleStateChanged = [](PreviewZoomImage::ScaleState state) {
        // Goes out on the shared event bus, so listeners elsewhere learn of the zoom without
        // knowing this view.
        IMEventBus::instance().fire(
            MediumPreviewScaleChangeEvent(state == PreviewZoomImage::ScaleState::zoomedIn ? 2.0 : 1.0));
    };
    zoom.listen(this, [this](double value) { m_picture->setScale(value); });

    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("previewBottomBar"));
    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sender = buildSenderLine();
    row->addWidget(m_sender);
    row->addStretch(1);
    // 11.2 / 0.599 is about 18.7, which rounds to a side of 19 pixels.
    const int zoomSide = int(std::lround(kZoomButtonSide));
    m_zoomIn = previewIconButton(QStringLiteral("preview_zoom_in"), zoomSide,
                          [this] { onPCSetScale(ImageScaleType::increase); }, m_bar);
    m_zoomIn->setObjectName(QStringLiteral("previewZoomIn"));
    m_zoomOut = previewIconButton(QStringLiteral("preview_zoom_out"), zoomSide,
                           [this] { onPCSetScale(ImageScaleType::decrease); }, m_bar);
    m_zoomOut->setObjectName(QStringLiteral("previewZoomOut"));
    row->addWidget(m_zoomIn);
    row->addSpacing(30);
    row->addWidget(m_zoomOut);
    row->addSpacing(30);
    // For a burning picture the forward, download and more buttons are never made, so their
    // accessors return null.
    if (!m_isBurning) {
        // Set for local copies by modelOf; forwardButton() is then null as well, although download
        // and more exist.
        if (!m_model.hideForward) {
            m_forward = previewIconButton(QStringLiteral("zavezozor_preview_forward"), kActionSide,
                                   [this] {
                                       if (m_onForward) {
                                           m_onForward();
                                       }
                                   },
                                   m_bar);
            m_forward->setObjectName(QStringLiteral("previewForward"));
            row->addWidget(m_forward);
            row->addSpacing(20);
        }
        m_download = previewIconButton(QStringLiteral("zavezozor_preview_download"), kActionSide,
                                [this] {
                                    if (m_onSave) {
                                        m_onSave();
                                    }
                                },
                                m_bar);
        m_download->setObjectName(QStringLiteral("previewDownload"));
        row->addWidget(m_download);
        row->addSpacing(10);
        m_more = new MoreGlyph(
            [this](QPoint at) {
                if (m_onMore) {
                    m_onMore(at);
                }
            },
            m_bar);
        row->addWidget(m_more);
        row->addSpacing(10);
    }
    // Comes last because load() hands m_picture to its tasks.
    load();
}

// Needs m_bar as its parent, so the bar must exist first. The line has a fixed size even without
// sender data, which keeps the buttons in the same place on every picture.
QWidget* MediumPreviewImageView::buildSenderLine() {
    auto* line = new QWidget(m_bar);
    line->setObjectName(QStringLiteral("previewSenderLine"));
    line->setFixedSize(kSenderWidth, kBarHeight);
    if (!m_model.userInfo) {
        return line;
    }
    const ImageUserInfoModel& info = *m_model.userInfo;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    ImageLoadOptions options;
    options.width = kSenderAvatarSide;
    options.height = kSenderAvatarSide;
    // Half the side, 25 of 50, rounds the square avatar into a circle.
    options.radius = kSenderAvatarSide / 2.0;
    options.fit = ImageFit::cover;
    row->addWidget(new ImageLoad(info.avatar, options, line));
    auto* column = new QVBoxLayout;
    column->setSpacing(5);
    column->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(info.nickName, line);
    name->setObjectName(QStringLiteral("previewSenderName"));
    // Plain text keeps a nickname that contains markup from being rendered as rich text; it
    // appears as typed.
    name->setTextFormat(Qt::PlainText);
    auto* time = new QLabel(getMessageTimeDay(info.timeToken) + QLatin1Char(' ') + getMessageTimeHM(info.timeToken), line);
    time->setObjectName(QStringLiteral("previewSenderTime"));
    time->setTextFormat(Qt::PlainText);
    for (QLabel* label : {name, time}) {
        label->setStyleSheet(QStringLiteral("color: white; font-size: 14px;"));
        column->addWidget(label, 0, Qt::AlignLeft);
    }
    // The stretch takes the spare height, so name and time stay together at the top.
    column->addStretch(1);
    row->addLayout(column, 1);
    return line;
}

void MediumPreviewImageView::onPCSetScale(ImageScaleType type) {
    const double step = type == ImageScaleType::increase ? kZoomStep : -kZoomStep;
    // From 1.0 one increase gives 1.2. Near the ends the step is cut short: 2.9 + 0.2 stops at
    // 3.0, and a decrease at 1.0 changes nothing.
    zoom.setValue(std::clamp(zoom.value() + step, kMinZoom, kMaxZoom));
}

void MediumPreviewImageView::load() {
    // Leaving here also saves the download, so an oversized original costs no traffic.
    if (!showsPicture()) {
        return;
    }
    const QString url = m_model.url;
    // Paging on or closing the viewer can destroy the picture widget while a task still runs; the
    // QPointer then turns null.
    QPointer<PreviewZoomImage> target(m_picture);
    if (m_model.isLocal) {
        // The entry made this item only for a regular file that it found itself.
        if (!isRegularFile(url)) {
            return;
        }
        // The lambda captures nothing and takes its data as parameters, since those are copied
        // into the coroutine's frame. Captures would be lost with the temporary lambda at the
        // first suspension.
        framework::startTask(
            [](QPointer<PreviewZoomImage> into, QString path) -> QCoro::Task<> {
                // Reading and decoding both run on a pool thread, with the path captured by value.
                auto decoding = QtConcurrent::run([path] {
                    QFile file(path);
                    // A file that cannot be opened gives a null image, which is passed to
                    // setPicture like any other result.
                    return file.open(QIODevice::ReadOnly) ? decodePicture(file.readAll()) : QImage();
                });
                const QImage image = co_await decoding;
                if (into) {
                    into->setPicture(image);
                }
            }(target, url),
            QStringLiteral("previewLocalPicture"));
        return;
    }
    if (!isNetworkAddress(url)) {
        return;
    }
    framework::startTask(
        [](QPointer<PreviewZoomImage> into, QString address) -> QCoro::Task<> {
            auto fetching = NetworkImageCache::instance().fetch(address);
            const std::optional<QByteArray> bytes = co_await fetching;
            // Checked before decoding: without a widget or without bytes the work would be wasted.
            // After a failed fetch the placeholder simply remains.
            if (!into || !bytes) {
                co_return;
            }
            const QByteArray data = *bytes;
            auto decoding = QtConcurrent::run([data] { return decodePicture(data); });
            const QImage image = co_await decoding;
            // Checked again, because the widget can disappear during the decoding too.
            if (into) {
                into->setPicture(image);
            }
        }(target, url),
        QStringLiteral("previewNetworkPicture"));
}

void MediumPreviewImageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void MediumPreviewImageView::place() {
    if (m_placeholder) {
        m_placeholder->setGeometry(rect());
    }
    m_picture->setGeometry(rect());
    // Example: in a view of 1280 by 800 the bar starts at x 30 and y 800 - 40 - 50 = 710 and is
    // 1250 wide. The lower bound keeps the width from going negative in a view narrower than 30.
    m_bar->setGeometry(kBarLeft, height() - kBarBottom - kBarHeight, std::max(0, width() - kBarLeft), kBarHeight);
    m_bar->raise();
}

} // namespace app
