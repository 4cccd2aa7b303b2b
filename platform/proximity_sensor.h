#pragma once

#include <functional>
#include <memory>

namespace platform {

// A listener's hold on the proximity sensor; destroying it stops the readings.
class ProximitySubscription {
public:
    virtual ~ProximitySubscription() = default;
};

// The device's proximity sensor: each reading is 1 when something is near, any other value otherwise.
// Desktops have no such sensor, so the platform's source never reports anything; tests install their own.
class ProximitySource {
public:
    using Listener = std::function<void(int value)>;

    virtual ~ProximitySource() = default;
    // Calls listener with every reading on the UI event loop until the subscription is destroyed.
    [[nodiscard]] virtual std::unique_ptr<ProximitySubscription> listen(Listener listener) = 0;
};

// The installed source: the platform's (silent on the desktop) unless a test installed another.
ProximitySource& proximitySource();
// Installs a source (null restores the platform's). The caller keeps ownership.
void setProximitySource(ProximitySource* source);

} // namespace platform
