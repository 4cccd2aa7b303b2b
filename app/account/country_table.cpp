#include "app/account/country_table.h"

#include "app/account/phone_library.h"
#include "app/core/app_libraries.h"
#include "app/service/json_readers.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <algorithm>

namespace app {

namespace {

constexpr char kFlagFolder[] = "/usr/share/iso-flags-png-320x240/";
constexpr char kIsoCodesFile[] = "/usr/share/iso-codes/json/iso_3166-1.json";

// The English names of iso-codes by two-letter code.
QHash<QString, QString> isoCodesNames()
{
    QHash<QString, QString> names;
    QFile file(QString::fromLatin1(kIsoCodesFile));
    if (!file.open(QIODevice::ReadOnly)) {
        return names;
    }
    const auto table = nlohmann::ordered_json::parse(file.readAll().toStdString(), nullptr, false);
    const auto entries = table.find("3166-1");
    if (entries == table.end() || !entries->is_array()) {
        return names;
    }
    for (const auto& row : *entries) {
        if (row.is_object()) {
            names.insert(jsonTextAt(row, "alpha_2").value_or(QString()),
                         jsonTextAt(row, "name").value_or(QString()));
        }
    }
    return names;
}

QString nativeName(const QString& iso2, const QHash<QString, QString>& fallback)
{
    // Qt's lookup by territory alone takes the first language of its data for a few territories (Cornish for
    // the United Kingdom, Cherokee for the United States, Atsam for Nigeria): those name the language most
    // of their people read.
    static const QHash<QString, QLocale::Language> kMainLanguage{
        {QStringLiteral("GB"), QLocale::English}, {QStringLiteral("US"), QLocale::English},
        {QStringLiteral("NG"), QLocale::English}, {QStringLiteral("ZM"), QLocale::English}};
    const QLocale::Territory territory = QLocale::codeToTerritory(iso2);
    if (territory != QLocale::AnyTerritory) {
        const QLocale locale(kMainLanguage.value(iso2, QLocale::AnyLanguage), territory);
        if (locale.territory() == territory) {
            if (const QString name = locale.nativeTerritoryName(); !name.isEmpty()) {
                return name;
            }
        }
    }
    return fallback.value(iso2, iso2);
}

QList<CountryCode> readTable()
{
    const auto* phone = AppLibraries::table<PhoneLibraryTable>(QString::fromLatin1(kPhoneLibraryName),
                                                               kPhoneLibraryEntry);
    if (!phone) {
        return {};
    }
    const QHash<QString, QString> fallback = isoCodesNames();

    struct Row {
        int dial;
        bool main;
        CountryCode entry;
    };
    std::vector<Row> rows;
    for (const PhoneRegion& region : phone->regions()) {
        CountryCode entry;
        entry.name = nativeName(region.code, fallback);
        entry.code = region.code;
        entry.dialCode = QLatin1Char('+') + QString::number(region.dialCode);
        const QString flag = QString::fromLatin1(kFlagFolder) + region.code.toLower() + QStringLiteral(".png");
        entry.flagPath = QFileInfo::exists(flag) ? flag : QString();
        rows.push_back({region.dialCode, region.mainOfDialCode, std::move(entry)});
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.dial != b.dial) {
            return a.dial < b.dial;
        }
        if (a.main != b.main) {
            return a.main;
        }
        return a.entry.code < b.entry.code;
    });
    QList<CountryCode> table;
    table.reserve(static_cast<qsizetype>(rows.size()));
    for (Row& row : rows) {
        table.append(std::move(row.entry));
    }
    return table;
}

} // namespace

const QList<CountryCode>& countryTable()
{
    static const QList<CountryCode> table = readTable();
    return table;
}

} // namespace app
