#pragma once

#include "app/core/common_dialog.h"

namespace app {

// The main app's own registrations: the remote data source under the tag "RemoteDataSource".
class ImCommonFunctionStrategy : public CommonFuncationStrategy {
public:
    void initBinding() override;
};

// Installs the UI kit's dialog strategy and notices and the function strategy (the full app only).
void installCommonStrategies();

} // namespace app
