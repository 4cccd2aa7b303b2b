/*
 * Plugs the full app's pieces into shared hooks: the UI kit's strategies, the function strategy
 * that registers the remote data source, and the maker of person cards.
 */
#include "app/shell/im_common_strategies.h"

#include "app/chat_screen/chat_dialog_mixin.h"
#include "app/service/usage_tracking.h"
#include "app/shell/pc_person_info_dialogue.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "framework/registry.h"

namespace app {

void ImCommonFunctionStrategy::initBinding() { RemoteDataSourceImpl::registerInstance(framework::Registry::instance()); }

void installCommonStrategies()
{
    installUiKitStrategies();
    // The strategy object is handed over for good; InitialBinding later calls initBinding on the
    // same CommonFuncation instance.
    CommonFuncation::instance().setStrategy(std::make_unique<ImCommonFunctionStrategy>());
    // The conversation pages' person card is the shell's.
    setPersonCardMaker([](const FriendList& record) { return new PcPersonInfoDialogue(record, false); });
}

} // namespace app
