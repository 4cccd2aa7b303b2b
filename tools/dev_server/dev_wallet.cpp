// The wallet of every seeded account: a balance with an available and a frozen part, and a first page of
// notices (recharge and withdraw, read and unread, with and without a processed state) whose unread count
// follows the reads; the notices report the account's seeded orders; the verification takes one submission.
#include "tools/dev_server/dev_world.h"

#include <QDateTime>

#include <memory>
#include <set>

namespace devserver {

namespace {
using fakes::ApiAnswer;
using fakes::ApiRequest;

// The notices every account starts with, newest first.
std::vector<Json> seededWalletNotices(qint64 userId)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto at = [&now](int minutesAgo) {
        return now.addSecs(-60LL * minutesAgo).toString(Qt::ISODate).toStdString();
    };
    const qint64 base = userId * 100;
    // The orders the notices report are the account's seeded orders (dev_orders.cpp), so their details answer.
    const qint64 orders = userId * 1000;
    // channel_type 1 or 2: "processed" 1 is waiting for review; any other channel: "processed" 2 is done.
    return {
        Json{{"id", base + 1}, {"message_code", 10001}, {"message_title", "Purchase matched"},
             {"message_content", "Your purchase of 250.00 was matched. Pay the seller within 15 minutes."},
             {"create_time", at(5)}, {"extra_id", orders + 5}, {"is_read", 1}, {"channel_type", 1},
             {"processed", 1}},
        Json{{"id", base + 2}, {"message_code", 10002}, {"message_title", "Sale completed"},
             {"message_content", "The buyer confirmed your sale of 120.50. The amount left your frozen balance."},
             {"create_time", at(90)}, {"extra_id", orders + 6}, {"is_read", 2}, {"channel_type", 1},
             {"processed", 2}},
        Json{{"id", base + 3}, {"message_code", 10001}, {"message_title", "Purchase submitted"},
             {"message_content", "Your purchase order of 80.00 is waiting for a match."}, {"create_time", at(60 * 26)},
             {"extra_id", orders + 1}, {"is_read", 2}, {"channel_type", 3}},
        Json{{"id", base + 4}, {"message_code", 10002}, {"message_title", "Sale reviewed"},
             {"message_content", "Your sale of 42.00 passed the review and is on its way to your bank card."},
             {"create_time", at(60 * 50)}, {"extra_id", orders + 7}, {"is_read", 1}, {"channel_type", 3},
             {"processed", 2}},
    };
}
} // namespace

void DevWorld::installWalletRoutes(fakes::FakeApiServer& server) const
{
    auto notices = m_walletNotices;
    auto noticesOf = [notices](qint64 userId) -> std::vector<Json>& {
        auto found = notices->find(userId);
        if (found == notices->end()) {
            found = notices->emplace(userId, seededWalletNotices(userId)).first;
        }
        return found->second;
    };
    onSignedIn(server, QStringLiteral("payment/wallet/wallet_info"),
               [wallet = m_chatWallet](const Account& caller, const ApiRequest&) {
        // 12,345.50 available and 200.00 frozen, in hundredths, and what the run's chat transfers moved.
        return ApiAnswer::success(Json{{"gold", 1234550 + wallet->balanceChange[caller.userId]},
                                       {"gold_lock", 20000},
                                       {"withdraw_limit", 500000},
                                       {"gold_type", 0},
                                       {"user_id", caller.userId}});
    });
    onSignedIn(server, QStringLiteral("payment/msg/message_list"), [noticesOf](const Account& caller, const ApiRequest&) {
        const std::vector<Json>& list = noticesOf(caller.userId);
        return ApiAnswer::success(
            Json{{"list", Json(list)}, {"pageNum", 1}, {"pageSize", 20}, {"total", static_cast<qint64>(list.size())}});
    });
    onSignedIn(server, QStringLiteral("payment/msg/message_noread_count"),
               [noticesOf](const Account& caller, const ApiRequest&) {
                   qint64 unread = 0;
                   for (const Json& notice : noticesOf(caller.userId)) {
                       unread += notice.value("is_read", 2) != 2 ? 1 : 0;
                   }
                   return ApiAnswer::success(Json{{"no_read_count", unread}});
               });
    // The verification: the first submission of an account is taken for review, every later one is refused
    // as waiting for review.
    onSignedIn(server, QStringLiteral("payment/user/add_verification"),
               [submitted = std::make_shared<std::set<qint64>>()](const Account& caller, const ApiRequest& request) {
                   const Json name = request.json().value("real_name", Json());
                   if (!name.is_string()) {
                       return ApiAnswer::failure(1, QStringLiteral("no name"));
                   }
                   if (!submitted->insert(caller.userId).second) {
                       return ApiAnswer::failure(90008, QStringLiteral("a verification is waiting for review"));
                   }
                   return ApiAnswer::success();
               });
    onSignedIn(server, QStringLiteral("payment/msg/make_read_message"),
               [noticesOf](const Account& caller, const ApiRequest& request) {
                   const Json id = request.json().value("id", Json());
                   for (Json& notice : noticesOf(caller.userId)) {
                       if (id.is_number_integer() && notice.value("id", Json()) == id) {
                           notice["is_read"] = 2;
                           return ApiAnswer::success();
                       }
                   }
                   return ApiAnswer::failure(1, QStringLiteral("no such notice"));
               });
}

} // namespace devserver
