// Videos of the open conversation: the size limits, the copy into the app's file folder, the thumbnail,
// the reply, burn, mention or plain message listed at once and handed to the resend entry, and the
// replacement of the video of a message being edited.
#include "app/conversation/chat_file_steps.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_send_kinds.h"
#include "app/conversation/chat_show_events.h"
#include "app/core/config.h"
#include "app/core/file_utils.h"
#include "app/core/im_event_bus.h"
#include "app/core/user_notices.h"
#include "app/messaging/message_fields.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/resend_message.h"
#include "app/messaging/send_message.h"
#include "app/service/files/upload_files_pool.h"
#include "app/service/local_files.h"
#include "app/service/records/message_values.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QFileInfo>

namespace app {

namespace {

// Turns a picked video into a new listed message, or into the replacement for an edited one. A
// send checks the file on disk, copies it, waits for a thumbnail, builds the map for one message
// kind and then starts two tasks: the insert into the conversation and the resend entry. In edit
// mode it branches off before the copy into an upload, whose extras come back to the completion,
// which rewrites the edited message and publishes the change. The controller may be gone after a
// wait, so the guard is tested before its members are used again.
void toastCentred(const char* key) {
    UserNotices::toastTextCenter(framework::translate(QString::fromLatin1(key)));
}

bool isRemote(const QString& path) {
    return path.startsWith(QLatin1String("http"));
}

// Whether the path is the file folder's own file of its name.
bool inFileFolder(const QString& path) {
    // Canonical paths resolve links and relative parts, so two spellings of one file compare
    // equal. A missing file has an empty canonical path, so when neither file exists the answer is
    // true.
    const QString folderCopy = LocalFiles::getLocalPathByUrl(LocalFiles::getFileName(path));
    return QFileInfo(path).canonicalFilePath() == QFileInfo(folderCopy).canonicalFilePath();
}

} // namespace

// Parameters are taken by value because the coroutine can outlive the call that started it once it
// waits for the thumbnail.
QCoro::Task<> ChatNewController::sendVideoToPubnub(MessageBodyPtr conversation, QString path,
                                                   QString fileName, qint64 size, QString descriptionText,
                                                   std::optional<int> timeLength, int height, int width) {
    if (!conversation) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    const qint64 timeToken = newLocalTimeToken();
    const SendKindServices& services = sendKindServices();
    const bool remote = isRemote(path);
    if (!remote) {
        // The limits use the size on disk; the size argument only goes into the message.
        const qint64 length = QFileInfo(path).size();
        if (length > Config::maxSendVideoFileSize) {
            toastCentred("video_max_size");
            co_return;
        }
        if (length > Config::largeFileSize && services.largeUploadsRunning() > kMaxLargeUploads) {
            toastCentred("large_file_sending");
            co_return;
        }
    }
    // An edit leaves here with the original path: the size limits have been applied, but no copy,
    // thumbnail or new message has been made.
    if (isEdit.value() && editingMessage) {
        videoEditLogic(std::move(conversation), path, fileName, width, height, descriptionText);
        co_return;
    }
    if (!remote) {
        path = sandboxedCopy(path, fileName);
    }
    // An absent thumbnail does not stop the send; it becomes an empty path in localImage.
    auto thumbnailing = services.videoThumbnail(path);
    const QString thumbnail = (co_await thumbnailing).value_or(QString());
    if (!alive) {
        co_return;
    }

    // The modes are read now, after the waits: a change made meanwhile applies to this message.
    ChatInputController& input = iController();
    const std::vector<AtMention> mentions = input.contentController.mentionsInText();
    const QString content =
        QLatin1Char('[') + framework::translate(QStringLiteral("video")) + QLatin1Char(']');
    const Json duration = timeLength ? Json(*timeLength) : Json();
    Json map;
    QString title = pushTitleWith(*conversation, QStringLiteral("群聊"));
    QString body = pushBodyWith(*conversation, content);
    // The order decides which mode wins when several hold: reply, then burning, then mentions, and
    // a plain video only when none applies. A reply sent with burn mode on therefore has mType
    // "reply". In the first three kinds the video is named only by replyType.
    if (isReply.value() && replyMessage) {
        map = Json{{"mType", "reply"},       {"replyTimeToken", std::to_string(replyMessage->timetoken)},
                   {"replyType", "video"},   {"path", utf8Text(path)},
                   {"size", size},           {"fileName", utf8Text(fileName)},
                   {"timeLength", duration}, {"localImage", utf8Text(thumbnail)}};
    } else if (isBurning.value()) {
        map = Json{{"mType", "burning"},
                   {"replyType", "video"},
                   {"path", utf8Text(path)},
                   {"size", size},
                   {"fileName", utf8Text(fileName)},
                   {"timeLength", duration},
                   {"localImage", utf8Text(thumbnail)}};
        title = selfNickName;
    } else if (!mentions.empty()) {
        // Mentions need a group. This return comes before the input is emptied, so the typed text
        // is kept.
        if (!conversation->isGroupConversation()) {
            showTranslatedSnackBar(QStringLiteral("message_send_error"));
            co_return;
        }
        const MentionText encoded = encodeMentionText(input.contentController.text.value(), mentions);
        map = Json{{"mType", "@"},
                   {"replyType", "video"},
                   {"path", utf8Text(path)},
                   {"size", size},
                   {"fileName", utf8Text(fileName)},
                   {"timeLength", duration},
                   {"localImage", utf8Text(thumbnail)},
                   {"userList", utf8Text(encoded.userList)}};
        body = selfNickName + QLatin1Char(':') + getAtMessageBody(encoded.text, encoded.userList);
    } else {
        map = Json{{"mType", "video"},       {"path", utf8Text(path)},
                   {"size", size},           {"fileName", utf8Text(fileName)},
                   {"timeLength", duration}, {"width", width},
                   {"height", height},       {"localImage", utf8Text(thumbnail)}};
    }
    map["descriptionText"] = utf8Text(descriptionText);
    // Only the thumbnail's file name goes into the text, as serialised JSON: a thumbnail at
    // folder/c.jpg gives {"videoImageName":"c.jpg"}.
    map["text"] = Json{{"videoImageName", utf8Text(QFileInfo(thumbnail).fileName())}}.dump();
    // Clearing has to wait until the map is built, because the mention branch reads its text from
    // this input. Reply mode ends here too, while burn mode is left as it is.
    input.contentController.text.setValue(QString());
    input.contentController.atList.clear();
    conversation->inputText.clear();
    isReply.setValue(false);
    replyMessage.reset();

    // update overwrites, so where both maps have a key the common map's value wins.
    map.update(commonMap());
    ChatMessagePtr message = getChatMessage(std::move(map), timeToken);
    message->pushTitle = title;
    message->pushBody = body;
    // Only the path in the message's map is switched to the new copy; if copying fails, the
    // message keeps the path it had.
    if (!remote && !services.isOnline() && !inFileFolder(path)) {
        // Offline the message waits for the resend of planned messages: its file must outlive the pick.
        if (const std::optional<QString> copy = LocalFiles::copyFileToAppSandbox(path, fileName)) {
            (*message->map)["path"] = utf8Text(*copy);
        }
    }
    message->localPath = thumbnail;
    framework::startTask(MessageModelExt::insertMessage(conversation, message),
                         QStringLiteral("insertMessage"));
    sendMessageScroll();
    fireUpdateView(conversation);
    // For a remote video the url and text are emptied, which drops the thumbnail name set above;
    // localPath still holds the thumbnail.
    if (remote) {
        MessageMap& sent = *message->map;
        sent["path"] = utf8Text(path);
        sent["size"] = size;
        sent["url"] = "";
        sent["text"] = "";
    }
    // With no resend entry the message is not handed on: it stays in the conversation and the log
    // records it.
    if (ResendMessage* resend = messagingParts().resend) {
        framework::startTask(resend->sendUnsendMessage(conversation, message),
                             QStringLiteral("sendUnsendMessage"));
    } else {
        FileUtils::writeToLogFile(QStringLiteral("no resend entry: message ") + QString::number(timeToken) +
                                  QStringLiteral(" stays planned"));
    }
}

// Takes the edited message into a local first and hands that to the upload, so a later change of
// editingMessage does not alter which message is replaced. With no conversation or no edited
// message nothing is uploaded.
void ChatNewController::videoEditLogic(MessageBodyPtr conversation, QString path, QString fileName, int width,
                                       int height, QString descriptionText) {
    const ChatMessagePtr edited = editingMessage;
    if (!conversation || !edited) {
        return;
    }
    // These extras come back as extMap in uploadVideoEditComplete, which reads the same four keys,
    // so a renamed key must change on both sides.
    Json extras{{"phonePath", utf8Text(path)},
                {"originFileName", utf8Text(fileName)},
                {"localSize", Json{{"width", width}, {"height", height}}},
                {"descriptionText", utf8Text(descriptionText)}};
    // The edited message changes only once the upload succeeded, so a failed one leaves it as its peers
    // have it.
    putEditedUpload(conversation, edited, path, fileName, 4, std::move(extras),
                    &ChatNewController::uploadVideoEditComplete, QStringLiteral("uploadVideoEditComplete"));
}

// Lands the finished upload on the edited message. An error, or a result without a file address,
// is passed to editedUploadTarget as a failure; when that yields no conversation, the method stops
// before it changes the message.
QCoro::Task<> ChatNewController::uploadVideoEditComplete(QString channel, ChatMessagePtr edited,
                                                         UpFileData result, Json extMap) {
    using message_values::textAt;
    const framework::LifeGuard alive = guard();
    auto landing = editedUploadTarget(channel, edited, result.isError() || !result.fileUrl);
    MessageBodyPtr conversation = co_await landing;
    if (!alive || !conversation) {
        co_return;
    }
    const QString description = textAt(extMap, "descriptionText").value_or(QString());
    const QString phonePath = textAt(extMap, "phonePath").value_or(QString());
    const Json localSize = extMap.contains("localSize") ? extMap["localSize"] : Json::object();
    // Must come before the edit record is built, because that record reads mType, replyType and
    // descriptionText back from the edited message's map.
    applyReplacedKind(*edited, "video", description);
    const Json video{{"smallUrl", utf8Text(result.smfileUrl.value_or(QString()))},
                     {"originUrl", utf8Text(result.fileUrl.value_or(QString()))},
                     {"fileSize", result.fileSize.value_or(0)},
                     {"phonePath", utf8Text(phonePath)},
                     {"originFileName", utf8Text(textAt(extMap, "originFileName").value_or(QString()))},
                     {"isOrigin", false},
                     {"fileUrlSize", result.fileUrlSize},
                     {"smallBigUrlSize", result.smallBigUrlSize},
                     {"vmUrlSize", result.vmUrlSize},
                     {"localSize", Json{{"width", localSize.value("width", 0)},
                                        {"height", localSize.value("height", 0)}}}};
    const std::string videoText = video.dump();
    const std::string address = utf8Text(result.fileUrl.value_or(QString()));
    const std::string cover = utf8Text(result.vmUrl.value_or(QString()));
    MessageMap& map = *edited->map;
    map["path"] = address;
    map["size"] = result.fileSize.value_or(0);
    map["url"] = cover;
    map["text"] = videoText;
    const QString kind = textAt(map, "mType").value_or(QString());
    const bool wrapped = kind == QLatin1String("reply") || kind == QLatin1String("burning");
    // A reply or burning message wraps another kind, so the edit names the inner one: mType
    // "reply" with replyType "video" gives "video". For other messages the kind itself is used, so
    // a plain "video" also gives "video".
    Json edit{{"mType", "edit"},
              {"timeToken", std::to_string(edited->timetoken)},
              {"replyType", wrapped ? message_values::valueAt(map, "replyType") : Json(utf8Text(kind))},
              {"descriptionText", message_values::valueAt(map, "descriptionText")},
              {"path", address},
              {"size", result.fileSize.value_or(0)},
              {"url", cover},
              {"text", videoText}};
    // Publishing waits until the cover is cached; an absent or empty cover address skips this
    // step. If the controller is gone after the wait, nothing is published.
    if (result.vmUrl && !result.vmUrl->isEmpty()) {
        auto caching = sendKindServices().cacheImage(*result.vmUrl);
        co_await caching;
        if (!alive) {
            co_return;
        }
    }
    edited->localPath = phonePath;
    co_await publishReplacement(std::move(conversation), std::move(edit), edited);
}

} // namespace app
