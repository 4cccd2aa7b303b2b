#pragma once

#include "app/service/records/chat_message.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/mention_text.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>

#include <functional>

#include <optional>
#include <vector>

namespace app {

class ChatNewController;
class MessageBody;

// The chat type the pin and deletion requests name. The three rules differ on purpose: the server reads
// each request with its own one, so each stays as it is.
enum class ChatTypeRule {
    // Pins and unpins, and the conversation's own pin page: 2 for a group, 3 for a service account, else 1.
    pins,
    // The pinned-messages list page: 2 for a group, else 1.
    pinnedList,
    // The deletion of several messages: 2 for a "chgp" channel, else 1.
    bulkDelete,
};
[[nodiscard]] int chatTypeFor(ChatTypeRule rule, const MessageBody* conversation);

// What the input box holds when a message is edited: the text (a mention message's text with "@" and each
// member's shown name put back, one blank after the mentions of a place unless the next piece starts with
// one) and the ranges of those mentions.
struct EditInput {
    QString text;
    std::vector<AtMention> mentions;
};
[[nodiscard]] EditInput editInputFor(const ChatMessage& message);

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
    // Drops the pins of these messages; the total goes down by the number dropped and the bar's index
    // comes back into the list.
    static void deleteTopMessage(ChatNewController& controller, const std::vector<qint64>& timeTokens);
    // The pins of a conversation being opened: a new model first, then the conversation's cached page, or a
    // request with marker 1 when it has none.
    static void loadOnOpen(ChatNewController& controller);
    // The held model as a record.
    [[nodiscard]] static TopMessagesModel model(const ChatNewController& controller);

    // ---- The message menu's commands on chosen messages (chat_top_actions.cpp) ----
    static constexpr int kMaxPinnedTextLength = 1000;
    static constexpr int kMaxSelected = 9;
    // Edit mode on the message: burn mode off, the input focused and filled with its text (its mentions
    // rebuilt as ranges of the input) or its caption.
    static void editMessage(ChatNewController& controller, const ChatMessagePtr& message);
    // Pins the message on the server; the local flag, the row and the notice follow only its success.
    static QCoro::Task<> inTopMessage(ChatNewController& controller, ChatMessagePtr message);
    // Unpins a pinned message the same way; the open pinned list loses it too.
    static QCoro::Task<> cancelToMessage(ChatNewController& controller, ChatMessagePtr message);
    // A fresh pinned-messages list controller, and the list laid over the page.
    static void gotoPinMessageListPage(ChatNewController& controller);
    // Shows the pin the bar shows (loading its page when it is not listed), then moves the bar to the next.
    static QCoro::Task<> jumpToNextTopMessage(ChatNewController& controller);
    // The index of the bar's pin brought back into the list after pins were removed (0 for an empty list).
    static void clampTopIndex(ChatNewController& controller);

    // ---- Multi-select (chat_multi_select.cpp) ----
    static void moreSelectMessage(ChatNewController& controller);
    [[nodiscard]] static bool getMessageCheckStatus(const ChatNewController& controller, const ChatMessage& message);
    // Ticks or unticks; a tenth tick is refused with a toast.
    static void addMessageCheckItem(ChatNewController& controller, const ChatMessagePtr& message);
    static void cancelMultipleSelect(ChatNewController& controller);
    // The desktop forward dialog for the ticked messages.
    static void transmitMoreMessage(ChatNewController& controller);
    // Asks before deleting the ticked messages: showAlert is the page's own confirmation, else the kit's
    // bottom pop-up.
    static void deleteMoreMessage(ChatNewController& controller,
                                  std::function<void(std::function<void()> confirm)> showAlert = {});
    // Deletes the ticked messages on the server; only once it agreed, the notice goes out and the
    // selection empties. True when deleted.
    static QCoro::Task<bool> sureDeleteMoreMessage(ChatNewController& controller);
};

// How the jumps of the message list reach the action controller: to a message by time token (loading the
// pages around it when it is not listed), to the newest, to the next unread mention. The stand-ins jump
// within the listed messages and load older stored pages for a message not yet listed.
struct ChatJumpActions {
    std::function<QCoro::Task<>(ChatNewController& controller, qint64 timeToken)> jumpToReplyMessage;
    std::function<void(ChatNewController& controller)> jumpNewClick;
    std::function<QCoro::Task<>(ChatNewController& controller)> jumpToNewAtMessage;
};
void installChatJumpActions(ChatJumpActions actions);

// Runs before the bulk forward opens the forward dialog (the contacts search box gets a fresh focus there);
// nothing until the contacts pages install it.
void setBulkForwardPreparation(std::function<void()> prepare);
[[nodiscard]] const ChatJumpActions& chatJumpActions();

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

    // Fetches the list page (up to 200 pins) and converts it.
    QCoro::Task<> getTopMessages();
    // The fetched pins as message records, in order; an entry that cannot become one is skipped.
    void convertToChatMessage();
    // The pin was removed: the total goes down by one and its records leave the list.
    void onChatMessagePinRemoved(const ChatMessage& message);

protected:
    void onInit() override;
};

} // namespace app
