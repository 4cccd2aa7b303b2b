// The desktop wallet's bills and balance changes of the development server's signed-in account: the bill
// history with its type bar, the filter dialog with the date picker over it, a bill whose fees the account
// paid and one whose fees the peer paid, and the change log, all from the development server over loopback.
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/settings/pc_settings_view.h"
#include "app/settings/settings_controllers.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_text.h"
#include "app/wallet/bill_details_view.h"
#include "app/wallet/bill_filter_chips.h"
#include "app/wallet/bill_history.h"
#include "app/wallet/change_log.h"
#include "app/wallet/pc_wallet_controller.h"
#include "app/wallet/pc_wallet_view.h"
#include "app/wallet/transaction_detail_controller.h"
#include "app/wallet/transaction_history.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "tools/gallery/gallery_dev_server.h"
#include "tools/gallery/gallery_scenes.h"

#include <QDir>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

using BillCapture = std::function<bool(QWidget* widget, const QString& path, int settleMs)>;

bool captureWalletBills(const QDir& out, const BillCapture& capture)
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
    app::PCSettingsView::registerPane(app::SettingsPane::wallet, [] { return new app::PCWalletView; });
    framework::Registry& registry = framework::Registry::instance();
    registry.remove<app::PcWalletController>({}, true);
    registry.remove<app::TransactionsHistoryController>({}, true);
    registry.remove<app::BillHistoryController>({}, true);
    registry.remove<app::ChangeLogController>({}, true);
    registry.remove<app::BillDetailsController>({}, true);
    auto& me = registry.put<app::MeController>(std::make_unique<app::MeController>());
    {
        QWidget window;
        window.resize(1000, 800);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new app::PCSettingsView(&window));
        app::OverlayHost::install(&window);
        window.show();
        auto* wallet = registry.tryFind<app::PcWalletController>();
        ok &= wallet != nullptr;
        // The settings home's start closes every pane: wait for it before choosing one.
        ok &= settleEventsUntil([&] {
            return me.settingsPageIndex.value() == -1 && wallet->wallet.value().gold.hundredths() > 0;
        });
        // The change log's operation goes through the older client, which this scene does not point at its
        // server: the page comes from the development world directly.
        auto* changes = registry.tryFind<app::ChangeLogController>();
        ok &= changes != nullptr;
        if (changes) {
            changes->fetch = [&devServer](QString, qint64, app::Http::DataCallback) -> QCoro::Task<std::optional<nlohmann::ordered_json>> {
                co_return devServer.world.changeLogPage(10001);
            };
            framework::startTask(changes->getChangeLogList());
            ok &= settleEventsUntil([&] { return changes->hasLog(); });
        }
        auto clearToasts = [] {
            if (app::OverlayHost* host = app::OverlayHost::current()) {
                host->dismissAll();
                host->clearToasts();
            }
        };
        me.settingsPageIndex.setValue(static_cast<int>(app::SettingsPane::wallet));
        auto* history = registry.tryFind<app::BillHistoryController>();
        ok &= history != nullptr;
        // Bills just opened: the pane asks for all bills as it is shown.
        wallet->goToBillHistory();
        ok &= settleEventsUntil(
            [&] { return history->shownList.value().list && !history->shownList.value().list->empty(); });
        clearToasts();
        ok &= capture(&window, out.filePath(QStringLiteral("wallet_bill_history.png")), 400);

        // Orders, sell tab: a transfer-backed row opens its bill, and back returns to the orders as they
        // were.
        auto* orders = registry.tryFind<app::TransactionsHistoryController>();
        ok &= orders != nullptr;
        if (orders) {
            wallet->goToHistory();
            orders->transactionType.setValue(2);
            framework::startTask(orders->getTransactionsHistory(0));
            const auto transferRow = [&]() -> std::optional<app::TransactionData> {
                const app::TransactionHistoryData shown = orders->shownList.value();
                for (const app::TransactionData& entry : shown.list.value_or(std::vector<app::TransactionData>{})) {
                    const qint64 source = app::OrderFacts(entry).integer("source_type");
                    if (source == 4 || source == 6) {
                        return entry;
                    }
                }
                return std::nullopt;
            };
            ok &= settleEventsUntil([&] { return transferRow().has_value(); });
            if (const std::optional<app::TransactionData> row = transferRow()) {
                app::openHistoryEntry(*row);
                if (auto* bill = registry.tryFind<app::BillDetailsController>()) {
                    framework::startTask(bill->initPage());
                }
                ok &= settleEventsUntil([&] {
                    auto* bill = registry.tryFind<app::BillDetailsController>();
                    return bill && bill->detail.value();
                });
                wallet->backFromDetails(app::WalletPane::billHistory);
                clearToasts();
                ok &= capture(&window, out.filePath(QStringLiteral("wallet_orders_after_bill.png")), 400);
            }
        }
        history->statusFilter.setValue(1);
        framework::startTask(history->getBillsHistory(2, 2));
        ok &= settleEventsUntil([&] {
            const auto& list = history->shownList.value().list;
            return list && !list->empty() && app::OrderFacts(list->front()).integer("source_type") == 6;
        });
        clearToasts();
        ok &= capture(&window, out.filePath(QStringLiteral("wallet_bill_history_transfers.png")), 400);

        // The filter dialog with a type chosen, then the start day's picker over it.
        app::FilterWidget::open(*history);
        history->billTypeChoice.setValue(2);
        history->transactionType.setValue(1);
        ok &= capture(&window, out.filePath(QStringLiteral("wallet_bill_filter.png")), 300);
        history->openDatePicker(1);
        ok &= capture(&window, out.filePath(QStringLiteral("wallet_bill_date_picker.png")), 300);
        clearToasts();

        // A transfer whose fees the account paid, one whose fees the peer paid, and a platform credit.
        struct ShownBill {
            qint64 id;
            int source;
            const char* direction;
            const char* file;
        };
        const ShownBill bills[] = {
            {10001601, 6, "2", "wallet_bill_details_fees.png"},
            {10001602, 6, "2", "wallet_bill_details.png"},
            {10001501, 4, "1", "wallet_bill_details_platform.png"},
        };
        for (const auto& [id, source, direction, file] : bills) {
            wallet->gotToBillDetails(id, source, QString::fromLatin1(direction));
            // The hand-over's 100 ms run on the scene's clock, which stands still: load at once.
            if (auto* bill = registry.tryFind<app::BillDetailsController>()) {
                framework::startTask(bill->initPage());
            }
            ok &= settleEventsUntil([&] {
                auto* bill = registry.tryFind<app::BillDetailsController>();
                return bill && bill->detail.value() && bill->detail.value()->preTrade() &&
                       bill->detail.value()->preTrade()->infoNo ==
                           QStringLiteral("TR%1").arg(202600000000 + id);
            });
            clearToasts();
            ok &= capture(&window, out.filePath(QString::fromLatin1(file)), 400);
        }
        wallet->goToChangeList();
        clearToasts();
        ok &= capture(&window, out.filePath(QStringLiteral("wallet_change_log.png")), 400);
        registry.remove<app::BillDetailsController>({}, true);
        registry.remove<app::TransactionsHistoryController>({}, true);
        registry.remove<app::BillHistoryController>({}, true);
        registry.remove<app::ChangeLogController>({}, true);
    }
    app::PCSettingsView::registerPane(app::SettingsPane::wallet, {});
    registry.remove<app::PcWalletController>({}, true);
    registry.remove<app::MeController>({}, true);
    registry.remove<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag), true);
    store.unload();
    return ok;
}

// The three history chips, each kind in a row of three with the middle one selected, on a white page.
bool captureBillChips(const QDir& out, const BillCapture& capture)
{
    QWidget page;
    page.setObjectName(QStringLiteral("billChipsPage"));
    page.setAttribute(Qt::WA_StyledBackground);
    page.setStyleSheet(QStringLiteral("#billChipsPage { background: white; }"));
    page.resize(520, 260);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    const auto row = [&](const std::function<QWidget*(bool, const QString&)>& make, const QStringList& labels) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        for (int i = 0; i < labels.size(); ++i) {
            line->addWidget(make(i == 1, labels.at(i)), 1);
        }
        column->addLayout(line);
    };
    const QStringList bills{app::keyText("all"), app::keyText("private_transfer"), app::keyText("private_receive")};
    row([](bool on, const QString& label) { return new app::BillFilterButton(on, [] {}, label); }, bills);
    row([](bool on, const QString& label) { return new app::BillFilterItem(on, [] {}, label); }, bills);
    row([](bool on, const QString& label) { return new app::FilterButton(on, [] {}, label); },
        {app::keyText("all"), app::keyText("in_progress"), app::keyText("completed")});
    column->addStretch(1);
    page.show();
    return capture(&page, out.filePath(QStringLiteral("wallet_bill_chips.png")), 200);
}
