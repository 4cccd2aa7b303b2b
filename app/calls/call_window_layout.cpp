/*
 * Turns counts and lengths into rectangles by plain arithmetic, with no state kept between calls.
 * The menu is placed in window coordinates, the tiles, cells and buttons from an origin of their
 * own. tileRects and tilesHeight share tilesPerRow, so the height fits the tiles only when both
 * get the same count, width and side.
 */
#include "app/calls/call_window_layout.h"

#include <algorithm>

namespace app::call_window_layout {

qreal memberMenuRightOffset(const QRectF& button, qreal windowWidth)
{
    return windowWidth - button.left() - button.width() - kMenuRightOverhang;
}

QRectF memberMenuRect(const QRectF& button, qreal windowWidth, qreal menuHeight)
{
    const qreal right = windowWidth - memberMenuRightOffset(button, windowWidth);
    return {right - kMenuWidth, button.bottom() + kMenuGapBelow, kMenuWidth, menuHeight};
}

namespace {
int tilesPerRow(qreal width, qreal side)
{
    // A row of n tiles has n - 1 gaps, hence the gap added to both terms: width 320 and side 100
    // give 330 / 110 = 3. The minimum of 1 keeps the callers from dividing by zero.
    return std::max(1, static_cast<int>((width + kTileGap) / (side + kTileGap)));
}
} // namespace

QList<QRectF> tileRects(int count, qreal width, qreal side)
{
    QList<QRectF> rects;
    const int perRow = tilesPerRow(width, side);
    for (int index = 0; index < count; ++index) {
        const int row = index / perRow;
        // The last row may be short: 5 tiles of side 100 in a width of 340 leave 2 for it, which
        // span 210 and start at 65.
        const int inRow = std::min(perRow, count - row * perRow);
        const qreal rowWidth = inRow * side + (inRow - 1) * kTileGap;
        const qreal left = std::max<qreal>(0, (width - rowWidth) / 2);
        const int column = index % perRow;
        rects.append(QRectF(left + column * (side + kTileGap), row * (side + kTileGap), side, side));
    }
    return rects;
}

qreal tilesHeight(int count, qreal width, qreal side)
{
    // Without this, no tiles would give 0 rows and a height of -10.
    if (count <= 0) {
        return 0;
    }
    const int rows = (count + tilesPerRow(width, side) - 1) / tilesPerRow(width, side);
    return rows * side + (rows - 1) * kTileGap;
}

QList<QRectF> shareCells(int count, qreal width)
{
    QList<QRectF> cells;
    const int columns = count > 1 ? 2 : 1;
    // Two shares in a width of 316 get (316 - 6) / 2 = 155 each and a height of 155 / 1.55 = 100.
    const qreal cellWidth = std::max<qreal>(0, (width - (columns - 1) * kShareSideGap) / columns);
    const qreal cellHeight = cellWidth / kShareCellAspect;
    for (int index = 0; index < count; ++index) {
        const int row = index / columns;
        const int column = index % columns;
        cells.append(QRectF(column * (cellWidth + kShareSideGap), row * (cellHeight + kShareSideGap), cellWidth,
                            cellHeight));
    }
    return cells;
}

QList<QRectF> controlButtons(int count, qreal width, qreal gap)
{
    QList<QRectF> rects;
    const qreal total = count * kControlButtonSide + std::max(0, count - 1) * gap;
    const qreal left = (width - total) / 2;
    for (int index = 0; index < count; ++index) {
        rects.append(QRectF(left + index * (kControlButtonSide + gap), kControlButtonTop, kControlButtonSide,
                            kControlButtonSide));
    }
    return rects;
}

} // namespace app::call_window_layout
