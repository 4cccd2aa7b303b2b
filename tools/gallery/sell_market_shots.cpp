// Selling coins and the trading market against the development server's world: the sell page without a
// saved method and with methods and fees, its payment-password sheet with the chosen kind, the market page
// with its rows, the filter sheet, and the buy page's card of the chosen order.
#include "app/core/config.h"
#include "app/service/http/check_net_work.h"
#include "app/service/http/plain_http.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/overlay_host.h"
#include "app/wallet/pc_wallet_controller.h"
#include "app/wallet/sell_coins_controller.h"
#include "app/wallet/sell_coins_view.h"
#include "app/wallet/trading_market_view.h"
#include "app/wallet/trading_widgets.h"
#include "app/wallet/transaction_controller.h"
#include "app/wallet/transaction_submit_wallet.h"
#include "framework/registry.h"
#include "tools/gallery/gallery_dev_server.h"
#include "tools/gallery/gallery_scenes.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Does nothing when no overlay host is current. Otherwise it dismisses the open sheets and the
// toasts in two separate calls, so that the next shot shows the page itself.
void clearSellOverlays()
{
    if (app::OverlayHost* host = app::OverlayHost::current()) {
        host->dismissAll();
        host->clearToasts();
    }
}

} // namespace

// Works through two windows in turn, one for selling and one for the market and the buy page, over
// one development server. Controllers are registered before the views that use them and removed
// after the window holding those views has gone. A wait or capture that fails turns the result
// false but does not end the run, so the later shots are still tried and the clean-up at the end
// is still reached.
bool captureSellAndMarket(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture)
{
    // Collected with &=, which, unlike &&, evaluates its right side even when ok is already false.
    bool ok = true;
    QTemporaryDir folder;
    signInSettingsAccount(app::PreferencesStore::instance(), folder);
    const GalleryDevServer devServer;
    // The channels and the market come over the plain request path: it reaches this scene's server.
    const QString earlierDomain = app::Config::selectedDomain();
    // authority() leaves out the scheme and path and keeps the host with its port. This setting
    // outlives the function, which is why the earlier domain is kept and put back at the end.
    app::Config::setSelectedDomain(QUrl(devServer.server.baseUrl()).authority());
    app::HttpOptions plainOptions;
    // The TLS settings come from the running server, so the plain requests connect with the
    // configuration it hands out for its clients.
    plainOptions.sslConfiguration = devServer.server.clientConfiguration();
    app::Http::install(std::make_unique<app::Http>(plainOptions));
    app::CheckNetWork::instance().status.setValue(app::NetworkStatus::connected);
    framework::Registry& registry = framework::Registry::instance();
    // Drops controllers left by an earlier scene, so that the ones put below are new and carry
    // this scene's arguments.
    registry.remove<app::SellCoinsController>({}, true);
    registry.remove<app::TransactionController>({}, true);
    // Has to be asked before findOrPut, after which the lookup would succeed in either case. The
    // answer decides at the end whether the wallet controller is this scene's to remove.
    const bool ownDesktop = registry.tryFind<app::PcWalletController>() == nullptr;
    auto& desktop = registry.findOrPut<app::PcWalletController>([] { return std::make_unique<app::PcWalletController>(); });
    // The market block below copies this balance into its arguments as text, once, so the wallet
    // has to be filled before that happens.
    ok &= settleEventsUntil([&] { return desktop.wallet.value().gold.hundredths() > 0; });

    {
        QWidget window;
        window.resize(800, 900);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        app::SellCoinsArguments arguments;
        arguments.openedFromWallet = true;
        arguments.goldType = app::SellCoinsController::kChannelGoldType;
        // The view is given only its parent window, so its controller is registered before the
        // view is built.
        auto& sell = registry.put<app::SellCoinsController>(std::make_unique<app::SellCoinsController>(arguments));
        auto* page = new app::SellCoinsView(&window);
        layout->addWidget(page);
        app::OverlayHost::install(&window);
        window.show();
        // Waits for the fees, the maximum and a filled account list. The list is an optional that
        // is tested before it is read. Starting from a filled list also matters for the next step:
        // the wait for an empty list can then be met only by a change.
        ok &= settleEventsUntil([&] {
            return sell.feeConfig.value().feeData && sell.maxAmount.value().hundredths() > 0 &&
                   sell.paymentAccounts.value().list && !sell.paymentAccounts.value().list->empty();
        });
        clearSellOverlays();
        // Kind 5 has no saved method on the development server.
        sell.tapChannel(5);
        // A list that is present but empty is an answer of no methods; a list without a value
        // means nothing has arrived yet. Both parts of the test are needed to tell them apart.
        ok &= settleEventsUntil([&] { return sell.paymentAccounts.value().list && sell.paymentAccounts.value().list->empty(); });
        ok &= capture(&window, out.filePath(QStringLiteral("sell_page_no_methods.png")), 300);
        sell.tapChannel(1);
        ok &= settleEventsUntil([&] { return sell.paymentAccounts.value().list && !sell.paymentAccounts.value().list->empty(); });
        sell.selectCard(sell.paymentAccounts.value().list->front(), 0);
        page->amountField()->setText(QStringLiteral("250"));
        // QLineEdit::setText does not emit textEdited, so the controller is told of the amount by
        // hand with the same text as the field.
        sell.amountEdited(QStringLiteral("250"));
        ok &= capture(&window, out.filePath(QStringLiteral("sell_page.png")), 300);
        // The seeded account has no payment password yet: the sheet is shown as it is for one that has.
        sell.passwordExists.setValue(true);
        sell.securityCheck();
        ok &= settleEventsUntil([&] { return sell.sheetOpen(); });
        ok &= capture(&window, out.filePath(QStringLiteral("sell_pin_sheet.png")), 500);
        clearSellOverlays();
    }
    // Comes after the block, so the window and the view inside it are destroyed before their
    // controller.
    registry.remove<app::SellCoinsController>({}, true);

    {
        QWidget window;
        window.resize(800, 900);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        app::TradingRouteArguments arguments;
        arguments.transactionType = 2;
        arguments.goldType = app::TradingRouteArguments::kSinglePageGoldType;
        // A text copy taken now; a later change of the wallet does not reach these arguments.
        arguments.walletBalance = desktop.wallet.value().gold.toShortText();
        auto& trading = registry.put<app::TransactionController>(std::make_unique<app::TransactionController>(arguments));
        auto* market = new app::TransactionWallet(&window);
        layout->addWidget(market);
        app::OverlayHost::install(&window);
        window.show();
        // The data and the widgets are waited for separately: the controller can hold its list
        // before the page has built rows from it.
        ok &= settleEventsUntil([&] {
            return trading.marketList.value().list && !trading.marketList.value().list->empty() &&
                   trading.paymentChannels.value().list && !market->rows().isEmpty();
        });
        clearSellOverlays();
        ok &= capture(&window, out.filePath(QStringLiteral("market_page.png")), 300);
        app::showMarketFilter(trading);
        // The overlay host is installed on this window, so the open sheet is looked for among the
        // window's descendants.
        ok &= settleEventsUntil([&] { return window.findChild<app::MarketFilterWidget*>() != nullptr; });
        if (auto* sheet = window.findChild<app::MarketFilterWidget*>()) {
            sheet->startPriceField()->setText(QStringLiteral("100"));
            sheet->endPriceField()->setText(QStringLiteral("2000"));
        }
        // The price fields and the controller's filters are set separately, both to 100 and 2000,
        // so that what the sheet displays and what the controller holds agree in the shot.
        trading.minPriceFilter.setValue(QStringLiteral("100"));
        trading.maxPriceFilter.setValue(QStringLiteral("2000"));
        trading.splitFilter.setValue(1);
        trading.filterByPaymentType(1);
        ok &= capture(&window, out.filePath(QStringLiteral("market_filter.png")), 500);
        clearSellOverlays();
        // The buy page's single page with the chosen order: a bank order shows its branch.
        // Nothing to choose from when the market never answered (the scene's wait above says so).
        const std::vector<app::ListElementMarketTrading> offers =
            trading.marketList.value().list.value_or(std::vector<app::ListElementMarketTrading>{});
        for (const app::ListElementMarketTrading& offer : offers) {
            const auto& kinds = offer.receiveMoneyPayTypeArray;
            // Takes an offer that accepts kind "1" and at least one other. Kinds "1" and "3"
            // match, "1" alone fails the size test, and "2" with "3" fails the search. The first
            // match wins.
            if (std::find(kinds.begin(), kinds.end(), QStringLiteral("1")) != kinds.end() && kinds.size() > 1) {
                trading.selectedOffer = offer;
                break;
            }
        }
        // Deleting the market page also takes it out of the layout, leaving the window to the buy
        // page. The controller stays registered and carries the chosen offer from one page to the
        // other.
        delete market;
        auto* buy = new app::TransactionSubmitWallet(&window);
        layout->addWidget(buy);
        ok &= settleEventsUntil([&] { return buy->findChild<app::SelectedTradingMarketWidget*>() != nullptr; });
        clearSellOverlays();
        ok &= capture(&window, out.filePath(QStringLiteral("buy_chosen_order.png")), 300);
    }
    registry.remove<app::TransactionController>({}, true);
    // A wallet controller that was there before this scene is left in place for whoever put it
    // there.
    if (ownDesktop) {
        registry.remove<app::PcWalletController>({}, true);
    }
    // The installed client and the selected domain both refer to the server that stops when this
    // function returns, so they are undone here for the scenes that follow.
    app::Http::install(nullptr);
    app::Config::setSelectedDomain(earlierDomain);
    return ok;
}
