#include "app/shell/initial_binding.h"

#include "app/core/common_dialog.h"
#include "app/service/http/repository_impl.h"
#include "app/service/usage_tracking.h"
#include "framework/registry.h"

namespace app {

void InitialBinding::dependencies()
{
    framework::Registry& registry = framework::Registry::instance();
    // A repository handed in earlier (tests, a secondary window) stays: the registry keeps the first.
    if (!registry.isRegistered<RepositoryImpl>(QString::fromLatin1(Repository::kTag))) {
        RepositoryImpl::registerInstance(registry);
    }
    // The application log's batches go out through the repository from here on.
    if (!registry.isRegistered<LogReporter>(QStringLiteral("Repository"))) {
        registerLogReporter(registry, registry.find<RepositoryImpl>(QString::fromLatin1(Repository::kTag)));
    }
    CommonFuncation::instance().initBinding();
}

} // namespace app
