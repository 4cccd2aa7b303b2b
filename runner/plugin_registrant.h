#pragma once

#include "engine/engine.h"

#include <QString>

#include <array>

namespace runner {

struct PluginRegistration {
    const char* name;    // the registrar's plug-in name
    const char* channel; // the kind's method channel; null for a plug-in without one
};

// Every native plug-in of the program, in the order they are registered.
extern const std::array<PluginRegistration, 26> kPluginRegistrations;

// Registers all plug-ins on the engine, each with the registrar for its own name, in table order.
void RegisterPlugins(engine::Engine& engine);

} // namespace runner
