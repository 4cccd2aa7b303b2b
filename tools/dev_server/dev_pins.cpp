// The pins of the development world and the messages that show replies, pins and mentions: three pins in
// the signed-in account's one-to-one conversation, a reply to a text and one to a picture, unread mentions
// in the group; pins, unpins and deletions are answered and kept for the run.
#include "tools/dev_server/dev_world.h"

#include <QDateTime>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace devserver {

namespace {

using fakes::ApiAnswer;
using fakes::ApiRequest;

constexpr qint64 kTokensPerMinute = 60 * 10000000LL;
// The messages of the one-to-one conversation of 10001 and 10002 that start pinned, by age in minutes.
constexpr qint64 kPinnedAges[] = {42, 12, 11};

qint64 tokenOf(const Json& value) {
    if (value.is_number_integer()) {
        return value.get<qint64>();
    }
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>()).toLongLong();
    }
    return 0;
}

// 2 for a group, 3 for a service account, 1 for a one-to-one conversation.
int chatTypeOf(const std::string& channel) {
    if (channel.rfind("chgp", 0) == 0) {
        return 2;
    }
    return channel.rfind("chsn", 0) == 0 ? 3 : 1;
}

// A pin record of a stored message (the history's form of it): the server names the content keys that the
// client's copies carry in its own spelling.
Json pinRecord(const std::string& channel, qint64 timeToken, qint64 pinnedBy, const Json& message) {
    static const std::pair<const char*, const char*> kPinNames[] = {{"path", "file_path"},
                                                                    {"size", "file_size"},
                                                                    {"fileName", "file_name"},
                                                                    {"timeLength", "time_length"},
                                                                    {"cardAvatar", "card_avatar"},
                                                                    {"fName", "f_name"},
                                                                    {"id", "card_id"},
                                                                    {"replyType", "reply_type"},
                                                                    {"replyTimeToken", "reply_time_token"},
                                                                    {"descriptionText", "description_text"}};
    Json record{{"id", timeToken % 100000},
                {"time_token", timeToken},
                {"chat_channel_name", channel},
                {"channel", ""},
                {"nick_name", message.value("nick_name", std::string())},
                {"uuid", message.value("uuid", std::string())},
                {"avatar", message.value("avatar", std::string())},
                {"is_read", 1},
                {"chat_type", chatTypeOf(channel)},
                {"status", 1},
                {"top_user_id", pinnedBy}};
    if (message.empty()) {
        return record;
    }
    const std::set<std::string> own{"id",   "time_token", "channel", "nick_name",
                                    "uuid", "avatar",     "is_read", "status"};
    for (auto field = message.begin(); field != message.end(); ++field) {
        if (own.count(field.key()) == 0) {
            record[field.key()] = field.value();
        }
    }
    for (const auto& [copyName, pinName] : kPinNames) {
        if (const auto value = message.find(copyName); value != message.end() && !record.contains(pinName)) {
            record[pinName] = *value;
        }
    }
    return record;
}

} // namespace

qint64 DevWorld::historyNow() {
    // Time tokens count 100 ns since the epoch; the messages are dated back from the server's start.
    static const qint64 now = QDateTime::currentMSecsSinceEpoch() * 10000;
    return now;
}

Json DevWorld::messageWorkHistory(const QString& origin) {
    // A picture body loads its address as it stands: unlike an avatar, a path alone reaches no server.
    const std::string sketch = (QStringLiteral("https://") + origin + avatarPath(10002)).toStdString();
    const Json mentionOfAda = "{\"index\":\"1\",\"userId\":\"10001\",\"name\":\"Ada Lovelace\"}";
    Json entries = Json::array();
    entries.push_back(Json{{"between", {10001, 10002}},
                           {"from", 10002},
                           {"minutes_ago", 9},
                           {"m_type", "image"},
                           {"text", Json{{"originUrl", sketch}, {"smallUrl", sketch}}.dump()},
                           {"fields", {{"file_path", sketch}}}});
    entries.push_back(Json{{"between", {10001, 10002}},
                           {"from", 10001},
                           {"minutes_ago", 8},
                           {"m_type", "reply"},
                           {"text", "Twelve is right, the last one closes the loop."},
                           {"reply_to_minutes_ago", 12},
                           {"fields", {{"reply_type", "text"}}}});
    entries.push_back(Json{{"between", {10001, 10002}},
                           {"from", 10001},
                           {"minutes_ago", 7},
                           {"m_type", "reply"},
                           {"text", "That picture is the front card."},
                           {"reply_to_minutes_ago", 9},
                           {"fields", {{"reply_type", "text"}}}});
    for (qint64 minutes : {4, 3, 2}) {
        entries.push_back(Json{{"group", "chgpdev501"},
                               {"from", minutes == 3 ? 10003 : 10002},
                               {"minutes_ago", minutes},
                               {"m_type", "@"},
                               {"text", "have a look ~`"},
                               {"fields", {{"userList", mentionOfAda}}}});
    }
    return entries;
}

void DevWorld::installPinRoutes(fakes::FakeApiServer& server, const QString&) const {
    // The pinned time tokens of each channel, newest pin first, with who pinned them.
    struct Pin {
        qint64 timeToken = 0;
        qint64 by = 0;
    };
    auto pins = std::make_shared<std::map<std::string, std::vector<Pin>>>();
    const std::string seeded = oneToOneChannel(10001, 10002).toStdString();
    for (qint64 age : kPinnedAges) {
        (*pins)[seeded].push_back(Pin{historyNow() - age * kTokensPerMinute, 10002});
    }
    for (const auto& [channel, ages] : newerChatPins()) {
        for (qint64 age : ages) {
            (*pins)[channel].push_back(Pin{historyNow() - age * kTokensPerMinute, 10001});
        }
    }
    const auto mine = [](const Account& caller, const std::string& channel) {
        return channel.rfind("chdev_", 0) != 0 || channel.find("_" + std::to_string(caller.userId)) != std::string::npos;
    };

    // Each pin names its message as the conversation holds it, seeded or sent during the run; a message the
    // conversation no longer holds leaves a record without a kind, text or sender.
    onSignedIn(server, QStringLiteral("manage/chatfile/top_message_list"),
               [pins, mine, stored = m_historyReader](const Account& caller, const ApiRequest& request) {
                   const std::string channel = request.json().value("chat_channel_name", std::string());
                   Json list = Json::array();
                   if (mine(caller, channel)) {
                       for (const Pin& pin : (*pins)[channel]) {
                           const std::optional<Json> message =
                               *stored ? (*stored)(channel, pin.timeToken) : std::nullopt;
                           list.push_back(
                               pinRecord(channel, pin.timeToken, pin.by, message.value_or(Json::object())));
                       }
                   }
                   return ApiAnswer::success(Json{{"pageNum", 0},
                                                  {"pageSize", request.json().value("pageSize", 100)},
                                                  {"total", static_cast<qint64>(list.size())},
                                                  {"list", list}});
               });
    onSignedIn(server, QStringLiteral("manage/chatfile/save/top_message"),
               [pins, mine](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   const std::string channel = body.value("chat_channel_name", std::string());
                   const qint64 token = tokenOf(body.value("time_token", Json()));
                   if (!mine(caller, channel) || token == 0) {
                       return ApiAnswer::failure(1, QStringLiteral("not your conversation"));
                   }
                   std::vector<Pin>& held = (*pins)[channel];
                   held.erase(std::remove_if(held.begin(), held.end(), [&](const Pin& p) { return p.timeToken == token; }),
                              held.end());
                   held.insert(held.begin(), Pin{token, caller.userId});
                   return ApiAnswer::success();
               });
    onSignedIn(server, QStringLiteral("manage/chatfile/cancel/top_message"),
               [pins, mine](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   const std::string channel = body.value("chat_channel_name", std::string());
                   const qint64 token = tokenOf(body.value("time_token", Json()));
                   if (!mine(caller, channel)) {
                       return ApiAnswer::failure(1, QStringLiteral("not your conversation"));
                   }
                   std::vector<Pin>& held = (*pins)[channel];
                   held.erase(std::remove_if(held.begin(), held.end(), [&](const Pin& p) { return p.timeToken == token; }),
                              held.end());
                   return ApiAnswer::success();
               });
    // Deletions are accepted; the deleted pins go with them.
    onSignedIn(server, QStringLiteral("manage/chatfile/delete/message"),
               [pins, mine](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   const std::string channel = body.value("chat_channel_name", std::string());
                   if (!mine(caller, channel)) {
                       return ApiAnswer::failure(1, QStringLiteral("not your conversation"));
                   }
                   std::set<qint64> gone;
                   for (const Json& value : body.value("time_token_list", Json::array())) {
                       gone.insert(tokenOf(value));
                   }
                   gone.insert(tokenOf(body.value("time_token", Json())));
                   std::vector<Pin>& held = (*pins)[channel];
                   held.erase(std::remove_if(held.begin(), held.end(), [&](const Pin& p) { return gone.count(p.timeToken) > 0; }),
                              held.end());
                   return ApiAnswer::success();
               });
}

} // namespace devserver
