#include "app/shell/service_wiring.h"

#include "app/account/sign_in_steps.h"
#include "app/contacts/contacts_controllers.h"
#include "app/core/common_dialog.h"
#include "app/core/im_event_bus.h"
#include "app/core/file_utils.h"
#include "app/messaging/chat_new_controller.h"
#include "app/messaging/extension_message.h"
#include "app/messaging/message_controller.h"
#include "app/messaging/message_router.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/message_send_manager.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/pub_service.h"
#include "app/messaging/resend_message.h"
#include "app/messaging/send_message.h"
#include "app/service/database/database_tool.h"
#include "app/service/files/network_tool.h"
#include "app/service/http/api_client_provider.h"
#include "app/service/http/base_remote_source.h"
#include "app/service/http/check_net_work.h"
#include "app/service/http/repository_impl.h"
#include "app/service/http/response_cache.h"
#include "app/service/usage_tracking.h"
#include "app/service/user_data.h"
#include "app/service/version_check.h"
#include "app/shell/main_controller.h"
#include "app/shell/messaging_link.h"
#include "app/shell/startup.h"
#include "engine/engine.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "realtime/scheduler.h"

#include <QCoreApplication>

namespace app {

namespace {

// The real-time client of the signed-in user, made at the first start of the road, and the send path over
// it; the send path and its resend entry are declared after it, so that they end first.
struct RealtimeParts {
    std::unique_ptr<PubService> client;
    std::unique_ptr<SendMessage> sender;
    // The entry of outgoing chat messages over that send path; ends before it.
    std::unique_ptr<MessageSendManager> manager;
    std::unique_ptr<ResendMessage> resend;
};

RealtimeParts& realtimeParts() {
    static RealtimeParts parts;
    return parts;
}

std::unique_ptr<PubService>& realtimeClient() { return realtimeParts().client; }

// Where arriving messages go, and the handlers of the control messages among them.
MessageRouter& messageRouter() {
    static MessageRouter router;
    return router;
}

ExtensionMessage& controlMessages() {
    static ExtensionMessage controls;
    return controls;
}
std::unique_ptr<SendMessage>& sendPath() { return realtimeParts().sender; }

LinkStatus linkStatusOf(NetworkStatus status) {
    switch (status) {
    case NetworkStatus::connected:
        return LinkStatus::connected;
    case NetworkStatus::connecting:
        return LinkStatus::connecting;
    case NetworkStatus::notConnect:
        break;
    }
    return LinkStatus::notConnect;
}

void installMessagingParts() {
    MessageManagementService& store = MessageManagementService::instance();
    MessagingParts parts = messagingParts();
    parts.store = &store.storeLink();
    parts.contacts = &store.contacts();
    parts.sender = sendPath().get();
    parts.controls = &controlMessages();
    parts.resend = realtimeParts().resend.get();
    installMessagingParts(std::move(parts));
}

} // namespace

void wireServices()
{
    startupServices().initApiClient = [](const QString& baseUrl) { ApiClientProvider::instance().init(baseUrl); };
    // The cache's statements run on the database's own thread, in turn with the others.
    CacheRequestManager::setDefaultConnectionSource([](const std::function<void(SQLite::Database&)>& work) {
        return DataBaseTool::instance().useConnectionAndWait(work);
    });
    // The cache takes the user when the user's database opens and lets go when it closes.
    CacheRequestManager::instance().followDatabase(DataBaseTool::instance());

    ReplyActions actions;
    actions.currentRoute = [] {
        auto* navigator = framework::Navigator::instance();
        return navigator ? navigator->currentName() : QString();
    };
    actions.showStopServiceAlertDialog = [](std::function<void()> onConfirm, QString timeWindow) {
        if (CommonDialog::instance().hasStrategy()) {
            CommonDialog::instance().showStopServiceAlertDialog(std::move(onConfirm), timeWindow);
        }
    };
    // Signed in on another device: with its name the sign-in page says so.
    actions.logout = [](std::optional<QString> device) {
        framework::startTask(
            MessageManagementService::instance().logout(device.value_or(QString()), device.has_value()),
            QStringLiteral("logout"));
    };
    setReplyActions(std::move(actions));
    installMessagingHooks();
}

void installMessagingHooks()
{
    MessagingLink& link = MessagingLink::instance();
    link.checkAppVersion = [] {
        framework::startTask(NetworkTool::getAppVersionInfo(), QStringLiteral("version check"));
    };
    link.sendUsageCode = [](const QString& code) { reportUsage(code); };

    installMessagingParts();
    // The conversation on screen tells the start road and the main page which chat is open.
    ChatNewController::setOpenChannelSink(
        [](const QString& channel) { MessagingLink::instance().openChatChannel = channel; });
    MessageManagementService& store = MessageManagementService::instance();
    store.networkCheck = [] { return linkStatusOf(CheckNetWork::instance().status.value()); };
    store.networkRecheck = [] { CheckNetWork::instance().reCheckNetWorkStatus(); };
    link.startRealtime = []() -> QCoro::Task<> {
        MessageManagementService& conversations = MessageManagementService::instance();
        conversations.isLoggingOut = false;
        std::unique_ptr<PubService>& client = realtimeClient();
        if (!client) {
            engine::Engine* engine = engine::Engine::current();
            client = std::make_unique<PubService>(PubServiceSettings::fromDeployment(), conversations,
                                                  UserData::instance(), realtime::SystemScheduler::shared(),
                                                  engine ? &engine->messenger() : nullptr);
            conversations.setPubService(client.get());
            // Messages are sent, and their server copies made, through the send path over this client.
            sendPath() = std::make_unique<SendMessage>(*client);
            realtimeParts().manager = std::make_unique<MessageSendManager>(*sendPath());
            ResendMessage::Options resendOptions;
            // A message sent again leaves the client's waiting queue first, so that it goes out once.
            resendOptions.takePending = [](qint64 timeToken) {
                if (PubService* pub = realtimeClient().get()) {
                    pub->takePending(timeToken);
                }
            };
            realtimeParts().resend =
                std::make_unique<ResendMessage>(*realtimeParts().manager, *sendPath(), std::move(resendOptions));
            installMessagingParts();
            // The client hears of every change of the connectivity check.
            static QObject networkContext;
            CheckNetWork::instance().status.listen(&networkContext, [](const NetworkStatus& status) {
                if (PubService* pub = realtimeClient().get()) {
                    pub->onNetworkStatusChanged(linkStatusOf(status));
                }
            });
        }
        auto starting = client->init(true);
        co_await starting;
    };
    // Live messages from the subscription, and those the start fetches from the server, take one road.
    store.receiveMessage = [](const ChatMessagePtr& message, const QString& channel) {
        framework::startTask(messageRouter().addMessageForChannel(message, channel),
                             QStringLiteral("addMessageForChannel"));
    };
    link.handleNewMessage = [](const MessagingLink::Json& entry, const QString& ownChannel) {
        if (ChatMessagePtr message = ChatMessage::fromNetJson(entry, messagingOwnUuid())) {
            framework::startTask(messageRouter().handleNewMessage(std::move(message), ownChannel),
                                 QStringLiteral("handleNewMessage"));
        }
    };
    link.singleLoginMessage = [] { return MessageManagementService::instance().singleLoginMessage(); };
    link.requestUserInfo = [] {
        framework::startTask(MessageManagementService::instance().requestUserInfo(),
                             QStringLiteral("requestUserInfo"));
    };
    link.loadChatData = []() -> QCoro::Task<> {
        MessageManagementService& conversations = MessageManagementService::instance();
        conversations.reset();
        auto pins = conversations.getTopMessageListMethod();
        co_await pins;
        framework::startTask(conversations.requestPushConfig(), QStringLiteral("requestPushConfig"));
        framework::startTask(conversations.contacts().getAllContacts(), QStringLiteral("getAllContacts"));
    };
    // The badge follows the store's total.
    static QObject badgeContext;
    link.unreadTotal.setValue(store.allUnReadNumber.value());
    store.allUnReadNumber.listen(
        &badgeContext, [](const int& total) { MessagingLink::instance().unreadTotal.setValue(total); });
    store.deleteSignedInControllers = [] {
        framework::Registry& registry = framework::Registry::instance();
        registry.remove<MainController>({}, true);
        registry.remove<ContactsNewController>({}, true);
        registry.remove<MessageController>({}, true);
    };

    RepositoryImpl::setRemoveGroupById([](qint64 groupId) {
        framework::startTask(MessageManagementService::instance().removeGroupById(groupId),
                             QStringLiteral("removeGroupById"));
    });
    installSignInHooks();
}

void installSignInHooks()
{
    // The sign-in pages reach the real-time client and the stores, looked up at each call.
    SignInSteps steps;
    steps.clearConversationList = [] { MessageManagementService::instance().messageBodyList.clear(); };
    steps.startRealtime = [](bool /*isLogin*/) { return MessagingLink::instance().startRealtime(); };
    steps.closeAndResetRealtime = []() -> QCoro::Task<> {
        if (PubService* client = realtimeClient().get()) {
            auto closing = client->close();
            co_await closing;
            auto resetting = client->reset();
            co_await resetting;
        }
    };
    steps.resetMessageStore = [] {
        MessageManagementService& conversations = MessageManagementService::instance();
        conversations.isLoggingOut = false;
        conversations.reset();
    };
    steps.getAllContacts = [] { return MessageManagementService::instance().contacts().getAllContacts(); };
    steps.getTopMessageList = [] { return MessageManagementService::instance().getTopMessageListMethod(); };
    steps.singleLoginMessage = [] { return MessagingLink::instance().singleLoginMessage(); };
    steps.languageLabelChanged = [] {
        ChangeLanguageEvent event;
        event.changed = true;
        IMEventBus::instance().fire(std::move(event));
    };
    installSignInSteps(std::move(steps));
}

} // namespace app
