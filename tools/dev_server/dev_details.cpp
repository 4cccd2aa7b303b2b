/*
 * Answers the requests of the contact pages: friend requests and removals, service accounts and
 * their follows, the search by number, and complaints. The handlers put what changes into the
 * DetailsState, which they hold through a shared pointer, so a const install method can register
 * handlers that write. Reads consult that state again, so a follow made by one request shows in
 * the next service list and in the next search. Handlers that capture the world itself need it to
 * stay alive as long as the server may call them.
 */
#include "tools/dev_server/dev_details.h"
#include "tools/dev_server/request_fields.h"

#include <QTextStream>

#include <algorithm>

namespace devserver {

namespace {
using fakes::ApiAnswer;
using fakes::ApiRequest;

// Gives an empty string for a body that is no object, a missing key or a value that is not text.
// The contains test has to come before body[key], because indexing a const object requires the key
// to exist.
std::string textIn(const Json& body, const char* key) {
    return body.is_object() && body.contains(key) && body[key].is_string() ? body[key].get<std::string>()
                                                                           : std::string();
}

// A search without a hit: status 0 and no data, as the server answers it.
ApiAnswer notFound() {
    return ApiAnswer::json(Json{{"status", 0}, {"msg", "No such user"}, {"data", nullptr}});
}
} // namespace

std::shared_ptr<DevWorld::DetailsState> DevWorld::newDetailsState() {
    return std::make_shared<DetailsState>();
}

void DevWorld::installDetailsRoutes(fakes::FakeApiServer& server, const QString& origin) const {
    auto details = m_details;
    // Asks friendsOf again on each call instead of keeping a list, so the answer follows
    // friendships that change during the run.
    const auto isFriend = [this](qint64 viewer, qint64 other) {
        const auto friends = friendsOf(viewer);
        return std::any_of(friends.begin(), friends.end(),
                           [other](const Account* one) { return one->userId == other; });
    };
    // The service accounts with the viewer's follow state: the seed's until he changes it.
    const auto servicesFor = [this, details](qint64 viewer) {
        Json list = Json::array();
        // Each service is copied on purpose: is_friend is overwritten for this viewer, and the
        // seed in m_services must stay the same for the others.
        for (Json service : m_services) {
            const qint64 id = idField(service, "id");
            const auto& mine = details->follows[viewer];
            const auto changed = mine.find(id);
            // The viewer's own choice wins, then the seed's value, then 1. A service seeded
            // without is_friend is therefore reported as 1 until the viewer sends another status,
            // after which the stored 0 is used.
            service["is_friend"] = changed != mine.end() ? changed->second : service.value("is_friend", 1);
            list.push_back(std::move(service));
        }
        return list;
    };

    onSignedIn(server, QStringLiteral("manage/friend/apply"),
               [this, details, isFriend](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   const qint64 to = idField(body, "receiveUserID");
                   if (!account(to) || to == caller.userId) {
                       return ApiAnswer::failure(20030, QStringLiteral("request_param_error"));
                   }
                   const auto pending = requestsTo(to);
                   // An existing friendship and a request already pending from this caller get the
                   // same answer, so a repeated tap adds no second request.
                   if (isFriend(caller.userId, to) ||
                       std::any_of(pending.begin(), pending.end(),
                                   [&](const FriendRequest& one) { return one.from == caller.userId; })) {
                       return ApiAnswer::failure(90005, QStringLiteral("the request waits for an answer"));
                   }
                   // The first request sent in a run gets 5000, the next 5001. This stays unique
                   // because addedRequests only grows; erasing an entry would hand out a number
                   // again, and decisions, read marks and times are all kept by request id.
                   const qint64 id = 5000 + qint64(details->addedRequests.size());
                   details->addedRequests.push_back(
                       FriendRequest{id, caller.userId, to, QString::fromStdString(textIn(body, "desc"))});
                   return ApiAnswer::success();
               });
    onSignedIn(
        server, QStringLiteral("manage/friend/remove"),
        [details, isFriend](const Account& caller, const ApiRequest& request) {
            const qint64 other = idField(request.json(), "friendUserId");
            if (!isFriend(caller.userId, other)) {
                return ApiAnswer::failure(20030, QStringLiteral("not a friend"));
            }
            // The pair is stored with the smaller id first, so 9 removing 4 and 4 removing 9 both
            // give {4, 9}, the key that isRemoved builds.
            details->removedFriends.insert({std::min(caller.userId, other), std::max(caller.userId, other)});
            return ApiAnswer::success();
        });
    onSignedIn(server, QStringLiteral("seracc/service/list"),
               [servicesFor](const Account& caller, const ApiRequest&) {
                   Json data = Json::object();
                   const Json list = servicesFor(caller.userId);
                   data["pageNum"] = 0;
                   data["pageSize"] = 100;
                   data["total"] = list.size();
                   data["list"] = list;
                   return ApiAnswer::success(data);
               });
    onSignedIn(server, QStringLiteral("seracc/service/follow"),
               [this, details](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   const qint64 id = idField(body, "service_id");
                   // Checked before writing, so that follows holds no entry for a service that is
                   // not in m_services.
                   const bool known =
                       std::any_of(m_services.begin(), m_services.end(),
                                   [id](const Json& service) { return idField(service, "id") == id; });
                   if (!known) {
                       return ApiAnswer::failure(404, QStringLiteral("no such service"));
                   }
                   // Any status but 1 counts as an unfollow and is stored as 0. The entry is kept
                   // rather than erased, because without it servicesFor would fall back to the
                   // seed's value.
                   details->follows[caller.userId][id] = idField(body, "status") == 1 ? 1 : 0;
                   return ApiAnswer::success();
               });
    // An account or a service account by its number.
    onSignedIn(server, QStringLiteral("manage/friend/friend_info/randomid"),
               [this, origin, isFriend, servicesFor](const Account& caller, const ApiRequest& request) {
                   const std::string number = textIn(request.json(), "search");
                   // Needed because a record without a number reads as an empty string below: an
                   // empty search would match the first such account. A number sent as a JSON
                   // number instead of text ends here too.
                   if (number.empty()) {
                       return notFound();
                   }
                   for (const Account& user : m_accounts) {
                       // Accounts are searched before services, so a number that both carry finds
                       // the person.
                       if (user.record.value("randomNo", std::string()) == number) {
                           Json record = friendRecord(user, caller.userId, origin);
                           record["is_friend"] = isFriend(caller.userId, user.userId) ? 1 : 0;
                           record["type"] = 0; // a person; service accounts answer 1
                           return ApiAnswer::success(record);
                       }
                   }
                   // Going through servicesFor rather than m_services gives the hit the caller's
                   // own follow state. The service's id is answered as userId as well, and a
                   // missing name or picture becomes null.
                   for (const Json& service : servicesFor(caller.userId)) {
                       if (service.value("random_no", std::string()) == number) {
                           return ApiAnswer::success(
                               Json{{"id", idField(service, "id")},
                                    {"userId", idField(service, "id")},
                                    {"nickName", service.value("service_name", Json())},
                                    {"avatar", service.value("service_avatar", Json())},
                                    {"randomNo", number},
                                    {"chatChannelName", service.value("chatChannelName", Json())},
                                    {"type", 1},
                                    {"is_friend", service.value("is_friend", Json())}});
                       }
                   }
                   return notFound();
               });
    onSignedIn(server, QStringLiteral("manage/chatfile/app/complaint"),
               [details](const Account& caller, const ApiRequest& request) {
                   Json complaint = request.json();
                   details->complaints.push_back(complaint);
                   // The complaint is stored and printed as it was sent, with no check of its
                   // fields. Qt::endl flushes, so the line appears at once.
                   QTextStream(stdout) << "complaint from " << caller.userId << ": "
                                       << QString::fromStdString(complaint.dump()) << Qt::endl;
                   return ApiAnswer::success();
               });
}

} // namespace devserver
