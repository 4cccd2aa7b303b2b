#pragma once

#include <QString>

namespace app::newer {

// The process-wide keeper of the text-selection toolbar of the newer rows' selectable texts. The rows draw
// their selection themselves and show no toolbar, so there is none to hide: hideToolbar only says so on the
// console. The message menu asks it before it opens.
class ChatTextSelectionController final {
public:
    static constexpr char kNothingToHide[] = "无法隐藏工具栏: editableTextState=false, mounted=null";

    void hideToolbar();
    [[nodiscard]] int hideRequests() const { return m_hideRequests; }

    // The process-wide instance, made at first use.
    [[nodiscard]] static ChatTextSelectionController& instance();
    static void globalHideTextSelectionToolbar();

private:
    int m_hideRequests = 0;
};

} // namespace app::newer
