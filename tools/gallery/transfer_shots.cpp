// The payment password and the transfers of the development server's signed-in account (Ada, who starts
// without a payment password) with Grace: the settings page and each step of the set dialog, the change
// dialog, the transfer page with its fees and its PIN sheet, the collection pane in its four looks with a
// PIN sheet without fee rows, and the result pane.
#include "app/messaging/message_body.h"
#include "app/service/records/chat_message.h"
#include "app/settings/settings_controllers.h"
#include "app/top_up/collection_details_controller.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/payment_sheet.h"
#include "app/ui_kit/pwd_input_box.h"
#include "app/ui_kit/ui_timers.h"
#include "app/wallet/payment_password_controller.h"
#include "app/wallet/payment_password_views.h"
#include "app/wallet/transfer_detail.h"
#include "app/wallet/transfer_details_controller.h"
#include "app/wallet/transfer_success.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"
#include "tools/gallery/gallery_dev_server.h"
#include "tools/gallery/gallery_scenes.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// Names the two user ids, 10001 and 10002, and serves both as the conversation's channel and as
// the channel the collection controller is given.
constexpr char kTransferShotsChannel[] = "chdev_10001_10002";

// Returns the first visible T anywhere below the window, or null. Testing visibility matters
// because a dialog's earlier step can still be in the widget tree, hidden, when the next one is
// shown. Callers look the widget up again at each step instead of keeping a pointer.
template <typename T> T* transferShotsShown(QWidget& window) {
    for (T* found : window.findChildren<T*>()) {
        if (found->isVisible()) {
            return found;
        }
    }
    return nullptr;
}

// The gallery runs the UI kit's timers by hand: the waits of the flows (the 300 ms step, a button's throttle)
// pass when it moves them on.
void transferShotsAdvance(int ms) {
    // The pointer form of dynamic_cast gives null when other timers are installed, and then this
    // does nothing.
    if (auto* manual = dynamic_cast<app::ManualUiTimers*>(&app::uiTimers())) {
        manual->advance(ms);
    }
}

// Clicks the centre of the button, then moves the timers on by 400 ms, which is past the 300 ms
// step. A null button is passed over, so a step that did not appear shows up as a failed wait
// further on, not as a crash.
void transferShotsClick(QWidget* button) {
    if (button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        transferShotsAdvance(400);
    }
}

// The keys are added to what the field already holds: typing 12345 and later 6 leaves 123456. A
// null field is skipped.
void transferShotsType(QLineEdit* field, const QString& text) {
    if (field) {
        field->setFocus();
        QTest::keyClicks(field, text);
    }
}

// Makes a new object at each call, so the controllers do not share one conversation that either
// could change.
app::MessageBodyPtr transferShotsConversation() {
    auto conversation = app::MessageBody::create(0, QString::fromLatin1(kTransferShotsChannel));
    conversation->nickName = QStringLiteral("Grace Hopper");
    conversation->uuid = QStringLiteral("d3f1a001-0000-4000-8000-000000010002");
    return conversation;
}

// Builds the message of a transfer as the chat would hold it. The time token is the order added to
// a fixed base, so order 880001 gives 17000000000880001 and different orders never share a token.
// The trade status is 1 for each card; the state of the order itself comes from the server's
// answer.
app::ChatMessagePtr transferShotsCard(qint64 order, int increase, bool own) {
    auto map = std::make_shared<app::MessageMap>(
        app::MessageMap{{"mType", "transfer"}, {"is_increase", increase}, {"trade_status", 1}, {"transaction_id", order}});
    auto message = std::make_shared<app::ChatMessage>(17000000000000000 + order, map, QString(), QString(), 0);
    // Tells a card the account sent from one it received.
    message->position = own;
    return message;
}

} // namespace

// The blocks depend on their order: the first sets the payment password that the transfer and
// collection blocks then wait for, since the account starts without one. The last block needs no
// request and shows values written by hand. MeController is registered for the whole run, the
// other controllers for their own block. Failed waits and captures make the result false without
// ending the run.
bool captureTransfers(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture) {
    bool ok = true;
    QTemporaryDir folder;
    app::PreferencesStore& store = app::PreferencesStore::instance();
    signInSettingsAccount(store, folder);
    // Written after the sign-in, and equal to the first id in the channel name, so that the
    // account is recognised as one side of the conversation.
    store.setString(QString::fromLatin1(app::prefs::kUserId), QStringLiteral("10001"));
    const GalleryDevServer devServer;
    framework::Registry& registry = framework::Registry::instance();
    registry.remove<app::PaymentPasswordController>({}, true);
    registry.put<app::MeController>(std::make_unique<app::MeController>());
    const auto clearOverlays = [] {
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->dismissAll();
            host->clearToasts();
        }
    };
    {
        QWidget window;
        window.resize(1000, 760);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new app::PaymentPasswordView(&window);
        layout->addWidget(view);
        app::OverlayHost::install(&window);
        window.show();
        // Looked up only after the view has been built, as this function removes the controller
        // but never puts one.
        auto& pins = registry.find<app::PaymentPasswordController>();
        // The manual timers stand still unless moved, so each poll advances them by 20 ms; a 300
        // ms step thus passes after 15 polls. The page state is tested too, because passwordExists
        // being false could also mean that no answer has come.
        ok &= settleEventsUntil([&] { transferShotsAdvance(20); return !pins.passwordExists.value() && pins.pageState().value() == app::PageState::DEFAULT; });
        clearOverlays();
        ok &= capture(&window, out.filePath(QStringLiteral("payment_password_settings.png")), 300);
        view->operateSwitch();
        ok &= capture(&window, out.filePath(QStringLiteral("payment_password_set_login.png")), 300);
        // The sheet's password box wraps the line edit, so the inner field is found first and the
        // keys go to it.
        if (auto* sheet = transferShotsShown<app::PasswordSheet>(window)) {
            transferShotsType(sheet->passwordBox()->findChild<QLineEdit*>(), QStringLiteral("dev-password-ada"));
            transferShotsClick(sheet->okButton());
        }
        // The next view appears only after the login password has been checked, so this wait
        // covers both the request and the timed step that follows.
        ok &= settleEventsUntil([&] { transferShotsAdvance(20); return transferShotsShown<app::PaymentPasswordInputView>(window) != nullptr; });
        if (auto* first = transferShotsShown<app::PaymentPasswordInputView>(window)) {
            // Five of the six digits are typed before the shot, to show the input partly filled;
            // the sixth follows once the picture is taken.
            transferShotsType(first->pinInput()->field(), QStringLiteral("12345"));
            ok &= capture(&window, out.filePath(QStringLiteral("payment_password_set_first.png")), 300);
            transferShotsType(first->pinInput()->field(), QStringLiteral("6"));
            transferShotsClick(first->okButton());
        }
        ok &= settleEventsUntil([&] { transferShotsAdvance(20); return transferShotsShown<app::PaymentPasswordInputSecondStepView>(window) != nullptr; });
        if (auto* second = transferShotsShown<app::PaymentPasswordInputSecondStepView>(window)) {
            // Has to repeat the six digits of the first step exactly, since this step confirms
            // them.
            transferShotsType(second->pinInput()->field(), QStringLiteral("123456"));
            ok &= capture(&window, out.filePath(QStringLiteral("payment_password_set_second.png")), 300);
            transferShotsClick(second->okButton());
        }
        // The password counts as set only when the controller says so. The later blocks rely on
        // this.
        ok &= settleEventsUntil([&] { transferShotsAdvance(20); return pins.passwordExists.value(); });
        // Removes what is left of the dialog and its toasts, so that the page behind it is seen in
        // its new state.
        clearOverlays();
        ok &= capture(&window, out.filePath(QStringLiteral("payment_password_set_done.png")), 300);
        view->openChange();
        ok &= capture(&window, out.filePath(QStringLiteral("payment_password_change_check.png")), 300);
        clearOverlays();
    }
    registry.remove<app::PaymentPasswordController>({}, true);
    {
        QWidget window;
        window.resize(1000, 760);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        registry.remove<app::TransferDetailsController>({}, true);
        // The controller type is deduced from the unique_ptr. It is put before the page, which
        // receives only its parent.
        auto& transfer = registry.put(std::make_unique<app::TransferDetailsController>(transferShotsConversation(), 1));
        auto* page = new app::TransferDetail(&window);
        layout->addWidget(page);
        app::OverlayHost::install(&window);
        window.show();
        // Three separate answers are needed: the fees for the rows, the partner's details for the
        // heading, and the payment password, without which sending would not lead to the PIN
        // sheet.
        ok &= settleEventsUntil([&] {
            transferShotsAdvance(20);
            return transfer.feeCharge.value().feeData.has_value() && transfer.partner.value().randomNo.has_value() &&
                   transfer.hasPaymentPassword.value();
        });
        // Typed as keys and not set as text, so the page takes the amount in as it would from a
        // user and works out the fees.
        transferShotsType(page->amountField(), QStringLiteral("12.5"));
        clearOverlays();
        ok &= capture(&window, out.filePath(QStringLiteral("transfer_page_fees.png")), 300);
        transferShotsClick(page->sendButton());
        ok &= settleEventsUntil([&] { transferShotsAdvance(20); return transfer.sheetOpen(); });
        // The content is tested first because it is null while no sheet is open. Two digits of a
        // six-digit PIN fill the input in part and do not complete it.
        if (transfer.sheetContent()) {
            transferShotsType(transfer.sheetContent()->pinInput()->field(), QStringLiteral("12"));
        }
        ok &= capture(&window, out.filePath(QStringLiteral("transfer_pin_sheet.png")), 300);
        clearOverlays();
        registry.remove<app::TransferDetailsController>({}, true);
    }
    {
        QWidget window;
        window.resize(1000, 760);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        registry.remove<app::CollectionDetailsController>({}, true);
        auto& details = registry.put(std::make_unique<app::CollectionDetailsController>());
        auto* pane = new app::CollectMoneyDetails(&window);
        layout->addWidget(pane);
        app::OverlayHost::install(&window);
        window.show();
        // One picture: the order to ask for, the two marks its card carries, and the file name.
        struct Look {
            qint64 order;
            int increase;
            bool own;
            const char* shot;
        };
        // The first card is the account's own, the other three are received. Those three carry the
        // same marks and differ only in their order id, so their looks come from what the server
        // answers for 880004, 880002 and 880005.
        for (const Look& look : {Look{880001, 1, true, "collection_waiting.png"}, Look{880004, 1, false, "collection_to_collect.png"},
                                 Look{880002, 1, false, "collection_settled.png"}, Look{880005, 1, false, "collection_expired.png"}}) {
            // The controller reads its input from these fields, so they are filled before the
            // request starts. One controller and one pane serve the four looks.
            details.orderId = QString::number(look.order);
            details.conversation = transferShotsConversation();
            details.conversationChannel = QString::fromLatin1(kTransferShotsChannel);
            details.message = transferShotsCard(look.order, look.increase, look.own);
            // Read before the request starts. The order of the previous look may still be held, so
            // has_value() alone could pass at once with old data; if the count is 1 here, only an
            // answer that makes it 2 ends the wait.
            const int before = details.answers.value();
            framework::startTask(details.getCollectionOrderDetails(), QStringLiteral("gallery order"));
            ok &= settleEventsUntil([&] { transferShotsAdvance(20); return details.answers.value() > before && details.order.value().has_value(); });
            clearOverlays();
            ok &= capture(&window, out.filePath(QString::fromLatin1(look.shot)), 300);
        }
        // The order to collect pays its fees from Grace's side: the sheet shows the amount alone.
        details.orderId = QStringLiteral("880004");
        // The loop ended on the expired order, so the one that can be collected is loaded again.
        // The conversation and its channel still hold from the loop.
        details.message = transferShotsCard(880004, 1, false);
        const int before = details.answers.value();
        framework::startTask(details.getCollectionOrderDetails(), QStringLiteral("gallery order"));
        // The button is waited for along with the answer, because the pane creates it from the
        // order's state and the click needs it.
        ok &= settleEventsUntil([&] { transferShotsAdvance(20); return details.answers.value() > before && pane->actionButton() != nullptr; });
        // Waited for before the click, so that collecting opens the PIN sheet.
        ok &= settleEventsUntil([&] { transferShotsAdvance(20); return details.hasPaymentPassword.value(); });
        transferShotsClick(pane->actionButton());
        ok &= settleEventsUntil([&] { transferShotsAdvance(20); return details.sheetOpen(); });
        ok &= capture(&window, out.filePath(QStringLiteral("collection_pin_sheet.png")), 300);
        clearOverlays();
        registry.remove<app::CollectionDetailsController>({}, true);
    }
    {
        QWidget window;
        window.resize(1000, 760);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // An already registered result controller is reused; otherwise a new one is put. In both
        // cases the values below overwrite what the pane shows.
        auto* result = registry.tryFind<app::SuccessTransferController>();
        if (!result) {
            result = &registry.put(std::make_unique<app::SuccessTransferController>(), QString(), true);
        }
        // Written before the view is built, so it finds them from the start. No order is fetched
        // for this pane.
        result->resultTitle = framework::translate(QStringLiteral("collection_successful"));
        result->amountText = QStringLiteral("25.0");
        // Fixed times keep the picture the same from run to run; the transfer is completed 32
        // minutes after it was created, 09:30 to 10:02.
        result->order.createTime = app::records::WrittenDateTime::parse(QStringLiteral("2026-12-16T09:30:00"));
        result->order.transferTime = app::records::WrittenDateTime::parse(QStringLiteral("2026-12-16T10:02:00"));
        layout->addWidget(new app::TransferSuccess(&window));
        app::OverlayHost::install(&window);
        window.show();
        ok &= capture(&window, out.filePath(QStringLiteral("transfer_result.png")), 300);
    }
    // Removed last, after the windows of the blocks above have been destroyed.
    registry.remove<app::MeController>({}, true);
    return ok;
}
