#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace app {

// What the senders of videos reach beyond the conversation: the number of large uploads running, the
// connection, the thumbnail maker and the picture cache. The system's parts unless a test installs
// others (an empty entry restores the system's).
struct SendKindServices {
    // Chunked uploads in progress (the network tool's load list).
    std::function<int()> largeUploadsRunning;
    // False while the network monitor reports no connection.
    std::function<bool()> isOnline;
    // The thumbnail of a local video; the empty text for an address, none on failure.
    std::function<QCoro::Task<std::optional<QString>>(QString path)> videoThumbnail;
    // Brings a picture into the image cache once.
    std::function<QCoro::Task<>(QString url)> cacheImage;
};
[[nodiscard]] const SendKindServices& sendKindServices();
void setSendKindServices(SendKindServices services);

// A large video (over Config::largeFileSize) is refused while more than this many chunked uploads run.
inline constexpr int kMaxLargeUploads = 2;

// Whether the whole text stands for one spaces-only input: splitting it at " " gives more parts than it
// has characters.
[[nodiscard]] bool isSpacesOnly(const QString& text);

} // namespace app
