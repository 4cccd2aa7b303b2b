// The market orders of the seeded accounts: each account starts with orders against its first friend in
// every state the order pages show (recharge and withdraw, matching and normal channel, either role,
// reviewed, failed, and the bill-like source types 4, 6 and 7); the paid purchase under review carries two
// receipt pictures. The history, detail, payment-password,
// decision, match and receipt operations answer from them and move an order to its next state.
#include "tools/dev_server/dev_top_up.h"
#include "tools/dev_server/dev_world.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>

#include <set>

namespace devserver {

namespace {
using fakes::ApiAnswer;
using fakes::ApiRequest;

std::string minutesAgo(int minutes)
{
    return QDateTime::currentDateTimeUtc().addSecs(-60LL * minutes).toString(Qt::ISODate).toStdString();
}

// The progress the history rows show.
qint64 tradeStatusOf(const Json& order)
{
    const qint64 status = order.value("status", 0);
    const qint64 send = order.value("send_money_status", 0);
    const qint64 receive = order.value("receive_money_status", 0);
    if (status == 3) {
        return 5;
    }
    if (status == 2) {
        return 4;
    }
    if (receive == 1) {
        return 1;
    }
    return send == 4 ? 3 : 2;
}

Json seededOrder(qint64 id, qint64 sender, qint64 receiver, Json fields)
{
    Json order{{"id", id},
               {"transaction_no", "MO" + std::to_string(202600000000 + id)},
               {"transaction_type", 1},
               {"channel_type", 3},
               {"channel_service_rate", 15},
               {"original_amount", 25000},
               {"transaction_amount", 25375},
               {"fee_amount", 0},
               {"service_amount", 375},
               {"send_money_user_id", sender},
               {"receive_money_user_id", receiver},
               {"send_money_real_name", "Ada Grace"},
               {"receive_money_real_name", "Lin Moreau"},
               {"send_money_pay_type", 1},
               {"receive_money_pay_type", 2},
               {"send_money_pay_number", "6222 0200 1234 5678"},
               {"receive_money_pay_number", "moreau.pay"},
               {"send_money_bank_name", "Harbour Bank"},
               {"send_money_bank_address", "Harbour Bank, Quay Street branch"},
               {"receive_money_bank_address", "North Bank, Hill Road branch"},
               {"create_time", minutesAgo(12)},
               {"update_time", minutesAgo(2)},
               {"status", 1},
               {"send_money_status", 1},
               {"receive_money_status", 1},
               {"source_type", 1}};
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        order[it.key()] = it.value();
    }
    order["trade_status"] = tradeStatusOf(order);
    return order;
}

std::vector<Json> seededOrders(qint64 me, qint64 peer, const Json& paymentPictures)
{
    const qint64 base = me * 1000;
    return {
        // Matching channel: a purchase waiting for this account's match, and one matched for it to pay.
        seededOrder(base + 1, peer, me, Json::object()),
        seededOrder(base + 2, me, peer, Json{{"send_money_status", 2}, {"receive_money_status", 2}}),
        // A sale paid by the peer: this account confirms the receipt within 30 minutes.
        seededOrder(base + 3, peer, me,
                    Json{{"transaction_type", 2}, {"status", 2}, {"send_money_status", 4}, {"receive_money_status", 4},
                         {"receive_expire_time", 30}, {"original_amount", 12050}, {"transaction_amount", 12231},
                         {"service_amount", 181}, {"transaction_picture_list", Json::array()},
                         {"transaction_pic_remark", "Paid through the bank app"}}),
        // A sale of this account waiting for its payment.
        seededOrder(base + 4, me, peer, Json{{"transaction_type", 2}, {"send_money_status", 1}, {"receive_money_status", 2}}),
        // Normal channel: a purchase paid and under review, and a sale waiting for the peer.
        seededOrder(base + 5, me, peer,
                    Json{{"channel_type", 1}, {"send_money_status", 4}, {"receive_money_status", 4},
                         {"transaction_picture_list", paymentPictures}, {"transaction_pic_remark", "Two receipts"}}),
        seededOrder(base + 6, peer, me, Json{{"channel_type", 1}, {"transaction_type", 2}, {"receive_money_status", 4}}),
        // Completed after a review, and failed.
        seededOrder(base + 7, me, peer,
                    Json{{"status", 2}, {"send_money_status", 4}, {"receive_money_status", 2}, {"review_amount", 24000},
                         {"review_fee_amount", 0}, {"review_service_amount", 360}, {"create_time", minutesAgo(60 * 30)}}),
        seededOrder(base + 8, me, peer,
                    Json{{"status", 3}, {"send_money_status", 3}, {"receive_money_status", 3}, {"create_time", minutesAgo(60 * 50)}}),
        // Bill-like entries: a platform entry, a chat transfer, and a matched purchase without proof buttons.
        seededOrder(base + 9, me, peer, Json{{"source_type", 4}, {"status", 2}, {"pre_trade_id", base + 90}}),
        seededOrder(base + 10, peer, me,
                    Json{{"source_type", 6}, {"status", 2}, {"transaction_type", 2}, {"pre_trade_id", base + 100}}),
        seededOrder(base + 11, me, peer, Json{{"source_type", 7}, {"send_money_status", 2}, {"receive_money_status", 2}}),
        // The peer's matched purchase, which this account waits to be paid for.
        seededOrder(base + 12, peer, me, Json{{"send_money_status", 2}, {"receive_money_status", 2}}),
    };
}

// A plain picture of one colour with a lighter band, as PNG.
QByteArray orderPicture(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(QRect(0, height / 3, width, height / 3), colour.lighter(150));
    painter.end();
    return pngBytes(image);
}

bool involves(const Json& order, qint64 userId)
{
    return order.value("send_money_user_id", 0LL) == userId || order.value("receive_money_user_id", 0LL) == userId;
}

// Moves an order on after the viewer's decision (confirm_pay 1 paid, 2 refused, 3 agreed or received).
void decide(Json& order, qint64 confirmPay, const Json& files, const Json& remark)
{
    order["transaction_picture_list"] = files.is_array() ? files : Json::array();
    order["transaction_pic_remark"] = remark.is_string() ? remark : Json("");
    order["update_time"] = minutesAgo(0);
    if (confirmPay == 1) {
        order["send_money_status"] = 4;
        order["receive_money_status"] = 4;
    } else if (confirmPay == 2) {
        order["status"] = 3;
    } else {
        order["status"] = 2;
        const bool awaitsReceipt = order.value("transaction_type", 0) == 2 && order.value("channel_type", 0) == 3;
        order["receive_money_status"] = awaitsReceipt ? 4 : 5;
        order["send_money_status"] = 4;
        if (awaitsReceipt) {
            order["receive_expire_time"] = 30;
        }
    }
    order["trade_status"] = tradeStatusOf(order);
}
} // namespace

void DevWorld::installOrderRoutes(fakes::FakeApiServer& server) const
{
    auto orders = std::make_shared<std::map<qint64, Json>>();
    auto seeded = std::make_shared<std::set<qint64>>();
    // The receipts of the paid purchase under review: one wide, one tall.
    const Json paymentPictures = Json::array(
        {keepFile(server.origin(), QStringLiteral("receipt-wide.png"), orderPicture(1200, 500, QColor(0x37, 0x6B, 0xF5))).toStdString(),
         keepFile(server.origin(), QStringLiteral("receipt-tall.png"), orderPicture(500, 900, QColor(0x2E, 0xB8, 0x72))).toStdString()});
    auto ordersOf = [this, orders, seeded, paymentPictures](qint64 userId) {
        if (seeded->insert(userId).second) {
            const std::vector<const Account*> friends = friendsOf(userId);
            const qint64 peer = friends.empty() ? userId + 1 : friends.front()->userId;
            for (Json& order : seededOrders(userId, peer, paymentPictures)) {
                orders->emplace(order.at("id").get<qint64>(), std::move(order));
            }
        }
        return orders;
    };
    auto findOrder = [ordersOf](qint64 userId, const Json& id) -> Json* {
        auto all = ordersOf(userId);
        if (!id.is_number_integer()) {
            return nullptr;
        }
        const auto found = all->find(id.get<qint64>());
        return found != all->end() && involves(found->second, userId) ? &found->second : nullptr;
    };
    onSignedIn(server, QStringLiteral("payment/exchange/transaction_list"),
               [this, ordersOf](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   if (!body.contains("status")) {
                       // The bill history asks without a status: the bills with the orders among them.
                       Json own = Json::array();
                       for (const auto& [id, order] : *ordersOf(caller.userId)) {
                           (void)id;
                           if (involves(order, caller.userId)) {
                               own.push_back(order);
                           }
                       }
                       Json list = billRows(caller.userId, body, own);
                       const qint64 total = static_cast<qint64>(list.size());
                       return ApiAnswer::success(
                           Json{{"list", std::move(list)}, {"pageNum", 0}, {"pageSize", 20}, {"total", total}});
                   }
                   const qint64 status = body.value("status", Json(0)).is_number_integer() ? body.value("status", 0LL) : 0;
                   const Json type = body.value("transaction_type", Json());
                   Json list = Json::array();
                   for (const auto& [id, order] : *ordersOf(caller.userId)) {
                       (void)id;
                       const qint64 state = order.value("status", 0LL);
                       if (!involves(order, caller.userId) || (status != 0 && state != status) ||
                           (type.is_number_integer() && type.get<qint64>() != 0 &&
                            order.value("transaction_type", 0LL) != type.get<qint64>())) {
                           continue;
                       }
                       list.insert(list.begin(), order);
                   }
                   const qint64 total = static_cast<qint64>(list.size());
                   return ApiAnswer::success(Json{{"list", std::move(list)}, {"pageNum", 0}, {"pageSize", 20}, {"total", total}});
               });
    onSignedIn(server, QStringLiteral("payment/exchange/transaction_detail"),
               [findOrder](const Account& caller, const ApiRequest& request) {
                   if (Json* order = findOrder(caller.userId, request.json().value("transaction_id", Json()))) {
                       return ApiAnswer::success(*order);
                   }
                   return ApiAnswer::failure(90001, QStringLiteral("no such order"));
               });
    onSignedIn(server, QStringLiteral("payment/trade/order/confirm_pay"),
               [findOrder](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   Json* order = findOrder(caller.userId, body.value("transaction_id", Json()));
                   const Json pay = body.value("confirm_pay", Json());
                   if (!order || !pay.is_number_integer()) {
                       return ApiAnswer::failure(1, QStringLiteral("The order cannot be changed"));
                   }
                   decide(*order, pay.get<qint64>(), body.value("file_path", Json()), body.value("remark", Json()));
                   return ApiAnswer::success();
               });
    onSignedIn(server, QStringLiteral("payment/trade/order/confirm_match"),
               [findOrder](const Account& caller, const ApiRequest& request) {
                   Json* order = findOrder(caller.userId, request.json().value("transaction_id", Json()));
                   if (!order || order->value("receive_money_status", 0) != 1) {
                       return ApiAnswer::failure(1, QStringLiteral("The order was matched already"));
                   }
                   (*order)["receive_money_status"] = 2;
                   (*order)["send_money_status"] = 2;
                   (*order)["update_time"] = minutesAgo(0);
                   (*order)["trade_status"] = tradeStatusOf(*order);
                   return ApiAnswer::success();
               });
    onSignedIn(server, QStringLiteral("payment/trade/order/confirm/receive/amount"),
               [findOrder](const Account& caller, const ApiRequest& request) {
                   if (std::optional<ApiAnswer> receipt = topUpReceipt(request.json())) {
                       return *receipt;
                   }
                   Json* order = findOrder(caller.userId, request.json().value("order_id", Json()));
                   if (!order || order->value("receive_money_status", 0) != 4) {
                       return ApiAnswer::failure(1, QStringLiteral("The receipt cannot be confirmed"));
                   }
                   (*order)["receive_money_status"] = 5;
                   (*order)["trade_status"] = tradeStatusOf(*order);
                   return ApiAnswer::success();
               });
}

} // namespace devserver
