#include "app/history/preview/pc_preview_data.h"

#include <QJsonDocument>

#include <cmath>

namespace app {

namespace {

bool isNumber(const QVariant& value) {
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
std::optional<int> integerAt(const QVariantMap& map, const char* key) {
    const QVariant value = map.value(QLatin1String(key));
    if (!isNumber(value)) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    if (std::floor(number) != number || std::abs(number) > 1e9) {
        return std::nullopt;
    }
    return static_cast<int>(number);
}

std::optional<bool> boolAt(const QVariantMap& map, const char* key) {
    const QVariant value = map.value(QLatin1String(key));
    if (value.typeId() != QMetaType::Bool) {
        return std::nullopt;
    }
    return value.toBool();
}

std::optional<QString> textAt(const QVariantMap& map, const char* key) {
    const QVariant value = map.value(QLatin1String(key));
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString();
}

} // namespace

PcPreviewData PcPreviewData::forMap(const QVariantMap& map) {
    PcPreviewData data;
    if (const std::optional<int> sent = integerAt(map, "sendType"); sent && *sent >= 0 && *sent <= 6) {
        data.sendType = sent;
    }
    data.url = textAt(map, "url").value_or(QString());
    data.placeholder = textAt(map, "placeholder").value_or(QString());
    data.type = integerAt(map, "type").value_or(0);
    data.isLocal = boolAt(map, "isLocal").value_or(false);
    data.burning = boolAt(map, "burning").value_or(false);
    data.next = boolAt(map, "next").value_or(false);
    data.previous = boolAt(map, "previous").value_or(false);
    data.index = integerAt(map, "index");
    data.showPublisher = boolAt(map, "showPublisher");
    data.avatar = textAt(map, "avatar");
    data.name = textAt(map, "name");
    data.time = textAt(map, "time");
    data.popLocateStr = textAt(map, "popLocateStr");
    data.copyStr = textAt(map, "copyStr");
    data.popSaveToOtherStr = textAt(map, "popSaveToOtherStr");
    data.deleteStr = textAt(map, "deleteStr");
    return data;
}

PcPreviewData PcPreviewData::forJson(const nlohmann::ordered_json& map) {
    if (!map.is_object()) {
        return forMap({});
    }
    return forMap(QJsonDocument::fromJson(QByteArray::fromStdString(map.dump())).toVariant().toMap());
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
