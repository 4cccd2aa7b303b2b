#pragma once

#include "engine/method_channel.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

namespace engine {

class Engine;

// Base of every native plug-in object; the registrar owns it until the engine shuts down.
class Plugin {
public:
    virtual ~Plugin() = default;
};

// Handed out by the engine, one per plug-in name.
class PluginRegistrar {
public:
    PluginRegistrar(Engine& engine, QString name);

    const QString& name() const { return m_name; }
    Engine& engine() const { return *m_engine; }
    BinaryMessenger& messenger() const;
    // The engine's view, the widget that hosts the app content (null before the view exists).
    QWidget* view() const;

    void addPlugin(std::unique_ptr<Plugin> plugin);
    const std::vector<std::unique_ptr<Plugin>>& plugins() const { return m_plugins; }

private:
    Engine* m_engine;
    QString m_name;
    std::vector<std::unique_ptr<Plugin>> m_plugins;
};

} // namespace engine

// The C handle through which plug-in libraries register, as their exported entry points take it.
extern "C" {
typedef struct EngineRegistrar* EngineRegistrarRef;
}

namespace engine {
inline EngineRegistrarRef toHandle(PluginRegistrar& registrar)
{
    return reinterpret_cast<EngineRegistrarRef>(&registrar);
}
inline PluginRegistrar& fromHandle(EngineRegistrarRef handle) { return *reinterpret_cast<PluginRegistrar*>(handle); }
} // namespace engine
