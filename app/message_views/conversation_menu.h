#pragma once

#include "app/messaging/message_body.h"

#include <QPoint>

#include <functional>

namespace app {

class FloatingPanelController;
class MessageManagementService;

namespace MessageToolController {

// The context menu of a conversation row, at a point of the screen (the menu's bottom-left corner there):
// "cancel_top" when the conversation is pinned, else "in_top", then "pop_delete". Pinning goes through the
// store's topMessageListOperation, deleting through the clear-history confirmation; a choice closes the
// menu. onDismiss runs once the menu has closed, however it closed. The store is the app's one when null.
void showPopMenu(QPoint globalPosition, MessageBodyPtr conversation, std::function<void()> onDismiss,
                 MessageManagementService* store = nullptr);
// The scan page that signs a desktop in ("/scan-qr-code-login").
void jumpToScanPage();
// The one floating layer of these menus.
[[nodiscard]] FloatingPanelController& conversationMenuLayer();

} // namespace MessageToolController

} // namespace app
