// The newer layout's wallet pages of the development server's signed-in account: the wallet home with the
// buy and sell strip and without it (account kind 2), the information page, the notice list full and empty,
// and the account verification page with the earlier record's name.
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/settings/settings_controllers.h"
#include "app/ui_kit/overlay_host.h"
#include "app/wallet/verify_account.h"
#include "app/wallet/wallet_controller.h"
#include "app/wallet/wallet_home_pages.h"
#include "framework/registry.h"
#include "tools/gallery/gallery_dev_server.h"
#include "tools/gallery/gallery_scenes.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

namespace {

// One page alone in a phone-sized window.
bool captureWalletHomePage(QWidget* page, const QString& path,
                           const std::function<bool(QWidget*, const QString&, int)>& capture)
{
    // The layout gives the page to the window as its child, so the page is deleted with the window
    // on return. Callers pass a new widget and must not delete or reuse it.
    QWidget window;
    window.resize(420, 780);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    app::OverlayHost::install(&window);
    window.show();
    const bool ok = capture(&window, path, 300);
    // Overlays and toasts are taken down while the window still exists, so they do not run on into
    // the next picture. There may be no current host, hence the test.
    if (app::OverlayHost* host = app::OverlayHost::current()) {
        host->dismissAll();
        host->clearToasts();
    }
    return ok;
}

} // namespace

// Signs in, starts the development server and then repeats one pattern: register a controller,
// wait for its data, capture a new view, remove the controller. A wait or capture that reports
// false makes the result false, but the remaining pages are still taken.
bool captureWalletHomePages(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture)
{
    bool ok = true;
    QTemporaryDir folder;
    app::PreferencesStore& store = app::PreferencesStore::instance();
    signInSettingsAccount(store, folder);
    const GalleryDevServer devServer;
    framework::Registry& registry = framework::Registry::instance();
    // Controllers left by earlier scenes are dropped, so the ones used below are created after the
    // server has started.
    registry.remove<app::WalletController>({}, true);
    registry.remove<app::WalletMessagesController>({}, true);
    registry.remove<app::VerifyController>({}, true);
    // Stays registered for all the pages. The reference itself is not read, hence the cast to void
    // near the end.
    auto& me = registry.put<app::MeController>(std::make_unique<app::MeController>());

    for (const auto& [kind, file] : {std::pair{"1", "wallet_home_newer.png"}, std::pair{"2", "wallet_home_newer_kind2.png"}}) {
        // The kind is stored before the controller and the view are made, so both start with it
        // already in place.
        store.setString(QString::fromLatin1(app::prefs::kUserType), QString::fromLatin1(kind));
        auto& wallet = registry.put<app::WalletController>(std::make_unique<app::WalletController>());
        // Waits until the balance has arrived. The value is in hundredths, so 0.01 would be
        // enough, while an account with no gold would not pass.
        ok &= settleEventsUntil([&] { return wallet.wallet.value().gold.hundredths() > 0; });
        ok &= captureWalletHomePage(new app::WalletView, out.filePath(QString::fromLatin1(file)), capture);
        registry.remove<app::WalletController>({}, true);
    }
    ok &= captureWalletHomePage(new app::WalletInformationView, out.filePath(QStringLiteral("wallet_information_newer.png")),
                                capture);

    auto& notices = registry.put<app::WalletMessagesController>(std::make_unique<app::WalletMessagesController>());
    ok &= settleEventsUntil([&] { return !notices.messages.isEmpty(); });
    ok &= captureWalletHomePage(new app::WalletMessagesView, out.filePath(QStringLiteral("wallet_notices_newer.png")),
                                capture);
    // Only the controller's list is emptied; a second view over the same controller then shows the
    // empty state without another request from here.
    notices.messages.assign({});
    ok &= captureWalletHomePage(new app::WalletMessagesView,
                                out.filePath(QStringLiteral("wallet_notices_newer_empty.png")), capture);
    registry.remove<app::WalletMessagesController>({}, true);

    auto& verify = registry.put<app::VerifyController>(std::make_unique<app::VerifyController>());
    // Capturing before the prefill is done could miss the earlier record's name.
    ok &= settleEventsUntil([&] { return verify.prefilled(); });
    ok &= captureWalletHomePage(new app::VerifyAccountView, out.filePath(QStringLiteral("verify_account.png")), capture);
    registry.remove<app::VerifyController>({}, true);

    registry.remove<app::MeController>({}, true);
    (void)me;
    // The repository is registered under a tag and has to be removed by it. It goes after the
    // controllers and before the preferences; the server and the folder end last, on return.
    registry.remove<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag), true);
    store.unload();
    return ok;
}
