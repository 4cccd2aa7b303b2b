// The contacts page's world: more friends of the signed-in account, under several index letters (a Chinese
// name read with "z", a leading digit, an accented capital, a lower-case name, one with a remark), a second
// followed service account, and the combined search of friends, groups and service accounts.
#include "tools/dev_server/dev_world.h"

#include <QString>

namespace devserver {

namespace {

using fakes::ApiAnswer;
using fakes::ApiRequest;

// One row of the seed table. A null remark means the contact has none.
struct ContactSeed {
    qint64 userId;
    const char* nickName;
    const char* remark;
    const char* color;
};

// The ids need five digits, because seedContacts appends them to a fixed uuid prefix, and must
// differ in their last three, from which "random_uid" is made.
const ContactSeed kContacts[] = {
    {10051, "周杰", nullptr, "#E17055"},
    {10052, "42 Crew", nullptr, "#0984E3"},
    {10053, "Émilie du Châtelet", nullptr, "#A29BFE"},
    {10054, "hedy lamarr", nullptr, "#FD79A8"},
    {10055, "Radia Perlman", "Spanning Tree", "#00CEC9"},
};

// Wraps a whole result as page 0. The list is not cut to the stated page size, and the total is
// simply its length, so an empty list gives a total of 0.
Json pageOf(const Json& list) {
    return Json{{"pageNum", 0}, {"pageSize", 100}, {"total", list.size()}, {"list", list}};
}

// Expects the search text already case-folded and folds only the field. A missing or non-text
// field counts as no match. Folding evens out case but not accents: "ÉMILIE" finds "Émilie du
// Châtelet", "emilie" does not.
bool containsFolded(const Json& record, const char* key, const QString& folded) {
    const auto found = record.find(key);
    return found != record.end() && found->is_string() &&
           QString::fromStdString(found->get<std::string>()).toCaseFolded().contains(folded);
}

} // namespace

// Adds the contacts as accounts of their own and befriends them with the signed-in account, so
// m_signedIn must be set before the call. It appends without looking for existing entries; a
// second call would add them all again.
void DevWorld::seedContacts() {
    const qint64 owner = m_signedIn;
    for (const ContactSeed& seed : kContacts) {
        Account account;
        account.userId = seed.userId;
        const std::string id = std::to_string(seed.userId);
        // The identifiers derive from the user id. For 10051, "random_uid" is 2000000 + 51 =
        // 2000051, the uuid's last group is seven zeros and 10051, which makes its twelve digits,
        // and "randomNo" is "1" followed by "0051".
        account.record = Json{{"userId", seed.userId},
                              {"random_uid", 2000000 + seed.userId % 1000},
                              {"userUUid", "d3f1a001-0000-4000-8000-0000000" + id},
                              {"nickName", seed.nickName},
                              {"channelName", "dev_user_" + id},
                              {"sex", 1},
                              {"randomNo", "1" + id.substr(1)},
                              {"token", "dev-token-" + id},
                              {"color", seed.color}};
        // Without a remark the key is left out altogether; assigning the null pointer to a JSON
        // string would not be valid.
        if (seed.remark) {
            account.record["friendRemark"] = seed.remark;
        }
        m_accounts.push_back(std::move(account));
        // Takes the id from the seed, as the account has just been moved from.
        m_friends.emplace_back(owner, seed.userId);
    }
    m_services.push_back(Json{{"id", 302},
                              {"service_name", "Murvel Help"},
                              {"service_uuid", "d3f1a001-0000-4000-8000-000000000302"},
                              {"random_no", "sn302"},
                              {"channel_name", "dev_service_302"},
                              {"chatChannelName", "chsndev302"},
                              {"status", 1},
                              {"is_friend", 1},
                              {"description", "Questions about the client"},
                              {"menu_list", Json::array()}});
}

void DevWorld::installContactRoutes(fakes::FakeApiServer& server, const QString& origin) const {
    // The friends, groups and followed service accounts of the caller whose names hold the text, in any case.
    onSignedIn(server, QStringLiteral("manage/friend/and/group/search"),
               [this, origin](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   // Falls back to the end iterator when the body is not an object, so a missing,
                   // non-text or malformed search all lead to an empty text below.
                   const auto typed = body.is_object() ? body.find("search") : body.end();
                   const QString folded =
                       typed != body.end() && typed->is_string()
                           ? QString::fromStdString(typed->get<std::string>()).toCaseFolded()
                           : QString();
                   Json friends = Json::array();
                   Json groups = Json::array();
                   Json services = Json::array();
                   // An empty text is contained in any string and would list everything, so it
                   // skips the search and the answer holds three empty pages.
                   if (!folded.isEmpty()) {
                       for (const Account* friendAccount : friendsOf(caller.userId)) {
                           Json record = friendRecord(*friendAccount, caller.userId, origin);
                           // Either name is enough, and a friend matching by both is still listed
                           // once. The text "tree" fits the remark "Spanning Tree", though not the
                           // nickname Radia Perlman.
                           if (containsFolded(record, "nickName", folded) ||
                               containsFolded(record, "friendRemark", folded)) {
                               friends.push_back(std::move(record));
                           }
                       }
                       for (const Group* group : groupsOf(caller.userId)) {
                           Json record = groupRecord(*group, origin);
                           if (containsFolded(record, "chatGroupName", folded)) {
                               groups.push_back(std::move(record));
                           }
                       }
                       for (const Json& service : m_services) {
                           if (containsFolded(service, "service_name", folded)) {
                               // Copied, not moved like the records above: those were built for
                               // this answer, while this one belongs to the world and is needed by
                               // later searches.
                               services.push_back(service);
                           }
                       }
                   }
                   // The three lists are sent even when empty, so the client gets the same shape
                   // for any search.
                   return ApiAnswer::success(Json{{"friend_list", pageOf(friends)},
                                                  {"group_list", pageOf(groups)},
                                                  {"service_list", pageOf(services)}});
               });
}

} // namespace devserver
