#pragma once

#include "app/service/money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <nlohmann/json.hpp>

#include <concepts>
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

// The strict readers of the wallet's records: a key's value is of its kind or the reader fails with
// RecordFormatError; nothing is coerced (an integer sent as text fails an integer key).
// A present, non-null integer.
[[nodiscard]] qint64 requiredIntAt(const Json& map, const char* key);
// A present, non-null text.
[[nodiscard]] QString requiredTextAt(const Json& map, const char* key);
// The value as received, any kind; null when the key is missing.
[[nodiscard]] Json rawAt(const Json& map, const char* key);
// An amount in hundredths, read by the integer rules and held as Money (the text "100" fails).
[[nodiscard]] std::optional<Money> amountAt(const Json& map, const char* key);
[[nodiscard]] Money requiredAmountAt(const Json& map, const char* key);
// A list of texts; empty when missing or null; an element that is no text fails.
[[nodiscard]] std::vector<QString> textsAt(const Json& map, const char* key);

// The fields of a date-time text: "yyyy-MM-dd", then "T" or a blank and "HH:mm", optional seconds with a
// fraction of up to six digits, and an optional "Z" or offset ("+02", "+0200", "+02:00").
struct DateTimeParts {
    QDate date;
    QTime time;                            // to the millisecond
    int microseconds = 0;                  // below the millisecond, 0 to 999
    std::optional<qint64> offsetSeconds;   // 0 for "Z"; nothing without a zone

    [[nodiscard]] static std::optional<DateTimeParts> read(const QString& text);
};

// A date-time of the wallet records as the server wrote it, never moved into the local zone: a text
// without zone is that wall-clock time, one with "Z" or an offset is that instant in UTC.
struct WrittenDateTime {
    QDateTime time;        // always UTC-specified, so no local zone rule (summer time) touches the fields
    int microseconds = 0;  // below the millisecond
    bool utc = false;      // the text carried "Z" or an offset

    // Nothing for a text that is no date-time.
    [[nodiscard]] static std::optional<WrittenDateTime> parse(const QString& text);
    // ISO 8601: "yyyy-MM-ddTHH:mm:ss.zzz", three more digits when the microseconds are not 0, "Z" for UTC.
    [[nodiscard]] QString text() const;
    // What the pages print: "yyyy-MM-dd HH:mm:ss".
    [[nodiscard]] QString shown() const;
    // As a date-time value: a zone-less text in local time with the same fields, else the UTC instant.
    [[nodiscard]] QDateTime dateTime() const;
    bool operator==(const WrittenDateTime& other) const = default;
};

// A date-time key: nothing when missing or null; a text that is no date-time, or no text, fails.
[[nodiscard]] std::optional<WrittenDateTime> dateTimeAt(const Json& map, const char* key);
// The same, and a missing or null key fails too.
[[nodiscard]] WrittenDateTime requiredDateTimeAt(const Json& map, const char* key);

// Writers: nothing becomes null; amounts as integers of hundredths, date-times as ISO 8601 text. A writer
// builds its map key by key (records::Json keeps the order of insertion).
[[nodiscard]] Json valueOf(const std::optional<qint64>& value);
[[nodiscard]] Json valueOf(const std::optional<QString>& value);
[[nodiscard]] Json valueOf(const std::optional<Money>& value);
[[nodiscard]] Json valueOf(Money value);
[[nodiscard]] Json valueOf(const std::optional<WrittenDateTime>& value);
[[nodiscard]] Json valueOf(const WrittenDateTime& value);
[[nodiscard]] Json valueOf(const std::vector<QString>& texts);

// Reads every element of an optional list with Item::fromJson (one element that fails fails the whole
// list; the wallet's readers also fail on an element that is no map).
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

// A list that must be there: missing or null fails.
template <typename Item> std::vector<Item> requiredItemsAt(const Json& map, const char* key) {
    std::optional<std::vector<Item>> items = itemsAt<Item>(map, key);
    if (!items) {
        throw RecordFormatError(std::string("\"") + key + "\" is missing");
    }
    return std::move(*items);
}

// A list that reads as empty when missing or null.
template <typename Item> std::vector<Item> itemsOrEmptyAt(const Json& map, const char* key) {
    return itemsAt<Item>(map, key).value_or(std::vector<Item>{});
}

template <typename Item> Json listOf(const std::vector<Item>& items) {
    Json list = Json::array();
    for (const Item& item : items) {
        list.push_back(item.toJson());
    }
    return list;
}

// What a page's reader does without "list" (missing or null).
enum class MissingList {
    absent,   // the page has no list
    fails,    // the reader fails
    empty,    // the page has an empty list
};
// Where a page's writer puts "list": before or after "pageNum", "pageSize" and "total".
enum class ListFirst { no, yes };

// A page of records as the API returns lists: page number, page size, total and the elements.
template <typename Item> struct Page {
    using Json = records::Json;

    std::optional<qint64> pageNum;
    std::optional<qint64> pageSize;
    std::optional<qint64> total;
    std::optional<std::vector<Item>> list;

    void readPage(const Json& map, const char* record, MissingList missing = MissingList::absent) {
        requireMap(map, record);
        pageNum = intAt(map, "pageNum");
        pageSize = intAt(map, "pageSize");
        total = intAt(map, "total");
        list = itemsAt<Item>(map, "list");
        if (!list && missing == MissingList::fails) {
            throw RecordFormatError(std::string(record) + " needs a \"list\"");
        }
        if (!list && missing == MissingList::empty) {
            list.emplace();
        }
    }

    // The wallet's form of the page: the four keys, the list element by element ([] when there is none).
    [[nodiscard]] Json pageJson(ListFirst order) const {
        Json map = Json::object();
        if (order == ListFirst::yes) {
            map["list"] = listOf(list.value_or(std::vector<Item>{}));
        }
        map["pageNum"] = valueOf(pageNum);
        map["pageSize"] = valueOf(pageSize);
        map["total"] = valueOf(total);
        if (order == ListFirst::no) {
            map["list"] = listOf(list.value_or(std::vector<Item>{}));
        }
        return map;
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

    // Only pages of comparable records compare (the wallet's do).
    friend bool operator==(const Page& a, const Page& b)
        requires std::equality_comparable<Item>
    {
        return a.pageNum == b.pageNum && a.pageSize == b.pageSize && a.total == b.total && a.list == b.list;
    }
};

} // namespace app::records
