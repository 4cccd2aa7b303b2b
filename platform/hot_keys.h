#pragma once

#include "engine/plugin_registrar.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QString>

#include <functional>

namespace platform {

// Keyboard shortcuts of this application's own windows (not system-wide): a key with its modifiers runs
// a handler when it goes down or when it comes up. Qt's shortcuts fire on press only, so the keys are
// watched by an application event filter; auto-repeated presses are ignored.
class HotKeys final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    // The one set of the process; it starts watching the application's key events on first use.
    static HotKeys& instance();

    // A fresh identifier for a registration.
    [[nodiscard]] static QString newId();
    // Registers (or replaces) the key under id. The modifiers are matched exactly (keypad ignored).
    void registerKey(const QString& id, int key, Qt::KeyboardModifiers modifiers, Handler onKeyDown,
                     Handler onKeyUp = {});
    void unregisterKey(const QString& id);
    void unregisterAll();
    [[nodiscard]] bool isRegistered(const QString& id) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HotKeys();
    struct Entry {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        Handler onKeyDown;
        Handler onKeyUp;
    };
    QHash<QString, Entry> m_keys;
    // One key event reaches the filter once for each widget it propagates to; it is handled once.
    const QEvent* m_lastEvent = nullptr;
    int m_lastType = 0;
    QPointer<QWidget> m_lastWidget;
};

// The native side of the channel "hot_key": "unregister" {"id"}, "unregisterAll" and "isRegistered"
// {"id"} over the process's set. Keys are registered with their handlers through HotKeys itself, since
// a handler does not cross the channel.
void registerHotKeyPlugin(engine::PluginRegistrar& registrar);

} // namespace platform
