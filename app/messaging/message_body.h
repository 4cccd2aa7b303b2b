#pragma once

#include "app/messaging/im_list.h"
#include "app/messaging/list_window.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/records/chat_message.h"
#include "app/ui_kit/base_controller.h"
#include "framework/controller.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

// One conversation (one-to-one, group or service number) as the conversation list and the open
// conversation show it: title, avatar, pin and mute state, unread counters, the messages loaded so far
// newest first, and the time of last activity. Held by shared ownership (MessageBodyPtr): work started
// without waiting keeps its conversation alive and asks guard() after each wait whether the store still
// holds it.
class MessageBody final : public std::enable_shared_from_this<MessageBody> {
public:
    // The partner's random id, the channel, the user id and the uuid.
    MessageBody(std::optional<qint64> randomUid, QString sendChannel, QString userId = {}, QString uuid = {});
    MessageBody(const MessageBody&) = delete;
    MessageBody& operator=(const MessageBody&) = delete;
    ~MessageBody();

    // A conversation's channel names its table and comes from the API and from other users' messages; a
    // conversation exists only for a channel that can name one. Any other gets none, with one log line.
    [[nodiscard]] static MessageBodyPtr create(std::optional<qint64> randomUid, const QString& sendChannel,
                                               const QString& userId = {}, const QString& uuid = {});
    // Whether the channel can name the conversation's table; nothing is listed or stored otherwise.
    [[nodiscard]] bool hasStorableChannel() const;

    // False once the store let go of the conversation (removed, signed out).
    [[nodiscard]] framework::LifeGuard guard() const { return framework::LifeGuard(m_open); }
    void close() { *m_open = false; }

    std::optional<QString> avatar;
    std::optional<QString> nickName;
    std::optional<QString> remarkName;
    QString userId;
    std::optional<qint64> randomUid;
    QString uuid;
    bool isGroup = false;
    QStringList memberAvatars;
    std::optional<QString> groupAvatar;
    // Notifications and sounds; absent counts as on.
    std::optional<bool> groupVoice;
    bool isBurning = false;
    QString sendChannel;
    // The page of pinned messages as the server sent it.
    std::optional<MessageMap> topMessages;
    // The key of the unread-line marker in messages.
    std::optional<qint64> unReadLineTimeToken;
    // Unread messages as the server counts them, and messages received while open and not yet read.
    AsyRxInt unReadNumber{[this](int value) {
        noteUnread(value);
        return true;
    }};
    AsyRxInt newMsgCount{[](int) { return true; }};
    std::map<qint64, ChatMessagePtr> unReadChatList;
    // Loaded messages, day separators and the unread line, newest first.
    IMList<qint64, ChatMessagePtr> messages;
    // How much of the conversation messages holds (the open conversation lists a window around the view).
    ListWindow window;
    // What the receive path last gave a sender's listed entries (keyed by his wire "uuid"), so that his next
    // message looks only at the entries listed since: the stamps of messages when it was written, the first
    // of his entries then listed, and the nickname all of them had (none when they may differ).
    struct SenderLook {
        std::uint64_t added = 0;
        std::uint64_t drops = 0;
        ChatMessagePtr first;
        std::optional<QString> nickName;
    };
    std::map<std::string, SenderLook> senderLooks;
    bool hasAtMe = false;
    std::optional<qint64> lastSendMsgTime;
    bool isTop = false;
    bool isServiceNumber = false;
    std::optional<qint64> serviceId;
    std::optional<QString> serviceRandomNo;
    QString inputText;
    bool isNotFriend = false;
    QString draft;
    // Milliseconds since the epoch.
    qint64 draftTime = 0;

    // Lowers unReadNumber, newMsgCount and the badge total by count; none of them goes below 0.
    void minusUnReadNumber(int count);
    // One more message received while open.
    void addUnReadNumber();
    // Marks read every unread entry up to the message and sends one read receipt of their count.
    void setReadChat(const ChatMessage& message);

    // The last activity: the stored value, else the newest entry's time token (then stored).
    [[nodiscard]] std::optional<qint64> updateTime();
    // Never lowered; a new value is also recorded on the contact.
    void setUpdateTime(std::optional<qint64> value);
    // After the newest message was removed: the last activity falls back to the newest message left (also
    // on the contact). True when it fell.
    bool followNewestLeft();

    // The preview text of the newest entry; empty without one.
    [[nodiscard]] QString lastMessage() const;
    // Whether lastMessage() is empty. Worked out once for each newest entry and kept while that entry, its
    // fields and its edits stay the same: the unread total asks it of every conversation with unread
    // messages on every change of the list.
    [[nodiscard]] bool lastMessageIsEmpty() const;
    // The display time: of the draft when a draft is newer than the last activity.
    [[nodiscard]] QString lastTime();
    // The read state shown for the newest entry: true for a notice, separator or unread line, the entry's
    // own for the user's message, none otherwise.
    [[nodiscard]] std::optional<bool> selfMessageIsRead() const;
    [[nodiscard]] QString messageBodyName() const;
    // The partner's random id for screen sharing.
    [[nodiscard]] std::optional<qint64> shareScreenId() const;
    // The partner's user id; "null" when neither the record nor a friend has one.
    [[nodiscard]] QString id() const;
    [[nodiscard]] bool isContainRemarkName() const { return remarkName && !remarkName->isEmpty(); }
    // A group conversation, also one whose flag was not set yet: group channels start with "chgp".
    [[nodiscard]] bool isGroupConversation() const {
        return isGroup || sendChannel.startsWith(QLatin1String("chgp"));
    }
    // A service account's conversation, also one whose record lacks the flag: their channels start with "chsn".
    [[nodiscard]] bool isServiceConversation() const {
        return isServiceNumber || sendChannel.startsWith(QLatin1String("chsn"));
    }

    // Every conversation alive whose unReadNumber is not 0, so that the unread total walks these rather
    // than the whole list.
    [[nodiscard]] static std::vector<MessageBody*> withUnread();

private:
    void noteUnread(int value);

    std::optional<qint64> m_updateTime;
    // What lastMessageIsEmpty() last worked out, and for which state of which entry.
    struct PreviewCheck {
        std::weak_ptr<const ChatMessage> entry;
        const MessageMap* map = nullptr;
        qint64 editTime = 0;
        bool notice = false;
        bool cancelledAccount = false;
        bool empty = true;
    };
    mutable PreviewCheck m_previewCheck;
    std::shared_ptr<bool> m_open = std::make_shared<bool>(true);
};

} // namespace app
