#pragma once

#include <QtGlobal>

#include <functional>
#include <vector>

namespace app {

// What the conversation controller needs of the windowed message list of the conversation page: item 0 is
// the newest message, higher indexes are older. The page's list implements both; until it is shown the
// controller holds the idle forms below, which scroll nowhere and lay out nothing.

// Scrolls the list to an item with an animation of the given length.
class ItemScrollController {
public:
    virtual ~ItemScrollController() = default;
    virtual void scrollTo(int index, int durationMs) { (void)index, (void)durationMs; }
};

// One item on screen: its index and its edges as fractions of the viewport measured from the list's
// leading edge (the bottom): 0 is the bottom edge, 1 the top; and the time token of its entry, 0 when the list
// does not say.
struct ItemPosition {
    int index = 0;
    double itemLeadingEdge = 0;
    double itemTrailingEdge = 0;
    qint64 timeToken = 0;
    bool operator==(const ItemPosition&) const = default;
};

// The indexes of the items laid out now, in any order.
class ItemPositionsListener {
public:
    virtual ~ItemPositionsListener() = default;
    [[nodiscard]] virtual std::vector<int> itemPositions() const { return {}; }
    // The same items with their edges, in the order the list reports them (newest first).
    [[nodiscard]] virtual std::vector<ItemPosition> itemPositionsWithEdges() const {
        std::vector<ItemPosition> positions;
        for (const int index : itemPositions()) {
            positions.push_back({index, 0, 0});
        }
        return positions;
    }
    // Called whenever the items on screen move; one watcher, replaced by the next.
    virtual void setPositionsChanged(std::function<void()> changed) { (void)changed; }
    // Brings the items up to the conversation's list before a position pass reads them (a list may follow
    // the conversation a turn later).
    virtual void settle() {}
};

// The bottom panels of the input in the newer layout, in this order.
enum class PanelType { none, keyboard, emoji, tool, commonPhrases };

} // namespace app
