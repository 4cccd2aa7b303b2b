#pragma once

#include "app/messaging/messaging_parts.h"
#include "app/service/records/contact_records.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace app {

class MessageManagementService;

// What the contact pages do to the conversations, the contact store and the real-time channels: the one
// door of the contacts subsystem into the messaging core. A conversation is an opaque handle here; the
// steps that read or change it are the operations below. It is also the message tool that applies a remark
// changed on another client.
class ContactConversations final : public MessageToolLink {
public:
    explicit ContactConversations(MessageManagementService& store);

    // The installed instance; one over MessageManagementService::instance() until a test installs its own
    // (null restores it).
    [[nodiscard]] static ContactConversations& current();
    static void install(ContactConversations* conversations);

    // The conversation of a channel, made from the contact store when missing; null when no stored
    // contact owns the channel or the channel cannot name a table.
    QCoro::Task<MessageBodyPtr> getOrCreateMessageBody(QString channel);
    // The remark shown as the conversation's name; an empty or absent remark clears it.
    static void setRemarkName(const MessageBodyPtr& conversation, const std::optional<QString>& remark);
    [[nodiscard]] static int messagesLength(const MessageBodyPtr& conversation);
    static void markServiceConversation(const MessageBodyPtr& conversation,
                                        const std::optional<QString>& number);
    // The last activity moved to the time token (never lowered).
    static void setUpdateTime(const MessageBodyPtr& conversation, qint64 timeToken);
    // What the newer chat page is opened with: the partner's uuid and the conversation's title.
    [[nodiscard]] static QString partnerUuid(const MessageBodyPtr& conversation);
    [[nodiscard]] static QString title(const MessageBodyPtr& conversation);
    // The channel of the conversation about to open.
    void setOpenChannel(const QString& channel);
    [[nodiscard]] QString openChannel() const;

    [[nodiscard]] std::optional<FriendList> findFriendByUserId(qint64 userId) const;
    // The contact store's followed service accounts gain one, or lose those with the id.
    void addFollowedService(const ServiceModel& service);
    void removeFollowedService(qint64 serviceId);
    // The total of the server's friend list, as the last load counted it.
    [[nodiscard]] int friendCount() const;
    // A temporary contact joins the contact store's list under his user id; one already there stays.
    QCoro::Task<> addTempFriend(FriendList contact);
    // Stores a new friend with his row, or replaces the stored one.
    QCoro::Task<> updataOrAddFriend(FriendList contact);
    // The "agreeApply" notice posted into the new friend's conversation.
    QCoro::Task<> notificationAddFriend(FriendList contact);
    // Replaces the stored friend and its row.
    void updateFriend(const FriendList& contact);
    // A friend's remark applied to the stored friend and to its conversation's name; the conversation lists
    // refresh and the open chat draws its title again.
    void changeRemark(const QString& friendUuid, const QString& remark) override;

    // Shows the conversation in the desktop chat area, whose controller is made when missing.
    void updateChat(const MessageBodyPtr& conversation, QMap<QString, QString> parameters);
    // The "delete_friend" notices to the friend and to the user's other clients, then the friend, his
    // conversation, its subscription and its table removed here.
    void sendDeleteMessageBody(const QString& chatChannel, qint64 friendUserId, qint64 ownUserId,
                               const QString& friendSelfChannel);

    // The real-time client listens on the channels as well.
    void addNewSubscribe(const QStringList& channels);
    // The message table of a channel; false, creating nothing, for a channel that cannot name a table.
    QCoro::Task<bool> createTable(QString channel);

    // The control messages of the contact pages, through the send path.
    QCoro::Task<> sendApplyFriend(QString friendSelfChannel);
    // "addTempFriend" to a new temporary contact's own channel, naming him by his uuid.
    QCoro::Task<> sendAddTempFriend(QString contactSelfChannel, QString contactUuid);
    // An accepted request: "agreeApply" to the applicant, then "PcOrPhoneAgree" to the user's other clients.
    QCoro::Task<> sendAgreeApply(QString friendSelfChannel, QString friendName);
    QCoro::Task<> sendPcOrPhoneAgree(QString applicantUuid, QString applicantName);
    // A refused request: "PcOrPhoneAgree" with the device alone.
    QCoro::Task<> sendPcOrPhoneRefuse();
    QCoro::Task<> sendEditMark(QString remark, QString friendUuid);
    QCoro::Task<> sendInitFollow(QString serviceChannel);
    // "addToBlacklist" (add) or "removeFromBlacklist" with the own uuid, to the contact's own channel.
    QCoro::Task<> sendBlackList(QString friendSelfChannel, bool add);

private:
    MessageManagementService& m_store;
};

} // namespace app
