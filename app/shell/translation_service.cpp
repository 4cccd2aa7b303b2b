/*
 * Collects the app's translated texts into four tables, one per locale, and picks the language and
 * country the app starts with. Rows arrive through TextRowsRegistration objects, so tables() must
 * have its rows before installBuiltInTables copies them into the framework. The start locale is
 * worked out from the saved user data and the device, while saveLanguageSwitch writes the values
 * that the next start reads.
 */
#include "app/shell/translation_service.h"

#include "app/service/user_data.h"

namespace app {

namespace {
// The order must match the texts array in addRows, since both are read by the same index.
constexpr const char* kTableKeys[] = {"en_US", "zh_TW", "ru_RU", "vi_VN"};

std::vector<framework::Translations::Table>& tables()
{
    // A function-local static exists as soon as the first registration asks for it, whatever order
    // the files are initialized in.
    static std::vector<framework::Translations::Table> built(4);
    return built;
}
} // namespace

TextRowsRegistration::TextRowsRegistration(std::initializer_list<TextRow> rows) { TranslationService::addRows(rows); }

void TranslationService::addRows(std::initializer_list<TextRow> rows)
{
    auto& built = tables();
    for (const TextRow& row : rows) {
        const QString key = QString::fromUtf8(row.key);
        const char* texts[] = {row.enUS, row.zhTW, row.ruRU, row.viVN};
        for (size_t i = 0; i < 4; ++i) {
            built[i].insert(key, QString::fromUtf8(texts[i]));
        }
    }
}

std::vector<std::pair<QString, framework::Translations::Table>> TranslationService::keys()
{
    std::vector<std::pair<QString, framework::Translations::Table>> result;
    for (size_t i = 0; i < 4; ++i) {
        result.emplace_back(QString::fromLatin1(kTableKeys[i]), tables()[i]);
    }
    return result;
}

void TranslationService::installBuiltInTables(framework::Translations& translations)
{
    translations.addTables(keys());
}

StartLocale chooseStartLocale(const QString& language, const QString& lastLanguage, const QString& countryCode,
                              const QString& lastCountryCode, const QString& deviceLanguage,
                              const QString& deviceCountry)
{
    StartLocale locale;
    // Language and country fall back separately: no language, last language "zh" and device "en"
    // give "zh", while three empty countries give "TW".
    locale.language = !language.isEmpty() ? language : !lastLanguage.isEmpty() ? lastLanguage : deviceLanguage;
    locale.country = !countryCode.isEmpty()     ? countryCode
                     : !lastCountryCode.isEmpty() ? lastCountryCode
                     : !deviceCountry.isEmpty()   ? deviceCountry
                                                  : QStringLiteral("TW");
    return locale;
}

StartLocale chooseStartLocale(const QLocale& device)
{
    const UserData& user = UserData::instance();
    const QString deviceLanguage = QLocale::languageToCode(device.language());
    // An unknown territory is passed on as empty, so the choice falls through to the default
    // country.
    const QString deviceCountry =
        device.territory() == QLocale::AnyTerritory ? QString() : QLocale::territoryToCode(device.territory());
    return chooseStartLocale(user.language(), user.lastLanguage(), user.countryCode(), user.lastCountryCode(),
                             deviceLanguage, deviceCountry);
}

StartLocale applyStartLocale(const QLocale& device)
{
    const StartLocale locale = chooseStartLocale(device);
    framework::Translations::instance().setLocale(locale.language, locale.country);
    return locale;
}

void saveLanguageSwitch(const QString& language, const QString& country)
{
    UserData& user = UserData::instance();
    user.setLanguage(language);
    // The last values are stored too, so a later start still finds them if the current ones are
    // empty.
    user.setLastLanguage(language);
    user.setCountryCode(country);
    user.setLastCountryCode(country);
    framework::Translations::instance().setLocale(language, country);
}

} // namespace app
