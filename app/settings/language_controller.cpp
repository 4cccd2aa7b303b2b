#include "app/settings/language_controller.h"

#include "app/core/file_utils.h"
#include "app/core/im_event_bus.h"
#include "app/messaging/messaging_events.h"
#include "app/service/http/repository_impl.h"
#include "app/service/language_preferences.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

namespace app {

namespace {
QSet<QString> tablesNow()
{
    const QStringList keys = framework::Translations::instance().tableKeys();
    return QSet<QString>(keys.begin(), keys.end());
}
} // namespace

LanguageController::LanguageController()
    : m_tables(tablesNow())
{
}

LanguageController::LanguageController(RepositoryImpl& repository)
    : BaseController(repository)
    , m_tables(tablesNow())
{
}

void LanguageController::onInit()
{
    BaseController::onInit();
    framework::startTask(getAllSupportLang(), QStringLiteral("language list"));
}

void LanguageController::onReady()
{
    BaseController::onReady();
    currentLocaleKey.setValue(app::currentLocaleKey());
}

QCoro::Task<> LanguageController::getAllSupportLang(std::optional<QString> currentLang)
{
    const framework::LifeGuard alive = guard();
    const QString key = currentLang.value_or(app::currentLocaleKey());
    auto request = repository().getSupportLanguages(key);
    auto call = callDataService<ApiResponse>(std::move(request), {});
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (alive && reply) {
        takeReply(*reply);
    }
}

void LanguageController::takeReply(const ApiResponse& reply)
{
    const Language language = Language::fromJson(reply.data);
    if (!language.languageList) {
        // Nothing to show: the page keeps what it has, and only the log hears of it.
        FileUtils::writeToLogFile(QStringLiteral("language list: the reply holds no language_list"));
        return;
    }
    const QList<LanguageList>& list = *language.languageList;
    languages.assign(list);
    isLoaded.setValue(!list.isEmpty());
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).languageKey.value_or(QString()) != currentLocaleKey.value()) {
            continue;
        }
        selectedIndex.setValue(static_cast<int>(i));
        const QString label = list.at(i).languageLabel.value_or(QString());
        if (!label.isEmpty()) {
            PreferencesStore::instance().setString(QString::fromLatin1(prefs::kCountryLabel), label);
            IMEventBus::instance().fire(ChangeLanguageEvent{});
        }
        return;
    }
}

void LanguageController::chooseServerLanguage(int index)
{
    if (index < 0 || index >= languages.size()) {
        return;
    }
    const LanguageList entry = languages.at(index);
    const QString key = entry.languageKey.value_or(QString());
    if (!hasTable(key)) {
        return;
    }
    selectedIndex.setValue(index);
    const QString code = entry.languageCode.value_or(QStringLiteral("en"));
    const QString country = entry.countryCode.value_or(QStringLiteral("US"));
    saveLanguageSwitch(code, country);
    framework::startTask(getAllSupportLang(key), QStringLiteral("language list"));
    // Before the reply: it is matched against the new key.
    currentLocaleKey.setValue(code + QLatin1Char('_') + country);
}

QString LanguageController::rowLabel(const LanguageList& entry, bool newerLayout)
{
    const QString label = entry.languageLabel.value_or(QString());
    return newerLayout && label == QLatin1String("Traditional Chinese") ? QStringLiteral("Chinese") : label;
}

void LanguageBinding::dependencies()
{
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<LanguageController>()) {
        registry.lazyPut<LanguageController>([] { return std::make_unique<LanguageController>(); });
    }
}

} // namespace app
