/*
 * Converts the notification records between server JSON and typed structs, and derives the few
 * display texts a message card needs. Reading goes from the outside in: a group list reads its
 * groups, a group its messages, and a message its content, each level through its own fromJson,
 * and toJson mirrors that nesting. Scalar fields stay optional so that a missing value can be told
 * from a zero or an empty text. Push options keep their times as parsed, while messages and groups
 * are turned to local time on reading.
 */
#include "app/settings/notification_records.h"

#include <array>

namespace app {

namespace {

// Absent and invalid times both give an empty Json value, so the key is still written. The text
// carries milliseconds, and for a local time Qt adds no offset: half past nine becomes
// "2024-05-01T09:30:00.000".
records::Json dateValue(const std::optional<QDateTime>& time) {
    if (!time || !time->isValid()) {
        return records::Json();
    }
    return time->toString(Qt::ISODateWithMs).toStdString();
}

// Used for messages and groups, whose times are shown to the user. Converting here lets timeString
// format the value without thinking about zones.
std::optional<QDateTime> localDateAt(const records::Json& map, const char* key) {
    std::optional<QDateTime> time = notificationDateAt(map, key);
    if (time) {
        *time = time->toLocalTime();
    }
    return time;
}

// The look-up walks this table, so a new enumerator must be added here and the array size raised,
// or its number is never recognised.
constexpr std::array<NotificationMessageType, 7> kMessageTypes{
    NotificationMessageType::playerTopUpApplication, NotificationMessageType::clubTopUpApplication,
    NotificationMessageType::joinCLubApplication,    NotificationMessageType::joinLeagueApplication,
    NotificationMessageType::dragInApplication,      NotificationMessageType::delayedApplication,
    NotificationMessageType::shareApplication,
};

} // namespace

// Two steps can each end in none: the key may hold no text, or the text may not parse as a server
// date. Callers cannot tell the two apart.
std::optional<QDateTime> notificationDateAt(const records::Json& map, const char* key) {
    const std::optional<QString> text = records::textAt(map, key);
    return text ? records::serverDateTime(*text) : std::nullopt;
}

NotificationConfigElement NotificationConfigElement::fromJson(const records::Json& map) {
    // The shape is checked before any field is read, and the record name is passed along to
    // identify which record was being read.
    records::requireMap(map, "NotificationConfigElement");
    NotificationConfigElement element;
    element.id = records::intAt(map, "id");
    element.userId = records::intAt(map, "user_id");
    element.configType = records::intAt(map, "config_type");
    element.configValue = records::intAt(map, "config_value");
    element.status = records::intAt(map, "status");
    element.createTime = notificationDateAt(map, "create_time");
    element.updateTime = notificationDateAt(map, "update_time");
    element.description = records::textAt(map, "description");
    element.opId = records::intAt(map, "op_id");
    return element;
}

// The keys must stay the same as those in fromJson, since a key changed on one side only would
// lose its field on a round trip.
records::Json NotificationConfigElement::toJson() const {
    return records::Json{{"id", records::valueOf(id)},
                {"user_id", records::valueOf(userId)},
                {"config_type", records::valueOf(configType)},
                {"config_value", records::valueOf(configValue)},
                {"status", records::valueOf(status)},
                {"create_time", dateValue(createTime)},
                {"update_time", dateValue(updateTime)},
                {"description", records::valueOf(description)},
                {"op_id", records::valueOf(opId)}};
}

NotificationConfigModel NotificationConfigModel::fromJson(const records::Json& map) {
    NotificationConfigModel model;
    model.readPage(map, "NotificationConfigModel");
    return model;
}

const std::vector<NotificationConfigElement>& NotificationConfigModel::elements() const {
    // The result is a reference, so an absent list needs an empty vector that outlives the call; a
    // local one would dangle. Callers can loop without testing for the list.
    static const std::vector<NotificationConfigElement> none;
    return list ? *list : none;
}

// The number follows from the enumerator's position: playerTopUpApplication is 0 and gives 1,
// shareApplication is 6 and gives 7. Reordering the enumerators or inserting one in the middle
// therefore changes what the server's numbers mean.
int templateNumber(NotificationMessageType type) { return static_cast<int>(type) + 1; }

std::optional<NotificationMessageType> notificationMessageTypeOf(std::optional<qint64> number) {
    if (!number) {
        return std::nullopt;
    }
    for (NotificationMessageType type : kMessageTypes) {
        // The comparison is made in 64 bits, so a huge number is not cut down to a valid one.
        // Number 3 matches joinCLubApplication, at position 2, while 0 and 8 match nothing.
        if (templateNumber(type) == *number) {
            return type;
        }
    }
    return std::nullopt;
}

// The ids in here are read as texts, unlike the numeric ids of the message and the group around
// it.
MessageContent MessageContent::fromJson(const records::Json& map) {
    records::requireMap(map, "MessageContent");
    MessageContent content;
    content.userNickname = records::textAt(map, "user_nickname");
    content.userId = records::textAt(map, "user_id");
    content.userRandomId = records::textAt(map, "user_random_id");
    content.userAvatar = records::textAt(map, "user_avatar");
    content.contentA = records::textAt(map, "content_a");
    content.contentB = records::textAt(map, "content_b");
    content.contentC = records::textAt(map, "content_c");
    content.clubId = records::textAt(map, "club_id");
    content.clubRandomId = records::textAt(map, "club_random_id");
    content.clubAvatar = records::textAt(map, "club_avatar");
    content.clubName = records::textAt(map, "club_name");
    content.gameId = records::textAt(map, "game_id");
    content.gameName = records::textAt(map, "game_name");
    content.gameType = records::textAt(map, "game_type");
    content.description = records::textAt(map, "description");
    return content;
}

records::Json MessageContent::toJson() const {
    return records::Json{{"user_nickname", records::valueOf(userNickname)}, {"user_id", records::valueOf(userId)},
                {"user_random_id", records::valueOf(userRandomId)}, {"user_avatar", records::valueOf(userAvatar)},
                {"content_a", records::valueOf(contentA)},         {"content_b", records::valueOf(contentB)},
                {"content_c", records::valueOf(contentC)},         {"club_id", records::valueOf(clubId)},
                {"club_random_id", records::valueOf(clubRandomId)}, {"club_avatar", records::valueOf(clubAvatar)},
                {"club_name", records::valueOf(clubName)},         {"game_id", records::valueOf(gameId)},
                {"game_name", records::valueOf(gameName)},         {"game_type", records::valueOf(gameType)},
                {"description", records::valueOf(description)}};
}

NotifiListMessageModel NotifiListMessageModel::fromJson(const records::Json& map) {
    records::requireMap(map, "NotifiListMessageModel");
    NotifiListMessageModel message;
    message.id = records::intAt(map, "id");
    message.userId = records::intAt(map, "user_id");
    message.lang = records::textAt(map, "lang");
    message.messageTemplte = records::intAt(map, "message_templte");
    message.groupId = records::intAt(map, "group_id");
    // mapAt gives a pointer that is tested before use. Without a content map, messageContent stays
    // unset, which toJson writes as an empty Json value and content() turns into a blank
    // MessageContent.
    if (const records::Json* content = records::mapAt(map, "message_content")) {
        message.messageContent = MessageContent::fromJson(*content);
    }
    message.status = records::intAt(map, "status");
    message.rejectButton = records::intAt(map, "reject_button");
    message.agreeButton = records::intAt(map, "agree_button");
    // Both times become local here, so a message does not keep the zone the server sent.
    message.createTime = localDateAt(map, "create_time");
    message.updateTime = localDateAt(map, "update_time");
    return message;
}

records::Json NotifiListMessageModel::toJson() const {
    return records::Json{{"id", records::valueOf(id)},
                {"user_id", records::valueOf(userId)},
                {"lang", records::valueOf(lang)},
                {"message_templte", records::valueOf(messageTemplte)},
                {"group_id", records::valueOf(groupId)},
                {"message_content", messageContent ? messageContent->toJson() : records::Json()},
                {"status", records::valueOf(status)},
                {"reject_button", records::valueOf(rejectButton)},
                {"agree_button", records::valueOf(agreeButton)},
                {"create_time", dateValue(createTime)},
                {"update_time", dateValue(updateTime)}};
}

std::optional<NotificationMessageType> NotifiListMessageModel::messageType() const {
    // The raw number stays in messageTemplte, so a message of an unknown kind still keeps its
    // number through toJson; only the typed view is none.
    return notificationMessageTypeOf(messageTemplte);
}

QString NotifiListMessageModel::timeString() const {
    if (!createTime) {
        return {};
    }
    // In this pattern MM is the month and mm the minutes, and HH counts 24 hours: four minutes
    // past three in the afternoon shows as 15:04:00.
    return createTime->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString NotifiListMessageModel::idString() const {
    // Reads userRandomId, not userId. Without one the text is just "ID:", so callers should not
    // test the result for emptiness.
    return QStringLiteral("ID:") + content().userRandomId.value_or(QString());
}

QString NotifiListMessageModel::gameTableIdString() const {
    return QStringLiteral("ID:") + content().gameId.value_or(QString());
}

QString NotifiListMessageModel::applicationTypeString() const {
    const std::optional<NotificationMessageType> type = messageType();
    // An unset type compares unequal to both enumerators, so unknown kinds fall to content_a.
    // Template number 5 is dragInApplication and takes content_b; number 3 or 9 takes content_a.
    const bool game = type == NotificationMessageType::dragInApplication ||
                      type == NotificationMessageType::delayedApplication;
    // content() returns a copy, held here in a local so that the choice below can refer to its
    // fields.
    const MessageContent texts = content();
    return (game ? texts.contentB : texts.contentA).value_or(QString());
}

NotifiListGroupModel NotifiListGroupModel::fromJson(const records::Json& map) {
    records::requireMap(map, "NotifiListGroupModel");
    NotifiListGroupModel group;
    group.id = records::intAt(map, "id");
    group.userId = records::intAt(map, "user_id");
    group.messageTemplte = records::intAt(map, "message_templte");
    group.lang = records::textAt(map, "lang");
    group.groupTitle = records::textAt(map, "group_title");
    group.iconUrl = records::textAt(map, "icon_url");
    group.groupCode = records::textAt(map, "group_code");
    group.status = records::intAt(map, "status");
    group.psort = records::intAt(map, "psort");
    group.description = records::textAt(map, "description");
    group.createTime = localDateAt(map, "create_time");
    group.updateTime = localDateAt(map, "update_time");
    // An absent list becomes an empty vector, so the two are no longer distinct and toJson writes
    // a list in either case. The psort value is only stored; nothing here sorts by it.
    group.messagegInfo =
        records::itemsAt<NotifiListMessageModel>(map, "messageg_info").value_or(std::vector<NotifiListMessageModel>{});
    return group;
}

records::Json NotifiListGroupModel::toJson() const {
    return records::Json{{"id", records::valueOf(id)},
                {"user_id", records::valueOf(userId)},
                {"message_templte", records::valueOf(messageTemplte)},
                {"lang", records::valueOf(lang)},
                {"group_title", records::valueOf(groupTitle)},
                {"icon_url", records::valueOf(iconUrl)},
                {"group_code", records::valueOf(groupCode)},
                {"status", records::valueOf(status)},
                {"psort", records::valueOf(psort)},
                {"description", records::valueOf(description)},
                {"create_time", dateValue(createTime)},
                {"update_time", dateValue(updateTime)},
                {"messageg_info", records::listOf(messagegInfo)}};
}

// The paging numbers stay optional even though the list does not: a reply without "total" leaves
// it unset instead of claiming 0.
NotifiListGroupListModel NotifiListGroupListModel::fromJson(const records::Json& map) {
    records::requireMap(map, "NotifiListGroupListModel");
    NotifiListGroupListModel model;
    model.list = records::itemsAt<NotifiListGroupModel>(map, "list").value_or(std::vector<NotifiListGroupModel>{});
    model.pageNum = records::intAt(map, "pageNum");
    model.pageSize = records::intAt(map, "pageSize");
    model.total = records::intAt(map, "total");
    return model;
}

records::Json NotifiListGroupListModel::toJson() const {
    // listOf turns the groups back into JSON, and each group carries its own messages, so the
    // whole tree is written in one call.
    return records::Json{{"list", records::listOf(list)},
                {"pageNum", records::valueOf(pageNum)},
                {"pageSize", records::valueOf(pageSize)},
                {"total", records::valueOf(total)}};
}

} // namespace app
