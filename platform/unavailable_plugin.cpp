/*
 * Registers plug-ins without behaviour: both functions hand the registrar an empty object, and
 * only the first also sets up a channel, whose handler captures nothing and so depends on no
 * plug-in's lifetime.
 */
#include "platform/unavailable_plugin.h"

namespace platform {

namespace {
class UnavailablePlugin : public engine::Plugin {};
} // namespace

void registerUnavailablePlugin(engine::PluginRegistrar& registrar, const QString& channel)
{
    engine::MethodChannel(registrar.messenger(), channel)
        .setMethodCallHandler([](const engine::MethodCall&, engine::MethodResult result) { result.notImplemented(); });
    registrar.addPlugin(std::make_unique<UnavailablePlugin>());
}

void registerInertPlugin(engine::PluginRegistrar& registrar) { registrar.addPlugin(std::make_unique<UnavailablePlugin>()); }

} // namespace platform
