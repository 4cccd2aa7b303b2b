#include "app/core/file_utils.h"
#include "app/messaging/exception_message_management.h"
#include "app/messaging/message_body.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/messaging_parts.h"
#include "app/messaging/resend_message.h"
#include "app/settings/notification_centre.h"
#include "app/shell/service_wiring.h"
#include "app/shell/startup.h"
#include "engine/engine.h"
#include "framework/navigator.h"
#include "framework/task.h"
#include "platform/window_manager.h"

#include <QObject>

#include <map>

namespace app {

namespace {

// Arriving messages' notifications: the messaging side decides and words them, the native side shows them.
class DesktopNotifier final : public DesktopNotifierLink {
public:
    void showNotification(const QString& title, const QString& body, int unread, const QString& payload) override {
        NotificationUtil::showNotification(title, body, unread, payload);
    }
};

DesktopNotifier& desktopNotifier() {
    static DesktopNotifier notifier;
    return notifier;
}

std::unique_ptr<ExceptionMessageManagement>& failedMessageMonitor() {
    static std::unique_ptr<ExceptionMessageManagement> monitor;
    return monitor;
}

// Opens the conversation on "/chat-new" above the first route only.
void openChat(const MessageBodyPtr& conversation) {
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator) {
        return;
    }
    try {
        // Routes are removed from the top down; the one left under the new page is the first.
        navigator->openAndRemoveUntil(
            QStringLiteral("/chat-new"),
            [navigator](const framework::Route&) { return navigator->depth() <= 2; },
            QVariant::fromValue(conversation));
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("open chat: ") + QString::fromUtf8(error.what()));
    }
}

ExceptionMessageManagement::Options monitorOptions() {
    ExceptionMessageManagement::Options options;
    options.conversationOf = [](const QString& channel) {
        return MessageManagementService::instance().conversationOf(channel);
    };
    options.isInTheRoom = [](const QString& channel) { return conversationOnScreen(channel); };
    options.openChat = openChat;
    options.resendByTimeToken = [](MessageBodyPtr conversation, QString timeToken) -> QCoro::Task<> {
        if (ResendMessage* resend = resendPath()) {
            co_await resend->sendUnsendMessageByTimeToken(std::move(conversation), std::move(timeToken));
        }
    };
    options.showSendErrorNotification = [](const QString& pushTitle, const QString& pushBody,
                                           const QString& channel, const QString& timeToken) {
        framework::startTask(
            ImNotification::showSendErrorNotification(
                QVariantMap{{QStringLiteral("pushTitle"), pushTitle}, {QStringLiteral("pushBody"), pushBody}},
                channel, timeToken),
            QStringLiteral("showSendErrorNotification"));
    };
    return options;
}

// The main window's events tell the store whether it is in the background.
void followWindow() {
    engine::Engine* running = engine::Engine::current();
    platform::WindowManager* windows = running ? running->findPlugin<platform::WindowManager>() : nullptr;
    if (!windows) {
        return;
    }
    QObject::connect(windows, &platform::WindowManager::windowEvent, windows, [](const QString& name) {
        MessageManagementService& store = MessageManagementService::instance();
        if (name == QLatin1String("close") || name == QLatin1String("minimize")) {
            store.isBackground = true;
        } else if (name == QLatin1String("focus") || name == QLatin1String("restore") ||
                   name == QLatin1String("blur")) {
            store.isBackground = false;
        }
    });
}

} // namespace

void installNotificationHooks() {
    StartupServices& hooks = startupServices();
    hooks.initPcNotification = [] {
        NotificationUtil::initPcNotification();
        followWindow();
    };
    hooks.initFailedMessageMonitor = []() -> QCoro::Task<> {
        std::unique_ptr<ExceptionMessageManagement>& monitor = failedMessageMonitor();
        if (!monitor) {
            monitor = std::make_unique<ExceptionMessageManagement>(monitorOptions());
        }
        // The monitor answers the notifications' actions for the life of the process.
        ImNotification::onNotification([](const OnNotificationModel& model) {
            std::map<QString, QString> arguments;
            for (auto entry = model.arguments.cbegin(); entry != model.arguments.cend(); ++entry) {
                if (entry.value().typeId() == QMetaType::QString) {
                    arguments.emplace(entry.key(), entry.value().toString());
                }
            }
            // The channel and, for a resend, the time token must be texts: reading them fails the call
            // otherwise. A click may come without a time token.
            arguments[QStringLiteral("sendChannel")] = model.sendChannel();
            if (model.type == onNotificationType::resend || model.arguments.contains(QStringLiteral("timeToken"))) {
                arguments[QStringLiteral("timeToken")] = model.timeToken();
            }
            if (ExceptionMessageManagement* failures = failedMessageMonitor().get()) {
                failures->onNotification(model.type == onNotificationType::resend
                                             ? NotificationAction::resend
                                             : NotificationAction::toChat,
                                         arguments);
            }
        });
        MessagingParts parts = messagingParts();
        parts.failures = monitor.get();
        installMessagingParts(std::move(parts));
        co_return;
    };
    MessagingParts parts = messagingParts();
    parts.notifier = &desktopNotifier();
    installMessagingParts(std::move(parts));
}

} // namespace app
