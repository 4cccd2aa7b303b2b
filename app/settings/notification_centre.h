#pragma once

#include "engine/method_channel.h"

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <stdexcept>

namespace platform {
class ImNotificationPlugin;
}

namespace app {

enum class onNotificationType { resend, toChat };

// An argument of a notification call that is missing or not a text where the handler asks for one. The
// call that carried it fails; the handler stays installed.
class NotificationArgumentError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One user action on a notification, with the arguments the native side sent.
struct OnNotificationModel {
    onNotificationType type = onNotificationType::resend;
    QVariantMap arguments;

    // The texts under "sendChannel" and "timeToken"; NotificationArgumentError when missing or not a text.
    [[nodiscard]] QString sendChannel() const { return textArgument("sendChannel"); }
    [[nodiscard]] QString timeToken() const { return textArgument("timeToken"); }

private:
    [[nodiscard]] QString textArgument(const char* key) const;
};

// The app's side of the method channel "im_notification".
class ImNotification final {
public:
    using Handler = std::function<void(const OnNotificationModel&)>;

    // Installs the receiver of every call the native side makes; a second installation replaces the first.
    static void onNotification(Handler handler);
    // Asks for the message-not-sent notification with its resend action; the entries of extra come after
    // the fixed keys. Not awaited by callers: a missing native side is only logged.
    static QCoro::Task<> showSendErrorNotification(QVariantMap extra, QString channel, QString timeToken);

    // One call from the native side to the handler.
    static void dispatch(const engine::MethodCall& call, engine::MethodResult result, const Handler& handler);

    // The messenger and native side the channel speaks to; the running engine's when unset.
    static void attach(engine::BinaryMessenger* messenger, platform::ImNotificationPlugin* native);
};

// Plain desktop notifications and the set-up of the native side.
class NotificationUtil final {
public:
    // Sets up the native side once, on the running engine, and starts initLocalNotification.
    static void initPcNotification();
    // Writes the desktop entry the notifications name when it is missing (away from the UI thread).
    static QCoro::Task<> initLocalNotification();
    // Opens the desktop's file manager with the file selected (or its folder); false when nothing opened.
    static bool showInFinder(const QString& path);
    // Shows the title and the body; the unread count and the payload are not used, and a click does nothing.
    static void showNotification(const QString& title, const QString& body, int unread = 0,
                                 const QString& payload = {});
};

} // namespace app
