#include "app/service/records/record_json.h"

namespace app::records {

namespace {

const Json* presentAt(const Json& map, const char* key) {
    const auto found = map.find(key);
    return found == map.end() || found->is_null() ? nullptr : &*found;
}

[[noreturn]] void wrongKind(const char* key, const char* expected, const Json& value) {
    throw RecordFormatError(std::string("\"") + key + "\" is not " + expected + ": " + value.dump());
}

} // namespace

std::optional<qint64> intAt(const Json& map, const char* key) {
    const Json* value = presentAt(map, key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_number_integer()) {
        wrongKind(key, "a whole number", *value);
    }
    return value->get<qint64>();
}

std::optional<QString> textAt(const Json& map, const char* key) {
    const Json* value = presentAt(map, key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        wrongKind(key, "a text", *value);
    }
    return QString::fromStdString(value->get<std::string>());
}

std::optional<qint64> idAt(const Json& map, const char* key) {
    const Json* value = presentAt(map, key);
    if (value && value->is_string()) {
        bool ok = false;
        const qint64 number = QString::fromStdString(value->get<std::string>()).toLongLong(&ok, 10);
        if (!ok) {
            wrongKind(key, "a whole number", *value);
        }
        return number;
    }
    return intAt(map, key);
}

bool flagAt(const Json& map, const char* key) {
    const Json* value = presentAt(map, key);
    return value && value->is_number_integer() && value->get<qint64>() == 1;
}

const Json* listAt(const Json& map, const char* key) {
    const Json* value = presentAt(map, key);
    if (value && !value->is_array()) {
        wrongKind(key, "a list", *value);
    }
    return value;
}

const Json* mapAt(const Json& map, const char* key) {
    const Json* value = presentAt(map, key);
    if (value && !value->is_object()) {
        wrongKind(key, "a map", *value);
    }
    return value;
}

void requireMap(const Json& value, const char* record) {
    if (!value.is_object()) {
        throw RecordFormatError(std::string(record) + " needs a map, not " + value.dump());
    }
}

Json valueOf(const std::optional<qint64>& value) {
    return value ? Json(*value) : Json();
}

Json valueOf(const std::optional<QString>& value) {
    return value ? Json(value->toStdString()) : Json();
}

std::optional<QDateTime> serverDateTime(const QString& text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) {
        time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return time.isValid() ? std::optional<QDateTime>(time) : std::nullopt;
}

} // namespace app::records
