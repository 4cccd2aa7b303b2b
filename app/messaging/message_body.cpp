#include "app/messaging/message_body.h"

#include "app/core/file_utils.h"
#include "app/service/database/sql_names.h"
#include "app/ui_kit/time_labels.h"
#include "framework/task.h"

#include <unordered_set>

namespace app {

namespace {

// The conversations whose unread count is not 0; each takes itself out when it is destroyed.
std::unordered_set<MessageBody*>& unreadConversations() {
    static std::unordered_set<MessageBody*> conversations;
    return conversations;
}

} // namespace

MessageBody::MessageBody(std::optional<qint64> randomUid_, QString sendChannel_, QString userId_,
                         QString uuid_)
    : userId(std::move(userId_))
    , randomUid(randomUid_)
    , uuid(std::move(uuid_))
    , sendChannel(std::move(sendChannel_)) {}

MessageBody::~MessageBody() {
    unreadConversations().erase(this);
}

void MessageBody::noteUnread(int value) {
    if (value != 0) {
        unreadConversations().insert(this);
    } else {
        unreadConversations().erase(this);
    }
}

std::vector<MessageBody*> MessageBody::withUnread() {
    return {unreadConversations().begin(), unreadConversations().end()};
}

MessageBodyPtr MessageBody::create(std::optional<qint64> randomUid_, const QString& sendChannel_,
                                   const QString& userId_, const QString& uuid_) {
    if (!isSafeChannelName(sendChannel_)) {
        // The name came from outside: only its length is written.
        FileUtils::writeToLogFile(
            QStringLiteral("refused a conversation: its channel cannot name a table (%1 "
                           "characters)")
                .arg(sendChannel_.size()));
        return nullptr;
    }
    return std::make_shared<MessageBody>(randomUid_, sendChannel_, userId_, uuid_);
}

bool MessageBody::hasStorableChannel() const {
    return isSafeChannelName(sendChannel);
}

// ---- Counters ----

void MessageBody::minusUnReadNumber(int count) {
    if (count == 0 || (unReadNumber.value() <= 0 && newMsgCount.value() <= 0)) {
        return;
    }
    unReadNumber.setValue(std::max(0, unReadNumber.value() - count));
    newMsgCount.setValue(std::max(0, newMsgCount.value() - count));
    if (ConversationStoreLink* store = messagingParts().store) {
        store->setAllUnReadNumber(std::max(0, store->allUnReadNumber() - count));
    }
}

void MessageBody::addUnReadNumber() {
    // The unread number and the badge follow the server's counts; only the open conversation's count rises.
    newMsgCount.setValue(std::max(0, newMsgCount.value() + 1));
    if (ConversationStoreLink* store = messagingParts().store; store && store->allUnReadNumber() < 0) {
        store->setAllUnReadNumber(0);
    }
}

void MessageBody::setReadChat(const ChatMessage& message) {
    int count = 0;
    for (auto entry = unReadChatList.begin(); entry != unReadChatList.end();) {
        if (entry->first > message.timetoken) {
            break;
        }
        entry->second->isRead = true;
        entry = unReadChatList.erase(entry);
        ++count;
    }
    // The time token and the count only: the log is uploaded, and a message's content is not for it.
    FileUtils::writeToLogFile(
        QStringLiteral("unReadChatList 是否是空--%1--count%2").arg(message.timetoken).arg(count));
    minusUnReadNumber(count);
    if (SendPathLink* sender = messagingParts().sender) {
        framework::startTask(sender->sendReadMessage(sendChannel, message.timetoken, count),
                             QStringLiteral("sendReadMessage"));
    }
}

// ---- Time ----

namespace {

// The newest entry that is a message: the list's own entries (day separators, the unread line) say
// nothing of the conversation and are keyed by times no message has.
// While the list stops short of the newest messages, the conversation's newest is kept beside it.
std::optional<ChatMessagePtr> newestRealEntry(const MessageBody& conversation) {
    if (ChatMessagePtr beyond = list_window::newest(conversation)) {
        return beyond;
    }
    return conversation.messages.firstWhereOrNull(
        [](const ChatMessagePtr& entry) { return entry && !entry->isTimeMessage && !entry->isUnReadLine; });
}

} // namespace

std::optional<qint64> MessageBody::updateTime() {
    if (m_updateTime && *m_updateTime != 0) {
        return m_updateTime;
    }
    if (const std::optional<ChatMessagePtr> newest = newestRealEntry(*this)) {
        m_updateTime = (*newest)->timetoken;
    }
    return m_updateTime;
}

void MessageBody::setUpdateTime(std::optional<qint64> value) {
    if (!value || (m_updateTime && *value <= *m_updateTime)) {
        return;
    }
    m_updateTime = value;
    ContactStoreLink* contacts = messagingParts().contacts;
    if (MessageBodyPtr self = weak_from_this().lock(); contacts && self) {
        contacts->updateModelLastTime(self);
    }
}

bool MessageBody::followNewestLeft() {
    const std::optional<ChatMessagePtr> newest = newestRealEntry(*this);
    if (!newest || !m_updateTime || (*newest)->timetoken >= *m_updateTime) {
        return false;
    }
    m_updateTime = (*newest)->timetoken;
    ContactStoreLink* contacts = messagingParts().contacts;
    if (MessageBodyPtr self = weak_from_this().lock(); contacts && self) {
        contacts->updateModelLastTime(self);
    }
    return true;
}

QString MessageBody::lastMessage() const {
    const std::optional<ChatMessagePtr> newest = newestRealEntry(*this);
    MessageNoticesLink* notices = messagingParts().notices;
    return newest && notices ? notices->getMessageToText(**newest) : QString();
}

bool MessageBody::lastMessageIsEmpty() const {
    const std::optional<ChatMessagePtr> newest = newestRealEntry(*this);
    if (!newest || !*newest) {
        return true;
    }
    const ChatMessage& entry = **newest;
    PreviewCheck& check = m_previewCheck;
    if (check.entry.lock().get() != &entry || check.map != entry.map.get() ||
        check.editTime != entry.editTime || check.notice != entry.isNotifyMessage ||
        check.cancelledAccount != entry.isCancelAccountMessage) {
        check = PreviewCheck{*newest,
                             entry.map.get(),
                             entry.editTime,
                             entry.isNotifyMessage,
                             entry.isCancelAccountMessage,
                             lastMessage().isEmpty()};
    }
    return check.empty;
}

QString MessageBody::lastTime() {
    const qint64 activity = updateTime().value_or(0);
    // The draft time is in milliseconds; time tokens count 100 ns.
    const qint64 drafted = draft.isEmpty() ? 0 : draftTime * 10000;
    // A conversation known only by its unread count has no time yet: the epoch would read "1/1/1970".
    if (activity == 0 && drafted == 0) {
        return QString();
    }
    return getMessageTimeStamp(drafted > activity ? drafted : activity);
}

std::optional<bool> MessageBody::selfMessageIsRead() const {
    const ChatMessagePtr beyond = list_window::newest(*this);
    const std::optional<ChatMessagePtr> newest = beyond ? std::optional<ChatMessagePtr>(beyond) : messages.first();
    if (!newest) {
        return std::nullopt;
    }
    const ChatMessage& entry = **newest;
    if (entry.isNotifyMessage || entry.isTimeMessage || entry.isUnReadLine) {
        return true;
    }
    if (entry.position) {
        return entry.isRead;
    }
    return std::nullopt;
}

// ---- Names and ids ----

namespace {

bool filled(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

QString memberShownName(const Members& member, const ContactStoreLink& contacts) {
    const std::optional<FriendList> known =
        member.userUUid ? contacts.getfriendByUuid(*member.userUUid) : std::nullopt;
    if (known) {
        return filled(known->friendRemark) ? *known->friendRemark : known->nickName.value_or(QString());
    }
    return filled(member.friendRemark) ? *member.friendRemark : member.nickName.value_or(QString());
}

} // namespace

QString MessageBody::messageBodyName() const {
    if (filled(remarkName)) {
        return *remarkName;
    }
    if (isGroup) {
        ContactStoreLink* contacts = messagingParts().contacts;
        const std::optional<GroupModel> group =
            contacts ? contacts->groupByChannel(sendChannel) : std::nullopt;
        if (!group) {
            return {};
        }
        if (filled(group->chatGroupName)) {
            return *group->chatGroupName;
        }
        if (!group->list) {
            return {};
        }
        QStringList names;
        for (const Members& member : *group->list) {
            names << memberShownName(member, *contacts);
        }
        return names.join(QStringLiteral("、"));
    }
    return nickName.value_or(QString());
}

std::optional<qint64> MessageBody::shareScreenId() const {
    if (randomUid && *randomUid != 0) {
        return randomUid;
    }
    ContactStoreLink* contacts = messagingParts().contacts;
    const std::optional<FriendList> partner = contacts ? contacts->getfriendByUuid(uuid) : std::nullopt;
    return partner ? partner->randomUid : std::nullopt;
}

QString MessageBody::id() const {
    if (!userId.isEmpty()) {
        return userId;
    }
    ContactStoreLink* contacts = messagingParts().contacts;
    const std::optional<FriendList> partner = contacts ? contacts->getfriendByUuid(uuid) : std::nullopt;
    return partner && partner->userId ? QString::number(*partner->userId) : QStringLiteral("null");
}

} // namespace app
