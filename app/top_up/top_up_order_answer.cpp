/*
 * Awaits one order request and turns its possible endings, an answer, a refusal or another
 * failure, into a data map or none, tidying up the caller's loading box and flag on the way.
 */
#include "app/top_up/top_up_order_answer.h"

#include "app/core/file_utils.h"
#include "app/service/http/app_exception.h"
#include "app/service/http/repository_impl.h"
#include "app/top_up/top_up_routes.h"
#include "app/wallet/wallet_controller.h"

namespace app {

QCoro::Task<std::optional<nlohmann::ordered_json>>
topUpOrderAnswer(QCoro::Task<ApiResponse> request, std::uint64_t box, framework::LifeGuard alive, bool& submitting,
                 std::function<void()> onInsufficientBalance, QString logPrefix)
{
    try {
        const ApiResponse reply = co_await std::move(request);
        closeWalletOverlay(box);
        // The flag is a reference into the caller's controller, so it may be written only after
        // this check; the box is closed before it in every branch.
        if (!alive) {
            co_return std::nullopt;
        }
        submitting = false;
        // Reading the data inside the try sends an exception from it to the handlers below.
        co_return RepositoryImpl::dataMap(reply);
    } catch (const AppException& error) {
        closeWalletOverlay(box);
        if (!alive) {
            co_return std::nullopt;
        }
        submitting = false;
        showTopUpRefusal(error.message(), onInsufficientBalance);
    } catch (const std::exception& error) {
        closeWalletOverlay(box);
        if (alive) {
            submitting = false;
            FileUtils::writeToLogFile(logPrefix + QString::fromUtf8(error.what()));
        }
    }
    co_return std::nullopt;
}

} // namespace app
