#include "app/settings/notification_centre.h"

#include "app/core/file_utils.h"
#include "app/core/translation_service.h"
#include "engine/engine.h"
#include "framework/translations.h"
#include "platform/desktop_notifications.h"

namespace app {

namespace {

const app::TextRowsRegistration notificationCentreTexts{
    {"message_send_faile_tip", "You have %s unsent messages", "您有%s條消息未發送",
     "Неотправленных сообщений: %s", "Bạn có %s tin nhắn chưa gửi"},
    {"notification_resend", "Resend", "重新發送", "Отправить снова", "Gửi lại"},
};

const QString kChannel = QString::fromLatin1(platform::ImNotificationPlugin::kChannel);

struct ChannelState {
    bool attached = false;
    engine::BinaryMessenger* messenger = nullptr;
    platform::ImNotificationPlugin* native = nullptr;
    ImNotification::Handler handler;
};

ChannelState& channelState() {
    static ChannelState channel;
    return channel;
}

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
    if (!side) {
        return;
    }
    side->setAppHandler([](const engine::MethodCall& call, engine::MethodResult result) {
        ImNotification::dispatch(call, std::move(result), channelState().handler);
    });
}

} // namespace

void ImNotification::attach(engine::BinaryMessenger* messenger, platform::ImNotificationPlugin* native) {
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
    if (call.arguments.typeId() != QMetaType::QVariantMap) {
        result.error(QStringLiteral("type error"), QStringLiteral("the arguments are not a map"));
        return;
    }
    OnNotificationModel model;
    model.arguments = call.arguments.toMap();
    if (call.method == QLatin1String("onNotificationAction")) {
        if (model.arguments.value(QStringLiteral("action")).toString() ==
                QLatin1String(platform::ImNotificationPlugin::kResendAction) &&
            handler) {
            model.type = onNotificationType::resend;
            handler(model);
        }
    } else if (handler) {
        model.type = onNotificationType::toChat;
        handler(model);
    }
    result.success();
}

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
    platform::registerImNotificationPlugin(
        running->registrarForPlugin(QStringLiteral("ImNotificationPlugin")));
    connectHandler();
}

void NotificationUtil::showNotification(const QString& title, const QString& body, int unread,
                                        const QString& payload) {
    (void)unread;
    (void)payload;
    if (platform::ImNotificationPlugin* side = native()) {
        side->showNotification(title, body);
    }
}

} // namespace app
