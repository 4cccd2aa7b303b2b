/*
 * Turns show-events from the conversation logic into dialogs for one page. The constructor calls
 * initState(), which puts one subscription per event type on the shared event bus and keeps them
 * in a list; dispose() cancels them and empties that list. An event passes the route check on the
 * page first, and only then reaches its opener. Both calls can be repeated, because initState()
 * starts by disposing what an earlier call left.
 */
#include "app/message_views/zavezozor_chat_dialog_mixin.h"

#include "app/chat_screen/chat_dialog_mixin.h"
#include "app/chat_screen/message_menu.h"
#include "app/chat_screen/pc_transpond_view.h"
#include "app/chat_screen/pc_user_info_widget.h"
#include "app/contacts/contacts_search_controller.h"
#include "app/conversation/chat_message_actions.h"
#include "app/conversation/chat_show_events.h"
#include "app/ui_kit/focus_node.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/send_image_dialog.h"
#include "app/ui_kit/toasts.h"
#include "framework/registry.h"

namespace app {

namespace {

void showForward(const ShowPcTranspondViewEvent& event) {
    framework::Registry& registry = framework::Registry::instance();
    ContactsSearchController* search = registry.tryFind<ContactsSearchController>();
    if (!search) {
        // Reuses a registered search controller and registers one only when none is found, so
        // repeated forwards do not stack up controllers.
        search = &registry.put(std::make_unique<ContactsSearchController>());
    }
    // A fresh focus node is set before the dialog is opened, so the dialog finds the new one and
    // not the node of an earlier opening.
    search->focusNode.setValue(std::make_shared<FocusNode>());
    // Closing by any way (its buttons or a click outside) removes its controller and ends the search.
    showPcForwardDialog(event.messages);
}

} // namespace

BrChatNewDialogMixin::BrChatNewDialogMixin(QWidget* page)
    : QObject(page)
    , m_page(page) {
    initState();
}

BrChatNewDialogMixin::~BrChatNewDialogMixin() {
    dispose();
}

void BrChatNewDialogMixin::initState() {
    dispose();
    IMEventBus& bus = IMEventBus::instance();
    // The event type cannot be deduced from a plain lambda argument, so the calls below name it
    // explicitly through operator().
    const auto on = [this, &bus]<typename Event>(std::function<void(const Event&)> open) {
        m_subscriptions.push_back(bus.on<Event>(
            [this, open = std::move(open)](const Event& event) {
                // Tested when the event arrives and not at subscription, because the current route
                // changes while the subscriptions stay alive.
                if (hostIsCurrentRoute(m_page)) {
                    open(event);
                }
            },
            this));
    };
    on.operator()<ShowSendImageDialogEvent>([](const ShowSendImageDialogEvent& event) {
        SendFileConversation conversation;
        // An event without a message body still opens the dialog, with a default conversation.
        if (event.messageBody) {
            conversation.name = event.messageBody->messageBodyName();
            conversation.isGroup = event.messageBody->isGroup;
        }
        sendImageDialog(conversation, event.imagePath, event.onSend);
    });
    on.operator()<ShowPcPersonInfoDialogueEvent>(openPersonCard);
    on.operator()<ShowSendFileDialogEvent>(openSendFileDialog);
    on.operator()<ShowReceiveFileDialogEvent>(openReceiveFileDialog);
    on.operator()<ShowPcTranspondViewEvent>(showForward);
    on.operator()<ShowSnackBarEvent>([](const ShowSnackBarEvent& event) { showSnackBar(event.text); });
    on.operator()<ShowChatMenuDialogEvent>(
        [](const ShowChatMenuDialogEvent& event) { MessageMenu::showChatMenuDialogPc(event); });
    on.operator()<ShowGroupMemberInfoDetailEvent>(
        [](const ShowGroupMemberInfoDetailEvent& event) { PCUserInfoWidget::show(event.friend_); });
}

void BrChatNewDialogMixin::dispose() {
    for (IMEventSubscription& subscription : m_subscriptions) {
        // Caught per subscription, since the destructor runs this loop too and an exception
        // leaving a destructor would end the program.
        try {
            subscription.cancel();
        } catch (...) {
            // A hold that cannot be given up any more is gone already; the rest are still given up.
        }
    }
    m_subscriptions.clear();
}

} // namespace app
