#include "app/shell/im_common_strategies.h"

#include "app/service/usage_tracking.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "framework/registry.h"

namespace app {

void ImCommonFunctionStrategy::initBinding() { RemoteDataSourceImpl::registerInstance(framework::Registry::instance()); }

void installCommonStrategies()
{
    installUiKitStrategies();
    CommonFuncation::instance().setStrategy(std::make_unique<ImCommonFunctionStrategy>());
}

} // namespace app
