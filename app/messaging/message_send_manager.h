#pragma once

#include "app/messaging/message_body.h"
#include "app/service/files/up_file_data.h"
#include "app/service/files/upload_files_pool.h"
#include "app/service/records/chat_message.h"

#include <QCoroTask>
#include <QSizeF>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

namespace app {

class FileManager;
class SendMessage;

struct MessageSendManagerOptions {
    FileManager* fileManager = nullptr; // the process-wide one when null
    // The size of a picture by address or path; the image helper's when null.
    std::function<QCoro::Task<QSizeF>(QString source)> imageSize;
    // Loads a picture into the image cache; the image helper's when null.
    std::function<QCoro::Task<>(QString url)> cacheImage;
};

// The shared steps of a chat message's road: its row, the failure marking when the partner blocked the
// user or closed the account, the local blacklist notice, and the completions of attachment uploads, which
// fill the message's wire fields from the upload's reply and publish it.
class MessageSendManager final {
public:
    using Json = nlohmann::ordered_json;
    using Options = MessageSendManagerOptions;

    explicit MessageSendManager(SendMessage& sender, Options options = {});

    // Writes the message's row; an existing row with its time token stays as it is.
    QCoro::Task<> saveMessage(QString channel, ChatMessagePtr message);
    // Marks the message failed; a partner who closed the account also gets the conversation's one
    // closed-account marker, moved to the newest place.
    void setSendFailMethod(const MessageBodyPtr& conversation, const ChatMessagePtr& message);
    // Lists the notice that the partner has blocked the user.
    QCoro::Task<> buildABlackListNotifyMsg(MessageBodyPtr conversation);

    // Completions handed to the upload queue: each holds its message until it ran and finds the
    // conversation again by channel, so it may arrive after the conversation was left.
    QCoro::Task<> uploadFileComplete(QString channel, ChatMessagePtr message, UpFileData result, Json extras);
    QCoro::Task<> uploadVideoComplete(QString channel, ChatMessagePtr message, UpFileData result,
                                      Json extras);
    [[nodiscard]] UploadedCallback fileCompletion();
    [[nodiscard]] UploadedCallback videoCompletion();

    // Uploads a voice note; true when the upload failed (the message then points to a copy in the app's
    // file store). A path that is already an address is not uploaded.
    QCoro::Task<bool> loadVoiceToService(QString path, QString fileName, ChatMessagePtr message);

private:
    [[nodiscard]] FileManager& fileManager() const;
    void uploadFailed(const ChatMessagePtr& message);
    // The partner's refusal: blocked the user, closed the account.
    [[nodiscard]] std::pair<bool, bool> partnerRefusal(const MessageBodyPtr& conversation) const;

    SendMessage& m_sender;
    Options m_options;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

public:
    ~MessageSendManager() { *m_alive = false; }
    MessageSendManager(const MessageSendManager&) = delete;
    MessageSendManager& operator=(const MessageSendManager&) = delete;
};

} // namespace app
