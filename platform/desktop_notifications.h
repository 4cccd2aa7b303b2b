#pragma once

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace platform {

// Desktop notifications through the freedesktop notification service on the session bus. Without the
// service the text goes to a tray message, which offers no actions.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    struct Action {
        QString key;
        QString label;
    };
    using ActionHandler = std::function<void(const QString& actionKey)>;
    using Fallback = std::function<void(const QString& title, const QString& body)>;

    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(),
                                  QObject* parent = nullptr);
    ~DesktopNotifications() override;

    // Shows one notification; the handler hears the key of the action the user chose (at most once).
    // Title and body are plain text.
    void show(const QString& title, const QString& body, const QList<Action>& actions = {},
              ActionHandler onAction = {});

    // Where a notification goes when the service is not there; a tray message when unset.
    void setFallback(Fallback fallback) { m_fallback = std::move(fallback); }

    // Plain text made safe for the service's body markup.
    [[nodiscard]] static QString escapeMarkup(const QString& text);

    // The name the notifications are shown under ("IM").
    static constexpr const char* kAppName = "IM";
    // The desktop entry every notification names (its "desktop-entry" hint): the file of that name in the
    // user's applications folder, written when missing so that the desktop can name and group the program.
    static constexpr const char* kDesktopEntry = "murvel";
    // Writes the desktop entry when it is missing; false when it cannot be written.
    static bool ensureDesktopEntry();
    // The file of the desktop entry in the user's applications folder.
    [[nodiscard]] static QString desktopEntryFile();

    // Hands the callback, on a later turn, whether a notification service answers on the bus.
    static void askServiceAnswers(QDBusConnection bus, std::function<void(bool answers)> answer);

signals:
    // The service took a notification and gave it this id.
    void notified(quint32 id);
    // A notification went to the fallback.
    void fellBack();

private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onClosed(uint id, uint reason);

private:
    struct Pending {
        QString title;
        QString body;
        QList<Action> actions;
        ActionHandler onAction;
    };
    void notify(const Pending& notice);
    void fallBack(const Pending& notice);

    QDBusConnection m_bus;
    // The service's capabilities once asked; none until the first answer.
    std::optional<QStringList> m_capabilities;
    QHash<quint32, ActionHandler> m_handlers;
    Fallback m_fallback;
};

// The native side of the method channel "im_notification": the message-not-sent notification with its
// resend action. The user's choice goes back to the app's receiver as "onNotificationAction" (resend) or
// "onChatNotification" (a click on the notification).
class ImNotificationPlugin final : public QObject, public engine::Plugin {
    Q_OBJECT
public:
    static constexpr const char* kChannel = "im_notification";
    static constexpr const char* kResendAction = "RESEND_ACTION";
    static constexpr const char* kDefaultAction = "default";

    ImNotificationPlugin(engine::BinaryMessenger& messenger, DesktopNotifications* notifications);
    ~ImNotificationPlugin() override;

    // The app's receiver of the calls this side makes; one at a time, a later one replaces it.
    void setAppHandler(engine::MethodCallHandler handler);
    // A plain notification without actions.
    void showNotification(const QString& title, const QString& body);

    [[nodiscard]] DesktopNotifications& notifications() const { return *m_notifications; }

private:
    void handle(const engine::MethodCall& call, engine::MethodResult result);
    void callApp(const QString& method, const QVariantMap& arguments);

    engine::BinaryMessenger& m_messenger;
    DesktopNotifications* m_notifications;
    engine::MethodCallHandler m_appHandler;
};

// Registers the native side of "im_notification" on the registrar's messenger, showing through the session
// bus's notification service. Registering twice keeps the first.
ImNotificationPlugin* registerImNotificationPlugin(engine::PluginRegistrar& registrar);

} // namespace platform
