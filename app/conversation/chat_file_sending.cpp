// Pictures and files of the open conversation: the size limits, the HEIC conversion, the copy into the
// app's file folder, the planned message listed at once and handed to the resend entry, and the
// replacement of the picture or file of a message being edited.
#include "app/conversation/chat_file_steps.h"
#include "app/conversation/chat_new_controller.h"

#include "app/conversation/chat_show_events.h"
#include "app/core/file_utils.h"
#include "app/core/im_event_bus.h"
#include "app/core/user_notices.h"
#include "app/messaging/bracketed_text.h"
#include "app/messaging/message_fields.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/resend_message.h"
#include "app/messaging/send_message.h"
#include "app/service/files/file_manager.h"
#include "app/service/files/upload_files_pool.h"
#include "app/service/local_files.h"
#include "app/service/records/message_values.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QFileInfo>

namespace app {

namespace {

// The test is case-sensitive and looks only at the end of the path: "a.heic" is converted before
// sending, while "a.Heic" goes on as an ordinary picture.
bool isHeic(const QString& path) {
    // Only these two spellings: what the phone cameras write.
    return path.endsWith(QLatin1String(".HEIC")) || path.endsWith(QLatin1String(".heic"));
}

// A converter set in the page's services is used first; otherwise the native side is asked over a
// method channel. An empty result means that there was no running engine, the call failed or it
// answered with an empty path, and sendImageFirstStep then sends nothing.
QCoro::Task<std::optional<QString>> heicToPng(QString path) {
    if (chatActionServices().heicToPng) {
        auto converting = chatActionServices().heicToPng(path);
        co_return co_await converting;
    }
    engine::Engine* running = engine::Engine::current();
    if (!running) {
        co_return std::nullopt;
    }
    engine::MethodChannel native(running->messenger(), QStringLiteral("com.pubnub.im.channel"));
    // Channel, method and argument names are plain strings agreed with the receiving side, so each
    // can change only together with its handler there.
    auto calling = native.invokeMethod(QStringLiteral("heicTranformPng"),
                                       QVariantMap{{QStringLiteral("heicString"), path}});
    const engine::MethodResponse response = co_await calling;
    // A successful call with an empty value counts as a failure too, so the caller never has to
    // deal with an empty path.
    if (!response.isSuccess() || response.value.toString().isEmpty()) {
        FileUtils::writeToLogFile(QStringLiteral("heicTranformPng failed: ") + response.errorCode);
        co_return std::nullopt;
    }
    co_return response.value.toString();
}

// The service is looked up on each call, so one set later takes effect from the next upload on.
FileManager& fileManager() {
    FileManager* given = chatActionServices().fileManager;
    return given ? *given : FileManager::instance();
}

// Starts the resend entry's coroutine and returns without waiting, so the senders finish their own
// work first-hand. Without a resend part it does nothing.
void handOver(const MessageBodyPtr& conversation, const ChatMessagePtr& message) {
    if (ResendMessage* resend = messagingParts().resend) {
        framework::startTask(resend->sendUnsendMessage(conversation, message),
                             QStringLiteral("sendUnsendMessage"));
    }
}

// Turns an absent upload address into an empty string, so the JSON built from the result keeps the
// key with a string value.
QString optionalText(const std::optional<QString>& value) {
    return value.value_or(QString());
}

} // namespace

UploadFilesPool& chatUploadPool() {
    UploadFilesPool* given = chatActionServices().uploads;
    return given ? *given : UploadFilesPool::instance();
}

QString sandboxedCopy(const QString& path, const QString& name) {
    if (path.startsWith(QLatin1String("http"))) {
        return path;
    }
    // The lookup goes by the file name taken from the path, whereas the copy below is given the
    // caller's name; the two can differ.
    if (LocalFiles::getAndVerifyLocalPathByUrl(LocalFiles::getFileName(path))) {
        return path;
    }
    return LocalFiles::copyFileToAppSandbox(path, name).value_or(path);
}

// Used after an upload, when the list may have changed. The lookup by time token must give back
// this very object: another record with the same token does not count. A null argument or a
// non-zero deleteStatue gives false.
bool stillListed(const MessageBodyPtr& conversation, const ChatMessagePtr& message) {
    if (!conversation || !message || message->deleteStatue != 0) {
        return false;
    }
    return MessageModelExt::getChatMessageByTimeToken(*conversation, message->timetoken) == message;
}

// A message with mType "reply" that gets kind "image" keeps mType "reply" and takes replyType
// "image", so it stays a reply; one with mType "text" becomes mType "image". The message must have
// a map, since it is dereferenced unchecked.
void applyReplacedKind(ChatMessage& edited, const char* kind, const QString& description) {
    MessageMap& map = *edited.map;
    const QString current = message_values::textAt(map, "mType").value_or(QString());
    if (current == QLatin1String("reply") || current == QLatin1String("burning")) {
        map["replyType"] = kind;
    } else {
        map["mType"] = kind;
    }
    if (!description.isEmpty()) {
        map["descriptionText"] = utf8Text(description);
    }
    map["isEdit"] = 1;
}

// ---- Pictures ----

QCoro::Task<> ChatNewController::sendImageFirstStep(MessageBodyPtr conversation, QString path, QString name,
                                                    QString description, int height, bool isCompress,
                                                    int width) {
    // Taken before the first suspension. The controller can be destroyed while the conversion
    // runs, so no member may be touched afterwards until this guard has been tested.
    const framework::LifeGuard alive = guard();
    if (isHeic(path)) {
        auto converting = heicToPng(path);
        const std::optional<QString> png = co_await converting;
        if (!alive) {
            co_return;
        }
        if (!png) {
            // A picture no peer could show is not sent.
            co_return;
        }
        // Path and name change together, so that the message carries the converted picture's file
        // name and not the HEIC one.
        path = *png;
        name = LocalFiles::getFileName(path);
    }
    // Only local pictures go further: an address has no file on disk to measure.
    if (path.startsWith(QLatin1String("http"))) {
        co_return;
    }
    // Measured after the conversion, so the limit applies to the PNG that is really sent, which
    // may differ in size from the picked HEIC.
    const qint64 length = QFileInfo(path).size();
    // A picture over the limit is not refused but sent as a file, where the file limit applies
    // instead. One exactly at the limit still goes as a picture. Dimensions and the compress flag
    // are dropped on this route.
    if (length > kMaxSendImageFileSize) {
        sendFileToPubnub(std::move(conversation), path, name, length, description);
        co_return;
    }
    sendImageSecondStep(std::move(conversation), path, name, description, height, isCompress, width);
}

// Runs without suspending, so the reply, burning and mention state it reads cannot change halfway.
// It picks one form of the message map, adds the fields common to all forms, resets the input
// state, then lists the message and hands it over.
void ChatNewController::sendImageSecondStep(MessageBodyPtr conversation, QString path, QString name,
                                            QString description, int height, bool isCompress, int width) {
    if (!conversation) {
        return;
    }
    const qint64 timeToken = newLocalTimeToken();
    // An edit replaces the picture of an existing message and so leaves before a new one is built.
    // It also leaves before the copy below, which means that the upload reads the picked path
    // itself.
    if (isEdit.value() && editingMessage) {
        framework::startTask(imageEditLogic(conversation, path, name, isCompress, width, height, description),
                             QStringLiteral("imageEditLogic"));
        return;
    }
    // Must come before the maps are built: both their "path" and the message's localPath take the
    // result.
    path = sandboxedCopy(path, name);
    ChatInputController& input = iController();
    const std::vector<AtMention> mentions = input.contentController.atList;
    const QString content = bracketedText("picture");
    Json map;
    QString title = pushTitleWith(*conversation, QStringLiteral("群聊"));
    QString body = pushBodyWith(*conversation, content);
    // The order of these branches is the precedence: a reply wins over burning, and burning over
    // mentions. Mentions left in the input while replying therefore add no userList to the map.
    if (isReply.value() && replyMessage) {
        map = Json{{"mType", "reply"},
                   {"replyTimeToken", std::to_string(replyMessage->timetoken)},
                   {"replyType", "image"},
                   {"path", utf8Text(path)}};
    } else if (isBurning.value()) {
        map = Json{{"mType", "burning"}, {"replyType", "image"}, {"path", utf8Text(path)}};
        // The push of a burning message shows just the user's nickname and the bracketed kind, in
        // place of the title and body worked out above.
        title = selfNickName;
        body = content;
    } else if (!mentions.empty()) {
        // Mentions are for group conversations only. Refusing here, before the reset below, leaves
        // the reply state and the input as they were, and no message is listed.
        if (!conversation->isGroupConversation()) {
            showTranslatedSnackBar(QStringLiteral("message_send_error"));
            return;
        }
        // The encoded text feeds only the push body; the picture's own map takes just the user
        // list from it.
        const MentionText encoded = encodeMentionText(input.contentController.text.value(), mentions);
        map = Json{{"mType", "image"},
                   {"replyType", "image"},
                   {"path", utf8Text(path)},
                   {"userList", utf8Text(encoded.userList)}};
        body = pushBodyWith(*conversation, getAtMessageBody(encoded.text, encoded.userList));
    } else {
        map = Json{{"mType", "image"}, {"path", utf8Text(path)}};
    }
    map["descriptionText"] = utf8Text(description);
    map["isOrigin"] = !isCompress;
    map["fileName"] = utf8Text(name);
    // The update overwrites equal keys, so a value from commonMap wins over one set above.
    map.update(commonMap());
    // The reply state may be dropped only now, since the reply branch reads the time token of
    // replyMessage. The burning mode is not reset here.
    isReply.setValue(false);
    replyMessage.reset();
    input.descriptionController.text.setValue(QString());
    conversation->inputText.clear();

    ChatMessagePtr message = getChatMessage(std::move(map), timeToken);
    message->pushTitle = title;
    message->pushBody = body;
    message->localPath = path;
    // Width comes first here, while this method's own parameters put height before width. Both are
    // int, so a swap would compile unnoticed.
    const auto [shownWidth, shownHeight] = fitImageSize(width, height);
    message->imageWidth = shownWidth;
    message->imageHeight = shownHeight;
    // The insertion is started before the hand-over and not awaited; scrolling, the view event and
    // the hand-over follow in the same call.
    framework::startTask(MessageModelExt::insertMessage(conversation, message),
                         QStringLiteral("insertMessage"));
    sendMessageScroll(true);
    fireUpdateView(conversation);
    handOver(conversation, message);
}

// Leaves the editing mode first, then uploads, and only after a good upload changes the message
// and publishes the edit. Each check after the upload exists because controller, message or edit
// state may have changed while it ran.
QCoro::Task<> ChatNewController::imageEditLogic(MessageBodyPtr conversation, QString path, QString name,
                                                bool isCompress, int width, int height, QString description) {
    (void)isCompress;
    // A shared copy keeps the message alive and fixed during the upload, when editingMessage may
    // be reset or point to another message.
    const ChatMessagePtr edited = editingMessage;
    if (!conversation || !edited) {
        co_return;
    }
    // With isEdit off, whatever is sent during the upload becomes a new message and not a second
    // edit. editingMessage itself stays set until the upload has failed or the edit is published.
    isEdit.setValue(false);
    iController().isEditing.setValue(false);
    fireUpdateView(conversation);
    iController().contentController.text.setValue(QString());
    edited->setSendProgress(0);
    const framework::LifeGuard alive = guard();
    std::optional<UpFileData> uploaded;
    try {
        // The progress callback holds the message weakly, so a running upload does not keep a
        // dropped message alive; once it is gone, progress reports are ignored.
        std::weak_ptr<ChatMessage> progressOf = edited;
        auto uploading =
            fileManager().uploadFile(selfUserId, selfChannel, path, 1, name, false, [progressOf](double f) {
                if (const ChatMessagePtr target = progressOf.lock()) {
                    // Progress is capped at 1, so a report of 1.02 is stored as 1.
                    target->setSendProgress(f > 1 ? 1 : f);
                }
            });
        uploaded = co_await uploading;
    } catch (const std::exception& error) {
        // The exception ends here: the result stays empty and is treated below like an error
        // returned by the upload.
        FileUtils::writeToLogFile(QStringLiteral("imageEditLogic upload failed: ") +
                                  QString::fromUtf8(error.what()));
    }
    if (!alive) {
        co_return;
    }
    // Nothing of the replacement shows until the picture is up: a failed upload leaves the message as its
    // peers have it.
    if (!uploaded || uploaded->isError()) {
        UserNotices::toastTextCenter(framework::translate(QStringLiteral("send_fail_net_error")));
        // Compared first, because the user may have begun editing another message during the
        // upload, and that edit must not be cancelled.
        if (editingMessage == edited) {
            editingMessage.reset();
        }
        co_return;
    }
    // A message deleted during the upload is neither changed nor published.
    if (!stillListed(conversation, edited)) {
        co_return;
    }
    const QString oldDescription =
        message_values::textAt(*edited->map, "descriptionText").value_or(QString());
    applyReplacedKind(*edited, "image", description);
    // The edit names its target by time token, as a string, and gives the bare new kind even if
    // the message is a reply or burning one. Its description is complete: old "cat" with nothing
    // new sends "cat", while a new "dog" sends "dog".
    Json edit{{"mType", "edit"},
              {"timeToken", std::to_string(edited->timetoken)},
              {"replyType", "image"},
              {"descriptionText", utf8Text(description.isEmpty() ? oldDescription : description)}};
    const UpFileData& result = *uploaded;
    // The localSize entry holds the dimensions as passed in, not fitted as for a new picture. The
    // isOrigin flag is fixed to true, since isCompress plays no part in an edit.
    Json picture{{"smallUrl", utf8Text(optionalText(result.smfileUrl))},
                 {"originUrl", utf8Text(optionalText(result.fileUrl))},
                 {"fileSize", result.fileSize.value_or(0)},
                 {"phonePath", utf8Text(path)},
                 {"originFileName", utf8Text(name)},
                 {"smallBigUrl", utf8Text(optionalText(result.smallBigUrl))},
                 {"fileUrlSize", result.fileUrlSize},
                 {"smallBigUrlSize", result.smallBigUrlSize},
                 {"vmUrlSize", result.vmUrlSize},
                 {"localSize", Json{{"width", width}, {"height", height}}},
                 {"isOrigin", true}};
    // The picture's data travels as JSON text inside a string field. The same string goes into the
    // edit and into the message's own map, so both describe the same picture.
    const std::string pictureText = picture.dump();
    const std::string address = utf8Text(optionalText(result.fileUrl));
    edit["path"] = address;
    edit["text"] = pictureText;
    (*edited->map)["path"] = address;
    (*edited->map)["text"] = pictureText;
    edited->isDownload = true;
    // The map now points to the uploaded address, while localPath keeps the file on this device.
    edited->localPath = path;
    co_await publishReplacement(std::move(conversation), std::move(edit), edited);
}

// ---- Files ----

void ChatNewController::sendFileToPubnub(MessageBodyPtr conversation, QString path, QString name, qint64 size,
                                         QString description) {
    if (!conversation) {
        return;
    }
    const qint64 timeToken = newLocalTimeToken();
    const bool local = !path.startsWith(QLatin1String("http"));
    if (local) {
        // The size of a local file is measured anew and the caller's value ignored; for an address
        // the passed size is all there is, and no limit is checked.
        size = QFileInfo(path).size();
        // Stands before the edit branch, so replacements are limited as well, and so are pictures
        // passed on by sendImageFirstStep for their size. A file of exactly the limit passes.
        if (size > kMaxSendFileSize) {
            UserNotices::toastTextCenter(framework::translate(QStringLiteral("file_send_too_large_tip")));
            return;
        }
    }
    if (isEdit.value() && editingMessage) {
        fileEditLogic(conversation, path, name, description);
        return;
    }
    path = sandboxedCopy(path, name);
    ChatInputController& input = iController();
    const std::vector<AtMention> mentions = input.contentController.atList;
    const QString content = bracketedText("file");
    Json map;
    QString title = pushTitleWith(*conversation, QStringLiteral("群聊"));
    QString body = pushBodyWith(*conversation, content);
    // Same precedence as for pictures: reply, burning, mentions, plain.
    if (isReply.value() && replyMessage) {
        map = Json{{"replyType", "file"}, {"replyTimeToken", std::to_string(replyMessage->timetoken)},
                   {"mType", "reply"},    {"path", utf8Text(path)},
                   {"size", size},        {"fileName", utf8Text(name)}};
    } else if (isBurning.value()) {
        map = Json{{"replyType", "file"},
                   {"mType", "burning"},
                   {"path", utf8Text(path)},
                   {"size", size},
                   {"fileName", utf8Text(name)}};
        title = selfNickName;
        body = content;
    } else if (!mentions.empty()) {
        // As with pictures, the refusal comes before any input state is reset.
        if (!conversation->isGroupConversation()) {
            showTranslatedSnackBar(QStringLiteral("message_send_error"));
            return;
        }
        const MentionText encoded = encodeMentionText(input.contentController.text.value(), mentions);
        // Unlike a picture with mentions, which keeps mType "image", a file with mentions has
        // mType "@" and names its real kind in replyType.
        map = Json{{"mType", "@"}, {"replyType", "file"},        {"path", utf8Text(path)},
                   {"size", size}, {"fileName", utf8Text(name)}, {"userList", utf8Text(encoded.userList)}};
        body = pushBodyWith(*conversation, getAtMessageBody(encoded.text, encoded.userList));
    } else {
        map = Json{{"mType", "file"}, {"path", utf8Text(path)}, {"size", size}, {"fileName", utf8Text(name)}};
        // Only a plain file recomputes the title with the translated text; replies and mentions
        // keep the one built from the fixed literal.
        title = pushTitleWith(*conversation, framework::translate(QStringLiteral("group_chat")));
    }
    map["descriptionText"] = utf8Text(description);
    // The text may be emptied only after the mention branch has encoded it.
    input.contentController.text.setValue(QString());
    conversation->inputText.clear();
    map.update(commonMap());
    isReply.setValue(false);
    replyMessage.reset();

    ChatMessagePtr message = getChatMessage(std::move(map), timeToken);
    message->pushTitle = title;
    message->pushBody = body;
    framework::startTask(MessageModelExt::insertMessage(conversation, message),
                         QStringLiteral("insertMessage"));
    sendMessageScroll();
    fireUpdateView(conversation);
    handOver(conversation, message);
}

// Unlike the picture edit, this one does not wait for its upload: it queues the file in the pool
// and returns. The message is changed later, in uploadFileEditComplete.
void ChatNewController::fileEditLogic(MessageBodyPtr conversation, QString path, QString name,
                                      QString description) {
    const ChatMessagePtr edited = editingMessage;
    if (!conversation || !edited) {
        return;
    }
    isEdit.setValue(false);
    iController().isEditing.setValue(false);
    fireUpdateView(conversation);
    iController().contentController.text.setValue(QString());
    // The pool uploads the newly chosen file, carried by a record of its own; the completion goes to the
    // edited message queued with it, whatever is being edited by then.
    Json carried{{"path", utf8Text(path)}, {"fileName", utf8Text(name)}};
    ChatMessage::Options options;
    options.position = true;
    // The carrier has the edited message's time token but a map of its own, so the edited message
    // keeps its old content while the file goes up.
    auto carrier = std::make_shared<ChatMessage>(
        edited->timetoken, std::make_shared<Json>(std::move(carried)), selfAvatar, selfNickName,
        static_cast<int>(SendType::uploading), options);
    // These three keys are read again from extMap in uploadFileEditComplete; rename them in both
    // places or the values turn out empty there.
    Json extras{{"phonePath", utf8Text(path)},
                {"fileName", utf8Text(name)},
                {"descriptionText", utf8Text(description)}};
    // The pool can finish after the page or the message is gone. Both are held weakly, and the
    // completion does nothing unless both still exist.
    QPointer<ChatNewController> self(this);
    std::weak_ptr<ChatMessage> target = edited;
    framework::startTask(chatUploadPool().putUploadFiles(
                             conversation->sendChannel, 3, carrier, std::move(extras),
                             [self, target](const QString& channel, const ChatMessagePtr&,
                                            const UpFileData& result, const Json& extMap) {
                                 const ChatMessagePtr queued = target.lock();
                                 if (self && queued) {
                                     framework::startTask(
                                         self->uploadFileEditComplete(channel, queued, result, extMap),
                                         QStringLiteral("uploadFileEditComplete"));
                                 }
                             }),
                         QStringLiteral("putUploadFiles"));
}

// Second half of fileEditLogic. It receives only the channel, so it looks the conversation up
// first; that lookup can suspend, hence the guard taken before it.
QCoro::Task<> ChatNewController::uploadFileEditComplete(QString channel, ChatMessagePtr edited,
                                                        UpFileData result, Json extMap) {
    using message_values::textAt;
    const framework::LifeGuard alive = guard();
    MessageBodyPtr conversation;
    if (ConversationStoreLink* store = messagingParts().store) {
        auto finding = store->getOrCreateMessageBody(channel);
        conversation = co_await finding;
    }
    if (!alive) {
        co_return;
    }
    // Checked before the conversation, so a failed upload is reported even when no conversation
    // was found. Nothing in the message has changed by then.
    if (result.isError()) {
        UserNotices::toastTextCenter(framework::translate(QStringLiteral("send_fail_net_error")));
        if (editingMessage == edited) {
            editingMessage.reset();
        }
        co_return;
    }
    // A message deleted while its file went up takes nothing.
    if (!conversation || !stillListed(conversation, edited)) {
        co_return;
    }
    const QString description = textAt(extMap, "descriptionText").value_or(QString());
    const QString oldDescription = textAt(*edited->map, "descriptionText").value_or(QString());
    applyReplacedKind(*edited, "file", description);
    const QString address = optionalText(result.fileUrl);
    const QString phonePath = textAt(extMap, "phonePath").value_or(QString());
    const QString fileName = textAt(extMap, "fileName").value_or(QString());
    // Here localfileName comes from the uploaded address, while the fileName field below keeps the
    // name of the picked file.
    const std::string fileText = Json{{"phonePath", utf8Text(phonePath)},
                                      {"localfileName", utf8Text(LocalFiles::getFileName(address))}}
                                     .dump();
    Json edit{{"mType", "edit"},
              {"timeToken", std::to_string(edited->timetoken)},
              {"replyType", "file"},
              {"descriptionText", utf8Text(description.isEmpty() ? oldDescription : description)},
              {"path", utf8Text(address)},
              {"size", result.fileSize.value_or(0)},
              {"fileName", utf8Text(fileName)},
              {"text", fileText}};
    MessageMap& map = *edited->map;
    // The message's map takes the same address, size, name and text as the published edit, so this
    // device and the peers agree. An upload result without a size is stored as 0 in both.
    map["path"] = utf8Text(address);
    map["size"] = result.fileSize.value_or(0);
    map["fileName"] = utf8Text(fileName);
    map["text"] = fileText;
    edited->localPath = phonePath;
    co_await publishReplacement(std::move(conversation), std::move(edit), edited);
}

// Common ending of picture and file edits. The conversation must not be null, which both callers
// have checked. Without a send path nothing is published, but the edit still ends and the view is
// refreshed.
QCoro::Task<> ChatNewController::publishReplacement(MessageBodyPtr conversation, Json edit,
                                                    ChatMessagePtr edited) {
    const framework::LifeGuard alive = guard();
    if (SendMessage* sender = sendPath()) {
        auto publishing = sender->sendEditMessage(conversation->sendChannel, std::move(edit), edited);
        co_await publishing;
    }
    if (!alive) {
        co_return;
    }
    // Ends the edit only if it is still this one; another begun during the publishing stays open.
    if (editingMessage == edited) {
        editingMessage.reset();
    }
    fireUpdateView(conversation);
}

} // namespace app
