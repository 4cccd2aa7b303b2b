#pragma once

#include "app/service/records/contact_records.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace app {

// One mention of the chat input: the range of "@" and the name in the input's text, in UTF-16 code
// units, and the member it names: his user id, his nickname (what the message carries) and, when the
// member picker inserted it, his contact record.
struct AtMention {
    int start = 0;
    int end = 0;
    QString userId;
    QString name;
    std::optional<FriendList> member;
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

// The readable text of a read mention message: for each part index from 0 to the number of parts, the
// entries of that index as "@" + nameOf(entry), one blank after them when there are any, then the part of
// that index (the last index has none).
using MentionNameOf = std::function<QString(const MentionEntry& entry)>;
[[nodiscard]] QString mentionDisplayText(const MentionSegments& read, const MentionNameOf& nameOf);

// The name a mention shows: a found contact's remark when he has one (an empty one too), else his
// nickname; without a contact the name the message carries, else nothing.
[[nodiscard]] QString mentionDisplayName(const MentionEntry& entry, const std::optional<FriendList>& contact);

} // namespace app
