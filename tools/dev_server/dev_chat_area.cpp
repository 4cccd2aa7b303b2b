#include "tools/dev_server/ada_grace_history.h"
#include "tools/dev_server/dev_world.h"

#include <QDateTime>

#include <map>
#include <memory>

// What the desktop chat area shows of money: transfers of both sides, open and collected, and top-up
// requests with one and with two members, in the pair of the signed-in account and Grace; and the order
// details the collection pane asks for their transaction ids.

namespace devserver {

namespace {

using fakes::ApiAnswer;
using fakes::ApiRequest;

// The time tokens of Grace's club requests (2026-12-17 00:00 and six seconds later, UTC).
constexpr qint64 kClubTopUpRequestToken = 17974656000000000;
constexpr qint64 kClubWithdrawRequestToken = 17974656060000000;

std::string members(Json list) { return Json{{"gold_type", 1}, {"members", std::move(list)}}.dump(); }

Json member(qint64 userId, const char* name, int handleStatus) {
    return Json{{"avatar", "/dev/avatar/" + std::to_string(userId) + ".svg"},
                {"nick_name", name},
                {"user_id", std::to_string(userId)},
                {"handle_status", handleStatus},
                {"trade_status", 1}};
}

// The orders behind the seeded transfers, as the server keeps them: the state is the server's own. Grace's
// request (880003) asks Ada to pay; the collected one (880002) has its time of collection; 880004 waits for Ada
// to collect it and 880005 expired.
std::map<qint64, Json> seededChatOrders() {
    struct Order {
        qint64 id;
        qint64 tradeType;
        qint64 amount;
        qint64 from;
        qint64 to;
        int status;
    };
    static const Order orders[] = {{880001, 1, 1250, kAdaUserId, kGraceUserId, 1},
                                   {880002, 1, 100000, kGraceUserId, kAdaUserId, 2},
                                   {880003, 2, 5, kGraceUserId, kAdaUserId, 1},
                                   {880004, 1, 2500, kGraceUserId, kAdaUserId, 1},
                                   {880005, 1, 800, kGraceUserId, kAdaUserId, 3}};
    std::map<qint64, Json> kept;
    for (const Order& order : orders) {
        Json made{{"id", order.id},         {"info_no", "TR" + std::to_string(order.id)},
                  {"trade_type", order.tradeType},
                  {"trade_amount", order.amount}, {"final_amount", order.amount},
                  {"user_id", order.from},
                  {"receive_user_id", order.to},  {"fee_user_id", order.from}, {"status", order.status},
                  {"chat_channel_name", "chdev_10001_10002"}, {"chat_type", 1},
                  {"create_time", "2026-12-16T09:30:00"}};
        if (order.status == 2) {
            made["transfer_time"] = "2026-12-16T10:02:00";
        }
        kept.emplace(order.id, std::move(made));
    }
    return kept;
}

std::string chatOrderNow() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate).left(19).toStdString(); }

qint64 chatOrderInteger(const Json& body, const char* key) {
    const auto found = body.is_object() ? body.find(key) : body.end();
    if (found == body.end()) {
        return 0;
    }
    if (found->is_number_integer()) {
        return found->get<qint64>();
    }
    return found->is_string() ? QString::fromStdString(found->get<std::string>()).toLongLong() : 0;
}

// A chat transfer as the account's bill history lists it (the shape of dev_bills.cpp's rows): direction 1
// received, 2 sent; status 1 open, 2 collected.
Json chatTransferBill(qint64 userId, qint64 orderId, int direction, qint64 amount) {
    const std::string now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    return Json{{"id", orderId * 10 + direction},
                {"user_id", userId},
                {"transaction_no", "BL" + std::to_string(orderId * 10 + direction)},
                {"transaction_type", direction},
                {"channel_type", 1},
                {"original_amount", amount},
                {"status", 1},
                {"send_money_status", 4},
                {"receive_money_status", 5},
                {"trade_status", 4},
                {"review_amount", 0},
                {"create_time", now},
                {"update_time", now},
                {"source_type", 6},
                {"pre_trade_id", orderId}};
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
    // Grace's transfer to Ada, still to collect, and an older one that expired.
    entries.push_back(adaGraceEntry(
        12, kGraceUserId, "transfer",
        {{"is_increase", 1}, {"amount_trensfered", 2500}, {"trade_status", 1}, {"transaction_id", 880004}}));
    entries.push_back(adaGraceEntry(
        11, kGraceUserId, "transfer",
        {{"is_increase", 1}, {"amount_trensfered", 800}, {"trade_status", 1}, {"transaction_id", 880005}}));
    // Grace's top-up request naming Ada alone, open.
    entries.push_back(adaGraceEntry(14, kGraceUserId, "topUpWithdraw",
                                    {{"is_increase", 1}, {"amount_trensfered", 123456}, {"trade_status", 1}},
                                    members(Json::array({member(kAdaUserId, "Ada Lovelace", 0)}))));
    // Ada's withdraw request for two members, one of them confirmed.
    entries.push_back(adaGraceEntry(
        13, kAdaUserId, "topUpWithdraw",
        {{"is_increase", 2}, {"amount_trensfered", 50000}, {"trade_status", 1}},
        members(Json::array({member(kGraceUserId, "Grace Hopper", 0), member(10003, "Alan Turing", 1)}))));
    // Grace's two requests to Ada as her club, each with its pre-pay order (dev_top_up.cpp), under fixed time
    // tokens so that the card selection can be opened for them: a top-up naming Marco Rossi and Lena Fischer,
    // and a withdrawal in gold type 6 whose club id is written as text, as earlier requests wrote it.
    const Json clubMembers = Json::array({Json{{"avatar", ""}, {"nick_name", "Marco Rossi"}, {"user_id", "70000601"},
                                               {"handle_status", 0}, {"trade_status", 1}},
                                          Json{{"avatar", ""}, {"nick_name", "Lena Fischer"}, {"user_id", "70000602"},
                                               {"handle_status", 0}, {"trade_status", 1}}});
    Json topUpRequest = adaGraceEntry(
        0, kGraceUserId, "topUpWithdraw",
        {{"is_increase", 1}, {"amount_trensfered", 250000}, {"trade_status", 1}, {"transaction_id", 7801}},
        Json{{"gold_type", 1}, {"clubId", 77501}, {"members", clubMembers}}.dump());
    topUpRequest["time_token"] = kClubTopUpRequestToken;
    entries.push_back(std::move(topUpRequest));
    Json withdrawRequest = adaGraceEntry(
        0, kGraceUserId, "topUpWithdraw",
        {{"is_increase", 2}, {"amount_trensfered", 77700}, {"trade_status", 1}, {"transaction_id", 7802}},
        Json{{"gold_type", 1}, {"clubId", "77501"}, {"members", Json::array({clubMembers.at(0)})}}.dump());
    withdrawRequest["time_token"] = kClubWithdrawRequestToken;
    entries.push_back(std::move(withdrawRequest));
    return entries;
}

void DevWorld::installChatAreaRoutes(fakes::FakeApiServer& server) const {
    auto orders = std::make_shared<std::map<qint64, Json>>(seededChatOrders());
    auto nextId = std::make_shared<qint64>(890001);
    onSignedIn(server, QStringLiteral("payment/trade/chat/order_detail"),
               [this, orders](const Account& caller, const ApiRequest& request) {
                   const Json id = request.json().value("pre_trade_id", Json());
                   Json order;
                   if (id.is_number_integer()) {
                       const auto kept = orders->find(id.get<qint64>());
                       // The chat transfers of the bill history otherwise.
                       order = kept != orders->end() ? kept->second : billTransfer(caller.userId, id.get<qint64>());
                   }
                   if (order.is_null()) {
                       return ApiAnswer::failure(40004, QStringLiteral("no such order"));
                   }
                   return ApiAnswer::success(Json{{"pre_trade", order}});
               });
    // A chat order after a checked payment password; the service does not tell a transfer from a request in
    // this body, so every order made here is a transfer (trade type 1).
    onSignedIn(server, QStringLiteral("payment/trade/chat/create/order"),
               [orders, nextId, wallet = m_chatWallet](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   const qint64 amount = chatOrderInteger(body, "trade_amount");
                   if (body.value("check_random", Json()) != Json("dev-pin-check") || amount <= 0) {
                       return ApiAnswer::failure(90004, QStringLiteral("The order cannot be created"));
                   }
                   const qint64 id = (*nextId)++;
                   (*orders)[id] = Json{{"id", id},
                                        {"info_no", "TR" + std::to_string(id)},
                                        {"trade_type", 1},
                                        {"trade_amount", amount},
                                        {"final_amount", amount},
                                        {"user_id", caller.userId},
                                        {"receive_user_id", chatOrderInteger(body, "receive_user_id")},
                                        {"fee_user_id", caller.userId},
                                        {"status", 1},
                                        {"chat_channel_name", body.value("chat_channel_name", Json(""))},
                                        {"chat_type", 1},
                                        {"create_time", chatOrderNow()}};
                   // The amount leaves the sender's balance now and waits for the partner.
                   wallet->balanceChange[caller.userId] -= amount;
                   wallet->bills.push_back(chatTransferBill(caller.userId, id, 2, amount));
                   return ApiAnswer::success(Json{{"transaction_id", id}});
               });
    // The partner confirms an open order: it is settled with its time of collection.
    onSignedIn(server, QStringLiteral("payment/trade/chat/confirm/order"),
               [orders, wallet = m_chatWallet](const Account& caller, const ApiRequest& request) {
                   const auto kept = orders->find(chatOrderInteger(request.json(), "pre_trade_id"));
                   if (kept == orders->end() || kept->second.value("status", 0) != 1 ||
                       kept->second.value("user_id", qint64(0)) == caller.userId) {
                       return ApiAnswer::failure(90003, QStringLiteral("The order cannot be confirmed"));
                   }
                   kept->second["status"] = 2;
                   kept->second["transfer_time"] = chatOrderNow();
                   const qint64 id = kept->first;
                   const qint64 amount = kept->second.value("trade_amount", qint64(0));
                   wallet->balanceChange[caller.userId] += amount;
                   for (Json& bill : wallet->bills) {
                       if (bill.value("pre_trade_id", qint64(0)) == id) {
                           bill["status"] = 2;
                       }
                   }
                   wallet->bills.push_back(chatTransferBill(caller.userId, id, 1, amount));
                   wallet->bills.back()["status"] = 2;
                   return ApiAnswer::success();
               });
}

} // namespace devserver
