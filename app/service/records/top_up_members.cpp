#include "app/service/records/top_up_members.h"

namespace app {

namespace {

using Json = nlohmann::ordered_json;

QString memberText(const Json& map, const char* key, bool digitsToo) {
    const auto found = map.find(key);
    if (found == map.end()) {
        return QString();
    }
    if (found->is_string()) {
        return QString::fromStdString(found->get<std::string>());
    }
    if (digitsToo && found->is_number_integer()) {
        return QString::number(found->get<qint64>());
    }
    return QString();
}

// A whole number or a text of one; anything else gives no state.
int handleStatusOf(const Json& map) {
    const auto found = map.find("handle_status");
    if (found == map.end()) {
        return ClubMemberMessageModel::kNoStatus;
    }
    if (found->is_number_integer()) {
        return static_cast<int>(found->get<qint64>());
    }
    if (found->is_string()) {
        bool ok = false;
        const int value = QString::fromStdString(found->get<std::string>()).toInt(&ok);
        return ok ? value : ClubMemberMessageModel::kNoStatus;
    }
    return ClubMemberMessageModel::kNoStatus;
}

} // namespace

ClubMemberMessageModel ClubMemberMessageModel::fromJson(const records::Json& map) {
    ClubMemberMessageModel member;
    member.avatar = memberText(map, "avatar", false);
    member.nickName = memberText(map, "nick_name", false);
    member.userId = memberText(map, "user_id", true);
    member.handleStatus = handleStatusOf(map);
    return member;
}

QList<ClubMemberMessageModel> clubMemberFromJson(const records::Json& list) {
    QList<ClubMemberMessageModel> members;
    if (!list.is_array()) {
        return members;
    }
    for (const records::Json& entry : list) {
        if (entry.is_object()) {
            members.append(ClubMemberMessageModel::fromJson(entry));
        }
    }
    return members;
}

} // namespace app
