#pragma once

#include "tests/wallet/wallet_fixture.h"

#include "app/top_up/top_up_order_detail_controller.h"
#include "app/top_up/top_up_order_list_controller.h"
#include "app/top_up/top_up_order_pages.h"

#include <QDateTime>
#include <QTimeZone>

namespace club_orders_tests {

using namespace wallet_tests;

inline const QString kOrderDetailPath = QStringLiteral("payment/trade/chat/pre_pay_order/detail");
inline const QString kOrderListPath = QStringLiteral("payment/trade/chat/pre_pay_order/list");

// A pre-pay order as the server sends it: an open top-up of 25.00 with 2.00 and 1.5 % service by default,
// the given fields over it.
inline Json clubOrder(qint64 id, Json fields = Json::object())
{
    Json order{{"id", id},
               {"info_no", "CT" + std::to_string(202600 + id)},
               {"trade_type", 1},
               {"goods_unit", 1},
               {"trade_amount", 2500},
               {"service_rate", 15},
               {"gold_type", 1},
               {"fee_amount", 200},
               {"service_amount", 38},
               {"status", 3},
               {"payment_type", 2},
               {"real_name", "Lin Moreau"},
               {"bank_number", "6222 0200 1234 5678"},
               {"bank_address", "1 Main Street"},
               {"bank_name", "Murvel Bank"},
               {"contact_info", "+44 20 7946 0000"},
               {"create_time", "2026-12-01T10:00:00"},
               {"user_nickname", "Ada"},
               {"user_random_no", "im20481"}};
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        order[it.key()] = it.value();
    }
    return order;
}

// The order detail and order list over the app's route table and the fake API, the UI timers moved by hand.
class ClubOrdersFixture : public WalletFixture {
protected:
    // The creation time the given number of seconds before the manual clock, as a UTC text.
    std::string secondsBeforeNow(qint64 seconds) const
    {
        return QDateTime::fromMSecsSinceEpoch(timers.nowMs() - seconds * 1000, QTimeZone::utc())
            .toString(Qt::ISODate)
            .toStdString();
    }

    void answerDetail(const Json& order) { server.on(kOrderDetailPath, ApiAnswer::success(Json{{"pre_trade", order}})); }

    // Opens the detail of the order the fake answers with, and lets the answer land.
    app::TopUpOrderDetailPage* openDetail(const Json& order)
    {
        answerDetail(order);
        const qsizetype before = server.requestsTo(kOrderDetailPath).size();
        auto* page = openPage<app::TopUpOrderDetailPage>(
            QStringLiteral("/TopUpOrderDetail"), QVariantMap{{QStringLiteral("orderId"), order.value("id", qint64(0))}});
        EXPECT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kOrderDetailPath).size() > before; }));
        settle();
        return page;
    }

    app::TopUpOrderDetailController& detail()
    {
        return *framework::Registry::instance().tryFind<app::TopUpOrderDetailController>();
    }

    static QStringList labelsOf(const QList<app::OrderDetailRowView*>& rows)
    {
        QStringList labels;
        for (const app::OrderDetailRowView* row : rows) {
            labels << row->labelText();
        }
        return labels;
    }

    bool visibleNamed(const QString& name) const
    {
        for (QWidget* widget : window->findChildren<QWidget*>(name)) {
            if (widget->isVisibleTo(window.get())) {
                return true;
            }
        }
        return false;
    }
};

} // namespace club_orders_tests
