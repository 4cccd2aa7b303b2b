/*
 * Answers the receiver's side of friend requests: listing them, counting the unseen ones, marking
 * them as seen and deciding them. Requests themselves are never altered; a decision, a read mark
 * and a time are kept in the shared DetailsState under the request's id, and the list joins them
 * to the seeded and the sent requests. Ids must therefore be unique across both sources. An
 * acceptance also updates the friendship sets in the same state, whose pairs hold the smaller user
 * id first.
 */
#include "tools/dev_server/dev_details.h"
#include "tools/dev_server/request_fields.h"

#include <QDateTime>

#include <algorithm>

namespace devserver {

namespace {
using fakes::ApiAnswer;
using fakes::ApiRequest;

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
// The states a request list reports.
constexpr int kWaiting = 1;
// This is what the receiver sends to audit, not a state of the list, though it has the same number
// as kWaiting. An audit status of 1 is stored as kAgreed, 2, and an audit status of 2 as kRefused,
// 3.
constexpr int kAccepted = 1;
constexpr int kAgreed = 2;
constexpr int kRefused = 3;

// Gives an empty string for anything but text, so a missing filter and an empty one act alike.
QString bodyText(const Json& body, const char* key) {
    return body.is_object() && body.contains(key) && body[key].is_string()
               ? QString::fromStdString(body[key].get<std::string>())
               : QString();
}

} // namespace

void DevWorld::installFriendRequestRoutes(fakes::FakeApiServer& server, const QString& origin) const {
    auto details = m_details;
    // When a request was made: a seeded one a day back for the first and some days back for the others, so
    // that the list shows both of its age groups; one sent during the run when it was first seen here.
    const auto madeAt = [this, details](const FriendRequest& request) {
        auto& times = details->requestTimes;
        // The first time worked out is kept, so a request shows the same time however often the
        // list is loaded.
        if (const auto known = times.find(request.id); known != times.end()) {
            return known->second;
        }
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const auto seeded = std::find_if(m_requests.begin(), m_requests.end(),
                                         [&](const FriendRequest& one) { return one.id == request.id; });
        const qint64 index = seeded - m_requests.begin();
        // The position among the seeded requests sets the age: the first is one day old, the
        // second 3 + 1 = 4 days, the third 5. A request that is not seeded gets the current time,
        // and its index is not used.
        const qint64 made =
            seeded == m_requests.end() ? now : now - (index == 0 ? kDayMs : (3 + index) * kDayMs);
        times[request.id] = made;
        return made;
    };
    // Every request to a user, the decided ones included, with its state.
    const auto allRequestsTo = [this, details](qint64 userId) {
        std::vector<std::pair<FriendRequest, int>> all;
        const auto add = [&](const std::vector<FriendRequest>& requests) {
            for (const FriendRequest& request : requests) {
                if (request.to != userId) {
                    continue;
                }
                // A request without an entry in decidedRequests is waiting; there is no stored
                // waiting state.
                const auto decided = details->decidedRequests.find(request.id);
                all.emplace_back(request,
                                 decided == details->decidedRequests.end() ? kWaiting : decided->second);
            }
        };
        // Seeded requests come first, then the sent ones in the order they were made. Nothing
        // sorts them by time later, so this is the order of the list.
        add(m_requests);
        add(details->addedRequests);
        return all;
    };

    // The first page of the requests the caller received: the waiting ones, or with "query_type" "all" the
    // decided ones too; "search" matches the name, the number and the verification text.
    onSignedIn(server, QStringLiteral("manage/friend/apply_list"),
               [this, origin, madeAt, allRequestsTo](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   const bool all = bodyText(body, "query_type") == QLatin1String("all");
                   const QString search = bodyText(body, "search").trimmed();
                   Json list = Json::array();
                   for (const auto& [entry, state] : allRequestsTo(caller.userId)) {
                       const Account* sender = account(entry.from);
                       // Requests from a sender who has no account in the world are left out,
                       // since there is no record to show.
                       if (!sender || (!all && state != kWaiting)) {
                           continue;
                       }
                       const QString name = sender->nickName();
                       const QString number =
                           QString::fromStdString(sender->record.value("randomNo", std::string()));
                       // An entry is dropped only if the name, the number and the text all fail to
                       // match. An empty search, or one of spaces alone, filters nothing.
                       if (!search.isEmpty() && !name.contains(search, Qt::CaseInsensitive) &&
                           !number.contains(search) && !entry.desc.contains(search, Qt::CaseInsensitive)) {
                           continue;
                       }
                       Json record = friendRecord(*sender, caller.userId, origin);
                       // The record describes the sender, but its id is set to the request's:
                       // audit looks up its applyId among these.
                       record["id"] = entry.id;
                       record["desc"] = entry.desc.toStdString();
                       record["is_friend"] = state == kAgreed ? 1 : 0;
                       record["status"] = state;
                       // Written in the server's local time. madeAt also fixes the time of a sent
                       // request here, on its first listing.
                       record["createTime"] = QDateTime::fromMSecsSinceEpoch(madeAt(entry))
                                                  .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                                  .toStdString();
                       list.push_back(std::move(record));
                       // Stops at the page size given below, so total counts the records on this
                       // page and is 20 at most.
                       if (list.size() == 20) {
                           break;
                       }
                   }
                   Json data = Json::object();
                   data["pageNum"] = 0;
                   data["pageSize"] = 20;
                   data["total"] = list.size();
                   data["list"] = list;
                   return ApiAnswer::success(data);
               });
    // The waiting requests the caller has not seen yet.
    onSignedIn(server, QStringLiteral("manage/friend/apply_count"),
               [this, details](const Account& caller, const ApiRequest&) {
                   const auto waiting = requestsTo(caller.userId);
                   const auto unseen =
                       std::count_if(waiting.begin(), waiting.end(), [&](const FriendRequest& request) {
                           // Seen requests are only left out of the count; they stay in the list
                           // until they are decided.
                           return details->readRequests.count(request.id) == 0;
                       });
                   return ApiAnswer::success(Json{{"count", unseen}});
               });
    onSignedIn(server, QStringLiteral("manage/friend/change/read/status"),
               [this, details](const Account& caller, const ApiRequest&) {
                   for (const FriendRequest& request : requestsTo(caller.userId)) {
                       details->readRequests.insert(request.id);
                   }
                   return ApiAnswer::success();
               });
    // The receiver's decision on a waiting request; an acceptance makes the two friends.
    onSignedIn(server, QStringLiteral("manage/friend/audit"),
               [this, details](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   const qint64 id = idField(body, "applyId");
                   const qint64 status = idField(body, "status");
                   const auto waiting = requestsTo(caller.userId);
                   const auto found = std::find_if(waiting.begin(), waiting.end(),
                                                   [id](const FriendRequest& one) { return one.id == id; });
                   // The search covers just the requests addressed to the caller, so nobody can
                   // decide another user's request. An id that is not waiting and a status other
                   // than 1 or 2 get the same answer.
                   if (found == waiting.end() || (status != 1 && status != 2)) {
                       return ApiAnswer::failure(20030, QStringLiteral("request_param_error"));
                   }
                   // Later uses of found stay valid after this write, because waiting is a local
                   // copy of the requests.
                   details->decidedRequests[id] = status == kAccepted ? kAgreed : kRefused;
                   if (status == kAccepted) {
                       const std::pair<qint64, qint64> pair{std::min(found->from, caller.userId),
                                                            std::max(found->from, caller.userId)};
                       // The earlier removal is lifted before friendsOf is asked. A friendship
                       // that had merely been removed can then show up there again and needs no
                       // entry in addedFriends.
                       details->removedFriends.erase(pair);
                       const auto friends = friendsOf(caller.userId);
                       const bool already =
                           std::any_of(friends.begin(), friends.end(),
                                       [&](const Account* one) { return one->userId == found->from; });
                       if (!already) {
                           details->addedFriends.insert(pair);
                       }
                   }
                   return ApiAnswer::success();
               });
}

} // namespace devserver
