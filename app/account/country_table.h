#pragma once

#include <QList>
#include <QString>

namespace app {

// One row of the country table: the name in the country's own language, the two-letter ISO 3166-1 code,
// the dial code with its leading "+" ("+55") and the flag picture's file (empty when none is installed).
struct CountryCode {
    QString name;
    QString code;
    QString dialCode;
    QString flagPath;

    bool operator==(const CountryCode&) const = default;
};

// The whole table, read once per process from the system's data: the regions and their dial codes from
// libphonenumber (through app_phone, phone_library.h), the native names from Qt's locale data (the
// iso-codes English names where Qt has none), the flags from the iso-flags package. Ordered by dial code, the main region of a shared code first, then
// by ISO code, so a code's first entry is always the same one.
[[nodiscard]] const QList<CountryCode>& countryTable();

} // namespace app
