#pragma once

#include "app/core/im_event_bus.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

// One call participant, as far as the main pages read it.
struct ChatUserModel {
    QString nickName;
    QString avatar;
    QString userId;
    QString uuid;
    std::optional<qint64> randomUid; // the second RTC id, of the screen-share connection
    bool isJoin = false; // has joined the call's RTC channel

    // A participant object; "userId" is read as the text form of whatever it holds, a missing "isJoin"
    // reads as false. Room lists of the server name the uuid "user_uuid" and the random id
    // "user_random_uid".
    [[nodiscard]] static ChatUserModel fromJson(const nlohmann::ordered_json& map);
    // The participant object of a signal's user lists.
    [[nodiscard]] nlohmann::ordered_json toJson() const;
};

// One decoded call signal, as far as the main pages read it.
struct ChatMessageModel {
    QString messageType; // "acceptOther", "rejectOther", ...
    QString nickName;
    QString avatar;
    QString uuid;
    QString fromChannelName; // the caller's own channel
    QString toChannelName;
    QString chatChannel;
    QString engineChannel;
    std::optional<bool> isGroup;
    QString groupId; // the text form of the value, "null" when absent
    QString groupName;
    std::optional<bool> isOwner;
    QList<ChatUserModel> userList;
    QString platform; // "Desktop" for the desktop client

    // The payload keys of a map (the signal's "extraInfo", or a whole flat signal).
    [[nodiscard]] static ChatMessageModel fromJson(const nlohmann::ordered_json& map);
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
