/*
 * Looks up the messenger and view through the engine on every call, and keeps plug-in objects
 * alive for as long as the registrar lives.
 */
#include "engine/plugin_registrar.h"

#include "engine/engine.h"

namespace engine {

PluginRegistrar::PluginRegistrar(Engine& engine, QString name)
    : m_engine(&engine)
    , m_name(std::move(name))
{
}

BinaryMessenger& PluginRegistrar::messenger() const { return m_engine->messenger(); }

QWidget* PluginRegistrar::view() const { return m_engine->view(); }

void PluginRegistrar::addPlugin(std::unique_ptr<Plugin> plugin) { m_plugins.push_back(std::move(plugin)); }

} // namespace engine
