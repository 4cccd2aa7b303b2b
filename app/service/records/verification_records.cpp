/*
 * Copies the verification state out of the account's map; without a "user_verification" the result
 * holds JSON null.
 */
#include "app/service/records/verification_records.h"

namespace app {

using Json = nlohmann::ordered_json;

VerifyData VerifyData::fromJson(const Json& map) {
    records::requireMap(map, "VerifyData");
    const Json* verification = records::mapAt(map, "user_verification");
    return VerifyData{verification ? *verification : Json()};
}

} // namespace app
