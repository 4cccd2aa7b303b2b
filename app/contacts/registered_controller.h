#pragma once

#include "framework/registry.h"

#include <memory>

namespace app {

// The registered controller of the type, else a new one registered now.
template <typename T> T& registeredOrNewController() {
    framework::Registry& registry = framework::Registry::instance();
    if (T* found = registry.tryFind<T>()) {
        return *found;
    }
    return registry.put<T>(std::make_unique<T>());
}

} // namespace app
