#pragma once

#include "app/service/http/api_response.h"
#include "app/service/http/http_types.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace app {

class FileUploadApi;
class ChatMessage;
using ChatMessagePtr = std::shared_ptr<ChatMessage>;

struct NetworkToolOptions {
    const FileUploadApi* api = nullptr;             // the process-wide sender when null
    std::function<QCoro::Task<>(std::chrono::milliseconds)> wait;                                      // a timer sleep when null
    std::chrono::milliseconds gateInterval{3000};
};

// The chunked upload behind FileManager::uploadFile: a check code per chunk, up to twenty chunk requests
// at a time, and a gate that lets one such upload run at once. Its chunk rule (floor(size / 5 MiB) + 1
// chunks, so an exact multiple ends with an empty chunk) differs from the upload pool's on purpose: the
// service's big-file path expects it.
class NetworkTool final {
public:
    using Json = nlohmann::ordered_json;
    using Wait = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    static constexpr qint64 M = 1048576;
    static constexpr qint64 kChunkSize = 5 * M;
    static constexpr int kWave = 20;

    using Options = NetworkToolOptions;

    static NetworkTool& instance();
    explicit NetworkTool(Options options = {});

    // The final request's envelope; none when a step before it fails (the file, the user id, a chunk).
    // The final request's own failure reaches the caller as an error. onProgress(done, all) follows each
    // finished chunk request.
    QCoro::Task<std::optional<ApiResponse>> uploadBigFile(QString userId, QString channelName, int fileType,
                                                          QString path, QString fileName,
                                                          std::function<void(int done, int all)> onProgress = {});
    // True while the call holding stamp must keep waiting.
    QCoro::Task<bool> checkCurrentLoadingBigResource(QString stamp);

    // One entry per started and unfinished call: a waiting call's stamp; the running one at the head as
    // {"chunk_number": 0, "all": N}. Read by the video send path; emptied at sign-out.
    [[nodiscard]] const Json& loadList() const { return m_loadList; }
    void clearLoadList() { m_loadList = Json::array(); }

    // The server-side copy of a sent message (repository_copy.cpp) and the version check
    // (version_check.cpp); both swallow every failure. Their collaborators are set in version_check.h.
    static QCoro::Task<> asyncMessageSave(ChatMessagePtr message, QString chatChannelName);
    static QCoro::Task<> getAppVersionInfo();

    // The chunk count of a file of size bytes.
    [[nodiscard]] static int chunkCount(qint64 size) { return static_cast<int>(size / kChunkSize) + 1; }

private:
    [[nodiscard]] bool mayRun(const QString& stamp) const;
    void removeEntry(const QString& stamp, bool running);
    QCoro::Task<ApiResponse> sendChunk(int fileType, MultipartForm form) const;

    Options m_options;
    Json m_loadList = Json::array();
};

} // namespace app
