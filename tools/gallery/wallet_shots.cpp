// The desktop wallet frame of the development server's signed-in account: the home pane with its balance,
// the notices, the settings frame's information pane with its badge, the trading pane in both amount
// layouts and the success pane, all from the development server over loopback.
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/settings/pc_settings_view.h"
#include "app/settings/settings_controllers.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_timers.h"
#include "app/wallet/pc_wallet_controller.h"
#include "app/wallet/pc_wallet_view.h"
#include "app/wallet/transaction_detail_controller.h"
#include "app/wallet/transaction_history.h"
#include "framework/registry.h"
#include "tools/gallery/gallery_dev_server.h"
#include "tools/gallery/gallery_scenes.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

using Capture = std::function<bool(QWidget* widget, const QString& path, int settleMs)>;

// Builds one settings frame against the development server and walks it through the panes by
// writing to the controllers' observable values, taking a picture after each step. Waits come
// before pictures that depend on loaded data. Failures collect in the result, and the shared
// registrations are undone at the end.
bool captureWalletFrame(const QDir& out, const Capture& capture)
{
    bool ok = true;
    QTemporaryDir folder;
    app::PreferencesStore& store = app::PreferencesStore::instance();
    store.load(QDir(folder.path()).filePath(QStringLiteral("prefs.json")));
    app::UserData& user = app::UserData::instance();
    user.setToken(QStringLiteral("dev-token-10001"));
    user.setUserId(QStringLiteral("10001"));
    user.setNickName(QStringLiteral("Ada Lovelace"));
    user.setAutoId(QStringLiteral("2000001"));
    store.setString(QString::fromLatin1(app::prefs::kOpenWallet), QStringLiteral("2"));
    const GalleryDevServer devServer;
    // The panes must be registered before the settings view is built. Each factory returns a new
    // widget.
    app::PCSettingsView::registerPane(app::SettingsPane::wallet, [] { return new app::PCWalletView; });
    app::PCSettingsView::registerPane(app::SettingsPane::information, [] { return new app::PcInformationView; });
    framework::Registry& registry = framework::Registry::instance();
    // An earlier scene's settings frame made a wallet controller over its own repository: start afresh.
    registry.remove<app::PcWalletController>({}, true);
    auto& me = registry.put<app::MeController>(std::make_unique<app::MeController>());
    {
        // The inner block makes the window and its panes go away before the controllers, the
        // repository and the pane factories are removed below.
        QWidget window;
        window.resize(1000, 720);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new app::PCSettingsView(&window));
        app::OverlayHost::install(&window);
        window.show();
        // Nothing here registers the wallet controller; it is looked up once the frame has been
        // built and shown.
        auto* wallet = registry.tryFind<app::PcWalletController>();
        ok &= wallet != nullptr;
        // All four conditions have to hold together: the page index at -1, an unread count for the
        // badge, a balance and at least one notice. The first pictures would otherwise depend on
        // which reply came first.
        ok &= settleEventsUntil([&] {
            return me.settingsPageIndex.value() == -1 && me.walletUnreadCount.value() > 0 &&
                   wallet->wallet.value().gold.hundredths() > 0 && !wallet->messages.isEmpty();
        });
        auto clearToasts = [] {
            if (app::OverlayHost* host = app::OverlayHost::current()) {
                host->dismissAll();
                host->clearToasts();
            }
        };
        clearToasts();
        // The frame is steered by the pane's enum value written as an integer, not by simulated
        // clicks.
        me.settingsPageIndex.setValue(static_cast<int>(app::SettingsPane::wallet));
        ok &= capture(&window, out.filePath(QStringLiteral("wallet_home.png")), 400);
        me.settingsPageIndex.setValue(static_cast<int>(app::SettingsPane::information));
        ok &= capture(&window, out.filePath(QStringLiteral("wallet_information_pane.png")), 300);
        me.settingsPageIndex.setValue(static_cast<int>(app::SettingsPane::wallet));
        wallet->goToWalletMessages();
        // The list was already filled once, so this wait matters only if going to the notices
        // empties it first.
        ok &= settleEventsUntil([&] { return !wallet->messages.isEmpty(); });
        clearToasts();
        ok &= capture(&window, out.filePath(QStringLiteral("wallet_notices.png")), 400);
        // Direction and amount are in place before the capture, so the picture shows the trading
        // pane with 250 entered.
        wallet->direction.setValue(1);
        wallet->paneIndex.setValue(static_cast<int>(app::WalletPane::transaction));
        wallet->amountInput.setValue(QStringLiteral("250"));
        ok &= capture(&window, out.filePath(QStringLiteral("wallet_trading.png")), 300);
        // Nothing in the client sets coin type 3 yet; its preset layout is drawn here.
        wallet->coinType.setValue(3);
        wallet->presetAmount.setValue(QStringLiteral("3000"));
        ok &= capture(&window, out.filePath(QStringLiteral("wallet_trading_presets.png")), 300);
        // Takes back the coin type set for the preset layout, so it does not reach the later
        // pictures.
        wallet->coinType.setValue(0);
        wallet->direction.setValue(2);
        // The success pane is filled by hand with the amount and the payment method; no order is
        // submitted from here.
        wallet->successAmount.setValue(QStringLiteral("250.00"));
        wallet->successPaymentMethod.setValue(QStringLiteral("Bank card"));
        wallet->paneIndex.setValue(static_cast<int>(app::WalletPane::transactionSuccess));
        ok &= capture(&window, out.filePath(QStringLiteral("wallet_trading_success.png")), 300);

        // The market orders: the history pane, then matched purchases for either role and a sale awaiting
        // its receipt, as rows of the history open them. Their count-downs read the server's clock.
        app::ManualUiTimers orderClock(QDateTime::currentMSecsSinceEpoch());
        // Locals end in reverse order, so the override ends before the clock it points to. Keep
        // the clock declared first.
        app::ScopedUiTimers useOrderClock(&orderClock);
        wallet->goToHistory();
        auto* history = registry.tryFind<app::TransactionsHistoryController>();
        // A missing controller skips the wait and makes the result false. Inside the wait the list
        // pointer is tested before it is read, as it may not be set yet.
        ok &= history != nullptr && settleEventsUntil([&] {
            return history->shownList.value().list && !history->shownList.value().list->empty();
        });
        clearToasts();
        ok &= capture(&window, out.filePath(QStringLiteral("wallet_order_history.png")), 400);
        // Each order id is paired with the name of its picture; the ids have to exist on the
        // development server, or the wait for the details does not succeed.
        const std::pair<qint64, const char*> orders[] = {
            {10001002, "wallet_order_matched_sender.png"},
            {10001012, "wallet_order_matched_receiver.png"},
            {10001003, "wallet_order_withdraw_receipt.png"},
        };
        // Tall enough for the footer and the actions under the header and the account cards.
        window.resize(1000, 980);
        for (const auto& [id, file] : orders) {
            // The order is selected before the details are opened, because the call that opens
            // them is not given the id.
            app::pointOrderDetailsAt(id);
            wallet->goToTransDetails(QString());
            // The controller is looked up on each check, since it may not exist yet. Comparing ids
            // keeps out the previous order: on the second round, data still holding 10001002 does
            // not pass for 10001012.
            ok &= settleEventsUntil([&] {
                auto* details = registry.tryFind<app::TransactionDetailController>();
                return details && app::OrderFacts(details->transactionData.value()).integer("id") == id;
            });
            clearToasts();
            ok &= capture(&window, out.filePath(QString::fromLatin1(file)), 400);
            // Goes back to the history so that the next order is opened from there, as the first
            // one was.
            wallet->paneIndex.setValue(static_cast<int>(app::WalletPane::transactionHistory));
        }
        // Both controllers are removed inside the block, while the order clock is still installed.
        registry.remove<app::TransactionDetailController>({}, true);
        registry.remove<app::TransactionsHistoryController>({}, true);
    }
    // The factories are registered on the class and would outlast this function, so empty ones
    // replace them.
    app::PCSettingsView::registerPane(app::SettingsPane::wallet, {});
    app::PCSettingsView::registerPane(app::SettingsPane::information, {});
    registry.remove<app::PcWalletController>({}, true);
    registry.remove<app::MeController>({}, true);
    registry.remove<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag), true);
    store.unload();
    return ok;
}
