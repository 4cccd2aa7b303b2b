/*
 * Carries a password sign-in from the typed fields to the main page and keeps the login page's
 * language list. On start it loads the languages, closes an earlier session if the route asks for
 * it, and restores the saved account. A login checks the fields, sends the request and hands the
 * record to onLoginSuccess, which saves the user, opens the database, runs the steps from
 * signInSteps() in order and schedules the main page. The controller can be removed during a wait,
 * so its coroutines take a life guard first and test it before going on with the controller's
 * work.
 */
#include "app/account/login_controller.h"

#include "app/account/sign_in_steps.h"
#include "app/core/file_utils.h"
#include "app/service/database/database_tool.h"
#include "app/service/document_store_manager.h"
#include "app/service/http/app_exception.h"
#include "app/service/http/repository_impl.h"
#include "app/service/language_preferences.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/usage_tracking.h"
#include "app/service/user_data.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QApplication>
#include <QCoroSignal>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <stdexcept>

namespace app {

namespace {

framework::Navigator* navigator() { return framework::Navigator::instance(); }

// Waits on the UI kit's timers.
QCoro::Task<> waitFor(int ms)
{
    // The timer callback and the coroutine meet through this object's signal. The callback holds a
    // QPointer, so it does nothing if the object is already gone.
    auto* wait = new LoginWait;
    QPointer<LoginWait> guard(wait);
    uiTimers().start(ms, [guard] {
        if (guard) {
            guard->fire();
        }
    }, wait);
    // The wait has to begin before the timer fires: a signal emitted earlier would be missed and
    // the coroutine would never resume.
    co_await qCoro(wait, &LoginWait::elapsed);
    // Deleted later, because the coroutine may be resuming from inside this object's own signal.
    wait->deleteLater();
}

// The login, with a reply that holds no record ending as a generic failure: the repository has shown
// "login_failed" already, so nothing more is said.
QCoro::Task<LoginModel> loginRequest(RepositoryImpl& repository, QString area, QString phone, QString password,
                                     QString account)
{
    // One exception type is translated here; others pass unchanged to the awaiting caller. The
    // parameters are taken by value so that they live in the coroutine's frame across the wait.
    try {
        co_return co_await repository.login(std::move(area), std::move(phone), std::move(password),
                                            std::move(account));
    } catch (const MissingLoginRecordException&) {
        throw std::runtime_error("the login reply holds no login record");
    }
}

// Stores an absent value as the text "null", which keeps it apart from an empty string.
QString textForm(const std::optional<QString>& value) { return value.value_or(QStringLiteral("null")); }

} // namespace

void showPlainToast(const QString& text)
{
    // Without a current overlay host the text is dropped silently.
    if (OverlayHost* host = OverlayHost::current()) {
        ToastRequest request;
        request.text = text;
        request.builder = [](const QString& shown, QWidget* parent) -> QWidget* {
            return new TextToastView(shown, parent);
        };
        host->showToast(std::move(request));
    }
}

LoginController::LoginController() = default;

LoginController::LoginController(RepositoryImpl& repository)
    : BaseController(repository)
{
}

QString LoginController::languageKeyFor(const QString& language, const QString& fallback)
{
    // The fallback counts only for an empty language: ("", "zh") is handled exactly like ("zh",
    // "zh").
    return localeKeyFor(language.isEmpty() ? fallback : language);
}

bool LoginController::hasTranslation(const QString& languageKey)
{
    // An empty key answers false without a look at the tables.
    return !languageKey.isEmpty() && framework::Translations::instance().hasTable(languageKey);
}

QString LoginController::menuLabel(const QString& languageCode)
{
    // The comparison is exact and case-sensitive, so "EN" or "en_US" gets the empty label, not
    // "English".
    if (languageCode == QLatin1String("en")) {
        return QStringLiteral("English");
    }
    if (languageCode == QLatin1String("zh")) {
        return QStringLiteral("繁體中文");
    }
    if (languageCode == QLatin1String("ru")) {
        return QStringLiteral("Русский");
    }
    if (languageCode == QLatin1String("vi")) {
        return QStringLiteral("Tiếng Việt");
    }
    if (languageCode == QLatin1String("ko")) {
        return QStringLiteral("한국어");
    }
    return {};
}

void LoginController::onInit()
{
    BaseController::onInit();
    // Set before the list is requested, because getAllSupportLang compares the entries with this
    // key to find the selected row.
    currentLanguageKey.setValue(languageKeyFor(framework::Translations::instance().language(), QStringLiteral("zh")));
    framework::startTask(getAllSupportLang(), QStringLiteral("language list"));
}

void LoginController::onReady()
{
    BaseController::onReady();
    framework::startTask(leaveSignedInSession(), QStringLiteral("login page start"));
}

QCoro::Task<> LoginController::leaveSignedInSession()
{
    // The guard is tested once, after the database has closed. Until then the code uses only
    // singletons and locals, so a controller removed during the first wait does no harm.
    const framework::LifeGuard alive = guard();
    bool offLogin = false;
    if (framework::Navigator* nav = navigator()) {
        // A missing argument reads as false, so a plain visit to the page leaves the database and
        // the realtime connection alone.
        offLogin = nav->arguments().toMap().value(QStringLiteral("offLogin")).toBool();
    }
    if (offLogin) {
        DataBaseTool& database = DataBaseTool::instance();
        // The realtime step comes before closeDataBase, so it still runs with the database open.
        // closeDataBase itself is called in either case.
        if (database.isDataBaseOpen()) {
            co_await awaitSignInStep(signInSteps().closeAndResetRealtime, "closeAndResetRealtime");
        }
        co_await database.closeDataBase();
        if (!alive) {
            co_return;
        }
    }
    warmUpLastUsersDatabase();
    co_await setLoginInfo();
}

QCoro::Task<> LoginController::setLoginInfo()
{
    DocumentStoreManager& store = DocumentStoreManager::instance();
    int type = 1;
    // The type is stored as text. "2" and " 2 " give 2; a missing entry, a non-string or a text
    // such as "abc" keeps the default 1.
    if (const auto stored = store.get(QStringLiteral("loginType")); stored && stored->is_string()) {
        bool ok = false;
        const int value = QString::fromStdString(stored->get<std::string>()).trimmed().toInt(&ok);
        if (ok) {
            type = value;
        }
    }
    loginType.setValue(type);
    if (const auto account = store.get(QStringLiteral("loginAccount")); account && account->is_string()) {
        // The same stored account fills the phone field for type 2 and the account field for other
        // types.
        const QString text = QString::fromStdString(account->get<std::string>());
        (type == 2 ? phoneInput : accountInput).setValue(text);
    }
    co_return;
}

QCoro::Task<> LoginController::getAllSupportLang(std::optional<QString> currentLang)
{
    const framework::LifeGuard alive = guard();
    const QString key =
        currentLang.value_or(languageKeyFor(framework::Translations::instance().language(), QStringLiteral("en")));
    auto request = repository().getSupportLanguages(key);
    auto call = callDataService<ApiResponse>(std::move(request), {});
    const std::optional<ApiResponse> reply = co_await std::move(call);
    // Without a reply the current list and selection stay as they are.
    if (!alive || !reply) {
        co_return;
    }
    const QList<LanguageList> list = Language::fromJson(RepositoryImpl::dataMap(*reply)).languageList.value_or(
        QList<LanguageList>());
    languages.assign(list);
    // Looks for the first entry with the current key: for keys en_US, zh_TW and current zh_TW the
    // selection becomes 1. If nothing matches, selectedLanguage and the stored label keep their
    // old values.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).languageKey.value_or(QString()) != currentLanguageKey.value()) {
            continue;
        }
        selectedLanguage.setValue(static_cast<int>(i));
        const QString label = list.at(i).languageLabel.value_or(QString());
        // An empty label neither overwrites the stored one nor runs the change step.
        if (!label.isEmpty()) {
            PreferencesStore::instance().setString(QString::fromLatin1(prefs::kCountryLabel), label);
            runSignInStep(signInSteps().languageLabelChanged, "languageLabelChanged");
        }
        break;
    }
}

// A false answer starts nothing. The caller is expected to ask for the agreement and continue
// through acceptAgreementAndLogin.
bool LoginController::loginTap()
{
    reportUsage(QStringLiteral("aac***004"));
    if (!agreementAccepted.value()) {
        return false;
    }
    framework::startTask(getLogin(), QStringLiteral("password login"));
    return true;
}

void LoginController::acceptAgreementAndLogin()
{
    // Set before the login starts and kept afterwards, so if this login fails, the next tap on the
    // button goes straight through.
    agreementAccepted.setValue(true);
    framework::startTask(getLogin(), QStringLiteral("password login"));
}

QCoro::Task<> LoginController::getLogin()
{
    const framework::LifeGuard alive = guard();
    runSignInStep(signInSteps().clearConversationList, "clearConversationList");
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    const QString account = accountInput.value();
    // Only the account and the password are required; the area code and the phone number are sent
    // as they are, even when empty.
    if (account.isEmpty()) {
        showPlainToast(framework::translate(QStringLiteral("name is empty")));
        co_return;
    }
    if (passwordInput.value().isEmpty()) {
        showPlainToast(framework::translate(QStringLiteral("login_pwd_tips")));
        co_return;
    }
    // Stored before the request is sent, so the name is kept even when the login fails.
    PreferencesStore::instance().setString(QString::fromLatin1(prefs::kAccountName), account);
    const QString area = areaCode.value().trimmed();
    auto request = loginRequest(repository(), area, phoneInput.value(), passwordInput.value(), account);
    auto call = callDataService<LoginModel>(std::move(request), {});
    const std::optional<LoginModel> record = co_await std::move(call);
    // No record means the call brought no result, and the sign-in ends without touching the user
    // data.
    if (!alive || !record) {
        co_return;
    }
    co_await onLoginSuccess(*record);
}

QCoro::Task<> LoginController::onLoginSuccess(LoginModel record)
{
    const framework::LifeGuard alive = guard();
    UserData& user = UserData::instance();
    const QString area = areaCode.value().trimmed();
    // Saved before the database is opened, since openDataBase takes the channel and the id from
    // UserData.
    user.saveLoginModelData(record, area);
    PreferencesStore& store = PreferencesStore::instance();
    store.setString(QStringLiteral("openTribeManage"), textForm(record.openTribeManage));
    store.setString(QStringLiteral("openClubManage"), textForm(record.openClubManage));

    // With "2" the sign-in stops here: the reset page receives the typed values, and neither the
    // database nor the main page is opened.
    if (record.retpwd.value_or(QString()) == QLatin1String("2")) {
        QVariantMap arguments;
        arguments.insert(QStringLiteral("areaCode"), areaCode.value());
        arguments.insert(QStringLiteral("phone"), phoneInput.value());
        arguments.insert(QStringLiteral("userId"), record.userId ? QString::number(*record.userId) : QString());
        arguments.insert(QStringLiteral("oldPassword"), passwordInput.value());
        if (framework::Navigator* nav = navigator()) {
            nav->open(QStringLiteral("/reset-password"), arguments);
        }
        co_return;
    }

    DataBaseTool& database = DataBaseTool::instance();
    co_await database.openDataBase(user.userChannel(), user.userId());
    if (!alive) {
        co_return;
    }
    // openDataBase returns no result of its own, so success is read from the database's state.
    if (!database.isDataBaseOpen()) {
        // No database for this user (the server's channel name was refused, or the file cannot be
        // opened): the sign-in ends here and its token is not kept.
        FileUtils::writeToLogFile(QStringLiteral("password login: the user's database did not open; sign-in ended"));
        user.setToken(std::nullopt);
        showToastTextCenter(framework::translate(QStringLiteral("login_failed")));
        co_return;
    }
    // The hook takes a bool, while awaitSignInStep wants a function without arguments; the lambda
    // binds true. An unset hook stays an empty function. The copy keeps the lambda independent of
    // later changes to signInSteps().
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
    co_await awaitSignInStep(signInSteps().getAllContacts, "getAllContacts");
    if (!alive) {
        co_return;
    }
    // Leaves 400 ms between the contacts step and the pinned conversations.
    co_await waitFor(kContactsWaitMs);
    if (!alive) {
        co_return;
    }
    co_await awaitSignInStep(signInSteps().getTopMessageList, "getTopMessageList");
    if (!alive) {
        co_return;
    }
    // Not awaited: the single login step below starts at once, not after the 2000 ms. The callback
    // captures nothing, so the main page opens even if this controller is gone by then.
    uiTimers().start(kMainPageDelayMs, [] {
        if (framework::Navigator* nav = navigator()) {
            nav->replace(QStringLiteral("/pcmain"));
        }
    });
    framework::startTask(awaitSignInStep(signInSteps().singleLoginMessage, "singleLoginMessage"),
                         QStringLiteral("single login notice"));
}

void LoginController::getRegister()
{
    // Opened from a timer callback and not from within the tap. The callback captures nothing of
    // the controller.
    uiTimers().start(0, [] {
        if (framework::Navigator* nav = navigator()) {
            nav->open(QStringLiteral("/register"));
        }
    });
}

void LoginController::chooseMenuLanguage(int index)
{
    // The menu shows the list as it was when it opened; the index is checked against the present
    // list, which may have become shorter.
    if (index < 0 || index >= languages.size()) {
        return;
    }
    // A copy, because the request started below replaces the list the entry comes from.
    const LanguageList entry = languages.at(index);
    const QString key = entry.languageKey.value_or(QString());
    // Without a translation table the choice is ignored, and the selection and saved language stay
    // unchanged.
    if (!hasTranslation(key)) {
        return;
    }
    selectedLanguage.setValue(index);
    const QString code = entry.languageCode.value_or(QStringLiteral("en"));
    const QString country = entry.countryCode.value_or(QStringLiteral("US"));
    saveLanguageSwitch(code, country);
    framework::startTask(getAllSupportLang(key), QStringLiteral("language list"));
    // "ko" and "KR" give "ko_KR"; an entry lacking both gives "en_US".
    currentLanguageKey.setValue(code + QLatin1Char('_') + country);
}

void LoginBinding::dependencies()
{
    // The factory runs when the controller is first asked for. ZavezozorLoginPage removes such a
    // registration and puts in a controller of its own.
    framework::Registry::instance().lazyPut<LoginController>([] { return std::make_unique<LoginController>(); });
}

} // namespace app
