/*
 * Carries the contact pages' requests into the messaging core. Reads and changes of conversations
 * and contacts go to m_store or to the links in messagingParts(), while control messages are built
 * by ControlMessages and leave through publishToChannel. The links may be absent, and the
 * operations that use them then do nothing or return an empty result. Notices for the user's other
 * clients go to the user's own channel, those for a partner to the partner's.
 */
#include "app/messaging/contact_conversations.h"

#include "app/messaging/chat_pane_link.h"
#include "app/messaging/control_messages.h"
#include "app/messaging/message_body.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/messaging_parts.h"
#include "app/messaging/pub_service.h"
#include "app/messaging/send_message.h"
#include "app/service/database/database_tool.h"
#include "app/service/database/sql_names.h"
#include "app/service/user_data.h"
#include "framework/registry.h"

namespace app {

namespace {

ContactConversations*& installedConversations() {
    static ContactConversations* installed = nullptr;
    return installed;
}

// An empty channel or a missing sender drops the message, and the task still ends normally, so the
// send methods below do not tell their callers whether anything went out. The arguments are taken
// by value because the coroutine may outlive the caller's own strings.
QCoro::Task<> publishToChannel(QString channel, MessageMap message) {
    if (channel.isEmpty()) {
        co_return;
    }
    if (SendPathLink* sender = messagingParts().sender) {
        auto sending = sender->sendControlMessage(std::move(channel), std::move(message));
        co_await sending;
    }
}

} // namespace

ContactConversations::ContactConversations(MessageManagementService& store)
    : m_store(store) {}

ContactConversations& ContactConversations::current() {
    // The default object is built on the first call, even if another is installed by then. The
    // installed pointer is not owned: whoever installs an object must install null before
    // destroying it.
    static ContactConversations standard(MessageManagementService::instance());
    return installedConversations() ? *installedConversations() : standard;
}

void ContactConversations::install(ContactConversations* conversations) {
    installedConversations() = conversations;
}

QCoro::Task<MessageBodyPtr> ContactConversations::getOrCreateMessageBody(QString channel) {
    return m_store.getOrCreateMessageBody(std::move(channel));
}

void ContactConversations::setRemarkName(const MessageBodyPtr& conversation,
                                         const std::optional<QString>& remark) {
    if (conversation) {
        // An empty text is stored as no value, so a cleared remark and one that was never set look
        // the same to the code that picks the name.
        conversation->remarkName = remark && !remark->isEmpty() ? remark : std::nullopt;
    }
}

int ContactConversations::messagesLength(const MessageBodyPtr& conversation) {
    return conversation ? MessageModelExt::messagesLength(*conversation) : 0;
}

void ContactConversations::markServiceConversation(const MessageBodyPtr& conversation,
                                                   const std::optional<QString>& number) {
    if (conversation) {
        conversation->isServiceNumber = true;
        conversation->serviceRandomNo = number;
    }
}

void ContactConversations::setUpdateTime(const MessageBodyPtr& conversation, qint64 timeToken) {
    if (conversation) {
        conversation->setUpdateTime(timeToken);
    }
}

QString ContactConversations::partnerUuid(const MessageBodyPtr& conversation) {
    return conversation ? conversation->uuid : QString();
}

QString ContactConversations::title(const MessageBodyPtr& conversation) {
    return conversation ? conversation->messageBodyName() : QString();
}

void ContactConversations::setOpenChannel(const QString& channel) {
    // The open channel lives in the store, not here, so every ContactConversations over the same
    // store sees the same value.
    m_store.currentChannelId = channel;
}

QString ContactConversations::openChannel() const {
    return m_store.currentChannelId;
}

std::optional<FriendList> ContactConversations::findFriendByUserId(qint64 userId) const {
    ContactStoreLink* contacts = messagingParts().contacts;
    return contacts ? contacts->friendByUserId(userId) : std::nullopt;
}

void ContactConversations::addFollowedService(const ServiceModel& service) {
    // No check for duplicates: adding the same service twice gives two entries, and
    // removeFollowedService then drops both, since it erases every entry with the id.
    m_store.contacts().services.push_back(service);
}

void ContactConversations::removeFollowedService(qint64 serviceId) {
    std::erase_if(m_store.contacts().services, [serviceId](const ServiceModel& one) { return one.id == serviceId; });
}

int ContactConversations::friendCount() const {
    return m_store.contacts().friendCount;
}

QCoro::Task<> ContactConversations::updataOrAddFriend(FriendList contact) {
    auto storing = m_store.contacts().updataOrAddFriend(std::move(contact));
    co_await storing;
}

QCoro::Task<> ContactConversations::notificationAddFriend(FriendList contact) {
    auto sending = m_store.notificationAddFriendAndCreateMessageBody(std::move(contact));
    co_await sending;
}

void ContactConversations::updateFriend(const FriendList& contact) {
    // A record without a user id is refused, because the contact store files its friends by that
    // id and ContactManageSevice::updateFriend would put it under key 0.
    if (ContactStoreLink* contacts = messagingParts().contacts; contacts && contact.userId) {
        contacts->updateFriend(contact);
    }
}

void ContactConversations::changeRemark(const QString& friendUuid, const QString& remark) {
    ContactStoreLink* contacts = messagingParts().contacts;
    std::optional<FriendList> stored = contacts ? contacts->getfriendByUuid(friendUuid) : std::nullopt;
    // A stored friend can only have come from a link that exists, so contacts needs no second null
    // check inside. With the remark "Bob" the record and the conversation both get "Bob"; with an
    // empty one the record holds the empty text and the conversation has no remark at all.
    if (stored) {
        stored->friendRemark = remark;
        contacts->updateFriend(*stored);
        setRemarkName(m_store.conversationOf(stored->chatChannelName.value_or(QString())), remark);
    }
    // Fired even when the friend is not stored, so the lists and the open title are redrawn after
    // each call. It comes after the changes above, so that listeners read the new remark.
    IMEventBus::instance().fire(ChatListEvent{});
    if (OpenConversationLink* open = messagingParts().openConversation) {
        open->refreshTitle();
    }
}

void ContactConversations::updateChat(const MessageBodyPtr& conversation, QMap<QString, QString> parameters) {
    if (!conversation) {
        return;
    }
    // The hook stays empty until the chat area installs it, and calling an empty std::function
    // would throw.
    if (chatAreaHooks().updateChat) {
        chatAreaHooks().updateChat(conversation, std::move(parameters));
    }
}

void ContactConversations::sendDeleteMessageBody(const QString& chatChannel, qint64 friendUserId,
                                                 qint64 ownUserId, const QString& friendSelfChannel) {
    m_store.sendDeleteMessageBody(chatChannel, friendUserId, ownUserId, friendSelfChannel);
}

void ContactConversations::addNewSubscribe(const QStringList& channels) {
    // Without a real-time client the channels are not remembered here; the call simply has no
    // effect.
    if (PubService* client = m_store.pubService()) {
        client->addNewSubscribe(channels);
    }
}

QCoro::Task<bool> ContactConversations::createTable(QString channel) {
    // The channel came in a server reply and names a table: only a checked name gets one.
    if (!isSafeChannelName(channel)) {
        co_return false;
    }
    auto creating = messagingDatabase().createTable(channel);
    co_await creating;
    // Reached only after the database call has finished without throwing, so the caller may use
    // the table from here on.
    co_return true;
}

QCoro::Task<> ContactConversations::sendApplyFriend(QString friendSelfChannel) {
    auto sending = publishToChannel(std::move(friendSelfChannel),
                                    ControlMessages::applyFriend(UserData::instance().userChannel()));
    co_await sending;
}

QCoro::Task<> ContactConversations::addTempFriend(FriendList contact) {
    auto adding = m_store.contacts().addTempFriend(std::move(contact));
    co_await std::move(adding);
}

QCoro::Task<> ContactConversations::sendAddTempFriend(QString contactSelfChannel, QString contactUuid) {
    // A copy is needed because the channel is both the destination and part of the message. The
    // parameter is moved from in the same call, and the order in which arguments are evaluated is
    // not fixed, so the message could otherwise be built from an emptied string.
    const QString channel = contactSelfChannel;
    auto sending = publishToChannel(std::move(contactSelfChannel),
                                    ControlMessages::addTempFriend(channel, SendMessage::kDevice,
                                                                   UserData::instance().uuid(), contactUuid));
    co_await sending;
}

QCoro::Task<> ContactConversations::sendAgreeApply(QString friendSelfChannel, QString friendName) {
    const UserData& user = UserData::instance();
    auto sending = publishToChannel(std::move(friendSelfChannel),
                                    ControlMessages::agreeApply(user.uuid(), user.nickName(), friendName));
    co_await sending;
}

QCoro::Task<> ContactConversations::sendPcOrPhoneAgree(QString applicantUuid, QString applicantName) {
    // Goes to the user's own channel, where the user's other clients learn that the request was
    // answered here. The applicant's name and uuid are what sets it apart from the refusal below.
    auto sending =
        publishToChannel(UserData::instance().userChannel(),
                         ControlMessages::pcOrPhoneAgree(SendMessage::kDevice, applicantUuid, applicantName));
    co_await sending;
}

QCoro::Task<> ContactConversations::sendPcOrPhoneRefuse() {
    auto sending = publishToChannel(UserData::instance().userChannel(),
                                    ControlMessages::pcOrPhoneAgree(SendMessage::kDevice));
    co_await sending;
}

QCoro::Task<> ContactConversations::sendEditMark(QString remark, QString friendUuid) {
    // Sent on the own channel, not to the friend: a remark is private to the user, and
    // changeRemark is what applies it on another client.
    auto sending =
        publishToChannel(UserData::instance().userChannel(), ControlMessages::editMark(remark, friendUuid));
    co_await sending;
}

QCoro::Task<> ContactConversations::sendInitFollow(QString serviceChannel) {
    const UserData& user = UserData::instance();
    // The service gets the user's uuid together with the user's own channel.
    auto sending = publishToChannel(std::move(serviceChannel),
                                    ControlMessages::initFollow(user.uuid(), user.userChannel()));
    co_await sending;
}

QCoro::Task<> ContactConversations::sendBlackList(QString friendSelfChannel, bool add) {
    auto sending =
        publishToChannel(std::move(friendSelfChannel), ControlMessages::blacklist(add, UserData::instance().uuid()));
    co_await sending;
}

} // namespace app
