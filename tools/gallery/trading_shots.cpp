// The buy page of the trading market against the development server's world: the two-step layout's payment
// step with its channels, saved accounts and fee box after the amount check, and the pop-up of an amount no
// channel serves.
#include "app/service/http/check_net_work.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/overlay_host.h"
#include "app/wallet/transaction_controller.h"
#include "app/wallet/transaction_submit_wallet.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "tools/gallery/gallery_dev_server.h"
#include "tools/gallery/gallery_scenes.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

// Sends two amounts through the same page and controller: 300, which leads to the payment step,
// and 777, for which no channel is left. The controller is put before the page is built and
// removed after the window is destroyed. Failures add up in the result while the scene goes on.
bool captureTradingBuyPage(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture)
{
    bool ok = true;
    QTemporaryDir folder;
    signInSettingsAccount(app::PreferencesStore::instance(), folder);
    const GalleryDevServer devServer;
    // The stored copies of the cache-first requests are read only while the network counts as connected.
    app::CheckNetWork::instance().status.setValue(app::NetworkStatus::connected);
    framework::Registry& registry = framework::Registry::instance();
    registry.remove<app::TransactionController>({}, true);
    app::TradingRouteArguments arguments;
    // A fixed text, so the balance passed to the page does not depend on a wallet request.
    arguments.walletBalance = QStringLiteral("12345.5");
    auto& trading = registry.put<app::TransactionController>(std::make_unique<app::TransactionController>(arguments));
    {
        QWidget window;
        window.resize(800, 720);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new app::TransactionSubmitWallet(&window);
        layout->addWidget(page);
        app::OverlayHost::install(&window);
        window.show();
        // The amount is checked only after the fees and a maximum above zero have arrived.
        ok &= settleEventsUntil([&] { return trading.feeConfig.value().feeData.has_value() && trading.maxAmount.value().hundredths() > 0; });
        auto clear = [] {
            if (app::OverlayHost* host = app::OverlayHost::current()) {
                host->dismissAll();
                host->clearToasts();
            }
        };
        clear();
        trading.setAmountText(QStringLiteral("300"));
        // startTask does not wait for the check to finish, so the outcome has to be awaited below.
        framework::startTask(trading.checkTradeRecharge(), QStringLiteral("gallery amount check"));
        // Steps count from 0, so 1 is the payment step. The accounts are awaited as well, because
        // the first of them is selected next.
        ok &= settleEventsUntil([&] {
            return page->shownStep() == 1 && trading.paymentAccounts.value().list.has_value() &&
                   !trading.paymentAccounts.value().list->empty();
        });
        trading.selectCard(trading.paymentAccounts.value().list->front(), 0);
        clear();
        ok &= capture(&window, out.filePath(QStringLiteral("trading_buy_payment.png")), 500);
        // Goes back to the amount step, so that the second check starts where the first one did.
        trading.changePage(0);
        trading.setAmountText(QStringLiteral("777"));
        framework::startTask(trading.checkTradeRecharge(), QStringLiteral("gallery amount check"));
        // An empty list is the server's answer that no channel fits; a missing list would mean
        // that no answer is there.
        ok &= settleEventsUntil([&] { return trading.paymentChannels.value().list && trading.paymentChannels.value().list->empty(); });
        // The overlays are left alone before this shot, because the pop-up is its subject; they
        // are cleared afterwards.
        ok &= capture(&window, out.filePath(QStringLiteral("trading_no_channel.png")), 500);
        clear();
    }
    registry.remove<app::TransactionController>({}, true);
    return ok;
}
