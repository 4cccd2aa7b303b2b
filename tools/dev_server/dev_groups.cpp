// Groups of the development world made and changed during the run: the pickers create one (its channel is
// new to the real-time service, which carries it from the first publish), rename it through
// "manage/group/update_group" (dev_chat_settings.cpp), list its members, add people and remove some of them;
// a member leaves a group and its creator dissolves it.
#include "tools/dev_server/dev_world.h"

#include <algorithm>

namespace devserver {

namespace {

using fakes::ApiAnswer;
using fakes::ApiRequest;

// The first id of the groups made during the run.
constexpr qint64 kFirstNewGroup = 601;

// Ids may come as numbers or as text: 601 and "601" both give 601. Anything else, text that is no
// number included, gives 0, which the callers treat as no id.
qint64 idValue(const Json& value) {
    if (value.is_number_integer()) {
        return value.get<qint64>();
    }
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>()).toLongLong();
    }
    return 0;
}

// Keeps the order of the list but drops zeros and repeats: [5, "5", 0, 7] becomes [5, 7]. A
// missing key or a value that is no array gives an empty list.
std::vector<qint64> idsIn(const Json& body, const char* key) {
    std::vector<qint64> ids;
    if (body.is_object() && body.contains(key) && body[key].is_array()) {
        for (const Json& value : body[key]) {
            if (const qint64 id = idValue(value);
                id != 0 && std::find(ids.begin(), ids.end(), id) == ids.end()) {
                ids.push_back(id);
            }
        }
    }
    return ids;
}

} // namespace

void DevWorld::installGroupRoutes(fakes::FakeApiServer& server, const QString& origin) const {
    // The handlers copy this pointer and work on the same list as the world, so a group made or
    // changed by one request is there for the next.
    auto groups = m_groups;
    onSignedIn(server, QStringLiteral("manage/group/create_group"),
               [this, groups, origin](const Account& caller, const ApiRequest& request) {
                   const std::vector<qint64> invited = idsIn(request.json(), "userIdArray");
                   // Repeats are already gone, so naming the same friend twice counts once and is
                   // refused.
                   if (invited.size() < 2) {
                       return ApiAnswer::failure(40001, QStringLiteral("a group needs at least two friends"));
                   }
                   // Takes one more than the highest id in use, but at least 601: with groups 12
                   // and 45 the new one is 601, and with 601 present it is 602.
                   qint64 id = kFirstNewGroup;
                   for (const Group& group : *groups) {
                       id = std::max(id, idValue(group.record.value("id", Json())) + 1);
                   }
                   Group made;
                   // The creator goes in first, which also puts his name first in the group's
                   // name. He is skipped in the loop below so that he is not listed twice, and ids
                   // without an account are dropped.
                   made.members.push_back(caller.userId);
                   QStringList names{caller.nickName()};
                   for (const qint64 member : invited) {
                       if (const Account* found = account(member); found && member != caller.userId) {
                           made.members.push_back(member);
                           names << found->nickName();
                       }
                   }
                   // The group is named after its members, joined by commas and cut to 40
                   // characters. The channel name is built from the id, so group 601 gets
                   // chgpdev601.
                   made.record = Json{{"id", id},
                                      {"chatGroupName", names.join(QLatin1Char(',')).left(40).toStdString()},
                                      {"description", ""},
                                      {"groupChannelName", QStringLiteral("chgpdev%1").arg(id).toStdString()},
                                      {"creatorId", caller.userId}};
                   groups->push_back(made);
                   // Built from the group as it now stands in the list, so the answer matches what
                   // later requests read.
                   Json record = groupRecord(groups->back(), origin);
                   record["current_member_type"] = 1;
                   return ApiAnswer::success(record);
               });
    onSignedIn(server, QStringLiteral("manage/group/kick_out_groups"),
               [groups](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   // The default is an empty Json rather than a number, so that an id sent as text
                   // reaches idValue instead of failing on its type. A missing id becomes 0.
                   const qint64 groupId = idValue(body.value("groupId", Json()));
                   const std::vector<qint64> removed = idsIn(body, "userIdArray");
                   for (Group& group : *groups) {
                       if (idValue(group.record.value("id", Json())) != groupId) {
                           continue;
                       }
                       // The owner removes anybody but himself, an administrator ordinary members only.
                       const qint64 owner = idValue(group.record.value("creatorId", Json()));
                       const auto isManager = [&group](qint64 member) {
                           return std::find(group.managers.begin(), group.managers.end(), member) !=
                                  group.managers.end();
                       };
                       // Being an ordinary member is not enough: the caller must be the creator or
                       // be listed in managers.
                       if (owner != caller.userId && !isManager(caller.userId)) {
                           return ApiAnswer::failure(
                               40003, QStringLiteral("Only the owner and administrators may remove members"));
                       }
                       // All ids are checked before anybody is removed, so a refusal leaves the
                       // group as it was. With owner 1 and administrators 2 and 3, a request by 2
                       // to remove 5 and 3 is refused and 5 stays; the same request by 1 goes
                       // through.
                       for (const qint64 member : removed) {
                           if (member != caller.userId &&
                               (member == owner || (owner != caller.userId && isManager(member)))) {
                               return ApiAnswer::failure(40003, QStringLiteral("That member may not be removed"));
                           }
                       }
                       // The caller keeps his membership even if his own id is in the list;
                       // leaving goes through quit_groups. Ids that are not in the group have no
                       // effect.
                       std::erase_if(group.members, [&](qint64 member) {
                           return member != caller.userId &&
                                  std::find(removed.begin(), removed.end(), member) != removed.end();
                       });
                       std::erase_if(group.managers, [&](qint64 member) {
                           return std::find(removed.begin(), removed.end(), member) != removed.end();
                       });
                       return ApiAnswer::success();
                   }
                   // Reached only when no group has the id; the loop returns as soon as it has
                   // handled one.
                   return ApiAnswer::failure(90004, QStringLiteral("not a member of the group"));
               });
    // A member adds people who are not in the group yet; the member pages list them from then on.
    onSignedIn(server, QStringLiteral("manage/group/join_in_groups"),
               [this, groups](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   const qint64 groupId = idValue(body.value("groupId", Json()));
                   const std::vector<qint64> added = idsIn(body, "userIdArray");
                   if (added.empty()) {
                       return ApiAnswer::failure(40001, QStringLiteral("nobody to add"));
                   }
                   for (Group& group : *groups) {
                       // The id and the caller's membership are tested together, so an outsider
                       // gets the same answer as for a group that does not exist.
                       if (idValue(group.record.value("id", Json())) != groupId ||
                           std::find(group.members.begin(), group.members.end(), caller.userId) ==
                               group.members.end()) {
                           continue;
                       }
                       for (const qint64 member : added) {
                           // Unknown accounts and people already in the group are passed over
                           // without an error. Each addition is visible to the next test, so
                           // members stays free of repeats.
                           if (account(member) &&
                               std::find(group.members.begin(), group.members.end(), member) == group.members.end()) {
                               group.members.push_back(member);
                           }
                       }
                       return ApiAnswer::success();
                   }
                   return ApiAnswer::failure(90004, QStringLiteral("not a member of the group"));
               });
    // The creator makes members administrators and demotes them again; the member pages show the new roles.
    for (const bool adding : {true, false}) {
        // One handler serves both operations. adding is captured by value, because the loop
        // variable is gone by the time a request arrives.
        onSignedIn(server,
                   adding ? QStringLiteral("manage/group/add/manager") : QStringLiteral("manage/group/remove/manager"),
                   [groups, adding](const Account& caller, const ApiRequest& request) {
                       const Json body = request.json();
                       const qint64 groupId = idValue(body.value("groupId", Json()));
                       const std::vector<qint64> picked = idsIn(body, "userIdArray");
                       for (Group& group : *groups) {
                           if (idValue(group.record.value("id", Json())) != groupId) {
                               continue;
                           }
                           const qint64 owner = idValue(group.record.value("creatorId", Json()));
                           // Administrators are refused here too: only the creator can change who
                           // holds that role.
                           if (owner != caller.userId) {
                               return ApiAnswer::failure(40003,
                                                         QStringLiteral("Only the owner manages administrators"));
                           }
                           for (const qint64 member : picked) {
                               const bool inGroup = std::find(group.members.begin(), group.members.end(), member) !=
                                                    group.members.end();
                               // Looked up again for each id, since adding to or erasing from
                               // managers makes an earlier iterator invalid.
                               const auto held = std::find(group.managers.begin(), group.managers.end(), member);
                               // An administrator has to be a member, is listed once and is never
                               // the owner, whose rights come from creatorId. Ids that fail this
                               // are skipped and the request still succeeds.
                               if (adding && inGroup && member != owner && held == group.managers.end()) {
                                   group.managers.push_back(member);
                               } else if (!adding && held != group.managers.end()) {
                                   group.managers.erase(held);
                               }
                           }
                           return ApiAnswer::success();
                       }
                       return ApiAnswer::failure(90004, QStringLiteral("not a member of the group"));
                   });
    }
    // One operation for both: the creator's request dissolves the group, anyone else's leaves it.
    onSignedIn(server, QStringLiteral("manage/group/quit_groups"),
               [groups](const Account& caller, const ApiRequest& request) {
                   const qint64 groupId = idValue(request.json().value("groupId", Json()));
                   // Iterators are used because dissolving needs the position to erase. The erase
                   // makes the iterator invalid, so the handler must return after it and not go on
                   // with the loop.
                   for (auto it = groups->begin(); it != groups->end(); ++it) {
                       if (idValue(it->record.value("id", Json())) != groupId ||
                           std::find(it->members.begin(), it->members.end(), caller.userId) == it->members.end()) {
                           continue;
                       }
                       if (idValue(it->record.value("creatorId", Json())) == caller.userId) {
                           groups->erase(it);
                       } else {
                           // Leaving takes the caller out of both lists. If he stayed in managers,
                           // kick_out_groups would still let him remove members, as it checks that
                           // list and not membership.
                           std::erase(it->members, caller.userId);
                           std::erase(it->managers, caller.userId);
                       }
                       return ApiAnswer::success();
                   }
                   return ApiAnswer::failure(90004, QStringLiteral("not a member of the group"));
               });
}

} // namespace devserver
