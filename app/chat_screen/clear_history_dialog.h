#pragma once

#include "app/messaging/message_body.h"
#include "app/ui_kit/overlay_host.h"

namespace app {

class MessageManagementService;

// The pop-up that clears a conversation's history: "clear_chat_record" with "clean_history_success",
// "sure" runs the store's clearMessages, "cancel" only closes it.
namespace DeleteMessageDialog {
OverlayHost::Id clearHistoryMessage(MessageManagementService& store, MessageBodyPtr conversation);
}

} // namespace app
