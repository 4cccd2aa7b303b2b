// The notification pages' operations: the push options with their save (refused while
// MURVEL_DEV_REFUSE_PUSH_SAVE=1 is set), the notification centre's groups with a request of every known
// kind, one of a kind the client does not know and a group without requests, the decision on a request,
// which removes it, and an unread count that grows by one every 20 s while the server runs.
#include "tools/dev_server/dev_world.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <map>

namespace devserver {

namespace {
using fakes::ApiAnswer;
using fakes::ApiRequest;

constexpr int kUnreadGrowthSeconds = 20;

// One instance serves all the notification routes and lives in memory only, so saved options and
// decided requests are back at their seeds after a restart.
struct NoticeState {
    // The display-details option of each account: 1 on, 2 off.
    std::map<qint64, int> displayDetail;
    // The groups of each account, made at its first request.
    std::map<qint64, Json> groups;
    // Started once when the routes are installed, so the unread count grows alike for each
    // account, whenever it first asks.
    QElapsedTimer running;
};

std::string noticePicture(const QString& origin, qint64 userId)
{
    return (QStringLiteral("https://") + origin + avatarPath(userId)).toStdString();
}

// Gives UTC as ISO text. The time is worked out when the seeds are made and stays fixed
// afterwards.
std::string createdMinutesAgo(int minutes)
{
    return QDateTime::currentDateTimeUtc().addSecs(-60LL * minutes).toString(Qt::ISODate).toStdString();
}

// The kind fills both message_templte and group_id, so a request points to its group by kind and
// not by the id that group() is given.
Json request(qint64 id, int kind, const Json& content, int minutesAgo)
{
    return Json{{"id", id},
                {"message_templte", kind},
                {"group_id", kind},
                {"status", 1},
                {"reject_button", 1},
                {"agree_button", 1},
                {"create_time", createdMinutesAgo(minutesAgo)},
                {"message_content", content}};
}

// The id doubles as the sort key psort, so the unknown kind with id 9 has the highest one although
// it is added third. Keep the spelling of messageg_info: the counting and the decision look the
// requests up under it.
Json group(qint64 id, int kind, const char* title, const std::string& icon, Json requests)
{
    return Json{{"id", id},
                {"message_templte", kind},
                {"lang", "en_US"},
                {"group_title", title},
                {"icon_url", icon},
                {"group_code", std::string("group_") + std::to_string(kind)},
                {"status", 1},
                {"psort", id},
                {"create_time", createdMinutesAgo(600)},
                {"messageg_info", std::move(requests)}};
}

// Makes the same eight groups for whichever account asks. Request ids are unique across the groups
// and must stay so, because the decision route searches by id alone.
Json seededGroups(const QString& origin)
{
    const Json applicant{{"user_nickname", "Grace Hopper"}, {"user_id", "10002"},
                         {"user_random_id", "860214"},      {"user_avatar", noticePicture(origin, 10002)}};
    auto with = [&applicant](Json extra) {
        Json content = applicant;
        content.update(extra);
        return content;
    };
    const Json club{{"club_id", "501"},
                    {"club_random_id", "77501"},
                    {"club_avatar", noticePicture(origin, 10003)},
                    {"club_name", "Harbour Club"}};
    Json groups = Json::array();
    // The order of the updates decides which value wins: who comes after the applicant, so an
    // empty object leaves Grace in place, while request 102 puts Ada's nickname, random id and
    // avatar over hers.
    auto topUp = [&](qint64 id, const char* amount, Json who, int minutes) {
        Json content = with(Json{{"content_b", "Top-up request"}, {"content_c", amount}});
        content.update(who);
        content.update(club);
        return request(id, 1, content, minutes);
    };
    groups.push_back(group(1, 1, "Player top-ups", noticePicture(origin, 10002),
                           Json::array({topUp(101, "+500", Json::object(), 3),
                                        topUp(102, "+120",
                                              Json{{"user_nickname", "Ada Lovelace"},
                                                   {"user_random_id", "860213"},
                                                   {"user_avatar", noticePicture(origin, 10001)}},
                                              8)})));
    groups.push_back(group(2, 2, "Club top-ups", noticePicture(origin, 10003),
                           Json::array({request(201, 2, with(Json{{"content_b", "Club credit"}, {"content_c", "+2000"}}),
                                                15)})));
    // A kind the client does not know: it shows nothing of it.
    groups.push_back(group(9, 42, "Unknown kind", noticePicture(origin, 10004),
                           Json::array({request(901, 42, with(Json{{"content_a", "?"}}), 20)})));
    groups.push_back(group(3, 3, "Club joins", noticePicture(origin, 10004),
                           Json::array({request(301, 3, with(Json{{"content_a", "Wants to join"},
                                                                   {"content_b", "Harbour Club"}}),
                                                25)})));
    // A group without requests still gets an array, so it is listed and counts as zero.
    groups.push_back(group(4, 4, "League joins", noticePicture(origin, 10005), Json::array()));
    const Json game{{"game_id", "G-3301"}, {"game_name", "Evening table"}, {"game_type", "NLH"}};
    auto gameRequest = [&](qint64 id, int kind, const char* what, int minutes) {
        Json content = with(Json{{"content_b", what}});
        content.update(game);
        content.update(club);
        return request(id, kind, content, minutes);
    };
    groups.push_back(group(5, 5, "Drag-in requests", noticePicture(origin, 10001),
                           Json::array({gameRequest(501, 5, "Drag-in 300", 31)})));
    groups.push_back(group(6, 6, "Delay requests", noticePicture(origin, 10002),
                           Json::array({gameRequest(601, 6, "Delay 60 s", 40)})));
    // The {icon_0} marks are part of the text and go out as they stand; nothing here replaces
    // them.
    Json share = with(Json{{"content_a", "{icon_0}Private{icon_1}30 min"},
                           {"content_b", "Table 7"},
                           {"content_c", "{icon_2}6 seats {icon_1}2 h"}});
    share.update(game);
    share.update(club);
    groups.push_back(group(7, 7, "Share requests", noticePicture(origin, 10003), Json::array({request(701, 7, share, 55)})));
    return groups;
}

// Adds up the requests over the groups, the unknown kind included. Fresh seeds give 2 + 1 + 1 + 1
// + 0 + 1 + 1 + 1 = 8.
int pendingRequests(const Json& groups)
{
    int count = 0;
    for (const Json& one : groups) {
        count += static_cast<int>(one.value("messageg_info", Json::array()).size());
    }
    return count;
}
} // namespace

// The handlers outlive this call, so they share the state through a shared pointer instead of a
// reference to a local. The list, decision and count routes reach the groups through groupsOf, so
// a decision shows in the next list and count.
void DevWorld::installNotificationRoutes(fakes::FakeApiServer& server, const QString& origin) const
{
    auto state = std::make_shared<NoticeState>();
    state->running.start();
    // Seeds an account's groups at its first list, valid decision or count request, so their ages
    // count from then, not from the server's start. The written return type matters: without it
    // the lambda would return a copy, and a decision would erase from that copy. References into a
    // std::map stay valid when other accounts are added.
    auto groupsOf = [state, origin](qint64 userId) -> Json& {
        auto found = state->groups.find(userId);
        if (found == state->groups.end()) {
            found = state->groups.emplace(userId, seededGroups(origin)).first;
        }
        return found->second;
    };
    onSignedIn(server, QStringLiteral("manage/config/chat/push/config/list"),
               [state](const Account& caller, const ApiRequest&) {
                   const auto stored = state->displayDetail.find(caller.userId);
                   // An account that has saved nothing is answered with 1, on, and nothing is
                   // stored for it.
                   const int value = stored == state->displayDetail.end() ? 1 : stored->second;
                   return ApiAnswer::success(Json{{"list", Json::array({Json{{"id", 1},
                                                                              {"user_id", caller.userId},
                                                                              {"config_type", 1},
                                                                              {"config_value", value},
                                                                              {"status", 1}}})},
                                                  {"pageNum", 1},
                                                  {"pageSize", 10},
                                                  {"total", 1}});
               });
    onSignedIn(server, QStringLiteral("manage/config/chat/push/config/save"),
               [state](const Account& caller, const ApiRequest& asked) {
                   // Comes before the body is read, so even a valid value is refused and the
                   // stored one stays.
                   if (qEnvironmentVariable("MURVEL_DEV_REFUSE_PUSH_SAVE") == QLatin1String("1")) {
                       return ApiAnswer::failure(1, QStringLiteral("the push option cannot be changed now"));
                   }
                   const Json body = asked.json();
                   // value() throws on anything but an object, hence the check. Another type of
                   // body, or an object without the key, gives 0, which the test below refuses.
                   const int value = body.is_object() ? body.value("config_value", 0) : 0;
                   if (value != 1 && value != 2) {
                       return ApiAnswer::failure(1, QStringLiteral("config_value must be 1 or 2"));
                   }
                   state->displayDetail[caller.userId] = value;
                   return ApiAnswer::success();
               });
    onSignedIn(server, QStringLiteral("expand/message/group/msg/list"),
               [groupsOf](const Account& caller, const ApiRequest&) {
                   const Json& groups = groupsOf(caller.userId);
                   // The total counts groups, not requests. It stays at eight, since a group whose
                   // requests are all decided remains with an empty list.
                   return ApiAnswer::success(Json{{"list", groups}, {"pageNum", 1}, {"pageSize", 50},
                                                  {"total", groups.size()}});
               });
    onSignedIn(server, QStringLiteral("expand/message/process"),
               [groupsOf](const Account& caller, const ApiRequest& asked) {
                   const Json body = asked.json();
                   const qint64 id = body.is_object() ? body.value("message_id", qint64(0)) : 0;
                   const int process = body.is_object() ? body.value("process", 0) : 0;
                   // Both values have the same effect here: the request is removed, and which of
                   // the two was sent is not kept.
                   if (process != 3 && process != 4) {
                       return ApiAnswer::failure(1, QStringLiteral("process must be 3 or 4"));
                   }
                   for (Json& one : groupsOf(caller.userId)) {
                       Json& requests = one["messageg_info"];
                       for (auto it = requests.begin(); it != requests.end(); ++it) {
                           if (it->value("id", qint64(0)) == id) {
                               // Erasing invalidates the loop's iterator, so the handler returns
                               // at once. A second decision on the same id finds nothing and fails
                               // below.
                               requests.erase(it);
                               return ApiAnswer::success();
                           }
                       }
                   }
                   return ApiAnswer::failure(1, QStringLiteral("no such request"));
               });
    onSignedIn(server, QStringLiteral("expand/message/unread/count"),
               [state, groupsOf](const Account& caller, const ApiRequest&) {
                   // Integer division counts full steps only: after 45 s, 45000 ms become 45 and
                   // then 2, so an account with its fresh 8 requests reads 10. Deciding a request
                   // takes one off; the grown part has no request behind it and stays.
                   const qint64 grown = state->running.elapsed() / 1000 / kUnreadGrowthSeconds;
                   return ApiAnswer::success(
                       Json{{"unread_count", pendingRequests(groupsOf(caller.userId)) + grown}});
               });
}

} // namespace devserver
