#pragma once

#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace rtc_media {

// The received voice as samples between -1 and 1 (48 kHz, mono, signed 16-bit input).
inline std::vector<double> samplesOf(const QByteArray& pcm)
{
    std::vector<double> samples(static_cast<size_t>(pcm.size()) / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        int16_t value = 0;
        std::memcpy(&value, pcm.constData() + 2 * i, 2);
        samples[i] = value / 32768.0;
    }
    return samples;
}

inline double rmsOf(const std::vector<double>& samples)
{
    double sum = 0;
    for (const double sample : samples) {
        sum += sample * sample;
    }
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// The frequency (in steps of 5 Hz between 50 Hz and 4 kHz) with the most energy in the last second of the
// samples, found by the Goertzel measure at each step.
inline double dominantFrequency(const std::vector<double>& samples, double rate = 48000.0)
{
    const size_t window = std::min<size_t>(samples.size(), static_cast<size_t>(rate));
    const double* data = samples.data() + (samples.size() - window);
    double best = 0;
    double bestPower = -1;
    for (double frequency = 50; frequency <= 4000; frequency += 5) {
        const double coefficient = 2 * std::cos(2 * M_PI * frequency / rate);
        double previous = 0;
        double beforePrevious = 0;
        for (size_t i = 0; i < window; ++i) {
            const double current = data[i] + coefficient * previous - beforePrevious;
            beforePrevious = previous;
            previous = current;
        }
        const double power =
            previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
        if (power > bestPower) {
            bestPower = power;
            best = frequency;
        }
    }
    return best;
}

} // namespace rtc_media
