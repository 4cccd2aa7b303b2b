// The web wallet's dialogs over a window as the web-view bridge shows them, for the development server's
// signed-in account: the binding dialog for an account bound already and for the own one, the PIN keypad, the
// set-password dialog, the payment dialog and its currency chooser.
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/ui_kit/overlay_host.h"
#include "app/wallet/web_wallet_dialogs.h"
#include "framework/registry.h"
#include "tools/gallery/gallery_dev_server.h"
#include "tools/gallery/gallery_scenes.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

namespace {

// The current overlay host is used without a test, so one must be installed before the first call.
// The dialog is placed at the bottom centre.
void showWebWalletShot(QWidget* dialog, const QString& tag) {
    app::OverlayOptions options;
    options.tag = tag;
    options.alignment = Qt::AlignBottom | Qt::AlignHCenter;
    app::OverlayHost::current()->showOverlay(dialog, options);
}

} // namespace

// All pictures share one window: a dialog is put over the label that stands for the web page,
// captured and then cleared with reset. Two dialogs are deliberately left up under the next one.
// The callbacks passed in do nothing, so a dialog's answer has no effect here.
bool captureWebWalletDialogs(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture)
{
    bool ok = true;
    QTemporaryDir folder;
    app::PreferencesStore& store = app::PreferencesStore::instance();
    signInSettingsAccount(store, folder);
    app::UserData& user = app::UserData::instance();
    // Set after the sign-in so that these values replace whatever it stored: the account has a
    // phone number and no mail address.
    user.setEmail(QString());
    user.setAreaCode(QStringLiteral("44"));
    user.setPhone(QStringLiteral("7700900123"));
    const GalleryDevServer devServer;

    QWidget window;
    window.resize(800, 760);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The web page behind the dialogs.
    auto* page = new QLabel(QStringLiteral("Web wallet"), &window);
    page->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    page->setStyleSheet(QStringLiteral("background: #F4F3F7; color: #1D1B26; font-size: 22px; padding: 40px;"));
    layout->addWidget(page);
    // Must come before the first dialog; reset keeps this pointer, which is used only while the
    // window exists.
    app::OverlayHost* host = app::OverlayHost::install(&window);
    window.show();
    const auto reset = [host] {
        host->dismissAll();
        host->clearToasts();
    };
    // Makes the binding, password and payment dialogs. The last reset dismisses what is still
    // shown before this object is destroyed.
    app::WalletWebDialogs dialogs;

    // The record of an account bound already: status 2, and a name field that joins name and mail
    // address with commas, including one at the end.
    const app::ClubUserModel bound = app::ClubUserModel::fromJsonText(QStringLiteral(
        R"({"status":2,"im_name":"Grace Hopper,grace@murvel.dev,","im_account":"2000002","ciphertext":"c","sign":"s"})"));
    showWebWalletShot(dialogs.bindDialog(bound, [](const QString&) {}), QString::fromLatin1(app::kBindDialogTag));
    ok &= capture(&window, out.filePath(QStringLiteral("web_wallet_bind_bound.png")), 300);
    reset();

    // For the own account the record has no status, name or account number, only the store id and
    // the signed fields.
    const app::ClubUserModel own =
        app::ClubUserModel::fromJsonText(QStringLiteral(R"({"store_id":"dev-store-1","ciphertext":"c","sign":"s"})"));
    showWebWalletShot(dialogs.bindDialog(own, [](const QString&) {}), QString::fromLatin1(app::kBindDialogTag));
    ok &= capture(&window, out.filePath(QStringLiteral("web_wallet_bind.png")), 300);

    // There is no reset before this, so the keypad opens over the binding dialog, and the reset
    // after its picture clears both.
    auto* keypad = new app::ZavezozorPaymentPasswordDialog([](const QString&) {});
    showWebWalletShot(keypad, QString());
    // Digits go in one at a time through the keypad's own handler, so the picture shows it after
    // four entries.
    for (const char* key : {"1", "2", "3", "4"}) {
        keypad->touchKeyboard(QString::fromLatin1(key));
    }
    ok &= capture(&window, out.filePath(QStringLiteral("web_wallet_keypad.png")), 300);
    reset();

    showWebWalletShot(dialogs.setPaymentDialog(false), QString());
    ok &= capture(&window, out.filePath(QStringLiteral("web_wallet_set_password.png")), 300);
    reset();

    // The amount is a JSON number, 12.5, not text. The two raw strings join into one object, the
    // comma at the end of the first separating the fields.
    const app::OrderModel order = app::OrderModel::fromJsonText(QStringLiteral(
        R"({"order_no":"WW-20260101-0002","amount":12.5,"currency":"EUR","description":"Two drinks at the bar",)"
        R"("order_type":2,"payee":"Harbour Club bar","ciphertext":"c","sign":"s"})"));
    showWebWalletShot(dialogs.paymentDialog(order, [](bool) {}), QString::fromLatin1(app::kPaymentDialogTag));
    ok &= capture(&window, out.filePath(QStringLiteral("web_wallet_payment.png")), 300);
    // The payment dialog stays up so that the currency chooser appears above it; the final reset
    // removes both.
    showWebWalletShot(new app::ZavezozorCurrencyDialog, QString());
    ok &= capture(&window, out.filePath(QStringLiteral("web_wallet_currency.png")), 300);
    reset();
    return ok;
}
