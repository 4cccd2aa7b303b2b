#include "app/service/language_preferences.h"

#include "app/service/user_data.h"

namespace app {

StartLocale chooseStartLocale(const QLocale& device)
{
    const UserData& user = UserData::instance();
    const QString deviceLanguage = QLocale::languageToCode(device.language());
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
    user.setLastLanguage(language);
    user.setCountryCode(country);
    user.setLastCountryCode(country);
    framework::Translations::instance().setLocale(language, country);
}

} // namespace app
