/*
 * Runs handlers for key presses and releases in the application's own widgets. One process-wide
 * set holds the registrations by id, and an application event filter compares each key event with
 * them, skipping repeats and the same event on its way up to parent widgets. The filter consumes
 * nothing, so widgets still get their keys. Over the channel "hot_key" registrations can be
 * removed and queried, but not added.
 */
#include "platform/hot_keys.h"

#include "engine/method_channel.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QUuid>
#include <QWidget>

#include <memory>

namespace platform {

namespace {

// Applied both to the registered modifiers and to those of the event, so Ctrl+5 also matches the 5
// on the keypad, while Ctrl+Shift+5 does not.
constexpr Qt::KeyboardModifiers kCompared =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The registrar's plug-in: the channel's registrations forward to the process's set.
class HotKeyChannelPlugin final : public engine::Plugin {};

} // namespace

HotKeys& HotKeys::instance() {
    // Never deleted, so no destructor runs at process exit, after the application object may be
    // gone.
    static HotKeys* keys = new HotKeys;
    return *keys;
}

HotKeys::HotKeys() {
    // This runs once, on the first use of instance(), so the application object must exist by
    // then; otherwise no filter is installed.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        // Releases the handlers, and whatever they captured, together with the application.
        connect(app, &QObject::destroyed, this, [this] { m_keys.clear(); });
    }
}

QString HotKeys::newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void HotKeys::registerKey(const QString& id, int key, Qt::KeyboardModifiers modifiers, Handler onKeyDown,
                          Handler onKeyUp) {
    // The same id replaces its entry, but two ids may hold the same key, and then both handlers
    // run.
    m_keys.insert(id, Entry{key, modifiers & kCompared, std::move(onKeyDown), std::move(onKeyUp)});
}

void HotKeys::unregisterKey(const QString& id) {
    m_keys.remove(id);
}

void HotKeys::unregisterAll() {
    m_keys.clear();
}

bool HotKeys::isRegistered(const QString& id) const {
    return m_keys.contains(id);
}

bool HotKeys::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Qt also delivers a key event to the native window object before the widget, so only widgets
    // count; otherwise one press would be seen twice.
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || m_keys.isEmpty() ||
        !watched->isWidgetType()) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat()) {
        return false;
    }
    // The same event reaching a parent of the widget that had it is its propagation, not a new key.
    auto* widget = static_cast<QWidget*>(watched);
    if (event == m_lastEvent && int(type) == m_lastType && m_lastWidget && widget != m_lastWidget &&
        widget->isAncestorOf(m_lastWidget)) {
        // Moves up with the event, so that the next parent is compared with this one. With a line
        // edit in a dialog, the line edit's turn runs the handlers and the dialog's turn ends
        // here.
        m_lastWidget = widget;
        return false;
    }
    m_lastEvent = event;
    m_lastType = int(type);
    m_lastWidget = widget;
    // A handler may register or unregister keys: the matching ones are collected first.
    std::vector<Handler> run;
    for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it) {
        if (it->key == key->key() && it->modifiers == (key->modifiers() & kCompared)) {
            const Handler& handler = type == QEvent::KeyPress ? it->onKeyDown : it->onKeyUp;
            if (handler) {
                run.push_back(handler);
            }
        }
    }
    // These are copies, so a handler that unregisters another does not stop one already collected.
    for (const Handler& handler : run) {
        handler();
    }
    return false;
}

void registerHotKeyPlugin(engine::PluginRegistrar& registrar) {
    engine::MethodChannel(registrar.messenger(), QStringLiteral("hot_key"))
        .setMethodCallHandler([](const engine::MethodCall& call, engine::MethodResult result) {
            HotKeys& keys = HotKeys::instance();
            const QVariantMap arguments = call.arguments.toMap();
            const QString id = arguments.value(QStringLiteral("id")).toString();
            if (call.method == QLatin1String("unregister")) {
                keys.unregisterKey(id);
                result.success(QVariant());
            } else if (call.method == QLatin1String("unregisterAll")) {
                keys.unregisterAll();
                result.success(QVariant());
            } else if (call.method == QLatin1String("isRegistered")) {
                result.success(keys.isRegistered(id));
            } else {
                result.notImplemented();
            }
        });
    registrar.addPlugin(std::make_unique<HotKeyChannelPlugin>());
}

} // namespace platform
