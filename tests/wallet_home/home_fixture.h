/*
 * Puts a navigator with the wallet's pages on top of the trading fixture, so a test can open a
 * route, look at the widget it shows and go back. useWalletRoutes() has to come first, because
 * openRoute() and back() dereference the navigator it makes. Both of them spin and settle before
 * they return, so the test can check the page straight away.
 */
#pragma once

#include "tests/wallet_trading/trading_fixture.h"

#include "app/shell/app_pages.h"

#include <QLabel>

namespace wallet_home_tests {

using namespace trading_tests;

inline const QString kVerificationRoute = QStringLiteral("payment/user/add_verification");

// The wallet pages against the fake API, over a plain main page with the wallet's routes and the few routes
// of the app's own table that the wallet home opens.
class HomeFixture : public TradingFixture {
protected:
    void TearDown() override
    {
        // Dropped before the base teardown, because the navigator's view hangs in the base
        // fixture's window.
        routes.reset();
        TradingFixture::TearDown();
    }

    void useWalletRoutes()
    {
        QList<framework::RoutePage> pages;
        pages.append({QStringLiteral("/pcmain"), [] { return new QLabel(QStringLiteral("/pcmain")); }});
        pages += app::AppPages::walletRoutes();
        for (const framework::RoutePage& page : app::AppPages::routes()) {
            if (page.name == QLatin1String("/TransactionSubmitWallet") || page.name == QLatin1String("/bill_history")) {
                pages.append(page);
            }
        }
        routes = std::make_unique<framework::Navigator>(pages);
        framework::Navigator::setInstance(routes.get());
        routes->view()->setParent(window.get());
        routes->view()->resize(700, 800);
        routes->view()->show();
        routes->open(QStringLiteral("/pcmain"));
    }

    void openRoute(const QString& route, const QVariant& arguments = {})
    {
        routes->open(route, arguments);
        testing_support::spin();
        settle();
    }

    void back()
    {
        routes->back();
        testing_support::spin(std::chrono::milliseconds(20));
        settle();
    }

    template <typename Page> Page* shownPage() const
    {
        // Null without a navigator or when the current widget has another type, so callers assert
        // on the result.
        return routes ? qobject_cast<Page*>(routes->view()->currentWidget()) : nullptr;
    }

    std::unique_ptr<framework::Navigator> routes;
};

} // namespace wallet_home_tests
