#pragma once

#include "app/conversation/chat_actions.h"
#include "app/conversation/chat_input_controller.h"
#include "app/conversation/chat_list_view.h"
#include "app/core/im_event_bus.h"
#include "app/messaging/call_models.h"
#include "app/messaging/message_body.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/files/download_strategies.h"
#include "app/service/files/up_file_data.h"
#include "app/service/http/api_response.h"
#include "app/service/money.h"
#include "app/service/records/chat_message.h"
#include "app/service/records/contact_records.h"
#include "app/service/records/message_kinds.h"
#include "app/service/records/top_up_members.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QMap>
#include <QPoint>
#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace app {

class ChatUsefulExpressionsController;
class SendMessage;

// The controller of one open conversation: who the user and the partner are, the list's scroll and read
// bookkeeping, reply, edit, burn, forward and multi-select modes, and the paging of messages (the local
// table first, the server's history where the table has a gap). The desktop chat area keeps one untagged
// instance and points it at each conversation it opens, so every asynchronous reply is matched to the open
// conversation by channel before it changes anything. The send road (message builders, forwarding) is a
// group of operations on the same object (chat_send_controller.cpp, chat_forwarding.cpp).
class ChatNewController final : public BaseController, public OpenConversationLink {
    Q_OBJECT
public:
    using Json = MessageMap;
    // A page handler: the reply and the parameters of the page it answers.
    using PageHandler = std::function<QCoro::Task<>(ApiResponse reply, Json params)>;

    static constexpr char kSearchPageTag[] = "_SearchChatPageTag";
    static constexpr int kPageSize = 20;
    static constexpr int kJumpPageSize = 100;
    // The list holds at most kListedMax entries: beyond that, what lies more than kListedAround entries from
    // the rows on screen goes back to the table, to come back from it when scrolled to.
    static constexpr int kListedMax = 300;
    static constexpr int kListedAround = 100;
    static constexpr qint64 kLoadGuardMs = 3000;
    static constexpr int kMaxTextUnits = 12750;

    // The registry's repository (tag "Repository").
    explicit ChatNewController(std::optional<QString> tag = std::nullopt);
    ChatNewController(RepositoryImpl& repository, std::optional<QString> tag);
    ~ChatNewController() override;

    // Where the channel of the conversation on screen goes while it is shown (the shell's messaging
    // link); the empty text when none is.
    static void setOpenChannelSink(std::function<void(const QString& channel)> sink);
    [[nodiscard]] static bool openChannelSinkSet();
    static void openChannelSinkCall(const QString& channel);
    // How an attachment of a kind ("image", "video", "file") is brought to the disk; the download
    // strategies of the file store unless a test installs others (null restores them).
    using StrategyFactory = std::function<std::shared_ptr<DownloadStrategy>(const QString& kind)>;
    static void setDownloadStrategies(StrategyFactory factory);
    // The folder picker ("选择目录", at the start folder); none when cancelled. The system's unless a test
    // installs another (null restores it).
    using FolderPicker = std::function<QCoro::Task<std::optional<QString>>(QString title, QString start)>;
    static void setFolderPicker(FolderPicker picker);

    // ---- State (see the list of fields of the open conversation) ----
    std::optional<FriendList> friendInfo;
    std::optional<QString> tag;
    framework::RxMap<QString, QString> selectedTexts;
    framework::RxMap<QString, std::pair<int, int>> textSelections;
    ChatUsefulExpressionsController* usefulExpressionsController = nullptr;
    std::shared_ptr<ItemScrollController> itemScrollController = std::make_shared<ItemScrollController>();
    std::shared_ptr<ItemPositionsListener> itemPositionsListener = std::make_shared<ItemPositionsListener>();
    framework::Rx<PanelType> panelController{PanelType::none};
    std::function<void()> hidePanelCallback;
    bool isPasteFile = false;
    QString pasteSavedText;
    framework::Rx<int> dragState{0};
    QString fUuid;
    QString fName;
    QString groupId;
    std::optional<int> currentMemberType;
    framework::Rx<int> unreadAtCount{0};
    QString selfUserId;
    QString selfUuid;
    QString selfAvatar;
    QString selfNickName;
    QString selfChannel;
    int maxVisibleIndex = 0;
    int minVisibleIndex = 9999;
    int lowestSeenIndex = 0;
    framework::Rx<bool> isPeerTyping{false};
    framework::Rx<int> titleRefreshCounter{0};
    framework::Rx<bool> isAtListVisible{false};
    framework::Rx<int> memberTotal{0};
    framework::Rx<Json> topMessages{Json::object()};
    framework::Rx<int> viewRefreshCounter{0};
    std::optional<int> currentTopIndex;
    int lastMaxVisibleIndex = 0;
    int lastMinVisibleIndex = 0;
    int device = 3;
    framework::Rx<bool> isInfoPanelVisible{false};
    bool canSetRead = false;
    int unreadAtOpen = 0;
    framework::Rx<int> unreadButtonCount{0};
    std::optional<qint64> lastReadTimeToken;
    bool unreadLineInserted = false;
    std::optional<UiTimers::TimerId> unreadButtonTimer;
    ChatMessagePtr replyMessage;
    framework::Rx<bool> isReply{false};
    ChatMessagePtr editingMessage;
    framework::Rx<bool> isEdit{false};
    qint64 lastLoadTime = 0;
    bool isFirstSend = true;
    QMap<QString, QString> parameters;
    MessageBodyPtr messageBody;
    framework::Rx<bool> isPinListOpen{false};
    bool isSearchPage = false;
    framework::Rx<bool> isScrollingToNewest{false};
    framework::Rx<bool> isBurning{false};
    bool canPickFile = true;
    bool isSendingFiles = false;
    bool isSendDialogOpen = false;
    framework::RxList<QString> pendingFiles;
    bool isHistoryEnd = false;
    framework::Rx<bool> isJumpLoading{false};
    framework::Rx<bool> isMultiSelect{false};
    framework::RxMap<qint64, bool> checkMarks;
    std::vector<ChatMessagePtr> selectedMessages;
    framework::Rx<bool> isTransmit{false};
    framework::RxList<ChatMessagePtr> transmitMessages;
    framework::Rx<int> listScrollState{0};
    framework::Rx<int> pcScrollState{0};
    framework::Rx<QString> topDateLabel;
    framework::Rx<bool> showScrollToNewest{false};
    double listWidth = 500.0;
    double listHeight = 500.0;
    // The newer page's list: the height it may take and the height its rows took at the last measurement.
    int listMaxHeight = 0;
    int listContentHeight = 0;
    framework::Rx<int> timeLabelIndex{-1};
    framework::Rx<int> dateLabelIndex{-1};
    framework::Rx<int> serviceRefreshCounter{0};
    GroupModel groupModel;
    bool canChangeTimeLimit = false;
    framework::Rx<bool> isAvatarTapLocked{false};
    framework::Rx<qint64> menuTimeToken{0};

    // The participants of the conversation's running voice room, polled every 3 s while it is open.
    framework::RxList<ChatUserModel> voiceUserList;
    // The service account's details, when the conversation is one.
    std::optional<Json> serviceModel;
    static constexpr int kVoicePollMs = 3000;
    static constexpr int kPositionDebounceMs = 15;

    // ---- Opening (chat_new_opening.cpp) ----
    // The conversation kind's details: the input type, the group id and mentions, the service details, the
    // remembered burn mode.
    void initChatInfo();
    // The group's record and the rule of who may change its time limit.
    void getGroupInfo();
    // The partner's record: the contact store's first, then the server's unless the account is cancelled.
    void getFriendInfo() override;
    QCoro::Task<> loadFriendInfo();
    // Whether the member's role allows changing the group's time limit (current_member_type, absent 2).
    [[nodiscard]] static bool canSetTimeLimitedFor(const GroupModel& group);
    // 50 ms after the opening: the newest page, the unread bookkeeping, the first positioning.
    void customOnRead();
    // The voice room's participants of the open conversation.
    void getVoiceUserList();
    // The draft of the open conversation.
    void setInputText(const QString& text);
    // One message at a time holds selected text, by its time token as text.
    void updateSelection(qint64 timeToken, std::pair<int, int> selection, const QString& text);
    void clearSelection(qint64 timeToken);
    // The message menu of a row: nothing in multi-select mode.
    void showChatPopMenu(QObject* element, ChatMessagePtr message, QPoint globalPosition, QPointF localPosition,
                         std::function<void(double)> progressCallback = {});
    // Reply mode on the message (the field replyMessage holds it); burn mode off, the input focused.
    void replyToMessage(ChatMessagePtr message);
    void showDeleteDialog(ChatMessagePtr message, std::function<void()> afterDeletion = {});
    // The question the delete dialog asks for the message.
    [[nodiscard]] QString deleteQuestion(const ChatMessage& message) const;
    void sendCard(QString channel, FriendList contact);
    void getCustomerServicesList(const QString& text);

    // ---- Position tracking (chat_position_tracking.cpp) ----
    // The list the controller reads and scrolls; the page's list hands in its interfaces when it shows.
    void attachList(std::shared_ptr<ItemScrollController> scroller, std::shared_ptr<ItemPositionsListener> positions);
    void setupPositionListener();
    // One visible-position pass (after the 15 ms debounce).
    void positionPass();
    void computePCShowTime();
    void showAtMessage(int index);
    void listViewJump(int index);
    void globalLin();
    void pcStartScroll();

    // The input controller registered under this controller's tag, looked up on first use.
    ChatInputController& iController();

    // Points the controller at a conversation with the route parameters ("uid", "fname", "groupId",
    // "atNumber", "currentMemberType", "isTransmit", ...) and resets what belongs to one opening; the
    // channel goes to the open-channel sink. Null closes the conversation.
    void openConversation(MessageBodyPtr conversation, QMap<QString, QString> routeParameters = {});
    // The opening in its order: the resets, the own identity, the partner and the route's modes, the first
    // read 50 ms later, the kind's details, the voice-room poll of this conversation, the cached pins.
    void initParams();
    // Run by the close for the burn-after-reading voice messages whose playback began (set by the voice
    // playback); each starts its count-down.
    std::function<void()> onCloseBurnPlayed;

    // ---- Paging ----
    QCoro::Task<> getNewMessage(MessageBodyPtr conversation, Direction direction,
                                std::optional<qint64> reference = std::nullopt, PageHandler handle = {});
    QCoro::Task<> getHistoryMessage(QString channel, qint64 start, PageHandler handle, Direction direction,
                                    bool showStart, int pageSize, std::optional<qint64> time = std::nullopt);
    QCoro::Task<> messageApiHandleSuccess(ApiResponse reply, Json params);
    // The unread line of this opening for a page about to be merged, or null while its place is not known:
    // right after the last read message when the page holds it (followsLastRead: the page starts right
    // after it) and a received message is newer; otherwise, when no received message is newer than the
    // mark (the server's mark may name its newest message), just above the received message that the
    // unread count at opening reaches, counted from the newest. Never the newest entry.
    [[nodiscard]] ChatMessagePtr unreadLineFor(const std::vector<ChatMessagePtr>& page,
                                               bool followsLastRead = false) const;
    // Lists the stored rows around the message (up to kJumpPageSize / 2 on each side) unless it is listed:
    // joined to the listed messages when they meet, else in their place as a list far back from the newest
    // messages, whose gaps fill as the user scrolls. True when found, none without an open conversation.
    QCoro::Task<std::optional<bool>> loadMessagesTo(qint64 timeToken);
    // Brings a list far back from the newest messages back to them: the newest listed at once, the page
    // before it read from the table. Nothing for a list that reaches them.
    void returnToNewest();
    // The oldest unread mention of the user newer than a list far back from the newest messages (the
    // conversation keeps every unread message); null otherwise.
    [[nodiscard]] ChatMessagePtr unreadMentionBeyond() const;
    // Keeps the list within kListedMax entries around the rows on screen (chat_list_window.cpp).
    void fitListToView(const std::vector<ItemPosition>& positions);

    // ---- List, reads, scroll after a send ----
    void listViewScroll(int durationMs, int index, std::function<void()> callBack = {});
    void setListRead() override;
    void showUnRead(int index);
    void sendMessageScroll(bool isImage = false);

    // ---- Outgoing records and shortcuts ----
    [[nodiscard]] ChatMessagePtr getChatMessage(Json map, qint64 timeToken) const;
    void sendText(MessageBodyPtr conversation, QString text, bool clearTextField = true);
    QCoro::Task<> sendImage(MessageBodyPtr conversation, QString path, QString name,
                            QString descriptionText = {}, bool isCompress = true);
    // The picture sender; set by the part that sends pictures and files.
    std::function<void(MessageBodyPtr conversation, QString path, QString name, QString description,
                       int width, int height, bool isCompress)>
        sendImageToPubnub;

    // ---- Deleting and saving ----
    QCoro::Task<bool> deleteMeg(std::vector<ChatMessagePtr> messages);
    // Drops deleted messages from the pinned list; set by the pinned-messages part.
    std::function<void(const std::vector<qint64>& timeTokens)> deleteTopMessage;
    // Stops a playing voice message; set by the voice playback.
    std::function<void(const ChatMessagePtr& message)> voiceMessageStopPlay;
    QCoro::Task<> saveFileWithChoosePath(ChatMessagePtr message);
    // Throws std::runtime_error("Unsupported file type") for a kind that has no file. True when the file
    // was saved; a failure has shown its own toast.
    QCoro::Task<bool> saveFile(ChatMessagePtr message,
                           std::optional<QString> pcPickedFileSavedLocalPath = std::nullopt,
                           std::function<void(double)> progressCallback = {});
    QCoro::Task<> loadAllMemberList();
    void reloadMemberTotal() override;
    [[nodiscard]] MessageBodyPtr conversation() const override { return messageBody; }
    void loadBeyond(bool up, qint64 timeToken) override;

    // ---- The send road (chat_send_controller.cpp) ----
    struct SendOptions {
        bool clearTextField = true;
        QString descriptionText;
        QString fromUuid;
        bool transfer = false;
        // A plain text of the user's in another conversation (a forward's leave-a-message): none of this
        // chat's modes, and this chat's input, mentions and list stay as they are.
        bool plain = false;
    };
    void sendTextToPubnub(MessageBodyPtr conversation, QString text, SendOptions options);
    void sendTextToPubnub(MessageBodyPtr conversation, QString text) {
        sendTextToPubnub(conversation, text, {});
    }
    [[nodiscard]] Json commonMap() const;
    [[nodiscard]] QString getAtMessageBody(const QString& pieces, const QString& userList) const;
    void sendLinkToPubnub(MessageBodyPtr conversation, QString text, bool transfer,
                          QString descriptionText = {}, QString fromUuid = {});
    QCoro::Task<> sendCardToPubnub(QString channel, FriendList contact, bool transfer,
                                   QString descriptionText = {}, QString fromUuid = {});
    ChatMessagePtr buildCardMessage(MessageBodyPtr conversation, FriendList contact, QString descriptionText,
                                    QString fromUuid, bool transfer);
    Json checkReplyOrBurning(Json map, bool transfer);
    ChatMessagePtr buildCommonMessage(MessageBodyPtr conversation, Json map, QString pushTitle,
                                      QString pushBody);
    [[nodiscard]] QString getPushTitle(const MessageBody& conversation) const;
    [[nodiscard]] QString getPushBody(const Json& map, const MessageBody& conversation) const;
    // The title and body rule: the group's name (or the fallback label) or the own nickname; the content,
    // prefixed with the own nickname in a group.
    [[nodiscard]] QString pushTitleWith(const MessageBody& conversation, const QString& fallbackLabel) const;
    [[nodiscard]] QString pushBodyWith(const MessageBody& conversation, const QString& content) const;
    void sendServiceMessageMethod(QString text);
    // Lists the message at the head of its conversation, then hands it to the resend entry without waiting.
    void insertAndHandOver(const MessageBodyPtr& conversation, const ChatMessagePtr& message, bool scroll);

    // ---- Sending each kind (chat_send_kinds.cpp, chat_video_sending.cpp) ----
    // The send button and Enter: an edit, a link, a text, the forward queue or a refusal.
    void sendMsgToPubnub(MessageBodyPtr conversation, QString text);
    // A video file (or a forwarded video's address, "http..."): the limits, a replacement in edit mode,
    // else the reply, burn, mention or plain message, listed at once and handed to the resend entry.
    QCoro::Task<> sendVideoToPubnub(MessageBodyPtr conversation, QString path, QString fileName, qint64 size,
                                    QString descriptionText, std::optional<int> timeLength, int height,
                                    int width);
    // Replaces the video of the message being edited: the new file goes up first; the message takes its
    // new values only once the upload succeeded.
    void videoEditLogic(MessageBodyPtr conversation, QString path, QString fileName, int width, int height,
                        QString descriptionText);
    QCoro::Task<> uploadVideoEditComplete(QString channel, ChatMessagePtr edited, UpFileData result,
                                          Json extMap);
    // The typing notice ("start" or "end"); never stored.
    QCoro::Task<> sendInputStatus(QString status);
    // A money transfer; isIncrease as the wallet gives it.
    QCoro::Task<> sendGoldMessageToPubnub(MessageBodyPtr conversation, Money amount, QString transactionId,
                                          int isIncrease);
    // A wallet notification ("collectGold", "sendGold").
    QCoro::Task<> sendInnerMessageToPubnub(MessageBodyPtr conversation, QString text, QString transactionId,
                                           Money tradeAmount);
    // A top-up or withdraw request for the picked members; the club's public id goes out as an integer,
    // null when unknown.
    void sendTopUpWithdrawMessage(Money amount, std::optional<qint64> clubId, QList<ClubMemberModel> members,
                                  MessageBodyPtr conversation, QString transactionId, TransactionType type);
    ChatMessagePtr buildTopUpWithdrawMessage(MessageBodyPtr conversation, QString jsonText, Money amount,
                                             int isIncrease, QString transactionId);
    // A member's payment of a request was confirmed; published, not listed.
    QCoro::Task<> sendConfirmTopUpWithdrawMessage(QList<ClubMemberMessageModel> members, QString timeToken,
                                                  qint64 memberUserId);
    // Forwards the queued messages into the open conversation and leaves forward mode.
    void transmitViewSendMethod();

    // The edit hand-off; the send path's when null (tests).
    [[nodiscard]] SendMessage* sendPath() const;

    // ---- Top-up and withdraw (the game entry of a chat) ----
    void onTopUpWithdraw();

    // ---- OpenConversationLink ----
    [[nodiscard]] bool isRegistered() const override { return !isClosed(); }
    void clearMessageInEdit() override;
    [[nodiscard]] QString mentionInputText() const override;
    [[nodiscard]] std::vector<AtMention> mentionInputMentions() const override;
    void clearMentionInput() override;

    // ---- Conversation actions, pictures and files, pins (chat_actions.cpp, chat_file_sending.cpp,
    // chat_top_pins.cpp) ----
    std::optional<UiTimers::TimerId> peerTypingTimer;
    QString capturedData;
    // What belongs to one opening of a conversation: the typing mark, the pins.
    void resetActionsOnOpen();
    void changeInputStatus(bool typing) override;
    QCoro::Task<> jumpToUnreadMessage(std::optional<qint64> timeToken,
                                      std::optional<int> size = std::nullopt);
    QCoro::Task<> messageUnReadHandleSuccess(ApiResponse reply, Json params);
    QCoro::Task<> messageHandleSuccess(ApiResponse reply, Json params);
    QCoro::Task<> openFile(QString fileName, QString localFileName, QString path, QString phonePath,
                           qint64 size, QString timeToken, bool burning, bool markRead);
    void pushDownloadPage(QString path, QString fileName, qint64 size, QString timeToken, bool burning);
    void burningFileMessageClick(const ChatMessagePtr& message, bool read);
    void gotoFriendsListPage(const ChatMessagePtr& message);
    [[nodiscard]] int getEditInputType() const;
    QCoro::Task<> callBack(QString title, MessageBodyPtr conversation);
    QCoro::Task<> handleClickCapture();
    void handleClipImage(QString path, QString name);
    QCoro::Task<> sendImageFirstStep(MessageBodyPtr conversation, QString path, QString name,
                                     QString description, int height, bool isCompress, int width);
    void sendImageSecondStep(MessageBodyPtr conversation, QString path, QString name, QString description,
                             int height, bool isCompress, int width);
    QCoro::Task<> imageEditLogic(MessageBodyPtr conversation, QString path, QString name, bool isCompress,
                                 int width, int height, QString description);
    void sendFileToPubnub(MessageBodyPtr conversation, QString path, QString name, qint64 size,
                          QString description);
    void fileEditLogic(MessageBodyPtr conversation, QString path, QString name, QString description);
    QCoro::Task<> uploadFileEditComplete(QString channel, ChatMessagePtr edited, UpFileData result,
                                         Json extMap);
    // The end of a replacement whose upload succeeded: the edit goes out and edit mode ends for that message.
    QCoro::Task<> publishReplacement(MessageBodyPtr conversation, Json edit, ChatMessagePtr edited);
    std::shared_ptr<ChatActionsState> actionsState = makeChatActionsState(*this);

protected:
    void onInit() override;
    void onClose() override;

private:
    void construct();
    [[nodiscard]] HistoryMergeLink& history() const;
    [[nodiscard]] QString channelOf(const MessageBodyPtr& conversation) const;
    // Builds and lists one text; the shared tail of every text branch.
    void finishText(const MessageBodyPtr& conversation, Json map, qint64 timeToken, const QString& pushTitle,
                    const QString& pushBody, bool clearTextField);
    // The local page of a load: used when non-empty and continuous everywhere.
    [[nodiscard]] static bool isContinuous(const Rows& rows);

    // ---- The list window (chat_list_window.cpp) ----
    // The page before the newest message, once the list was brought back to it.
    void refillNewest();
    // A page of newer messages about to be merged moves the newer edge of a list far back.
    void widenFor(const MessageBodyPtr& conversation, const Json& params, qint64 newestOfPage);
    // What follows a merged page: the unread line kept aside comes back when its place is listed.
    static void afterMerge(const MessageBodyPtr& conversation);
    // The rows on screen by their list index now: the list's rows may lag a turn behind the conversation.
    [[nodiscard]] std::vector<ItemPosition> livePositions(std::vector<ItemPosition> positions) const;
    // Steps 3 to 9 of the position pass over the rows on screen.
    void scanPositions(const std::vector<ItemPosition>& positions);
    // The position pass starts afresh (the list started anew).
    void restartPositions();
    // The newest time token of a page (0 for none): of stored rows, of messages.
    [[nodiscard]] static qint64 newestOfRows(const Json& rows);
    [[nodiscard]] static qint64 newestOf(const std::vector<ChatMessagePtr>& page);

    // Cancels a timer of the controller, if it runs.
    void stopTimer(std::optional<UiTimers::TimerId>& timer);
    void positionsChanged();
    // Whether a reply made for channel still belongs to the open conversation.
    [[nodiscard]] bool stillOpen(const QString& channel) const;

    ChatInputController* m_input = nullptr;
    std::optional<UiTimers::TimerId> m_voiceUserTimer;
    std::optional<UiTimers::TimerId> m_customReadTimer;
    std::optional<UiTimers::TimerId> m_positionDebounceTimer;
    // The day (month key, day) the history's page was opened at: shown once the list is first positioned.
    std::optional<std::pair<QString, QString>> m_pendingHistoryDay;
    std::optional<UiTimers::TimerId> m_scrollingTimer;
    IMEventSubscription m_exchangeRoomSubscription;
    std::shared_ptr<std::function<void()>> m_voicePoll;
};

// The user's sender mark setting for forwards; on when never set.
[[nodiscard]] bool transmitShowsSender();

// Forwarding (chat_forwarding.cpp): one source message into one target conversation, as a new message of
// the user's. Voice, burn-after-reading, transfers and control messages are not forwarded.
void transmitTextToPubnub(ChatNewController& controller, MessageBodyPtr target, ChatMessagePtr source);
void transmitVideoToPubnub(ChatNewController& controller, MessageBodyPtr conversation, QString fileName,
                           qint64 size, QString path, QString url, QString text, QString descriptionText,
                           QString fromUuid);
void transmitFileToPubnub(ChatNewController& controller, MessageBodyPtr conversation, QString fileName,
                          qint64 size, QString path, QString text, QString descriptionText, QString fromUuid);
void transmitImageToPubnub(ChatNewController& controller, MessageBodyPtr conversation, QString imageUrl,
                           QString descriptionText, QString fromUuid);
// The readable text of a mention message: each mention written as "@" + the member's remark, nickname or
// carried name, a space, before its piece.
[[nodiscard]] QString buildMessageAtString(const ChatMessage& message);

} // namespace app
