#pragma once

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

// The indexes of the items laid out now, in any order.
class ItemPositionsListener {
public:
    virtual ~ItemPositionsListener() = default;
    [[nodiscard]] virtual std::vector<int> itemPositions() const { return {}; }
};

// The bottom panels of the input in the newer layout, in this order.
enum class PanelType { none, keyboard, emoji, tool, commonPhrases };

} // namespace app
