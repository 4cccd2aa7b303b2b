// Buying and selling coins on the trading market: the amount ranges (selling 10.00 to 5,000.00), both fee
// configurations, the password state, 45 sell offers of mixed kinds, split choices and amounts in pages of
// 20 that the market filter narrows (prices in hundredths, the split choice, a kind the offer accepts), the
// channels of a coin type and of an amount (777.00 finds none), the saved accounts per channel (channel 2
// has none), the amount check (666.00 has an order in progress), the customer-service agents (the caller's
// first friend and a stranger) and the temporary contact.
#include "tools/dev_server/dev_top_up.h"
#include "tools/dev_server/dev_world.h"

#include <algorithm>
#include <string>
#include <vector>

namespace devserver {

namespace {
using fakes::ApiAnswer;
using fakes::ApiRequest;

constexpr qint64 kTradingOfferCount = 45;
constexpr qint64 kTradingNoChannelAmount = 77700;
constexpr qint64 kTradingBusyAmount = 66600;

Json tradingChannel(qint64 id, qint64 type)
{
    return Json{{"id", id}, {"payment_type", type}, {"status", 1}, {"description", "channel " + std::to_string(type)},
                {"create_time", "2026-11-01 09:00:00"}, {"update_time", "2026-11-01 09:00:00"}, {"psort", id}};
}

Json tradingOffer(qint64 index)
{
    static const char* const sellers[] = {"Ada Lovelace", "Grace Hopper", "Alan Turing", "Edsger Dijkstra",
                                          "Barbara Liskov"};
    // One kind, two kinds, a bank with a wallet, or no list at all.
    static const std::vector<std::vector<std::string>> kinds = {{"1"}, {"2"}, {"1", "4"}, {"3"}, {"2", "3"}, {}, {"4"}};
    Json offer{{"id", 9000 + index},
               {"original_amount", 50000 + index * 2500 + (index % 3 == 0 ? 50 : 0)},
               {"receive_money_user_nikename", sellers[index % 5]},
               {"receive_money_bank_address", "Branch " + std::to_string(1 + index % 6) + ", Harbour Road"},
               {"is_splite", index % 2 == 0 ? 2 : 1},
               {"create_time", "2026-12-01T10:00:00"},
               {"update_time", "2026-12-01T10:00:00"}};
    const std::vector<std::string>& accepted = kinds[static_cast<std::size_t>(index) % kinds.size()];
    if (!accepted.empty()) {
        offer["receive_money_pay_type_array"] = accepted;
    }
    return offer;
}

// Whether an offer passes the market filter: prices in hundredths (0 leaves that end open), the split
// choice (1 split, 2 not split, 0 either) and a payment kind the offer accepts (0 any).
bool tradingOfferPasses(const Json& offer, const Json& body)
{
    const auto integer = [&body](const char* key) {
        const auto found = body.find(key);
        return found != body.end() && found->is_number_integer() ? found->get<qint64>() : 0;
    };
    const qint64 amount = offer.value("original_amount", qint64(0));
    const qint64 start = integer("start_price");
    const qint64 end = integer("end_price");
    if ((start > 0 && amount < start) || (end > 0 && amount > end)) {
        return false;
    }
    const qint64 split = integer("is_split");
    const bool splits = offer.value("is_splite", qint64(0)) == 1;
    if ((split == 1 && !splits) || (split == 2 && splits)) {
        return false;
    }
    const qint64 kind = integer("payment_type");
    if (kind == 0) {
        return true;
    }
    const Json accepted = offer.value("receive_money_pay_type_array", Json::array());
    return std::any_of(accepted.begin(), accepted.end(),
                       [kind](const Json& entry) { return entry.is_string() && entry.get<std::string>() == std::to_string(kind); });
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
        if (tradingInteger(request.json(), "transaction_type") == 2) {
            // Selling: 10.00 to 5,000.00.
            return ApiAnswer::success(Json{{"min_amount", 1000}, {"man_amount", 500000}});
        }
        // 150.00 to 50,000.00, in hundredths.
        return ApiAnswer::success(Json{{"min_amount", 15000}, {"man_amount", 5000000}});
    });
    onSignedIn(server, QStringLiteral("payment/trade/query/fee/config"), [](const Account&, const ApiRequest& request) {
        // Buying: 2.00 handling fee and 1.5 % service; selling: 5.00 and 0.8 %; a chat transfer: 1.00 and 0.5 %;
        // a chat payment request: 0.50 and 1.0 %.
        const qint64 kind = tradingInteger(request.json(), "fee_type");
        if (kind == 10 || kind == 11) {
            return ApiAnswer::success(topUpFeeConfig(kind));
        }
        struct Fee {
            qint64 type;
            qint64 amount;
            qint64 rate;
        };
        const Fee fee = kind == 1 ? Fee{1, 200, 15} : kind == 3 ? Fee{3, 100, 5} : kind == 4 ? Fee{4, 50, 10} : Fee{2, 500, 8};
        return ApiAnswer::success(
            Json{{"fee_data", Json{{"fee_type", fee.type}, {"fee_amount", fee.amount}, {"service_amount", fee.rate}}}});
    });
    onSignedIn(server, QStringLiteral("payment/market/order/list"), [](const Account&, const ApiRequest& request) {
        const Json body = request.json();
        Json passing = Json::array();
        for (qint64 index = 0; index < kTradingOfferCount; ++index) {
            Json offer = tradingOffer(index);
            if (tradingOfferPasses(offer, body)) {
                passing.push_back(std::move(offer));
            }
        }
        const qint64 total = static_cast<qint64>(passing.size());
        const qint64 offset = std::clamp<qint64>(tradingInteger(body, "pageNum"), 0, total);
        Json list = Json::array();
        for (qint64 index = offset; index < std::min(offset + 20, total); ++index) {
            list.push_back(passing[static_cast<std::size_t>(index)]);
        }
        return ApiAnswer::success(Json{{"list", std::move(list)}, {"pageNum", offset}, {"pageSize", 20}, {"total", total}});
    });
    onSignedIn(server, QStringLiteral("payment/channel/payment_list"), [](const Account&, const ApiRequest&) {
        return ApiAnswer::success(Json{{"list", Json::array({tradingChannel(1, 3), tradingChannel(2, 1),
                                                             tradingChannel(3, 2), tradingChannel(4, 4),
                                                             // A kind with no saved method: the sell page's empty state.
                                                             tradingChannel(5, 5)})}});
    });
    onSignedIn(server, QStringLiteral("payment/channel/link/payment_list"), [](const Account&, const ApiRequest& request) {
        if (tradingInteger(request.json(), "amount") == kTradingNoChannelAmount) {
            return ApiAnswer::success(Json{{"list", Json::array()}});
        }
        return ApiAnswer::success(
            Json{{"list", Json::array({tradingChannel(1, 3), tradingChannel(2, 1), tradingChannel(3, 2)})}});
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
