/*
 * Asks the registry first and puts a controller in only when none exists, so repeated calls change
 * nothing.
 */
#include "app/ui_kit/theme_controller.h"

#include "framework/registry.h"

#include <memory>

namespace app {

void ThemeController::registerOnce()
{
    auto& registry = framework::Registry::instance();
    if (!registry.isRegistered<ThemeController>()) {
        registry.put(std::make_unique<ThemeController>(), {}, true);
    }
}

} // namespace app
