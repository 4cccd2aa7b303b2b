#include "app/chat_screen/clear_history_dialog.h"

#include "app/core/translation_service.h"
#include "app/messaging/message_management_service.h"
#include "app/ui_kit/dialogs.h"
#include "framework/task.h"
#include "framework/translations.h"

namespace app::DeleteMessageDialog {

OverlayHost::Id clearHistoryMessage(MessageManagementService& store, MessageBodyPtr conversation) {
    auto shown = std::make_shared<OverlayHost::Id>();
    *shown = showMyPopUp(text("sure"), text("cancel"), text("clear_chat_record"), text("clean_history_success"),
                         [&store, conversation, shown] {
                             if (OverlayHost* host = OverlayHost::current()) {
                                 host->dismissId(*shown);
                             }
                             if (conversation) {
                                 framework::startTask(store.clearMessages(conversation),
                                                      QStringLiteral("clearMessages"));
                             }
                         });
    return *shown;
}

} // namespace app::DeleteMessageDialog
