/*
 * Sends notifications to the session bus's notification service and carries the user's choice back
 * to the app. A notice first waits for the service's capabilities, which are then cached, and goes
 * out as a "Notify" call; the id in the reply is the key under which its action handler is kept
 * until an action or a close signal names it. If the bus is down or a call fails, the notice goes
 * to the fallback without its actions. On top of this, the channel plug-in turns an incoming call
 * into a notification with actions and maps the chosen key to a call on the app's handler.
 */
#include "platform/desktop_notifications.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// Handlers of notifications the service never reports closed are dropped beyond this many.
constexpr int kKeptHandlers = 200;

// Needs a QApplication, since the tray icon belongs to the widgets module; under any other
// application object the title is only logged.
void showTrayMessage(const QString& title, const QString& body) {
    if (!QSystemTrayIcon::isSystemTrayAvailable() ||
        !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qWarning().noquote() << "no notification service and no system tray:" << title;
        return;
    }
    // One icon serves all messages. The application owns it and deletes it, and the QPointer then
    // turns null instead of dangling.
    static QPointer<QSystemTrayIcon> tray;
    if (!tray) {
        tray = new QSystemTrayIcon(QApplication::windowIcon(), QCoreApplication::instance());
    }
    // The icon has to be visible before it can show a message.
    tray->show();
    tray->showMessage(title, body, QSystemTrayIcon::Information);
}

} // namespace

// Without a connected bus no signals are subscribed, and show() sends its notices to the fallback.
DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus)) {
    if (m_bus.isConnected()) {
        // Only the service's own signals count: another client on the bus could name our ids.
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                      SLOT(onActionInvoked(uint, QString)));
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                      SLOT(onClosed(uint, uint)));
    }
}

DesktopNotifications::~DesktopNotifications() = default;

QString DesktopNotifications::escapeMarkup(const QString& text) {
    return text.toHtmlEscaped();
}

QString DesktopNotifications::desktopEntryFile() {
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) + QLatin1Char('/') +
           QLatin1String(kDesktopEntry) + QStringLiteral(".desktop");
}

// A file that already exists is left as it is, whatever it contains, and counts as success.
bool DesktopNotifications::ensureDesktopEntry() {
    const QString path = desktopEntryFile();
    if (QFileInfo::exists(path)) {
        return true;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    const QString program = QCoreApplication::applicationFilePath();
    // A path the entry's Exec line would have to escape twice over is not written at all.
    static const QString kUnquotable = QStringLiteral("\"`$\\\n\r");
    for (const QChar c : program) {
        if (kUnquotable.contains(c)) {
            return false;
        }
    }
    // In an Exec line "%" starts a field code, so a literal one is doubled: "/opt/50%/im" becomes
    // "/opt/50%%/im".
    QString quoted = program;
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // The text goes to a temporary file that takes the final name only in commit(), so a failure
    // leaves no half-written entry behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // Both values go into one arg() call, which fills the places in a single pass; with chained
    // calls a "%2" inside the name would be taken for a place to fill.
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=\"%2\"\n"
                                         "Terminal=false\nNoDisplay=true\nCategories=Network;InstantMessaging;\n")
                              .arg(QCoreApplication::applicationName().isEmpty() ? QString::fromLatin1(kAppName)
                                                                                 : QCoreApplication::applicationName(),
                                   quoted);
    file.write(entry.toUtf8());
    // Also returns false when the write before it failed, which is why that result is not looked
    // at on its own.
    return file.commit();
}

void DesktopNotifications::askServiceAnswers(QDBusConnection bus, std::function<void(bool)> answer) {
    if (!bus.isConnected()) {
        // Deferred by a zero timer so that the callback never runs inside this call, just as on
        // the path that asks the bus.
        QTimer::singleShot(0, QCoreApplication::instance(), [answer = std::move(answer)] { answer(false); });
        return;
    }
    const QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                            QStringLiteral("GetServerInformation"));
    // The wait is limited to 3000 ms, and a timeout arrives as an error, hence as the answer
    // false. The watcher hangs on the application because this static method has no object to own
    // it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask, 3000), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [answer = std::move(answer)](QDBusPendingCallWatcher* call) {
                         call->deleteLater();
                         answer(!call->isError());
                     });
}

void DesktopNotifications::show(const QString& title, const QString& body, const QList<Action>& actions,
                                ActionHandler onAction) {
    Pending notice{title, body, actions, std::move(onAction)};
    if (!m_bus.isConnected()) {
        fallBack(notice);
        return;
    }
    // Once the capabilities are known, later notices skip the question and go straight to
    // notify().
    if (m_capabilities) {
        notify(notice);
        return;
    }
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    // Each notice shown before the first answer asks for itself and travels in its own lambda, so
    // none has to be queued. The watcher is a child of this object, so destroying the object also
    // drops the waiting notice.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, notice = std::move(notice)](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QStringList> reply = *call;
                // The capabilities stay unset here, so the next show() asks again.
                if (reply.isError()) {
                    fallBack(notice);
                    return;
                }
                m_capabilities = reply.value();
                notify(notice);
            });
}

void DesktopNotifications::notify(const Pending& notice) {
    // The service expects one flat list of alternating keys and labels: two actions become four
    // strings, such as "RESEND_ACTION", "Resend", "default", "".
    QStringList actions;
    for (const Action& action : notice.actions) {
        actions << action.key << action.label;
    }
    // A service that reads markup would take "<" and "&" of a message as its own.
    const bool markup = m_capabilities && m_capabilities->contains(QStringLiteral("body-markup"));
    // Escaped only for a service that reads markup: "a < b" is sent as "a &lt; b", which a
    // plain-text service would show literally. The title is sent unescaped in both cases.
    const QString body = markup ? escapeMarkup(notice.body) : notice.body;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Every notification gets an id of its own (replaces_id 0) and the desktop's message sound.
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), QString::fromLatin1(kDesktopEntry)},
        {QStringLiteral("sound-name"), QStringLiteral("message-new-instant")},
    };
    // The order and the exact integer types form the call's D-Bus signature, so the quint32 and
    // qint32 casts have to stay. The -1 leaves the display time to the service.
    call << QString::fromLatin1(kAppName) << quint32(0) << QString() << notice.title << body << actions << hints
         << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, notice](QDBusPendingCallWatcher* answer) {
                answer->deleteLater();
                const QDBusPendingReply<quint32> reply = *answer;
                if (reply.isError()) {
                    // The service went away: ask again next time.
                    m_capabilities.reset();
                    fallBack(notice);
                    return;
                }
                const quint32 id = reply.value();
                // The handler can be stored only now, since the id that onActionInvoked() looks up
                // comes with this reply. Without actions there is nothing to choose, so no entry
                // is made.
                if (notice.onAction && !notice.actions.isEmpty()) {
                    // With 200 entries held, one is removed before the insert, so the table does
                    // not grow past 200. The one removed is whichever comes first in the hash.
                    if (m_handlers.size() >= kKeptHandlers) {
                        m_handlers.erase(m_handlers.begin());
                    }
                    m_handlers.insert(id, notice.onAction);
                }
                // Emitted after the insert, so a receiver can already count on the handler being
                // in place.
                emit notified(id);
            });
}

// Both outlets take only title and body; the notice's handler is not kept and will not run.
void DesktopNotifications::fallBack(const Pending& notice) {
    if (m_fallback) {
        m_fallback(notice.title, notice.body);
    } else {
        showTrayMessage(notice.title, notice.body);
    }
    emit fellBack();
}

void DesktopNotifications::onActionInvoked(uint id, const QString& actionKey) {
    // Taking the entry out before the call is what limits a handler to one run. It also leaves the
    // table free for a handler that calls show() again. An unknown id gives an empty function,
    // which is skipped.
    const ActionHandler handler = m_handlers.take(id);
    if (handler) {
        handler(actionKey);
    }
}

void DesktopNotifications::onClosed(uint id, uint /*reason*/) {
    m_handlers.remove(id);
}

ImNotificationPlugin::ImNotificationPlugin(engine::BinaryMessenger& messenger,
                                           DesktopNotifications* notifications)
    : m_messenger(messenger)
    , m_notifications(notifications) {
    // A notifications object without a parent is adopted and dies with the plug-in; one that has a
    // parent stays with its owner, who must keep it alive as long as the plug-in uses it.
    if (!m_notifications->parent()) {
        m_notifications->setParent(this);
    }
    m_messenger.setHandler(QString::fromLatin1(kChannel),
                           [this](const engine::MethodCall& call, engine::MethodResult result) {
                               handle(call, std::move(result));
                           });
}

ImNotificationPlugin::~ImNotificationPlugin() {
    // The messenger's handler captures this object, so it has to be taken off before the object is
    // gone.
    m_messenger.setHandler(QString::fromLatin1(kChannel), {});
}

void ImNotificationPlugin::setAppHandler(engine::MethodCallHandler handler) {
    m_appHandler = std::move(handler);
}

void ImNotificationPlugin::showNotification(const QString& title, const QString& body) {
    m_notifications->show(title, body);
}

void ImNotificationPlugin::handle(const engine::MethodCall& call, engine::MethodResult result) {
    if (call.method != QLatin1String("showSendErrorNotification")) {
        result.notImplemented();
        return;
    }
    const QVariantMap arguments = call.arguments.toMap();
    const QString label = arguments.value(QStringLiteral("resendLabel")).toString();
    const QList<DesktopNotifications::Action> actions = {
        {QString::fromLatin1(kResendAction), label.isEmpty() ? QStringLiteral("Resend") : label},
        {QString::fromLatin1(kDefaultAction), QString()},
    };
    // The action handler is stored in the notifications object, which may have another owner and
    // outlive this plug-in; the QPointer lets a late click end quietly.
    QPointer<ImNotificationPlugin> self(this);
    m_notifications->show(arguments.value(QStringLiteral("title")).toString(),
                          arguments.value(QStringLiteral("body")).toString(), actions,
                          [self, arguments](const QString& actionKey) {
                              if (!self) {
                                  return;
                              }
                              if (actionKey == QLatin1String(kResendAction)) {
                                  // A resend hands back all the original arguments plus "action",
                                  // whereas a click on the notification passes on just
                                  // "sendChannel" and "timeToken".
                                  QVariantMap withAction = arguments;
                                  withAction.insert(QStringLiteral("action"), actionKey);
                                  self->callApp(QStringLiteral("onNotificationAction"), withAction);
                              } else if (actionKey == QLatin1String(kDefaultAction)) {
                                  self->callApp(QStringLiteral("onChatNotification"),
                                                QVariantMap{{QStringLiteral("sendChannel"),
                                                             arguments.value(QStringLiteral("sendChannel"))},
                                                            {QStringLiteral("timeToken"),
                                                             arguments.value(QStringLiteral("timeToken"))}});
                              }
                          });
    // Answers once the notice is handed over, without waiting for the service's reply or the
    // user's choice.
    result.success();
}

// The timer is tied to this object, so a call still waiting is dropped if the plug-in is
// destroyed. The app handler is looked up on delivery, so one set in the meantime gets the call;
// its response is discarded.
void ImNotificationPlugin::callApp(const QString& method, const QVariantMap& arguments) {
    // Delivered on a later turn, as a call across the engine boundary would be.
    QTimer::singleShot(0, this, [this, method, arguments] {
        if (m_appHandler) {
            m_appHandler(engine::MethodCall{method, arguments},
                         engine::MethodResult([](engine::MethodResponse) {}));
        }
    });
}

ImNotificationPlugin* registerImNotificationPlugin(engine::PluginRegistrar& registrar) {
    for (const auto& plugin : registrar.plugins()) {
        if (auto* existing = dynamic_cast<ImNotificationPlugin*>(plugin.get())) {
            return existing;
        }
    }
    // The new notifications object has no parent, so the plug-in's constructor adopts it.
    auto plugin = std::make_unique<ImNotificationPlugin>(registrar.messenger(), new DesktopNotifications());
    // Taken before the move, which leaves the unique_ptr null. The caller gets a pointer it does
    // not own.
    ImNotificationPlugin* made = plugin.get();
    registrar.addPlugin(std::move(plugin));
    return made;
}

} // namespace platform
