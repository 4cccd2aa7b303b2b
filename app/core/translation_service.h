#pragma once

#include "framework/translations.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <vector>

namespace app {

// One translation key with its text in each built-in table. Every subsystem keeps its own rows in a file
// of its folder and adds them with TranslationService::addRows, so no key exists in only some tables.
struct TextRow {
    const char* key;
    const char* enUS;
    const char* zhTW;
    const char* ruRU;
    const char* viVN;
};

// A static of this type adds its rows to the built-in tables before the app's entry point runs.
struct TextRowsRegistration {
    TextRowsRegistration(std::initializer_list<TextRow> rows);
};

// The built-in tables "en_US", "zh_TW", "ru_RU" and "vi_VN" (there is no "zh_CN": simplified-Chinese
// users get "zh_TW" through the language-prefix lookup), and the choice of the start locale.
class TranslationService final {
public:
    static void addRows(std::initializer_list<TextRow> rows);
    // Keys that were added more than once: each key has one owner, or the static initialisation order
    // would decide which text shows.
    static QStringList repeatedKeys();
    // The four built-in tables, in their order.
    static std::vector<std::pair<QString, framework::Translations::Table>> keys();
    // Adds the built-in tables to the translations, each replacing a table of the same key.
    static void installBuiltInTables(framework::Translations& translations = framework::Translations::instance());
};

// The text of one of the code's own translation keys in the current language.
QString text(const char* key);

struct StartLocale {
    QString language;
    QString country;
    QString name() const { return language + QLatin1Char('_') + country; }
};

// The stored language, else the last one, else the device's; the same for the country, with "TW" when the
// device locale names none.
StartLocale chooseStartLocale(const QString& language, const QString& lastLanguage, const QString& countryCode,
                              const QString& lastCountryCode, const QString& deviceLanguage,
                              const QString& deviceCountry);
} // namespace app
