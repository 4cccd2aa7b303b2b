#include "app/account/change_pwd_controller.h"
#include "app/core/translation_service.h"

#include "app/account/account_upkeep_parts.h"
#include "app/core/text_utils.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "app/ui_kit/toasts.h"
#include "framework/nested_navigation.h"
#include "framework/registry.h"
#include "framework/translations.h"

namespace app {

ChangePwdController::ChangePwdController() = default;

ChangePwdController::ChangePwdController(RepositoryImpl& repository)
    : BaseController(repository)
{
}

void ChangePwdController::onInit()
{
    BaseController::onInit();
    const auto follow = [this](TextInput& input, framework::Rx<bool>& hasText) {
        input.listen(this, [this, &hasText](const QString& value) {
            hasText.setValue(!value.isEmpty());
            setClick();
        });
    };
    follow(oldPassword, oldHasText);
    follow(newPassword, newHasText);
    follow(repeatPassword, repeatHasText);
}

void ChangePwdController::onClose()
{
    oldPassword.close();
    newPassword.close();
    repeatPassword.close();
    BaseController::onClose();
}

void ChangePwdController::setClick()
{
    okEnabled.setValue(!oldPassword.value().isEmpty() && newPassword.value().size() >= 3 &&
                       repeatPassword.value().size() >= 3);
}

QCoro::Task<> ChangePwdController::changePassword()
{
    const framework::LifeGuard alive = guard();
    const QString old = oldPassword.value();
    const QString next = newPassword.value();
    const QString repeat = repeatPassword.value();
    const char* refusal = nullptr;
    if (old.isEmpty()) {
        refusal = "password_old";
    } else if (!IMStringUtils::isPwd(old)) {
        refusal = "password_fail";
    } else if (next.isEmpty()) {
        refusal = "password_new";
    } else if (repeat.isEmpty()) {
        refusal = "password_again";
    } else if (next != repeat) {
        refusal = "password_error";
    } else if (!IMStringUtils::isPwd(next)) {
        refusal = "password_fail";
    }
    if (refusal) {
        errorText.setValue(text(refusal));
        co_return;
    }
    auto request = repository().updatePassWord(UserData::instance().userId(), old, next);
    CallOptions<ApiResponse> options;
    options.showError = false;
    options.onError = [](const BaseException& failure) { showUpkeepFailure(failure); };
    auto call = callDataService<ApiResponse>(std::move(request), {}, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive || !reply) {
        co_return;
    }
    oldPassword.setValue(QString());
    newPassword.setValue(QString());
    repeatPassword.setValue(QString());
    errorText.setValue(QString());
    showToastTextCenter(text("update_success"));
    // Back to the page below; the desktop pane has none and stays.
    framework::routingBack();
}

void ChangePwdBinding::dependencies()
{
    framework::Registry::instance().lazyPut<ChangePwdController>([] { return std::make_unique<ChangePwdController>(); });
}

} // namespace app
