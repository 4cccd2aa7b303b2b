/*
 * Takes an outgoing message through screening, upload and publish. sendUnsendMessage stops when
 * the client is offline, marks the message failed for a partner who cannot be written to, then
 * picks an upload step from uploadKind. That step answers true when nothing is left for the caller
 * to do, and false when the attachment is already uploaded, in which case the row write and the
 * publish are started here. Images and voice notes are uploaded and published within their own
 * step, while videos and files go to the upload queue. The coroutines hold a copy of m_alive and
 * test it after waiting, before they use members again.
 */
#include "app/messaging/resend_message.h"

#include "app/core/common_dialog.h"
#include "app/core/file_utils.h"
#include "app/core/user_notices.h"
#include "app/messaging/message_fields.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/message_send_manager.h"
#include "app/messaging/messaging_parts.h"
#include "app/messaging/send_failures.h"
#include "app/messaging/send_message.h"
#include "app/service/files/file_manager.h"
#include "app/service/files/upload_files_pool.h"
#include "app/service/http/check_net_work.h"
#include "app/service/local_files.h"
#include "app/service/records/message_values.h"
#include "app/service/user_data.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QFileInfo>

#include <algorithm>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

// Translation key of the toast for an attachment whose path is empty or does not lead to a regular
// file.
const QString kNoFile = QStringLiteral("file_no_exit");

// "isOrigin" as a flag: false only when it says so.
bool originFlag(const Json& map) {
    // Without the key the picture counts as an original. Only a boolean false or an integer 0
    // turns the flag off: {"isOrigin": 0} gives false, while {"isOrigin": "0"}, being text, gives
    // true.
    const auto found = map.find("isOrigin");
    if (found == map.end()) {
        return true;
    }
    return !((found->is_boolean() && !found->get<bool>()) ||
             (found->is_number_integer() && found->get<qint64>() == 0));
}

QString exceptionWhat(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

// A voice note that could not go out: marked failed in memory and in its row.
QCoro::Task<> markVoiceFailed(MessageSendManager& manager, MessageBodyPtr conversation,
                              ChatMessagePtr message, QString line, std::shared_ptr<bool> alive) {
    // The manager is used only before the wait; after it just the conversation is touched, and
    // only while the owner lives. The state is set ahead of the save so that the save already sees
    // sendFailed.
    FileUtils::writeToLogFile(line);
    message->sendType.setValue(SendType::sendFailed);
    auto saving = manager.saveMessage(conversation->sendChannel, message);
    co_await saving;
    if (*alive) {
        fireUpdateView(conversation);
    }
}

} // namespace

// Both references are kept for the object's whole life, so the manager and the sender have to
// outlive it.
ResendMessage::ResendMessage(MessageSendManager& manager, SendMessage& sender, Options options)
    : m_manager(manager)
    , m_sender(sender)
    , m_options(std::move(options)) {}

// Suspended coroutines own a share of the flag, so it is still readable after the members are
// gone, and false tells them to stop.
ResendMessage::~ResendMessage() {
    *m_alive = false;
}

NetworkStatus ResendMessage::networkStatus() const {
    return m_options.networkStatus ? m_options.networkStatus() : CheckNetWork::instance().status.value();
}

FileManager& ResendMessage::fileManager() const {
    return m_options.fileManager ? *m_options.fileManager : FileManager::instance();
}

UploadFilesPool& ResendMessage::uploads() const {
    return m_options.uploads ? *m_options.uploads : UploadFilesPool::instance();
}

QString ResendMessage::uploadKind(const MessageMap& map) {
    // {"mType": "reply", "replyType": "image"} gives "image". A wrapping kind without replyType is
    // returned as it is, for instance "reply", and a missing mType gives an empty text; neither
    // matches an upload step, so such a message is published directly.
    const QString kind = message_values::textAt(map, "mType").value_or(QString());
    static const QStringList wrapping = {QStringLiteral("reply"), QStringLiteral("edit"),
                                         QStringLiteral("burning"), QStringLiteral("@")};
    if (wrapping.contains(kind)) {
        if (const auto carried = message_values::textAt(map, "replyType")) {
            return *carried;
        }
    }
    return kind;
}

QCoro::Task<> ResendMessage::sendUnsendMessage(MessageBodyPtr conversation, ChatMessagePtr message) {
    // Leaving here changes nothing on the message, so it keeps its state and can be sent again
    // once there is a connection.
    if (!conversation || !message || networkStatus() == NetworkStatus::notConnect) {
        co_return;
    }
    auto alive = m_alive;
    bool refused = false;
    // Without a contacts part, or when the channel belongs to no known friend, refused stays false
    // and the message goes on.
    if (ContactStoreLink* contacts = messagingParts().contacts) {
        const auto partner = contacts->findFriendByChannel(conversation->sendChannel);
        refused = partner && (partner->isBlackStatedBy || partner->isCancelAccount);
    }
    if (refused) {
        // A refused message is neither uploaded nor published: it gets its failure mark, and the
        // conversation gets the notice.
        m_manager.setSendFailMethod(conversation, message);
        auto noticing = m_manager.buildABlackListNotifyMsg(conversation);
        co_await noticing;
        if (*alive) {
            fireUpdateView(conversation);
        }
        co_return;
    }
    // Replaces an earlier failed state before any step runs. The upload steps move it on to
    // uploading once they have found the local file.
    message->sendType.setValue(SendType::planSend);
    const QString kind = uploadKind(*message->map);
    // A QCoro task starts running when it is created, so the chosen step is already under way
    // after emplace and the await below collects its answer. Kinds without an attachment leave
    // this empty and go straight to the publish.
    std::optional<QCoro::Task<bool>> step;
    if (kind == QLatin1String("image")) {
        step.emplace(resendImageUpdate(conversation, message));
    } else if (kind == QLatin1String("video")) {
        step.emplace(resendVideoUpdate(conversation, message));
    } else if (kind == QLatin1String("file")) {
        step.emplace(resendFileUpdate(conversation, message));
    } else if (kind == QLatin1String("voice")) {
        step.emplace(resendVoiceUpdate(conversation, message));
    }
    if (step) {
        const bool handled = co_await std::move(*step);
        // The flag comes first because everything below uses members. A handled message must not
        // go on, or it would be published a second time.
        if (!*alive || handled) {
            co_return;
        }
    }
    // An earlier publish of this message that still waits for the connection would send it twice.
    if (m_options.takePending) {
        // Has to come before the new publish is started, while the message still carries the time
        // token its earlier publish is looked up by.
        m_options.takePending(message->timetoken);
    }
    // Neither the row write nor the publish is awaited, so this coroutine can end, and the view
    // refresh, while the message is still on its way.
    framework::startTask(MessageModelExt::insertMessageDataBase(conversation, message),
                         QStringLiteral("insertMessageDataBase"));
    // Everything the lambda needs comes in as a parameter, not as a capture: a coroutine copies
    // its parameters into its frame, while captures live in the closure, which is gone at the end
    // of this statement.
    framework::startTask(
        [](SendMessage& sender, QString channel, ChatMessagePtr sent,
           std::shared_ptr<bool> senderAlive) -> QCoro::Task<> {
            if (!*senderAlive) {
                co_return;
            }
            auto sending =
                sender.sendChatMessageAndNotification(channel, sent->pushTitle, sent->pushBody, sent);
            co_await sending;
        }(m_sender, conversation->sendChannel, message, alive),
        QStringLiteral("sendChatMessageAndNotification"));
    fireUpdateView(conversation);
}

QCoro::Task<> ResendMessage::sendUnsendMessageByTimeToken(MessageBodyPtr conversation, QString timeToken) {
    if (!conversation || networkStatus() == NetworkStatus::notConnect) {
        co_return;
    }
    // Text that is not a whole decimal number that fits 64 bits ends the call: "50000030" becomes
    // the key 50000030, "abc" leaves ok false. A token that finds no message in the conversation
    // does nothing either.
    bool ok = false;
    const qint64 key = timeToken.toLongLong(&ok);
    if (!ok) {
        co_return;
    }
    const ChatMessagePtr message = MessageModelExt::getChatMessageByTimeToken(*conversation, key);
    if (message) {
        co_await sendUnsendMessage(conversation, message);
    }
}

// Resolves the local path, uploads the picture, writes the server's addresses into the message's
// map and publishes it. The upload has to finish first because the published text is built from
// its result. A failed upload is saved, notified and shown as a toast here, so the caller has
// nothing left to do.
QCoro::Task<bool> ResendMessage::resendImageUpdate(MessageBodyPtr conversation, ChatMessagePtr message) {
    auto alive = m_alive;
    try {
        const QString pushTitle = message->pushTitle;
        const QString pushBody = message->pushBody;
        auto resolving = message->filePath();
        const QString path = co_await resolving;
        if (!*alive) {
            // True although nothing was sent: it keeps the caller from going on to publish with an
            // object that no longer exists.
            co_return true;
        }
        // A path containing "http" counts as uploaded already, and false hands the publish back to
        // the caller.
        if (path.contains(QLatin1String("http"))) {
            co_return false;
        }
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            UserNotices::toastTextCenter(framework::translate(kNoFile));
            co_return true;
        }
        MessageMap& map = *message->map;
        QString name;
        bool compress = false;
        // Without a text the name is the last part of the path, "/a/b/cat.png" giving "cat.png",
        // and the flag is read from the map itself. With a text, name and flag come from the JSON
        // description in it.
        const std::optional<QString> text = message_values::textAt(map, "text");
        if (!text) {
            name = path.section(QLatin1Char('/'), -1);
            compress = !originFlag(map);
        } else {
            // Parsing with exceptions off turns broken JSON into a value that is not an object,
            // which leaves the name empty and compress false instead of ending the resend.
            const Json described = Json::parse(text->toStdString(), nullptr, false);
            name = described.is_object()
                       ? message_values::textAt(described, "originFileName").value_or(QString())
                       : QString();
            compress = described.is_object() && !originFlag(described);
        }
        message->sendType.setValue(SendType::uploading);
        fireUpdateView(conversation);
        // The upload's callback holds the message weakly, so a late progress report neither keeps
        // it alive nor touches a deleted one.
        const std::weak_ptr<ChatMessage> progressOf = message;
        auto uploading =
            fileManager().uploadFile(UserData::instance().userId(), UserData::instance().userChannel(), path,
                                     1, name, compress, [progressOf](double fraction) {
                                         if (const auto target = progressOf.lock()) {
                                             // Caps the progress at 1.0, so a reported 1.02 is
                                             // stored as 1.0.
                                             target->setSendProgress(std::min(fraction, 1.0));
                                         }
                                     });
        // Starts as an error so that an upload that throws is treated as failed even when the
        // exception's text is empty.
        UpFileData result = UpFileData::error();
        QString failure;
        // A throwing upload joins the same failure branch as an error result. Only its text is
        // carried out of the handler, because co_await is not allowed inside a catch block.
        try {
            result = co_await uploading;
        } catch (const std::exception& error) {
            failure = exceptionWhat(error);
        }
        if (!*alive) {
            co_return true;
        }
        if (!failure.isEmpty() || result.isError()) {
            // When the copy succeeds, localPath and the map's path both name it, so the message no
            // longer depends on the picked file. When it does not, both keep the values they had.
            if (const std::optional<QString> copy = LocalFiles::copyFileToAppSandbox(path, name)) {
                message->localPath = *copy;
                map["path"] = copy->toStdString();
            }
            message->setSendProgress(1.0);
            message->sendType.setValue(SendType::sendFailed);
            FileUtils::writeToLogFile(failure.isEmpty()
                                          ? QStringLiteral("sendImage: >>>>>>>上传失败 fileUrl: ") +
                                                result.fileUrl.value_or(QString())
                                          : QStringLiteral("sendImage: >>>>>>>上传失败 ") + failure);
            // Saved after the state and the paths are set, so that the save sees the failed
            // message in its final form.
            auto saving = m_manager.saveMessage(conversation->sendChannel, message);
            co_await saving;
            if (!*alive) {
                co_return true;
            }
            fireUpdateView(conversation);
            notifySendFailure(conversation->sendChannel, message);
            UserNotices::toastTextCenter(framework::translate(kSendFailedKey));
            co_return true;
        }
        // The reverse of the reading above: compress false is written as isOrigin true, which
        // originFlag turns into compress false again on a later resend.
        const bool isOrigin = !compress;
        const std::string fileUrl = utf8TextOrEmpty(result.fileUrl);
        map["path"] = fileUrl;
        // The keys are written whatever the server left out: a missing address becomes an empty
        // text, a missing file size 0, and a size that is not an object becomes {}.
        Json described = Json::object();
        described["smallUrl"] = utf8TextOrEmpty(result.smfileUrl);
        described["originUrl"] = fileUrl;
        described["fileSize"] = result.fileSize.value_or(0);
        described["phonePath"] = path.toStdString();
        described["originFileName"] = name.toStdString();
        described["smallBigUrl"] = utf8TextOrEmpty(result.smallBigUrl);
        described["fileUrlSize"] = result.fileUrlSize.is_object() ? result.fileUrlSize : Json::object();
        described["smallBigUrlSize"] =
            result.smallBigUrlSize.is_object() ? result.smallBigUrlSize : Json::object();
        described["vmUrlSize"] = result.vmUrlSize.is_object() ? result.vmUrlSize : Json::object();
        described["isOrigin"] = isOrigin;
        // The replace handler puts a substitute character in place of invalid UTF-8, for example
        // from a file name, where dump would otherwise throw after the upload had succeeded.
        map["text"] = described.dump(-1, ' ', false, Json::error_handler_t::replace);
        message->isDownload = true;
        // The local file stays known here, while the map's path now holds the server's address.
        message->localPath = path;
        message->setSendProgress(1.0);
        // Awaited, unlike the direct publish in sendUnsendMessage, because the result decides on
        // the toast. The failure notification is already given inside this call, so only the toast
        // is added.
        auto sending =
            m_sender.sendChatMessageAndNotification(conversation->sendChannel, pushTitle, pushBody, message);
        const MessageResult sent = co_await sending;
        if (!*alive) {
            co_return true;
        }
        if (sent.isError && CommonDialog::instance().hasStrategy()) {
            CommonDialog::instance().showToastError(framework::translate(kSendFailedKey));
        }
        fireUpdateView(conversation);
    } catch (const std::exception& error) {
        // Reached by exceptions outside the upload itself. They are logged, and the answer stays
        // true, so the caller does not publish.
        FileUtils::writeToLogFile(QStringLiteral("resendImageUpdate: >>>>>>>上传失败 ") +
                                  exceptionWhat(error));
    }
    co_return true;
}

// Shared by videos and files. It returns once the message is handed to the upload queue, not once
// it is uploaded; the manager's completion for the kind goes along with it.
QCoro::Task<bool> ResendMessage::queueUpload(MessageBodyPtr conversation, ChatMessagePtr message,
                                             bool isVideo) {
    auto alive = m_alive;
    const QString logText = isVideo ? QStringLiteral("resendVideoUpdate: >>>>>>>上传失败 ")
                                    : QStringLiteral("resendFileUpdate: >>>>>>>上传失败 ");
    try {
        auto resolving = message->filePath();
        const QString path = co_await resolving;
        if (!*alive) {
            co_return true;
        }
        if (path.contains(QLatin1String("http"))) {
            co_return false;
        }
        // A video is checked by its localPath when it has one, otherwise by the resolved path; a
        // file is checked by the resolved path alone.
        const QString local = isVideo && message->localPath ? *message->localPath : path;
        if (local.isEmpty() || !QFileInfo(local).isFile()) {
            UserNotices::toastTextCenter(framework::translate(kNoFile));
            co_return true;
        }
        // What travels with the queued upload: a video takes its push texts along, a file its
        // local path and name.
        Json extras = Json::object();
        if (isVideo) {
            extras["pushBody"] = message->pushBody.toStdString();
            extras["pushTitle"] = message->pushTitle.toStdString();
        } else {
            extras["phonePath"] = path.toStdString();
            extras["fileName"] = utf8TextOrEmpty(message_values::textAt(*message->map, "fileName"));
        }
        message->sendType.setValue(SendType::uploading);
        auto queueing =
            uploads().putUploadFiles(conversation->sendChannel, isVideo ? 4 : 3, message, extras,
                                     isVideo ? m_manager.videoCompletion() : m_manager.fileCompletion());
        co_await queueing;
        if (*alive) {
            fireUpdateView(conversation);
        }
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(logText + exceptionWhat(error));
    }
    co_return true;
}

QCoro::Task<bool> ResendMessage::resendVideoUpdate(MessageBodyPtr conversation, ChatMessagePtr message) {
    return queueUpload(std::move(conversation), std::move(message), true);
}

QCoro::Task<bool> ResendMessage::resendFileUpdate(MessageBodyPtr conversation, ChatMessagePtr message) {
    return queueUpload(std::move(conversation), std::move(message), false);
}

// Uploads the voice note and publishes it in one go. Failures of the upload and unexpected
// exceptions both end in markVoiceFailed, and the answer is false only for a note whose path
// already holds "http".
QCoro::Task<bool> ResendMessage::resendVoiceUpdate(MessageBodyPtr conversation, ChatMessagePtr message) {
    auto alive = m_alive;
    // Carries the exception's text out of the handler, since marking the message has to wait and
    // co_await is not allowed inside a catch block.
    QString unexpected;
    try {
        auto resolving = message->filePath();
        const QString path = co_await resolving;
        if (!*alive) {
            co_return true;
        }
        if (path.contains(QLatin1String("http"))) {
            co_return false;
        }
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            UserNotices::toastTextCenter(framework::translate(kNoFile));
            co_return true;
        }
        const QString fileName = message_values::textAt(*message->map, "fileName").value_or(QString());
        message->sendType.setValue(SendType::uploading);
        fireUpdateView(conversation);
        auto uploading = m_manager.loadVoiceToService(path, fileName, message);
        // The answer is true on failure, not on success.
        const bool uploadFailed = co_await uploading;
        if (!*alive) {
            co_return true;
        }
        if (uploadFailed) {
            auto marking = markVoiceFailed(m_manager, conversation, message,
                                           QStringLiteral("resendVoiceUpdate: >>>>>>>上传失败"), alive);
            co_await marking;
            // Needs no further look at the flag: it uses only the installed parts and this
            // coroutine's own copies of the conversation and message.
            notifySendFailure(conversation->sendChannel, message);
            co_return true;
        }
        auto sending = m_sender.sendChatMessageAndNotification(conversation->sendChannel, message->pushTitle,
                                                               message->pushBody, message);
        // The result is not looked at here, since the sender sets the failed state and notifies by
        // itself.
        co_await sending;
        if (!*alive) {
            co_return true;
        }
        if (ContactStoreLink* contacts = messagingParts().contacts) {
            // Looked up again after the upload and the publish, because the friend's record may
            // have changed since sendUnsendMessage checked it.
            const auto partner = contacts->findFriendByChannel(conversation->sendChannel);
            if (partner && partner->isBlackStatedBy) {
                auto noticing = m_manager.buildABlackListNotifyMsg(conversation);
                co_await noticing;
            }
        }
        fireUpdateView(conversation);
    } catch (const std::exception& error) {
        unexpected = exceptionWhat(error);
    }
    if (!unexpected.isEmpty() && *alive) {
        auto marking =
            markVoiceFailed(m_manager, conversation, message,
                            QStringLiteral("resendVoiceUpdate: >>>>>>>上传失败 ") + unexpected, alive);
        co_await marking;
    }
    co_return true;
}

} // namespace app
