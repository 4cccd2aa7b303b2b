#include "tools/dev_server/ada_grace_history.h"
#include "tools/dev_server/dev_world.h"

// What the desktop chat area shows of money: transfers of both sides, open and collected, and top-up
// requests with one and with two members, in the pair of the signed-in account and Grace; and the order
// details the collection pane asks for their transaction ids.

namespace devserver {

namespace {

using fakes::ApiAnswer;
using fakes::ApiRequest;

std::string members(Json list) { return Json{{"gold_type", 1}, {"members", std::move(list)}}.dump(); }

Json member(qint64 userId, const char* name, int handleStatus) {
    return Json{{"avatar", "/dev/avatar/" + std::to_string(userId) + ".svg"},
                {"nick_name", name},
                {"user_id", std::to_string(userId)},
                {"handle_status", handleStatus},
                {"trade_status", 1}};
}

// The orders behind the seeded transfers, as the server keeps them: the state is the server's own.
Json orderOf(qint64 id) {
    struct Order {
        qint64 id;
        qint64 amount;
        qint64 from;
        qint64 to;
        int status;
    };
    static const Order orders[] = {{880001, 1250, kAdaUserId, kGraceUserId, 1},
                                   {880002, 100000, kGraceUserId, kAdaUserId, 2},
                                   {880003, 5, kGraceUserId, kAdaUserId, 1}};
    for (const Order& order : orders) {
        if (order.id == id) {
            return Json{{"id", order.id},         {"info_no", "TR" + std::to_string(order.id)},
                        {"trade_amount", order.amount}, {"user_id", order.from},
                        {"receive_user_id", order.to},  {"status", order.status},
                        {"chat_channel_name", "chdev_10001_10002"}, {"chat_type", 1}};
        }
    }
    return nullptr;
}

} // namespace

Json DevWorld::chatAreaHistory() {
    Json entries = Json::array();
    // Ada's own transfer, still open.
    entries.push_back(adaGraceEntry(
        17, kAdaUserId, "transfer",
        {{"is_increase", 1}, {"amount_trensfered", 1250}, {"trade_status", 1}, {"transaction_id", 880001}}));
    // Grace's transfer to Ada, collected (edited by the wallet).
    entries.push_back(adaGraceEntry(16, kGraceUserId, "transfer",
                                    {{"is_increase", 1},
                                     {"amount_trensfered", 100000},
                                     {"trade_status", 2},
                                     {"is_edit", 1},
                                     {"transaction_id", 880002}}));
    // Grace asks Ada for money.
    entries.push_back(adaGraceEntry(
        15, kGraceUserId, "transfer",
        {{"is_increase", 2}, {"amount_trensfered", 5}, {"trade_status", 1}, {"transaction_id", 880003}}));
    // Grace's top-up request naming Ada alone, open.
    entries.push_back(adaGraceEntry(14, kGraceUserId, "topUpWithdraw",
                                    {{"is_increase", 1}, {"amount_trensfered", 123456}, {"trade_status", 1}},
                                    members(Json::array({member(kAdaUserId, "Ada Lovelace", 0)}))));
    // Ada's withdraw request for two members, one of them confirmed.
    entries.push_back(adaGraceEntry(
        13, kAdaUserId, "topUpWithdraw",
        {{"is_increase", 2}, {"amount_trensfered", 50000}, {"trade_status", 1}},
        members(Json::array({member(kGraceUserId, "Grace Hopper", 0), member(10003, "Alan Turing", 1)}))));
    return entries;
}

void DevWorld::installChatAreaRoutes(fakes::FakeApiServer& server) const {
    onSignedIn(server, QStringLiteral("payment/trade/chat/order_detail"), [this](const Account& caller, const ApiRequest& request) {
        const Json id = request.json().value("pre_trade_id", Json());
        Json order = id.is_number_integer() ? orderOf(id.get<qint64>()) : Json();
        if (order.is_null() && id.is_number_integer()) {
            // The chat transfers of the bill history.
            order = billTransfer(caller.userId, id.get<qint64>());
        }
        if (order.is_null()) {
            return ApiAnswer::failure(40004, QStringLiteral("no such order"));
        }
        return ApiAnswer::success(Json{{"pre_trade", order}});
    });
}

} // namespace devserver
