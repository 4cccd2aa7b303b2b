#pragma once

#include "engine/plugin_registrar.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <stdexcept>

namespace platform {

class WindowManager;

// A method call that could not be delivered or answered: no such window, or no handler in it.
class MultiWindowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The program's top-level windows as one family: the main window is window 0, every other one is opened here
// with its JSON arguments and gets the next id. Windows call each other by method name; a call is delivered on a
// later turn of the event loop to the target's one handler, which learns the caller's id and answers. Every
// window lives in this process: nothing listens outside it.
class MultiWindow final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMainWindowId = 0;

    // Builds a secondary window's root page from its id and its JSON arguments (installed by the shell).
    using RootFactory = std::function<QWidget*(qint64 windowId, const QString& argumentsJson)>;
    // Answers one call: the method's name, its arguments and the caller's window id.
    using Handler = std::function<QCoro::Task<QVariant>(QString method, QVariant arguments, qint64 fromWindowId)>;

    static MultiWindow& instance();

    void setRootFactory(RootFactory factory);
    // Opens a top-level window with the factory's root and answers its id; throws MultiWindowError without a
    // factory (the root factory's own exceptions pass through, and no window is left behind).
    qint64 createWindow(const QString& argumentsJson);
    // The top-level window of an id (window 0 once the main window told its widget), null when there is none.
    QWidget* window(qint64 windowId) const;
    WindowManager* windowManager(qint64 windowId) const;
    void setMainWindow(QWidget* window);
    QList<qint64> windowIds() const;

    // The one handler of a window; an empty one removes it.
    void setMethodHandler(qint64 windowId, Handler handler);
    bool hasMethodHandler(qint64 windowId) const;
    // Completes with the target's answer; throws MultiWindowError when the target has no handler by the time
    // the call is delivered.
    QCoro::Task<QVariant> invokeMethod(qint64 fromWindowId, qint64 targetWindowId, QString method,
                                       QVariant arguments = {});

    // Forgets every window and handler (tests).
    void reset();

signals:
    void windowClosed(qint64 windowId);

private:
    struct Entry {
        QPointer<QWidget> window;
        std::unique_ptr<WindowManager> manager;
    };

    RootFactory m_factory;
    qint64 m_nextId = 1;
    std::map<qint64, Entry> m_windows;
    QHash<qint64, std::shared_ptr<Handler>> m_handlers;
};

// The "multi_window" channel over the family: "createWindow" (the JSON arguments as text; answers the new
// id, or an error when no window can be opened) and "getAllSubWindowIds". The main window is the registrar's
// view's window.
void registerMultiWindowPlugin(engine::PluginRegistrar& registrar);

} // namespace platform
