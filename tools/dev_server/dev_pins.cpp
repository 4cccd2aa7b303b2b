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

void DevWorld::installPinRoutes(fakes::FakeApiServer& server, const QString& origin) const {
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
    // The texts of the seeded messages, for the pin records.
    auto texts = std::make_shared<std::map<qint64, Json>>();
    const auto remember = [&](const Json& entry) {
        const qint64 token = historyNow() - tokenOf(entry.value("minutes_ago", Json())) * kTokensPerMinute;
        (*texts)[token] = entry;
    };
    for (const Json& entry : m_history) {
        remember(entry);
    }
    for (const Json& entry : messageWorkHistory(origin)) {
        remember(entry);
    }
    for (const Json& entry : newerChatHistory()) {
        remember(entry);
    }
    const auto mine = [](const Account& caller, const std::string& channel) {
        return channel.rfind("chdev_", 0) != 0 || channel.find("_" + std::to_string(caller.userId)) != std::string::npos;
    };

    onSignedIn(server, QStringLiteral("manage/chatfile/top_message_list"),
               [this, pins, texts, origin, mine](const Account& caller, const ApiRequest& request) {
                   const std::string channel = request.json().value("chat_channel_name", std::string());
                   Json list = Json::array();
                   if (mine(caller, channel)) {
                       for (const Pin& pin : (*pins)[channel]) {
                           const auto found = texts->find(pin.timeToken);
                           const Json seed = found == texts->end() ? Json::object() : found->second;
                           const Account* sender = account(tokenOf(seed.value("from", Json())));
                           Json entry{{"id", pin.timeToken % 100000},
                                      {"time_token", pin.timeToken},
                                      {"chat_channel_name", channel},
                                      {"channel", ""},
                                      {"nick_name", sender ? sender->nickName().toStdString() : "Someone"},
                                      {"uuid", sender ? sender->record.value("userUUid", std::string()) : ""},
                                      {"avatar", sender ? (QStringLiteral("https://") + origin +
                                                           avatarPath(sender->userId))
                                                              .toStdString()
                                                        : ""},
                                      {"text", seed.value("text", std::string())},
                                      {"m_type", seed.value("m_type", std::string("text"))},
                                      {"is_read", 1},
                                      {"chat_type", 1},
                                      {"status", 1},
                                      {"top_user_id", pin.by}};
                           if (const auto fields = seed.find("fields"); fields != seed.end() && fields->is_object()) {
                               for (auto field = fields->begin(); field != fields->end(); ++field) {
                                   entry[field.key()] = field.value();
                               }
                           }
                           list.push_back(std::move(entry));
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
