#pragma once

#include "app/service/records/chat_message.h"
#include "app/ui_kit/base_controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace app {

class ChatNewController;

// One pinned message as the server stores it. Every field may be absent; the mention list and a video's
// thumbnail are read but never written back.
struct TopMessage {
    std::optional<qint64> id;
    std::optional<qint64> timeToken;
    std::optional<QString> chatChannelName;
    std::optional<QString> channel;
    std::optional<QString> nickName;
    std::optional<QString> uuid;
    std::optional<QString> avatar;
    std::optional<QString> text;
    std::optional<QString> mType;
    std::optional<QString> filePath;
    std::optional<qint64> fileSize;
    std::optional<QString> fileName;
    std::optional<QString> cardAvatar;
    std::optional<QString> fName;
    std::optional<QString> cardId;
    std::optional<qint64> isRead;
    std::optional<QString> isKeep;
    std::optional<QString> createTime;
    std::optional<qint64> chatType;
    std::optional<QString> updateTime;
    std::optional<qint64> status;
    std::optional<qint64> topUserId;
    std::optional<qint64> cancelUserId;
    std::optional<QString> userList;
    std::optional<QString> thPath;
    std::optional<qint64> timeLength;
    std::optional<QString> replyType;
    std::optional<QString> replyTimeToken;
    std::optional<qint64> isEdit;
    std::optional<QString> descriptionText;
    std::optional<qint64> amountTrensfered;
    std::optional<qint64> transactionId;
    std::optional<qint64> isIncrease;
    std::optional<qint64> tradeStatus;

    [[nodiscard]] static TopMessage fromJson(const MessageMap& json);
    [[nodiscard]] MessageMap toJson() const;
};

// One page of pins. A reply without "list" keeps the list absent (and writes none back).
struct TopMessagesModel {
    std::optional<qint64> pageNum;
    std::optional<qint64> pageSize;
    std::optional<qint64> total;
    std::optional<std::vector<TopMessage>> list;

    [[nodiscard]] static TopMessagesModel fromJson(const MessageMap& json);
    [[nodiscard]] MessageMap toJson() const;
};

// The pins of the open conversation: loaded on opening (or taken from the conversation's record), replaced
// by every refresh, thinned when pinned messages are unpinned or deleted. The controller holds the model in
// its JSON form (topMessages).
class ChatTopController final {
public:
    static constexpr int kPageSize = 100;

    // "2" for a group, "3" for a service number, "1" otherwise (also with no conversation open).
    [[nodiscard]] static QString chatTypeOf(const ChatNewController& controller);
    // Loads the open conversation's pins; marker 1 on opening, 0 for a refresh.
    static QCoro::Task<> getTopMessages(ChatNewController& controller, int marker);
    // Drops the pins of these messages; the total goes down by the number dropped.
    static void deleteTopMessage(ChatNewController& controller, const std::vector<qint64>& timeTokens);
    // The pins of a conversation being opened: a new model first, then the conversation's cached page, or a
    // request with marker 1 when it has none.
    static void loadOnOpen(ChatNewController& controller);
    // The held model as a record.
    [[nodiscard]] static TopMessagesModel model(const ChatNewController& controller);
};

// The pinned-messages list page of the open conversation ("/chat-pin-list").
class ChatTopPinMessageController final : public BaseController {
    Q_OBJECT
public:
    ChatTopPinMessageController();
    explicit ChatTopPinMessageController(RepositoryImpl& repository);

    ChatNewController* chatController = nullptr;
    framework::Rx<MessageMap> pinModel{MessageMap::object()};
    framework::RxList<MessageMap> pinList;
    framework::RxList<ChatMessagePtr> chatMessages;
    framework::Rx<int> pinCount{0};
    int pageNum = 0;
    int pageSize = 200;
};

} // namespace app
