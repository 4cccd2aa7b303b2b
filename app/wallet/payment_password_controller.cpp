/*
 * Runs the server requests behind a payment password and drives the shared step value that picks
 * the dialog's page. Setting a password starts with checkLoginPassword, changing one with
 * verifyCurrentPassword; either needs a ticket from the server, kept as the check token, before it
 * sets step 1. confirmFirstEntry then sets step 2, and createEditPaymentPassword sends the
 * confirmed PIN together with the token. The dialog id is shared with the function that opens the
 * dialog, so the code here copies and zeroes it before closing that overlay. Each request takes a
 * life guard before it suspends and uses members after the wait only while the guard holds.
 */
#include "app/wallet/payment_password_controller.h"

#include "app/core/translation_service.h"
#include "app/core/user_notices.h"
#include "app/service/http/api_response.h"
#include "app/service/http/repository_impl.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_timers.h"
#include "app/wallet/payment_password_views.h"
#include "app/wallet/wallet_controller.h"
#include "app/wallet/wallet_pin_sheet.h"
#include "framework/task.h"

namespace app {

namespace {

void paymentPasswordToast(const char* key) { UserNotices::toastTextCenter(text(key)); }

} // namespace

// A failed request's error display closes the loading indicator first, so a dialog under it stays for its
// error handler to close.
PaymentPasswordController::PaymentPasswordController() { setClosesLoadingFirst(true); }

PaymentPasswordController::PaymentPasswordController(RepositoryImpl& repository)
    : BaseController(repository) {
    // Repeated here because this constructor does not delegate to the default one.
    setClosesLoadingFirst(true);
}

// Empties the fields once more, for a controller destroyed without having been closed.
PaymentPasswordController::~PaymentPasswordController() { clearAllEntries(); }

void PaymentPasswordController::onInit() {
    BaseController::onInit();
    // Started as a task of its own, so initialisation does not wait for the server's answer.
    framework::startTask(checkPasswordPayment(), QStringLiteral("payment password state"));
}

void PaymentPasswordController::onClose() {
    const std::uint64_t open = dialog;
    dialog = 0;
    closeWalletOverlay(open);
    // Not left to the dialog's dismiss handler, since no dialog may be open at this point.
    clearAllEntries();
    BaseController::onClose();
}

QCoro::Task<> PaymentPasswordController::checkPasswordPayment() {
    const framework::LifeGuard alive = guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    CallOptions<ApiResponse> options;
    options.onError = [box](const BaseException&) {
        closeWalletOverlay(box);
        paymentPasswordToast("something_went_wrong");
    };
    auto call = callDataService<ApiResponse>(repository().checkPasswordPayment(), nullptr, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    // Comes before the guard check, which may return early: the id is a local copy, so the box is
    // closed even when the controller is gone.
    closeWalletOverlay(box);
    if (!alive || !reply) {
        co_return;
    }
    // An answer without the flag leaves the switch as it was.
    if (const std::optional<bool> exists = RepositoryImpl::paymentPasswordExists(reply->data)) {
        passwordExists.setValue(*exists);
    }
}

QCoro::Task<> PaymentPasswordController::checkLoginPassword() {
    const framework::LifeGuard alive = guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    auto call = callDataService<ApiResponse>(repository().checkLoginPassword(loginPassword.value()), nullptr);
    const std::optional<ApiResponse> reply = co_await std::move(call);
    closeWalletOverlay(box);
    if (!alive || !reply) {
        co_return;
    }
    loginPassword.setValue(QString());
    if (!reply->data.is_object()) {
        co_return;
    }
    // The ticket is kept for the final request, and the first entry follows 300 ms later. An
    // object without a ticket closes the dialog and brings up the incorrect-password panel
    // instead.
    if (const std::optional<QString> token = verifiedPinTicket(*reply)) {
        m_checkToken = *token;
        // The timer may fire after the controller was destroyed or closed, so the callback checks
        // for both.
        QPointer<PaymentPasswordController> self(this);
        uiTimers().start(kFirstStepDelayMs, [self] {
            if (self && !self->isClosed()) {
                self->step.setValue(1);
            }
        }, this);
        co_return;
    }
    const std::uint64_t open = dialog;
    dialog = 0;
    closeWalletOverlay(open);
    showLoginPasswordIncorrect();
}

QCoro::Task<> PaymentPasswordController::verifyCurrentPassword() {
    const framework::LifeGuard alive = guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    CallOptions<ApiResponse> options;
    // A refused PIN closes the change dialog: the loading box first (the wrapper may have closed it), then the
    // dialog (the wrapper may have closed that instead, when the box was not what it closed).
    options.onError = [this, box](const BaseException&) {
        closeWalletOverlay(box);
        const std::uint64_t open = dialog;
        dialog = 0;
        closeWalletOverlay(open);
        paymentPasswordToast("something_went_wrong");
    };
    auto call = callDataService<ApiResponse>(repository().checkCurrentPaymentPassword(currentPin.value()), nullptr,
                                             std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    closeWalletOverlay(box);
    if (!alive || !reply) {
        co_return;
    }
    currentPin.setValue(QString());
    // Without a ticket the step stays 0, so the same page waits, emptied, for another try.
    if (const std::optional<QString> token = verifiedPinTicket(*reply)) {
        m_checkToken = *token;
        step.setValue(1);
    }
}

QCoro::Task<> PaymentPasswordController::createEditPaymentPassword(bool change) {
    const framework::LifeGuard alive = guard();
    // Compared before anything is sent: 123456 against 123465 only shows the toast, and both
    // entries, the token and the step stay as they are.
    if (newPin.value() != confirmPin.value()) {
        paymentPasswordToast("password_error");
        co_return;
    }
    auto call = callDataService<ApiResponse>(repository().createPaymentPassword(confirmPin.value(), m_checkToken),
                                             nullptr);
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive || !reply) {
        co_return;
    }
    cleanText();
    m_checkToken.clear();
    const std::uint64_t open = dialog;
    dialog = 0;
    if (OverlayHost* host = OverlayHost::current(); host && open != 0 && host->isOpen(open)) {
        host->dismissId(open);
    } else {
        UserNotices::dismiss();
    }
    // A change does not alter whether a password exists, so only a first setting asks the server
    // again; that answer is what turns the settings switch on.
    if (change) {
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismissTag(QString::fromLatin1(kChangeDialogTag));
        }
        co_return;
    }
    auto asking = checkPasswordPayment();
    co_await std::move(asking);
}

void PaymentPasswordController::cleanText() {
    newPin.setValue(QString());
    confirmPin.setValue(QString());
    loginPassword.setValue(QString());
}

void PaymentPasswordController::setValueFirstPin(bool complete) {
    firstComplete.update([complete](bool& value) { value = complete; });
}

void PaymentPasswordController::setValueSecondPin(bool complete) {
    secondComplete.update([complete](bool& value) { value = complete; });
}

void PaymentPasswordController::changeObs() { loginPasswordHidden.setValue(!loginPasswordHidden.value()); }

void PaymentPasswordController::cancelPasswordToggle() {
    passwordExists.update([](bool& value) { value = false; });
    UserNotices::dismiss();
}

void PaymentPasswordController::confirmFirstEntry() {
    if (!firstComplete.value()) {
        return;
    }
    // Emptied before the step changes, because the second page copies this value into its cells
    // while it is being built.
    confirmPin.setValue(QString());
    step.setValue(2);
}

// Leaves the step and the dialog id alone. Repeated calls do no harm, and they do happen: closing
// the controller can dismiss an open dialog, whose handler calls this as well.
void PaymentPasswordController::clearAllEntries() {
    for (TextInput* field : {&loginPassword, &newPin, &confirmPin, &currentPin}) {
        field->setValue(QString());
    }
    firstComplete.setValue(false);
    secondComplete.setValue(false);
    m_checkToken.clear();
}

} // namespace app
