#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace app {

// The geometry of the voice room page and of the call bubble, apart from their widgets so that each rule
// can be checked by itself. Lengths are logical pixels.
namespace room_layout {

inline constexpr int kTilesPerRow = 4;
inline constexpr qreal kTileSpacing = 21;
inline constexpr qreal kGridSideMargin = 14;
// The scroll view's free space above and below its content.
inline constexpr qreal kScrollPadding = 24.2;
inline constexpr qreal kShareHeight = 315;
inline constexpr qreal kMenuEdge = 16;
inline constexpr qreal kMenuExtraWidth = 60;
// How many characters of a name a tile and a sharer label show.
inline constexpr int kTileNameChars = 5;
inline constexpr int kSharerNameChars = 22;
inline constexpr qreal kTileNameMaxWidth = 80;
inline constexpr qreal kInviteLabelInset = 16;

// The side of a member tile: four tiles, three gaps and both side margins across the width.
[[nodiscard]] qreal tileSide(qreal availableWidth);
[[nodiscard]] int gridRows(int memberCount);
// The space above the member grid that centres it vertically while no share is listed; 0 when the grid
// does not fit the height.
[[nodiscard]] qreal topSpacer(qreal availableHeight, qreal side, int memberCount);
// Each tile's box inside the grid (which starts at 0, 0 and is availableWidth wide): rows of four, each
// row centred, a short last row too.
[[nodiscard]] QList<QRectF> tileRects(int memberCount, qreal availableWidth);
[[nodiscard]] qreal gridHeight(int memberCount, qreal availableWidth);
// The member menu of a tile: on the left half for an even index, on the right half for an odd one, 16 from
// that edge, vertically centred in the window.
[[nodiscard]] QRectF memberMenuRect(int index, QSizeF window, qreal side, qreal menuHeight);

// The call bubble's card.
inline constexpr qreal kCardSideMargin = 15;
inline constexpr qreal kCardWideWidth = 176;
inline constexpr qreal kCardNarrowWidth = 62;
inline constexpr qreal kCardCallHeight = 88;
inline constexpr qreal kCardWaitingHeight = 68;
// Its default place: this far in from the window's right and bottom edges. The card rests just under the
// conversation input's toolbar (the top 44 of its 175) rather than 162 up, where it covered the call button
// at the toolbar's right end.
inline constexpr QPointF kCardRestInset{71, 128};

// In a call the card is wide with more than one member and 88 high; before the call connects it is
// 62 by 68.
[[nodiscard]] QSizeF cardSize(bool inCall, int memberCount);
// The card's left edge for a stored x: kept 15 clear of both sides.
[[nodiscard]] qreal cardLeft(qreal x, qreal windowWidth, qreal cardWidth);
// Where a card dropped at drop goes: to the nearer side edge (the right one when its centre is exactly on
// the middle), its top clamped between the top inset and the window height less 88 and the bottom inset.
[[nodiscard]] QPointF snappedCardPosition(QPointF drop, qreal cardWidth, QSizeF window, qreal topInset = 0,
                                          qreal bottomInset = 0);

} // namespace room_layout

} // namespace app
