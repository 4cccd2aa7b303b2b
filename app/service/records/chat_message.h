#pragma once

#include "framework/rx.h"
#include "realtime/types.h"

#include <QString>

#include <memory>
#include <optional>

namespace app {

// The send state; the stored form is the index, so the order is part of the format.
enum class SendType { sendSuccess = 0, uploading, uploadFailed, sendFailed, planSend, stopUploading, sending };

// The state of a stored index: anything outside 0 to 6 reads as sendSuccess.
[[nodiscard]] SendType sendTypeFromIndex(int index);

// The message map: wire keys in the order they were written, 64-bit integers exact. Shared by every holder
// of a record.
using MessageMap = realtime::Json;
using MessageMapPtr = std::shared_ptr<MessageMap>;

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
    // a key-value map (an empty map otherwise); ownUuid is the signed-in user's uuid.
    static std::shared_ptr<ChatMessage> fromEnvelope(const realtime::Envelope& envelope, const QString& ownUuid);

    void setSendProgress(double progress) { sendProgress.setValue(progress); }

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
    int editTime = 0;
    std::optional<realtime::Json> textJson;
};

using ChatMessagePtr = std::shared_ptr<ChatMessage>;

} // namespace app
