#pragma once

#include <QString>
#include <QVariant>

#include <nlohmann/json.hpp>

namespace app {

// The one crossing between Qt's QVariant (route arguments, window calls, widget data) and the app's JSON
// type. Whole numbers stay whole and exact (qlonglong, or qulonglong above its range), reals stay reals.

// A map becomes an object in the map's own (sorted) key order, a hash one in sorted key order, a list or
// a list of texts an array. A QByteArray becomes its UTF-8 text, a QDateTime its ISO 8601 text with
// milliseconds, a QUrl its encoded text; an invalid value, a null, a real that is not finite and a value
// with no text form (a record held by value) become null, and any other value its text.
[[nodiscard]] nlohmann::ordered_json jsonOfVariant(const QVariant& value);

// An object becomes a QVariantMap, an array a QVariantList, a null a QVariant holding nullptr; a whole
// number is a qlonglong (a qulonglong beyond it), a real a double, a text a QString.
[[nodiscard]] QVariant variantOfJson(const nlohmann::ordered_json& value);

// The JSON text read by variantOfJson; an invalid QVariant when the text is no JSON or nests deeper than
// 1024 levels.
[[nodiscard]] QVariant variantOfJsonText(const QString& text);

} // namespace app
