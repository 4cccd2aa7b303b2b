#pragma once

#include <chrono>

namespace realtime {

// Exponential back-off for the client's own requests (above all the subscribe loop): try n waits
// min(base * 2^(n-1), maxDelay) plus up to jitter, never more than maxDelay in all; after maxRetries
// failed retries in a row the request gives up.
struct RetryPolicy {
    int maxRetries = 5;
    std::chrono::milliseconds baseDelay{2000};
    std::chrono::milliseconds maxDelay{20000};
    std::chrono::milliseconds maxJitter{1000};

    // retry counts from 1; jitterFraction in [0, 1).
    [[nodiscard]] std::chrono::milliseconds delayFor(int retry, double jitterFraction) const;
    // A server-given wait (429 "Retry-After") replaces the computed one, within maxDelay.
    [[nodiscard]] std::chrono::milliseconds clamp(std::chrono::milliseconds wanted) const;
};

} // namespace realtime
