#pragma once

#include "app/messaging/message_body.h"
#include "app/service/http/network_status.h"
#include "app/service/records/chat_message.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace app {

class FileManager;
class MessageSendManager;
class SendMessage;
class UploadFilesPool;

struct ResendMessageOptions {
    // The connectivity check's state; the process-wide check's when unset.
    std::function<NetworkStatus()> networkStatus;
    FileManager* fileManager = nullptr; // the process-wide one when null
    UploadFilesPool* uploads = nullptr; // the process-wide queue when null
    // Takes a message's earlier publish out of the real-time client's waiting queue, so that it goes out
    // once.
    std::function<void(qint64 timeToken)> takePending;
};

// The entry of every outgoing chat message, new or sent again: nothing while offline, a failure mark for a
// partner who blocked the user or closed the account, the attachment uploaded first when it is not on the
// server yet, then the row and the publish.
class ResendMessage final {
public:
    using Options = ResendMessageOptions;

    ResendMessage(MessageSendManager& manager, SendMessage& sender, Options options = {});
    ~ResendMessage();
    ResendMessage(const ResendMessage&) = delete;
    ResendMessage& operator=(const ResendMessage&) = delete;

    QCoro::Task<> sendUnsendMessage(MessageBodyPtr conversation, ChatMessagePtr message);
    QCoro::Task<> sendUnsendMessageByTimeToken(MessageBodyPtr conversation, QString timeToken);

    // True when the message was handled here (uploaded and published, queued, or failed); false when its
    // attachment is on the server already and the caller publishes it.
    QCoro::Task<bool> resendImageUpdate(MessageBodyPtr conversation, ChatMessagePtr message);
    QCoro::Task<bool> resendVideoUpdate(MessageBodyPtr conversation, ChatMessagePtr message);
    QCoro::Task<bool> resendFileUpdate(MessageBodyPtr conversation, ChatMessagePtr message);
    QCoro::Task<bool> resendVoiceUpdate(MessageBodyPtr conversation, ChatMessagePtr message);

    // The kind that decides the upload: a reply, edit, burn-after-reading or "@" message counts by the
    // kind it carries.
    [[nodiscard]] static QString uploadKind(const MessageMap& map);

private:
    [[nodiscard]] NetworkStatus networkStatus() const;
    [[nodiscard]] FileManager& fileManager() const;
    [[nodiscard]] UploadFilesPool& uploads() const;
    QCoro::Task<bool> queueUpload(MessageBodyPtr conversation, ChatMessagePtr message, bool isVideo);

    MessageSendManager& m_manager;
    SendMessage& m_sender;
    Options m_options;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace app
