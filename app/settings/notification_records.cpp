#include "app/settings/notification_records.h"

#include <array>

namespace app {

namespace {

using records::Json;
using records::intAt;
using records::textAt;
using records::valueOf;

Json dateValue(const std::optional<QDateTime>& time) {
    if (!time || !time->isValid()) {
        return Json();
    }
    return time->toString(Qt::ISODateWithMs).toStdString();
}

std::optional<QDateTime> localDateAt(const Json& map, const char* key) {
    std::optional<QDateTime> time = notificationDateAt(map, key);
    if (time) {
        *time = time->toLocalTime();
    }
    return time;
}

constexpr std::array<NotificationMessageType, 7> kMessageTypes{
    NotificationMessageType::playerTopUpApplication, NotificationMessageType::clubTopUpApplication,
    NotificationMessageType::joinCLubApplication,    NotificationMessageType::joinLeagueApplication,
    NotificationMessageType::dragInApplication,      NotificationMessageType::delayedApplication,
    NotificationMessageType::shareApplication,
};

} // namespace

std::optional<QDateTime> notificationDateAt(const Json& map, const char* key) {
    const std::optional<QString> text = textAt(map, key);
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!time.isValid()) {
        time = QDateTime::fromString(*text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return time.isValid() ? std::optional<QDateTime>(time) : std::nullopt;
}

NotificationConfigElement NotificationConfigElement::fromJson(const Json& map) {
    records::requireMap(map, "NotificationConfigElement");
    NotificationConfigElement element;
    element.id = intAt(map, "id");
    element.userId = intAt(map, "user_id");
    element.configType = intAt(map, "config_type");
    element.configValue = intAt(map, "config_value");
    element.status = intAt(map, "status");
    element.createTime = notificationDateAt(map, "create_time");
    element.updateTime = notificationDateAt(map, "update_time");
    element.description = textAt(map, "description");
    element.opId = intAt(map, "op_id");
    return element;
}

Json NotificationConfigElement::toJson() const {
    return Json{{"id", valueOf(id)},
                {"user_id", valueOf(userId)},
                {"config_type", valueOf(configType)},
                {"config_value", valueOf(configValue)},
                {"status", valueOf(status)},
                {"create_time", dateValue(createTime)},
                {"update_time", dateValue(updateTime)},
                {"description", valueOf(description)},
                {"op_id", valueOf(opId)}};
}

NotificationConfigModel NotificationConfigModel::fromJson(const Json& map) {
    NotificationConfigModel model;
    model.readPage(map, "NotificationConfigModel");
    return model;
}

const std::vector<NotificationConfigElement>& NotificationConfigModel::elements() const {
    static const std::vector<NotificationConfigElement> none;
    return list ? *list : none;
}

int templateNumber(NotificationMessageType type) { return static_cast<int>(type) + 1; }

std::optional<NotificationMessageType> notificationMessageTypeOf(std::optional<qint64> number) {
    if (!number) {
        return std::nullopt;
    }
    for (NotificationMessageType type : kMessageTypes) {
        if (templateNumber(type) == *number) {
            return type;
        }
    }
    return std::nullopt;
}

MessageContent MessageContent::fromJson(const Json& map) {
    records::requireMap(map, "MessageContent");
    MessageContent content;
    content.userNickname = textAt(map, "user_nickname");
    content.userId = textAt(map, "user_id");
    content.userRandomId = textAt(map, "user_random_id");
    content.userAvatar = textAt(map, "user_avatar");
    content.contentA = textAt(map, "content_a");
    content.contentB = textAt(map, "content_b");
    content.contentC = textAt(map, "content_c");
    content.clubId = textAt(map, "club_id");
    content.clubRandomId = textAt(map, "club_random_id");
    content.clubAvatar = textAt(map, "club_avatar");
    content.clubName = textAt(map, "club_name");
    content.gameId = textAt(map, "game_id");
    content.gameName = textAt(map, "game_name");
    content.gameType = textAt(map, "game_type");
    content.description = textAt(map, "description");
    return content;
}

Json MessageContent::toJson() const {
    return Json{{"user_nickname", valueOf(userNickname)}, {"user_id", valueOf(userId)},
                {"user_random_id", valueOf(userRandomId)}, {"user_avatar", valueOf(userAvatar)},
                {"content_a", valueOf(contentA)},         {"content_b", valueOf(contentB)},
                {"content_c", valueOf(contentC)},         {"club_id", valueOf(clubId)},
                {"club_random_id", valueOf(clubRandomId)}, {"club_avatar", valueOf(clubAvatar)},
                {"club_name", valueOf(clubName)},         {"game_id", valueOf(gameId)},
                {"game_name", valueOf(gameName)},         {"game_type", valueOf(gameType)},
                {"description", valueOf(description)}};
}

NotifiListMessageModel NotifiListMessageModel::fromJson(const Json& map) {
    records::requireMap(map, "NotifiListMessageModel");
    NotifiListMessageModel message;
    message.id = intAt(map, "id");
    message.userId = intAt(map, "user_id");
    message.lang = textAt(map, "lang");
    message.messageTemplte = intAt(map, "message_templte");
    message.groupId = intAt(map, "group_id");
    if (const Json* content = records::mapAt(map, "message_content")) {
        message.messageContent = MessageContent::fromJson(*content);
    }
    message.status = intAt(map, "status");
    message.rejectButton = intAt(map, "reject_button");
    message.agreeButton = intAt(map, "agree_button");
    message.createTime = localDateAt(map, "create_time");
    message.updateTime = localDateAt(map, "update_time");
    return message;
}

Json NotifiListMessageModel::toJson() const {
    return Json{{"id", valueOf(id)},
                {"user_id", valueOf(userId)},
                {"lang", valueOf(lang)},
                {"message_templte", valueOf(messageTemplte)},
                {"group_id", valueOf(groupId)},
                {"message_content", messageContent ? messageContent->toJson() : Json()},
                {"status", valueOf(status)},
                {"reject_button", valueOf(rejectButton)},
                {"agree_button", valueOf(agreeButton)},
                {"create_time", dateValue(createTime)},
                {"update_time", dateValue(updateTime)}};
}

std::optional<NotificationMessageType> NotifiListMessageModel::messageType() const {
    return notificationMessageTypeOf(messageTemplte);
}

QString NotifiListMessageModel::timeString() const {
    if (!createTime) {
        return {};
    }
    return createTime->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString NotifiListMessageModel::idString() const {
    return QStringLiteral("ID:") + content().userRandomId.value_or(QString());
}

QString NotifiListMessageModel::gameTableIdString() const {
    return QStringLiteral("ID:") + content().gameId.value_or(QString());
}

QString NotifiListMessageModel::applicationTypeString() const {
    const std::optional<NotificationMessageType> type = messageType();
    const bool game = type == NotificationMessageType::dragInApplication ||
                      type == NotificationMessageType::delayedApplication;
    const MessageContent texts = content();
    return (game ? texts.contentB : texts.contentA).value_or(QString());
}

NotifiListGroupModel NotifiListGroupModel::fromJson(const Json& map) {
    records::requireMap(map, "NotifiListGroupModel");
    NotifiListGroupModel group;
    group.id = intAt(map, "id");
    group.userId = intAt(map, "user_id");
    group.messageTemplte = intAt(map, "message_templte");
    group.lang = textAt(map, "lang");
    group.groupTitle = textAt(map, "group_title");
    group.iconUrl = textAt(map, "icon_url");
    group.groupCode = textAt(map, "group_code");
    group.status = intAt(map, "status");
    group.psort = intAt(map, "psort");
    group.description = textAt(map, "description");
    group.createTime = localDateAt(map, "create_time");
    group.updateTime = localDateAt(map, "update_time");
    group.messagegInfo =
        records::itemsAt<NotifiListMessageModel>(map, "messageg_info").value_or(std::vector<NotifiListMessageModel>{});
    return group;
}

Json NotifiListGroupModel::toJson() const {
    return Json{{"id", valueOf(id)},
                {"user_id", valueOf(userId)},
                {"message_templte", valueOf(messageTemplte)},
                {"lang", valueOf(lang)},
                {"group_title", valueOf(groupTitle)},
                {"icon_url", valueOf(iconUrl)},
                {"group_code", valueOf(groupCode)},
                {"status", valueOf(status)},
                {"psort", valueOf(psort)},
                {"description", valueOf(description)},
                {"create_time", dateValue(createTime)},
                {"update_time", dateValue(updateTime)},
                {"messageg_info", records::listOf(messagegInfo)}};
}

NotifiListGroupListModel NotifiListGroupListModel::fromJson(const Json& map) {
    records::requireMap(map, "NotifiListGroupListModel");
    NotifiListGroupListModel model;
    model.list = records::itemsAt<NotifiListGroupModel>(map, "list").value_or(std::vector<NotifiListGroupModel>{});
    model.pageNum = intAt(map, "pageNum");
    model.pageSize = intAt(map, "pageSize");
    model.total = intAt(map, "total");
    return model;
}

Json NotifiListGroupListModel::toJson() const {
    return Json{{"list", records::listOf(list)},
                {"pageNum", valueOf(pageNum)},
                {"pageSize", valueOf(pageSize)},
                {"total", valueOf(total)}};
}

} // namespace app
