#pragma once

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace engine {

class Engine;

// The app code's entry point, exported with C linkage by the app library under kAppEntrySymbol.
using AppEntry = void (*)(Engine* engine);
inline constexpr const char kAppEntrySymbol[] = "MurvelAppMain";

// Where the engine finds what it runs: everything lives in the folder "data" beside the program.
struct Project {
    QString dataPath;
    QString assetsPath;
    QString icuDataPath;
    QString appLibraryPath;
    QStringList entrypointArguments;

    static Project forProgramFolder(const QString& programFolder);
};

// The engine: runs the app code, hosts its content in one view widget, owns the plug-in registrars and
// the method-channel messenger, and produces frames on request.
class Engine : public QObject {
    Q_OBJECT
public:
    // Loads the app library named by the project. Null, with the reason in *error, when it cannot.
    static std::unique_ptr<Engine> create(const Project& project, QString* error);
    // An engine that runs the given entry instead of loading a library (tests, embedding).
    Engine(Project project, AppEntry entry);
    ~Engine() override;

    // The engine whose app code is running; the app reaches its plug-ins through it.
    static Engine* current();

    const Project& project() const { return m_project; }
    BinaryMessenger& messenger() { return m_messenger; }

    // One registrar per plug-in name, kept until the engine shuts down.
    PluginRegistrar& registrarForPlugin(const QString& name);
    // Names in the order their registrars were first handed out.
    QStringList registrarNames() const { return m_registrarOrder; }

    template <typename T> T* findPlugin() const
    {
        for (const auto& name : m_registrarOrder) {
            for (const auto& plugin : m_registrars.at(name)->plugins()) {
                if (auto* typed = dynamic_cast<T*>(plugin.get())) {
                    return typed;
                }
            }
        }
        return nullptr;
    }

    // The view that hosts the app content; the host window re-parents it.
    QWidget* view() const { return m_view; }
    QWidget* rootWidget() const { return m_root; }
    // The app's content; the view takes ownership and a frame is scheduled.
    void setRootWidget(QWidget* root);

    // Runs the app code's entry point on the next turn of the event loop, after the host has registered
    // its plug-ins.
    void run();

    void runAfterNextFrame(std::function<void()> callback);
    // Forced redraw: produces a frame even when nothing else asks for one.
    void scheduleFrame();
    void reloadSystemFonts();
    bool hasRenderedFrame() const { return m_framesRendered > 0; }

signals:
    void frameRendered();

private:
    void renderFrame();

    Project m_project;
    AppEntry m_entry = nullptr;
    std::unique_ptr<QObject> m_library;
    BinaryMessenger m_messenger;
    std::map<QString, std::unique_ptr<PluginRegistrar>> m_registrars;
    QStringList m_registrarOrder;
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_root;
    std::vector<std::function<void()>> m_afterFrame;
    bool m_frameScheduled = false;
    int m_framesRendered = 0;
};

} // namespace engine
