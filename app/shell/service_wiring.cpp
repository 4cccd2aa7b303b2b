#include "app/shell/service_wiring.h"

#include "app/account/account_upkeep_parts.h"
#include "app/account/scan_login_link.h"
#include "app/account/sign_in_steps.h"
#include "app/calls/call_banner_controller.h"
#include "app/calls/call_signals.h"
#include "app/chat_screen/clear_history_dialog.h"
#include "app/chat_screen/pc_transpond_view.h"
#include "app/contacts/contacts_new_controller.h"
#include "app/contacts/contacts_search_controller.h"
#include "app/contacts/friends_list_controller.h"
#include "app/conversation/chat_message_actions.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_top_pins.h"
#include "app/core/common_dialog.h"
#include "app/core/file_utils.h"
#include "app/core/im_event_bus.h"
#include "app/history/preview/preview_entry.h"
#include "app/messaging/contact_conversations.h"
#include "app/messaging/control_actions.h"
#include "app/messaging/extension_message.h"
#include "app/messaging/history_merge.h"
#include "app/messaging/init_app_execute_controller.h"
#include "app/messaging/message_controller.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/message_notices.h"
#include "app/messaging/message_router.h"
#include "app/messaging/message_send_manager.h"
#include "app/messaging/message_sync.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/net_message.h"
#include "app/messaging/pub_service.h"
#include "app/messaging/received_changes.h"
#include "app/messaging/resend_message.h"
#include "app/messaging/send_message.h"
#include "app/messaging/sound_service.h"
#include "app/service/database/database_tool.h"
#include "app/service/files/network_tool.h"
#include "app/service/http/api_client_provider.h"
#include "app/service/http/base_remote_source.h"
#include "app/service/http/check_net_work.h"
#include "app/service/http/concurrent_pool.h"
#include "app/service/http/repository_impl.h"
#include "app/service/http/response_cache.h"
#include "app/service/server_lines.h"
#include "app/service/usage_tracking.h"
#include "app/service/user_data.h"
#include "app/service/version_check.h"
#include "app/shell/main_controller.h"
#include "app/shell/messaging_link.h"
#include "app/shell/scan_login_wiring.h"
#include "app/shell/startup.h"
#include "app/top_up/transfer_collection_entry.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/theme_controller.h"
#include "app/wallet/web_wallet_dialogs.h"
#include "engine/engine.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "realtime/scheduler.h"

#include <QCoreApplication>
#include <QDebug>

namespace app {

namespace {

// The real-time client of the signed-in user, made at the first start of the road, and the send path over
// it; the send path is declared after the client and the resend entry last, so that they end first.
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
    static ExtensionMessage controls([] {
        ExtensionMessageOptions options;
        // This installation's id as its real-time client holds it, and answers through the send path.
        options.deviceId = [] {
            const PubService* client = realtimeClient().get();
            return client ? client->deviceId : QString();
        };
        options.publish = [](QString channel, MessageMap map) -> QCoro::Task<> {
            if (SendPathLink* sender = messagingParts().sender) {
                auto sending = sender->sendControlMessage(std::move(channel), std::move(map));
                co_await sending;
            }
        };
        return options;
    }());
    return controls;
}
std::unique_ptr<SendMessage>& sendPath() { return realtimeParts().sender; }

// What the checked control commands do to the stores and pages.
ControlActions& controlActions() {
    static ControlActions actions(MessageManagementService::instance(), [] {
        ControlActionsOptions options;
        options.closeAuthorisationPage = [] { closeAuthorisationPage(); };
        options.closeAuthorisationIndicator = [] { closeAuthorisationIndicator(); };
        options.raiseFriendRequests = [] {
            if (auto* main = framework::Registry::instance().tryFind<MainController>()) {
                main->newFriendCount.setValue(main->newFriendCount.value() + 1);
            }
        };
        return options;
    }());
    return actions;
}

// The server's summaries merged into the store, the changes other clients made, the previews and the
// notification decision.
NetMessage& serverSummaries() {
    static NetMessage summaries(MessageManagementService::instance());
    return summaries;
}

ReceivedChanges& receivedChanges() {
    static ReceivedChanges changes(MessageManagementService::instance(), [] {
        ReceivedChangesOptions options;
        options.refreshUnread = [](const QStringList& channels) {
            framework::startTask(serverSummaries().refreshUnread(channels), QStringLiteral("refreshUnread"));
        };
        // Pin changes from other members and devices reach the open chat's pins.
        options.reloadTopMessages = [] {
            if (auto* chat = framework::Registry::instance().tryFind<ChatNewController>()) {
                framework::startTask(ChatTopController::getTopMessages(*chat, 0),
                                     QStringLiteral("getTopMessages"));
            }
        };
        options.deleteTopMessage = [](qint64 timeToken) {
            if (auto* chat = framework::Registry::instance().tryFind<ChatNewController>()) {
                ChatTopController::deleteTopMessage(*chat, {timeToken});
            }
        };
        // Call signals take the calls subsystem's one road, as SignalingEvents.
        options.callMessage = [](const ChatMessagePtr& message) { ChatSignalManager::callMessage(message); };
        return options;
    }());
    return changes;
}

MessageNotices& messageNotices() {
    static MessageNotices notices([] {
        MessageNoticesOptions options;
        options.selectedDestination = [] {
            const MainController* main = framework::Registry::instance().tryFind<MainController>();
            return main ? main->selectedIndex.value() : 0;
        };
        return options;
    }());
    return notices;
}

QCoro::Task<> publishControlMessage(QString channel, MessageMap map) {
    if (SendPathLink* sender = messagingParts().sender) {
        co_await sender->sendControlMessage(std::move(channel), std::move(map));
    }
}

void installSyncServices() {
    InitAppExecuteServices polling;
    polling.getLastOneMessage = [] { serverSummaries().getLastOneMessage(); };
    polling.getUnReadCount = [] { serverSummaries().getUnReadCount(); };
    polling.storedToken = [] { return UserData::instance().token(); };
    polling.isResumed = [] { return AppState::instance().isResumed(); };
    polling.pushHeartbeat = []() -> QCoro::Task<> {
        auto* repository =
            framework::Registry::instance().tryFind<RepositoryImpl>(QString::fromLatin1(Repository::kTag));
        if (repository) {
            (void)co_await repository->pushHeartbeatRecord(UserData::instance().pushToken());
        }
    };
    polling.getPubnubMonitor = []() -> QCoro::Task<nlohmann::ordered_json> {
        auto* repository =
            framework::Registry::instance().tryFind<RepositoryImpl>(QString::fromLatin1(Repository::kTag));
        if (!repository) {
            throw std::runtime_error("no repository");
        }
        co_return co_await repository->getPubnubMonitor();
    };
    polling.sendExitMessage = []() -> QCoro::Task<> {
        if (PubService* client = realtimeClient().get()) {
            co_await sendExitMessage(*client, UserData::instance().deviceId());
        }
    };
    polling.queryNetworkLinks = []() -> QCoro::Task<> {
        auto* repository =
            framework::Registry::instance().tryFind<RepositoryImpl>(QString::fromLatin1(Repository::kTag));
        if (!repository) {
            co_return;
        }
        const ApiResponse reply = co_await repository->queryPubNetworkLinks(UserData::instance().userId());
        if (reply.isSuccess()) {
            const NetworkLinkModel lines = NetworkLinkModel::fromJson(reply.data);
            qDebug().noquote() << "server lines" << QString::fromStdString(lines.toJson().dump()).size();
        }
    };
    InitAppExecuteController::installServices(std::move(polling));

    MessageSyncServices sync;
    sync.clearRequestPool = [] { ConcurrentPool::instance().clear(); };
    sync.mayNeedToReconnect = [] {
        if (PubService* client = realtimeClient().get()) {
            client->mayNeedToReconnect();
        }
    };
    sync.publish = [](QString channel, MessageMap map) {
        return publishControlMessage(std::move(channel), std::move(map));
    };
    sync.ownChannel = [] { return UserData::instance().userChannel(); };
    sync.storedToken = [] { return UserData::instance().token(); };
    sync.hasConversationController = [] {
        const OpenConversationLink* open = messagingParts().openConversation;
        return open && open->isRegistered();
    };
    MessageSyncServices::install(std::move(sync));

    // The clear-history pop-up of a conversation, for the conversation list's menu and the friend pane.
    ImCommonDialogStrategy::messageActions().clearHistory = [](const QString& channel) {
        MessageManagementService& conversations = MessageManagementService::instance();
        if (MessageBodyPtr conversation = conversations.conversationOf(channel)) {
            DeleteMessageDialog::clearHistoryMessage(conversations, std::move(conversation));
        }
    };
    // The history pages' forward and save of one message, and the send menu's "send" on its two pages.
    QOXChatOptionsApi::install();
}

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
    parts.actions = &controlActions();
    parts.changes = &receivedChanges();
    parts.extensions = &receivedChanges();
    parts.notices = &messageNotices();
    parts.sounds = &SoundPlayer::instance();
    parts.resend = realtimeParts().resend.get();
    static HistoryMerge history;
    parts.history = &history;
    static MessageControllerRefresh refresh;
    parts.refresh = &refresh;
    parts.messageTool = &ContactConversations::current();
    installMessagingParts(std::move(parts));
}

// The one real-time client, made at its first use (the QR sign-in's temporary connection or the start of a
// signed-in session), with the send path over it.
PubService& ensureRealtimeClient() {
    MessageManagementService& conversations = MessageManagementService::instance();
    std::unique_ptr<PubService>& client = realtimeClient();
    if (!client) {
        engine::Engine* engine = engine::Engine::current();
        client = std::make_unique<PubService>(PubServiceSettings::fromDeployment(), conversations,
                                              UserData::instance(), realtime::SystemScheduler::shared(),
                                              engine ? &engine->messenger() : nullptr);
        conversations.setPubService(client.get());
        // Messages are sent, and their server copies made, through the send path over this client.
        sendPath() = std::make_unique<SendMessage>(*client);
        // Every outgoing chat message, new or sent again, enters through the resend entry; a publish of it
        // that still waits for the connection is taken back first, so it goes out once.
        RealtimeParts& parts = realtimeParts();
        parts.manager = std::make_unique<MessageSendManager>(*parts.sender);
        ResendMessage::Options resendOptions;
        resendOptions.takePending = [](qint64 timetoken) {
            if (PubService* pub = realtimeClient().get()) {
                pub->takePending(timetoken);
            }
        };
        parts.resend = std::make_unique<ResendMessage>(*parts.manager, *parts.sender, resendOptions);
        conversations.sendUnsend = [](MessageBodyPtr conversation, ChatMessagePtr message) {
            if (ResendMessage* resend = resendPath()) {
                framework::startTask(resend->sendUnsendMessage(std::move(conversation), std::move(message)),
                                     QStringLiteral("sendUnsendMessage"));
            }
        };
        installMessagingParts();
        // The client hears of every change of the connectivity check.
        static QObject networkContext;
        CheckNetWork::instance().status.listen(&networkContext, [](const NetworkStatus& status) {
            if (PubService* pub = realtimeClient().get()) {
                pub->onNetworkStatusChanged(linkStatusOf(status));
            }
        });
    }
    return *client;
}

} // namespace

ResendMessage* resendPath() {
    return realtimeParts().resend.get();
}

bool conversationOnScreen(const QString& channel) {
    return messageRouter().isInTheRoom(channel);
}

void wireServices()
{
    startupServices().initApiClient = [](const QString& baseUrl) { ApiClientProvider::instance().init(baseUrl); };
    startupServices().registerThemeController = [] { ThemeController::registerOnce(); };
    // The voice messages' player, for the whole run.
    startupServices().startSoundService = []() -> QCoro::Task<> {
        auto starting = SoundService::registered().initService();
        (void)co_await starting;
    };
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
    installNotificationHooks();
    installSettingsHooks();
    // The web wallet pages bind the account and pay their orders through the wallet's dialogs.
    installWebWalletDialogs();
}

void installMessagingHooks()
{
    MessagingLink& link = MessagingLink::instance();
    link.checkAppVersion = [] {
        framework::startTask(NetworkTool::getAppVersionInfo(), QStringLiteral("version check"));
    };
    link.sendUsageCode = [](const QString& code) { reportUsage(code); };

    installMessagingParts();
    installSyncServices();
    ChatSignalManager::setPublisher(publishControlMessage);
    // The message rows' profile and burn openings.
    ChatMessageActions::installRowActions();
    // The chat's business card is picked on the friend picker.
    MessageActionServices actions = messageActionServices();
    actions.pickContact = [](QVariantMap parameters) { return pickFriendCard(std::move(parameters)); };
    // Closing the forward page ends the contacts' search it shared.
    actions.endForwardSearch = [] { endForwardSearch(); };
    setMessageActionServices(std::move(actions));
    // A tapped picture opens the media viewer, a tapped transfer card its collection.
    installMediaPreview();
    installTransferCollection();
    // The conversation on screen tells the start road and the main page which chat is open.
    ChatNewController::setOpenChannelSink(
        [](const QString& channel) { MessagingLink::instance().openChatChannel = channel; });
    MessageManagementService& store = MessageManagementService::instance();
    (void)serverSummaries();
    store.networkCheck = [] { return linkStatusOf(CheckNetWork::instance().status.value()); };
    store.networkRecheck = [] { CheckNetWork::instance().reCheckNetWorkStatus(); };
    link.startRealtime = []() -> QCoro::Task<> {
        MessageManagementService::instance().isLoggingOut = false;
        PubService& client = ensureRealtimeClient();
        auto starting = client.init(true);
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
    link.loadChatData = [] { return MessageManagementService::instance().loadForMainPage(); };
    // The badge follows the store's total.
    static QObject badgeContext;
    link.unreadTotal.setValue(store.allUnReadNumber.value());
    store.allUnReadNumber.listen(
        &badgeContext, [](const int& total) { MessagingLink::instance().unreadTotal.setValue(total); });
    // Clearing the open conversation's history leaves it through the conversation list.
    store.leaveRoom = [] {
        if (auto* list = framework::Registry::instance().tryFind<MessageController>()) {
            list->leaveRoom();
        } else {
            MessageManagementService::instance().currentChannelId.clear();
        }
    };
    store.deleteSignedInControllers = [] {
        framework::Registry& registry = framework::Registry::instance();
        registry.remove<MainController>({}, true);
        registry.remove<ContactsNewController>({}, true);
        registry.remove<MessageController>({}, true);
        registry.remove<CallBannerController>({}, true);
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
    steps.getAllContacts = [] { return MessageManagementService::instance().loadForSignIn(); };
    steps.getTopMessageList = [] { return MessageManagementService::instance().getTopMessageListMethod(); };
    steps.singleLoginMessage = [] { return MessagingLink::instance().singleLoginMessage(); };
    steps.languageLabelChanged = [] {
        ChangeLanguageEvent event;
        event.changed = true;
        IMEventBus::instance().fire(std::move(event));
    };
    steps.signOut = [] { return MessageManagementService::instance().logout(); };
    installSignInSteps(std::move(steps));
    // The account pages sign out locally through the conversation store (after a cancellation).
    AccountUpkeepSteps upkeep;
    upkeep.localSignOut = [] { return MessageManagementService::instance().logout(); };
    installAccountUpkeepSteps(std::move(upkeep));
    installScanLoginHooks();
}

} // namespace app
