#pragma once

#include <chrono>
#include <functional>

namespace app {

// The process-wide click throttle. Each caller is known by an identity of its own (a button passes
// itself), so two buttons never block each other.
//
// throttle() runs callback at once unless key acted within the last interval; the interval counts from
// the accepted call and dropped calls do not extend it. Answers whether the callback ran.
bool throttle(std::chrono::milliseconds interval, const void* key, const std::function<void()>& callback);
// Forgets key at once, so its next call acts.
void clearThrottle(const void* key);
[[nodiscard]] bool isThrottled(const void* key);

inline constexpr std::chrono::milliseconds kThrottleInterval{300};

} // namespace app
