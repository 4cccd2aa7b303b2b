#include "app/account/register_controller.h"
#include "app/core/translation_service.h"

#include "app/account/login_controller.h"
#include "app/account/sign_in_steps.h"
#include "app/core/file_utils.h"
#include "app/service/database/database_tool.h"
#include "app/service/http/repository_impl.h"
#include "app/service/login_model.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/ui_kit/custom_popup_menu.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QPointer>

#include <exception>

namespace app {

CountDownController::CountDownController() { label.setValue(text("register_send")); }

void CountDownController::phoneChanged(const QString& phone)
{
    if (phone.size() >= 3 && phone.size() <= 20) {
        sendEnabled.setValue(true);
    } else if (!counting.value()) {
        sendEnabled.setValue(false);
    }
}

RegisterController::RegisterController() = default;

RegisterController::RegisterController(RepositoryImpl& repository)
    : BaseController(repository)
{
}

RegisterController::~RegisterController() = default;

void RegisterController::onInit()
{
    framework::startTask(getQuestions(), QStringLiteral("question list"));
    BaseController::onInit();
}

void RegisterController::onReady()
{
    BaseController::onReady();
    CountDownController* phoneCountDown = framework::Registry::instance().tryFind<CountDownController>();
    if (!phoneCountDown) {
        return;
    }
    QPointer<CountDownController> target(phoneCountDown);
    phoneInput.listen(this, [target](const QString& phone) {
        if (target) {
            target->phoneChanged(phone);
        }
    });
}

void RegisterController::onClose()
{
    countDown.stop();
    BaseController::onClose();
}

QList<ListElementQuestion> RegisterController::questions() const
{
    return m_questionList.data ? m_questionList.data->list : QList<ListElementQuestion>();
}

QCoro::Task<> RegisterController::getQuestions()
{
    const framework::LifeGuard alive = guard();
    m_loadingQuestions = true;
    auto request = repository().getQuestionsList();
    auto call = callDataService<nlohmann::ordered_json>(std::move(request), {});
    const std::optional<nlohmann::ordered_json> data = co_await std::move(call);
    if (!alive) {
        co_return;
    }
    m_loadingQuestions = false;
    if (data) {
        m_questionList.data = QuestionData::fromJson(*data);
        menuChangeCount.setValue(menuChangeCount.value() + 1);
    }
}

void RegisterController::menuOpening()
{
    if (questions().isEmpty() && !m_loadingQuestions) {
        framework::startTask(getQuestions(), QStringLiteral("question list"));
    }
}

QCoro::Task<> RegisterController::sentOtpEmail()
{
    const framework::LifeGuard alive = guard();
    const QString email = emailInput.value();
    if (email.isEmpty()) {
        showPlainToast(text("email_field_is_empty"));
        co_return;
    }
    auto request = repository().sendOtpEmail(email);
    auto call = callDataService<ApiResponse>(std::move(request), {});
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive || !reply) {
        co_return;
    }
    showPlainToast(text("otp_sent_successfully"));
    countDown.start();
    resetPageState();
}

void RegisterController::sendTap()
{
    if (countDown.isCounting()) {
        return;
    }
    framework::startTask(sentOtpEmail(), QStringLiteral("e-mail code"));
}

void RegisterController::selectQuestion(const ListElementQuestion& question, int slot, CustomPopupMenuController* menu)
{
    if (QuestionChoice::apply(m_questionList, firstQuestion, secondQuestion, menuChangeCount, question, slot) && menu) {
        menu->hideMenu();
    }
}

bool RegisterController::hasLettersAndNumbers(const QString& value)
{
    bool letter = false;
    bool digit = false;
    for (const QChar c : value) {
        const QChar lower = c.toLower();
        letter = letter || (lower >= QLatin1Char('a') && lower <= QLatin1Char('z'));
        digit = digit || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    }
    return letter && digit;
}

void RegisterController::validateInput(const QString& value, const QString& kind)
{
    if (kind == QLatin1String("name")) {
        nameError.setValue(value.size() < 3 ? text("the_account_number_consists") : QString());
    } else if (kind == QLatin1String("password")) {
        const bool valid = value.size() >= 6 && hasLettersAndNumbers(value);
        passwordError.setValue(valid ? QString() : text("Please enter 6-12 digits + letters password"));
    } else if (kind == QLatin1String("passwordC")) {
        const bool same = !passwordInput.value().isEmpty() && !value.isEmpty() && value == passwordInput.value();
        repeatError.setValue(same ? QString() : text("passwords_inconsistent"));
    }
}

bool RegisterController::validateRegister()
{
    validateInput(accountInput.value(), QStringLiteral("name"));
    validateInput(passwordInput.value(), QStringLiteral("password"));
    validateInput(repeatInput.value(), QStringLiteral("passwordC"));
    return nameError.value().isEmpty() && passwordError.value().isEmpty() && repeatError.value().isEmpty();
}

bool RegisterController::validateEmail()
{
    if (emailInput.value().isEmpty()) {
        emailError.setValue(text("email_field_is_empty"));
        return false;
    }
    return true;
}

bool RegisterController::validatQ()
{
    const char* failure =
        unansweredQuestionKey(firstQuestion.value(), firstAnswer.value(), secondQuestion.value(), secondAnswer.value());
    if (failure) {
        showPlainToast(text(failure));
    }
    return !failure;
}

bool RegisterController::validation()
{
    const bool fields = validateRegister();
    const bool proof = method.value() == 2 ? validatQ() : validateEmail();
    return fields && proof;
}

QCoro::Task<> RegisterController::goRegin()
{
    const framework::LifeGuard alive = guard();
    if (!validation()) {
        co_return;
    }
    auto request = repository().registerAccount(
        passwordInput.value(), codeInput.value(), accountInput.value(),
        QString::number(firstQuestion.value().requestId()), firstAnswer.value(),
        QString::number(secondQuestion.value().requestId()), secondAnswer.value(), emailInput.value());
    auto call = callDataService<ApiResponse>(std::move(request), {});
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive || !reply) {
        co_return;
    }
    co_await signIn(*reply);
}

QCoro::Task<> RegisterController::signIn(ApiResponse reply)
{
    const framework::LifeGuard alive = guard();
    PreferencesStore& store = PreferencesStore::instance();
    LoginModel record;
    try {
        store.setString(QString::fromLatin1(prefs::kAccountName), accountInput.value());
        store.setString(QString::fromLatin1(prefs::kRegisterMethod), QString::number(method.value()));
        record = LoginModel::fromJson(RepositoryImpl::dataMap(reply));
        resetPageState();
        UserData& user = UserData::instance();
        user.saveLoginModelData(record, areaCode.value());
        store.setInt(QString::fromLatin1(prefs::kUserType), record.userType.value_or(0));
    } catch (const std::exception& error) {
        resetPageState();
        FileUtils::writeToLogFile(QStringLiteral("registration: the reply's login record was not taken: ") +
                                  QString::fromUtf8(error.what()));
        co_return;
    }
    UserData& user = UserData::instance();
    DataBaseTool& database = DataBaseTool::instance();
    co_await database.openDataBase(user.userChannel(), user.userId());
    if (!alive) {
        co_return;
    }
    if (!database.isDataBaseOpen()) {
        FileUtils::writeToLogFile(QStringLiteral("registration: the user's database did not open"));
        co_return;
    }
    const std::function<QCoro::Task<>(bool)> realtime = signInSteps().startRealtime;
    std::function<QCoro::Task<>()> startRealtime;
    if (realtime) {
        startRealtime = [realtime] { return realtime(true); };
    }
    co_await awaitSignInStep(std::move(startRealtime), "startRealtime");
    if (!alive) {
        co_return;
    }
    runSignInStep(signInSteps().resetMessageStore, "resetMessageStore");
    uiTimers().start(0, [] {
        if (framework::Navigator* navigator = framework::Navigator::instance()) {
            navigator->open(QStringLiteral("/init_register"));
        }
    });
}

void RegisterBinding::dependencies()
{
    framework::Registry& registry = framework::Registry::instance();
    registry.lazyPut<RegisterController>([] { return std::make_unique<RegisterController>(); });
    registry.lazyPut<CountDownController>([] { return std::make_unique<CountDownController>(); });
    registry.lazyPut<TimerCountController>([] { return std::make_unique<TimerCountController>(); });
}

} // namespace app
