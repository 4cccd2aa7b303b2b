#include "app/account/forget_password_controller.h"
#include "app/core/translation_service.h"

#include "app/account/login_controller.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/custom_popup_menu.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QApplication>
#include <QWidget>

namespace app {

namespace {

// The reply's "is_verify" and "check_random", when the reply holds them in the expected form.
struct CheckReply {
    std::optional<bool> verified;
    QString checkRandom;
};

CheckReply readCheck(const ApiResponse& reply)
{
    CheckReply result;
    const nlohmann::ordered_json& data = reply.data;
    if (!data.is_object()) {
        return result;
    }
    if (const auto found = data.find("is_verify"); found != data.end() && found->is_boolean()) {
        result.verified = found->get<bool>();
    }
    if (const auto found = data.find("check_random"); found != data.end() && found->is_string()) {
        result.checkRandom = QString::fromStdString(found->get<std::string>());
    }
    return result;
}

} // namespace

ForgetPasswordController::ForgetPasswordController() = default;

ForgetPasswordController::ForgetPasswordController(RepositoryImpl& repository)
    : BaseController(repository)
{
}

ForgetPasswordController::~ForgetPasswordController() = default;

void ForgetPasswordController::onInit()
{
    BaseController::onInit();
    PreferencesStore& store = PreferencesStore::instance();
    const framework::LifeGuard alive = guard();
    uiTimers().start(kMethodDelayMs, [this, alive] {
        if (!alive) {
            return;
        }
        bool ok = false;
        const int stored = PreferencesStore::instance().getString(QString::fromLatin1(prefs::kRegisterMethod)).toInt(&ok);
        storedMethod.setValue(ok ? stored : 0);
        if (ok && stored != 0) {
            method.setValue(stored);
        }
    }, this);
    accountInput.setValue(store.getString(QString::fromLatin1(prefs::kAccountName)));
    framework::startTask(getQuestions(), QStringLiteral("question list"));
}

void ForgetPasswordController::onClose()
{
    countDown.stop();
    BaseController::onClose();
}

QList<ListElementQuestion> ForgetPasswordController::questions() const
{
    return m_questionModel.data ? m_questionModel.data->list : QList<ListElementQuestion>();
}

QCoro::Task<> ForgetPasswordController::getQuestions()
{
    const framework::LifeGuard alive = guard();
    auto request = repository().getQuestionsList();
    auto call = callDataService<nlohmann::ordered_json>(std::move(request), {});
    const std::optional<nlohmann::ordered_json> data = co_await std::move(call);
    if (!alive || !data) {
        co_return;
    }
    m_questionModel.data = QuestionData::fromJson(*data);
}

QCoro::Task<> ForgetPasswordController::sentOtpEmail()
{
    const framework::LifeGuard alive = guard();
    const QString email = emailInput.value();
    if (email.isEmpty()) {
        // The key is shown as it is: it has no row of its own.
        showPlainToast(framework::translate(QStringLiteral("enter the email")));
        co_return;
    }
    auto request = repository().sendOtpEmail(email);
    auto call = callDataService<ApiResponse>(std::move(request), {});
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive || !reply) {
        co_return;
    }
    showPlainToast(text("otp_sent_successfully"));
    resetPageState();
    countDown.start();
}

void ForgetPasswordController::sendTap()
{
    if (countDown.isCounting()) {
        return;
    }
    framework::startTask(sentOtpEmail(), QStringLiteral("e-mail code"));
}

void ForgetPasswordController::selectQuestion(const ListElementQuestion& question, int slot,
                                              CustomPopupMenuController* menu)
{
    if (QuestionChoice::apply(m_questionModel, firstQuestion, secondQuestion, menuChangeCount, question, slot) && menu) {
        menu->hideMenu();
    }
}

void ForgetPasswordController::validateInput(const QString& value, const QString& field)
{
    if (field == QLatin1String("name")) {
        accountError.setValue(value.size() < 3 ? text("the_account_number_consists") : QString());
    } else if (field == QLatin1String("password")) {
        passwordError.setValue(value.size() < 6 ? text("Please enter 6-12 digits + letters password") : QString());
    } else if (field == QLatin1String("passwordC")) {
        if (!passwordInput.value().isEmpty() && !value.isEmpty() && value == passwordInput.value()) {
            confirmError.setValue(QString());
        } else {
            confirmError.setValue(text("passwords_inconsistent"));
            codeError.setValue(QString());
        }
    }
}

bool ForgetPasswordController::validateEmail()
{
    if (emailInput.value().isEmpty()) {
        emailError.setValue(text("email_field_is_empty"));
        return false;
    }
    emailError.setValue(QString());
    return true;
}

bool ForgetPasswordController::validateRegister()
{
    validateInput(accountInput.value(), QStringLiteral("name"));
    validateInput(passwordInput.value(), QStringLiteral("password"));
    validateInput(confirmInput.value(), QStringLiteral("passwordC"));
    return accountError.value().isEmpty() && passwordError.value().isEmpty() && confirmError.value().isEmpty();
}

bool ForgetPasswordController::validatQ()
{
    const char* failure =
        unansweredQuestionKey(firstQuestion.value(), firstAnswer.value(), secondQuestion.value(), secondAnswer.value());
    if (failure) {
        showPlainToast(text(failure));
    }
    return !failure;
}

QCoro::Task<> ForgetPasswordController::verifyQuestions()
{
    const framework::LifeGuard alive = guard();
    validateInput(accountInput.value(), QStringLiteral("name"));
    if (!validatQ()) {
        co_return;
    }
    auto request = repository().verifyQuestions(accountInput.value(), QString::number(firstQuestion.value().requestId()),
                                                QString::number(secondQuestion.value().requestId()),
                                                firstAnswer.value(), secondAnswer.value());
    auto call = callDataService<ApiResponse>(std::move(request), {});
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive) {
        co_return;
    }
    resetPageState();
    if (!reply) {
        showPlainToast(text("something_went_wrong"));
        co_return;
    }
    const CheckReply check = readCheck(*reply);
    if (!check.verified) {
        showPlainToast(text("something_went_wrong"));
    } else if (!*check.verified) {
        showPlainToast(text("verification_failed"));
    } else if (check.checkRandom.isEmpty()) {
        showPlainToast(text("something_went_wrong"));
    } else {
        m_checkValue = check.checkRandom;
        // The second step: the new password on the same controller.
        if (framework::Navigator* navigator = framework::Navigator::instance()) {
            navigator->open(QStringLiteral("/ResetPasswordQuestion"));
        }
    }
}

QCoro::Task<> ForgetPasswordController::resetPassword()
{
    const framework::LifeGuard alive = guard();
    if (method.value() == 2) {
        if (!validateRegister()) {
            co_return;
        }
    } else {
        const bool email = validateEmail();
        const bool fields = validateRegister();
        if (!email || !fields) {
            co_return;
        }
    }
    auto request = repository().resetPasswordQuestion(
        emailInput.value(), accountInput.value(), passwordInput.value(), codeInput.value(),
        QString::number(firstQuestion.value().requestId()), QString::number(secondQuestion.value().requestId()),
        firstAnswer.value(), secondAnswer.value(), m_checkValue);
    auto call = callDataService<ApiResponse>(std::move(request), {});
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive) {
        co_return;
    }
    resetPageState();
    if (!reply) {
        showPlainToast(text("something_went_wrong"));
        co_return;
    }
    showToastTextCenter(text("update_success"));
    // Back to the page that opened the recovery (the new-password page goes with it).
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->backThrough(QStringLiteral("/forgot_password"));
    }
}

void ForgetPasswordBinding::dependencies()
{
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<ForgetPasswordController>()) {
        registry.put<ForgetPasswordController>(std::make_unique<ForgetPasswordController>());
    }
}

} // namespace app
