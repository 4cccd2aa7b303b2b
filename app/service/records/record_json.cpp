/*
 * Converts between JSON maps and the typed values of records. The optional readers find the key,
 * check its kind and throw RecordFormatError on a mismatch; the required readers build on them and
 * also throw when nothing was found. Date-time texts are split into fields, then shifted to UTC if
 * they carry a zone, and the writers turn such values back into text. Flags, raw values and
 * serverDateTime are the lenient cases, which don't report a wrong kind through RecordFormatError.
 */
#include "app/service/records/record_json.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <limits>

namespace app::records {

namespace {

// Returns a pointer into the map, valid only while the map lives unchanged.
const Json* presentAt(const Json& map, const char* key) {
    const auto found = map.find(key);
    return found == map.end() || found->is_null() ? nullptr : &*found;
}

[[noreturn]] void wrongKind(const char* key, const char* expected, const Json& value) {
    throw RecordFormatError(std::string("\"") + key + "\" is not " + expected + ": " + value.dump());
}

[[noreturn]] void missingKey(const char* key) {
    throw RecordFormatError(std::string("\"") + key + "\" is missing");
}

} // namespace

qint64 requiredIntAt(const Json& map, const char* key) {
    // A value of the wrong kind has already thrown inside intAt, so an empty result can only mean
    // missing or null.
    const std::optional<qint64> value = intAt(map, key);
    if (!value) {
        missingKey(key);
    }
    return *value;
}

QString requiredTextAt(const Json& map, const char* key) {
    // An empty text counts as present and passes.
    std::optional<QString> value = textAt(map, key);
    if (!value) {
        missingKey(key);
    }
    return std::move(*value);
}

Json rawAt(const Json& map, const char* key) {
    const auto found = map.find(key);
    return found == map.end() ? Json() : *found;
}

std::optional<Money> amountAt(const Json& map, const char* key) {
    const Json* value = presentAt(map, key);
    if (!value) {
        return std::nullopt;
    }
    // The dereference holds because the key is known to be present: intAt then either returns a
    // number or throws. 1050 becomes the amount 10.50.
    return Money::fromHundredths(*intAt(map, key));
}

Money requiredAmountAt(const Json& map, const char* key) {
    const std::optional<Money> value = amountAt(map, key);
    if (!value) {
        missingKey(key);
    }
    return *value;
}

std::vector<QString> textsAt(const Json& map, const char* key) {
    std::vector<QString> texts;
    if (const Json* list = listAt(map, key)) {
        texts.reserve(list->size());
        for (const Json& element : *list) {
            // A null element fails as well, and the error shows the whole list.
            if (!element.is_string()) {
                wrongKind(key, "a list of texts", *list);
            }
            texts.push_back(QString::fromStdString(element.get<std::string>()));
        }
    }
    return texts;
}

// The pattern checks only the shape of the text; QDate and QTime then decide whether the fields
// exist, so 2024-02-30 or 25:00 gives nothing. A group that didn't match reads as 0, which makes a
// date alone midnight.
std::optional<DateTimeParts> DateTimeParts::read(const QString& text) {
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,6}))?)?)?\s?(Z|z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    DateTimeParts parts;
    parts.date = QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // Padding on the right gives the digits their place value: ".5" becomes 500000, so 500 ms and
    // 0 microseconds, while ".123456" splits into 123 ms and 456 microseconds.
    const int micros = match.captured(7).leftJustified(6, QLatin1Char('0')).toInt();
    parts.time = QTime(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), micros / 1000);
    parts.microseconds = micros % 1000;
    if (!parts.date.isValid() || !parts.time.isValid()) {
        return std::nullopt;
    }
    const QString zone = match.captured(8);
    if (!zone.isEmpty()) {
        qint64 offset = 0;
        if (zone.compare(QLatin1String("z"), Qt::CaseInsensitive) != 0) {
            // Without the colon, the forms of an offset share the same positions: "-03:30" becomes
            // "-0330", thus -(3 * 3600 + 30 * 60) = -12600 seconds. "+02" has no minute digits,
            // and the empty text reads as 0.
            const QString digits = QString(zone).remove(QLatin1Char(':'));
            offset = (digits.mid(1, 2).toInt() * 3600 + digits.mid(3, 2).toInt() * 60) *
                     (digits.startsWith(QLatin1Char('-')) ? -1 : 1);
        }
        parts.offsetSeconds = offset;
    }
    return parts;
}

std::optional<WrittenDateTime> WrittenDateTime::parse(const QString& text) {
    const std::optional<DateTimeParts> parts = DateTimeParts::read(text);
    if (!parts) {
        return std::nullopt;
    }
    WrittenDateTime value;
    value.microseconds = parts->microseconds;
    value.utc = parts->offsetSeconds.has_value();
    // Subtracting the offset leads to UTC: 2024-05-01T01:30+02:00 becomes 2024-04-30T23:30.
    // Without a zone nothing is shifted and the fields stay as written; only the utc flag tells
    // the two cases apart.
    value.time = QDateTime(parts->date, parts->time, QTimeZone::utc()).addSecs(-parts->offsetSeconds.value_or(0));
    return value;
}

QString WrittenDateTime::text() const {
    QString written = time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (microseconds != 0) {
        // Zero padding keeps the place value: 3 ms and 45 microseconds are written as ".003045".
        written += QStringLiteral("%1").arg(microseconds, 3, 10, QLatin1Char('0'));
    }
    if (utc) {
        written += QLatin1Char('Z');
    }
    return written;
}

// Drops the fraction and the zone mark, so a time sent with an offset appears in UTC.
QString WrittenDateTime::shown() const {
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime WrittenDateTime::dateTime() const {
    // Zone-less fields are rebuilt as local time, not converted, so the clock reading stays the
    // same. The microseconds are lost here.
    return utc ? time : QDateTime(time.date(), time.time());
}

std::optional<WrittenDateTime> dateTimeAt(const Json& map, const char* key) {
    const std::optional<QString> text = textAt(map, key);
    if (!text) {
        return std::nullopt;
    }
    std::optional<WrittenDateTime> value = WrittenDateTime::parse(*text);
    if (!value) {
        // The key is present at this point, since textAt returned a text; an empty text also ends
        // here.
        wrongKind(key, "a date-time", *presentAt(map, key));
    }
    return value;
}

WrittenDateTime requiredDateTimeAt(const Json& map, const char* key) {
    std::optional<WrittenDateTime> value = dateTimeAt(map, key);
    if (!value) {
        missingKey(key);
    }
    return *value;
}

// Floating-point numbers fail even when whole, such as 5.0; negative integers pass.
std::optional<qint64> intAt(const Json& map, const char* key) {
    const Json* value = presentAt(map, key);
    if (!value) {
        return std::nullopt;
    }
    // An integer beyond the signed range would wrap; it is no value of the record either.
    if (!value->is_number_integer() || (value->is_number_unsigned() && value->get<quint64>() > static_cast<quint64>(std::numeric_limits<qint64>::max()))) {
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
        // The entire text must be a number in the 64-bit range: "12" gives 12, while "12a" and ""
        // fail.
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
    // Other kinds count as false instead of failing: true, "1" and 1.0 are all not set.
    return value && value->is_number_integer() && value->get<qint64>() == 1;
}

// The list stays owned by the map, so the pointer must not outlive it.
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

// The record name serves only the error text.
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

Json valueOf(const std::optional<Money>& value) {
    return value ? value->toWire() : Json();
}

Json valueOf(Money value) {
    return value.toWire();
}

Json valueOf(const std::optional<WrittenDateTime>& value) {
    return value ? valueOf(*value) : Json();
}

// Writes the normalized form, not the received one: a text read with "+02:00" goes out as the same
// instant with "Z".
Json valueOf(const WrittenDateTime& value) {
    return value.text().toStdString();
}

Json valueOf(const std::vector<QString>& texts) {
    // Starting from an array makes an empty vector [] and not null.
    Json list = Json::array();
    for (const QString& text : texts) {
        list.push_back(text.toStdString());
    }
    return list;
}

std::optional<QDateTime> serverDateTime(const QString& text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // The blank-separated form is tried only after ISO 8601 has failed. An unreadable text gives
    // nothing here, where dateTimeAt would throw.
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) {
        time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return time.isValid() ? std::optional<QDateTime>(time) : std::nullopt;
}

} // namespace app::records
