#include "app/shell/im_common_strategies.h"

#include "app/messaging/message_views/zavezozor_chat_dialog_mixin.h"
#include "app/service/usage_tracking.h"
#include "app/shell/pc_person_info_dialogue.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "framework/registry.h"

namespace app {

void ImCommonFunctionStrategy::initBinding() { RemoteDataSourceImpl::registerInstance(framework::Registry::instance()); }

void installCommonStrategies()
{
    installUiKitStrategies();
    CommonFuncation::instance().setStrategy(std::make_unique<ImCommonFunctionStrategy>());
    // The newer conversation page's person card is the shell's.
    BrChatNewDialogMixin::setPersonCard([](const FriendList& record) { return new PcPersonInfoDialogue(record, false); });
}

} // namespace app
