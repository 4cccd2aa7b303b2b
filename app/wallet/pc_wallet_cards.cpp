#include "app/wallet/pc_wallet_controller.h"
#include "app/wallet/payment_management_controller.h"

#include "app/core/file_utils.h"
#include "app/core/translation_service.h"
#include "app/core/user_notices.h"
#include "app/service/http/apis.h"
#include "app/service/http/repository_impl.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/overlay_host.h"
#include "app/wallet/wallet_controller.h"
#include "framework/task.h"

#include <QPointer>

// The desktop wallet frame's bank cards and saved payment methods.

namespace app {

namespace {

using Json = nlohmann::ordered_json;

} // namespace

bool PcWalletController::addCardFormFilled() const
{
    return !cardholderNameInput.value().isEmpty() && !cardNumberInput.value().isEmpty()
        && !bankNameInput.value().isEmpty() && !bankAddressInput.value().isEmpty();
}

void PcWalletController::submitNewCard()
{
    if (!addCardFormFilled()) {
        UserNotices::toastTextCenter(text("Fill all fields"));
        return;
    }
    framework::startTask(addNewCard(), QStringLiteral("desktop add card"));
}

QCoro::Task<> PcWalletController::addNewCard()
{
    const framework::LifeGuard alive = guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    options.showError = false;
    auto request = repository().addNewCard(userId, cardholderNameInput.value(), cardNumberInput.value(),
                                           bankNameInput.value(), bankAddressInput.value());
    auto call = callDataService<ApiResponse>(std::move(request), nullptr, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    closeWalletOverlay(box);
    if (!alive) {
        co_return;
    }
    if (!reply || !reply->isSuccess()) {
        UserNotices::toastTextCenter(text("card_failed_added"));
        co_return;
    }
    paneIndex.setValue(static_cast<int>(WalletPane::cardsList));
    clearControllers();
    UserNotices::toastTextCenter(text("card_successfully_added"));
    auto reload = fetchBankCards();
    co_await std::move(reload);
}

QCoro::Task<> PcWalletController::fetchBankCards()
{
    const framework::LifeGuard alive = guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    std::optional<Json> data;
    try {
        auto request = Apis::paymentMethods(userId, paymentMethodType.value());
        data = co_await std::move(request);
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("desktop bank cards: %1").arg(QString::fromUtf8(error.what())));
    }
    closeWalletOverlay(box);
    if (!alive || !data || !data->is_object()) {
        co_return;
    }
    try {
        cardPaymentData.setValue(PaymentData::fromJson(*data));
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("desktop bank cards: %1").arg(QString::fromUtf8(error.what())));
    }
}

void PcWalletController::clearControllers()
{
    cardholderNameInput.setValue(QString());
    cardNumberInput.setValue(QString());
    bankNameInput.setValue(QString());
    bankAddressInput.setValue(QString());
}

void PcWalletController::takePaymentMethods(const Json& data)
{
    std::optional<PaymentData> inUse = paymentMethodsInUse(data);
    if (!inUse) {
        return;
    }
    // The stored copy and the server's answer land here alike; each is one delivery.
    activePaymentMethods.setValue(*inUse);
    paymentMethods.setValue(std::move(*inUse));
    paymentMethodsVersion.setValue(paymentMethodsVersion.value() + 1);
}

QCoro::Task<> PcWalletController::fetchPaymentMethods(int paymentType)
{
    const framework::LifeGuard alive = guard();
    QPointer<PcWalletController> self(this);
    RepositoryImpl::CacheCallback stored = [self](const Json& cached) {
        if (self) {
            self->takePaymentMethods(cached.is_object() ? cached.value("data", Json()) : Json());
        }
    };
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    options.onError = [](const BaseException&) {
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismissAll();
        }
    };
    auto request = repository().paymentMethods(std::move(stored), paymentType);
    auto call = callDataService<ApiResponse>(std::move(request), nullptr, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (alive && reply) {
        takePaymentMethods(reply->data);
    }
}

} // namespace app
