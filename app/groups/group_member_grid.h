#pragma once

namespace app {

// The rules of the desktop group panel's member grid, kept apart from the widgets. n is the number of loaded
// members; the collapsed grid holds at most 12 tiles, members first, then the add and remove tiles.
namespace GroupMemberGrid {

inline constexpr int kCollapsedTiles = 12;

// Who looks at the grid: an owner or administrator (add and remove tiles), an ordinary member of a group that
// lets members invite (add tile), any other member (no action tile).
enum class Viewer { privileged, inviting, member };
enum class Tile { member, add, remove };

[[nodiscard]] constexpr int actionTiles(Viewer viewer) {
    return viewer == Viewer::privileged ? 2 : viewer == Viewer::inviting ? 1 : 0;
}

// The collapsed grid leaves members or action tiles out.
[[nodiscard]] constexpr bool isShowMore(int n, Viewer viewer) {
    return n + actionTiles(viewer) > kCollapsedTiles;
}

[[nodiscard]] constexpr int imageLength(int n, Viewer viewer, bool expanded) {
    const int all = n + actionTiles(viewer);
    return expanded || all <= kCollapsedTiles ? all : kCollapsedTiles;
}

// Tile index is member index below n, the add tile at n and the remove tile at n + 1.
[[nodiscard]] constexpr Tile tileAt(int index, int n) {
    return index < n ? Tile::member : index == n ? Tile::add : Tile::remove;
}

} // namespace GroupMemberGrid

} // namespace app
