/*
 * Turns chat input with "@" ranges into the two strings of a mention message, and a received pair
 * back into readable text. Encoding cuts the mentions out and notes for each how many segments
 * stand before it. Reading splits both strings again, and the display step puts names back at
 * those counts, asking a callback for each name.
 */
#include "app/ui_kit/mention_text.h"

#include "app/core/file_utils.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

const QString kSegmentSeparator = QStringLiteral("~`");
const QString kEntrySeparator = QStringLiteral("~");

// Numbers and texts alike as text; anything else is absent.
std::optional<QString> textOrNumber(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) {
        return std::nullopt;
    }
    if (found->is_string()) {
        return QString::fromStdString(found->get<std::string>());
    }
    if (found->is_number_integer()) {
        return QString::number(found->get<qint64>());
    }
    return std::nullopt;
}

} // namespace

MentionText encodeMentionText(const QString& text, const std::vector<AtMention>& mentions) {
    QStringList segments;
    QStringList entries;
    int position = 0;
    int index = 0;
    for (const AtMention& mention : mentions) {
        // Clamping to the range from position to the text's end keeps an overlapping or overlong
        // mention from repeating text or giving a negative length.
        const int start = std::clamp(mention.start, position, int(text.size()));
        // For "hi @Bob@Al ok" with ranges 3 to 7 and 7 to 10, "hi " is written and both mentions
        // get index 1; the text becomes "hi ~` ok".
        if (start != position) {
            segments << text.mid(position, start - position);
            ++index;
        }
        // ordered_json keeps the insertion order, so the keys come out as index, userId, name.
        Json entry = Json::object();
        entry["index"] = std::to_string(index);
        entry["userId"] = mention.userId.toStdString();
        entry["name"] = mention.name.toStdString();
        QString compact = QString::fromStdString(entry.dump(-1, ' ', false, Json::error_handler_t::replace));
        // Inside a JSON text "~" can only stand in a string value, where the escape reads back the same.
        compact.replace(kEntrySeparator, QStringLiteral("\\u007e"));
        entries << compact;
        position = std::clamp(mention.end, start, int(text.size()));
    }
    segments << text.mid(position);
    return {segments.join(kSegmentSeparator), entries.join(kEntrySeparator)};
}

MentionSegments readMentionText(const QString& text, const QString& userList) {
    MentionSegments result;
    result.segments = text.split(kSegmentSeparator);
    // Splitting an empty string would give one empty entry, which would then be logged as
    // unreadable.
    if (userList.isEmpty()) {
        return result;
    }
    const QStringList entries = userList.split(kEntrySeparator);
    for (int position = 0; position < entries.size(); ++position) {
        // With exceptions off, malformed JSON gives a discarded value, which fails is_object like
        // any valid non-object.
        const Json entry = Json::parse(entries[position].toStdString(), nullptr, false);
        if (!entry.is_object()) {
            FileUtils::writeToLogFile(QStringLiteral("mention entry %1 is not a JSON object").arg(position));
            if (!entries[position].isEmpty() && !result.unreadableAt) {
                result.unreadableAt = result.entries.size();
            }
            continue;
        }
        const auto index = entry.find("index");
        result.entries.push_back({textOrNumber(entry, "index").value_or(QString()),
                                  textOrNumber(entry, "userId").value_or(QString()),
                                  textOrNumber(entry, "name"), index != entry.end() && index->is_string()});
    }
    return result;
}

QString mentionDisplayText(const MentionSegments& read, const MentionNameOf& nameOf) {
    QString out;
    const auto count = read.segments.size();
    // One pass more than there are segments, so that entries whose index equals the segment count
    // are still shown.
    for (qsizetype i = 0; i <= count; ++i) {
        const QString index = QString::number(i);
        bool any = false;
        for (const MentionEntry& entry : read.entries) {
            if (entry.index == index) {
                any = true;
                out += QLatin1Char('@') + nameOf(entry);
            }
        }
        if (any) {
            out += QLatin1Char(' ');
        }
        if (i < count) {
            out += read.segments.at(i);
        }
    }
    return out;
}

QString mentionDisplayName(const MentionEntry& entry, const std::optional<FriendList>& contact) {
    if (contact) {
        return contact->friendRemark ? *contact->friendRemark : contact->nickName.value_or(QString());
    }
    return entry.name.value_or(QString());
}

} // namespace app
