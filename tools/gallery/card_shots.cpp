// The bank cards of the development server's signed-in account: the desktop wallet's cards pane and add-card
// form, the bank-cards page with the account's banks and without any, and the bank-card form.
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/settings/pc_settings_view.h"
#include "app/settings/settings_controllers.h"
#include "app/ui_kit/overlay_host.h"
#include "app/wallet/bank_cards.h"
#include "app/wallet/pc_wallet_controller.h"
#include "app/wallet/pc_wallet_view.h"
#include "framework/registry.h"
#include "tools/gallery/gallery_dev_server.h"
#include "tools/gallery/gallery_scenes.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

bool captureWalletCards(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture)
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
    store.setString(QString::fromLatin1(app::prefs::kUserId), QStringLiteral("10001"));
    store.setString(QString::fromLatin1(app::prefs::kOpenWallet), QStringLiteral("2"));
    const GalleryDevServer devServer;
    app::PCSettingsView::registerPane(app::SettingsPane::wallet, [] { return new app::PCWalletView; });
    framework::Registry& registry = framework::Registry::instance();
    registry.remove<app::PcWalletController>({}, true);
    registry.remove<app::BankCardsController>({}, true);
    auto& me = registry.put<app::MeController>(std::make_unique<app::MeController>());
    const auto clearToasts = [] {
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->dismissAll();
            host->clearToasts();
        }
    };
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
        if (wallet) {
            ok &= settleEventsUntil([&] {
                return me.settingsPageIndex.value() == -1 && wallet->wallet.value().gold.hundredths() > 0;
            });
            me.settingsPageIndex.setValue(static_cast<int>(app::SettingsPane::wallet));
            wallet->paneIndex.setValue(static_cast<int>(app::WalletPane::cardsList));
            clearToasts();
            ok &= capture(&window, out.filePath(QStringLiteral("wallet_cards_list.png")), 300);
            wallet->paneIndex.setValue(static_cast<int>(app::WalletPane::addCard));
            wallet->cardholderNameInput.setValue(QStringLiteral("Ada Lovelace"));
            wallet->bankNameInput.setValue(QStringLiteral("Murvel Bank"));
            wallet->bankAddressInput.setValue(QStringLiteral("1 Main Street"));
            clearToasts();
            ok &= capture(&window, out.filePath(QStringLiteral("wallet_add_card.png")), 300);
            wallet->clearControllers();
        }
    }
    {
        QWidget window;
        window.resize(700, 760);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new app::BankCardsView(&window);
        layout->addWidget(page);
        app::OverlayHost::install(&window);
        window.show();
        auto* cards = registry.tryFind<app::BankCardsController>();
        ok &= cards != nullptr;
        if (cards) {
            ok &= settleEventsUntil([&] { return cards->bankCards.size() > 0; });
            clearToasts();
            ok &= capture(&window, out.filePath(QStringLiteral("bank_cards.png")), 300);
            cards->bankCards.clear();
            ok &= capture(&window, out.filePath(QStringLiteral("bank_cards_empty.png")), 300);
        }
    }
    {
        QWidget window;
        window.resize(700, 760);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new app::AddCardView(true, &window));
        window.show();
        ok &= capture(&window, out.filePath(QStringLiteral("bank_card_form.png")), 300);
    }
    app::PCSettingsView::registerPane(app::SettingsPane::wallet, {});
    registry.remove<app::BankCardsController>({}, true);
    registry.remove<app::PcWalletController>({}, true);
    registry.remove<app::MeController>({}, true);
    registry.remove<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag), true);
    store.unload();
    return ok;
}
