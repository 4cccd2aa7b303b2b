/*
 * Converts values between QVariant and ordered JSON by switching on the stored type and calling
 * itself for the entries of containers. Reading a text adds a parsing step in front: the nesting
 * is measured while the parser runs, and the recursive conversion starts only once the whole text
 * has passed. The functions share no state, and the two directions are not exact mirrors: a date
 * or a URL comes back as a plain QString, a hash as a QVariantMap.
 */
#include "app/core/json_variant.h"

#include <QDateTime>
#include <QStringList>
#include <QUrl>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace app {

namespace {
using Json = nlohmann::ordered_json;

// Texts come from outside (the command line): a deeper nesting is refused before the recursive conversion.
constexpr int kDeepestJsonText = 1024;
} // namespace

// The stored type picks the case, not what the value could be converted to: the text "12" stays a
// text while the int 12 becomes a number.
Json jsonOfVariant(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return nullptr;
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return static_cast<std::int64_t>(value.toLongLong());
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Kept unsigned, since a value above 9223372036854775807 would turn negative in the signed
        // type.
        return static_cast<std::uint64_t>(value.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double: {
        const double number = value.toDouble();
        // JSON has no notation for NaN or infinity.
        return std::isfinite(number) ? Json(number) : Json(nullptr);
    }
    case QMetaType::QString:
        return value.toString().toStdString();
    case QMetaType::QByteArray:
        // Read as UTF-8 (a malformed byte becomes U+FFFD), so that dumping the value never throws.
        return QString::fromUtf8(value.toByteArray()).toStdString();
    case QMetaType::QStringList: {
        Json list = Json::array();
        for (const QString& text : value.toStringList()) {
            list.push_back(text.toStdString());
        }
        return list;
    }
    case QMetaType::QVariantList: {
        Json list = Json::array();
        for (const QVariant& entry : value.toList()) {
            list.push_back(jsonOfVariant(entry));
        }
        return list;
    }
    case QMetaType::QVariantMap: {
        Json map = Json::object();
        const QVariantMap entries = value.toMap();
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            // The ordered JSON type appends a new key at its end, so the order of this loop is the
            // order of the members in the dumped text.
            map[it.key().toStdString()] = jsonOfVariant(it.value());
        }
        return map;
    }
    case QMetaType::QVariantHash: {
        // A hash has no order of its own: sorted keys give the same text for the same content.
        const QVariantHash entries = value.toHash();
        QStringList keys = entries.keys();
        std::sort(keys.begin(), keys.end());
        Json map = Json::object();
        for (const QString& key : keys) {
            map[key.toStdString()] = jsonOfVariant(entries.value(key));
        }
        return map;
    }
    case QMetaType::QDateTime: {
        const QDateTime time = value.toDateTime();
        return time.isValid() ? Json(time.toString(Qt::ISODateWithMs).toStdString()) : Json(nullptr);
    }
    case QMetaType::QUrl:
        return value.toUrl().toString(QUrl::FullyEncoded).toStdString();
    default:
        break;
    }
    // Types without a case of their own go through QVariant's text conversion. A failed conversion
    // also gives an empty text, so both end as null here, whereas an empty QString was handled
    // above and stays "".
    const QString text = value.toString();
    return text.isEmpty() ? Json(nullptr) : Json(text.toStdString());
}

QVariant variantOfJson(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        // A valid QVariant that holds nullptr, so a caller can tell the text "null" from an
        // unreadable one, for which variantOfJsonText returns an invalid QVariant.
        return QVariant::fromValue(nullptr);
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return static_cast<qlonglong>(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
        // The parser reads every non-negative whole number as unsigned; most fit the signed type callers
        // read.
        const std::uint64_t number = value.get<std::uint64_t>();
        // 5 is parsed as unsigned and leaves as qlonglong 5; 9223372036854775808, one above the
        // signed maximum, stays a qulonglong.
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<qlonglong>::max())) {
            return static_cast<qlonglong>(number);
        }
        return static_cast<qulonglong>(number);
    }
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string&>());
    case Json::value_t::array: {
        QVariantList list;
        list.reserve(static_cast<qsizetype>(value.size()));
        for (const Json& entry : value) {
            list.append(variantOfJson(entry));
        }
        return list;
    }
    case Json::value_t::object: {
        QVariantMap map;
        for (const auto& [key, entry] : value.items()) {
            // QVariantMap sorts by key, so the member order of the document ends here:
            // {"b":1,"a":2} iterates as a, b.
            map.insert(QString::fromStdString(key), variantOfJson(entry));
        }
        return map;
    }
    case Json::value_t::binary: {
        const auto& bytes = value.get_binary();
        // The constructor copies the bytes, so the result does not depend on the lifetime of the
        // JSON value.
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
    case Json::value_t::discarded:
        break;
    }
    return {};
}

QVariant variantOfJsonText(const QString& text) {
    bool tooDeep = false;
    const Json parsed = Json::parse(
        text.toStdString(),
        [&tooDeep](int depth, Json::parse_event_t /*event*/, Json& /*value*/) {
            // Once raised, the flag stays up and each later event is refused as well, so the rest
            // of an over-deep text is not kept. The final false argument turns exceptions off:
            // malformed text yields a discarded value instead.
            tooDeep = tooDeep || depth > kDeepestJsonText;
            return !tooDeep;
        },
        false);
    // The flag is tested beside is_discarded() because refusing an inner value does not by itself
    // mark the whole document as discarded.
    return parsed.is_discarded() || tooDeep ? QVariant() : variantOfJson(parsed);
}

} // namespace app
