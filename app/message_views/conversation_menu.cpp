/*
 * Opens the context menu of a conversation and starts the action chosen in it. One shared floating
 * layer carries the menu, so opening a menu closes the one before, and the dismissal callback
 * hangs on that layer's shown state. A separate helper sends the navigator to the scan page.
 */
#include "app/message_views/conversation_menu.h"

#include "app/chat_screen/clear_history_dialog.h"
#include "app/messaging/message_management_service.h"
#include "app/ui_kit/message_menus.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/navigator.h"
#include "framework/task.h"

#include <cmath>

namespace app::MessageToolController {

FloatingPanelController& conversationMenuLayer() {
    static FloatingPanelController layer;
    return layer;
}

void jumpToScanPage() {
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->tryOpen(QStringLiteral("/scan-qr-code-login"));
    }
}

void showPopMenu(QPoint globalPosition, MessageBodyPtr conversation, std::function<void()> onDismiss,
                 MessageManagementService* store) {
    if (!conversation) {
        return;
    }
    MessageManagementService* conversations = store ? store : &MessageManagementService::instance();
    const QList<ChatMenu> actions{conversation->isTop ? ChatMenu::inTop : ChatMenu::top, ChatMenu::delete_};
    FloatingPanelController& layer = conversationMenuLayer();
    // The menu shown before this one closes first and hears its own dismissal.
    layer.hide();
    auto* menu = PCChatMenuView::list(actions, [conversation, conversations](ChatMenu action) {
        conversationMenuLayer().hide();
        if (action == ChatMenu::delete_) {
            DeleteMessageDialog::clearHistoryMessage(*conversations, conversation);
        } else {
            framework::startTask(conversations->topMessageListOperation(conversation),
                                 QStringLiteral("topMessageListOperation"));
        }
    });
    // Anchored by its bottom-left corner at the pointer.
    const int height = static_cast<int>(std::ceil(PCChatMenuView::listBoxHeight(int(actions.size()))));
    // Set after the hide() above; set earlier, the old menu's closing would run this menu's
    // callback instead of its own.
    layer.setShownListener([dismiss = std::move(onDismiss)](bool shown) {
        if (!shown && dismiss) {
            dismiss();
        }
    });
    // The layer takes a top-left corner, so the height comes off: pointer (300, 500) and height 80
    // give (300, 420).
    layer.show(menu, globalPosition - QPoint(0, height));
}

} // namespace app::MessageToolController
