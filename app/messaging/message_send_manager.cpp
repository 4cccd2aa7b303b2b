/*
 * Completes messages after their file, video or voice has been uploaded, and records the failures.
 * The completion callbacks start a coroutine that finds the conversation, writes the upload's
 * result into the message's map and passes the message to the sender. A failed upload, or a
 * partner who has blocked the user or closed the account, leads to a message marked as failed
 * instead. The coroutines copy the shared m_alive flag before their first wait and test it when
 * they resume, before using the manager further. Voice differs: its upload runs here, but the
 * sending is left to the caller.
 */
#include "app/messaging/message_send_manager.h"

#include "app/core/common_dialog.h"
#include "app/core/file_utils.h"
#include "app/core/im_event_bus.h"
#include "app/core/user_notices.h"
#include "app/messaging/local_entries.h"
#include "app/messaging/message_fields.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/messaging_parts.h"
#include "app/messaging/send_failures.h"
#include "app/messaging/send_message.h"
#include "app/service/database/database_tool.h"
#include "app/service/files/file_manager.h"
#include "app/service/files/image_utils.h"
#include "app/service/local_files.h"
#include "app/service/records/message_values.h"
#include "app/service/user_data.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QDebug>

namespace app {

namespace {

using Json = nlohmann::ordered_json;


// An absent entry becomes empty text, so the push title and body can be passed on without a check.
std::string extraText(const Json& extras, const char* key) {
    return utf8TextOrEmpty(message_values::textAt(extras, key));
}

// Sizes always end up as objects in the message text: a null becomes {}, and an object is kept as
// it is.
Json sizeMap(const Json& value) {
    return value.is_object() ? value : Json::object();
}

// Must run before "path" is overwritten with the uploaded file's address, or that address would be
// kept as the local path. A local path that is already set wins.
void keepLocalPath(const ChatMessagePtr& message) {
    const std::optional<QString> path = message_values::textAt(*message->map, "path");
    if (!message->localPath && path) {
        message->localPath = *path;
    }
}

// A failed upload keeps its file: a copy in the app's file store, which the message then points to.
void keepCopy(const ChatMessagePtr& message) {
    using namespace message_values;
    const QString path = textAt(*message->map, "path").value_or(QString());
    const QString name = textAt(*message->map, "fileName").value_or(QString());
    // When the copy cannot be made, the message keeps the paths it had.
    if (const std::optional<QString> copy = LocalFiles::copyFileToAppSandbox(path, name)) {
        message->localPath = *copy;
        (*message->map)["path"] = copy->toStdString();
    }
}

// Drops the text a task yields, so that it can be started as a task without a result. The task is
// taken by value and lives in this frame until it finishes.
QCoro::Task<> ignore(QCoro::Task<QString> task) {
    (void)co_await task;
}

} // namespace

MessageSendManager::MessageSendManager(SendMessage& sender, Options options)
    : m_sender(sender)
    , m_options(std::move(options)) {}

FileManager& MessageSendManager::fileManager() const {
    return m_options.fileManager ? *m_options.fileManager : FileManager::instance();
}

// The message is turned into JSON before the wait, so whatever should be stored must be set before
// the call. The upload paths therefore mark a failure first and save afterwards.
QCoro::Task<> MessageSendManager::saveMessage(QString channel, ChatMessagePtr message) {
    auto inserting = messagingDatabase().insertDataToDataBase(channel, message->toJson());
    (void)co_await inserting;
}

// The first flag means the partner blocked the user, the second that the account is closed;
// callers unpack them by position. Without a contact store or a known partner both are false, and
// the send goes ahead. The conversation must not be null.
std::pair<bool, bool> MessageSendManager::partnerRefusal(const MessageBodyPtr& conversation) const {
    ContactStoreLink* contacts = messagingParts().contacts;
    if (!contacts) {
        return {false, false};
    }
    const std::optional<FriendList> partner = contacts->findFriendByChannel(conversation->sendChannel);
    if (!partner) {
        return {false, false};
    }
    return {partner->isBlackStatedBy, partner->isCancelAccount};
}

// Marks the message as failed and, for a closed account, lists a marker in the conversation. A
// block alone adds nothing here, as its notice comes from buildABlackListNotifyMsg. Without a
// conversation the message is still marked.
void MessageSendManager::setSendFailMethod(const MessageBodyPtr& conversation,
                                           const ChatMessagePtr& message) {
    message->sendType.setValue(SendType::sendFailed);
    if (!conversation || !partnerRefusal(conversation).second) {
        return;
    }
    // One token serves both the marker and its day entry, so the two belong to the same day.
    const qint64 now = newLocalTimeToken();
    ChatMessagePtr marker = MessageModelExt::firstMessageWhereOrNull(
        *conversation, [](const ChatMessagePtr& entry) { return entry->isCancelAccountMessage; });
    // A conversation keeps one marker, which moves to the newest failure. The list is keyed by
    // time token, so the entry is removed under its old token before that changes: a marker at 100
    // leaves key 100, takes 250 and is added again under 250. Changed first, it would stay listed
    // under 100 as well.
    if (marker) {
        conversation->messages.remove(marker->timetoken);
        marker->timetoken = now;
    } else {
        ChatMessage::Options flags;
        flags.position = true;
        flags.isCancelAccountMessage = true;
        marker =
            std::make_shared<ChatMessage>(now, std::make_shared<MessageMap>(MessageMap::object()), QString(),
                                          QString(), static_cast<int>(SendType::sendSuccess), flags);
    }
    // The marker has no kind of its own, and the list's insertion takes only messages with one: it is
    // listed here directly, with its day, and never stored.
    const ChatMessagePtr day = createDayMessage(now);
    // A day that is already listed keeps its entry.
    if (!conversation->messages.containsKey(day->timetoken)) {
        conversation->messages.add(day->timetoken, day, Order::desc);
    }
    // The key has to equal the marker's own time token, because the next failure removes it by
    // that value.
    conversation->messages.add(now, marker, Order::desc);
}

QCoro::Task<> MessageSendManager::buildABlackListNotifyMsg(MessageBodyPtr conversation) {
    if (!conversation) {
        co_return;
    }
    Json entries = Json::object();
    entries["name"] = "";
    entries["nickName"] = framework::translate(QStringLiteral("you")).toStdString();
    entries["mType"] = "isInBlackList";
    // The fields go in twice, as entries of the map and, dumped to compact JSON, as its text. With
    // the replace handler, bytes that are not valid UTF-8 become a replacement character instead
    // of making the dump throw.
    auto map = std::make_shared<MessageMap>(entries);
    (*map)["text"] = entries.dump(-1, ' ', false, Json::error_handler_t::replace);
    ChatMessage::Options flags;
    flags.isRead = true;
    flags.isNotifyMessage = true;
    auto notice = std::make_shared<ChatMessage>(newLocalTimeToken(), std::move(map), QString(),
                                                conversation->messageBodyName(),
                                                static_cast<int>(SendType::sendSuccess), flags);
    // Unlike the marker for a closed account, this notice goes through the ordinary insertion.
    auto inserting = MessageModelExt::insertMessage(conversation, notice);
    co_await inserting;
}

// The progress is set to its end here too, so that it does not stay at the fraction where the
// upload broke off.
void MessageSendManager::uploadFailed(const ChatMessagePtr& message) {
    message->setSendProgress(1.0);
    message->sendType.setValue(SendType::sendFailed);
}

// The arguments are taken by value because the callback that starts this passes on references,
// which may be gone when the task resumes.
QCoro::Task<> MessageSendManager::uploadFileComplete(QString channel, ChatMessagePtr message,
                                                     UpFileData result, Json extras) {
    // The local copy keeps the flag readable after a wait, when reading m_alive could touch a
    // manager that no longer exists.
    auto alive = m_alive;
    auto finding = conversationOfChannel(channel);
    const MessageBodyPtr conversation = co_await finding;
    if (!*alive || !conversation) {
        co_return;
    }
    if (result.isError()) {
        uploadFailed(message);
        fireUpdateView(conversation);
        UserNotices::toastTextCenter(framework::translate(kSendFailedKey));
        auto saving = saveMessage(conversation->sendChannel, message);
        co_await saving;
        // Saving was another wait, so the flag is tested again before the failure is announced.
        if (*alive) {
            notifySendFailure(channel, message);
        }
        co_return;
    }
    MessageMap& map = *message->map;
    keepLocalPath(message);
    const std::string fileUrl = utf8TextOrEmpty(result.fileUrl);
    map["path"] = fileUrl;
    map["size"] = result.fileSize.value_or(0);
    Json text = Json::object();
    text["phonePath"] = extraText(extras, "phonePath");
    // Takes what follows the last slash: "a/b/report.pdf" gives "report.pdf". An empty address
    // still splits into one empty part, so last() has an element to return.
    text["localfileName"] = QString::fromStdString(fileUrl).split(QLatin1Char('/')).last().toStdString();
    map["text"] = text.dump(-1, ' ', false, Json::error_handler_t::replace);

    // The partner is looked up after the upload, so the contact's state just before the send
    // decides. The map already holds the uploaded address by then, even if the send is refused.
    const auto [blocked, closed] = partnerRefusal(conversation);
    if (blocked || closed) {
        setSendFailMethod(conversation, message);
    } else {
        auto sending = m_sender.sendChatMessageAndNotification(
            conversation->sendChannel, QString::fromStdString(extraText(extras, "pushTitle")),
            QString::fromStdString(extraText(extras, "pushBody")), message);
        (void)co_await sending;
        if (!*alive) {
            co_return;
        }
    }
    if (blocked) {
        auto noticing = buildABlackListNotifyMsg(conversation);
        co_await noticing;
    }
    // Comes after the notice, so that one update covers both it and the message's new state.
    fireUpdateView(conversation);
}

// Follows the same course as uploadFileComplete, but measures and fetches the cover picture before
// the message is sent.
QCoro::Task<> MessageSendManager::uploadVideoComplete(QString channel, ChatMessagePtr message,
                                                      UpFileData result, Json extras) {
    using namespace message_values;
    auto alive = m_alive;
    auto finding = conversationOfChannel(channel);
    const MessageBodyPtr conversation = co_await finding;
    if (!*alive || !conversation) {
        co_return;
    }
    if (result.isError()) {
        // The copy comes first, so that the message saved below already points to the file in the
        // app's store.
        keepCopy(message);
        uploadFailed(message);
        auto saving = saveMessage(channel, message);
        co_await saving;
        if (!*alive) {
            co_return;
        }
        fireUpdateView(conversation);
        UserNotices::toastTextCenter(framework::translate(kSendFailedKey));
        notifySendFailure(channel, message);
        co_return;
    }
    const QString cover = result.vmUrl.value_or(QString());
    // A function given in the options takes the place of the image helper. The cover is an empty
    // text when the upload returned none.
    auto measuring =
        m_options.imageSize ? m_options.imageSize(cover) : ImageHelper::instance().getAsyncImageSize(cover);
    const QSizeF coverSize = co_await measuring;
    if (!*alive) {
        co_return;
    }
    MessageMap& map = *message->map;
    keepLocalPath(message);
    // Read before "path" is replaced below, otherwise the text would carry the uploaded address as
    // the phone path. For plain files this value comes from the extras instead.
    const std::string phonePath = utf8TextOrEmpty(textAt(map, "path"));
    const std::string fileUrl = utf8TextOrEmpty(result.fileUrl);
    map["path"] = fileUrl;
    map["size"] = result.fileSize.value_or(0);
    map["url"] = cover.toStdString();
    Json text = Json::object();
    text["smallUrl"] = utf8TextOrEmpty(result.smfileUrl);
    text["originUrl"] = fileUrl;
    text["fileSize"] = result.fileSize.value_or(0);
    text["phonePath"] = phonePath;
    text["originFileName"] = utf8TextOrEmpty(textAt(map, "fileName"));
    text["isOrigin"] = false;
    text["fileUrlSize"] = sizeMap(result.fileUrlSize);
    text["smallBigUrlSize"] = sizeMap(result.smallBigUrlSize);
    text["vmUrlSize"] = sizeMap(result.vmUrlSize);
    text["localSize"] = Json{{"width", coverSize.width()}, {"height", coverSize.height()}};
    map["text"] = text.dump(-1, ' ', false, Json::error_handler_t::replace);
    // The send waits until the cover has been fetched, and a video without a cover skips this
    // step.
    if (result.vmUrl) {
        if (m_options.cacheImage) {
            auto caching = m_options.cacheImage(cover);
            co_await caching;
        } else {
            auto caching = ImageHelper::instance().getImageData(cover);
            (void)co_await caching;
        }
        if (!*alive) {
            co_return;
        }
    }
    const auto [blocked, closed] = partnerRefusal(conversation);
    if (blocked || closed) {
        setSendFailMethod(conversation, message);
    } else {
        message->setSendProgress(1.0);
        auto sending = m_sender.sendChatMessageAndNotification(
            conversation->sendChannel, QString::fromStdString(extraText(extras, "pushTitle")),
            QString::fromStdString(extraText(extras, "pushBody")), message);
        const MessageResult sent = co_await sending;
        if (!*alive) {
            co_return;
        }
        // The error is shown only when the dialog has a strategy installed. The view is updated
        // below whether or not the send succeeded.
        if (sent.isError && CommonDialog::instance().hasStrategy()) {
            CommonDialog::instance().showToastError(framework::translate(kSendFailedKey));
        }
    }
    if (blocked) {
        auto noticing = buildABlackListNotifyMsg(conversation);
        co_await noticing;
    }
    fireUpdateView(conversation);
}

// The callback may be called after the manager is gone, so it uses the captured pointer only once
// the flag is locked and still true. Holding the flag weakly keeps a stored callback from
// prolonging its life.
UploadedCallback MessageSendManager::fileCompletion() {
    return [this, alive = std::weak_ptr<bool>(m_alive)](const QString& channel, const ChatMessagePtr& message,
                                                        const UpFileData& result, const Json& extras) {
        if (auto living = alive.lock(); living && *living) {
            framework::startTask(uploadFileComplete(channel, message, result, extras),
                                 QStringLiteral("uploadFileComplete"));
        }
    };
}

// Guarded in the same way as fileCompletion, since a video upload can also outlast the manager.
UploadedCallback MessageSendManager::videoCompletion() {
    return [this, alive = std::weak_ptr<bool>(m_alive)](const QString& channel, const ChatMessagePtr& message,
                                                        const UpFileData& result, const Json& extras) {
        if (auto living = alive.lock(); living && *living) {
            framework::startTask(uploadVideoComplete(channel, message, result, extras),
                                 QStringLiteral("uploadVideoComplete"));
        }
    };
}

// Returns true when the upload failed or the flag was lowered during the wait, and false when the
// path already was an address or the upload succeeded. The send state is not touched, so marking a
// failed message is up to the caller.
QCoro::Task<bool> MessageSendManager::loadVoiceToService(QString path, QString fileName,
                                                         ChatMessagePtr message) {
    if (path.contains(QLatin1String("http://"))) {
        co_return false;
    }
    auto alive = m_alive;
    // Starts as an error, so an upload that throws is handled below like one that reports failure.
    UpFileData result = UpFileData::error();
    try {
        auto uploading = fileManager().uploadFile(
            UserData::instance().userId(), UserData::instance().userChannel(), path, 2, fileName, true,
            [](double fraction) { qDebug() << "voice upload" << fraction; });
        result = co_await uploading;
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("loadVoiceToService: the file could not be read"));
        (void)error;
    }
    if (!*alive) {
        co_return true;
    }
    if (result.isError()) {
        // Works like keepCopy, but takes the path and name from the arguments instead of the
        // message's map.
        if (const std::optional<QString> copy = LocalFiles::copyFileToAppSandbox(path, fileName)) {
            message->localPath = *copy;
            (*message->map)["path"] = copy->toStdString();
        }
        co_return true;
    }
    (*message->map)["path"] = utf8TextOrEmpty(result.fileUrl);
    (*message->map)["size"] = result.fileSize.value_or(0);
    // Started as a task of its own, so the caller has its answer without waiting for the download,
    // whose result is dropped.
    framework::startTask(ignore(fileManager().downloadFile(result.fileUrl.value_or(QString()), false)),
                         QStringLiteral("downloadFile"));
    co_return false;
}

} // namespace app
