#pragma once

#include "tests/wallet/wallet_fixture.h"

#include "app/core/config.h"
#include "app/service/http/check_net_work.h"
#include "app/service/http/plain_http.h"
#include "app/ui_kit/overlay_host.h"
#include "app/wallet/transaction_controller.h"

#include <QUrl>

namespace trading_tests {

using namespace wallet_tests;

inline const QString kRangeRoute = QStringLiteral("payment/channel/link/amount/limit");
inline const QString kFeeRoute = QStringLiteral("payment/trade/query/fee/config");
inline const QString kPasswordStateRoute = QStringLiteral("payment/wallet/check/passwd_exist");
inline const QString kMarketRoute = QStringLiteral("payment/market/order/list");
inline const QString kChannelsRoute = QStringLiteral("payment/channel/payment_list");
inline const QString kAmountChannelsRoute = QStringLiteral("payment/channel/link/payment_list");
inline const QString kAccountsRoute = QStringLiteral("payment/pay/pay_info_list");
inline const QString kCheckRoute = QStringLiteral("payment/trade/order/check/recharge");
inline const QString kPasswordRoute = QStringLiteral("payment/wallet/check/password");
inline const QString kServiceRoute = QStringLiteral("manage/config/chat/customer/list");

// The plain request path's address is fixed at its first use: it reaches one server for the whole program.
inline fakes::FakeApiServer& plainServer()
{
    static auto* shared = new fakes::FakeApiServer();
    return *shared;
}

inline Json channels(std::initializer_list<qint64> types)
{
    Json list = Json::array();
    qint64 id = 1;
    for (qint64 type : types) {
        list.push_back(Json{{"id", id++}, {"payment_type", type}, {"status", 1}, {"create_time", "2026-12-01 10:00:00"},
                            {"update_time", "2026-12-01 10:00:00"}});
    }
    return Json{{"list", list}};
}

inline Json offers(qint64 from, qint64 count, qint64 total)
{
    Json list = Json::array();
    for (qint64 index = from; index < from + count; ++index) {
        list.push_back(Json{{"id", index}, {"original_amount", 10000 + index}, {"create_time", "2026-12-01 10:00:00"},
                            {"update_time", "2026-12-01 10:00:00"}});
    }
    return Json{{"list", list}, {"pageNum", from}, {"pageSize", 20}, {"total", total}};
}

inline Json accounts(std::initializer_list<std::pair<qint64, qint64>> idAndStatus, qint64 type = 3)
{
    Json list = Json::array();
    for (const auto& [id, status] : idAndStatus) {
        list.push_back(Json{{"id", id}, {"payment_type", type}, {"real_name", "Ada"}, {"bank_address", "Street " + std::to_string(id)},
                            {"pay_number", "6222" + std::to_string(id)}, {"status", status},
                            {"create_time", "2026-12-01 10:00:00"}, {"update_time", "2026-12-01 10:00:00"}});
    }
    return Json{{"list", list}, {"pageNum", 0}, {"pageSize", 20}, {"total", list.size()}};
}

// The trading controller against the fake API: the limits 1.00 to 100,000.00, a fee of 2.00 and 1.5 %, a
// payment password, one market page and the channels of a coin type on the plain path.
class TradingFixture : public WalletFixture {
protected:
    static void SetUpTestSuite() { app::Config::setSelectedDomain(QUrl(plainServer().baseUrl()).authority()); }

    void SetUp() override
    {
        WalletFixture::SetUp();
        plainServer().clearRequests();
        plainServer().setFallback([](const fakes::ApiRequest&) { return ApiAnswer::success(Json::object()); });
        plainServer().on(kMarketRoute, ApiAnswer::success(offers(0, 0, 0)));
        plainServer().on(kChannelsRoute, ApiAnswer::success(channels({3, 1})));
        app::HttpOptions options;
        options.sslConfiguration = plainServer().clientConfiguration();
        app::Http::install(std::make_unique<app::Http>(options));
        server.on(kRangeRoute, ApiAnswer::success(Json{{"min_amount", 100}, {"man_amount", 10000000}}));
        server.on(kFeeRoute, ApiAnswer::success(Json{{"fee_data", Json{{"fee_type", 1}, {"fee_amount", 200}, {"service_amount", 15}}}}));
        server.on(kPasswordStateRoute, ApiAnswer::success(Json{{"passwd_exist", true}}));
        server.on(kAccountsRoute, ApiAnswer::success(accounts({{7, 1}, {8, 2}, {9, 1}})));
        server.on(kAmountChannelsRoute, ApiAnswer::success(channels({3, 2})));
        server.on(kCheckRoute, ApiAnswer::success(Json::object()));
        // The stored copies of the cache-first requests are read only while the network counts as connected.
        app::CheckNetWork::instance().status.setValue(app::NetworkStatus::connected);
    }

    void TearDown() override
    {
        framework::Registry::instance().remove<app::TransactionController>({}, true);
        app::Http::install(nullptr);
        WalletFixture::TearDown();
    }

    // The controller registered as the buy page's binding registers it, its start loads landed.
    app::TransactionController& registerTrading(int goldType = 0, app::ListElementMarketTrading offer = {})
    {
        app::TradingRouteArguments arguments;
        arguments.walletBalance = QStringLiteral("123.45");
        arguments.goldType = goldType;
        auto made = std::make_unique<app::TransactionController>(arguments);
        made->selectedOffer = std::move(offer);
        auto& trading = framework::Registry::instance().put<app::TransactionController>(std::move(made));
        EXPECT_TRUE(testing_support::waitUntil([&] {
            return !server.requestsTo(kRangeRoute).isEmpty() && !server.requestsTo(kFeeRoute).isEmpty() &&
                   !server.requestsTo(kPasswordStateRoute).isEmpty() && !plainServer().requestsTo(kMarketRoute).isEmpty();
        }));
        settle();
        testing_support::spin();
        return trading;
    }

    // The toasts shown so far, and then none.
    bool toastShown(const QString& key) { return toastSeen(shown(key.toUtf8().constData())); }

    static Json lastBody(fakes::FakeApiServer& on, const QString& path)
    {
        const QList<fakes::ApiRequest> sent = on.requestsTo(path);
        return sent.isEmpty() ? Json() : sent.last().json();
    }
};

} // namespace trading_tests
