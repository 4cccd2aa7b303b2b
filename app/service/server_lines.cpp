/*
 * Turns the JSON list of real-time lines into typed records and back. NetworkLinkModel finds the
 * list in a reply's data and hands each entry to Networklink, and writing takes the same path in
 * reverse. Equality of two lines compares their toJson results, so a field left out there would no
 * longer count as a difference.
 */
#include "app/service/server_lines.h"

#include "app/service/json_readers.h"
#include "app/service/records/record_json.h"

namespace app {

namespace {
using Json = nlohmann::ordered_json;

// Keeps the value in whatever JSON type it came. A missing key gives null, so afterwards it can't
// be told from a key sent as null.
Json anyAt(const Json& map, const char* key)
{
    const auto found = map.find(key);
    return found == map.end() ? Json() : *found;
}
} // namespace


Networklink Networklink::fromJson(const Json& map)
{
    Networklink line;
    if (!map.is_object()) {
        return line;
    }
    line.id = jsonIntegerAt(map, "id");
    line.name = jsonTextAt(map, "name");
    line.apiUrl = jsonTextAt(map, "api_url");
    line.customOrigin = jsonTextAt(map, "custom_origin");
    line.openSsl = anyAt(map, "open_ssl");
    line.status = jsonIntegerAt(map, "status");
    line.createTime = jsonTextAt(map, "create_time");
    line.updateTime = jsonTextAt(map, "update_time");
    line.description = jsonTextAt(map, "description");
    line.sort = jsonIntegerAt(map, "sort");
    line.opId = anyAt(map, "opId");
    return line;
}

Json Networklink::toJson() const
{
    Json map = Json::object();
    map["id"] = records::valueOf(id);
    map["name"] = records::valueOf(name);
    map["apiUrl"] = records::valueOf(apiUrl);
    map["customOrigin"] = records::valueOf(customOrigin);
    map["openSsl"] = openSsl;
    map["status"] = records::valueOf(status);
    map["createTime"] = records::valueOf(createTime);
    map["updateTime"] = records::valueOf(updateTime);
    map["description"] = records::valueOf(description);
    map["sort"] = records::valueOf(sort);
    map["opId"] = opId;
    return map;
}

NetworkLinkModel NetworkLinkModel::fromJson(const Json& map)
{
    NetworkLinkModel model;
    if (!map.is_object()) {
        return model;
    }
    const auto found = map.find("networklink");
    // A missing key and a value that is no array both leave the list unset, while an empty array
    // gives a list that is set but empty.
    if (found == map.end() || !found->is_array()) {
        return model;
    }
    QList<Networklink> lines;
    // An entry that is no object still adds a line, with its fields unset, so positions match the
    // reply's.
    for (const Json& entry : *found) {
        lines.append(Networklink::fromJson(entry));
    }
    model.networklink = std::move(lines);
    return model;
}

Json NetworkLinkModel::toJson() const
{
    Json list = Json::array();
    for (const Networklink& line : networklink.value_or(QList<Networklink>())) {
        list.push_back(line.toJson());
    }
    // The inner pair starts with a string, so the JSON library builds an object with one key here,
    // not an array.
    return Json{{"networklink", std::move(list)}};
}

} // namespace app
