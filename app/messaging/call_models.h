#pragma once

#include "app/core/im_event_bus.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

struct FriendList;
struct Members;

// One call participant, shared by all call code; the room's controllers change isMute and isJoin in place.
struct ChatUserModel {
    QString nickName;
    QString avatar;
    QString userId; // the text form of the user id: RTC uids of the voice connection match it as decimal text
    std::optional<qint64> randomUid; // the second RTC id, of the screen-share connection
    QString uuid;
    QString fromChannelName; // own channel of the member who invited this one
    QString toChannelName;   // the participant's own channel
    QString chatChannel;
    bool isMute = true;
    bool isJoin = false; // has joined the call's RTC channel
    bool isOwner = false;
    std::optional<QDateTime> inviteTimestamp; // never filled
    bool isGroupMember = false;
    std::optional<bool> isVideoChat;

    // A participant object of a signal. "userId" is the text form of whatever it holds; a missing "isMute"
    // reads as true and a missing "isJoin" as false. A value of the wrong kind throws
    // records::RecordFormatError.
    [[nodiscard]] static ChatUserModel fromJson(const nlohmann::ordered_json& map);
    // An entry of the server's room member list, in the server's own keys: "status" 5 is a member who has
    // joined, "voice_status" 1 a muted one, "is_stranger" 1 a group member.
    [[nodiscard]] static ChatUserModel fromServer(const nlohmann::ordered_json& entry);
    // A friend invited into a call; the channel is not read (nobody invited the friend yet).
    [[nodiscard]] static ChatUserModel fromFriendListItem(const FriendList& item, const QString& channel);
    // A group member invited into a call by the user (senderChannel: the user's own channel) in the
    // group's conversation (chatChannel); muted and not joined.
    [[nodiscard]] static ChatUserModel fromMember(const Members& member, const QString& senderChannel,
                                                  const QString& chatChannel);
    // The participant object, in the keys and order that fromJson reads.
    [[nodiscard]] nlohmann::ordered_json toJson() const;
};

// One decoded call signal: the sender from the frame, everything else from its payload ("extraInfo").
struct ChatMessageModel {
    std::optional<QString> mType; // never filled: the frame's kind is not kept
    QString messageType;          // "invite", "acceptOther", ...; empty when the frame carries none usable
    QString nickName;
    QString avatar;
    QString uuid;
    std::optional<qint64> userId;
    QString fromChannelName; // the caller's own channel, where an "accept" goes
    QString toChannelName;
    QString chatChannel;
    QString engineChannel; // the room's RTC channel
    std::optional<bool> isGroup;
    QString groupId = QStringLiteral("null"); // the text form of the value, "null" when absent
    QString groupName;
    std::optional<bool> isOwner;
    std::optional<QList<ChatUserModel>> userList; // none when the payload has no such key
    std::optional<QList<ChatUserModel>> ownerList;
    QString platform; // "Desktop" for the desktop client

    // A received signal's wire map. The payload may come as JSON text or as a map; one that is missing or
    // not JSON leaves every payload field empty (logged, never thrown). A payload key of the wrong kind
    // throws records::RecordFormatError, so that such a signal fires nothing.
    [[nodiscard]] static ChatMessageModel fromJson(const nlohmann::ordered_json& frame);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    // What the uploaded application log may say of a signal: its type, the room's RTC channel and the
    // sender's uuid. Never the own channels in it, which would let a reader of the log publish to them.
    [[nodiscard]] QString logSummary() const;
};

// What the rest of the app is told about a received call signal, in declaration order.
enum class SignalingEventType {
    incomingCall,
    closeAllDialog,
    acceptCall,
    addMember,
    removeMember,
    mute,
    leaveChannel,
    rejectCall,
    busy,
    callTimeOut,
    close,
};

// "SignalingEventType." and the value's name: the text form the logs show.
[[nodiscard]] QString signalingEventTypeName(SignalingEventType type);

struct SignalingEvent : IMEvent {
    SignalingEvent(SignalingEventType kind, ChatMessageModel signal)
        : type(kind)
        , model(std::move(signal))
    {
    }
    SignalingEventType type;
    ChatMessageModel model;
};

} // namespace app
