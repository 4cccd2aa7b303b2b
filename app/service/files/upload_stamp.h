#pragma once

#include <QString>

#include <functional>

namespace app {

// Stamps of uploads: decimal milliseconds since the Unix epoch, never equal to the stamp made before in
// this process. The server groups the chunks of one upload by an id made of the stamp, so two uploads
// started in the same millisecond must not share one.
class UploadStamp final {
public:
    using Clock = std::function<qint64()>; // milliseconds since the epoch

    [[nodiscard]] static QString next();
    // Tests pin the clock to make equal readings; null goes back to the wall clock.
    static void setClock(Clock clock);
};

} // namespace app
