// Buying coins on the trading market: the amount range, both fee configurations, the password state, 45
// sell offers in pages of 20, the channels of a coin type and of an amount (777.00 finds none), the saved
// accounts per channel (channel 2 has none), the amount check (666.00 has an order in progress), the
// customer-service agents (the caller's first friend and a stranger) and the temporary contact.
#include "tools/dev_server/dev_top_up.h"
#include "tools/dev_server/dev_world.h"

#include <algorithm>

namespace devserver {

namespace {
using fakes::ApiAnswer;
using fakes::ApiRequest;

constexpr qint64 kTradingOfferCount = 45;
constexpr qint64 kTradingNoChannelAmount = 77700;
constexpr qint64 kTradingBusyAmount = 66600;
constexpr qint64 kTradingNoAccountsType = 2;

Json tradingChannel(qint64 id, qint64 type)
{
    return Json{{"id", id}, {"payment_type", type}, {"status", 1}, {"description", "channel " + std::to_string(type)},
                {"psort", id}};
}

Json tradingOffer(qint64 index)
{
    static const char* const sellers[] = {"Ada Lovelace", "Grace Hopper", "Alan Turing", "Edsger Dijkstra",
                                          "Barbara Liskov"};
    return Json{{"id", 9000 + index},
                {"original_amount", 50000 + index * 2500},
                {"surplus_amount", 50000 + index * 2500},
                {"nick_name", sellers[index % 5]},
                {"payment_type", 1 + index % 4},
                {"is_split", index % 2 == 0 ? 2 : 1},
                {"create_time", "2026-12-01T10:00:00"}};
}

qint64 tradingInteger(const Json& body, const char* key)
{
    const auto found = body.is_object() ? body.find(key) : body.end();
    return found != body.end() && found->is_number_integer() ? found->get<qint64>() : 0;
}
} // namespace

void DevWorld::installTradingRoutes(fakes::FakeApiServer& server, const QString& origin) const
{
    onSignedIn(server, QStringLiteral("payment/channel/link/amount/limit"), [](const Account&, const ApiRequest& request) {
        if (tradingInteger(request.json(), "trade_type") == 2) {
            return ApiAnswer::success(topUpAmountLimit(tradingInteger(request.json(), "transaction_type")));
        }
        // 150.00 to 50,000.00, in hundredths.
        return ApiAnswer::success(Json{{"min_amount", 15000}, {"man_amount", 5000000}});
    });
    onSignedIn(server, QStringLiteral("payment/trade/query/fee/config"), [](const Account&, const ApiRequest& request) {
        const qint64 feeType = tradingInteger(request.json(), "fee_type");
        if (feeType == 10 || feeType == 11) {
            return ApiAnswer::success(topUpFeeConfig(feeType));
        }
        // Buying: 2.00 handling fee and 1.5 % service; selling: 5.00 and 0.8 %.
        const bool buying = tradingInteger(request.json(), "fee_type") == 1;
        return ApiAnswer::success(Json{{"fee_data", Json{{"fee_type", buying ? 1 : 2},
                                                         {"fee_amount", buying ? 200 : 500},
                                                         {"service_amount", buying ? 15 : 8}}}});
    });
    onSignedIn(server, QStringLiteral("payment/wallet/check/passwd_exist"), [](const Account&, const ApiRequest&) {
        return ApiAnswer::success(Json{{"passwd_exist", true}});
    });
    onSignedIn(server, QStringLiteral("payment/market/order/list"), [](const Account&, const ApiRequest& request) {
        const qint64 offset = std::clamp<qint64>(tradingInteger(request.json(), "pageNum"), 0, kTradingOfferCount);
        Json list = Json::array();
        for (qint64 index = offset; index < std::min(offset + 20, kTradingOfferCount); ++index) {
            list.push_back(tradingOffer(index));
        }
        return ApiAnswer::success(
            Json{{"list", std::move(list)}, {"pageNum", offset}, {"pageSize", 20}, {"total", kTradingOfferCount}});
    });
    onSignedIn(server, QStringLiteral("payment/channel/payment_list"), [](const Account&, const ApiRequest&) {
        return ApiAnswer::success(Json{{"list", Json::array({tradingChannel(1, 3), tradingChannel(2, 1),
                                                             tradingChannel(3, 2), tradingChannel(4, 4)})}});
    });
    onSignedIn(server, QStringLiteral("payment/channel/link/payment_list"), [](const Account&, const ApiRequest& request) {
        if (tradingInteger(request.json(), "amount") == kTradingNoChannelAmount) {
            return ApiAnswer::success(Json{{"list", Json::array()}});
        }
        return ApiAnswer::success(
            Json{{"list", Json::array({tradingChannel(1, 3), tradingChannel(2, 1), tradingChannel(3, 2)})}});
    });
    onSignedIn(server, QStringLiteral("payment/pay/pay_info_list"), [](const Account& caller, const ApiRequest& request) {
        const qint64 type = tradingInteger(request.json(), "payment_type");
        Json list = Json::array();
        if (type != kTradingNoAccountsType) {
            const std::string name = caller.nickName().toStdString();
            const qint64 base = caller.userId * 100 + type * 10;
            list.push_back(Json{{"id", base + 1}, {"payment_type", type}, {"user_id", caller.userId},
                                {"real_name", name}, {"bank_name", "Murvel Bank"}, {"bank_address", "1 Main Street"},
                                {"pay_number", "6222 **** " + std::to_string(1000 + base % 1000)},
                                {"status", 1}});
            list.push_back(Json{{"id", base + 2}, {"payment_type", type}, {"user_id", caller.userId},
                                {"real_name", name}, {"bank_name", "Second Bank"}, {"bank_address", "2 High Street"},
                                {"pay_number", "6217 **** " + std::to_string(2000 + base % 1000)},
                                {"status", 1}});
            list.push_back(Json{{"id", base + 3}, {"payment_type", type}, {"user_id", caller.userId},
                                {"real_name", name}, {"bank_name", "Closed Bank"}, {"bank_address", "3 Old Road"},
                                {"pay_number", "6200 0000 0000 0003"}, {"status", 2}});
        }
        const qint64 total = static_cast<qint64>(list.size());
        return ApiAnswer::success(Json{{"list", std::move(list)}, {"pageNum", 0}, {"pageSize", 20}, {"total", total}});
    });
    onSignedIn(server, QStringLiteral("payment/trade/order/check/recharge"), [](const Account&, const ApiRequest& request) {
        if (tradingInteger(request.json(), "amount") == kTradingBusyAmount) {
            return ApiAnswer::failure(90016, QStringLiteral("same amount order in progress"));
        }
        return ApiAnswer::success(Json::object());
    });
    onSignedIn(server, QStringLiteral("manage/config/chat/customer/list"),
               [this, origin](const Account& caller, const ApiRequest&) {
                   Json list = Json::array();
                   const auto agent = [&list, &origin](const Account& account, const char* begin, const char* end) {
                       list.push_back(Json{{"im_avatar_url", (origin + QStringLiteral("/dev/avatar/") +
                                                              QString::number(account.userId) + QStringLiteral(".svg"))
                                                                 .toStdString()},
                                           {"im_uuid", account.record.value("userUUid", std::string())},
                                           {"service_begin_time", begin},
                                           {"service_end_time", end}});
                   };
                   const std::vector<const Account*> friends = friendsOf(caller.userId);
                   if (!friends.empty()) {
                       agent(*friends.front(), "09:00", "18:00");
                   }
                   for (const Account& other : m_accounts) {
                       const bool known = std::any_of(friends.begin(), friends.end(),
                                                      [&other](const Account* f) { return f->userId == other.userId; });
                       if (other.userId != caller.userId && !known) {
                           agent(other, "18:00", "24:00");
                           break;
                       }
                   }
                   const qint64 total = static_cast<qint64>(list.size());
                   return ApiAnswer::success(
                       Json{{"list", std::move(list)}, {"pageNum", 0}, {"pageSize", 10}, {"total", total}});
               });
    auto settings = m_chatSettings;
    onSignedIn(server, QStringLiteral("manage/friend/stranger/create"),
               [this, settings](const Account& caller, const ApiRequest& request) {
                   const qint64 stranger = tradingInteger(request.json(), "stranger_user_id");
                   if (!account(stranger) || stranger == caller.userId) {
                       return ApiAnswer::failure(20030, QStringLiteral("request_param_error"));
                   }
                   // The contact record reads as a temporary contact from now on.
                   Json& changed = (*settings->friends)[caller.userId][stranger];
                   if (!changed.is_object()) {
                       changed = Json::object();
                   }
                   changed["is_friend"] = 2;
                   return ApiAnswer::success(Json{{"stranger_user_id", stranger}});
               });
}

} // namespace devserver
