#pragma once

#include <QList>
#include <QString>

namespace app {

// The regions and dial codes of libphonenumber (with protobuf and absl) are read by a library of its own,
// "app_phone", beside the app code: it is loaded with the first look-up of the country table.
struct PhoneRegion {
    QString code; // two-letter ISO 3166-1
    int dialCode = 0;
    bool mainOfDialCode = false; // the region libphonenumber names first for its dial code
};

struct PhoneLibraryTable {
    // Every region with a dial code, in ISO code order.
    QList<PhoneRegion> (*regions)();
};

inline constexpr char kPhoneLibraryName[] = "app_phone";
inline constexpr char kPhoneLibraryEntry[] = "murvelPhoneLibrary";

} // namespace app
