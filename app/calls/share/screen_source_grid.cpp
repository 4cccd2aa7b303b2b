#include "app/calls/share/screen_source_grid.h"

#include "app/calls/share/rgba_image.h"
#include "app/ui_kit/display_controls.h"
#include "app/ui_kit/ui_text.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {
constexpr qreal kTileAspect = 160.0 / 137.0;
constexpr qreal kClippedAspect = 130.0 / 73.0;
constexpr qreal kClipRadius = 16;
constexpr int kEmptyBoxSide = 50;
constexpr qreal kTileRadius = 8;
constexpr int kTilePadding = 8;
} // namespace

ThumbImageBuffer thumbImageBufferOf(const QImage& image)
{
    if (image.isNull()) {
        return {};
    }
    // 32-bit rows never carry padding, so the image's bytes are the packed buffer.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    ThumbImageBuffer buffer;
    buffer.buffer = QByteArray(reinterpret_cast<const char*>(pixels.constBits()), pixels.sizeInBytes());
    buffer.width = pixels.width();
    buffer.height = pixels.height();
    return buffer;
}

TilePicture tilePictureOf(const ThumbImageBuffer& icon, const ThumbImageBuffer& thumbnail)
{
    if (icon.hasSize()) {
        return TilePicture::clippedThumbnail;
    }
    if (thumbnail.hasSize()) {
        return TilePicture::thumbnail;
    }
    return TilePicture::emptyBox;
}

bool sameCaptureSource(const rtc::ScreenCaptureSourceInfo& a, const rtc::ScreenCaptureSourceInfo& b)
{
    return a.type == b.type && a.sourceId == b.sourceId;
}

// ---- One tile ----

ScreenSourceTile::ScreenSourceTile(rtc::ScreenCaptureSourceInfo source,
                                   framework::Rx<std::optional<rtc::ScreenCaptureSourceInfo>>& selected,
                                   const ScreenSourceGridStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_source(std::move(source))
    , m_selected(selected)
    , m_style(style)
{
    setObjectName(QStringLiteral("screenSourceTile"));
    setCursor(Qt::PointingHandCursor);
    const ThumbImageBuffer icon = thumbImageBufferOf(m_source.iconImage);
    ThumbImageBuffer thumbnail = thumbImageBufferOf(m_source.thumbImage);
    m_picture = tilePictureOf(icon, thumbnail);

    auto* column = new QVBoxLayout(this);
    // The grid sizes the tile; its contents never hold it larger.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    column->setContentsMargins(kTilePadding, kTilePadding, kTilePadding, kTilePadding);
    column->setSpacing(6);
    m_area = new QWidget(this);
    m_area->setObjectName(QStringLiteral("tilePictureArea"));
    m_area->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_area->installEventFilter(this);
    column->addWidget(m_area, 1);
    if (m_picture == TilePicture::emptyBox) {
        m_box = new QWidget(m_area);
        m_box->setObjectName(QStringLiteral("tileEmptyBox"));
        m_box->setFixedSize(kEmptyBoxSide, kEmptyBoxSide);
    } else {
        m_image = new RgbaImage(std::move(thumbnail.buffer), thumbnail.width, thumbnail.height,
                                PixelFormat::bgra8888, m_area);
        if (m_picture == TilePicture::clippedThumbnail) {
            m_image->setCornerRadius(kClipRadius);
        }
        m_box = m_image;
    }
    m_box->setAttribute(Qt::WA_TransparentForMouseEvents);
    QWidget* name = nullptr;
    if (m_style.assetTextName) {
        name = new AssetText(m_source.sourceName, Qt::white, 400, Qt::AlignHCenter, 1, this);
    } else {
        name = makePlainLabel(m_source.sourceName, uiFont(16), Qt::white, Qt::AlignHCenter, this);
        static_cast<QLabel*>(name)->setTextInteractionFlags(Qt::NoTextInteraction);
    }
    name->setObjectName(QStringLiteral("tileSourceName"));
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(name);
    if (m_style.gapAfterName > 0) {
        column->addSpacing(qRound(m_style.gapAfterName));
    }
    // Every tile redraws when the selection changes, selected or not.
    selected.listen(this, [this](const std::optional<rtc::ScreenCaptureSourceInfo>&) { update(); });
}

bool ScreenSourceTile::isSelected() const
{
    const std::optional<rtc::ScreenCaptureSourceInfo>& chosen = m_selected.value();
    return chosen && sameCaptureSource(*chosen, m_source);
}

QColor ScreenSourceTile::fillColor() const { return isSelected() ? m_style.selectedColor : m_style.tileColor; }

void ScreenSourceTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawRoundedRect(QRectF(rect()), kTileRadius, kTileRadius);
}

void ScreenSourceTile::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Set anew every time (one notice), so the watchers hear of a tap on the selected tile too.
    m_selected.update([this](std::optional<rtc::ScreenCaptureSourceInfo>& chosen) { chosen = m_source; });
}

bool ScreenSourceTile::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_area && event->type() == QEvent::Resize) {
        placePicture();
    }
    return QWidget::eventFilter(watched, event);
}

void ScreenSourceTile::placePicture()
{
    const QSize free = m_area->size();
    QRect box;
    switch (m_picture) {
    case TilePicture::clippedThumbnail: {
        QSizeF fitted(free.width(), free.width() / kClippedAspect);
        if (fitted.height() > free.height()) {
            fitted = QSizeF(free.height() * kClippedAspect, free.height());
        }
        box = QRect(QPoint(qRound((free.width() - fitted.width()) / 2), qRound((free.height() - fitted.height()) / 2)),
                    fitted.toSize());
        break;
    }
    case TilePicture::thumbnail:
        box = QRect(QPoint(0, 0), free);
        break;
    case TilePicture::emptyBox:
        box = QRect(QPoint((free.width() - kEmptyBoxSide) / 2, (free.height() - kEmptyBoxSide) / 2),
                    QSize(kEmptyBoxSide, kEmptyBoxSide));
        break;
    }
    m_box->setGeometry(box);
}

// ---- The grid ----

ScreenSourceGrid::ScreenSourceGrid(framework::RxList<rtc::ScreenCaptureSourceInfo>& sources,
                                   framework::Rx<std::optional<rtc::ScreenCaptureSourceInfo>>& selected,
                                   ScreenSourceGridStyle style, QWidget* parent)
    : QWidget(parent)
    , m_sources(sources)
    , m_selected(selected)
    , m_style(style)
{
    setObjectName(QStringLiteral("screenSourceGrid"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("screenSourceGridContent"));
    m_content->setAutoFillBackground(false);
    m_scroll->setWidget(m_content);
    column->addWidget(m_scroll);
    rebuild();
    sources.listen(this, [this](const QList<rtc::ScreenCaptureSourceInfo>&) { rebuild(); });
}

QList<ScreenSourceTile*> ScreenSourceGrid::tiles() const
{
    QList<ScreenSourceTile*> shown;
    for (const QPointer<ScreenSourceTile>& tile : m_tiles) {
        if (tile) {
            shown.append(tile.data());
        }
    }
    return shown;
}

void ScreenSourceGrid::rebuild()
{
    for (const QPointer<ScreenSourceTile>& tile : m_tiles) {
        delete tile.data();
    }
    m_tiles.clear();
    for (const rtc::ScreenCaptureSourceInfo& source : m_sources.value()) {
        auto* tile = new ScreenSourceTile(source, m_selected, m_style, m_content);
        tile->show();
        m_tiles.append(tile);
    }
    layoutTiles();
}

// The viewport narrows when the scroll bar shows up: the tiles follow its width, not the grid's.
bool ScreenSourceGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        layoutTiles();
    }
    return QWidget::eventFilter(watched, event);
}

void ScreenSourceGrid::layoutTiles()
{
    const qreal free = std::max<qreal>(0, m_scroll->viewport()->width() - 2 * m_style.sideInset -
                                              (kColumns - 1) * m_style.spacing);
    const qreal tileWidth = free / kColumns;
    const qreal tileHeight = tileWidth / kTileAspect;
    const QList<ScreenSourceTile*> shown = tiles();
    for (int index = 0; index < shown.size(); ++index) {
        const int row = index / kColumns;
        const int column = index % kColumns;
        const QRectF place(m_style.sideInset + column * (tileWidth + m_style.spacing), row * (tileHeight + m_style.spacing),
                           tileWidth, tileHeight);
        shown[index]->setGeometry(place.toRect());
    }
    const int rows = (static_cast<int>(shown.size()) + kColumns - 1) / kColumns;
    const qreal height = rows == 0 ? 0 : rows * tileHeight + (rows - 1) * m_style.spacing;
    m_content->resize(m_scroll->viewport()->width(), static_cast<int>(std::ceil(height)));
}

} // namespace app
