/*
 * Converts customer-service agents between the snake_case keys of the JSON map and ListElement,
 * and reads the page that lists them. The reader and the writer of an agent name the same twelve
 * keys, so a field added to one belongs in the other as well.
 */
#include "app/service/records/customer_service_records.h"

namespace app {

using Json = nlohmann::ordered_json;

namespace customer_service {

ListElement ListElement::fromJson(const Json& map) {
    // The map check runs before the first key is read, so the readers below only see a map that
    // passed it.
    records::requireMap(map, "customer_service::ListElement");
    ListElement agent;
    agent.id = records::intAt(map, "id");
    agent.imAvatarUrl = records::textAt(map, "im_avatar_url");
    agent.imNickName = records::textAt(map, "im_nick_name");
    agent.imRandomNo = records::textAt(map, "im_random_no");
    agent.imUserId = records::intAt(map, "im_user_id");
    agent.status = records::intAt(map, "status");
    agent.serviceBeginTime = records::textAt(map, "service_begin_time");
    agent.serviceEndTime = records::textAt(map, "service_end_time");
    // Both stamps go through the date-time reader, while the service hours above stay plain texts.
    agent.updateTime = records::dateTimeAt(map, "update_time");
    agent.createTime = records::dateTimeAt(map, "create_time");
    agent.opId = records::intAt(map, "op_id");
    agent.imUuid = records::textAt(map, "im_uuid");
    return agent;
}

// Assigns each key whether or not its field is set. The JSON type keeps insertion order, so the
// order of these lines is the order of the keys in the output.
Json ListElement::toJson() const {
    using records::valueOf;
    Json map = Json::object();
    map["id"] = valueOf(id);
    map["im_avatar_url"] = valueOf(imAvatarUrl);
    map["im_nick_name"] = valueOf(imNickName);
    map["im_random_no"] = valueOf(imRandomNo);
    map["im_user_id"] = valueOf(imUserId);
    map["status"] = valueOf(status);
    map["service_begin_time"] = valueOf(serviceBeginTime);
    map["service_end_time"] = valueOf(serviceEndTime);
    map["update_time"] = valueOf(updateTime);
    map["create_time"] = valueOf(createTime);
    map["op_id"] = valueOf(opId);
    map["im_uuid"] = valueOf(imUuid);
    return map;
}

} // namespace customer_service

CustomerServiceData CustomerServiceData::fromJson(const Json& map) {
    CustomerServiceData page;
    page.readPage(map, "CustomerServiceData", records::MissingList::empty);
    return page;
}

} // namespace app
