/*
 * Gathers translation rows into four parallel tables, one per built-in locale, copies them into
 * the framework's translations and picks the start locale. Rows arrive through addRows, and
 * installBuiltInTables hands over copies, so a row added after that call reaches the translations
 * only with another install.
 */
#include "app/core/translation_service.h"

namespace app {

namespace {
// The position is the table's index: addRows lists a row's texts in this same order, so a change
// here needs the same change there.
constexpr const char* kTableKeys[] = {"en_US", "zh_TW", "ru_RU", "vi_VN"};

std::vector<framework::Translations::Table>& tables()
{
    // Built on first use, so it is ready whichever file's static registration runs first.
    static std::vector<framework::Translations::Table> built(4);
    return built;
}

QStringList& repeatedKeyList()
{
    static QStringList repeated;
    return repeated;
}
} // namespace

TextRowsRegistration::TextRowsRegistration(std::initializer_list<TextRow> rows) { TranslationService::addRows(rows); }

void TranslationService::addRows(std::initializer_list<TextRow> rows)
{
    auto& built = tables();
    for (const TextRow& row : rows) {
        const QString key = QString::fromUtf8(row.key);
        // One table answers for all four, because a row goes into each of them.
        if (built[0].contains(key)) {
            repeatedKeyList().append(key);
        }
        const char* texts[] = {row.enUS, row.zhTW, row.ruRU, row.viVN};
        for (size_t i = 0; i < 4; ++i) {
            built[i].insert(key, QString::fromUtf8(texts[i]));
        }
    }
}

QStringList TranslationService::repeatedKeys() { return repeatedKeyList(); }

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
    // Language and country are chosen separately: a stored "ru" with no stored country on a device
    // set to "US" gives "ru_US".
    locale.language = !language.isEmpty() ? language : !lastLanguage.isEmpty() ? lastLanguage : deviceLanguage;
    locale.country = !countryCode.isEmpty()     ? countryCode
                     : !lastCountryCode.isEmpty() ? lastCountryCode
                     : !deviceCountry.isEmpty()   ? deviceCountry
                                                  : QStringLiteral("TW");
    return locale;
}

QString text(const char* key) { return framework::translate(QString::fromLatin1(key)); }

} // namespace app
