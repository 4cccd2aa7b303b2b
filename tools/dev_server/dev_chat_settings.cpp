/*
 * Answers the requests for a friend's and a group's details, and takes the changes a client makes
 * to them: remark, sound, retention, blacklist and group fields. Changes do not touch the seeded
 * accounts and groups. The update routes write them as small JSON objects into one shared settings
 * store, and the detail routes build a fresh record, fill in defaults and lay the stored object
 * over it. Friend changes are kept per caller and friend, group changes per group id, so all
 * members of a group see the same ones.
 */
#include "tools/dev_server/dev_world.h"
#include "tools/dev_server/request_fields.h"

#include <algorithm>

namespace devserver {

namespace {
using fakes::ApiAnswer;
using fakes::ApiRequest;
} // namespace

void DevWorld::installChatSettingsRoutes(fakes::FakeApiServer& server, const QString& origin) const
{
    // The handlers capture this pointer by value, so they work on one store after this method has
    // returned, and a const method can install routes that change it.
    auto settings = m_chatSettings;
    // A user's record as the caller sees it: the seeded account, the friendship, and what the caller changed
    // during the run (remark, sound, retention, blacklist).
    const auto recordFor = [this, settings, origin](const Account& caller, const Account& user) {
        // The order matters: seeded record first, then the defaults, then the stored changes. A
        // stored "is_voice" of 0 therefore wins over the default 1 set below; laying the changes
        // down earlier would lose it.
        Json record = friendRecord(user, caller.userId, origin);
        const auto friends = friendsOf(caller.userId);
        const bool isFriend = std::any_of(friends.begin(), friends.end(),
                                          [&](const Account* other) { return other->userId == user.userId; });
        record["is_friend"] = isFriend ? 1 : 0;
        record["is_voice"] = 1;
        // Looking up a pair without changes leaves a null value in the store, not an object, so
        // the test below skips it and the defaults stand.
        Json& changed = (*settings->friends)[caller.userId][user.userId];
        if (changed.is_object()) {
            for (auto it = changed.begin(); it != changed.end(); ++it) {
                record[it.key()] = it.value();
            }
        }
        return record;
    };
    onSignedIn(server, QStringLiteral("manage/friend/friend_info/uuid"),
               [this, recordFor](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   const std::string uuid = body.is_object() ? body.value("uuid", std::string()) : std::string();
                   for (const Account& user : m_accounts) {
                       if (user.record.value("userUUid", std::string()) == uuid) {
                           return ApiAnswer::success(recordFor(caller, user));
                       }
                   }
                   // An unknown uuid is answered as a success without a record, not as a failure.
                   return ApiAnswer::success();
               });
    onSignedIn(server, QStringLiteral("manage/friend/update/friend_info"),
               [settings](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   const qint64 friendId = idField(body, "friend_user_id");
                   // Refused before the store is touched, so a request without a usable id leaves
                   // no entry under 0.
                   if (friendId == 0) {
                       return ApiAnswer::failure(20030, QStringLiteral("request_param_error"));
                   }
                   Json& changed = (*settings->friends)[caller.userId][friendId];
                   if (!changed.is_object()) {
                       changed = Json::object();
                   }
                   // Just these three keys are taken over, and other fields of the body are
                   // ignored. A key the body lacks keeps its earlier value: a request with only
                   // "friendRemark" leaves a stored "timed_msg_long" as it was.
                   for (const char* key : {"friendRemark", "is_voice", "timed_msg_long"}) {
                       if (body.contains(key)) {
                           changed[key] = body[key];
                       }
                   }
                   return ApiAnswer::success();
               });
    for (const char* path : {"manage/friend/add/black_list", "manage/friend/del/black_list"}) {
        // Worked out once per path at installation and captured by value, so the two routes share
        // one handler body and differ in this flag alone.
        const bool blocking = QString::fromLatin1(path).contains(QLatin1String("add"));
        onSignedIn(server, QString::fromLatin1(path), [settings, blocking](const Account& caller, const ApiRequest& request) {
            const qint64 blocked = idField(request.json(), "black_user_id");
            Json& changed = (*settings->friends)[caller.userId][blocked];
            if (!changed.is_object()) {
                changed = Json::object();
            }
            // Unblocking writes 0 instead of erasing the key, and both cases leave a remark or
            // sound setting in the same object alone. The value reaches the client through the
            // overlay in recordFor.
            changed["isBlackState"] = blocking ? 1 : 0;
            return ApiAnswer::success();
        });
    }
    // The group's details with the caller's role (the creator owns it) and the retention settings of the run.
    onSignedIn(server, QStringLiteral("manage/group/info_detail"),
               [this, settings, origin](const Account& caller, const ApiRequest& request) {
                   const qint64 groupId = idField(request.json(), "groupId");
                   // Searching the caller's own groups doubles as the membership check: an unknown
                   // group and one the caller is not in end in the same failure.
                   for (const Group* group : groupsOf(caller.userId)) {
                       if (idField(group->record, "id") != groupId) {
                           continue;
                       }
                       Json record = groupRecord(*group, origin);
                       record["current_member_type"] = group->memberType(caller.userId);
                       // Defaults for a group nobody has changed; they have to be set before the
                       // loop below so that stored values can replace them.
                       record["is_timed_manager"] = 1;
                       record["is_timed_member"] = 1;
                       record["timed_msg_long"] = -1;
                       const Json& changed = (*settings->groups)[groupId];
                       if (changed.is_object()) {
                           for (auto it = changed.begin(); it != changed.end(); ++it) {
                               record[it.key()] = it.value();
                           }
                       }
                       return ApiAnswer::success(record);
                   }
                   return ApiAnswer::failure(90004, QStringLiteral("not a member of the group"));
               });
    onSignedIn(server, QStringLiteral("manage/group/update_group"),
               [this, settings](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   const qint64 groupId = idField(body, "groupId");
                   for (const Group* group : groupsOf(caller.userId)) {
                       if (idField(group->record, "id") != groupId) {
                           continue;
                       }
                       Json& changed = (*settings->groups)[groupId];
                       if (!changed.is_object()) {
                           changed = Json::object();
                       }
                       // Unlike the friend update, this keeps whatever fields the body carries,
                       // except the two ids that address the request. They must stay out, since
                       // the detail route copies the stored keys straight into its answer.
                       for (auto it = body.begin(); it != body.end(); ++it) {
                           if (it.key() != "userId" && it.key() != "groupId") {
                               changed[it.key()] = it.value();
                           }
                       }
                       // A new name shows where the records carry it.
                       if (body.contains("groupName")) {
                           // The loop has already stored "groupName" under its own key; this
                           // second copy is the one that replaces the name in the group record.
                           changed["chatGroupName"] = body["groupName"];
                       }
                       return ApiAnswer::success();
                   }
                   return ApiAnswer::failure(90004, QStringLiteral("not a member of the group"));
               });
}

} // namespace devserver
