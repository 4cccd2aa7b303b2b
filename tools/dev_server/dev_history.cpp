/*
 * Builds one message list in memory, sorted by time token, from the seeded histories and answers
 * signed-in callers from it with conversation summaries, history pages and unread counts. Copies
 * the client saves join the same list, and a read receipt among them moves a per-reader read point
 * that decides what counts as read. The handlers and the functions put behind m_historyWriter and
 * m_historyReader hold the list through a shared pointer, so it outlives the install call. Binary
 * searches and paging rely on the sort order, so an insertion must keep or restore it.
 */
#include "tools/dev_server/dev_world.h"

#include <QDateTime>

#include <algorithm>
#include <map>
#include <memory>

namespace devserver {

namespace {

using fakes::ApiAnswer;
using fakes::ApiRequest;

// One entry of the shared list. Filtering, sorting and read state work on the named members; the
// other keys of a message travel unread in fields.
struct SeededMessage {
    std::string channel;
    qint64 from = 0;
    // Counted in ten-millionths of a second, so one minute is 600,000,000.
    qint64 timeToken = 0;
    std::string text;
    // The kind ("text" unless the seed names another) and further keys of the server copy.
    std::string kind = "text";
    Json fields = Json::object();
};

// A value that is not a JSON integer reads as 0: null, text and fractions alike. Lookups below
// pass Json() as their default and so get 0 for a missing key.
qint64 number(const Json& value) {
    return value.is_number_integer() ? value.get<qint64>() : 0;
}

// The kinds that only carry a command: never unread.
bool isControlKind(const std::string& kind) {
    // Used for the unread count of the summaries only; is_read in an entry does not depend on the
    // kind.
    return kind == "extension" || kind == "delete" || kind == "edit" || kind == "handleTransaction";
}

// The smaller id goes first, so both sides reach the same channel: 10002 and 10001 give
// chdev_10001_10002 in either order.
std::string oneToOne(qint64 first, qint64 second) {
    return "chdev_" + std::to_string(std::min(first, second)) + "_" + std::to_string(std::max(first, second));
}

} // namespace

// Seeds and sorts the list first, then hands it to the writer, the reader and the routes. The
// method is const, yet it replaces the functions behind m_historyWriter and m_historyReader, so a
// second call points both at a new list. Handlers keep this, so the world must live as long as
// they can be called.
void DevWorld::installHistoryRoutes(fakes::FakeApiServer& server, const QString& origin) const {
    // Read once, so that all ages count back from the same moment. With a second reading, a
    // reply's computed token would no longer equal that of the message it answers.
    const qint64 now = historyNow();
    auto messages = std::make_shared<std::vector<SeededMessage>>();
    // A copy, so the generated entries appended below do not end up in m_history.
    Json seeded = m_history;
    for (const Json& media : mediaHistory(origin)) {
        seeded.push_back(media);
    }
    for (const Json& entry : messageWorkHistory(origin)) {
        seeded.push_back(entry);
    }
    for (const Json& entry : chatAreaHistory()) {
        seeded.push_back(entry);
    }
    for (const Json& entry : newerBodiesHistory(origin)) {
        seeded.push_back(entry);
    }
    for (const Json& entry : newerChatHistory()) {
        seeded.push_back(entry);
    }
    for (const Json& entry : olderMonthsHistory(origin)) {
        seeded.push_back(entry);
    }
    for (const Json& entry : seeded) {
        SeededMessage message;
        // A two-person seed names both ids in "between", a group seed its channel in "group". An
        // entry with neither is dropped without an error.
        if (const auto between = entry.find("between"); between != entry.end() && between->is_array() &&
                                                         between->size() == 2) {
            message.channel = oneToOne(number((*between)[0]), number((*between)[1]));
        } else if (entry.contains("group") && entry.at("group").is_string()) {
            message.channel = entry.at("group").get<std::string>();
        } else {
            continue;
        }
        message.from = number(entry.value("from", Json()));
        // An age of 30 minutes gives now - 30 * 60 * 10,000,000 = now - 18,000,000,000. A seed
        // without an age gets now itself.
        message.timeToken = now - number(entry.value("minutes_ago", Json())) * 60 * 10000000LL;
        // A message that a development opener names by its time token keeps the same one on every run.
        if (const auto fixed = entry.find("time_token"); fixed != entry.end() && fixed->is_number_integer()) {
            // Replaces the token worked out from minutes_ago, so the age of such a seed has no
            // effect.
            message.timeToken = fixed->get<qint64>();
        }
        // The default covers a missing key only: a text or m_type that is there with another type
        // makes value() throw.
        message.text = entry.value("text", std::string());
        message.kind = entry.value("m_type", std::string("text"));
        if (const auto fields = entry.find("fields"); fields != entry.end() && fields->is_object()) {
            message.fields = *fields;
        }
        // The answered message is named by its age. Both tokens come from the same now, so 100820
        // here matches the seed whose minutes_ago is 100820. The key is written after the seed's
        // fields were copied and so replaces a reply_time_token among them.
        if (const auto answered = entry.find("reply_to_minutes_ago"); answered != entry.end()) {
            message.fields["reply_time_token"] = std::to_string(now - number(*answered) * 60 * 10000000LL);
        }
        messages->push_back(std::move(message));
    }
    // Seeds of one minute share a token; stable, the seed's own history comes first among them, and a pin of
    // that minute names its message.
    std::stable_sort(messages->begin(), messages->end(), [](const SeededMessage& a, const SeededMessage& b) {
        return a.timeToken < b.timeToken;
    });

    *m_historyWriter = [messages](const std::string& channel, qint64 from, qint64 timeToken, const std::string& text) {
        // The kind stays "text" and fields stays empty; the channel is taken as the caller spells
        // it.
        SeededMessage message;
        message.channel = channel;
        message.from = from;
        message.timeToken = timeToken;
        message.text = text;
        // Texts of a burst come in order of their tokens: kept sorted without sorting the whole history.
        const auto place = std::upper_bound(messages->begin(), messages->end(), timeToken,
                                            [](qint64 token, const SeededMessage& m) { return token < m.timeToken; });
        // The upper bound lies behind equal tokens, so messages of one token keep their order of
        // arrival: a new 7 in 5, 7, 7, 9 goes in before the 9. This is the order a stable sort
        // would give.
        messages->insert(place, std::move(message));
    };

    // Per reader and channel: the newest time token the reader's receipts named. What others sent up to it
    // counts as read, as a server that is told of the reads counts.
    auto readUpTo = std::make_shared<std::map<std::pair<qint64, std::string>, qint64>>();
    // The flag is read through its pointer at each request, so a change takes effect at once.
    // While it is off the read point is 0, though receipts are still recorded and count as soon as
    // it is on.
    auto readFor = [readUpTo, lowers = m_readsLowerUnread](qint64 reader, const std::string& channel) {
        if (!*lowers) {
            return qint64(0);
        }
        // Looked up with find, as [] would add an entry for each channel merely asked about.
        const auto found = readUpTo->find({reader, channel});
        return found == readUpTo->end() ? qint64(0) : found->second;
    };
    // One message in the server copy's form, read or not for the caller.
    auto entryOf = [this, origin](const SeededMessage& message, bool mine, qint64 readPoint) {
        // A sender without an account is allowed for: uuid, nick_name and avatar then go out
        // empty.
        const Account* sender = account(message.from);
        // The token goes out as text. is_read is 2 for the caller's own messages and for those at
        // or below the read point, otherwise 1: with a read point of 700, a message of 700 is read
        // and one of 701 is not.
        Json entry{{"time_token", std::to_string(message.timeToken)},
                   {"m_type", message.kind},
                   {"text", message.text},
                   {"channel", message.channel},
                   {"uuid", sender ? sender->record.value("userUUid", std::string()) : ""},
                   {"nick_name", sender ? sender->nickName().toStdString() : ""},
                   {"avatar", sender ? (QStringLiteral("https://") + origin + avatarPath(sender->userId)).toStdString()
                                     : ""},
                   {"is_read", mine || message.timeToken <= readPoint ? 2 : 1},
                   {"status", 1}};
        // Copied last, so a key in fields replaces the standard one of the same name.
        for (auto field = message.fields.begin(); field != message.fields.end(); ++field) {
            entry[field.key()] = field.value();
        }
        return entry;
    };

    *m_historyReader = [messages, entryOf](const std::string& channel,
                                           qint64 timeToken) -> std::optional<Json> {
        // Messages of several channels can share a token, so the search finds the start of that
        // run and the loop walks it until the channel fits too. The first match wins.
        const auto first =
            std::lower_bound(messages->begin(), messages->end(), timeToken,
                             [](const SeededMessage& m, qint64 token) { return m.timeToken < token; });
        for (auto it = first; it != messages->end() && it->timeToken == timeToken; ++it) {
            if (it->channel == channel) {
                // There is no caller here, so the entry is made as another person's message with
                // read point 0.
                return entryOf(*it, false, 0);
            }
        }
        return std::nullopt;
    };

    // The caller's conversations among the asked channels, as the API summarises them; what the others sent
    // after the caller's read point counts as unread.
    auto summaries = [this, messages, entryOf, readFor](const Account& caller, const ApiRequest& request,
                                                        bool latest) {
        const Json body = request.json();
        Json list = Json::array();
        // Here chat_channel_name is an array of channels; in the paging route below the same key
        // holds a single one.
        for (const Json& asked : body.value("chat_channel_name", Json::array())) {
            if (!asked.is_string()) {
                continue;
            }
            const std::string channel = asked.get<std::string>();
            Json entries = Json::array();
            qint64 unread = 0;
            qint64 last = 0;
            const qint64 readPoint = readFor(caller.userId, channel);
            // The whole list is walked for each asked channel. As it is sorted, the last match
            // leaves the newest token in last.
            for (const SeededMessage& message : *messages) {
                if (message.channel != channel) {
                    continue;
                }
                const bool mine = message.from == caller.userId;
                // A two-person channel names its members: chdev_10001_10002 contains "_10001" and
                // "_10002" but not "_10003", so 10003 collects no entries and the channel drops
                // out of the answer.
                if (channel.rfind("chdev_", 0) == 0 && channel.find("_" + std::to_string(caller.userId)) ==
                                                           std::string::npos) {
                    continue;
                }
                // The whole chain of || is the condition of the ?:, so a message adds 0 when it is
                // the caller's own, already read or a control kind, and 1 otherwise.
                unread += mine || message.timeToken <= readPoint || isControlKind(message.kind) ? 0 : 1;
                last = message.timeToken;
                entries.push_back(entryOf(message, mine, readPoint));
            }
            // A channel with nothing to show is left out of the list, not reported with zeros.
            if (entries.empty()) {
                continue;
            }
            Json summary{{"chat_channel_name", channel}, {"unread", unread}, {"last_send_msg_time", last},
                         {"is_at_msg_exist", false}};
            // Holds all messages of the channel, oldest first, and not just the newest. The unread
            // count route passes false and gets the summary without them.
            if (latest) {
                summary["latest_message"] = entries;
            }
            list.push_back(std::move(summary));
        }
        // One millisecond is 10,000 ten-millionths of a second, so this is in the same unit as the
        // time tokens.
        Json data{{"current_time", QDateTime::currentMSecsSinceEpoch() * 10000}, {"list", list}};
        // The key appears only when the request asked for it, and then with an empty list.
        if (body.contains("self_channel_name")) {
            data["self_list"] = Json::array();
        }
        return ApiAnswer::success(data);
    };
    // This path and the one without v2 give the same answer from the same function.
    onSignedIn(server, QStringLiteral("manage/chatfile/get/history/latest/one/message/v2"),
               [summaries](const Account& caller, const ApiRequest& request) {
                   return summaries(caller, request, true);
               });
    onSignedIn(server, QStringLiteral("manage/chatfile/get/history/latest/one/message"),
               [summaries](const Account& caller, const ApiRequest& request) {
                   return summaries(caller, request, true);
               });
    onSignedIn(server, QStringLiteral("manage/chatfile/get/history/latest/unread/count/v2"),
               [summaries](const Account& caller, const ApiRequest& request) {
                   return summaries(caller, request, false);
               });
    // A page of a conversation's history beyond a time token: older ones newest first ("down"), newer ones
    // oldest first ("up").
    onSignedIn(server, QStringLiteral("manage/chatfile/get/history/message/list/by/time"),
               [messages, entryOf, readFor](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   const std::string channel = body.value("chat_channel_name", std::string());
                   const qint64 readPoint = readFor(caller.userId, channel);
                   // A start_time that is missing or no integer reads as 0. With positive tokens
                   // "up" then begins at the oldest message and "down" finds nothing.
                   const qint64 start = number(body.value("start_time", Json()));
                   // A direction other than "up", or none, means "down".
                   const bool up = body.value("up_down", std::string()) == "up";
                   // Kept within 1 to 100: 500 gives 100, 0 gives 1 and a missing size gives 20. A
                   // size sent as text reads as 0 and so gives 1.
                   const qint64 size = std::clamp<qint64>(number(body.value("pageSize", Json(20))), 1, 100);
                   if (channel.rfind("chdev_", 0) == 0 &&
                       channel.find("_" + std::to_string(caller.userId)) == std::string::npos) {
                       // The same membership test as in the summaries, answered with an empty page
                       // and not with a failure.
                       return ApiAnswer::success(Json{{"list", Json::array()}});
                   }
                   std::vector<const SeededMessage*> page;
                   for (const SeededMessage& message : *messages) {
                       // Both comparisons are strict, so the message at start_time is not sent
                       // again when the client passes the last token it holds.
                       if (message.channel == channel && (up ? message.timeToken > start : message.timeToken < start)) {
                           // Points into the shared vector: an insertion can move the messages, so
                           // these pointers must not be kept beyond this request.
                           page.push_back(&message);
                       }
                   }
                   // Turned round before the page is cut. With tokens 1 to 5, start 5 and size 2,
                   // the matches 1, 2, 3, 4 become 4, 3, 2, 1 and the page is 4, 3; cut first, it
                   // would hold the two oldest.
                   if (!up) {
                       std::reverse(page.begin(), page.end());
                   }
                   Json list = Json::array();
                   for (const SeededMessage* message : page) {
                       if (static_cast<qint64>(list.size()) >= size) {
                           break;
                       }
                       list.push_back(entryOf(*message, message->from == caller.userId, readPoint));
                   }
                   return ApiAnswer::success(Json{{"list", list}});
               });
    // The client settings: poll every 5 s, polling on.
    onSignedIn(server, QStringLiteral("usercenter/user/config/get_config_by_code"),
               [](const Account&, const ApiRequest&) {
                   return ApiAnswer::success(Json{{"msg_polling_time", 5}, {"msg_open_on", 1},
                                                  {"max_friends", 5000}, {"max_group_members", 500}});
               });
    // The client's copies of what it sent join the history, so a later page or a second client shows them. A
    // read receipt among them moves the caller's read point of its conversation.
    onSignedIn(server, QStringLiteral("manage/chatfile/save/message"),
               [messages, readUpTo, reader = m_copyReader](const Account& caller, const ApiRequest& request) {
                   // The answer is a success on every path. A copy that cannot be read, or that
                   // lacks a channel or token, is just not stored.
                   const Json body = request.json();
                   // A field the client sent as null or as another kind (a money card's edit has a null
                   // "text") reads as none: value() would throw on it and end the server.
                   const auto textOf = [](const Json& object, const char* key, const char* absent = "") {
                       const auto found = object.find(key);
                       return found != object.end() && found->is_string() ? found->get<std::string>()
                                                                          : std::string(absent);
                   };
                   const std::string text = body.is_object() ? textOf(body, "text") : std::string();
                   // The reader turns the sent text into the copy's JSON. It is called only when
                   // one is set and the text is not empty, and it is reached through a pointer, so
                   // it may be set after the routes are installed.
                   const std::optional<Json> copy = *reader && !text.empty() ? (*reader)(text) : std::nullopt;
                   if (!copy || !copy->is_object()) {
                       return ApiAnswer::success();
                   }
                   SeededMessage message;
                   message.channel = textOf(*copy, "chatChannelName");
                   // The sender is the signed-in caller, whatever the copy itself says.
                   message.from = caller.userId;
                   const Json token = copy->value("timeToken", Json());
                   // Accepts the token as text or as an integer. Text that is no number turns into
                   // 0, which the check below treats as no token.
                   message.timeToken = token.is_string()
                                           ? QByteArray::fromStdString(token.get<std::string>()).toLongLong()
                                           : number(token);
                   message.text = textOf(*copy, "text");
                   message.kind = textOf(*copy, "mType", "text");
                   // These four keys already have members of their own; the others are kept under
                   // their names and come out again through entryOf.
                   for (auto it = copy->begin(); it != copy->end(); ++it) {
                       if (it.key() != "chatChannelName" && it.key() != "timeToken" && it.key() != "text" &&
                           it.key() != "mType") {
                           message.fields[it.key()] = it.value();
                       }
                   }
                   if (message.channel.empty() || message.timeToken == 0) {
                       return ApiAnswer::success();
                   }
                   // In a receipt fName carries the token up to which the caller has read, again
                   // as text or as an integer.
                   if (message.kind == "extension" && message.text == "read") {
                       const Json named = message.fields.value("fName", Json());
                       const qint64 upTo =
                           named.is_string()
                               ? QByteArray::fromStdString(named.get<std::string>()).toLongLong()
                               : number(named);
                       // The first receipt of a channel starts from 0. The maximum keeps a late
                       // receipt from moving the point back: at 900, a receipt for 700 leaves 900.
                       qint64& point = (*readUpTo)[{caller.userId, message.channel}];
                       point = std::max(point, upTo);
                   }
                   // A receipt is stored like other messages; its kind keeps it out of the unread
                   // count. Added at the end and sorted stably, a new message lands behind those
                   // with the same token.
                   messages->push_back(std::move(message));
                   std::stable_sort(messages->begin(), messages->end(),
                                    [](const SeededMessage& a, const SeededMessage& b) {
                                        return a.timeToken < b.timeToken;
                                    });
                   return ApiAnswer::success();
               });
}

} // namespace devserver
