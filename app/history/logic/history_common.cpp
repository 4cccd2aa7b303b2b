#include "app/history/logic/history_common.h"

#include "app/conversation/chat_message_actions.h"
#include "app/conversation/chat_new_controller.h"
#include "app/core/common_dialog.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/task.h"

namespace app {

void locateInChat(QPointer<ChatNewController> chat, const ChatMessagePtr& message) {
    if (!chat || !message) {
        return;
    }
    if (OverlayHost* host = OverlayHost::current()) {
        host->dismissAll();
    }
    framework::startTask(
        [](QPointer<ChatNewController> owner, qint64 key) -> QCoro::Task<> {
            if (owner) {
                auto toggling = ChatMessageActions::pcShowGroupChatManagerView(*owner);
                co_await toggling;
            }
            if (owner) {
                ChatMessageActions::jumpToReplyMessage(*owner, key);
            }
        }(chat, message->timetoken),
        QStringLiteral("historyLocate"));
}

void openHistoryMenu(HistoryMenuHandle& handle, const QList<ChatMenu>& actions, QPoint global,
                     std::function<void(ChatMenu)> onChoice, bool extendLeft) {
    OverlayHost* host = OverlayHost::current();
    if (!host || actions.isEmpty()) {
        return;
    }
    PCChatMenuView* menu = PCChatMenuView::grid(actions, [onChoice](ChatMenu action) { onChoice(action); });
    handle.isOpen.setValue(true);
    const OverlayHost::Id id =
        host->showPanelAt(menu, global, [&handle] { handle.isOpen.setValue(false); }, extendLeft);
    handle.hide = [host, id] { host->dismissId(id); };
}

void forwardInDialog(const ChatMessage& message) {
    if (CommonDialog::instance().hasStrategy()) {
        CommonDialog::instance().showForwardingChatMsg(*message.map);
    }
}

} // namespace app
