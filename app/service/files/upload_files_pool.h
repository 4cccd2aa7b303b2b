#pragma once

#include "app/service/files/up_file_data.h"
#include "app/service/http/api_response.h"
#include "app/service/http/http_types.h"
#include "app/service/records/chat_message.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace app {

class FileUploadApi;

using UploadedCallback = std::function<void(const QString& channelName, const ChatMessagePtr& message,
                                            const UpFileData& result, const nlohmann::ordered_json& extras)>;

// One queued attachment upload.
struct UploadFileData {
    QString channelName;
    int fileType = 3;
    QString path;
    QString fileName; // the message's "fileName", else the path's last segment
    ChatMessagePtr message;
    nlohmann::ordered_json extras = nlohmann::ordered_json::object();
    QString stamp;
    UploadedCallback onUploaded;

    // stamp + "." + the text after the last "." of the message's "fileName" (the whole name without a dot).
    [[nodiscard]] QString fileId() const;
};

// One chunk request: its text fields in order and the chunk's bytes.
struct UploadFormData {
    std::vector<std::pair<QString, QString>> fields;
    QByteArray file;
};

// The chunks of the current upload in batches of two. No empty chunk: an empty file has none, and a size
// that is a multiple of 5 MiB ends with a full one.
struct UploadFileList {
    static constexpr int kBatchWidth = 2;

    UploadFileData data;
    std::vector<std::vector<UploadFormData>> batches;
    qint64 fileSize = 0;
    int chunkCount = 0;

    // Reads the whole file; throws when it cannot be read. storedUserId is the "userId" preference as text.
    [[nodiscard]] static UploadFileList build(UploadFileData data, const QString& storedUserId);
};

struct UploadFilesPoolOptions {
    const FileUploadApi* api = nullptr;  // the process-wide sender when null
    std::function<QString()> userId;     // the session's "userId" when null
    std::function<void(const QString&)> appLog;                      // the application log when null
};

// The process-wide queue of chunked attachment uploads: one file at a time, two chunk requests at a time,
// progress on the message, the result (UpFileData::error() on failure) to the item's callback, which runs
// before the next item starts.
class UploadFilesPool final {
public:
    using LogSink = std::function<void(const QString&)>;

    using Options = UploadFilesPoolOptions;

    static UploadFilesPool& instance();
    explicit UploadFilesPool(Options options = {});
    UploadFilesPool(const UploadFilesPool&) = delete;
    UploadFilesPool& operator=(const UploadFilesPool&) = delete;

    // Completes once the item is queued; the result arrives through onUploaded.
    QCoro::Task<> putUploadFiles(QString channelName, int fileType, ChatMessagePtr message,
                                 nlohmann::ordered_json extras, UploadedCallback onUploaded);
    // Starts the next upload when idle.
    void accessDataService();

    [[nodiscard]] bool isUploading() const { return m_busy; }
    [[nodiscard]] std::size_t queuedCount() const { return m_queue.size(); }

private:
    QCoro::Task<> upload(UploadFileData item);
    QCoro::Task<> uploadBatches();
    QCoro::Task<ApiResponse> sendChunk(UploadFormData chunk, std::size_t index);
    [[nodiscard]] qint64 userIdValue() const;

    Options m_options;
    std::deque<UploadFileData> m_queue;
    std::optional<UploadFileList> m_current;
    bool m_busy = false;
    std::vector<qint64> m_sent; // latest bytes sent per chunk of the current upload
};

// The message's file to upload (ChatMessage::resolveFilePath): a local path is honoured only for the user's
// own messages.
[[nodiscard]] QString messageFilePath(ChatMessage& message);

} // namespace app
