#include "app/service/records/service_records.h"

namespace app {

using records::intAt;
using records::Json;
using records::textAt;
using records::valueOf;

ServiceMenuModel ServiceMenuModel::fromJson(const Json& map) {
    records::requireMap(map, "ServiceMenuModel");
    ServiceMenuModel entry;
    entry.id = intAt(map, "id");
    entry.serviceId = intAt(map, "service_id");
    entry.menuName = textAt(map, "menu_name");
    entry.menuCode = textAt(map, "menu_code");
    entry.menuType = intAt(map, "menu_type");
    entry.parentId = intAt(map, "parent_id");
    entry.menuUrl = textAt(map, "menu_url");
    entry.status = intAt(map, "status");
    entry.createTime = textAt(map, "create_time");
    entry.updateTime = textAt(map, "update_time");
    entry.description = textAt(map, "description");
    return entry;
}

Json ServiceMenuModel::toJson() const {
    Json map = Json::object();
    map["id"] = valueOf(id);
    map["service_id"] = valueOf(serviceId);
    map["menu_name"] = valueOf(menuName);
    map["menu_code"] = valueOf(menuCode);
    map["menu_type"] = valueOf(menuType);
    map["parent_id"] = valueOf(parentId);
    map["menu_url"] = valueOf(menuUrl);
    map["status"] = valueOf(status);
    map["create_time"] = valueOf(createTime);
    map["update_time"] = valueOf(updateTime);
    map["description"] = valueOf(description);
    return map;
}

ServiceModel ServiceModel::fromJson(const Json& map) {
    records::requireMap(map, "ServiceModel");
    ServiceModel service;
    service.id = intAt(map, "id");
    service.createTime = textAt(map, "create_time");
    service.updateTime = textAt(map, "update_time");
    service.status = intAt(map, "status");
    service.serviceName = textAt(map, "service_name");
    service.chatChannelName = textAt(map, "chatChannelName");
    service.serviceUuid = textAt(map, "service_uuid");
    service.randomNo = textAt(map, "random_no");
    service.serviceAvatar = textAt(map, "service_avatar");
    service.channelName = textAt(map, "channel_name");
    service.description = textAt(map, "description");
    service.latestTimeToken = intAt(map, "latest_time_token");
    service.currentMemberJoinTime = intAt(map, "current_member_join_time");
    service.isFriend = intAt(map, "is_friend");
    service.menuList =
        records::itemsAt<ServiceMenuModel>(map, "menu_list").value_or(std::vector<ServiceMenuModel>{});
    return service;
}

Json ServiceModel::toJson() const {
    Json map = Json::object();
    map["id"] = valueOf(id);
    map["create_time"] = valueOf(createTime);
    map["update_time"] = valueOf(updateTime);
    map["status"] = valueOf(status);
    map["service_name"] = valueOf(serviceName);
    map["service_uuid"] = valueOf(serviceUuid);
    map["random_no"] = valueOf(randomNo);
    map["service_avatar"] = valueOf(serviceAvatar);
    map["channel_name"] = valueOf(channelName);
    map["description"] = valueOf(description);
    map["latest_time_token"] = valueOf(latestTimeToken);
    map["current_member_join_time"] = valueOf(currentMemberJoinTime);
    map["is_friend"] = valueOf(isFriend);
    map["menu_list"] = records::listOf(menuList);
    return map;
}

ServiceNumberModel ServiceNumberModel::fromJson(const Json& map) {
    ServiceNumberModel page;
    page.readPage(map, "ServiceNumberModel");
    return page;
}

} // namespace app
