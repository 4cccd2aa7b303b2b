#include "app/top_up/transfer_collection_entry.h"

#include "app/conversation/chat_message_actions.h"
#include "app/conversation/chat_side_controllers.h"
#include "app/top_up/collection_details_controller.h"
#include "app/ui_kit/chat_area_panes.h"
#include "framework/registry.h"
#include "framework/task.h"

namespace app {

void installTransferCollection() {
    MessageActionServices services = messageActionServices();
    services.showTransferCollection = [](ChatMessagePtr message, QString orderId,
                                         MessageBodyPtr conversation) {
        framework::Registry& registry = framework::Registry::instance();
        auto* details = registry.tryFind<CollectionDetailsController>();
        if (!details) {
            details = &registry.put(std::make_unique<CollectionDetailsController>());
        }
        // Only a chat area that exists shows the pane; the controller is there before it asks.
        if (auto* area = registry.tryFind<PcMainChatController>()) {
            area->rightPaneMode.setValue(kChatAreaCollection);
        }
        details->orderId = std::move(orderId);
        details->conversationChannel = conversation ? conversation->sendChannel : QString();
        details->conversation = std::move(conversation);
        details->message = std::move(message);
        framework::startTask(details->getCollectionOrderDetails(),
                             QStringLiteral("getCollectionOrderDetails"));
    };
    setMessageActionServices(std::move(services));
}

} // namespace app
