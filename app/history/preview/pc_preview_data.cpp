/*
 * Turns a preview item into a variant map and back. On reading, each value must have the expected
 * type or it counts as missing; forMap then gives plain fields a default and leaves optional ones
 * empty. toMap writes an optional field only when it holds a value, so a missing one is still
 * missing after a round trip.
 */
#include "app/history/preview/pc_preview_data.h"

#include "app/core/json_variant.h"

#include <cmath>

namespace app {

namespace {

// Checks the stored type instead of asking whether it converts, since QVariant would also turn the
// text "5" or a bool into a number.
bool previewIsNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// A whole number of the map; a fraction or any other type is none.
std::optional<int> previewIntegerAt(const QVariantMap& map, const char* key) {
    const QVariant value = map.value(QLatin1String(key));
    if (!previewIsNumber(value)) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    // 3.0 passes as 3, while 3.5 differs from its floor and gives none. The limit of 1e9 keeps the
    // cast within int, where a larger double would be undefined behaviour; it also stops infinity,
    // and NaN fails the first test because it never equals itself.
    if (std::floor(number) != number || std::abs(number) > 1e9) {
        return std::nullopt;
    }
    return static_cast<int>(number);
}

// No conversion here either: a 1 or the text "true" gives none.
std::optional<bool> previewBoolAt(const QVariantMap& map, const char* key) {
    const QVariant value = map.value(QLatin1String(key));
    if (value.typeId() != QMetaType::Bool) {
        return std::nullopt;
    }
    return value.toBool();
}

std::optional<QString> previewTextAt(const QVariantMap& map, const char* key) {
    const QVariant value = map.value(QLatin1String(key));
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString();
}

} // namespace

PcPreviewData PcPreviewData::forMap(const QVariantMap& map) {
    PcPreviewData data;
    // Both ends count: 0 and 6 are kept, while -1 or 7 leaves sendType unset, as if the key were
    // missing.
    if (const std::optional<int> sent = previewIntegerAt(map, "sendType"); sent && *sent >= 0 && *sent <= 6) {
        data.sendType = sent;
    }
    data.url = previewTextAt(map, "url").value_or(QString());
    data.placeholder = previewTextAt(map, "placeholder").value_or(QString());
    data.type = previewIntegerAt(map, "type").value_or(0);
    data.isLocal = previewBoolAt(map, "isLocal").value_or(false);
    data.burning = previewBoolAt(map, "burning").value_or(false);
    data.next = previewBoolAt(map, "next").value_or(false);
    data.previous = previewBoolAt(map, "previous").value_or(false);
    // Stays optional, unlike type above, so a missing index can be told from index 0.
    data.index = previewIntegerAt(map, "index");
    data.showPublisher = previewBoolAt(map, "showPublisher");
    data.avatar = previewTextAt(map, "avatar");
    data.name = previewTextAt(map, "name");
    data.time = previewTextAt(map, "time");
    data.popLocateStr = previewTextAt(map, "popLocateStr");
    data.copyStr = previewTextAt(map, "copyStr");
    data.popSaveToOtherStr = previewTextAt(map, "popSaveToOtherStr");
    data.deleteStr = previewTextAt(map, "deleteStr");
    return data;
}

PcPreviewData PcPreviewData::forJson(const nlohmann::ordered_json& map) {
    if (!map.is_object()) {
        // An array, a null or a bare value gives the same defaults as an empty map.
        return forMap({});
    }
    return forMap(variantOfJson(map).toMap());
}

QVariantMap PcPreviewData::toMap() const {
    QVariantMap map;
    if (sendType) {
        map.insert(QStringLiteral("sendType"), *sendType);
    }
    map.insert(QStringLiteral("url"), url);
    map.insert(QStringLiteral("placeholder"), placeholder);
    map.insert(QStringLiteral("type"), type);
    map.insert(QStringLiteral("isLocal"), isLocal);
    map.insert(QStringLiteral("burning"), burning);
    map.insert(QStringLiteral("next"), next);
    map.insert(QStringLiteral("previous"), previous);
    if (index) {
        map.insert(QStringLiteral("index"), *index);
    }
    if (showPublisher) {
        map.insert(QStringLiteral("showPublisher"), *showPublisher);
    }
    // Tests for presence, not content: an empty string is still written and comes back from forMap
    // as a set value.
    const auto text = [&map](const char* key, const std::optional<QString>& value) {
        if (value) {
            map.insert(QLatin1String(key), *value);
        }
    };
    text("avatar", avatar);
    text("name", name);
    text("time", time);
    text("popLocateStr", popLocateStr);
    text("copyStr", copyStr);
    text("popSaveToOtherStr", popSaveToOtherStr);
    text("deleteStr", deleteStr);
    return map;
}

} // namespace app
