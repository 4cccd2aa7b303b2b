/*
 * Holds the installed pane and the one set of hooks that the whole process shares.
 */
#include "app/messaging/chat_pane_link.h"

namespace app {

namespace {

ChatPaneLink* gPane = nullptr;

} // namespace

ChatPaneLink* chatPane() { return gPane; }
void setChatPane(ChatPaneLink* pane) { gPane = pane; }

ChatAreaHooks& chatAreaHooks()
{
    static ChatAreaHooks hooks;
    return hooks;
}

} // namespace app
