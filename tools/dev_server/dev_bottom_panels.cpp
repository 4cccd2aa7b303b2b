// What the conversation's tools panel needs of the login: with MURVEL_DEV_OPEN_WALLET=1 in the environment of
// the server and of the profile helper, the signed-in account may send videos and use the wallet, so the
// panel shows its video, request and transfer cells. The saved phrases are dev_phrases.cpp's; the maintenance
// state is answered by dev_world.cpp and, with --maintenance-hours, by run_settings.cpp.
#include "tools/dev_server/dev_world.h"

namespace devserver {

void DevWorld::applyOpenSwitches(Json& record) {
    if (qEnvironmentVariable("MURVEL_DEV_OPEN_WALLET") != QLatin1String("1")) {
        return;
    }
    record["open_video"] = "2";
    record["open_wallet"] = "2";
    record["user_type"] = 2;
}

} // namespace devserver
