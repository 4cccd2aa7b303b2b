#pragma once

#include "engine/plugin_registrar.h"

#include <QString>

namespace platform {

// Registers a plug-in kind whose native side is not on this platform yet: its channel exists and answers
// every call with not-implemented, so callers fail clearly instead of waiting.
void registerUnavailablePlugin(engine::PluginRegistrar& registrar, const QString& channel);

// A plug-in that is linked and registered but never started by the app (the analytics core).
void registerInertPlugin(engine::PluginRegistrar& registrar);

} // namespace platform
