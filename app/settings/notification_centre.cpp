/*
 * Carries notification traffic between the app and the native notification plugin in both
 * directions. Outgoing requests look up the messenger or plugin at the moment of the call, while
 * incoming calls pass through dispatch, which checks them, wraps their arguments in a model and
 * answers the native side. Both directions share one ChannelState, which holds an optional
 * attached pair and the installed handler. The handler and the plugin may arrive in either order,
 * because installing a handler, attaching a pair and registering the plugin each connect the two
 * again.
 */
#include "app/settings/notification_centre.h"

#include "app/core/file_utils.h"
#include "app/core/translation_service.h"
#include "app/service/local_files.h"
#include "engine/engine.h"
#include "framework/task.h"
#include "framework/translations.h"
#include "platform/desktop_notifications.h"

#include <QCoroFuture>
#include <QtConcurrent>

namespace app {

namespace {

// Each row holds a key followed by its English, Chinese, Russian and Vietnamese text, in that
// order. The %s of the first row is filled by showSendErrorNotification, so a reworded translation
// has to keep it.
const app::TextRowsRegistration notificationCentreTexts{
    {"message_send_faile_tip", "You have %s unsent messages", "您有%s條消息未發送",
     "Неотправленных сообщений: %s", "Bạn có %s tin nhắn chưa gửi"},
    {"notification_resend", "Resend", "重新發送", "Отправить снова", "Gửi lại"},
    {"message_reminding", "Message Notification", "消息提醒", "Уведомления о сообщениях", "Thông báo tin nhắn"},
    {"notification_push_title", "System push", "系統推送", "Системные уведомления", "Thông báo hệ thống"},
    {"notification_title", "System Notification", "系統通知", "Системное уведомление", "Thông báo hệ thống"},
    {"Notifications_display_details", "Notification shows message details", "通知顯示消息詳情",
     "Показывать текст сообщения в уведомлении", "Thông báo hiển thị chi tiết tin nhắn"},
    {"Sound_and_vibration", "Sound and vibration", "聲音與振動", "Звук и вибрация", "Âm thanh và rung"},
    {"notification_sound", "Message Alert Sound", "消息提示音", "Звук сообщения", "Âm báo tin nhắn"},
    {"Send_beep", "Send Notification Sound", "發送提示音", "Звук отправки", "Âm báo gửi"},
    {"notification_vibration", "Vibration", "振動", "Вибрация", "Rung"},
    {"off_notifications_tip",
     "After turning off, you will no longer receive system message notifications",
     "關閉後，將不再收到系統消息通知", "После отключения системные уведомления о сообщениях приходить не будут",
     "Sau khi tắt, bạn sẽ không còn nhận được thông báo tin nhắn hệ thống"},
    {"Disable_notifications", "Turn off", "關閉", "Отключить", "Tắt"},
    {"operation_success", "Operation succeeded", "操作成功", "Операция выполнена", "Thao tác thành công"},
};

const QString kChannel = QString::fromLatin1(platform::ImNotificationPlugin::kChannel);

// When attached is set, the two pointers are used exactly as given, even if one of them is null;
// the running engine is not consulted as a substitute. The pointers are not owned, so whoever
// attaches them must keep them alive.
struct ChannelState {
    bool attached = false;
    engine::BinaryMessenger* messenger = nullptr;
    platform::ImNotificationPlugin* native = nullptr;
    ImNotification::Handler handler;
};

// A function-local static is built on first use, so code that runs during static initialisation
// can reach it too.
ChannelState& channelState() {
    static ChannelState channel;
    return channel;
}

// Looked up on each call and not cached, so an engine that starts later is found. The result is
// null when no engine runs.
engine::BinaryMessenger* messenger() {
    if (channelState().attached) {
        return channelState().messenger;
    }
    engine::Engine* running = engine::Engine::current();
    return running ? &running->messenger() : nullptr;
}

platform::ImNotificationPlugin* native() {
    if (channelState().attached) {
        return channelState().native;
    }
    engine::Engine* running = engine::Engine::current();
    return running ? running->findPlugin<platform::ImNotificationPlugin>() : nullptr;
}

// Points the native side's calls at the installed handler.
void connectHandler() {
    platform::ImNotificationPlugin* side = native();
    // Without a plugin there is nothing to connect yet; the handler stays in ChannelState until a
    // later connectHandler call finds one.
    if (!side) {
        return;
    }
    // The lambda captures nothing and reads the handler when a call arrives, so it uses whichever
    // handler is installed by then.
    side->setAppHandler([](const engine::MethodCall& call, engine::MethodResult result) {
        ImNotification::dispatch(call, std::move(result), channelState().handler);
    });
}

} // namespace

QString OnNotificationModel::textArgument(const char* key) const {
    // The type is tested strictly instead of letting QVariant convert. A number under "timeToken"
    // throws "timeToken is not a text", and an absent key throws "timeToken is missing".
    const QVariant value = arguments.value(QString::fromLatin1(key));
    if (value.typeId() != QMetaType::QString) {
        throw NotificationArgumentError(std::string(key) + (value.isValid() ? " is not a text" : " is missing"));
    }
    return value.toString();
}

void ImNotification::attach(engine::BinaryMessenger* messenger, platform::ImNotificationPlugin* native) {
    // One non-null pointer is enough to count as attached. Passing two nulls detaches, and
    // look-ups go back to the running engine; the installed handler is kept.
    channelState().attached = messenger || native;
    channelState().messenger = messenger;
    channelState().native = native;
    connectHandler();
}

void ImNotification::onNotification(Handler handler) {
    channelState().handler = std::move(handler);
    connectHandler();
}

void ImNotification::dispatch(const engine::MethodCall& call, engine::MethodResult result,
                              const Handler& handler) {
    const bool known = call.method == QLatin1String("onNotificationAction") ||
                       call.method == QLatin1String("onChatNotification");
    if (!known) {
        result.notImplemented();
        return;
    }
    // The type is checked before toMap, which would turn any other argument into an empty map and
    // hide the mistake.
    if (call.arguments.typeId() != QMetaType::QVariantMap) {
        result.error(QStringLiteral("type error"), QStringLiteral("the arguments are not a map"));
        return;
    }
    OnNotificationModel model;
    model.arguments = call.arguments.toMap();
    const bool resend = call.method == QLatin1String("onNotificationAction");
    // An "onNotificationAction" call counts only when its "action" equals kResendAction. Any other
    // action skips the handler and is still answered with success, as is a call that arrives while
    // no handler is installed.
    const bool handled = resend ? model.arguments.value(QStringLiteral("action")).toString() ==
                                      QLatin1String(platform::ImNotificationPlugin::kResendAction)
                                : true;
    if (handled && handler) {
        model.type = resend ? onNotificationType::resend : onNotificationType::toChat;
        try {
            // Only NotificationArgumentError becomes an error reply; any other exception from the
            // handler leaves dispatch before a reply is sent.
            handler(model);
        } catch (const NotificationArgumentError& error) {
            result.error(QStringLiteral("type error"), QString::fromUtf8(error.what()));
            return;
        }
    }
    result.success();
}

// The parameters are taken by value because the coroutine suspends at the await, when a caller's
// own variables may already be gone.
QCoro::Task<> ImNotification::showSendErrorNotification(QVariantMap extra, QString channel,
                                                        QString timeToken) {
    QVariantMap arguments{
        {QStringLiteral("sendChannel"), channel},
        {QStringLiteral("timeToken"), timeToken},
        {QStringLiteral("title"), QStringLiteral("Murvel")},
        {QStringLiteral("body"),
         framework::translateArgs(QStringLiteral("message_send_faile_tip"), {QStringLiteral("1")})},
        // The native side cannot translate its button.
        {QStringLiteral("resendLabel"), framework::translate(QStringLiteral("notification_resend"))},
    };
    // insert replaces an existing key, so an entry "title" in extra overrides the fixed title.
    for (auto entry = extra.cbegin(); entry != extra.cend(); ++entry) {
        arguments.insert(entry.key(), entry.value());
    }
    engine::BinaryMessenger* to = messenger();
    if (!to) {
        FileUtils::writeToLogFile(QStringLiteral("showSendErrorNotification: no native side"));
        co_return;
    }
    engine::MethodChannel notifications(*to, kChannel);
    auto calling = notifications.invokeMethod(QStringLiteral("showSendErrorNotification"), arguments);
    const engine::MethodResponse response = co_await calling;
    if (!response.isSuccess()) {
        FileUtils::writeToLogFile(QStringLiteral("showSendErrorNotification: ") +
                                  (response.kind == engine::MethodResponse::Kind::NotImplemented
                                       ? QStringLiteral("notImplemented")
                                       : response.errorCode));
    }
}

void NotificationUtil::initPcNotification() {
    engine::Engine* running = engine::Engine::current();
    if (!running || channelState().attached) {
        return;
    }
    // Registration has to come before connectHandler, which finds the plugin through the engine. A
    // handler installed before this point is connected here.
    platform::registerImNotificationPlugin(
        running->registrarForPlugin(QStringLiteral("ImNotificationPlugin")));
    connectHandler();
    framework::startTask(initLocalNotification(), QStringLiteral("notification set-up"));
}

QCoro::Task<> NotificationUtil::initLocalNotification() {
    // The file work runs on a thread of the pool, and the coroutine waits without blocking its
    // caller. A failure is logged and goes no further.
    auto writing = QtConcurrent::run(&platform::DesktopNotifications::ensureDesktopEntry);
    const bool written = co_await writing;
    if (!written) {
        FileUtils::writeToLogFile(QStringLiteral("the desktop entry of the notifications could not be written"));
    }
}

bool NotificationUtil::showInFinder(const QString& path) {
    // The file manager is asked over its bus service with the file's address, never through a command line.
    return WindowsOpenFileClass::showInFileManager(path);
}

void NotificationUtil::showNotification(const QString& title, const QString& body, int unread,
                                        const QString& payload) {
    (void)unread;
    (void)payload;
    // Without a native side the call does nothing and reports nothing.
    if (platform::ImNotificationPlugin* side = native()) {
        side->showNotification(title, body);
    }
}

} // namespace app
