#include "realtime/retry_policy.h"

#include <algorithm>

namespace realtime {

std::chrono::milliseconds RetryPolicy::delayFor(int retry, double jitterFraction) const
{
    const int exponent = std::clamp(retry - 1, 0, 30);
    const long long base = baseDelay.count();
    const long long cap = maxDelay.count();
    long long delay = base;
    for (int step = 0; step < exponent && delay < cap; ++step) {
        delay *= 2;
    }
    delay = std::min(delay, cap);
    const auto jitter = static_cast<long long>(std::clamp(jitterFraction, 0.0, 1.0) * double(maxJitter.count()));
    return std::chrono::milliseconds(std::min(delay + jitter, cap));
}

std::chrono::milliseconds RetryPolicy::clamp(std::chrono::milliseconds wanted) const
{
    return std::clamp(wanted, std::chrono::milliseconds(0), maxDelay);
}

} // namespace realtime
