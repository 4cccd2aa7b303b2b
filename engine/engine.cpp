#include "engine/engine.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLibrary>
#include <QTimer>
#include <QVBoxLayout>

namespace engine {

namespace {
Engine* g_current = nullptr;

// Holds the loaded app library for as long as the engine lives.
class LibraryHolder : public QObject {
public:
    explicit LibraryHolder(const QString& path)
        : library(path)
    {
    }
    QLibrary library;
};
} // namespace

Project Project::forProgramFolder(const QString& programFolder)
{
    Project project;
    project.dataPath = QDir(programFolder).filePath(QStringLiteral("data"));
    const QDir data(project.dataPath);
    project.assetsPath = data.filePath(QStringLiteral("assets"));
    project.icuDataPath = data.filePath(QStringLiteral("icudtl.dat"));
    project.appLibraryPath = data.filePath(QStringLiteral("app.so"));
    return project;
}

std::unique_ptr<Engine> Engine::create(const Project& project, QString* error)
{
    if (!QFileInfo::exists(project.appLibraryPath)) {
        if (error) {
            *error = QStringLiteral("the app code %1 is missing").arg(project.appLibraryPath);
        }
        return nullptr;
    }
    auto holder = std::make_unique<LibraryHolder>(project.appLibraryPath);
    // Its symbols are made global: a library it loads later that uses the app code (the browser pages)
    // finds them there.
    holder->library.setLoadHints(QLibrary::ExportExternalSymbolsHint);
    if (!holder->library.load()) {
        if (error) {
            *error = QStringLiteral("the app code cannot be loaded: %1").arg(holder->library.errorString());
        }
        return nullptr;
    }
    auto entry = reinterpret_cast<AppEntry>(holder->library.resolve(kAppEntrySymbol));
    if (!entry) {
        if (error) {
            *error = QStringLiteral("the app code %1 has no entry point %2")
                         .arg(project.appLibraryPath, QLatin1String(kAppEntrySymbol));
        }
        return nullptr;
    }
    auto result = std::make_unique<Engine>(project, entry);
    result->m_library = std::move(holder);
    return result;
}

Engine::Engine(Project project, AppEntry entry)
    : m_project(std::move(project))
    , m_entry(entry)
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("engineView"));
    view->setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_view = view;
    g_current = this;
}

Engine::~Engine()
{
    // Plug-ins go before the view they may refer to; the library is unloaded last.
    m_registrars.clear();
    delete m_view.data();
    if (g_current == this) {
        g_current = nullptr;
    }
}

Engine* Engine::current() { return g_current; }

PluginRegistrar& Engine::registrarForPlugin(const QString& name)
{
    auto it = m_registrars.find(name);
    if (it == m_registrars.end()) {
        it = m_registrars.emplace(name, std::make_unique<PluginRegistrar>(*this, name)).first;
        m_registrarOrder.append(name);
    }
    return *it->second;
}

void Engine::setRootWidget(QWidget* root)
{
    if (m_root == root || !m_view) {
        return;
    }
    delete m_root.data();
    m_root = root;
    if (root) {
        m_view->layout()->addWidget(root);
    }
    scheduleFrame();
}

void Engine::run()
{
    QTimer::singleShot(0, this, [this] {
        if (m_entry) {
            m_entry(this);
        }
    });
}

void Engine::runAfterNextFrame(std::function<void()> callback)
{
    m_afterFrame.push_back(std::move(callback));
    scheduleFrame();
}

void Engine::scheduleFrame()
{
    if (m_frameScheduled) {
        return;
    }
    m_frameScheduled = true;
    QTimer::singleShot(0, this, &Engine::renderFrame);
}

void Engine::renderFrame()
{
    m_frameScheduled = false;
    // Without app content there is nothing to draw: the frame comes once the app sets its root.
    if (!m_view || !m_root) {
        return;
    }
    if (m_view->isVisible()) {
        m_view->repaint();
    } else {
        // Rendering off screen lays out and paints the whole tree, as the first frame before showing.
        (void)m_view->grab();
    }
    ++m_framesRendered;
    emit frameRendered();
    auto callbacks = std::exchange(m_afterFrame, {});
    for (auto& callback : callbacks) {
        callback();
    }
}

void Engine::reloadSystemFonts()
{
    // Qt follows system font changes itself; a repaint picks up the new metrics.
    scheduleFrame();
}

} // namespace engine
