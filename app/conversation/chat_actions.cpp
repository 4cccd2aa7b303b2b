// The user-facing actions of the open conversation: the partner's typing mark, the jump to the first unread
// message and the pages it merges, opening and downloading file messages (burn-after-reading files too),
// the forward dialog of one message, the edit kind of the input, the "more" menu and the screen capture.
#include "app/conversation/chat_new_controller.h"

#include "app/conversation/chat_show_events.h"
#include "app/conversation/chat_top_pins.h"
#include "app/core/file_utils.h"
#include "app/core/im_event_bus.h"
#include "app/core/user_notices.h"
#include "app/messaging/burn_countdowns.h"
#include "app/messaging/message_fields.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/send_message.h"
#include "app/service/files/camera_util.h"
#include "app/service/files/file_manager.h"
#include "app/service/files/upload_files_pool.h"
#include "app/service/local_files.h"
#include "app/service/records/message_values.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

ChatActionServices& installedChatActionServices() {
    static ChatActionServices installed;
    return installed;
}

// A method of a native channel; none when there is no native side or it did not answer with a text.
QCoro::Task<std::optional<QString>> askNative(QString channel, QString method, QVariant arguments) {
    engine::Engine* running = engine::Engine::current();
    if (!running) {
        co_return std::nullopt;
    }
    engine::MethodChannel native(running->messenger(), channel);
    auto calling = native.invokeMethod(method, arguments);
    const engine::MethodResponse response = co_await calling;
    if (!response.isSuccess() || response.value.toString().isEmpty()) {
        if (!response.isSuccess()) {
            FileUtils::writeToLogFile(method + QStringLiteral(": ") +
                                      (response.kind == engine::MethodResponse::Kind::NotImplemented
                                           ? QStringLiteral("notImplemented")
                                           : response.errorCode));
        }
        co_return std::nullopt;
    }
    co_return response.value.toString();
}

int indexOfMessage(const MessageBody& conversation, qint64 timeToken) {
    const std::vector<ChatMessagePtr> listed = MessageModelExt::getChatMessageList(conversation);
    const auto found = std::find_if(listed.begin(), listed.end(), [timeToken](const ChatMessagePtr& m) {
        return m->timetoken == timeToken;
    });
    return found == listed.end() ? -1 : static_cast<int>(found - listed.begin());
}

} // namespace

const ChatActionServices& chatActionServices() {
    return installedChatActionServices();
}

void setChatActionServices(ChatActionServices given) {
    installedChatActionServices() = std::move(given);
}

std::pair<double, double> fitImageSize(double width, double height) {
    constexpr double box = 300.0;
    if (width <= 0 || height <= 0 || (width <= box && height <= box)) {
        return {width, height};
    }
    const double scale = std::min(box / width, box / height);
    return {std::round(width * scale), std::round(height * scale)};
}

// The entries the controller's own members call: the picture sender and the drop of pins.
struct ChatActionsState {
    explicit ChatActionsState(ChatNewController& owner) {
        owner.sendImageToPubnub = [&owner](MessageBodyPtr conversation, QString path, QString name,
                                           QString description, int width, int height, bool isCompress) {
            framework::startTask(owner.sendImageFirstStep(std::move(conversation), std::move(path),
                                                          std::move(name), std::move(description), height,
                                                          isCompress, width),
                                 QStringLiteral("sendImageToPubnub"));
        };
        owner.deleteTopMessage = [&owner](const std::vector<qint64>& timeTokens) {
            ChatTopController::deleteTopMessage(owner, timeTokens);
        };
    }
};

std::shared_ptr<ChatActionsState> makeChatActionsState(ChatNewController& controller) {
    return std::make_shared<ChatActionsState>(controller);
}

// ---- One opening ----

void ChatNewController::resetActionsOnOpen() {
    if (peerTypingTimer) {
        uiTimers().cancel(*peerTypingTimer);
        peerTypingTimer.reset();
    }
    isPeerTyping.setValue(false);
    ChatTopController::loadOnOpen(*this);
}

// ---- The partner's typing mark ----

void ChatNewController::changeInputStatus(bool typing) {
    isPeerTyping.setValue(typing);
    if (peerTypingTimer) {
        uiTimers().cancel(*peerTypingTimer);
        peerTypingTimer.reset();
    }
    if (!typing) {
        return;
    }
    QPointer<ChatNewController> self(this);
    peerTypingTimer = uiTimers().start(
        kPeerTypingMs,
        [self] {
            if (self) {
                self->peerTypingTimer.reset();
                self->isPeerTyping.setValue(false);
            }
        },
        this);
}

// ---- The jump to the first unread message ----

QCoro::Task<> ChatNewController::jumpToUnreadMessage(std::optional<qint64> timeToken,
                                                     std::optional<int> size) {
    // The unread messages are the newest: their pages join a list that reaches the newest.
    returnToNewest();
    if (messageBody) {
        const std::vector<ChatMessagePtr> listed = MessageModelExt::getChatMessageList(*messageBody);
        const auto line = std::find_if(listed.begin(), listed.end(),
                                       [](const ChatMessagePtr& m) { return m->isUnReadLine; });
        if (line != listed.end()) {
            const int index = static_cast<int>(line - listed.begin());
            QPointer<ChatNewController> self(this);
            uiTimers().start(
                1000,
                [self, index] {
                    if (self) {
                        self->listViewScroll(350, std::max(0, index - 3));
                    }
                },
                this);
        }
    }
    qint64 from = timeToken.value_or(0);
    FileUtils::writeToLogFile(QStringLiteral("jumpToUnreadMessage ") + QString::number(from));
    if (!messageBody || messageBody->sendChannel.isEmpty()) {
        co_return;
    }
    MessageBodyPtr conversation = messageBody;
    if (from < 1) {
        const ChatMessagePtr continuous =
            MessageModelExt::firstMessageWhereOrNull(*conversation, [](const ChatMessagePtr& m) {
                return !m->isTimeMessage && m->continuousStatue == 3;
            });
        const ChatMessagePtr newest = MessageModelExt::firstMessageWhereOrNull(
            *conversation, [](const ChatMessagePtr& m) { return !m->isTimeMessage && !m->isUnReadLine; });
        from = continuous ? continuous->timetoken : newest ? newest->timetoken : 0;
    }
    isJumpLoading.setValue(MessageModelExt::messagesLength(*conversation) < 20);
    QPointer<ChatNewController> self(this);
    uiTimers().start(
        5000,
        [self] {
            if (self) {
                self->isJumpLoading.setValue(false);
            }
        },
        this);
    const int count = size ? *size : std::clamp(conversation->unReadNumber.value(), 20, 300);
    const framework::LifeGuard alive = guard();
    PageHandler unread = [self, alive](ApiResponse reply, Json params) -> QCoro::Task<> {
        if (alive && self) {
            co_await self->messageUnReadHandleSuccess(std::move(reply), std::move(params));
        }
    };
    PageHandler older = [self, alive](ApiResponse reply, Json params) -> QCoro::Task<> {
        if (alive && self) {
            co_await self->messageHandleSuccess(std::move(reply), std::move(params));
        }
    };
    const qint64 nowMicros = QDateTime::currentMSecsSinceEpoch() * 1000;
    // Back to back: neither waits for the other's reply.
    framework::startTask(
        getHistoryMessage(conversation->sendChannel, from, unread, Direction::up, false, count, nowMicros),
        QStringLiteral("jumpToUnreadMessage up"));
    framework::startTask(getHistoryMessage(conversation->sendChannel, from, older, Direction::down, false,
                                           kPageSize, nowMicros),
                         QStringLiteral("jumpToUnreadMessage down"));
    co_return;
}

namespace {

// The highlight step of both page handlers: the message asked for lights up for a second.
ChatMessagePtr highlightAsked(ChatNewController& controller, const ChatNewController::Json& params) {
    if (message_values::toText(message_values::valueAt(params, "isNeedShowStartTime")) != "true" ||
        !controller.messageBody) {
        return nullptr;
    }
    const qint64 start = message_values::decimalOf(message_values::valueAt(params, "start_time")).value_or(0);
    const ChatMessagePtr found = MessageModelExt::getChatMessageByTimeToken(*controller.messageBody, start);
    if (!found) {
        return nullptr;
    }
    found->isHighlight.setValue(true);
    std::weak_ptr<ChatMessage> lit = found;
    uiTimers().start(
        1000,
        [lit] {
            if (const ChatMessagePtr message = lit.lock()) {
                message->isHighlight.setValue(false);
            }
        },
        &controller);
    return found;
}

} // namespace

QCoro::Task<> ChatNewController::messageUnReadHandleSuccess(ApiResponse reply, Json params) {
    using message_values::textAt;
    using message_values::textIs;
    isJumpLoading.setValue(false);
    const QString channel = textAt(params, "chat_channel_name").value_or(QString());
    if (!messageBody || channel != messageBody->sendChannel) {
        co_return;
    }
    MessageBodyPtr conversation = messageBody;
    const framework::LifeGuard alive = guard();
    if (reply.isSuccess() && textIs(params, "net_or_local", "local")) {
        const Json data = reply.data.is_object() ? reply.data : Json::object();
        widenFor(conversation, params, newestOfRows(message_values::valueAt(data, "list")));
        auto merging = history().setLocalMessage(data, conversation);
        co_await merging;
        afterMerge(conversation);
    } else if (reply.isSuccess()) {
        const Json list = reply.data.is_object() ? message_values::valueAt(reply.data, "list") : Json();
        std::vector<ChatMessagePtr> page = list.is_array()
                                               ? ChatMessage::fromNetList(list, messagingOwnUuid())
                                               : std::vector<ChatMessagePtr>();
        if (page.empty()) {
            showUnRead(0);
            canSetRead = true;
            co_return;
        }
        // The page starts right after the last read message.
        if (ChatMessagePtr line = unreadLineFor(page, true)) {
            page.push_back(std::move(line));
            unreadLineInserted = true;
        }
        widenFor(conversation, params, newestOf(page));
        auto merging = history().setNetMessage(std::move(page), conversation, 3);
        co_await merging;
        afterMerge(conversation);
        if (!alive) {
            co_return;
        }
        if (lastReadTimeToken) {
            QPointer<ChatNewController> self(this);
            const qint64 wanted = *lastReadTimeToken;
            uiTimers().start(
                1000,
                [self, wanted] {
                    if (self && self->messageBody) {
                        self->listViewScroll(350,
                                             std::max(0, indexOfMessage(*self->messageBody, wanted) - 3));
                    }
                },
                this);
        }
    }
    if (alive) {
        highlightAsked(*this, params);
    }
}

QCoro::Task<> ChatNewController::messageHandleSuccess(ApiResponse reply, Json params) {
    using message_values::textAt;
    using message_values::textIs;
    isJumpLoading.setValue(false);
    const QString channel = textAt(params, "chat_channel_name").value_or(QString());
    if (!messageBody || channel != messageBody->sendChannel) {
        co_return;
    }
    MessageBodyPtr conversation = messageBody;
    const framework::LifeGuard alive = guard();
    if (reply.isSuccess() && textIs(params, "net_or_local", "local")) {
        const Json data = reply.data.is_object() ? reply.data : Json::object();
        widenFor(conversation, params, newestOfRows(message_values::valueAt(data, "list")));
        auto merging = history().setLocalMessage(data, conversation);
        co_await merging;
        afterMerge(conversation);
    } else if (reply.isSuccess()) {
        const Json list = reply.data.is_object() ? message_values::valueAt(reply.data, "list") : Json();
        if (!list.is_array()) {
            co_return;
        }
        std::vector<ChatMessagePtr> page = ChatMessage::fromNetList(list, messagingOwnUuid());
        if (ChatMessagePtr line = unreadLineFor(page)) {
            page.push_back(std::move(line));
            unreadLineInserted = true;
        }
        widenFor(conversation, params, newestOf(page));
        auto merging = history().setNetMessage(std::move(page), conversation, 3);
        co_await merging;
        afterMerge(conversation);
    }
    if (!alive) {
        co_return;
    }
    if (const ChatMessagePtr lit = highlightAsked(*this, params)) {
        QPointer<ChatNewController> self(this);
        const qint64 wanted = lit->timetoken;
        uiTimers().start(
            150,
            [self, wanted] {
                if (self && self->messageBody) {
                    self->listViewScroll(200, std::max(0, indexOfMessage(*self->messageBody, wanted)));
                }
            },
            this);
    }
}

// ---- Files of messages ----

namespace {

bool openLocal(const QString& path) {
    if (installedChatActionServices().openLocalFile) {
        return installedChatActionServices().openLocalFile(path);
    }
    return WindowsOpenFileClass::openFileMethod(path);
}

} // namespace

QCoro::Task<> ChatNewController::openFile(QString fileName, QString localFileName, QString path,
                                          QString phonePath, qint64 size, QString timeToken, bool burning,
                                          bool markRead) {
    FileUtils::writeToLogFile(QStringLiteral("openFile ") + LocalFiles::safeFileName(localFileName));
    bool isNumber = false;
    const qint64 key = timeToken.toLongLong(&isNumber);
    const ChatMessagePtr message =
        messageBody ? MessageModelExt::getChatMessageByTimeToken(*messageBody, isNumber ? key : 0) : nullptr;
    // The downloaded copy, under the name the download gives it inside the file folder.
    if (LocalFiles::isExistFile(fileName, timeToken)) {
        const QString copy =
            QDir::toNativeSeparators(LocalFiles::getLocalPathByFileName(fileName, timeToken));
        if (QFileInfo(copy).isFile()) {
            openLocal(copy);
            if (message && markRead) {
                burningFileMessageClick(message, true);
            }
        } else {
            UserNotices::toastTextCenter(framework::translate(QStringLiteral("open_file_error")));
        }
        co_return;
    }
    if (phonePath.isEmpty() && path.isEmpty()) {
        pushDownloadPage(QString(), fileName, size, timeToken, burning);
        co_return;
    }
    // A path written into a message is the sender's choice: only the user's own messages name a file of
    // this machine. A peer's message is opened only through its downloaded copy.
    const bool own = message && message->position;
    if (own) {
        const QString candidate = phonePath.isEmpty() ? path : phonePath;
        if (!candidate.startsWith(QLatin1String("http")) && QFileInfo(candidate).isFile()) {
            openLocal(candidate);
            co_return;
        }
    }
    pushDownloadPage(path, fileName, size, timeToken, burning);
}

void ChatNewController::pushDownloadPage(QString path, QString fileName, qint64 size, QString timeToken,
                                         bool burning) {
    QTimer::singleShot(0, this,
                       [path, fileName = LocalFiles::safeFileName(fileName), size, timeToken, burning] {
                           ShowReceiveFileDialogEvent event;
                           event.fileName = fileName;
                           event.fileUrl = path;
                           event.fileSize = size;
                           event.timeToken = timeToken;
                           event.isBurning = burning;
                           event.onClose = [] { UserNotices::dismiss(); };
                           IMEventBus::instance().fire(std::move(event));
                       });
}

void ChatNewController::burningFileMessageClick(const ChatMessagePtr& message, bool read) {
    if (!message || message->position || messageKind(*message) != QLatin1String("burning") || !read ||
        message->isBurningOpen.value()) {
        return;
    }
    message->isBurningOpen.setValue(true);
    message->burningSecond.setValue(kBurningFileSeconds);
    const QString channel = messageBody ? messageBody->sendChannel : QString();
    const qint64 key = message->timetoken;
    // The store owns the countdown: it keeps running when another conversation is opened.
    BurnCountdowns::start(message, channel, messageBody);
    if (SendMessage* sender = sendPath()) {
        framework::startTask(sender->sendDeleteBurningMessage(channel, key),
                             QStringLiteral("sendDeleteBurning"));
    }
}

void ChatNewController::gotoFriendsListPage(const ChatMessagePtr& message) {
    ShowPcTranspondViewEvent event;
    event.messages = {message};
    event.fUuid = fUuid;
    IMEventBus::instance().fire(std::move(event));
}

int ChatNewController::getEditInputType() const {
    using message_values::textAt;
    if (!editingMessage) {
        return 2;
    }
    const Json& map = *editingMessage->map;
    const QString kind = textAt(map, "mType").value_or(QString());
    if (kind == QLatin1String("text") || kind == QLatin1String("link") || kind == QLatin1String("@") ||
        kind == QLatin1String("voice")) {
        return 1;
    }
    if (kind == QLatin1String("reply")) {
        const QString replied = textAt(map, "replyType").value_or(QString());
        return replied == QLatin1String("text") || replied == QLatin1String("link") ||
                       replied == QLatin1String("@") || replied == QLatin1String("voice")
                   ? 1
                   : 2;
    }
    return 2;
}

// ---- The "more" menu and the screen capture ----

QCoro::Task<> ChatNewController::callBack(QString title, MessageBodyPtr conversation) {
    const auto is = [&title](const char* key) {
        return title == framework::translate(QString::fromLatin1(key));
    };
    if (is("chat_picture") || is("chat_video") || is("business_card") || is("file")) {
        // The pickers belong to the input bar's own page.
        FileUtils::writeToLogFile(QStringLiteral("more menu: ") + title);
        co_return;
    }
    if (is("screen_capture")) {
        co_await handleClickCapture();
        co_return;
    }
    if (is("reading_is_burning")) {
        if (conversation) {
            conversation->isBurning = true;
        }
        isBurning.setValue(true);
        co_return;
    }
    if (is("top_up_withdraw")) {
        onTopUpWithdraw();
        co_return;
    }
    const framework::LifeGuard alive = guard();
    auto taking = installedChatActionServices().takePicture ? installedChatActionServices().takePicture()
                                                            : CameraUtil::goTakePictures();
    const std::optional<QString> photo = co_await taking;
    if (!alive || !photo) {
        co_return;
    }
    ShowSendImageDialogEvent event;
    event.messageBody = conversation;
    event.imagePath = *photo;
    QPointer<ChatNewController> self(this);
    event.onSend = [self, conversation, path = *photo](const QString& descriptionText) {
        if (self) {
            framework::startTask(
                self->sendImage(conversation, path, QStringLiteral("temp"), descriptionText, false),
                QStringLiteral("sendImage"));
        }
    };
    IMEventBus::instance().fire(std::move(event));
}

QCoro::Task<> ChatNewController::handleClickCapture() {
    const QString name = QStringLiteral("shot-") + QString::number(QDateTime::currentMSecsSinceEpoch()) +
                         QStringLiteral(".png");
    const QString target = LocalFiles::getLocalPathByFileName(name, QString());
    const framework::LifeGuard alive = guard();
    std::optional<QString> captured;
    if (installedChatActionServices().captureRegion) {
        auto capturing = installedChatActionServices().captureRegion(target);
        captured = co_await capturing;
    } else {
        // Whether capture is allowed is asked for the platform's sake; the answer changes nothing.
        auto asking = askNative(QStringLiteral("screen_capture"), QStringLiteral("isCaptureAllowed"), {});
        (void)co_await asking;
        auto capturing = askNative(QStringLiteral("screen_capture"), QStringLiteral("captureRegion"),
                                   QVariantMap{{QStringLiteral("path"), target}});
        captured = co_await capturing;
    }
    if (!alive || !captured) {
        co_return;
    }
    capturedData = *captured;
    handleClipImage(*captured, name);
}

void ChatNewController::handleClipImage(QString path, QString name) {
    ShowSendFileDialogEvent event;
    event.messageBody = messageBody;
    event.controller = this;
    event.fileName = name;
    event.sizeText = LocalFiles::formatBytes(QFileInfo(path).size());
    event.imagePath = path;
    auto current = std::make_shared<QString>(path);
    event.onPathChanged = [current](const QString& changed) { *current = changed; };
    QPointer<ChatNewController> self(this);
    MessageBodyPtr conversation = messageBody;
    event.onSend = [self, conversation, current, name](const QString& descriptionText) {
        UserNotices::dismiss();
        if (self) {
            framework::startTask(self->sendImage(conversation, *current, name, descriptionText, true),
                                 QStringLiteral("sendImage"));
        }
    };
    IMEventBus::instance().fire(std::move(event));
}

} // namespace app
