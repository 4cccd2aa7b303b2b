#pragma once

#include "app/messaging/contact_manage_service.h"
#include "app/messaging/message_body.h"
#include "app/messaging/messaging_parts.h"
#include "app/messaging/pub_service_host.h"
#include "app/service/http/http_types.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QHash>
#include <QStringList>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace app {

class PubService;

// One running burn-after-reading countdown: its next tick and the channel of the message's conversation.
struct BurnEntry {
    UiTimers::TimerId timer = 0;
    QString channel;
};

// The signed-in user's conversations: the list in display order, which one is open, the unread total, the
// pinned channels and the flags other parts share; the operations that find or build the conversation of a
// channel, keep conversations in step with contact changes, sort and pin them, clear their history and sign
// the user out; and the control messages that announce the user's own changes. It is also what the
// real-time client reports to (PubServiceHost). One for the whole run, serving each signed-in user in turn.
class MessageManagementService final : public PubServiceHost {
public:
    static MessageManagementService& instance();
    explicit MessageManagementService(StoreServices services = {});
    ~MessageManagementService() override;
    MessageManagementService(const MessageManagementService&) = delete;
    MessageManagementService& operator=(const MessageManagementService&) = delete;

    int device = 3;
    std::vector<MessageBodyPtr> messageBodyList;
    QString currentChannelId;
    framework::Rx<int> allUnReadNumber{0};
    bool isBackground = false;
    QStringList topList;
    qint64 extensionTimeToken = 0;
    // The running burn-after-reading countdowns by message time token (burn_countdowns.h).
    std::map<qint64, BurnEntry> burnTimers;
    bool isLoggingOut = false;
    framework::Rx<bool> isConnected{false};
    std::vector<ChatMessagePtr> playingVoices;
    CancelTokenPtr cancelToken = CancelToken::create();

    ContactManageSevice& contacts() { return m_contacts; }
    const ContactManageSevice& contacts() const { return m_contacts; }
    // The real-time client the store subscribes channels with; none until the app or a test hands one.
    void setPubService(PubService* pub) { m_pub = pub; }
    [[nodiscard]] PubService* pubService() const { return m_pub; }
    // What the conversation records reach of the store.
    [[nodiscard]] ConversationStoreLink& storeLink() { return m_link; }

    void reset();
    QCoro::Task<> logout(QString device = {}, bool offLogin = false);

    // The password sign-in's load of the contacts and their conversations (getAllContacts), which the main
    // page opened next takes over instead of building every conversation again.
    QCoro::Task<> loadForSignIn();
    // The main page's load: the store is reset and the contacts loaded (started, not awaited), unless the
    // sign-in's load is waiting to be taken over; the pins are loaded and awaited and the push configuration
    // requested either way. A main page opened later, or at a start already signed in, loads anew.
    QCoro::Task<> loadForMainPage();

    // The conversation of a channel, built when a contact owns it; none otherwise. temp: look among the
    // temporary contacts (true) or among the friends only (false); absent looks among both.
    QCoro::Task<MessageBodyPtr> getOrCreateMessageBody(QString channel,
                                                       std::optional<bool> temp = std::nullopt);
    QCoro::Task<MessageBodyPtr> createMessageBody(QString channel);
    QCoro::Task<> createMessageBodyGetMessages(QString channel, MessageBodyPtr conversation);
    // Reads the newest page of each channel not listed yet in one visit of the database, for the
    // conversations a load is about to build: each takes its own page from here rather than asking the
    // database. What a load did not take it drops when it ends.
    QCoro::Task<> prefetchNewestPages(QStringList channels);
    void dropPrefetchedPages();
    QCoro::Task<MessageBodyPtr> createFriendMessageBody(QString channel, FriendList contact);
    QCoro::Task<MessageBodyPtr> createGroupMessageBody(QString channel, GroupModel group);
    QCoro::Task<MessageBodyPtr> createServiceMessageBody(QString channel, ServiceModel service);
    void addMessageBodyList(const MessageBodyPtr& conversation);
    [[nodiscard]] MessageBodyPtr conversationOf(const QString& channel) const;

    void updateChatListSort();
    // The unread total the badge shows: the unread counts of the listed conversations that have messages and
    // whose newest message previews as something (a cleared history adds nothing). It walks only the
    // conversations whose count is not 0.
    [[nodiscard]] int unreadTotal() const;

    QCoro::Task<> topMessageListOperation(MessageBodyPtr conversation);
    void operationTopMessageMethod(const MessageBodyPtr& conversation);
    QCoro::Task<> getTopMessageListMethod();
    // Writes topList under "IMTopList" + the own uuid.
    void saveTopList();
    [[nodiscard]] std::optional<QString> getDraft(const QString& channel) const;

    QCoro::Task<> clearMessages(MessageBodyPtr conversation);

    QCoro::Task<MessageBodyPtr> addGroupModel(GroupModel group);
    QCoro::Task<> updateGroup(qint64 groupId, qint64 timeToken);
    QCoro::Task<> removeGroupById(qint64 groupId);
    void removeGroup(const GroupModel& group);
    QCoro::Task<> deleteGroupAndSendMessage(qint64 groupId, MessageMap message);

    QCoro::Task<MessageBodyPtr> addFriendAndCreateMessageBody(QString uuid, bool isTemp = false);
    QCoro::Task<> notificationAddFriendAndCreateMessageBody(FriendList contact);
    QCoro::Task<> deleteFriend(qint64 userId);
    void sendDeleteMessageBody(const QString& channel, qint64 friendUserId, qint64 ownUserId,
                               const QString& friendChannel);
    [[nodiscard]] std::optional<FriendList> getfriendByUuid(const QString& uuid) const;

    void sendUpdataUserDataMessage();
    QCoro::Task<> singleLoginMessage();
    QCoro::Task<> requestPushConfig();
    // Reloads the own profile (UserManage.requestUserInfo) and fires ChangeUserDataEvent.
    QCoro::Task<> requestUserInfo();

    // ---- PubServiceHost ----
    void addMessageForChannel(const ChatMessagePtr& message, const QString& channel) override;
    // Envelopes of the QR-login connection go to the sign-in page's handler; dropped while none is set.
    void receiverScanLoginMessage(const realtime::Envelope& envelope) override {
        if (scanLoginMessage) {
            scanLoginMessage(envelope);
        }
    }
    void uploadPushToken(const QString& pushToken, const std::optional<QString>& voipToken) override;
    [[nodiscard]] LinkStatus networkStatus() const override;
    void reCheckNetWorkStatus() override {
        if (networkRecheck) {
            networkRecheck();
        }
    }
    [[nodiscard]] int conversationCount() const override { return int(messageBodyList.size()); }
    [[nodiscard]] QList<std::pair<QString, QList<ChatMessagePtr>>> conversationMessages() const override;
    // The resend walk's message, handed to the send path's entry with its conversation.
    void sendUnsendMessage(const QString& channel, const ChatMessagePtr& message) override;

    // The connectivity the store reports to the real-time client; connected until the check says otherwise.
    std::function<LinkStatus()> networkCheck;
    std::function<void()> networkRecheck;
    // Routes a message that arrived on a channel; handed in by the receive path.
    std::function<void(const ChatMessagePtr& message, const QString& channel)> receiveMessage;
    // Steps of a sign-out that belong to parts above the store: the running uploads, the request pool and the
    // registered controllers; each is skipped while unset.
    std::function<void()> clearUploads;
    std::function<void()> clearRequestPool;
    std::function<void()> deleteSignedInControllers;
    // The desktop chat area's refresh counter and the open conversation's group refresh; skipped while unset.
    std::function<void()> refreshChatArea;
    std::function<void(const QString& channel)> refreshOpenGroup;
    // Takes the envelopes of the QR-login connection; handed in by the shell.
    std::function<void(const realtime::Envelope& envelope)> scanLoginMessage;
    // Leaves the open conversation (the conversation list's leaveRoom); empties currentChannelId when unset.
    std::function<void()> leaveRoom;
    // The entry of outgoing chat messages (the send path's sendUnsendMessage); the walk's messages are
    // dropped while unset.
    std::function<void(MessageBodyPtr conversation, ChatMessagePtr message)> sendUnsend;
    // Called at the end of every reset, in the order added.
    std::vector<std::function<void()>> resetListeners;

    // The lower-case hex SHA-256 of a login token, as the sign-in notice carries it.
    [[nodiscard]] static QString tokenDigest(const QString& token);

private:
    class Link final : public ConversationStoreLink {
    public:
        explicit Link(MessageManagementService& store)
            : m_store(store) {}
        [[nodiscard]] QString currentChannelId() const override { return m_store.currentChannelId; }
        [[nodiscard]] int allUnReadNumber() const override { return m_store.allUnReadNumber.value(); }
        void setAllUnReadNumber(int value) override { m_store.allUnReadNumber.setValue(std::max(0, value)); }
        QCoro::Task<MessageBodyPtr> getOrCreateMessageBody(QString channel) override {
            return m_store.getOrCreateMessageBody(std::move(channel));
        }
        [[nodiscard]] bool isBackground() const override { return m_store.isBackground; }

    private:
        MessageManagementService& m_store;
    };

    // Publishes a control message through the send path; dropped with a log line while there is none.
    QCoro::Task<> sendControl(QString channel, MessageMap message);
    void startControl(const QString& channel, MessageMap message, const QString& what);
    // Lowers the total by the conversation's unread count and takes the conversation out of the list.
    void dropConversation(const MessageBodyPtr& conversation);
    void subscribe(const QString& channel);
    void unsubscribe(const QString& channel);
    [[nodiscard]] bool mentionsMe(const ChatMessage& message) const;
    [[nodiscard]] const RepositoryImpl& repository() const;
    [[nodiscard]] DataBaseTool& database() const;
    [[nodiscard]] UserData& user() const;
    [[nodiscard]] qint64 nowMs() const;

    // Where each channel's conversation stands in messageBodyList. Kept by the store's own changes; a list
    // of another length, or a conversation not where it was, is read again. A conversation moved up (a new
    // message) shifts the ones it passed one place down: the index keeps the moves since it was read, and
    // a look-up follows its place through the moves made since that place was written, so that a move
    // costs no walk over the list. After kMovesKept moves the next one reads the index again.
    struct Place {
        std::size_t position = 0;
        // How many moves had been made when the position was written.
        std::size_t moves = 0;
    };
    struct Move {
        std::size_t from = 0;
        std::size_t to = 0;
    };
    static constexpr std::size_t kMovesKept = 64;
    // The indexed length of an index to be read again, whatever the list's length.
    static constexpr std::size_t kStaleIndex = std::size_t(-1);
    void reindexConversations() const;
    // Moves the conversation at from up to to (to < from), the ones between one place down.
    void moveConversationUp(std::size_t from, std::size_t to);
    mutable QHash<QString, Place> m_positions;
    mutable std::vector<Move> m_moves;
    // The moves made before the first one m_moves holds.
    mutable std::size_t m_movesBefore = 0;
    mutable std::size_t m_indexedLength = 0;
    QHash<QString, Rows> m_prefetched;
    // A sign-in's load not yet taken over by the main page; a reset voids it.
    bool m_signInLoadWaiting = false;

    StoreServices m_services;
    ContactManageSevice m_contacts;
    Link m_link{*this};
    PubService* m_pub = nullptr;
};

// Friend look-ups of the contact store by channel and by user id.
namespace MsgBodyUtil {
[[nodiscard]] std::optional<FriendList> findFriendByChannel(const QString& channel);
[[nodiscard]] std::optional<FriendList> findFriendByUserId(qint64 userId);
} // namespace MsgBodyUtil

} // namespace app
