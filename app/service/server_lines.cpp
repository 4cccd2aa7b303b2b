#include "app/service/server_lines.h"

#include "app/service/records/record_json.h"

namespace app {

namespace {
using Json = nlohmann::ordered_json;

std::optional<QString> textAt(const Json& map, const char* key)
{
    const auto found = map.find(key);
    if (found == map.end() || !found->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(found->get<std::string>());
}

std::optional<qint64> integerAt(const Json& map, const char* key)
{
    const auto found = map.find(key);
    if (found == map.end() || !found->is_number_integer()) {
        return std::nullopt;
    }
    return found->get<qint64>();
}

Json anyAt(const Json& map, const char* key)
{
    const auto found = map.find(key);
    return found == map.end() ? Json() : *found;
}
} // namespace

using records::valueOf;

Networklink Networklink::fromJson(const Json& map)
{
    Networklink line;
    if (!map.is_object()) {
        return line;
    }
    line.id = integerAt(map, "id");
    line.name = textAt(map, "name");
    line.apiUrl = textAt(map, "api_url");
    line.customOrigin = textAt(map, "custom_origin");
    line.openSsl = anyAt(map, "open_ssl");
    line.status = integerAt(map, "status");
    line.createTime = textAt(map, "create_time");
    line.updateTime = textAt(map, "update_time");
    line.description = textAt(map, "description");
    line.sort = integerAt(map, "sort");
    line.opId = anyAt(map, "opId");
    return line;
}

Json Networklink::toJson() const
{
    Json map = Json::object();
    map["id"] = valueOf(id);
    map["name"] = valueOf(name);
    map["apiUrl"] = valueOf(apiUrl);
    map["customOrigin"] = valueOf(customOrigin);
    map["openSsl"] = openSsl;
    map["status"] = valueOf(status);
    map["createTime"] = valueOf(createTime);
    map["updateTime"] = valueOf(updateTime);
    map["description"] = valueOf(description);
    map["sort"] = valueOf(sort);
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
    if (found == map.end() || !found->is_array()) {
        return model;
    }
    QList<Networklink> lines;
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
    return Json{{"networklink", std::move(list)}};
}

} // namespace app
