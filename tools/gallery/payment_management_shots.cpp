// The saved payment methods of the development server's signed-in account: the payment-management page with
// its types, its methods in use and one delete control revealed, the bank-card form with the bank list open,
// the account form of a payment-code type with its picture, a saved-method row with its menu, and the
// picture preview.
#include "app/service/http/check_net_work.h"
#include "app/service/local_files.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/swipe_reveal_row.h"
#include "app/wallet/bank_cards.h"
#include "app/wallet/bank_picker.h"
#include "app/wallet/payment_management_controller.h"
#include "app/wallet/payment_management_view.h"
#include "app/wallet/preview_image.h"
#include "framework/registry.h"
#include "framework/translations.h"
#include "tools/gallery/gallery_dev_server.h"
#include "tools/gallery/gallery_scenes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

namespace {

// A wide receipt-like picture in the app's temporary folder, which the image loader reads; empty without one.
QString galleryReceiptPicture()
{
    const std::optional<QString> temp = app::LocalFiles::getTempDir();
    // The empty path is passed on as it is, both to the account form and to the preview.
    if (!temp) {
        return {};
    }
    // Saving an image does not create missing folders, so the folder is made first. The file name
    // is fixed, so a later run writes over the same picture.
    QDir().mkpath(*temp);
    const QString path = QDir(*temp).filePath(QStringLiteral("gallery-receipt.png"));
    QImage image(1500, 700, QImage::Format_RGB32);
    image.fill(QColor(0xEE, 0xF2, 0xFE));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 1500, 120), QColor(0x37, 0x6B, 0xF5));
    painter.fillRect(QRect(520, 200, 460, 300), QColor(0x2E, 0xB8, 0x72));
    painter.end();
    image.save(path, "PNG");
    return path;
}

} // namespace

// Takes the pictures in blocks, each with its own window, while one payment controller serves them
// all. It is removed only at the start and at the end, so what one block loads or selects is still
// there in the next. That is why blocks reset the fields they changed, and why their order
// matters.
bool capturePaymentManagement(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture)
{
    bool ok = true;
    QTemporaryDir folder;
    app::PreferencesStore& store = app::PreferencesStore::instance();
    signInSettingsAccount(store, folder);
    store.setString(QString::fromLatin1(app::prefs::kUserId), QStringLiteral("10001"));
    const GalleryDevServer devServer;
    // The cache-first lists ask the server only while the network counts as connected.
    app::CheckNetWork::instance().status.setValue(app::NetworkStatus::connected);
    framework::Registry& registry = framework::Registry::instance();
    // Drops a controller left from an earlier scene, so its lists and selections do not show up
    // here.
    registry.remove<app::PaymentManagementController>({}, true);
    // Closes menus, lists and toasts on the current overlay host, and does nothing when there is
    // none.
    const auto clearOverlays = [] {
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->dismissAll();
            host->clearToasts();
        }
    };
    const QString receipt = galleryReceiptPicture();
    {
        QWidget window;
        window.resize(700, 760);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        app::OverlayHost::install(&window);
        auto* page = new app::PaymentManagementView(&window);
        layout->addWidget(page);
        window.show();
        app::PaymentManagementController& management = app::paymentManagementController();
        // Besides the method rows this waits for the bank list, which the card form in the next
        // block needs for choosing a bank.
        ok &= settleEventsUntil([&] { return page->methodRows().size() >= 2 && !management.bankList.value().isEmpty(); });
        clearOverlays();
        // The stored copy and the server's answer each rebuild the rows: the last ones are those on screen.
        QElapsedTimer rebuilt;
        rebuilt.start();
        // Keeps handling events for a fixed 600 milliseconds instead of sleeping, since the
        // rebuild itself runs in the event loop. A row fetched before it could be one that has
        // been replaced.
        while (rebuilt.elapsed() < 600) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        if (!page->methodRows().isEmpty()) {
            app::SwipeRevealRow* row = page->methodRows().at(0);
            // Moves the row by the full width of its action, so the delete control is completely
            // uncovered without a simulated swipe.
            row->slide()->jumpTo(row->actionWidth());
        }
        ok &= capture(&window, out.filePath(QStringLiteral("payment_management.png")), 500);
    }
    {
        QWidget window;
        window.resize(700, 800);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        app::OverlayHost::install(&window);
        app::PaymentManagementController& management = app::paymentManagementController();
        management.selectedType.setValue(1);
        management.prepareNewMethod(0);
        // Comes before any input is filled in, since it would wipe the values again.
        management.clearControllers();
        auto* form = new app::AddCardView(false, &window);
        layout->addWidget(form);
        window.show();
        management.selectBankCard(1);
        management.nameInput.setValue(QStringLiteral("Ada Lovelace"));
        // The error is set directly, so the form shows it without being submitted.
        management.nameError.setValue(framework::translate(QStringLiteral("Inconsistent name re-enter please")));
        clearOverlays();
        ok &= capture(&window, out.filePath(QStringLiteral("payment_card_form.png")), 300);
        // The same form is used for the second picture, now with its list open; the list is closed
        // again before the window goes.
        form->bankPicker()->openList();
        ok &= capture(&window, out.filePath(QStringLiteral("payment_bank_picker.png")), 300);
        clearOverlays();
        // The controller outlives this form, so the error would otherwise remain for the next one.
        management.nameError.setValue(QString());
    }
    {
        QWidget window;
        window.resize(700, 700);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        app::OverlayHost::install(&window);
        app::PaymentManagementController& management = app::paymentManagementController();
        management.selectedType.setValue(app::PaymentManagementController::kPictureType);
        management.clearControllers();
        // Here the inputs are filled before the form is created, so it has to take up values that
        // already exist; the card form above gets its values while it is on screen.
        management.accountNameInput.setValue(QStringLiteral("Ada Lovelace"));
        management.numberInput.setValue(QStringLiteral("acct-1041"));
        management.imageUrl.setValue(receipt);
        layout->addWidget(new app::PaymentAccountFormView(false, &window));
        window.show();
        ok &= capture(&window, out.filePath(QStringLiteral("payment_account_form.png")), 300);
        // Only the picture is taken away. The name and number stay, so the two captures differ in
        // the picture area alone.
        management.imageUrl.setValue(QString());
        ok &= capture(&window, out.filePath(QStringLiteral("payment_account_form_empty.png")), 300);
        management.clearControllers();
        management.selectedType.setValue(1);
    }
    {
        QWidget window;
        window.resize(500, 260);
        window.setStyleSheet(QStringLiteral("background: #F5F5F7;"));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(20, 20, 20, 20);
        app::OverlayHost::install(&window);
        // This method is made up on the spot and does not come from the server, so the row does
        // not depend on the account's data.
        app::PaymentListElement saved;
        saved.id = 17;
        saved.payNumber = QStringLiteral("6222 0000 0000 1017");
        auto* row = new app::CardListItem(saved, &window);
        row->setStyleSheet(QStringLiteral("background: white;"));
        layout->addWidget(row);
        layout->addStretch(1);
        window.show();
        // A mouse position means something only once the row is laid out. With 20 pixels of margin
        // on both sides of a 500 pixel window the row is 460 wide, so x = 120 falls inside it.
        ok &= settleEventsUntil([&] { return row->isVisible() && row->width() > 100; });
        // The menu is opened with a real right click, press and release, so the row's own mouse
        // handling is part of what is shown.
        QTest::mousePress(row, Qt::RightButton, {}, QPoint(120, 40));
        QTest::mouseRelease(row, Qt::RightButton, {}, QPoint(120, 40));
        // Without a menu the scene counts as failed, even if the picture itself is saved.
        ok &= row->menu() != nullptr;
        ok &= capture(&window, out.filePath(QStringLiteral("payment_row_menu.png")), 300);
        clearOverlays();
    }
    {
        // The preview is a window of its own, so it needs neither a surrounding widget nor an
        // overlay host here.
        app::PreviewImage preview(receipt);
        preview.resize(800, 600);
        preview.show();
        ok &= capture(&preview, out.filePath(QStringLiteral("payment_picture_preview.png")), 300);
    }
    registry.remove<app::PaymentManagementController>({}, true);
    // The controller goes first and the store after it, while the temporary folder still exists.
    store.unload();
    return ok;
}
