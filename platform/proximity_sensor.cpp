#include "platform/proximity_sensor.h"

namespace platform {

namespace {

class SilentSubscription final : public ProximitySubscription {
};

// A desktop has no proximity sensor: listening is accepted and nothing is ever reported.
class DesktopProximitySource final : public ProximitySource {
public:
    std::unique_ptr<ProximitySubscription> listen(Listener /*listener*/) override
    {
        return std::make_unique<SilentSubscription>();
    }
};

ProximitySource* gInstalledProximity = nullptr;

} // namespace

ProximitySource& proximitySource()
{
    static DesktopProximitySource desktop;
    return gInstalledProximity ? *gInstalledProximity : desktop;
}

void setProximitySource(ProximitySource* source) { gInstalledProximity = source; }

} // namespace platform
