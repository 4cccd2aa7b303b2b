#pragma once

#include "app/core/translation_service.h"

#include <QLocale>
#include <QString>

namespace app {

// The start locale chosen from the preferences store and the system locale.
StartLocale chooseStartLocale(const QLocale& device = QLocale::system());
// Chooses the start locale and makes it the translations' current (and fallback) locale.
StartLocale applyStartLocale(const QLocale& device = QLocale::system());

// The language switch: stores the language under "language" and "last_language" and the country under
// "country_code" and "last_country_code", then switches the app's locale.
void saveLanguageSwitch(const QString& language, const QString& country);

// The locale key the language pages ask the server with and match its list against: the language code
// ("en" when there is none), "_", then "TW" for "zh", "RU" for "ru", "VN" for "vi", "KR" for "ko" and "US"
// for any other language. So every Chinese locale gives "zh_TW" and French gives "fr_US".
[[nodiscard]] QString localeKeyFor(const QString& language);
// That key for the app's current locale.
[[nodiscard]] QString currentLocaleKey();

} // namespace app

namespace app {

// The language options of the language pages: 0 zh_CN, 1 en_US, 2 zh_TW, 3 ru_RU, 4 vi_VN, 5 ko_KR, any
// other en_US; each with its label key.
struct LanguageOption {
    QString labelKey;
    QString language;
    QString country;
};
[[nodiscard]] LanguageOption languageOption(int option);
// The translated label of the option.
[[nodiscard]] QString currentText(int option);
// Whether the app's locale (a missing one, or part, counting as en and US) is the option's.
[[nodiscard]] bool isCheck(int option);
// Stores and applies the option's locale.
void chooseLanguage(int option);

} // namespace app
