#pragma once

#include <QByteArray>
#include <QImage>
#include <QWidget>

#include <memory>

namespace app {

// The layouts of raw pixel buffers: four bytes a pixel, rows packed without gaps.
enum class PixelFormat { bgra8888, rgba8888 };

// The picture of a raw pixel buffer (a capture source's thumbnail). The pixels are decoded once, when the
// view is first shown, and the decoded image reaches the view on the next turn of the event loop; until then,
// and for ever when the decode fails, the view is an empty box. Handing the view other pixels later keeps the
// image it has: a view decodes once in its life. A view deleted before its image arrives never draws it, and
// the late image is released with the undelivered call.
class RgbaImage final : public QWidget {
    Q_OBJECT
public:
    RgbaImage(QByteArray pixels, int width, int height, PixelFormat format, QWidget* parent = nullptr);
    ~RgbaImage() override;

    // A rebuild with other pixels: kept, never decoded.
    void setPixels(QByteArray pixels, int width, int height);
    // Rounds the drawn picture's corners.
    void setCornerRadius(qreal radius);

    // Null until the decoded image has arrived, and after a failed decode.
    [[nodiscard]] QImage image() const;
    [[nodiscard]] int decodeCount() const { return m_decodes; }
    [[nodiscard]] bool isDecodePending() const { return m_pending; }

    // The decode itself: a copy of the pixels as an image, null when the sizes are not positive or the bytes
    // are fewer than width * height * 4.
    [[nodiscard]] static QImage decodePixels(const QByteArray& pixels, int width, int height, PixelFormat format);
    // Decoded images not released yet, held by views or on their way to one.
    [[nodiscard]] static int liveDecodedImages();

signals:
    void imageReady();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Decoded;
    void startDecode();

    QByteArray m_pixels;
    int m_width;
    int m_height;
    PixelFormat m_format;
    qreal m_radius = 0;
    int m_decodes = 0;
    bool m_pending = false;
    std::shared_ptr<const Decoded> m_image;
};

} // namespace app
