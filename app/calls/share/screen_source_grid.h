#pragma once

#include "framework/rx.h"
#include "rtc/rtc_engine.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace app {

class RgbaImage;

// A capture source's thumbnail or icon as raw pixels: 32-bit BGRA rows packed without gaps.
struct ThumbImageBuffer {
    QByteArray buffer;
    int width = 0;
    int height = 0;

    // An absent buffer counts as no size.
    [[nodiscard]] bool hasSize() const { return width > 0 && height > 0 && !buffer.isEmpty(); }
};

// The pixels of a source's picture as the engine keeps it (a null image gives an empty buffer).
[[nodiscard]] ThumbImageBuffer thumbImageBufferOf(const QImage& image);

// What a source tile shows: with an icon of some size the thumbnail clipped to radius 16 in a 130 : 73 box;
// else with a thumbnail of some size the thumbnail as it is; else an empty 50 by 50 box.
enum class TilePicture { clippedThumbnail, thumbnail, emptyBox };
[[nodiscard]] TilePicture tilePictureOf(const ThumbImageBuffer& icon, const ThumbImageBuffer& thumbnail);

// Whether two records name the same capture source (their kind and id).
[[nodiscard]] bool sameCaptureSource(const rtc::ScreenCaptureSourceInfo& a, const rtc::ScreenCaptureSourceInfo& b);

// How a grid draws its tiles.
struct ScreenSourceGridStyle {
    QColor selectedColor{0xFF6715FF};
    QColor tileColor{0xFF312B3E};
    qreal spacing = 16;
    qreal sideInset = 0;
    // The name in the kit's AssetText (15, "PingFang SC") instead of a plain 16 px label.
    bool assetTextName = false;
    qreal gapAfterName = 0;
};

// One tile: the picture by the tile rule over the source's name, filled with the selected colour while its
// source is the selected one. A tap selects it (and tells the selection's watchers even when it was
// selected already).
class ScreenSourceTile final : public QWidget {
    Q_OBJECT
public:
    ScreenSourceTile(rtc::ScreenCaptureSourceInfo source,
                     framework::Rx<std::optional<rtc::ScreenCaptureSourceInfo>>& selected,
                     const ScreenSourceGridStyle& style, QWidget* parent = nullptr);

    [[nodiscard]] const rtc::ScreenCaptureSourceInfo& source() const { return m_source; }
    [[nodiscard]] TilePicture picture() const { return m_picture; }
    [[nodiscard]] bool isSelected() const;
    [[nodiscard]] QColor fillColor() const;
    // The picture's view: the thumbnail's RgbaImage, or null for the empty box.
    [[nodiscard]] RgbaImage* image() const { return m_image; }
    [[nodiscard]] QWidget* pictureBox() const { return m_box; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placePicture();

    rtc::ScreenCaptureSourceInfo m_source;
    framework::Rx<std::optional<rtc::ScreenCaptureSourceInfo>>& m_selected;
    ScreenSourceGridStyle m_style;
    TilePicture m_picture;
    QWidget* m_area = nullptr; // the free height above the name
    QWidget* m_box = nullptr;
    RgbaImage* m_image = nullptr;
};

// The sources three a row, each tile 160 : 137 wide to high, scrolling when they are more than fit; the
// tiles follow the list and its selection.
class ScreenSourceGrid final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 3;

    ScreenSourceGrid(framework::RxList<rtc::ScreenCaptureSourceInfo>& sources,
                     framework::Rx<std::optional<rtc::ScreenCaptureSourceInfo>>& selected,
                     ScreenSourceGridStyle style = {}, QWidget* parent = nullptr);

    [[nodiscard]] QList<ScreenSourceTile*> tiles() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void layoutTiles();

    framework::RxList<rtc::ScreenCaptureSourceInfo>& m_sources;
    framework::Rx<std::optional<rtc::ScreenCaptureSourceInfo>>& m_selected;
    ScreenSourceGridStyle m_style;
    class QScrollArea* m_scroll;
    QWidget* m_content;
    QList<QPointer<ScreenSourceTile>> m_tiles;
};

} // namespace app
