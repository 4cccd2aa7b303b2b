// The bills of the seeded accounts beside their market orders: chat transfers sent and received (collected,
// open and returned, the fees paid by the account or by the peer) and platform credits and debits, spread
// over the last days so that a day range picks some; their details for both detail operations; and the
// balance change log with an entry of every operation code, one unknown and one without a code, and the
// total of a second page.
#include "tools/dev_server/dev_world.h"

#include <QDateTime>

namespace devserver {

namespace {
using fakes::ApiAnswer;
using fakes::ApiRequest;

std::string billDaysAgo(int days, int hours = 0)
{
    return QDateTime::currentDateTimeUtc().addSecs(-86400LL * days - 3600LL * hours).toString(Qt::ISODate).toStdString();
}

struct DevBill {
    int offset;          // added to the account's bill base
    int source;          // 6 chat transfer, 4 platform entry
    int direction;       // 1 incoming, 2 outgoing
    int status;          // the transfer's state: 1 open, 2 collected, 3 returned
    bool feesByAccount;  // the account pays the fees
    int paymentType;     // 0 the IM wallet
    int daysAgo;
    qint64 amount;
    int tradeStatus;
    qint64 reviewAmount;
    // False for the details of the bill-like market orders (dev_orders.cpp), which list themselves.
    bool listed = true;
};

constexpr DevBill kDevBills[] = {
    {601, 6, 2, 2, true, 0, 1, 12345, 4, 0},
    {602, 6, 2, 1, false, 0, 2, 500, 1, 0},
    {603, 6, 1, 2, true, 1, 4, 100000, 4, 0},
    {604, 6, 1, 3, false, 0, 8, 2050, 5, 0},
    {501, 4, 1, 2, true, 0, 3, 30000, 4, 0},
    {502, 4, 2, 2, false, 2, 11, 7500, 4, 0},
    {503, 4, 2, 4, false, 1, 16, 4200, 5, 200},
    {9, 4, 1, 2, true, 0, 0, 25000, 4, 0, false},
    {100, 6, 2, 2, false, 0, 0, 25000, 4, 0, false},
};

qint64 billBase(qint64 userId)
{
    return userId * 1000;
}

// A bill as the history lists it.
Json billRow(qint64 userId, const DevBill& bill)
{
    const qint64 id = billBase(userId) + bill.offset;
    return Json{{"id", id},
                {"transaction_no", "BL" + std::to_string(202600000000 + id)},
                {"transaction_type", bill.direction},
                {"channel_type", 1},
                {"original_amount", bill.amount},
                {"status", bill.status == 3 ? 3 : 2},
                {"send_money_status", 4},
                {"receive_money_status", 5},
                {"trade_status", bill.tradeStatus},
                {"review_amount", bill.reviewAmount},
                {"create_time", billDaysAgo(bill.daysAgo, 2)},
                {"update_time", billDaysAgo(bill.daysAgo, 2)},
                {"source_type", bill.source},
                {"pre_trade_id", bill.source == 6 ? id : 0}};
}

qint64 secondsOf(const Json& row)
{
    return QDateTime::fromString(QString::fromStdString(row.value("create_time", std::string())), Qt::ISODate)
               .toSecsSinceEpoch();
}

} // namespace

Json DevWorld::billRows(qint64 userId, const Json& body, const Json& marketOrders) const
{
    const auto number = [&body](const char* key) {
        const Json value = body.value(key, Json());
        return value.is_number_integer() ? value.get<qint64>() : 0;
    };
    const qint64 tradeType = number("trade_type");
    const qint64 direction = number("transaction_type");
    const qint64 start = number("start_time");
    const qint64 end = number("end_time");
    std::vector<Json> rows;
    if (tradeType == 0 || tradeType == 3) {
        for (const Json& order : marketOrders) {
            const qint64 source = order.value("source_type", 0LL);
            if (source != 4 && source != 6) {
                rows.push_back(order);
            }
        }
    }
    for (const DevBill& bill : kDevBills) {
        const int billTrade = bill.source == 6 ? 2 : 4;
        if (bill.listed && (tradeType == 0 || tradeType == billTrade)) {
            rows.push_back(billRow(userId, bill));
        }
    }
    if (tradeType == 0 || tradeType == 2) {
        for (const Json& bill : m_chatWallet->bills) {
            if (bill.value("user_id", qint64(0)) == userId) {
                rows.push_back(bill);
            }
        }
    }
    Json list = Json::array();
    for (Json& row : rows) {
        const qint64 at = secondsOf(row);
        if ((direction != 0 && row.value("transaction_type", 0LL) != direction) || (start != 0 && at < start) ||
            (end != 0 && at > end)) {
            continue;
        }
        list.push_back(std::move(row));
    }
    std::stable_sort(list.begin(), list.end(), [](const Json& a, const Json& b) { return secondsOf(a) > secondsOf(b); });
    if (list.size() > 20) {
        list.erase(list.begin() + 20, list.end());
    }
    return list;
}

Json DevWorld::billTransfer(qint64 userId, qint64 id) const
{
    const std::vector<const Account*> friends = friendsOf(userId);
    const std::string peer = friends.empty() ? std::string("Grace Hopper") : friends.front()->nickName().toStdString();
    const qint64 peerId = friends.empty() ? userId + 1 : friends.front()->userId;
    for (const DevBill& bill : kDevBills) {
        if (billBase(userId) + bill.offset != id) {
            continue;
        }
        const qint64 rate = 15; // tenths of a percent
        const qint64 service = bill.amount * rate / 1000;
        const qint64 fee = 100;
        const bool sent = bill.direction == 2;
        Json trade{{"id", id},
                   {"info_no", "TR" + std::to_string(202600000000 + id)},
                   {"trade_type", bill.direction},
                   {"trade_amount", bill.amount},
                   {"service_rate", rate},
                   {"status", bill.status},
                   {"payment_type", bill.paymentType},
                   {"fee_amount", fee},
                   {"fee_user_id", bill.feesByAccount ? userId : peerId},
                   {"service_amount", service},
                   {"final_amount", sent ? bill.amount + fee + service : bill.amount - fee - service},
                   {"user_avatar", ""},
                   {"user_nickname", peer},
                   {"create_time", billDaysAgo(bill.daysAgo, 2)}};
        if (bill.status == 2) {
            trade["transfer_time"] = billDaysAgo(bill.daysAgo, 1);
        }
        return trade;
    }
    return nullptr;
}

Json DevWorld::changeLogPage(qint64 userId) const
{
    const std::vector<const Account*> friends = friendsOf(userId);
    const std::string peer = friends.empty() ? std::string("Grace Hopper") : friends.front()->nickName().toStdString();
    struct Change {
        const char* code; // nullptr: no code at all
        qint64 change;
        bool named;
    };
    static const Change changes[] = {
        {"PREORDEINCREASEGOLD", 100000, true},  {"PRETRADELOCKGOLD", -12345, false},
        {"PREORDEDECREASEGOLD", -12345, true},  {"PRETRADEUNLOCKGOLD", 500, true},
        {"MARKETORDERLOCKGOLD", -25000, false}, {"MARKETORDERUNLOCKGOLD", 25000, false},
        {"TRADEORDERDECREASEGOLD", -12050, true}, {"TRADEORDERINCREASEGOLD", 25000, true},
        {"QRCODEINFOLOCKGOLD", -3000, false},   {"TRADEORDERROLLBACKGOLD", 12050, false},
        // Every code the page names, a few twice, as a real account's log reads.
        {"PREORDEINCREASEGOLD", 5000, true},    {"TRADEORDERINCREASEGOLD", 1250, true},
        {"PRETRADELOCKGOLD", -750, false},
    };
    Json list = Json::array();
    qint64 balance = 275050;
    qint64 serial = 0;
    for (const Change& change : changes) {
        ++serial;
        Json entry{{"id", billBase(userId) + 700 + serial},
                   {"user_id", userId},
                   {"src_type", 1},
                   {"gold_type", 1},
                   {"gold_before", balance - change.change},
                   {"gold_change", change.change},
                   {"gold_lock_before", 0},
                   {"gold_Lock_change", 0},
                   {"gold_lock_after", 0},
                   {"op_id", serial},
                   {"order_no", "CL" + std::to_string(202600000000 + serial)},
                   {"create_time", billDaysAgo(static_cast<int>(serial), 3)},
                   {"update_time", billDaysAgo(static_cast<int>(serial), 3)}};
        // The balance after the last change is left out, as older entries of the server do.
        if (serial != 13) {
            entry["gold_after"] = balance;
        }
        if (change.code) {
            entry["op_code"] = change.code;
        }
        if (change.named) {
            entry["src_user_name"] = peer;
        }
        balance -= change.change;
        list.push_back(std::move(entry));
    }
    // The server keeps more changes than its first page holds.
    return Json{{"list", std::move(list)}, {"pageNum", 0}, {"pageSize", 20}, {"total", 26}};
}

void DevWorld::installBillRoutes(fakes::FakeApiServer& server) const
{
    onSignedIn(server, QStringLiteral("payment/trade/cms/order_detail"), [this](const Account& caller, const ApiRequest& request) {
        const Json id = request.json().value("transaction_id", Json());
        const Json trade = id.is_number_integer() ? billTransfer(caller.userId, id.get<qint64>()) : Json();
        if (trade.is_null()) {
            return ApiAnswer::failure(40004, QStringLiteral("no such bill"));
        }
        return ApiAnswer::success(trade);
    });
    onSignedIn(server, QStringLiteral("payment/wallet/wallet_change_log"), [this](const Account& caller, const ApiRequest&) {
        return ApiAnswer::success(changeLogPage(caller.userId));
    });
}

} // namespace devserver
