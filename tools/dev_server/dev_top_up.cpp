// Club top-up and withdraw requests: Grace Hopper's account is a club ("Harbour Club") towards the signed-in
// account. Its members for the picker (searched by name or public id; the first few are the caller's own, one
// of them switched off), member switching, the fee configurations 10 and 11 with a threshold, the amount
// limits, the pre-pay orders (20004 above the caller's balance), their details, their list and the receipt
// confirmation of a withdrawal.
#include "tools/dev_server/dev_top_up.h"

#include "tools/dev_server/dev_club_orders.h"
#include "tools/dev_server/dev_world.h"

#include <QDateTime>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <vector>

namespace devserver {

namespace {
using fakes::ApiAnswer;
using fakes::ApiRequest;

constexpr qint64 kClubAccountId = 10002;
constexpr qint64 kClubId = 501;
constexpr qint64 kClubRandomId = 77501;
constexpr char kClubName[] = "Harbour Club";
// The caller's balance (dev_wallet.cpp): an order above it does not go through.
constexpr qint64 kTopUpBalance = 1234550;
// The pre-pay orders of Grace's two requests that the signed-in account handles as her club.
constexpr qint64 kClubRequestTopUp = 7801;
constexpr qint64 kClubRequestWithdraw = 7802;

struct TopUpState {
    std::vector<Json> members;
    std::vector<Json> orders;
    qint64 nextOrder = 7700;
    // The accounts of the members of the requests the signed-in account handles as a club.
    std::vector<Json> memberAccounts;
    bool withdrawRefused = false;
};

Json clubMember(qint64 index, const char* name, qint64 isLocal, qint64 status)
{
    const qint64 userId = 600 + index;
    return Json{{"id", 9600 + index},
                {"user_id", 10001},
                {"friend_user_id", kClubAccountId},
                {"th_user_id", userId},
                {"th_user_random_id", 70000000 + userId},
                {"th_user_name", name},
                {"th_user_avatar", ""},
                {"real_name", name},
                {"bank_ibam", ""},
                {"bank_number", "6222" + std::to_string(100000 + userId)},
                {"bank_address", "Harbour Street 1"},
                {"bank_name", "Harbour Bank"},
                {"contact_info", ""},
                {"bank_type", 1},
                {"bank_code", "HB"},
                {"is_local", isLocal},
                {"latest_operate", 0},
                {"status", status},
                {"create_time", "2026-11-02 10:00:00"},
                {"update_time", "2026-12-01 09:30:00"}};
}

std::shared_ptr<TopUpState> topUpState()
{
    static const std::shared_ptr<TopUpState> state = [] {
        auto made = std::make_shared<TopUpState>();
        made->members = {clubMember(1, "Marco Rossi", 1, 1),   clubMember(2, "Lena Fischer", 1, 2),
                         clubMember(3, "Oliver Smith", 1, 1),  clubMember(4, "Sofia Costa", 2, 1),
                         clubMember(5, "Noah Brown", 2, 1),    clubMember(6, "Mia Wang", 2, 1),
                         clubMember(7, "Lucas Martin", 2, 1)};
        // Orders the club side handled already, for the handle-success page ("transactionId" 7601 to 7603):
        // a withdrawal waiting for its receipt, one whose amount the review changed and a paid top-up.
        const auto handled = [](qint64 id, qint64 tradeType, qint64 status, qint64 review) {
            return Json{{"id", id}, {"chat_channel_name", "chdev_10001_10002"}, {"chat_type", 1},
                        {"info_no", "CT2026120" + std::to_string(id)}, {"trade_type", tradeType}, {"goods_unit", 1},
                        {"trade_amount", 250000}, {"gold_type", 0}, {"fee_amount", 500}, {"review_amount", review},
                        {"status", status}, {"user_id", 10001}, {"th_club_random_id", kClubRandomId},
                        {"th_club_name", kClubName}, {"payment_type", 1}, {"real_name", "Marco Rossi"},
                        {"user_nickname", "Marco Rossi"}, {"user_random_no", "70000601"},
                        {"bank_number", "6222100601"}, {"bank_name", "Harbour Bank"},
                        {"create_time", "2026-12-16 18:20:00"}, {"update_time", "2026-12-16 18:40:00"}};
        };
        made->orders = {handled(7601, 2, 6, 0), handled(7602, 2, 6, 150000), handled(7603, 1, 2, 0)};
        // Grace's two requests to the signed-in account as her club (dev_chat_area.cpp): a top-up of 2,500.00
        // and a withdrawal of 777.00 in gold type 6, for which no payment channel exists.
        Json topUp = handled(kClubRequestTopUp, 1, 1, 0);
        topUp["user_id"] = kClubAccountId;
        topUp["payment_type"] = 3;
        Json withdraw = handled(kClubRequestWithdraw, 2, 1, 0);
        withdraw["user_id"] = kClubAccountId;
        withdraw["trade_amount"] = 77700;
        withdraw["gold_type"] = 6;
        made->orders.push_back(std::move(topUp));
        made->orders.push_back(std::move(withdraw));
        // A withdrawal of gold type 6 that payment channels serve, for the gallery's card selection.
        Json goldSix = handled(kClubRequestWithdraw + 1, 2, 1, 0);
        goldSix["user_id"] = kClubAccountId;
        goldSix["gold_type"] = 6;
        made->orders.push_back(std::move(goldSix));
        const auto memberAccount = [](qint64 id, qint64 type, const char* name, const char* number) {
            return Json{{"id", id}, {"user_id", 10001}, {"friend_user_id", kClubAccountId},
                        {"th_user_random_id", 70000601}, {"th_user_name", "Marco Rossi"}, {"real_name", name},
                        {"bank_number", number}, {"bank_name", type == 1 ? "Harbour Bank" : ""},
                        {"bank_code", type == 1 ? "HB" : ""}, {"bank_type", type}, {"status", 1},
                        {"payment_type", type}};
        };
        made->memberAccounts = {memberAccount(8101, 3, "Marco Rossi", "13800000601"),
                                memberAccount(8102, 3, "M. Rossi", "13800000602"),
                                memberAccount(8103, 1, "MARCO ROSSI", "6222100601"),
                                memberAccount(8104, 2, "Marco", "wx-marco-601")};
        return made;
    }();
    return state;
}

qint64 topUpInteger(const Json& body, const char* key)
{
    const auto found = body.is_object() ? body.find(key) : body.end();
    return found != body.end() && found->is_number_integer() ? found->get<qint64>() : 0;
}

std::string topUpText(const Json& body, const char* key)
{
    const auto found = body.is_object() ? body.find(key) : body.end();
    return found != body.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}
} // namespace

Json topUpFeeConfig(qint64 feeType)
{
    // Top-up: 2.00 per order and 1.5 %, at least 3.00 for amounts up to 100.00; withdraw: 5.00 and 0.8 %.
    const bool topUp = feeType == 10;
    return Json{{"fee_data", Json{{"fee_type", feeType},
                                  {"service_amount", topUp ? 15 : 8},
                                  {"min_fee_amount", topUp ? 300 : 500},
                                  {"min_amount", topUp ? 10000 : 20000},
                                  {"fee_amount", topUp ? 200 : 500},
                                  {"payment_role", 2}}}};
}

TopUpCharge topUpCharge(const Json& fees, qint64 amount) {
    // Up to the threshold (when there is a handling fee at all) the order costs the minimum charge alone;
    // above it the handling fee and the percentage, as the amount page shows them.
    const qint64 fee = fees.value("fee_amount", qint64(0));
    const qint64 rate = fees.value("service_amount", qint64(0));
    const qint64 threshold = fee != 0 ? fees.value("min_amount", qint64(0)) : 0;
    if (amount > threshold) {
        return {rate, fee, (amount * rate + 500) / 1000};
    }
    return {rate, 0, fees.value("min_fee_amount", qint64(0))};
}

Json topUpAmountLimit(qint64 transactionType)
{
    // Top-up 10.50 to 20,000.00, withdraw 50.00 to 5,000.00: above the balance a top-up is refused.
    return transactionType == 2 ? Json{{"min_amount", 5000}, {"man_amount", 500000}}
                                : Json{{"min_amount", 1050}, {"man_amount", 2000000}};
}

void DevWorld::installTopUpRoutes(fakes::FakeApiServer& server) const
{
    const std::shared_ptr<TopUpState> state = topUpState();
    onSignedIn(server, QStringLiteral("payment/pre/pay/user_list"), [state](const Account&, const ApiRequest& request) {
        const Json body = request.json();
        if (topUpInteger(body, "friend_user_id") != kClubAccountId) {
            return ApiAnswer::success(Json{{"list", Json::array()}, {"pageNum", 0}, {"pageSize", 20}, {"total", 0}});
        }
        const std::string search = lowered(topUpText(body, "search"));
        Json list = Json::array();
        for (const Json& member : state->members) {
            const std::string name = lowered(member.value("th_user_name", std::string()));
            const std::string id = std::to_string(member.value("th_user_random_id", qint64(0)));
            if (search.empty() || name.find(search) != std::string::npos || id.find(search) != std::string::npos) {
                list.push_back(member);
            }
        }
        const auto total = static_cast<qint64>(list.size());
        return ApiAnswer::success(Json{{"th_club_name", kClubName},
                                       {"th_club_id", kClubId},
                                       {"th_club_random_id", kClubRandomId},
                                       {"list", std::move(list)},
                                       {"pageNum", 0},
                                       {"pageSize", 20},
                                       {"total", total}});
    });
    onSignedIn(server, QStringLiteral("payment/pre/pay/handle/user"), [state](const Account&, const ApiRequest& request) {
        const Json body = request.json();
        const qint64 wanted = topUpInteger(body, "state");
        if (topUpInteger(body, "th_club_random_id") != kClubRandomId || (wanted != 1 && wanted != 2)) {
            return ApiAnswer::failure(1, QStringLiteral("The member cannot be changed"));
        }
        for (Json& member : state->members) {
            if (member.value("th_user_random_id", qint64(0)) == topUpInteger(body, "th_user_random_id")) {
                member["status"] = wanted;
                member["update_time"] = nowText();
                return ApiAnswer::success();
            }
        }
        return ApiAnswer::failure(1, QStringLiteral("No such member"));
    });
    onSignedIn(server, QStringLiteral("payment/trade/chat/create/pre_pay_order"),
               [state](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   const qint64 amount = topUpInteger(body, "trade_amount");
                   if (amount > kTopUpBalance) {
                       return ApiAnswer::failure(20004, QStringLiteral("Insufficient balance"));
                   }
                   if (amount <= 0) {
                       return ApiAnswer::failure(1, QStringLiteral("The amount is out of range"));
                   }
                   const qint64 id = state->nextOrder++;
                   const qint64 tradeType = topUpInteger(body, "trade_type") == 2 ? 2 : 1;
                   Json member = state->members.front();
                   const Json ids = body.value("th_user_ids", Json::array());
                   for (const Json& candidate : state->members) {
                       if (!ids.empty() && ids.front() == candidate.value("th_user_random_id", Json())) {
                           member = candidate;
                       }
                   }
                   const TopUpCharge charge =
                       topUpCharge(topUpFeeConfig(tradeType == 1 ? 10 : 11)["fee_data"], amount);
                   state->orders.push_back(
                       Json{{"id", id},
                            {"chat_channel_name", topUpText(body, "chat_channel_name")},
                            {"chat_type", 1},
                            {"info_no", "CT2026" + std::to_string(id * 7919)},
                            {"trade_type", tradeType},
                            {"goods_unit", 1},
                            {"trade_amount", amount},
                            {"service_rate", charge.rate},
                            {"gold_type", 0},
                            {"fee_amount", charge.fee},
                            {"service_amount", charge.service},
                            {"review_amount", 0},
                            {"status", 1},
                            {"user_id", caller.userId},
                            {"th_club_id", kClubId},
                            {"th_club_random_id", kClubRandomId},
                            {"th_club_name", kClubName},
                            {"payment_type", 1},
                            {"receive_user_id", topUpInteger(body, "receive_user_id")},
                            {"th_user_id", member.value("th_user_id", qint64(0))},
                            {"th_user_random_id", member.value("th_user_random_id", qint64(0))},
                            {"th_user_name", member.value("th_user_name", std::string())},
                            // The member the order is for, as the order's detail names him.
                            {"user_nickname", member.value("th_user_name", std::string())},
                            {"user_random_no", std::to_string(member.value("th_user_random_id", qint64(0)))},
                            {"real_name", member.value("real_name", std::string())},
                            {"bank_number", member.value("bank_number", std::string())},
                            {"bank_name", member.value("bank_name", std::string())},
                            {"create_time", nowText()},
                            {"update_time", nowText()}});
                   return ApiAnswer::success(Json{{"transaction_id", id}});
               });
    const auto findOrder = [state](qint64 id) -> Json* {
        for (Json& order : state->orders) {
            if (order.value("id", qint64(0)) == id) {
                return &order;
            }
        }
        return nullptr;
    };
    // Each caller's seeded club orders join the list on his first order request (dev_club_orders.cpp).
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    const QString origin = QUrl(server.baseUrl()).authority();
    const auto seedOrders = [state, findOrder, started, origin](const Account& caller) {
        const qint64 first = clubOrderFirstId(caller.userId);
        if (findOrder(first + 1)) {
            return;
        }
        const Json seeds = clubOrderSeeds(first, caller.userId, caller.nickName().toStdString(),
                                          caller.record.value("randomNo", std::string()), origin, started);
        state->orders.insert(state->orders.begin(), seeds.rbegin(), seeds.rend());
    };
    onSignedIn(server, QStringLiteral("payment/trade/chat/pre_pay_order/detail"),
               [findOrder, seedOrders](const Account& caller, const ApiRequest& request) {
                   seedOrders(caller);
                   const Json* order = findOrder(topUpInteger(request.json(), "pre_trade_id"));
                   return ApiAnswer::success(order ? Json{{"pre_trade", *order}} : Json{{"pre_trade", nullptr}});
               });
    // The club side of Grace's requests: the member's accounts by type (0 for all), a new account, and the
    // confirmation, which refuses the withdrawal once for the balance.
    onSignedIn(server, QStringLiteral("payment/pre/pay/pay_info_list"), [state](const Account&, const ApiRequest& request) {
        const qint64 type = topUpInteger(request.json(), "payment_type");
        Json list = Json::array();
        for (const Json& account : state->memberAccounts) {
            if (type == 0 || account.value("payment_type", qint64(0)) == type) {
                list.push_back(account);
            }
        }
        const auto total = static_cast<qint64>(list.size());
        return ApiAnswer::success(Json{{"list", std::move(list)}, {"pageNum", 0}, {"pageSize", 100}, {"total", total}});
    });
    onSignedIn(server, QStringLiteral("payment/pre/pay/add_pay_info"), [state](const Account&, const ApiRequest& request) {
        const Json body = request.json();
        if (topUpText(body, "real_name").empty() || topUpText(body, "bank_number").empty()) {
            return ApiAnswer::failure(1, QStringLiteral("The account is incomplete"));
        }
        const qint64 type = topUpInteger(body, "payment_type");
        state->memberAccounts.push_back(Json{{"id", 8200 + static_cast<qint64>(state->memberAccounts.size())},
                                             {"th_user_random_id", topUpInteger(body, "th_user_random_id")},
                                             {"th_user_name", topUpText(body, "th_user_name")},
                                             {"real_name", topUpText(body, "real_name")},
                                             {"bank_number", topUpText(body, "bank_number")},
                                             {"bank_name", topUpText(body, "bank_name")},
                                             {"bank_code", topUpText(body, "bank_code")},
                                             {"bank_type", type},
                                             {"status", 1},
                                             {"payment_type", type == 0 ? 3 : type}});
        return ApiAnswer::success();
    });
    onSignedIn(server, QStringLiteral("payment/trade/chat/confirm/pre_pay_order"),
               [state, findOrder](const Account&, const ApiRequest& request) {
                   const qint64 id = topUpInteger(request.json(), "pre_trade_id");
                   Json* order = findOrder(id);
                   if (!order) {
                       return ApiAnswer::failure(1, QStringLiteral("No such order"));
                   }
                   if (order->value("trade_type", qint64(0)) == 2 && !state->withdrawRefused) {
                       state->withdrawRefused = true;
                       return ApiAnswer::failure(20004, QStringLiteral("Insufficient balance"));
                   }
                   (*order)["status"] = 2;
                   (*order)["update_time"] = nowText();
                   return ApiAnswer::success(Json{{"transaction_id", id * 10}, {"pre_trade_id", id},
                                                  {"receive_money_image_url", nullptr}});
               });
    onSignedIn(server, QStringLiteral("payment/trade/chat/pre_pay_order/list"),
               [state, seedOrders](const Account& caller, const ApiRequest& request) {
                   seedOrders(caller);
                   Json list = Json::array();
                   for (auto order = state->orders.rbegin(); order != state->orders.rend(); ++order) {
                       if (order->value("user_id", qint64(0)) == caller.userId) {
                           list.push_back(*order);
                       }
                   }
                   // 20 a page by "pageNum".
                   return ApiAnswer::success(clubOrderPage(list, topUpInteger(request.json(), "pageNum")));
               });
}

// A withdrawal's receipt from the handle-success page (source type 7): the order must wait for it (status 6).
std::optional<fakes::ApiAnswer> topUpReceipt(const Json& body)
{
    if (body.value("source_type", Json()) != 7) {
        return std::nullopt;
    }
    const std::shared_ptr<TopUpState> state = topUpState();
    for (Json& order : state->orders) {
        if (order.value("id", qint64(0)) == topUpInteger(body, "order_id")) {
            if (order.value("status", qint64(0)) != 6) {
                return ApiAnswer::failure(1, QStringLiteral("The receipt cannot be confirmed"));
            }
            order["status"] = 8;
            order["update_time"] = nowText();
            return ApiAnswer::success();
        }
    }
    return ApiAnswer::failure(1, QStringLiteral("No such order"));
}

} // namespace devserver
