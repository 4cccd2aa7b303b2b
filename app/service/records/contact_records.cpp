#include "app/service/records/contact_records.h"
#include "app/service/records/friends_and_group_json.h"

#include "platform/pinyin.h"

#include <QDebug>
#include <QRegularExpression>

#include <algorithm>

namespace app {

using Json = nlohmann::ordered_json;

namespace {

std::optional<QString> nullIfEmpty(std::optional<QString> text) {
    return text && text->isEmpty() ? std::nullopt : std::move(text);
}

Json flagValue(bool flag) {
    return flag ? 1 : 0;
}

QString textOrEmpty(const std::optional<QString>& text) {
    return text.value_or(QString());
}

QString remarkOrNickName(const std::optional<QString>& remark, const std::optional<QString>& nickName) {
    return remark && !remark->isEmpty() ? *remark : textOrEmpty(nickName);
}

} // namespace

std::optional<RecordDateTime> RecordDateTime::parse(const QString& text) {
    const std::optional<records::DateTimeParts> parts = records::DateTimeParts::read(text);
    if (!parts) {
        return std::nullopt;
    }
    RecordDateTime value;
    value.microseconds = parts->microseconds;
    value.time = parts->offsetSeconds
                     ? QDateTime(parts->date, parts->time, Qt::UTC).addSecs(-*parts->offsetSeconds)
                     : QDateTime(parts->date, parts->time);
    return value;
}

QString RecordDateTime::text() const {
    QString written = time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (microseconds != 0) {
        written += QStringLiteral("%1").arg(microseconds, 3, 10, QLatin1Char('0'));
    }
    if (time.timeSpec() == Qt::UTC) {
        written += QLatin1Char('Z');
    }
    return written;
}

QString RecordDateTime::isoText() const {
    QString written = text();
    written[10] = QLatin1Char('T');
    return written;
}

RecordDateTime RecordDateTime::toLocal() const {
    return RecordDateTime{time.toLocalTime(), microseconds};
}

std::optional<RecordDateTime> RecordDateTime::at(const Json& map, const char* key) {
    const std::optional<QString> text = records::textAt(map, key);
    if (!text) {
        return std::nullopt;
    }
    std::optional<RecordDateTime> value = parse(*text);
    if (!value) {
        throw records::RecordFormatError(std::string("\"") + key + "\" is not a date-time: " + text->toStdString());
    }
    return value;
}

RecordDateTime RecordDateTime::requiredAt(const Json& map, const char* key) {
    std::optional<RecordDateTime> value = at(map, key);
    if (!value) {
        throw records::RecordFormatError(std::string("\"") + key + "\" is missing");
    }
    return *value;
}

records::Json RecordDateTime::isoValue(const std::optional<RecordDateTime>& value) {
    return value ? Json(value->isoText().toStdString()) : Json();
}

QString indexLetterOf(const QString& name) {
    if (name.isEmpty()) {
        return QStringLiteral("#");
    }
    // A letter with an accent files under its base letter ("É" under "E"), as a reader looks for it.
    const QString letter =
        platform::toPinyin(name).left(1).normalized(QString::NormalizationForm_D).left(1).toUpper();
    return letter.size() == 1 && letter[0] >= QLatin1Char('A') && letter[0] <= QLatin1Char('Z')
               ? letter
               : QStringLiteral("#");
}

FriendList FriendList::fromJson(const Json& map) {
    FriendList contact;
    try {
        records::requireMap(map, "FriendList");
        contact.userId = records::intAt(map, "userId");
        contact.id = records::intAt(map, "id");
        contact.userUUid = records::textAt(map, "userUUid");
        contact.randomUid = records::intAt(map, "random_uid");
        contact.nickName = records::textAt(map, "nickName");
        contact.avatar = records::textAt(map, "avatar");
        contact.sex = records::intAt(map, "sex");
        contact.desc = records::textAt(map, "desc").value_or(QString());
        contact.randomNo = records::textAt(map, "randomNo");
        contact.selfChannelName = records::textAt(map, "selfChannelName");
        contact.chatChannelName = records::textAt(map, "chatChannelName");
        contact.friendRemark = records::textAt(map, "friendRemark");
        contact.isBlackState = records::flagAt(map, "isBlackState");
        contact.isBlackStatedBy = records::flagAt(map, "isBlackStatedBy");
        contact.isFriend = records::intAt(map, "is_friend").value_or(0);
        contact.latestTimeToken = records::intAt(map, "latestTimeToken");
        contact.createTimeLong = records::intAt(map, "create_time_long");
        contact.isCancelAccount = records::flagAt(map, "isCancelAccount");
        contact.isVoice = records::intAt(map, "is_voice");
        contact.type = records::intAt(map, "type");
        contact.status = records::intAt(map, "status");
        contact.timedMsgLong = records::intAt(map, "timed_msg_long");
        if (const std::optional<QString> created = records::textAt(map, "createTime")) {
            contact.createTime = RecordDateTime::parse(*created);
        } else {
            contact.createTime = RecordDateTime{QDateTime::currentDateTime(), 0};
        }
        contact.openWallet = records::intAt(map, "open_wallet");
        contact.officialVerify = records::intAt(map, "official_verify");
    } catch (const records::RecordFormatError& error) {
        qWarning().noquote() << "FriendList.fromJson error: " + QString::fromUtf8(error.what());
    }
    return contact;
}

Json FriendList::toJson() const {
    Json map = Json::object();
    map["userId"] = records::valueOf(userId);
    map["random_uid"] = records::valueOf(randomUid);
    map["id"] = records::valueOf(id);
    map["userUUid"] = records::valueOf(userUUid);
    map["nickName"] = records::valueOf(nickName);
    map["randomNo"] = records::valueOf(randomNo);
    map["avatar"] = records::valueOf(avatar);
    map["sex"] = records::valueOf(sex);
    map["desc"] = desc.toStdString();
    map["selfChannelName"] = records::valueOf(selfChannelName);
    map["chatChannelName"] = records::valueOf(chatChannelName);
    map["friendRemark"] = records::valueOf(friendRemark);
    map["isBlackState"] = flagValue(isBlackState);
    map["isBlackStatedBy"] = flagValue(isBlackStatedBy);
    map["is_friend"] = isFriend;
    map["latestTimeToken"] = records::valueOf(latestTimeToken);
    map["create_time_long"] = records::valueOf(createTimeLong);
    map["createTime"] = createTime ? Json(createTime->text().toStdString()) : Json();
    map["isCancelAccount"] = flagValue(isCancelAccount);
    map["type"] = records::valueOf(type);
    map["status"] = records::valueOf(status);
    map["timed_msg_long"] = records::valueOf(timedMsgLong);
    map["open_wallet"] = records::valueOf(openWallet);
    map["official_verify"] = records::valueOf(officialVerify);
    return map;
}

FriendList FriendList::fromMember(const Members& member) {
    FriendList contact;
    contact.isFriend = 0;
    contact.isSelected = member.isSelected;
    contact.isGroupMember = member.groupId.has_value();
    contact.userId = member.userId;
    contact.nickName = member.nickName;
    contact.randomUid = member.randomUid;
    contact.friendRemark = member.friendRemark;
    contact.avatar = member.avatar;
    contact.userUUid = member.userUUid;
    contact.sex = member.sex;
    contact.selfChannelName = member.selfChannelName;
    contact.isCancelAccount = member.isCancelAccount;
    bool isNumber = false;
    const qint64 id = member.id.value_or(QString()).toLongLong(&isNumber);
    contact.id = isNumber ? id : 0;
    return contact;
}

QString FriendList::name() const {
    return remarkOrNickName(friendRemark, nickName);
}

QString FriendList::imCode() const {
    return textOrEmpty(randomNo).remove(QStringLiteral("im"));
}

QString FriendList::userNamePinyin() const {
    if (friendRemark && !friendRemark->trimmed().isEmpty()) {
        return platform::toPinyin(*friendRemark);
    }
    return platform::toPinyin(textOrEmpty(nickName).trimmed());
}

QString FriendList::getSuspensionTag() const {
    if (!userId) {
        return {};
    }
    const QString source =
        friendRemark && !friendRemark->trimmed().isEmpty() ? *friendRemark : textOrEmpty(nickName).trimmed();
    return indexLetterOf(source);
}

QString Members::name() const {
    return remarkOrNickName(friendRemark, nickName);
}

QString Members::getSuspensionTag() const {
    return indexLetterOf(friendRemark ? *friendRemark : textOrEmpty(nickName));
}

Members Members::copyWith(const Changes& changes) const {
    Members copy;
    copy.id = id;
    copy.groupId = groupId;
    copy.userId = changes.userId ? changes.userId : userId;
    copy.randomUid = randomUid;
    copy.userUUid = changes.userUUid ? changes.userUUid : userUUid;
    copy.avatar = changes.avatar ? changes.avatar : avatar;
    copy.sex = sex;
    copy.selfChannelName = changes.selfChannelName ? changes.selfChannelName : selfChannelName;
    copy.memberType = memberType;
    copy.isForbidChat = isForbidChat;
    copy.isAllowInvite = isAllowInvite;
    copy.createTime = createTime;
    copy.updateTime = updateTime;
    copy.status = status;
    copy.nickName = changes.nickName ? changes.nickName : nickName;
    copy.friendRemark = changes.friendRemark ? changes.friendRemark : friendRemark;
    copy.isFriendRemarkMatched = isFriendRemarkMatched;
    copy.isNickNameMatched = isNickNameMatched;
    return copy;
}

Members Members::fromJson(const Json& map) {
    records::requireMap(map, "Members");
    Members member;
    member.isSelected = false;
    member.id = records::textAt(map, "id");
    member.groupId = records::intAt(map, "groupId");
    member.userId = records::intAt(map, "userId");
    member.randomUid = records::intAt(map, "random_uid");
    member.userUUid = records::textAt(map, "userUUid");
    member.avatar = records::textAt(map, "avatar");
    member.sex = records::intAt(map, "sex");
    member.selfChannelName = records::textAt(map, "selfChannelName");
    member.memberType = records::intAt(map, "memberType");
    member.isForbidChat = records::intAt(map, "isForbidChat");
    member.isAllowInvite = records::intAt(map, "isAllowInvite");
    member.createTime = records::textAt(map, "createTime");
    member.updateTime = records::textAt(map, "updateTime");
    member.status = records::intAt(map, "status");
    member.nickName = records::textAt(map, "nickName");
    member.friendRemark = nullIfEmpty(records::textAt(map, "friendRemark"));
    member.randomNo = records::textAt(map, "randomNo");
    member.isCancelAccount = records::flagAt(map, "isCancelAccount");
    return member;
}

Json Members::toJson() const {
    Json map = Json::object();
    map["isSelected"] = isSelected ? Json(*isSelected) : Json();
    map["id"] = records::valueOf(id);
    map["groupId"] = records::valueOf(groupId);
    map["userId"] = records::valueOf(userId);
    map["random_uid"] = records::valueOf(randomUid);
    map["userUUid"] = records::valueOf(userUUid);
    map["avatar"] = records::valueOf(avatar);
    map["sex"] = records::valueOf(sex);
    map["selfChannelName"] = records::valueOf(selfChannelName);
    map["memberType"] = records::valueOf(memberType);
    map["isForbidChat"] = records::valueOf(isForbidChat);
    map["isAllowInvite"] = records::valueOf(isAllowInvite);
    map["createTime"] = records::valueOf(createTime);
    map["updateTime"] = records::valueOf(updateTime);
    map["status"] = records::valueOf(status);
    map["nickName"] = records::valueOf(nickName);
    map["friendRemark"] = records::valueOf(friendRemark);
    map["randomNo"] = records::valueOf(randomNo);
    map["isCancelAccount"] = flagValue(isCancelAccount);
    return map;
}

GroupModel GroupModel::fromJson(const Json& map) {
    records::requireMap(map, "GroupModel");
    GroupModel group;
    group.id = records::intAt(map, "id");
    group.chatGroupName = nullIfEmpty(records::textAt(map, "chatGroupName"));
    group.description = records::textAt(map, "description");
    group.groupType = records::intAt(map, "groupType");
    group.groupPwd = records::textAt(map, "groupPwd");
    group.groupPwdOn = records::intAt(map, "groupPwdOn");
    group.isAllowInvite = records::intAt(map, "isAllowInvite");
    group.groupAvatar = nullIfEmpty(records::textAt(map, "groupAvatar"));
    group.memberCount = records::intAt(map, "memberCount");
    group.status = records::intAt(map, "status");
    group.creatorId = records::intAt(map, "creatorId");
    group.groupChannelName = records::textAt(map, "groupChannelName");
    group.createTime = records::textAt(map, "createTime");
    group.updateTime = records::textAt(map, "updateTime");
    group.latestTimeToken = records::intAt(map, "latestTimeToken");
    group.updateTimeLong = records::intAt(map, "updateTimeLong");
    group.currentMemberJoinTime = records::intAt(map, "current_member_join_time");
    group.currentMemberType = records::intAt(map, "current_member_type");
    group.isVoice = records::intAt(map, "is_voice");
    group.timedMsgLong = records::intAt(map, "timed_msg_long");
    group.isTimedManager = records::intAt(map, "is_timed_manager");
    group.isTimedMember = records::intAt(map, "is_timed_member");
    // A table row keeps the members as JSON text; a text that is no list means no member list.
    if (const auto text = map.find("list"); text != map.end() && text->is_string()) {
        const Json decoded = Json::parse(text->get<std::string>(), nullptr, false);
        if (decoded.is_array()) {
            group.list = records::itemsAt<Members>(Json{{"list", decoded}}, "list");
        }
    } else {
        group.list = records::itemsAt<Members>(map, "list");
    }
    return group;
}

Json GroupModel::toJson() const {
    Json map = Json::object();
    map["id"] = records::valueOf(id);
    map["chatGroupName"] = records::valueOf(chatGroupName);
    map["description"] = records::valueOf(description);
    map["groupType"] = records::valueOf(groupType);
    map["groupPwd"] = records::valueOf(groupPwd);
    map["groupPwdOn"] = records::valueOf(groupPwdOn);
    map["isAllowInvite"] = records::valueOf(isAllowInvite);
    map["groupAvatar"] = records::valueOf(groupAvatar);
    map["memberCount"] = records::valueOf(memberCount);
    map["status"] = records::valueOf(status);
    map["creatorId"] = records::valueOf(creatorId);
    map["groupChannelName"] = records::valueOf(groupChannelName);
    map["createTime"] = records::valueOf(createTime);
    map["updateTime"] = records::valueOf(updateTime);
    map["latestTimeToken"] = records::valueOf(latestTimeToken);
    map["updateTimeLong"] = records::valueOf(updateTimeLong);
    map["current_member_join_time"] = records::valueOf(currentMemberJoinTime);
    map["current_member_type"] = records::valueOf(currentMemberType);
    map["is_voice"] = records::valueOf(isVoice);
    map["timed_msg_long"] = records::valueOf(timedMsgLong);
    map["is_timed_manager"] = records::valueOf(isTimedManager);
    map["is_timed_member"] = records::valueOf(isTimedMember);
    if (list) {
        map["list"] = records::listOf(*list);
    }
    return map;
}

Json GroupModel::toDatabaseJson() const {
    Json row = toJson();
    row["list"] = list ? records::listOf(*list).dump() : std::string("null");
    row["groupPwd"] = nullptr;
    return row;
}

QString GroupModel::defaultGroupName() const {
    if (!list) {
        return {};
    }
    QStringList names;
    for (const Members& member : *list) {
        names.append(member.name());
    }
    return names.join(QStringLiteral("、"));
}

std::optional<QStringList> GroupModel::avatars() const {
    if (!list) {
        return std::nullopt;
    }
    QStringList faces;
    for (const Members& member : *list) {
        faces.append(textOrEmpty(member.avatar));
    }
    return faces;
}

FriendsModel FriendsModel::fromJson(const Json& map) {
    FriendsModel page;
    page.readPage(map, "FriendsModel");
    return page;
}

TempFriendsModel TempFriendsModel::fromJson(const Json& map) {
    TempFriendsModel page;
    page.readPage(map, "TempFriendsModel");
    return page;
}

GroupsModel GroupsModel::fromJson(const Json& map) {
    GroupsModel page;
    page.readPage(map, "GroupsModel");
    if (page.list) {
        std::vector<GroupModel> unique;
        for (GroupModel& group : *page.list) {
            const bool seen = std::any_of(unique.begin(), unique.end(), [&](const GroupModel& earlier) {
                return earlier.groupChannelName == group.groupChannelName;
            });
            if (!seen) {
                unique.push_back(std::move(group));
            }
        }
        page.list = std::move(unique);
    }
    return page;
}

GroupMembersModel GroupMembersModel::fromJson(const Json& map) {
    GroupMembersModel page;
    page.readPage(map, "GroupMembersModel");
    return page;
}

FriendsApplyModel FriendsApplyModel::fromJson(const Json& map) {
    records::requireMap(map, "FriendsApplyModel");
    return FriendsApplyModel{records::intAt(map, "count")};
}

Json FriendsApplyModel::toJson() const {
    return Json{{"count", records::valueOf(count)}};
}

TopMessageModel TopMessageModel::fromJson(const Json& map) {
    records::requireMap(map, "TopMessageModel");
    (void)records::intAt(map, "chat_type"); // must be a number when present; not kept
    return TopMessageModel{records::textAt(map, "chat_channel_name")};
}

Json TopMessageModel::toJson() const {
    return Json{{"chat_channel_name", records::valueOf(chatChannelName)}};
}

TopMessageListModel TopMessageListModel::fromJson(const Json& map) {
    records::requireMap(map, "TopMessageListModel");
    return TopMessageListModel{records::itemsAt<TopMessageModel>(map, "list")};
}

Json TopMessageListModel::toJson() const {
    Json map = Json::object();
    map["list"] = list ? records::listOf(*list) : Json();
    return map;
}

FriendsAndGroupModel FriendsAndGroupModel::fromJson(const Json& map) {
    records::requireMap(map, "FriendsAndGroupModel");
    FriendsAndGroupModel result;
    if (const Json* friends = records::mapAt(map, "friend_list")) {
        result.friendList = FriendsModel::fromJson(*friends);
    }
    if (const Json* groups = records::mapAt(map, "group_list")) {
        result.groupList = GroupsModel::fromJson(*groups);
    }
    if (const Json* services = records::mapAt(map, "service_list")) {
        result.serviceList = ServiceNumberModel::fromJson(*services);
    }
    return result;
}

Json friendsAndGroupJson(const FriendsAndGroupModel& model) {
    Json map = Json::object();
    if (model.groupList) {
        map["group_list"] = model.groupList->toJson();
    }
    if (model.friendList) {
        map["friend_list"] = model.friendList->toJson();
    }
    if (model.serviceList) {
        map["service_list"] = model.serviceList->toJson();
    }
    return map;
}

} // namespace app
