/*
 * Sends the web wallet's bind and payment requests and turns each outcome into a callback, a toast
 * or both. Both are coroutines: the handlers given to callDataService only fill local variables,
 * which are read once the await is over. A guard taken beforehand tells whether the controller
 * still lives before its members are used again. The failure's status picks the outcome, and a
 * wrong PIN goes back to the caller without a toast. The payment password controller sends nothing
 * here and only keeps its code field's state.
 */
#include "app/wallet/web_wallet_controllers.h"

#include "app/core/file_utils.h"
#include "app/core/translation_service.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_timers.h"
#include "app/wallet/toast_tool.h"

#include <memory>

namespace app {

namespace {

// The web wallet's answers that decide an outcome.
constexpr qint64 kWebWalletWrongPin = 90001;
constexpr qint64 kWebWalletAlreadyBound = 90004;
constexpr qint64 kWebWalletBalanceTooLow = 20004;

// The new binding's user id of a bind reply, text or number; none when the reply names none.
std::optional<QString> webWalletBoundUuid(const ApiResponse& reply) {
    if (!reply.data.is_object()) {
        return std::nullopt;
    }
    const auto found = reply.data.find("user_uuid");
    if (found == reply.data.end()) {
        return std::nullopt;
    }
    // Empty text counts as no id. A whole number such as 42 becomes "42", while a fraction, a
    // boolean or null gives none.
    if (found->is_string()) {
        const QString uuid = QString::fromStdString(found->get<std::string>());
        return uuid.isEmpty() ? std::nullopt : std::optional<QString>(uuid);
    }
    if (found->is_number_integer()) {
        return QString::number(found->get<qint64>());
    }
    return std::nullopt;
}

// The status of a server or request failure; none for failures of another kind.
std::optional<qint64> webWalletFailureStatus(const BaseException& error) {
    // An empty result equals none of the status constants, so callers can compare without first
    // testing for a value.
    if (const auto* failure = dynamic_cast<const AppException*>(&error)) {
        return failure->status();
    }
    return std::nullopt;
}

// Transport failures (no network, time-outs, cancelled requests), after which nothing more is said.
bool webWalletTransportFailure(const BaseException& error) {
    if (dynamic_cast<const NetworkException*>(&error) || dynamic_cast<const RequestTimeoutException*>(&error) ||
        dynamic_cast<const ConnectionErrorException*>(&error)) {
        return true;
    }
    // The status is looked at as well, so a failure of another type still counts when it carries
    // one of these two values.
    const std::optional<qint64> status = webWalletFailureStatus(error);
    return status && (*status == 0 || *status == 5);
}

void webWalletCloseLoadingBox(std::uint64_t box) {
    if (OverlayHost* host = OverlayHost::current(); host && box != 0) {
        host->dismissId(box);
    }
}

} // namespace

SetPasswordPaymentController::SetPasswordPaymentController() {
    codeButtonText.setValue(text("get_code_value"));
}

std::optional<QString> SetPasswordPaymentController::codeVerify(const QString& /*code*/) const {
    // The input's own text decides, as the field's check of what is typed there.
    if (!codeInput.value().isEmpty()) {
        return std::nullopt;
    }
    return text("login_pwd_tips");
}

void SetPasswordPaymentController::onReady() {
    BaseController::onReady();
    // Both listeners keep one condition, focused and not empty, each taking its own half from the
    // event and the other half from the field. With "12" typed the clear button shows; losing the
    // focus or emptying the text hides it.
    codeInput.listen(this, [this](const QString& code) { showClear.setValue(codeFocus.value() && !code.isEmpty()); });
    codeFocus.listen(this, [this](bool focused) { showClear.setValue(focused && !codeInput.value().isEmpty()); });
}

BindController::BindController() {
    setClosesLoadingFirst(true);
}

BindController::BindController(RepositoryImpl& repository)
    : BaseController(repository) {
    setClosesLoadingFirst(true);
}

// The answer is the new binding's id, "0" for a wrong PIN or "-1" for any other failure. It is not
// called when the wallet is already bound, where a toast and the closing of the bind dialog take
// its place, nor when the controller has gone. The parameters are taken by value because the
// coroutine still needs them after it has been suspended.
QCoro::Task<> BindController::innerBindWallet(QString pin, ClubUserModel user,
                                              std::function<void(const QString&)> answer) {
    const framework::LifeGuard alive = guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    auto request = repository().innerBindWallet(UserData::instance().autoId(), pin, user.storeId.value_or(QString()),
                                                user.ciphertext, user.sign);
    // The handlers below refer to these locals, which stay valid across the await because they
    // live in the coroutine's frame.
    std::optional<QString> uuid;
    std::optional<qint64> status;
    bool failed = false;
    CallOptions<ApiResponse> options;
    options.onError = [&failed, &status](const BaseException& error) {
        failed = true;
        status = webWalletFailureStatus(error);
    };
    auto call = callDataService<ApiResponse>(
        std::move(request), [&uuid](const ApiResponse& reply) { uuid = webWalletBoundUuid(reply); }, std::move(options));
    co_await std::move(call);
    // The runner's error notice may have closed the box already; closing by its id never closes another.
    webWalletCloseLoadingBox(box);
    // Tested only after the box is closed: the box lies in the overlay host and has to go even
    // when the controller is gone.
    if (!alive) {
        co_return;
    }
    if (!failed && uuid) {
        answer(*uuid);
        co_return;
    }
    // The caller alone reports a wrong PIN, so no toast is shown and nothing is logged.
    if (failed && status == kWebWalletWrongPin) {
        answer(QStringLiteral("0"));
        co_return;
    }
    if (failed && status == kWebWalletAlreadyBound) {
        ToastTool::showToast(text("IMAlreadyBind"));
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismissTag(QString::fromLatin1(kBindDialogTag));
        }
        co_return;
    }
    // A reply without the new binding's id is no binding either.
    FileUtils::writeToLogFile(QStringLiteral("web wallet: binding failed"));
    answer(QStringLiteral("-1"));
    ToastTool::showToast(text("binding_fail"));
}

PaymentController::PaymentController(OrderModel order)
    : m_order(std::move(order)) {}

PaymentController::PaymentController(RepositoryImpl& repository, OrderModel order)
    : BaseController(repository)
    , m_order(std::move(order)) {}

void PaymentController::onInit() {
    BaseController::onInit();
    passwordFocus.setValue(true);
}

QCoro::Task<> PaymentController::passwordPayment(QString pin, std::function<void(bool)> answer,
                                                 std::function<void()> finished) {
    // A second call during a payment returns at once and runs neither callback, so one order is
    // not sent twice from this controller at the same time.
    if (paying.value()) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    paying.setValue(true);
    auto request = repository().innerTransaction(UserData::instance().uuid(), pin, m_order.storeId.value_or(QString()),
                                                 m_order.ciphertext, m_order.sign);
    bool paid = false;
    std::optional<qint64> status;
    std::optional<QString> laterToast;
    bool wrongPin = false;
    CallOptions<ApiResponse> options;
    // At most one of laterToast and wrongPin gets set. A transport failure sets neither, so the
    // caller then hears only finished.
    options.onError = [&](const BaseException& error) {
        status = webWalletFailureStatus(error);
        if (status == kWebWalletBalanceTooLow) {
            laterToast = text("balance_not_enough");
        } else if (status == kWebWalletWrongPin) {
            wrongPin = true;
        } else if (!webWalletTransportFailure(error)) {
            laterToast = error.message();
        }
    };
    auto call = callDataService<ApiResponse>(
        std::move(request), [&paid](const ApiResponse&) { paid = true; }, std::move(options));
    co_await std::move(call);
    if (!alive) {
        co_return;
    }
    // Reset for every outcome, or no later attempt would get past the test at the top; it comes
    // after the guard because paying is a member.
    paying.setValue(false);
    if (laterToast) {
        // The text is copied into the timer's closure, since the local is gone by the time the
        // delay ends.
        uiTimers().start(kToastDelayMs, [shown = *laterToast] { ToastTool::showToast(shown); });
    }
    // Runs before the answer and whatever the outcome, as long as the controller lives. Only
    // locals are used from here on.
    if (finished) {
        finished();
    }
    // Status 20004, for example, leads to the delayed toast and finished but to no answer; only a
    // payment made or a wrong PIN is answered. Unlike finished, answer is not tested for being
    // empty, so callers must pass one.
    if (paid) {
        answer(true);
    } else if (wrongPin) {
        answer(false);
    }
}

} // namespace app
