// The library "app_phone": the regions and dial codes of libphonenumber, loaded with the first look-up.
#include "app/account/phone_library.h"

#include <phonenumbers/phonenumberutil.h>

#include <set>
#include <string>

namespace {

QList<app::PhoneRegion> regions()
{
    using i18n::phonenumbers::PhoneNumberUtil;
    const PhoneNumberUtil* util = PhoneNumberUtil::GetInstance();
    std::set<std::string> supported;
    util->GetSupportedRegions(&supported);
    QList<app::PhoneRegion> found;
    for (const std::string& region : supported) {
        const int dial = util->GetCountryCodeForRegion(region);
        if (dial <= 0) {
            continue;
        }
        std::string mainRegion;
        util->GetRegionCodeForCountryCode(dial, &mainRegion);
        found.append({QString::fromStdString(region), dial, mainRegion == region});
    }
    return found;
}

const app::PhoneLibraryTable kPhoneTable{regions};

} // namespace

extern "C" Q_DECL_EXPORT const app::PhoneLibraryTable* murvelPhoneLibrary() {
    return &kPhoneTable;
}
