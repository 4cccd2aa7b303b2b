#pragma once

#include "app/service/records/record_json.h"

#include <QString>

#include <optional>
#include <vector>

namespace app {

// Service numbers: official accounts the user follows, each chatted with in a "chsn" conversation and
// carrying a menu. Snake-case keys, as the API sends them; no local table keeps them.

// One entry of a service number's menu.
struct ServiceMenuModel {
    std::optional<qint64> id;
    std::optional<qint64> serviceId; // "service_id"
    std::optional<QString> menuName; // "menu_name"
    std::optional<QString> menuCode; // "menu_code"
    std::optional<qint64> menuType;  // "menu_type"
    std::optional<qint64> parentId;  // "parent_id"
    std::optional<QString> menuUrl;  // "menu_url"
    std::optional<qint64> status;
    std::optional<QString> createTime; // "create_time"
    std::optional<QString> updateTime; // "update_time"
    std::optional<QString> description;

    [[nodiscard]] static ServiceMenuModel fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
};

// One service number.
struct ServiceModel {
    std::optional<qint64> id;
    std::optional<QString> serviceName;   // "service_name"
    std::optional<QString> serviceUuid;   // "service_uuid"
    std::optional<QString> randomNo;      // "random_no"
    std::optional<QString> serviceAvatar; // "service_avatar"
    std::optional<QString> channelName;   // "channel_name": the service number's own channel
    // The conversation's channel ("chsn..."): read, never written back.
    std::optional<QString> chatChannelName;
    std::optional<qint64> status;
    std::optional<QString> createTime; // "create_time"
    std::optional<QString> updateTime; // "update_time"
    std::optional<QString> description;
    std::optional<qint64> latestTimeToken;       // "latest_time_token"
    std::optional<qint64> currentMemberJoinTime; // "current_member_join_time"
    std::optional<qint64> isFriend;              // "is_friend"; 1 followed
    std::vector<ServiceMenuModel> menuList;      // "menu_list"; empty when absent

    [[nodiscard]] static ServiceModel fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
};

// One page of service numbers.
struct ServiceNumberModel : records::Page<ServiceModel> {
    [[nodiscard]] static ServiceNumberModel fromJson(const records::Json& map);
};

} // namespace app
