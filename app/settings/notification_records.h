#pragma once

#include "app/service/records/record_json.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace app {

// A server date-time text ("2024-05-01T09:30:00", with or without an offset or milliseconds, a space
// allowed for the "T"); none when absent or unreadable.
[[nodiscard]] std::optional<QDateTime> notificationDateAt(const records::Json& map, const char* key);

// One push option of the signed-in user.
struct NotificationConfigElement {
    std::optional<qint64> id;
    std::optional<qint64> userId;
    // 1 is "display details", the only kind the client uses.
    std::optional<qint64> configType;
    // For kind 1: 1 on, 2 off.
    std::optional<qint64> configValue;
    std::optional<qint64> status;
    std::optional<QDateTime> createTime;
    std::optional<QDateTime> updateTime;
    std::optional<QString> description;
    std::optional<qint64> opId;

    [[nodiscard]] static NotificationConfigElement fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
};

// The reply of the push-option list.
struct NotificationConfigModel : records::Page<NotificationConfigElement> {
    [[nodiscard]] static NotificationConfigModel fromJson(const records::Json& map);
    [[nodiscard]] const std::vector<NotificationConfigElement>& elements() const;
};

// The kinds of notification-centre message the client shows, in look-up order.
enum class NotificationMessageType {
    playerTopUpApplication,
    clubTopUpApplication,
    joinCLubApplication,
    joinLeagueApplication,
    dragInApplication,
    delayedApplication,
    shareApplication,
};

// The server's template number of a kind.
[[nodiscard]] int templateNumber(NotificationMessageType type);
// The first kind with that template number; none for a number the client does not know.
[[nodiscard]] std::optional<NotificationMessageType> notificationMessageTypeOf(std::optional<qint64> templateNumber);

// The texts and pictures of a message card.
struct MessageContent {
    std::optional<QString> userNickname, userId, userRandomId, userAvatar;
    std::optional<QString> contentA, contentB, contentC;
    std::optional<QString> clubId, clubRandomId, clubAvatar, clubName;
    std::optional<QString> gameId, gameName, gameType;
    std::optional<QString> description;

    [[nodiscard]] static MessageContent fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
};

// One message of the notification centre.
struct NotifiListMessageModel {
    std::optional<qint64> id;
    std::optional<qint64> userId;
    std::optional<QString> lang;
    std::optional<qint64> messageTemplte;
    std::optional<qint64> groupId;
    std::optional<MessageContent> messageContent;
    std::optional<qint64> status;
    std::optional<qint64> rejectButton;
    std::optional<qint64> agreeButton;
    // In local time.
    std::optional<QDateTime> createTime;
    std::optional<QDateTime> updateTime;

    [[nodiscard]] static NotifiListMessageModel fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;

    [[nodiscard]] std::optional<NotificationMessageType> messageType() const;
    // "yyyy-MM-dd HH:mm:ss" of the creation time; empty without one.
    [[nodiscard]] QString timeString() const;
    // "ID:" and the applicant's random id.
    [[nodiscard]] QString idString() const;
    // "ID:" and the game's id.
    [[nodiscard]] QString gameTableIdString() const;
    // "content_b" for drag-in and delay requests, else "content_a".
    [[nodiscard]] QString applicationTypeString() const;
    // The content, empty when the message has none.
    [[nodiscard]] MessageContent content() const { return messageContent.value_or(MessageContent{}); }
};

// One group of the notification centre, with its messages.
struct NotifiListGroupModel {
    std::optional<qint64> id;
    std::optional<qint64> userId;
    std::optional<qint64> messageTemplte;
    std::optional<QString> lang;
    std::optional<QString> groupTitle;
    std::optional<QString> iconUrl;
    std::optional<QString> groupCode;
    std::optional<qint64> status;
    std::optional<qint64> psort;
    std::optional<QString> description;
    std::optional<QDateTime> createTime;
    std::optional<QDateTime> updateTime;
    // Absent reads as empty.
    std::vector<NotifiListMessageModel> messagegInfo;

    [[nodiscard]] static NotifiListGroupModel fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
};

// The reply of the group list; an absent list reads as empty.
struct NotifiListGroupListModel {
    std::vector<NotifiListGroupModel> list;
    std::optional<qint64> pageNum;
    std::optional<qint64> pageSize;
    std::optional<qint64> total;

    [[nodiscard]] static NotifiListGroupListModel fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
};

} // namespace app
