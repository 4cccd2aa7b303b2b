#pragma once

#include "app/service/database/row_values.h"
#include "framework/rx.h"
#include "realtime/types.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace app {

// The send state; the stored form is the index, so the order is part of the format.
enum class SendType { sendSuccess = 0, uploading, uploadFailed, sendFailed, planSend, stopUploading, sending };

// The state of a stored index: anything outside 0 to 6 reads as sendSuccess.
[[nodiscard]] SendType sendTypeFromIndex(int index);

// The message map: wire keys in the order they were written, 64-bit integers exact. Shared by every holder
// of a record.
using MessageMap = realtime::Json;
using MessageMapPtr = std::shared_ptr<MessageMap>;

class ChatMessage;
using ChatMessagePtr = std::shared_ptr<ChatMessage>;

// A stored row or a server entry that cannot become a message. It names the column (or entry key) and the
// message's time token as written, never the content, so that it can be logged.
class MessageDecodeError final : public std::runtime_error {
public:
    MessageDecodeError(std::string column, std::string timeToken);
    [[nodiscard]] const std::string& column() const { return m_column; }
    [[nodiscard]] const std::string& timeToken() const { return m_timeToken; }

private:
    std::string m_column;
    std::string m_timeToken;
};

// One message everywhere in the client: in a conversation's list, its table row, the published payload and
// the server copy. The record holds its map by reference (builders, decoders and handlers change it in
// place and every holder sees the change), so records are handled through ChatMessagePtr.
class ChatMessage final {
public:
    struct Options {
        bool position = false;
        bool isRead = false;
        bool isOpen = false;
        bool isTop = false;
        bool isTimeMessage = false;
        bool isUnReadLine = false;
        bool isNotifyMessage = false;
        bool isCancelAccountMessage = false;
        int deleteStatue = 0;
        QString pushTitle;
        QString pushBody;
    };

    ChatMessage(qint64 timetoken, MessageMapPtr map, QString avatar, QString nickName, int stateIndex,
                Options options);
    ChatMessage(qint64 timetoken, MessageMapPtr map, QString avatar, QString nickName, int stateIndex);
    ChatMessage(const ChatMessage&) = delete;
    ChatMessage& operator=(const ChatMessage&) = delete;

    // The record of a message that arrived on a subscribed channel. The payload becomes the map when it is
    // a key-value map (an empty map otherwise); ownUuid is the signed-in user's uuid. The message counts as
    // the user's own only when the envelope's publisher is the user as well.
    static std::shared_ptr<ChatMessage> fromEnvelope(const realtime::Envelope& envelope, const QString& ownUuid);

    void setSendProgress(double progress) { sendProgress.setValue(progress); }

    // ---- Derived from the map on every call, never cached (message_kinds.cpp) ----

    // "mType" or "replyType" names the kind.
    [[nodiscard]] bool isImage() const;
    [[nodiscard]] bool isVideo() const;
    [[nodiscard]] std::optional<QString> videoUrl() const;
    // The image kinds read their addresses from the JSON object in "text"; a text that is not one falls
    // back silently ("path" for the full-size address, nothing for the others).
    [[nodiscard]] std::optional<QString> originImageUrl() const;
    [[nodiscard]] std::optional<QString> smallImageUrl() const;
    [[nodiscard]] std::optional<QString> smallBigImageUrl() const;
    [[nodiscard]] bool isOrigin() const;
    // Bytes of an image (0 for every other kind, also when the map has a "size").
    [[nodiscard]] qint64 fileSize() const;
    [[nodiscard]] bool isShow() const;
    // "isKeep" is a JSON object whose "is_keep" is 1. A braced text that is not JSON answers false.
    [[nodiscard]] bool isKeep() const;
    // The attachment's file on this machine, for uploading it again (see resolveFilePath).
    QCoro::Task<QString> filePath();
    // An "http" path as it is. A local path is honoured only for the user's own messages: the file at the
    // path, else the file of that name in the file folder (written back to "path"), else the path. For a
    // received message only the file folder is looked at; when it holds nothing the answer is empty.
    QString resolveFilePath();

    // The message of a pinned-message entry of the server. Fails (MessageDecodeError) without "avatar",
    // "nick_name" or a decimal "time_token".
    [[nodiscard]] static ChatMessagePtr convertFromTopPinMessage(const MessageMap& topMessage,
                                                                 const QString& ownUuid);

    // ---- The row of the conversation's table (chat_message_row.cpp) ----

    // Every key is a column of the message table; flags are 1 and 0.
    [[nodiscard]] Row toJson() const;
    // The record of a stored row; fails (MessageDecodeError) on a malformed row. An own message that was
    // still under way when it was written comes back as sendFailed. checkLocalPaths is started, not awaited.
    static QCoro::Task<ChatMessagePtr> fromDatabaseJson(Row row);
    // The records of a list of rows in their order; a malformed row is skipped with a log line naming its
    // time token and column, and the others are decoded.
    static QCoro::Task<std::vector<ChatMessagePtr>> fromDatabaseRows(Rows rows);
    // Re-resolves the local paths of the map ("path", "localImage", and "originUrl" and "phonePath" of a
    // JSON "text") whose files are gone, by their names in the file folder. Only the map changes.
    static QCoro::Task<> checkLocalPaths(ChatMessagePtr message);

    // ---- The copy kept by the server (chat_message_net.cpp) ----

    // Time tokens as 64-bit integers. Fails (MessageDecodeError) for an "extension" message whose "userId"
    // is not decimal.
    [[nodiscard]] MessageMap toNetJson() const;
    // The record of one message entry of the API; fails (MessageDecodeError) on a malformed entry.
    [[nodiscard]] static ChatMessagePtr fromNetJson(const MessageMap& entry, const QString& ownUuid);
    // The records of a list of entries; a malformed entry is skipped with a log line, as for rows.
    [[nodiscard]] static std::vector<ChatMessagePtr> fromNetList(const MessageMap& entries,
                                                                 const QString& ownUuid);

    // Who published a live message (the user id its client configured), empty when the envelope named
    // nobody; absent for messages from the server's history, which the server checked. Kept in memory
    // only: never in a row or a server copy.
    std::optional<QString> publisher;
    // No publisher to check (server history), or the publisher is this user.
    [[nodiscard]] bool isPublishedBy(const QString& uuid) const {
        return !publisher || (!uuid.isEmpty() && *publisher == uuid);
    }

    // Member entries of a "topUpWithdraw" message, as its views decode them from the text.
    std::optional<realtime::Json> members;
    qint64 timetoken = 0;
    MessageMapPtr map;
    QString avatar;
    QString nickName;
    bool position = false;
    framework::Rx<double> sendProgress{0.0};
    framework::Rx<SendType> sendType{SendType::sendSuccess};
    std::optional<QString> localPath;
    framework::Rx<bool> isPlaying{false};
    bool isRead = false;
    bool isOpen = false;
    bool isTop = false;
    bool isTimeMessage = false;
    bool isUnReadLine = false;
    bool isNotifyMessage = false;
    bool isAtMe = false;
    bool isCancelAccountMessage = false;
    framework::Rx<bool> isHighlight{false};
    bool isDownload = false;
    std::optional<double> imageWidth;
    std::optional<double> imageHeight;
    QString pushTitle;
    QString pushBody;
    framework::Rx<bool> isBurningOpen{false};
    framework::Rx<int> burningSecond{60};
    int continuousStatue = 0;
    int deleteStatue = 0;
    // Made from an entry of the pinned-message list (not a listed message of the conversation).
    bool isFromPinList = false;
    // A time token: 64 bits.
    qint64 editTime = 0;
    std::optional<realtime::Json> textJson;
};

} // namespace app
