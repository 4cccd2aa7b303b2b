/*
 * Connects the stored language choice with the locale the translations use at run time. At start
 * the device locale is reduced to a language and a country code, weighed against the stored ones,
 * and the result is set on the Translations singleton. A switch runs from a numbered option to a
 * language and country pair, which is stored in UserData and then made current. The server key and
 * the check mark are read back from Translations, not from the store.
 */
#include "app/service/language_preferences.h"

#include "app/service/user_data.h"

#include <QHash>

namespace app {

// Gathers the inputs only: four stored values and the device's two codes go to the six-argument
// overload, which makes the choice. A device locale with a language but no territory passes an
// empty country, not "US".
StartLocale chooseStartLocale(const QLocale& device)
{
    const UserData& user = UserData::instance();
    // The C locale (a session without LANG) names no language: it reads as English in the US.
    const bool plain = device.language() == QLocale::C || device.language() == QLocale::AnyLanguage;
    const QString deviceLanguage = plain ? QStringLiteral("en") : QLocale::languageToCode(device.language());
    const QString deviceCountry = plain ? QStringLiteral("US")
                                  : device.territory() == QLocale::AnyTerritory
                                      ? QString()
                                      : QLocale::territoryToCode(device.territory());
    return chooseStartLocale(user.language(), user.lastLanguage(), user.countryCode(), user.lastCountryCode(),
                             deviceLanguage, deviceCountry);
}

StartLocale applyStartLocale(const QLocale& device)
{
    const StartLocale locale = chooseStartLocale(device);
    framework::Translations::instance().setLocale(locale.language, locale.country);
    return locale;
}

// Sets the current and the last values alike, so the pair chooseStartLocale reads as the last one
// is also the pair just chosen.
void saveLanguageSwitch(const QString& language, const QString& country)
{
    UserData& user = UserData::instance();
    user.setLanguage(language);
    user.setLastLanguage(language);
    user.setCountryCode(country);
    user.setLastCountryCode(country);
    framework::Translations::instance().setLocale(language, country);
}

QString localeKeyFor(const QString& language)
{
    // Replaced before the lookup, so an empty language gives "en_US" and not "_US".
    const QString code = language.isEmpty() ? QStringLiteral("en") : language;
    static const QHash<QString, QString> countries{{QStringLiteral("zh"), QStringLiteral("TW")},
                                                   {QStringLiteral("ru"), QStringLiteral("RU")},
                                                   {QStringLiteral("vi"), QStringLiteral("VN")},
                                                   {QStringLiteral("ko"), QStringLiteral("KR")}};
    return code + QLatin1Char('_') + countries.value(code, QStringLiteral("US"));
}

QString currentLocaleKey() { return localeKeyFor(framework::Translations::instance().language()); }

} // namespace app

namespace app {

// Option 1 has no case of its own: it takes the default branch together with unknown numbers.
LanguageOption languageOption(int option)
{
    switch (option) {
    case 0:
        return {QStringLiteral("settingLanguageChinese"), QStringLiteral("zh"), QStringLiteral("CN")};
    case 2:
        return {QStringLiteral("settingLanguageChineseTW"), QStringLiteral("zh"), QStringLiteral("TW")};
    case 3:
        return {QStringLiteral("settingLanguageRU"), QStringLiteral("ru"), QStringLiteral("RU")};
    case 4:
        return {QStringLiteral("settingLanguageVI"), QStringLiteral("vi"), QStringLiteral("VN")};
    case 5:
        return {QStringLiteral("settingLanguageKO"), QStringLiteral("ko"), QStringLiteral("KR")};
    default:
        return {QStringLiteral("settingLanguageEnglish"), QStringLiteral("en"), QStringLiteral("US")};
    }
}

QString currentText(int option) { return framework::translate(languageOption(option).labelKey); }

// Compares the whole pair, so zh_CN and zh_TW are told apart here although localeKeyFor gives
// "zh_TW" for both. Each half is filled in by itself: "ko" without a country becomes "ko_US" and
// matches no option.
bool isCheck(int option)
{
    const framework::Translations& translations = framework::Translations::instance();
    QString language = translations.language();
    QString country = translations.country();
    if (language.isEmpty()) {
        language = QStringLiteral("en");
    }
    if (country.isEmpty()) {
        country = QStringLiteral("US");
    }
    const LanguageOption wanted = languageOption(option);
    return language + QLatin1Char('_') + country == wanted.language + QLatin1Char('_') + wanted.country;
}

void chooseLanguage(int option)
{
    const LanguageOption chosen = languageOption(option);
    saveLanguageSwitch(chosen.language, chosen.country);
}

} // namespace app
