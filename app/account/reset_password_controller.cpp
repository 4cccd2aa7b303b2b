/*
 * Replaces a password that has to change before a sign-in can complete. The route's arguments and
 * the typed text sit in observable fields; updatePassWord() checks the text, sends it with the
 * user id and the old password, and on a reply goes on to finishSignIn(), which opens the
 * database, starts the real-time client and swaps in the main page. onReady() has to run first,
 * since it reads the arguments and ties the button flags to the text. Both coroutines hold a life
 * guard, because the controller can be destroyed while they wait.
 */
#include "app/account/reset_password_controller.h"
#include "app/core/translation_service.h"

#include "app/account/account_upkeep_parts.h"
#include "app/account/login_controller.h"
#include "app/account/sign_in_steps.h"
#include "app/core/text_utils.h"
#include "app/service/database/database_tool.h"
#include "app/service/http/repository_impl.h"
#include "app/service/usage_tracking.h"
#include "app/service/user_data.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QVariantMap>

namespace app {

ResetPasswordController::ResetPasswordController() = default;

ResetPasswordController::ResetPasswordController(RepositoryImpl& repository)
    : BaseController(repository)
{
}

// A variant that holds no map converts to an empty one, which leaves the four texts empty and the
// flag false. Only real strings are taken: an "areaCode" passed as the number 86 becomes an empty
// text, not "86".
void ResetPasswordController::readArguments(const QVariant& arguments)
{
    const QVariantMap map = arguments.toMap();
    const auto textOf = [&map](const char* key) {
        const QVariant value = map.value(QString::fromLatin1(key));
        return value.typeId() == QMetaType::QString ? value.toString() : QString();
    };
    areaCode.setValue(textOf("areaCode"));
    phone.setValue(textOf("phone"));
    userId.setValue(textOf("userId"));
    oldPassword.setValue(textOf("oldPassword"));
    // The type test comes first because toBool() would also turn the number 1 or the text "true"
    // into true.
    const QVariant automatic = map.value(QStringLiteral("isFromAutoLogin"));
    isFromAutoLogin.setValue(automatic.typeId() == QMetaType::Bool && automatic.toBool());
}

void ResetPasswordController::onReady()
{
    BaseController::onReady();
    // The route name is compared first, so the arguments of some other page are not read into
    // these fields.
    if (framework::Navigator* navigator = framework::Navigator::instance();
        navigator && navigator->currentName() == QLatin1String("/reset-password")) {
        readArguments(navigator->arguments());
    }
    // Both flags follow emptiness alone: "a" enables the button, and the format is tested later,
    // in updatePassWord().
    password.listen(this, [this](const QString& value) {
        hasText.setValue(!value.isEmpty());
        loginButtonEnabled.setValue(!value.isEmpty());
    });
}

QCoro::Task<> ResetPasswordController::updatePassWord(std::function<void(const QString&)> showMessage)
{
    const framework::LifeGuard alive = guard();
    const QString typed = password.value();
    if (typed.isEmpty()) {
        showMessage(text("login_pwd_tips"));
        co_return;
    }
    if (!IMStringUtils::isPwd(typed)) {
        showMessage(text("password_fail"));
        co_return;
    }
    auto request = repository().updatePassWord(userId.value(), oldPassword.value(), typed);
    CallOptions<ApiResponse> options;
    options.onError = [](const BaseException& failure) { showUpkeepFailure(failure); };
    auto call = callDataService<ApiResponse>(std::move(request), {}, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    // The guard is tested before finishSignIn() is called on this object. Without a reply the flow
    // ends here and the page stays open.
    if (!alive || !reply) {
        co_return;
    }
    co_await finishSignIn();
}

QCoro::Task<> ResetPasswordController::finishSignIn()
{
    const framework::LifeGuard alive = guard();
    UserData& user = UserData::instance();
    // The database is chosen by the channel and id in UserData, not by this controller's userId
    // field.
    co_await DataBaseTool::instance().openDataBase(user.userChannel(), user.userId());
    if (!alive) {
        co_return;
    }
    // The real-time client's start also clears the conversation store's signing-out flag.
    const std::function<QCoro::Task<>(bool)> realtime = signInSteps().startRealtime;
    std::function<QCoro::Task<>()> startRealtime;
    if (realtime) {
        startRealtime = [realtime] { return realtime(false); };
    }
    co_await awaitSignInStep(std::move(startRealtime), "startRealtime");
    // The callback removes this very controller from the registry, so it captures nothing and
    // reaches everything through the global instances. The page is replaced before its controllers
    // are removed.
    uiTimers().start(0, [] {
        if (framework::Navigator* navigator = framework::Navigator::instance()) {
            navigator->replace(QStringLiteral("/pcmain"));
        }
        framework::Registry& registry = framework::Registry::instance();
        registry.remove<LoginController>({}, true);
        registry.remove<ResetPasswordController>({}, true);
    });
}

void ResetPasswordController::back()
{
    framework::Navigator* navigator = framework::Navigator::instance();
    if (isFromAutoLogin.value()) {
        reportUsage(QStringLiteral("aad***001"));
        if (navigator) {
            navigator->clearAndOpen(QStringLiteral("/zavezozor-login"));
        }
        return;
    }
    reportUsage(QStringLiteral("aad***002"));
    if (navigator) {
        navigator->back();
    }
}

void ResetPasswordBinding::dependencies()
{
    framework::Registry::instance().lazyPut<ResetPasswordController>(
        [] { return std::make_unique<ResetPasswordController>(); });
}

} // namespace app
