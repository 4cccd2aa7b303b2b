/*
 * Fills the callbacks through which the QR sign-in pages connect, publish and report. Two roads
 * lead out: before the sign-in, messages go over a temporary client kept in this unit, and
 * afterwards over the session's send path from messagingParts(). openTemporaryConnection has to
 * run before the cancel and authorization messages, and sendPcLoginMessage drops that client
 * again. A message whose road is absent is logged and dropped, not queued. Arriving envelopes come
 * back through the message store's scanLoginMessage hook.
 */
#include "app/shell/scan_login_wiring.h"

#include "app/account/scan_login_link.h"
#include "app/core/file_utils.h"
#include "app/core/im_event_bus.h"
#include "app/messaging/control_messages.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/messaging_parts.h"
#include "app/messaging/pub_service.h"
#include "app/service/records/chat_message.h"
#include "app/service/user_data.h"
#include "app/shell/main_controller.h"
#include "framework/task.h"
#include "realtime/scheduler.h"

#include <QDateTime>
#include <QTimer>

#include <memory>

namespace app {

namespace {

// The temporary connection of the QR sign-in: a real-time client of its own, so that the signed-in
// session's client is made afterwards with the signed-in user's identity.
std::unique_ptr<PubService>& temporaryClient()
{
    // The slot is returned by reference so that callers can fill and empty it. It is null until a
    // QR connection is opened and again once that is dropped.
    static std::unique_ptr<PubService> client;
    return client;
}

// Milliseconds become units of 100 nanoseconds: 1,700,000,000,000 gives 17,000,000,000,000,000.
// Two calls within one millisecond return the same token.
qint64 newTimeToken() { return QDateTime::currentMSecsSinceEpoch() * 1000 * 10; }

ChatMessagePtr outgoingMessage(MessageMap map, const QString& pushTitle = {}, const QString& pushBody = {})
{
    ChatMessage::Options options;
    options.pushTitle = pushTitle;
    options.pushBody = pushBody;
    return std::make_shared<ChatMessage>(newTimeToken(), std::make_shared<MessageMap>(std::move(map)), QString(),
                                         QString(), static_cast<int>(SendType::planSend), options);
}

// Before the sign-in only the temporary connection can publish.
void publishBeforeSignIn(const QString& channel, ChatMessagePtr message, const QString& what)
{
    PubService* client = temporaryClient().get();
    if (!client) {
        FileUtils::writeToLogFile(QStringLiteral("no QR sign-in connection: dropped ") + what);
        return;
    }
    // The lambda takes its values as parameters, not captures: a coroutine keeps its parameters in
    // its own frame, while captures would vanish with the temporary lambda at the end of this
    // statement.
    framework::startTask(
        [](PubService* pub, QString target, ChatMessagePtr sent) -> QCoro::Task<> {
            auto publishing = pub->sendMessage(std::move(target), std::move(sent), false);
            (void)co_await publishing;
        }(client, channel, std::move(message)),
        what);
}

// The signed-in session's send path.
void publishSignedIn(const QString& channel, MessageMap map, const QString& what)
{
    // Looked up at each call because the send path is made together with the session's real-time
    // client, which can be later than the installation of these hooks.
    SendPathLink* sender = messagingParts().sender;
    if (!sender) {
        FileUtils::writeToLogFile(QStringLiteral("no send path: dropped ") + what);
        return;
    }
    framework::startTask(sender->sendControlMessage(channel, std::move(map)), what);
}

// The temporary connection is dropped on a later turn: its own tasks may still be running in this one.
void dropTemporaryClient()
{
    // release() empties the slot at once, so a new client can move in while the old one waits for
    // its deletion. With no client this does nothing.
    if (PubService* client = temporaryClient().release()) {
        QTimer::singleShot(0, [client] { delete client; });
    }
}

} // namespace

void installScanLoginHooks()
{
    // The callbacks capture nothing and look up their singletons when called, so they can be
    // installed before any client exists.
    ScanLoginLink link;
    link.openTemporaryConnection = [](QString channel) -> QCoro::Task<> {
        // Opening again, for instance with another channel, replaces the earlier connection
        // instead of adding a second.
        dropTemporaryClient();
        auto client = std::make_unique<PubService>(PubServiceSettings::fromDeployment(),
                                                   MessageManagementService::instance(), UserData::instance(),
                                                   realtime::SystemScheduler::shared());
        client->deviceId = UserData::instance().deviceId();
        PubService* opened = client.get();
        // The slot owns the client before the await, so a publish made while the connection is
        // still opening finds it.
        temporaryClient() = std::move(client);
        auto opening = opened->specialInit(std::move(channel));
        co_await opening;
    };
    link.mayNeedToReconnect = [] {
        // This asks the client registered with the message store, not the temporary one, and does
        // nothing while none is registered.
        if (PubService* client = MessageManagementService::instance().pubService()) {
            client->mayNeedToReconnect();
        }
    };
    link.sendPcLoginMessage = [] {
        // The temporary connection has served its purpose here: the notice goes to the user's own
        // channel over the signed-in send path.
        dropTemporaryClient();
        publishSignedIn(UserData::instance().userChannel(), ControlMessages::pcAlreadyLogin(),
                        QStringLiteral("pc_already_login"));
    };
    link.sendCancelLogin = [](QString channel) {
        publishBeforeSignIn(channel, outgoingMessage(ControlMessages::pcRequestCancelLogin()),
                            QStringLiteral("PCRequestCancelLogin"));
    };
    link.sendAuthorizationRequest = [](QString userChannel, QString loginChannel, QString loginUuid, QString userId,
                                       QString pushTitle, QString pushBody) {
        // The request is published on the user's channel, while the login channel travels inside
        // it. Of the two messages sent before the sign-in, only this one carries push texts.
        publishBeforeSignIn(userChannel,
                            outgoingMessage(ControlMessages::pcAuthorizationRequest(loginChannel, loginUuid, userId),
                                      pushTitle, pushBody),
                            QStringLiteral("PCAuthorizationRequest"));
    };
    link.sendScanFinish = [](QString channel, QString appChannel, QString avatar) {
        // Unlike the two requests above, this comes from the side that already has a session, so
        // it uses the signed-in path.
        publishSignedIn(channel, ControlMessages::appScanFinish(appChannel, avatar), QStringLiteral("appScanFinish"));
    };
    link.sendExitLogin = [] {
        publishSignedIn(UserData::instance().userChannel(), ControlMessages::exitLogin(UserData::instance().uuid()),
                        QStringLiteral("ExitLogin"));
    };
    link.pcLive = [](bool live) {
        PCLiveEvent event;
        event.isLive = live;
        IMEventBus::instance().fire(std::move(event));
    };
    link.windowManager = [] { return mainWindowManager(); };
    installScanLoginLink(std::move(link));
    // The hook is a single slot on the store: assigning it again replaces the handler.
    MessageManagementService::instance().scanLoginMessage = [](const realtime::Envelope& envelope) {
        deliverScanLoginEnvelope(envelope);
    };
}

} // namespace app
