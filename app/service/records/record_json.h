#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <vector>

namespace app::records {

using Json = nlohmann::ordered_json;

// A server map whose value has the wrong kind for its record field (a text where a number belongs and the
// like). The operations turn it into the failure of the call.
class RecordFormatError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Field readers: an absent or null key gives nothing; a value of another kind throws RecordFormatError.
[[nodiscard]] std::optional<qint64> intAt(const Json& map, const char* key);
[[nodiscard]] std::optional<QString> textAt(const Json& map, const char* key);
// A whole number, or a text holding one (ids that some replies send as text).
[[nodiscard]] std::optional<qint64> idAt(const Json& map, const char* key);
// True only when the value is the number 1 (flags the server and the tables keep as 0/1).
[[nodiscard]] bool flagAt(const Json& map, const char* key);
// The array under key, or nullptr when absent or null; another kind throws.
[[nodiscard]] const Json* listAt(const Json& map, const char* key);
// The map under key, or nullptr when absent or null; another kind throws.
[[nodiscard]] const Json* mapAt(const Json& map, const char* key);
// The value itself must be a map.
void requireMap(const Json& value, const char* record);
// A server date-time text: ISO 8601 (milliseconds and zone optional), else "yyyy-MM-dd HH:mm:ss" in local time;
// nothing for an empty or unreadable text.
[[nodiscard]] std::optional<QDateTime> serverDateTime(const QString& text);

// Writers: nothing becomes null.
[[nodiscard]] Json valueOf(const std::optional<qint64>& value);
[[nodiscard]] Json valueOf(const std::optional<QString>& value);

// Reads every element of an optional list with Item::fromJson.
template <typename Item> std::optional<std::vector<Item>> itemsAt(const Json& map, const char* key) {
    const Json* list = listAt(map, key);
    if (!list) {
        return std::nullopt;
    }
    std::vector<Item> items;
    items.reserve(list->size());
    for (const Json& element : *list) {
        items.push_back(Item::fromJson(element));
    }
    return items;
}

template <typename Item> Json listOf(const std::vector<Item>& items) {
    Json list = Json::array();
    for (const Item& item : items) {
        list.push_back(item.toJson());
    }
    return list;
}

// A page of records as the API returns lists: page number, page size, total and the elements.
template <typename Item> struct Page {
    using Json = records::Json;

    std::optional<qint64> pageNum;
    std::optional<qint64> pageSize;
    std::optional<qint64> total;
    std::optional<std::vector<Item>> list;

    void readPage(const Json& map, const char* record) {
        requireMap(map, record);
        pageNum = intAt(map, "pageNum");
        pageSize = intAt(map, "pageSize");
        total = intAt(map, "total");
        list = itemsAt<Item>(map, "list");
    }

    [[nodiscard]] Json toJson() const {
        Json map = Json::object();
        map["pageNum"] = valueOf(pageNum);
        map["pageSize"] = valueOf(pageSize);
        map["total"] = valueOf(total);
        if (list) {
            map["list"] = listOf(*list);
        }
        return map;
    }
};

} // namespace app::records
