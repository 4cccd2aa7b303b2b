#pragma once

#include <QList>
#include <QRectF>

namespace app {

// The geometry of the desktop call window's page, apart from its widgets so that each rule can be checked
// by itself. Lengths are logical pixels.
namespace call_window_layout {

inline constexpr qreal kControlBarHeight = 72;
inline constexpr qreal kControlButtonTop = 15;
inline constexpr qreal kControlButtonSide = 40;
inline constexpr qreal kRingingButtonGap = 52;
inline constexpr qreal kCallButtonGap = 8;
inline constexpr qreal kTileGap = 10;
inline constexpr qreal kMenuButtonSide = 21;
inline constexpr qreal kInviteLabelInset = 10.67;
inline constexpr qreal kNameLabelInset = 21.33;
inline constexpr int kTileNameChars = 22;
inline constexpr int kColumnNameChars = 12;
inline constexpr qreal kMenuWidth = 138;
inline constexpr qreal kMenuRowHeight = 32;
inline constexpr qreal kMenuGapBelow = 8;
inline constexpr qreal kMenuRightOverhang = 6;
inline constexpr qreal kShareSideGap = 6;
inline constexpr qreal kMemberColumnWidth = 100;
inline constexpr qreal kShareCellAspect = 1.55;

// The member menu's card under the button that opened it (in window coordinates): its top 8 below the
// button's bottom, its right edge 6 right of the button's right edge, that is a right offset of window width -
// button left - button width - 6.
[[nodiscard]] QRectF memberMenuRect(const QRectF& button, qreal windowWidth, qreal menuHeight);
[[nodiscard]] qreal memberMenuRightOffset(const QRectF& button, qreal windowWidth);

// The tiles of side `side` wrapped into rows of the width, each row centred, 10 apart both ways.
[[nodiscard]] QList<QRectF> tileRects(int count, qreal width, qreal side);
[[nodiscard]] qreal tilesHeight(int count, qreal width, qreal side);

// The share grid's cells across the width: two columns for more than one share, cells 1.55 times as wide
// as high.
[[nodiscard]] QList<QRectF> shareCells(int count, qreal width);

// The control bar's buttons across its width: centred, `gap` apart, 15 below its top.
[[nodiscard]] QList<QRectF> controlButtons(int count, qreal width, qreal gap);

} // namespace call_window_layout

} // namespace app
