#include "app/calls/share/rgba_image.h"

#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>

#include <atomic>

namespace app {

namespace {
std::atomic<int> gLiveDecodedImages{0};
} // namespace

struct RgbaImage::Decoded {
    explicit Decoded(QImage decoded)
        : image(std::move(decoded))
    {
        ++gLiveDecodedImages;
    }
    ~Decoded() { --gLiveDecodedImages; }
    Decoded(const Decoded&) = delete;
    Decoded& operator=(const Decoded&) = delete;

    QImage image;
};

RgbaImage::RgbaImage(QByteArray pixels, int width, int height, PixelFormat format, QWidget* parent)
    : QWidget(parent)
    , m_pixels(std::move(pixels))
    , m_width(width)
    , m_height(height)
    , m_format(format)
{
    setObjectName(QStringLiteral("rgbaImage"));
}

RgbaImage::~RgbaImage() = default;

void RgbaImage::setPixels(QByteArray pixels, int width, int height)
{
    m_pixels = std::move(pixels);
    m_width = width;
    m_height = height;
}

void RgbaImage::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

QImage RgbaImage::image() const { return m_image ? m_image->image : QImage(); }

QImage RgbaImage::decodePixels(const QByteArray& pixels, int width, int height, PixelFormat format)
{
    if (width <= 0 || height <= 0 || pixels.size() < qsizetype(width) * height * 4) {
        return {};
    }
    // Format_ARGB32 is one 32-bit word a pixel, which little-endian machines store as B, G, R, A.
    const QImage::Format layout = format == PixelFormat::bgra8888 ? QImage::Format_ARGB32 : QImage::Format_RGBA8888;
    const QImage view(reinterpret_cast<const uchar*>(pixels.constData()), width, height, width * 4, layout);
    return view.copy();
}

int RgbaImage::liveDecodedImages() { return gLiveDecodedImages.load(); }

void RgbaImage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_decodes == 0) {
        startDecode();
    }
}

void RgbaImage::startDecode()
{
    ++m_decodes;
    QImage decoded = decodePixels(m_pixels, m_width, m_height, m_format);
    if (decoded.isNull()) {
        return;
    }
    m_pending = true;
    // Delivered on the next turn; the call is dropped, image and all, when the view goes first.
    auto result = std::make_shared<const Decoded>(std::move(decoded));
    QMetaObject::invokeMethod(
        this,
        [this, result]() mutable {
            m_pending = false;
            m_image = std::move(result);
            update();
            emit imageReady();
        },
        Qt::QueuedConnection);
}

void RgbaImage::paintEvent(QPaintEvent*)
{
    if (!m_image || m_image->image.isNull()) {
        return;
    }
    const QImage& picture = m_image->image;
    QSizeF drawn = QSizeF(picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_radius > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(target, m_radius, m_radius);
        painter.setClipPath(clip);
    }
    painter.drawImage(target, picture);
}

} // namespace app
