/*
 * Keeps the application's windows by id, each with its window manager, and passes method calls
 * between them. A secondary window comes from the installed root factory, so that factory has to
 * be set before the first createWindow(); its entry and handler go away when the window is
 * destroyed. The main window sits in the same table under a fixed id but is owned elsewhere. Calls
 * between windows are coroutines that look up the target's handler on a later turn of the event
 * loop.
 */
#include "platform/multi_window.h"

#include "engine/method_channel.h"
#include "platform/window_manager.h"

#include <QCoroTimer>
#include <QTimer>

#include <chrono>

namespace platform {

MultiWindow& MultiWindow::instance()
{
    static MultiWindow family;
    return family;
}

void MultiWindow::setRootFactory(RootFactory factory) { m_factory = std::move(factory); }

qint64 MultiWindow::createWindow(const QString& argumentsJson)
{
    if (!m_factory) {
        throw MultiWindowError("no secondary windows can be opened: no root factory is installed");
    }
    // The id is used up before the factory runs, so a factory that throws leaves a gap in the
    // numbering.
    const qint64 id = m_nextId++;
    QWidget* root = m_factory(id, argumentsJson);
    // Without a parent the widget is a window of its own, and no other widget deletes it.
    root->setParent(nullptr);
    // Closing then deletes the window, which triggers the destroyed handler below; without this a
    // closed window would keep its entry.
    root->setAttribute(Qt::WA_DeleteOnClose);
    Entry entry;
    entry.window = root;
    entry.manager = std::make_unique<WindowManager>(root);
    m_windows[id] = std::move(entry);
    // The entry and the handler are removed before windowClosed is emitted, so receivers already
    // find the id unknown.
    connect(root, &QObject::destroyed, this, [this, id] {
        m_windows.erase(id);
        m_handlers.remove(id);
        emit windowClosed(id);
    });
    return id;
}

QWidget* MultiWindow::window(qint64 windowId) const
{
    const auto it = m_windows.find(windowId);
    return it == m_windows.end() ? nullptr : it->second.window.data();
}

// The manager belongs to the table entry, so the pointer must not be kept past the window's
// closing or a reset().
WindowManager* MultiWindow::windowManager(qint64 windowId) const
{
    const auto it = m_windows.find(windowId);
    return it == m_windows.end() ? nullptr : it->second.manager.get();
}

// No destroyed handler is attached here, so this entry stays until reset() or the next call
// replaces it.
void MultiWindow::setMainWindow(QWidget* window)
{
    Entry entry;
    entry.window = window;
    entry.manager = std::make_unique<WindowManager>(window);
    m_windows[kMainWindowId] = std::move(entry);
}

QList<qint64> MultiWindow::windowIds() const
{
    QList<qint64> ids;
    for (const auto& [id, entry] : m_windows) {
        if (entry.window) {
            ids.append(id);
        }
    }
    return ids;
}

void MultiWindow::setMethodHandler(qint64 windowId, Handler handler)
{
    if (handler) {
        // Held by shared_ptr so that a call in progress keeps its handler alive when the handler
        // is replaced or removed meanwhile.
        m_handlers.insert(windowId, std::make_shared<Handler>(std::move(handler)));
    } else {
        m_handlers.remove(windowId);
    }
}

bool MultiWindow::hasMethodHandler(qint64 windowId) const { return m_handlers.contains(windowId); }

// Method and arguments are taken by value because the coroutine outlives the caller's expression
// across its suspensions.
QCoro::Task<QVariant> MultiWindow::invokeMethod(qint64 fromWindowId, qint64 targetWindowId, QString method,
                                                QVariant arguments)
{
    // Queued, as across a window boundary: the caller never re-enters its own handler.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // Looked up after the pause, so a target that closed in between ends in the error below, which
    // reaches whoever awaits the task.
    const std::shared_ptr<Handler> handler = m_handlers.value(targetWindowId);
    if (!handler) {
        throw MultiWindowError(QStringLiteral("window %1 has no method handler for \"%2\"")
                                   .arg(targetWindowId)
                                   .arg(method)
                                   .toStdString());
    }
    co_return co_await (*handler)(method, arguments, fromWindowId);
}

void MultiWindow::reset()
{
    for (auto& [id, entry] : m_windows) {
        if (entry.window && id != kMainWindowId) {
            // Disconnected first, because the destroyed handler would erase from the table this
            // loop is walking. As a result, reset() emits no windowClosed.
            entry.window->disconnect(this);
            delete entry.window.data();
        }
    }
    m_windows.clear();
    m_handlers.clear();
    m_nextId = 1;
}

namespace {
class MultiWindowChannelPlugin final : public engine::Plugin {};
} // namespace

void registerMultiWindowPlugin(engine::PluginRegistrar& registrar)
{
    if (QWidget* view = registrar.view()) {
        // The view may be nested inside other widgets; window() gives the top-level one around it.
        MultiWindow::instance().setMainWindow(view->window());
    }
    engine::MethodChannel(registrar.messenger(), QStringLiteral("multi_window"))
        .setMethodCallHandler([](const engine::MethodCall& call, engine::MethodResult result) {
            MultiWindow& family = MultiWindow::instance();
            if (call.method == QLatin1String("createWindow")) {
                // A missing root factory is reported by an exception, which is turned into an
                // error answer here rather than leaving the channel's handler.
                try {
                    const qint64 id = family.createWindow(call.arguments.toString());
                    result.success(id);
                } catch (const std::exception& error) {
                    result.error(QStringLiteral("createWindow"), QString::fromUtf8(error.what()));
                }
            } else if (call.method == QLatin1String("getAllSubWindowIds")) {
                QVariantList ids;
                for (qint64 id : family.windowIds()) {
                    if (id != MultiWindow::kMainWindowId) {
                        ids.append(id);
                    }
                }
                result.success(ids);
            } else {
                result.notImplemented();
            }
        });
    registrar.addPlugin(std::make_unique<MultiWindowChannelPlugin>());
}

} // namespace platform
