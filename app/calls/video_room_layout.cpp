/*
 * Computes where the member tiles, the tile menu and the call bubble's card go, as pure functions
 * of sizes and counts. tileSide sets the scale for the grid: tileRects and gridHeight both derive
 * from it and from gridRows, so they agree on rows and gaps.
 */
#include "app/calls/video_room_layout.h"

#include <algorithm>

namespace app::room_layout {

qreal tileSide(qreal availableWidth)
{
    return (availableWidth - 2 * kGridSideMargin - (kTilesPerRow - 1) * kTileSpacing) / kTilesPerRow - 1;
}

// Rounds up: 4 members give 7 / 4 = 1 row, 5 give 8 / 4 = 2.
int gridRows(int memberCount) { return memberCount <= 0 ? 0 : (memberCount + kTilesPerRow - 1) / kTilesPerRow; }

qreal topSpacer(qreal availableHeight, qreal side, int memberCount)
{
    const qreal grid = side * gridRows(memberCount);
    return availableHeight > grid ? availableHeight / 2 - grid / 2 : 0;
}

QList<QRectF> tileRects(int memberCount, qreal availableWidth)
{
    const qreal side = tileSide(availableWidth);
    QList<QRectF> rects;
    for (int index = 0; index < memberCount; ++index) {
        const int row = index / kTilesPerRow;
        // At width 390 a side is 73.75. A fifth member is alone in its row, so its left is (390 -
        // 73.75) / 2 = 158.125 and its top 94.75.
        const int inRow = std::min(kTilesPerRow, memberCount - row * kTilesPerRow);
        const qreal rowWidth = inRow * side + (inRow - 1) * kTileSpacing;
        const qreal left = (availableWidth - rowWidth) / 2 + (index % kTilesPerRow) * (side + kTileSpacing);
        rects.append(QRectF(left, row * (side + kTileSpacing), side, side));
    }
    return rects;
}

qreal gridHeight(int memberCount, qreal availableWidth)
{
    const int rows = gridRows(memberCount);
    // Without the zero case an empty grid would be one gap less than nothing, -21.
    return rows == 0 ? 0 : rows * tileSide(availableWidth) + (rows - 1) * kTileSpacing;
}

QRectF memberMenuRect(int index, QSizeF window, qreal side, qreal menuHeight)
{
    const qreal width = side + kMenuExtraWidth;
    const qreal left = index % 2 == 0 ? kMenuEdge : window.width() - kMenuEdge - width;
    return {left, (window.height() - menuHeight) / 2, width, menuHeight};
}

QSizeF cardSize(bool inCall, int memberCount)
{
    if (!inCall) {
        return {kCardNarrowWidth, kCardWaitingHeight};
    }
    return {memberCount > 1 ? kCardWideWidth : kCardNarrowWidth, kCardCallHeight};
}

qreal cardLeft(qreal x, qreal windowWidth, qreal cardWidth)
{
    const qreal right = windowWidth - cardWidth - kCardSideMargin;
    // The left margin is applied last, so it wins in a window too narrow for both.
    return std::max(kCardSideMargin, std::min(x, right));
}

QPointF snappedCardPosition(QPointF drop, qreal cardWidth, QSizeF window, qreal topInset, qreal bottomInset)
{
    const qreal x = drop.x() + cardWidth / 2 >= window.width() / 2 ? window.width() - cardWidth - kCardSideMargin
                                                                    : kCardSideMargin;
    const qreal bottom = window.height() - kCardCallHeight - bottomInset;
    // The top inset wins when the two limits cross.
    const qreal y = std::max(topInset, std::min(drop.y(), bottom));
    return {x, y};
}

} // namespace app::room_layout
