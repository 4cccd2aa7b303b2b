/*
 * Turns the JSON of followed service numbers and their menus into structs of optional fields and
 * back. The page reader hands its whole map to the shared page code, whose items are service
 * records, and each service record reads its own nested menu entries. Both record readers check
 * for a map before looking up a key, then fill a fresh local record, so a throw leaves the caller
 * no half-read one. The writers fill an ordered object, so the order of the assignments is the
 * order of the keys.
 */
#include "app/service/records/service_records.h"

namespace app {

using Json = nlohmann::ordered_json;

// Reader and toJson spell each key separately, so a new field needs a line in both or it is lost
// when the record is written back.
ServiceMenuModel ServiceMenuModel::fromJson(const Json& map) {
    records::requireMap(map, "ServiceMenuModel");
    ServiceMenuModel entry;
    entry.id = records::intAt(map, "id");
    entry.serviceId = records::intAt(map, "service_id");
    entry.menuName = records::textAt(map, "menu_name");
    entry.menuCode = records::textAt(map, "menu_code");
    entry.menuType = records::intAt(map, "menu_type");
    entry.parentId = records::intAt(map, "parent_id");
    entry.menuUrl = records::textAt(map, "menu_url");
    entry.status = records::intAt(map, "status");
    entry.createTime = records::textAt(map, "create_time");
    entry.updateTime = records::textAt(map, "update_time");
    entry.description = records::textAt(map, "description");
    return entry;
}

Json ServiceMenuModel::toJson() const {
    Json map = Json::object();
    map["id"] = records::valueOf(id);
    map["service_id"] = records::valueOf(serviceId);
    map["menu_name"] = records::valueOf(menuName);
    map["menu_code"] = records::valueOf(menuCode);
    map["menu_type"] = records::valueOf(menuType);
    map["parent_id"] = records::valueOf(parentId);
    map["menu_url"] = records::valueOf(menuUrl);
    map["status"] = records::valueOf(status);
    map["create_time"] = records::valueOf(createTime);
    map["update_time"] = records::valueOf(updateTime);
    map["description"] = records::valueOf(description);
    return map;
}

ServiceModel ServiceModel::fromJson(const Json& map) {
    records::requireMap(map, "ServiceModel");
    ServiceModel service;
    service.id = records::intAt(map, "id");
    service.createTime = records::textAt(map, "create_time");
    service.updateTime = records::textAt(map, "update_time");
    service.status = records::intAt(map, "status");
    service.serviceName = records::textAt(map, "service_name");
    // The one camel-case key of this record. A record read back from toJson's output has no
    // chatChannelName.
    service.chatChannelName = records::textAt(map, "chatChannelName");
    service.serviceUuid = records::textAt(map, "service_uuid");
    service.randomNo = records::textAt(map, "random_no");
    service.serviceAvatar = records::textAt(map, "service_avatar");
    service.channelName = records::textAt(map, "channel_name");
    service.description = records::textAt(map, "description");
    service.latestTimeToken = records::intAt(map, "latest_time_token");
    service.currentMemberJoinTime = records::intAt(map, "current_member_join_time");
    service.isFriend = records::intAt(map, "is_friend");
    // The member is a plain vector, so an absent list becomes an empty one here and the two cases
    // cannot be told apart afterwards.
    service.menuList =
        records::itemsAt<ServiceMenuModel>(map, "menu_list").value_or(std::vector<ServiceMenuModel>{});
    return service;
}

Json ServiceModel::toJson() const {
    Json map = Json::object();
    map["id"] = records::valueOf(id);
    map["create_time"] = records::valueOf(createTime);
    map["update_time"] = records::valueOf(updateTime);
    map["status"] = records::valueOf(status);
    map["service_name"] = records::valueOf(serviceName);
    map["service_uuid"] = records::valueOf(serviceUuid);
    map["random_no"] = records::valueOf(randomNo);
    map["service_avatar"] = records::valueOf(serviceAvatar);
    map["channel_name"] = records::valueOf(channelName);
    map["description"] = records::valueOf(description);
    map["latest_time_token"] = records::valueOf(latestTimeToken);
    map["current_member_join_time"] = records::valueOf(currentMemberJoinTime);
    map["is_friend"] = records::valueOf(isFriend);
    map["menu_list"] = records::listOf(menuList);
    return map;
}

// No policy for a missing list is passed, so readPage's own default applies.
ServiceNumberModel ServiceNumberModel::fromJson(const Json& map) {
    ServiceNumberModel page;
    page.readPage(map, "ServiceNumberModel");
    return page;
}

} // namespace app
