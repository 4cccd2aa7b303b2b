#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace app {

// One mention of the chat input: the range of "@" and the name in the input's text, in UTF-16 code
// units, and the member it names.
struct AtMention {
    int start = 0;
    int end = 0;
    QString userId;
    QString name;
};

// A mention message's wire text: "text" holds the typed text with the mentions cut out, the segments joined
// by "~`"; "userList" one compact JSON object {"index", "userId", "name"} per mention, joined by "~", where
// "index" counts the segments written before the mention.
struct MentionText {
    QString text;
    QString userList;
};

// Builds the wire text from the input's text and its mentions in order. A segment is written only where text
// lies before a mention; the text after the last mention is always the last segment (possibly empty).
// Peers find themselves by searching the raw list for "userId":"<id>", so the objects carry no blanks and
// the values are texts; a "~" in a name is written as a JSON escape so that it cannot split the list.
[[nodiscard]] MentionText encodeMentionText(const QString& text, const std::vector<AtMention>& mentions);

// One entry of a received "userList".
struct MentionEntry {
    QString index;
    QString userId;
    std::optional<QString> name;
    // "index" was written as text, as every client writes it (a number is read as its text too).
    bool indexIsText = true;
};

struct MentionSegments {
    QStringList segments;
    std::vector<MentionEntry> entries;
    // Where the first entry that is not a JSON object stood (an empty entry stands for nothing and does
    // not count): the number of entries read before it; none when every entry was read.
    std::optional<std::size_t> unreadableAt;
};

// Splits a mention message's "text" at "~`" and its "userList" at "~". An entry that is not a JSON object
// is skipped with one log line that names its position only.
[[nodiscard]] MentionSegments readMentionText(const QString& text, const QString& userList);

} // namespace app
