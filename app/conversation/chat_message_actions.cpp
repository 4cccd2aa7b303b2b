/*
 * Turns the user's clicks in an open conversation into actions: picking and sending files,
 * pictures and cards, opening profiles and videos, burning received messages, jumping through the
 * list and toggling the side pane. The methods work on the ChatNewController passed in and mostly
 * hand results on through its send methods, IMEventBus events or the navigator. Work that comes
 * back to the controller after a wait or a timer holds it in a QPointer and tests it first, so it
 * ends quietly once the controller is gone. Installed services and pane hooks sit in
 * function-local statics and take precedence over the built-in pickers. installRowActions must run
 * before the rows, quotes and jump buttons can reach this code.
 */
#include "app/conversation/chat_message_actions.h"

#include "app/conversation/chat_drop_files.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_row_actions.h"
#include "app/conversation/chat_show_events.h"
#include "app/conversation/chat_text_links.h"
#include "app/conversation/chat_top_pins.h"
#include "app/conversation/useful_expressions.h"
#include "app/core/file_utils.h"
#include "app/core/user_notices.h"
#include "app/messaging/burn_countdowns.h"
#include "app/messaging/message_fields.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/send_message.h"
#include "app/service/files/camera_util.h"
#include "app/service/files/downloads.h"
#include "app/service/files/file_store.h"
#include "app/service/files/image_utils.h"
#include "app/service/http/repository_impl.h"
#include "app/service/local_files.h"
#include "app/service/records/message_values.h"
#include "app/service/user_data.h"
#include "app/ui_kit/time_labels.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/navigator.h"
#include "framework/task.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace app {

namespace {

// Built on the first call and kept for the life of the process. The reference is writable because
// setMessageActionServices replaces the whole set through it; a member left empty makes its caller
// fall back to the built-in picker or opener.
MessageActionServices& installedServices() {
    static MessageActionServices services;
    return services;
}

// Both hooks may be empty, so callers test slideOut and dropControllers before calling them.
ChatMessageActions::SidePaneHooks& paneHooks() {
    static ChatMessageActions::SidePaneHooks hooks;
    return hooks;
}

// Only received burn-after-reading messages burn.
bool burns(const ChatMessagePtr& message) {
    // The null test comes first, so callers may pass a message that was not found. A set
    // `position` marks the user's own message, which openInfo also relies on.
    return message && !message->position && messageKind(*message) == QLatin1String("burning");
}

// Empty when no conversation is open; callers pass that on without testing it.
QString channelOf(const ChatNewController& controller) {
    return controller.messageBody ? controller.messageBody->sendChannel : QString();
}

// The notice is started and not awaited, so the caller goes on without its result. Without a send
// path nothing is sent, while the local part of the burn still runs.
void publishBurnNotice(ChatNewController& controller, const QString& channel, qint64 timeToken) {
    if (SendMessage* sender = controller.sendPath()) {
        framework::startTask(sender->sendDeleteBurningMessage(channel, timeToken),
                             QStringLiteral("sendDeleteBurning"));
    }
}

// The whole text has to be a number that fits 64 bits: "123" gives 123, while "12a", an empty text
// or an overflowing one gives 0.
qint64 timeTokenOf(const QString& text) {
    bool isNumber = false;
    const qint64 value = text.toLongLong(&isNumber);
    return isNumber ? value : 0;
}

// Spaces around the number are allowed, so " 7 " gives 7. Anything unreadable becomes 0, which no
// calendar date accepts as year, month or day; dayStartTimeToken counts on that to reject bad
// input.
int numberOr0(const QString& text) {
    bool isNumber = false;
    const int value = text.trimmed().toInt(&isNumber);
    return isNumber ? value : 0;
}

QStringList pickFiles() {
    // An installed picker replaces the dialog entirely. An empty list means the user cancelled,
    // and file() then stops.
    if (installedServices().pickFiles) {
        return installedServices().pickFiles();
    }
    return QFileDialog::getOpenFileNames(nullptr, QString(), QString(),
                                         QStringLiteral("image (*.jpg *.jpeg *.png *.gif *.heic);;"
                                                        "videos (*.mp4 *.mov *.avi *.mkv);;"
                                                        "text (*.txt *.pdf *.doc *.docx *.xls *.xlsx *.ppt "
                                                        "*.pptx *.zip *.rar)"));
}

std::optional<QString> pickOneImage() {
    if (installedServices().pickImage) {
        return installedServices().pickImage();
    }
    return PickerUtilities::pickSingleImageFromGallery();
}

QCoro::Task<std::optional<FriendList>> pickContact(QVariantMap parameters) {
    if (installedServices().pickContact) {
        // The parameters are moved away only on this branch, which returns, so the page opened
        // below still receives them whole.
        auto picking = installedServices().pickContact(std::move(parameters));
        co_return co_await picking;
    }
    // The contact picker page answers nobody yet: it is opened, and nothing is sent.
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->tryOpen(QStringLiteral("/friends-list"), parameters);
    }
    co_return std::nullopt;
}

bool openVideoFile(const QString& path) {
    if (installedServices().openVideoFile) {
        return installedServices().openVideoFile(path);
    }
    return WindowsOpenFileClass::openFileMethod(path);
}

// The picture turned upright (a new file in the private pictures folder), or the picked one when that fails.
QCoro::Task<std::pair<QString, bool>> upright(QString path) {
    auto fixing = ImageHelper::fixExifRotation(path);
    const QString fixed = co_await fixing;
    // Getting the same path back is how a failed turn shows. The second value tells the caller
    // which case it has: "a.jpg" in and "a.jpg" out gives {"a.jpg", false}, a new file gives {new
    // path, true}.
    if (fixed == path) {
        FileUtils::writeToLogFile(QStringLiteral("图片旋转处理错误: ") + path);
        co_return std::pair<QString, bool>{path, false};
    }
    co_return std::pair<QString, bool>{fixed, true};
}

void fireSendImageDialog(ChatNewController& controller, const QString& path, const QString& name,
                         bool compress) {
    ShowSendImageDialogEvent event;
    event.messageBody = controller.messageBody;
    event.imagePath = path;
    event.sizeText = LocalFiles::formatBytes(QFileInfo(path).size());
    QPointer<ChatNewController> self(&controller);
    MessageBodyPtr conversation = controller.messageBody;
    // The conversation is captured when the dialog is requested, so the picture goes there even if
    // another conversation is open by the time the user confirms. The controller is held weakly
    // because the dialog may outlast it.
    event.onSend = [self, conversation, path, name, compress](const QString& descriptionText) {
        if (self) {
            framework::startTask(self->sendImage(conversation, path, name, descriptionText, compress),
                                 QStringLiteral("sendImage"));
        }
    };
    IMEventBus::instance().fire(std::move(event));
}

// The message rows' profile and burn openings.
class RowActions final : public ChatRowActionsLink {
public:
    // The controller is looked up at the click and not stored, since this object is static and
    // conversations come and go. With none registered the click does nothing.
    void openInfo(const ChatMessagePtr& message, QPoint globalPosition) override {
        if (ChatNewController* controller = framework::Registry::instance().tryFind<ChatNewController>()) {
            framework::startTask(ChatMessageActions::openInfo(*controller, message, globalPosition),
                                 QStringLiteral("openInfo"));
        }
    }
    void burningMessageClick(const ChatMessagePtr& message) override {
        if (ChatNewController* controller = framework::Registry::instance().tryFind<ChatNewController>()) {
            ChatMessageActions::burningMessageClick(*controller, message);
        }
    }
};

} // namespace

const MessageActionServices& messageActionServices() {
    return installedServices();
}

// Replaces the whole set, so members the new one leaves empty return to the built-in behaviour.
void setMessageActionServices(MessageActionServices services) {
    installedServices() = std::move(services);
}

// Shared between the picture viewer and the burn countdown: when the countdown of a picture ends,
// burningImageMessageClick reads here whether that message is still the one shown and how to close
// it.
PreviewState& previewState() {
    static PreviewState state;
    return state;
}

void ChatMessageActions::installRowActions() {
    // Static because its address is handed out and must stay valid after this method returns. A
    // second call installs the same object again.
    static RowActions actions;
    installChatRowActions(&actions);
    // The jump buttons, the quotes and the pinned bar jump through these.
    ChatJumpActions jumps;
    // The wrapper exists because the hook expects a task. It completes at once, so awaiting it
    // does not mean the list has moved: the jump itself runs on timers and in a task of its own.
    jumps.jumpToReplyMessage = [](ChatNewController& controller, qint64 timeToken) -> QCoro::Task<> {
        jumpToReplyMessage(controller, timeToken);
        co_return;
    };
    jumps.jumpNewClick = [](ChatNewController& controller) { jumpNewClick(controller); };
    jumps.jumpToNewAtMessage = [](ChatNewController& controller) -> QCoro::Task<> {
        jumpToNewAtMessage(controller);
        co_return;
    };
    installChatJumpActions(std::move(jumps));
}

void ChatMessageActions::setSidePaneHooks(SidePaneHooks hooks) {
    paneHooks() = std::move(hooks);
}

// ---- Pickers ----

void ChatMessageActions::file(ChatNewController& controller) {
    if (!controller.canPickFile) {
        return;
    }
    // The file dialog runs its own event loop, so another click can arrive while it is open; the
    // flag turns that click away. It has to be raised again before the test for an empty pick, or
    // a cancelled dialog would block picking from then on.
    controller.canPickFile = false;
    QStringList files = pickFiles();
    controller.canPickFile = true;
    if (files.isEmpty()) {
        return;
    }
    // While `isEdit` is set a single file goes on: of three picked files the first is kept.
    if (controller.isEdit.value()) {
        files = QStringList{files.first()};
    }
    sendMultiFiles(controller, controller.messageBody, files);
}

void ChatMessageActions::image(ChatNewController& controller) {
    const std::optional<QString> picked = pickOneImage();
    // A missing value and an empty path are both treated as a cancelled pick.
    if (!picked || picked->isEmpty()) {
        return;
    }
    QPointer<ChatNewController> self(&controller);
    // Controller and path are passed as parameters, which the coroutine copies into its own frame.
    // Captures would live in the lambda object, which is destroyed at the end of this statement
    // while the coroutine may still be waiting.
    framework::startTask(
        [](QPointer<ChatNewController> owner, QString path) -> QCoro::Task<> {
            auto fixing = upright(path);
            const auto [shown, fixed] = co_await fixing;
            (void)fixed;
            if (owner) {
                // The picture shown may be a newly written file, so the name comes from the path
                // the user picked.
                fireSendImageDialog(*owner, shown, QFileInfo(path).fileName(), true);
            }
        }(self, *picked),
        QStringLiteral("image"));
}

QCoro::Task<> ChatMessageActions::takePhoto(ChatNewController& controller) {
    QPointer<ChatNewController> self(&controller);
    const ChatActionServices& services = chatActionServices();
    auto taking = services.takePicture ? services.takePicture() : CameraUtil::goTakePictures();
    const std::optional<QString> photo = co_await taking;
    // Ends here when the controller went away during the wait or no photo was taken.
    if (!self || !photo) {
        co_return;
    }
    auto fixing = upright(*photo);
    const auto [shown, fixed] = co_await fixing;
    if (!self) {
        co_return;
    }
    // A photo that was turned upright is sent at once, without a dialog or a description. When
    // turning failed, the dialog opens with the photo as taken and the user decides. Neither way
    // asks for compression.
    if (fixed) {
        const QString name = QStringLiteral("temp");
        auto sending = self->sendImage(self->messageBody, shown, name, QString(), false);
        co_await sending;
    } else {
        fireSendImageDialog(*self, *photo, QStringLiteral("temp"), false);
    }
}

// Describes the conversation to the contact picker. A group gives its member avatars joined by
// commas, so "a" and "b" become "a,b", and no "fUserId"; a single chat gives the partner's id and
// one avatar. Without a conversation the name and path are empty.
QVariantMap ChatMessageActions::chooseFriendsParameters(const ChatNewController& controller) {
    const MessageBodyPtr& conversation = controller.messageBody;
    QVariantMap parameters;
    if (conversation && conversation->isGroupConversation()) {
        parameters.insert(QStringLiteral("type"), QStringLiteral("card"));
        parameters.insert(QStringLiteral("path"), conversation->memberAvatars.join(QLatin1Char(',')));
        parameters.insert(QStringLiteral("name"), conversation->messageBodyName());
        return parameters;
    }
    parameters.insert(QStringLiteral("fUserId"), controller.fUuid);
    parameters.insert(QStringLiteral("type"), QStringLiteral("card"));
    parameters.insert(QStringLiteral("path"),
                      conversation ? conversation->avatar.value_or(QString()) : QString());
    parameters.insert(QStringLiteral("name"), conversation ? conversation->messageBodyName() : QString());
    return parameters;
}

QCoro::Task<> ChatMessageActions::chooseFriends(ChatNewController& controller) {
    QPointer<ChatNewController> self(&controller);
    auto picking = pickContact(chooseFriendsParameters(controller));
    const std::optional<FriendList> contact = co_await picking;
    // No contact, whether the user cancelled or only the page was opened, ends here without
    // sending a card.
    if (!self || !contact) {
        co_return;
    }
    self->sendCard(channelOf(*self), *contact);
    UserNotices::dismiss();
}

// The returned callback may be kept longer than the controller lives, so it holds a QPointer and
// does nothing once the controller is gone. The other onTap methods follow the same pattern.
std::function<void()> ChatMessageActions::onTapPicture(ChatNewController& controller) {
    QPointer<ChatNewController> self(&controller);
    return [self] {
        if (self) {
            image(*self);
        }
    };
}

std::function<void()> ChatMessageActions::onTapVideo(ChatNewController& controller) {
    // The video entry opens the same image picker.
    return onTapPicture(controller);
}

std::function<void()> ChatMessageActions::onTapFile(ChatNewController& controller) {
    QPointer<ChatNewController> self(&controller);
    return [self] {
        if (self) {
            file(*self);
        }
    };
}

std::function<void()> ChatMessageActions::onTapBusinessCard(ChatNewController& controller) {
    QPointer<ChatNewController> self(&controller);
    return [self] {
        if (self) {
            framework::startTask(chooseFriends(*self), QStringLiteral("chooseFriends"));
        }
    };
}

std::function<void()> ChatMessageActions::onTapScreenCapture(ChatNewController& controller) {
    QPointer<ChatNewController> self(&controller);
    return [self] {
        if (self) {
            framework::startTask(self->handleClickCapture(), QStringLiteral("handleClickCapture"));
        }
    };
}

std::function<void()> ChatMessageActions::onTapPhoto(ChatNewController& controller) {
    QPointer<ChatNewController> self(&controller);
    return [self] {
        if (self) {
            framework::startTask(takePhoto(*self), QStringLiteral("takePhoto"));
        }
    };
}

// ---- Profiles, cards, links, videos ----

QCoro::Task<> ChatMessageActions::openInfo(ChatNewController& controller, ChatMessagePtr message,
                                           QPoint globalPosition) {
    if (!message) {
        co_return;
    }
    // For the user's own message everything needed is already at hand, so the dialogue opens
    // without a request.
    if (message->position) {
        ShowPcPersonInfoDialogueEvent event;
        event.avatar = controller.selfAvatar;
        event.nickName = controller.selfNickName;
        event.imNumber = UserData::instance().autoId();
        event.globalPosition = globalPosition;
        IMEventBus::instance().fire(std::move(event));
        co_return;
    }
    QPointer<ChatNewController> self(&controller);
    const QString uuid = message_values::textAt(*message->map, "uuid").value_or(QString());
    std::optional<FriendList> record;
    try {
        auto fetching = controller.repository().getFriedInfo(UserData::instance().userId(), uuid);
        record = co_await fetching;
    } catch (const std::exception& error) {
        // The request layer reported it; nothing is shown.
        FileUtils::writeToLogFile(QStringLiteral("openInfo: ") + QString::fromUtf8(error.what()));
    }
    // A failed request leaves the record empty, so it ends here just like a controller that went
    // away during the wait.
    if (!self || !record) {
        co_return;
    }
    if (record->chatChannelName) {
        // The fresh record is also used to correct the listed conversation: if its avatar differs,
        // the new one is stored and the chat list is told to repaint. An unchanged avatar fires no
        // event.
        if (const MessageBodyPtr shown =
                MessageManagementService::instance().conversationOf(*record->chatChannelName);
            shown && shown->avatar != record->avatar) {
            shown->avatar = record->avatar;
            ChatListEvent update;
            update.type = ChatListEventType::updateView;
            IMEventBus::instance().fire(std::move(update));
        }
    }
    ShowGroupMemberInfoDetailEvent event;
    event.friend_ = *record;
    event.globalPosition = globalPosition;
    IMEventBus::instance().fire(std::move(event));
}

QCoro::Task<> ChatMessageActions::openCard(ChatNewController& controller, QString id,
                                           ChatMessagePtr message) {
    (void)message;
    // The user's own card needs no lookup. His page is opened from a zero-delay timer and so not
    // from inside this call.
    if (id == UserData::instance().autoId()) {
        uiTimers().start(0, [] {
            if (framework::Navigator* navigator = framework::Navigator::instance()) {
                navigator->tryOpen(QStringLiteral("/personal-infor"));
            }
        });
        co_return;
    }
    QPointer<ChatNewController> self(&controller);
    ApiResponse reply;
    try {
        auto searching = controller.repository().searchFriendUserIM(UserData::instance().userId(), id);
        reply = co_await searching;
    } catch (const std::exception& error) {
        // A refused lookup arrives as the failure of the request, with the reply's text.
        reply.msg = QString::fromUtf8(error.what());
    }
    if (!self) {
        co_return;
    }
    // Success alone is not enough: the data must be an object with content. A successful reply
    // with {} falls through to the toast, which shows the reply's text or an empty one.
    if (reply.isSuccess() && reply.data.is_object() && !reply.data.empty()) {
        ShowGroupMemberInfoDetailEvent event;
        event.friend_ = FriendList::fromJson(reply.data);
        IMEventBus::instance().fire(std::move(event));
        co_return;
    }
    UserNotices::toastTextCenter(reply.msg.value_or(QString()));
}

bool ChatMessageActions::openLink(const QString& text) {
    return openMessageLink(text.trimmed(), LinkOpening::browser);
}

std::optional<QString> ChatMessageActions::openableVideoPath(const QString& path, bool own) {
    const QString folder = LocalFiles::fileDirectory();
    // Only the user's own message may name a file directly. If he sent "C:/v/a.mp4" and the file
    // exists, that path is returned; the same text in a received message serves merely as a key
    // for finding a downloaded copy.
    if (own && !path.startsWith(QLatin1String("http"))) {
        // The user's own message names the file he sent.
        const QFileInfo local(path);
        // A folder or a file deleted since sending fails this test, and the search goes on with
        // the downloaded copies.
        if (local.isFile()) {
            return local.absoluteFilePath();
        }
    }
    // Otherwise only the downloaded copy in the file folder, under the address's safe name.
    const std::pair<QString, QString> copies[] = {
        {LocalFiles::getLocalPathByUrl(path), folder},
        {FileStore::getLocalPathByUrl(path), FileStore::fileDirectory()},
    };
    // The two stores are tried in order and the first hit wins. A copy counts if it is an existing
    // file lying inside the folder of its own store; any other result is skipped.
    for (const auto& [copy, inside] : copies) {
        if (!copy.isEmpty() && QFileInfo(copy).isFile() && LocalFiles::liesInside(inside, copy)) {
            return copy;
        }
    }
    return std::nullopt;
}

QCoro::Task<> ChatMessageActions::openVideo(ChatNewController& controller, QString path, QString timeToken) {
    // Null when no conversation is open or the message is not listed. The video can still open
    // then, but it is treated as not the user's own and starts no burn.
    const ChatMessagePtr message =
        controller.messageBody
            ? MessageModelExt::getChatMessageByTimeToken(*controller.messageBody, timeTokenOf(timeToken))
            : nullptr;
    const bool own = message && message->position;
    if (const std::optional<QString> local = openableVideoPath(path, own)) {
        openVideoFile(*local);
        if (message) {
            // Reached once a local copy has been opened, so the burn of a video does not begin
            // while its file still has to be downloaded.
            burningVideoMessageClick(controller, message);
        }
        co_return;
    }
    if (!path.startsWith(QLatin1String("http"))) {
        FileUtils::writeToLogFile(QStringLiteral("openVideo: no local copy"));
        co_return;
    }
    // This path ends with the download: the video is not opened and no countdown starts. An empty
    // path is how a failed download shows.
    auto downloading = DownloadManager::downloadFile(path);
    const QString downloaded = co_await downloading;
    if (downloaded.isEmpty()) {
        FileUtils::writeToLogFile(QStringLiteral("openVideo: the download failed"));
    }
}

// ---- Burn after reading ----

void ChatMessageActions::burningMessageClick(ChatNewController& controller, const ChatMessagePtr& message) {
    // `isBurningOpen` also serves as the guard against repeats: a second click on an opened
    // message returns here, so no second notice goes out and no second countdown starts.
    if (!burns(message) || message->isBurningOpen.value()) {
        return;
    }
    // Set before the update is fired, so that a repaint it causes finds the message open.
    message->isBurningOpen.setValue(true);
    fireUpdateView(controller.messageBody);
    const QString channel = channelOf(controller);
    publishBurnNotice(controller, channel, message->timetoken);
    const QString inner = message_values::textAt(*message->map, "replyType").value_or(QString());
    // These contents can be read as soon as the message opens, so their countdown starts right
    // away. For any other "replyType" this method opens the message and sends the notice but
    // starts no countdown.
    if (inner == QLatin1String("text") || inner == QLatin1String("@") || inner == QLatin1String("link")) {
        BurnCountdowns::start(message, channel, controller.messageBody);
    }
}

ChatMessagePtr ChatMessageActions::burningImageMessageClick(ChatNewController& controller,
                                                            const QString& timeToken, bool start) {
    const QString channel = channelOf(controller);
    // The conversation is found through the service by its channel, and without one there is no
    // message to return.
    const MessageBodyPtr conversation = MessageManagementService::instance().conversationOf(channel);
    if (!conversation) {
        return nullptr;
    }
    const qint64 key = timeTokenOf(timeToken);
    const ChatMessagePtr message = MessageModelExt::getChatMessageByTimeToken(*conversation, key);
    // The message is returned in any case, so a caller can pass `start` as false to look it up
    // without burning it. The user's own and ordinary messages also pass through unchanged.
    if (!message || !start || !burns(message)) {
        return message;
    }
    publishBurnNotice(controller, channel, key);
    // Held weakly so that a running countdown does not by itself keep the conversation alive.
    std::weak_ptr<MessageBody> burntIn = conversation;
    BurnCountdowns::start(message, channel, conversation, [burntIn, key] {
        const PreviewState& shown = previewState();
        // The viewer may have moved on to another picture by the time the countdown ends, so it is
        // closed only if it still shows this very message.
        if (shown.shows(burntIn.lock(), key) && shown.close) {
            // A copy: closing the viewer clears the record.
            const std::function<void()> close = shown.close;
            close();
        }
    });
    std::weak_ptr<ChatMessage> weak = message;
    std::weak_ptr<MessageBody> weakConversation = conversation;
    // The message is marked open after a delay and not at the click. Both references are weak: if
    // the message is gone by then nothing happens.
    uiTimers().start(kImageOpenDelayMs, [weak, weakConversation] {
        const ChatMessagePtr opened = weak.lock();
        if (!opened) {
            return;
        }
        opened->isBurningOpen.setValue(true);
        fireUpdateView(weakConversation.lock());
        opened->burningSecond.setValue(kBurnImageSeconds);
    });
    return message;
}

void ChatMessageActions::burningVideoMessageClick(ChatNewController& controller,
                                                  const ChatMessagePtr& message) {
    if (!burns(message) || message->isBurningOpen.value()) {
        return;
    }
    // The flag and the seconds are set before the countdown starts. The flag also makes a repeated
    // opening of the same video return above, so its countdown is not started anew.
    message->isBurningOpen.setValue(true);
    message->burningSecond.setValue(kBurnVideoSeconds);
    const QString channel = channelOf(controller);
    BurnCountdowns::start(message, channel, controller.messageBody);
    FileUtils::writeToLogFile(QStringLiteral("burningVideoMessageClick----sendDeleteBurningMessage"));
    publishBurnNotice(controller, channel, message->timetoken);
}

void ChatMessageActions::burningVoiceMessageClick(ChatNewController& controller,
                                                  const ChatMessagePtr& message, bool playStarted) {
    if (!burns(message)) {
        return;
    }
    const QString channel = channelOf(controller);
    const qint64 key = message->timetoken;
    // A voice message is handled in two calls: one with `playStarted` true when playing begins,
    // and one with it false, which opens the message and starts the countdown.
    if (playStarted) {
        // Reset so that the later call with `playStarted` false passes its own test of this flag
        // and can start a countdown, also after a replay.
        message->isBurningOpen.setValue(false);
        // Heard at least once: the notice goes out now unless a countdown will send it at its end.
        if (!BurnCountdowns::cancel(key)) {
            // Skipped when `cancel` reports true, as on a replay during the countdown. The next
            // call with `playStarted` false then starts a new countdown, and the end of that one
            // sends the notice.
            publishBurnNotice(controller, channel, key);
        }
        return;
    }
    if (message->isBurningOpen.value()) {
        return;
    }
    message->isBurningOpen.setValue(true);
    message->burningSecond.setValue(kBurnVoiceSeconds);
    QPointer<ChatNewController> self(&controller);
    // Unlike text, picture and video, whose notice goes out on opening, voice sends it from this
    // callback when the countdown ends. Channel and token are copied so the callback does not
    // depend on the message.
    BurnCountdowns::start(message, channel, controller.messageBody, [self, channel, key] {
        if (self) {
            publishBurnNotice(*self, channel, key);
        }
    });
}

// ---- Jumps ----

namespace {

// The listed message lights up and the list moves to it; false when it is not listed.
bool showListedMessage(ChatNewController& controller, qint64 timeToken) {
    const MessageBodyPtr conversation = controller.messageBody;
    if (!conversation) {
        return false;
    }
    const ChatMessagePtr message = MessageModelExt::getChatMessageByTimeToken(*conversation, timeToken);
    if (!message) {
        return false;
    }
    // The highlight and the move run on separate timers. The message is held weakly, so one
    // dropped from the list before the highlight ends needs no clearing.
    message->isHighlight.setValue(true);
    std::weak_ptr<ChatMessage> weak = message;
    uiTimers().start(ChatMessageActions::kHighlightMs, [weak] {
        if (const ChatMessagePtr shown = weak.lock()) {
            shown->isHighlight.setValue(false);
        }
    });
    QPointer<ChatNewController> self(&controller);
    uiTimers().start(ChatMessageActions::kJumpDelayMs, [self, timeToken] {
        // The index where the message is listed by then.
        if (self && self->messageBody) {
            self->listViewJump(MessageModelExt::indexByTimeToken(*self->messageBody, timeToken));
        }
    });
    // True means the message was found; the move itself is still waiting for its timer.
    return true;
}

} // namespace

void ChatMessageActions::jumpToReplyMessage(ChatNewController& controller, qint64 timeToken) {
    const MessageBodyPtr conversation = controller.messageBody;
    // First of three attempts: the listed messages, then the stored page around the message, then
    // the server's pages. A message already listed needs no loading.
    if (!conversation || showListedMessage(controller, timeToken)) {
        return;
    }
    QPointer<ChatNewController> self(&controller);
    framework::startTask(
        [](QPointer<ChatNewController> owner, MessageBodyPtr where, qint64 reference) -> QCoro::Task<> {
            // The stored page around the message, in place of the listed ones when it lies far from them.
            auto loading = owner->loadMessagesTo(reference);
            const std::optional<bool> found = co_await loading;
            // If the user switched to another conversation during loading, the jump is dropped,
            // since the token belongs to the one he left.
            if (!owner || owner->messageBody != where) {
                co_return;
            }
            // The stored page is listed now, so the same search as at the start can succeed this
            // time.
            if (found.value_or(false) && showListedMessage(*owner, reference)) {
                co_return;
            }
            // Not stored: the server's pages on both sides of it join the list of the newest messages.
            owner->returnToNewest();
            // Kept in a local variable on purpose: the handler is itself a coroutine that uses its
            // capture, so the lambda must live until both requests below have finished. A
            // temporary could be gone while a page is still being handled.
            const ChatNewController::PageHandler handle =
                [owner](ApiResponse reply, ChatNewController::Json params) -> QCoro::Task<> {
                if (owner) {
                    co_await owner->messageHandleSuccess(std::move(reply), std::move(params));
                }
            };
            // The two directions run one after the other, and the controller is tested again in
            // between because the first request can outlast it.
            co_await owner->getNewMessage(where, Direction::up, reference, handle);
            if (!owner) {
                co_return;
            }
            co_await owner->getNewMessage(where, Direction::down, reference, handle);
        }(self, conversation, timeToken),
        QStringLiteral("jumpToReplyMessage"));
}

void ChatMessageActions::jumpToNewAtMessage(ChatNewController& controller) {
    if (!controller.messageBody) {
        return;
    }
    const std::vector<ChatMessagePtr> listed = MessageModelExt::getChatMessageList(*controller.messageBody);
    // Index 0 is the newest message, so the search runs from just below the lowest index seen down
    // towards newer ones. With `lowestSeenIndex` 5 and 20 listed it starts at 4; with 3 listed it
    // starts at 2. An empty list gives -1 and skips the loop.
    const int from = std::min(controller.lowestSeenIndex - 1, static_cast<int>(listed.size()) - 1);
    for (int index = from; index >= 0; --index) {
        const ChatMessagePtr& message = listed[static_cast<std::size_t>(index)];
        // The first hit is the oldest unread mention in that range, so repeated clicks can walk
        // through the mentions in order of time as they become read.
        if (message->isAtMe && !message->isRead) {
            controller.listViewJump(index);
            return;
        }
    }
    // Newer than a list far back: its page is read first.
    const ChatMessagePtr beyond = controller.unreadMentionBeyond();
    if (!beyond) {
        return;
    }
    QPointer<ChatNewController> self(&controller);
    framework::startTask(
        [](QPointer<ChatNewController> owner, qint64 wanted) -> QCoro::Task<> {
            auto loading = owner->loadMessagesTo(wanted);
            const std::optional<bool> found = co_await loading;
            // The index is looked up after loading, because the loaded page can change the list
            // and with it the position of the message.
            if (owner && found.value_or(false) && owner->messageBody) {
                owner->listViewJump(MessageModelExt::indexByTimeToken(*owner->messageBody, wanted));
            }
        }(self, beyond->timetoken),
        QStringLiteral("jumpToNewAtMessage"));
}

void ChatMessageActions::jumpNewClick(ChatNewController& controller) {
    // Comes first because the list may be showing a page far back; the scroll and the lookup of
    // index 0 below are meant for the newest messages.
    controller.returnToNewest();
    controller.listViewScroll(200, 0);
    if (!controller.messageBody) {
        return;
    }
    // The unread display is set to 0 when the newest message is a received one. An empty list or
    // an own message on top leaves it as it is.
    if (const ChatMessagePtr newest = MessageModelExt::getChatMessageByIndex(*controller.messageBody, 0);
        newest && !newest->position) {
        controller.showUnRead(0);
    }
}

// The key is read as month/year: "3/2024" with day "15" gives the token of 15 March 2024 at the
// start of the day, local time. "13/2024" is no valid date and gives 0. Splitting yields at least
// one part even for an empty key, so taking the first and last part is valid.
qint64 ChatMessageActions::dayStartTimeToken(const QString& monthKey, const QString& day) {
    const QStringList parts = monthKey.split(QLatin1Char('/'));
    const int year = numberOr0(parts.last());
    const int month = numberOr0(parts.first());
    const QDate date(year, month, numberOr0(day));
    if (!date.isValid()) {
        return 0;
    }
    return localToTimeToken(date.startOfDay());
}

void ChatMessageActions::jumpToHistoryLocalPC(ChatNewController& controller, const QString& monthKey,
                                              const QString& day) {
    if (!controller.messageBody) {
        return;
    }
    const qint64 token = dayStartTimeToken(monthKey, day);
    const int index = MessageModelExt::indexByTimeToken(*controller.messageBody, token);
    // Jumps when the day lies outside the rows last visible: with 10 to 25 visible, index 40 jumps
    // and index 12 stays put. A `lastMaxVisibleIndex` of 0 is taken as no range to compare with,
    // and nothing happens.
    if (controller.lastMaxVisibleIndex != 0 &&
        (index < controller.lastMinVisibleIndex || index > controller.lastMaxVisibleIndex)) {
        jumpToReplyMessage(controller, token);
    }
}

// ---- Pages and panes ----

namespace {
// One page serves both directions: type 1 is passed for a transfer and 2 for receiving. The
// conversation travels inside the arguments; without a navigator the click does nothing.
void openTransfer(ChatNewController& controller, int type) {
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        QVariantMap arguments;
        arguments.insert(QStringLiteral("msgBody"), QVariant::fromValue(controller.messageBody));
        arguments.insert(QStringLiteral("type"), type);
        navigator->tryOpen(QStringLiteral("/transfer_money"), arguments);
    }
}
} // namespace

void ChatMessageActions::jumpToTransfer(ChatNewController& controller) {
    openTransfer(controller, 1);
}

void ChatMessageActions::jumpToReceive(ChatNewController& controller) {
    openTransfer(controller, 2);
}

// "isGroup" is a code and not a truth value: 1 for a group, 2 otherwise, and a missing
// conversation counts as 2. Just one of "fUuid" and "groupId" is taken from the controller; the
// other is passed empty.
QVariantMap ChatMessageActions::timeLimitedArguments(const ChatNewController& controller, qint64 time) {
    const bool group = controller.messageBody && controller.messageBody->isGroupConversation();
    QVariantMap arguments;
    arguments.insert(QStringLiteral("isGroup"), group ? 1 : 2);
    arguments.insert(QStringLiteral("isChat"), 1);
    arguments.insert(QStringLiteral("fUuid"), group ? QString() : controller.fUuid);
    arguments.insert(QStringLiteral("groupId"), group ? controller.groupId : QString());
    arguments.insert(QStringLiteral("time"), time);
    return arguments;
}

void ChatMessageActions::jumpToMsgTimeLimitedConfig(ChatNewController& controller, qint64 time) {
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->tryOpen(QStringLiteral("/time_limited"), timeLimitedArguments(controller, time));
    }
}

QCoro::Task<> ChatMessageActions::pcShowGroupChatManagerView(ChatNewController& controller) {
    QPointer<ChatNewController> self(&controller);
    if (controller.usefulExpressionsController) {
        controller.usefulExpressionsController->hidePcListView();
    }
    // A visible pane slides out completely before its flag changes below. The controller can
    // disappear during that wait, hence the test after it.
    if (controller.isInfoPanelVisible.value() && paneHooks().slideOut) {
        auto sliding = paneHooks().slideOut();
        co_await sliding;
        if (!self) {
            co_return;
        }
    }
    // In multi-select the click is spent on leaving that mode: selection and check marks are
    // cleared together and the pane is not toggled.
    if (self->isMultiSelect.value()) {
        self->isMultiSelect.setValue(false);
        self->selectedMessages.clear();
        self->checkMarks.setValue({});
        co_return;
    }
    // Runs just when the pane is about to open, so it does not start with the controllers of an
    // earlier showing. The argument tells whether the conversation is a group.
    if (!self->isInfoPanelVisible.value() && paneHooks().dropControllers) {
        paneHooks().dropControllers(self->messageBody && self->messageBody->isGroupConversation());
    }
    self->isInfoPanelVisible.setValue(!self->isInfoPanelVisible.value());
}

QCoro::Task<> ChatMessageActions::pcHideGroupChatManagerView(ChatNewController& controller) {
    QPointer<ChatNewController> self(&controller);
    // Slides out without looking at the visibility flag, and the flag goes down only after the
    // slide has ended. Without a hook the pane is hidden at once.
    if (paneHooks().slideOut) {
        auto sliding = paneHooks().slideOut();
        co_await sliding;
    }
    if (self) {
        self->isInfoPanelVisible.setValue(false);
    }
}

void ChatMessageActions::keyboardUnfocus(ChatNewController& controller, std::function<void()> callback) {
    if (controller.hidePanelCallback) {
        controller.hidePanelCallback();
    }
    // The callback runs after the delay even if the controller is gone by then, so it has to guard
    // whatever it captures itself. An empty callback is allowed.
    uiTimers().start(kUnfocusDelayMs, [callback = std::move(callback)] {
        if (callback) {
            callback();
        }
    });
}

void ChatMessageActions::changeAtViewShowStatus(ChatNewController& controller, bool show) {
    // An equal value is not written again, so callers may repeat the same request freely.
    if (controller.isAtListVisible.value() != show) {
        controller.isAtListVisible.setValue(show);
    }
}

} // namespace app
