/*
 * Converts balance changes between JSON maps and records of optional fields, and reads a page of
 * them. Both directions list the same keys by hand, so a new field has to be added to fromJson()
 * and toJson() alike to survive a round trip.
 */
#include "app/service/records/change_log_records.h"

namespace app {

using Json = nlohmann::ordered_json;

ChangeLogElement ChangeLogElement::fromJson(const Json& map) {
    records::requireMap(map, "ChangeLogElement");
    ChangeLogElement entry;
    entry.id = records::intAt(map, "id");
    entry.goldBefore = records::intAt(map, "gold_before");
    entry.goldChange = records::intAt(map, "gold_change");
    entry.goldAfter = records::intAt(map, "gold_after");
    entry.opCode = records::textAt(map, "op_code");
    entry.orderNo = records::textAt(map, "order_no");
    entry.srcUserName = records::textAt(map, "src_user_name");
    entry.createTime = records::textAt(map, "create_time");
    return entry;
}

// Every key is assigned, whether or not its field holds a value.
Json ChangeLogElement::toJson() const {
    Json map = Json::object();
    map["id"] = records::valueOf(id);
    map["gold_before"] = records::valueOf(goldBefore);
    map["gold_change"] = records::valueOf(goldChange);
    map["gold_after"] = records::valueOf(goldAfter);
    map["op_code"] = records::valueOf(opCode);
    map["order_no"] = records::valueOf(orderNo);
    map["src_user_name"] = records::valueOf(srcUserName);
    map["create_time"] = records::valueOf(createTime);
    return map;
}

ChangeLogData ChangeLogData::fromJson(const Json& map) {
    ChangeLogData page;
    page.readPage(map, "ChangeLogData");
    // Once the page is read and the gap filled, list holds a vector, so users of the result need
    // not test it.
    if (!page.list) {
        page.list.emplace();
    }
    return page;
}

} // namespace app
