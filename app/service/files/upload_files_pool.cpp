/*
 * Uploads attachments in chunks, one file after another. putUploadFiles() queues an item and
 * accessDataService() starts it when m_busy is clear; upload() then cuts the file up, sends the
 * batches and a closing request whose reply holds the result, calls the item's callback and starts
 * the next item. m_current and m_sent belong to the running upload, and m_busy keeps a second one
 * from touching them. There is no lock, so all of it has to run on one thread.
 */
#include "app/service/files/upload_files_pool.h"

#include "app/core/file_utils.h"
#include "app/service/files/file_store.h"
#include "app/service/files/file_upload_api.h"
#include "app/service/files/network_tool.h"
#include "app/service/files/upload_stamp.h"
#include "app/service/http/app_exception.h"
#include "app/service/http/http_session.h"
#include "framework/task.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <numeric>

namespace app {

namespace {
using Json = nlohmann::ordered_json;

// A value of another type, such as a number, counts as missing instead of making get() throw.
QString stringOrEmpty(const Json& map, const char* key)
{
    if (!map.is_object()) {
        return {};
    }
    const auto found = map.find(key);
    return found != map.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// Rethrows the stored error to sort it by type, so that a BaseException keeps its kind in the
// text, as "kind: message".
QString uploadFailureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(std::move(error));
    } catch (const BaseException& failure) {
        return failure.kind() + QStringLiteral(": ") + failure.message();
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
} // namespace

QString messageFilePath(ChatMessage& message)
{
    return message.map ? message.resolveFilePath() : QString();
}

// With stamp 1700000000000 the name "a.b.png" gives "1700000000000.png" and "README" gives
// "1700000000000.README". Without a message name the id ends in the dot.
QString UploadFileData::fileId() const
{
    const QString name = message && message->map ? stringOrEmpty(*message->map, "fileName") : QString();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return stamp + QLatin1Char('.') + (dot < 0 ? name : name.mid(dot + 1));
}

UploadFileList UploadFileList::build(UploadFileData data, const QString& storedUserId)
{
    QFile file(data.path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read the file to upload: " + data.path.toStdString());
    }
    const QByteArray bytes = file.readAll();
    UploadFileList list;
    list.fileSize = bytes.size();
    // The closing request builds this id again from m_current, so the stamp and the message's name
    // have to stay unchanged until then, or the two ids would differ.
    const QString fileId = data.fileId();
    std::vector<UploadFormData> batch;
    // With chunks of 5 MiB a 12 MiB file gives k = 0, 1, 2 with 5, 5 and 2 MiB, in batches {0, 1}
    // and {2}. At 10 MiB the test for k = 2 fails (10 < 10), so no empty third chunk follows.
    for (qint64 k = 0; k * NetworkTool::kChunkSize < list.fileSize; ++k) {
        UploadFormData chunk;
        chunk.fields = {{QStringLiteral("userId"), storedUserId},
                        {QStringLiteral("channelName"), data.channelName},
                        {QStringLiteral("fileType"), QString::number(data.fileType)},
                        {QStringLiteral("chunk_number"), QString::number(k)},
                        {QStringLiteral("file_id"), fileId}};
        chunk.file = bytes.mid(k * NetworkTool::kChunkSize, NetworkTool::kChunkSize);
        batch.push_back(std::move(chunk));
        ++list.chunkCount;
        if (static_cast<int>(batch.size()) == kBatchWidth) {
            list.batches.push_back(std::move(batch));
            // A moved-from vector has no promised content; clear() makes it surely empty for the
            // next batch.
            batch.clear();
        }
    }
    if (!batch.empty()) {
        list.batches.push_back(std::move(batch));
    }
    list.data = std::move(data);
    return list;
}

UploadFilesPool& UploadFilesPool::instance()
{
    static UploadFilesPool pool;
    return pool;
}

UploadFilesPool::UploadFilesPool(Options options)
    : m_options(std::move(options))
{
    if (!m_options.api) {
        m_options.api = &FileUploadApi::instance();
    }
    if (!m_options.userId) {
        m_options.userId = [] { return httpSession().userId(); };
    }
    if (!m_options.appLog) {
        m_options.appLog = [](const QString& text) { FileUtils::writeToLogFile(text); };
    }
}

QCoro::Task<> UploadFilesPool::putUploadFiles(QString channelName, int fileType, ChatMessagePtr message,
                                              nlohmann::ordered_json extras, UploadedCallback onUploaded)
{
    UploadFileData item;
    item.channelName = std::move(channelName);
    item.fileType = fileType;
    // The path and the name are read here because message is moved into the item further down.
    item.path = message ? messageFilePath(*message) : QString();
    const QString wireName = message && message->map ? stringOrEmpty(*message->map, "fileName") : QString();
    item.fileName = wireName.isEmpty() ? FileStore::getFileName(item.path) : wireName;
    item.message = std::move(message);
    item.extras = std::move(extras);
    // Drawn once per item, so its chunks and its closing request share one stamp.
    item.stamp = UploadStamp::next();
    item.onUploaded = std::move(onUploaded);
    m_queue.push_back(std::move(item));
    // A QCoro task runs at once up to its first suspension. When the pool is idle the file is
    // therefore read inside this call, and if that fails onUploaded has already run when this
    // returns.
    accessDataService();
    co_return;
}

void UploadFilesPool::accessDataService()
{
    // Tested and set in one step, so two files never run at once.
    if (m_busy || m_queue.empty()) {
        return;
    }
    m_busy = true;
    UploadFileData item = std::move(m_queue.front());
    m_queue.pop_front();
    framework::startTask(upload(std::move(item)), QStringLiteral("UploadFilesPool"));
}

// The closing request sends the id as a number: "42" gives 42, and text that is no number gives 0.
// The chunks send the text as it is stored.
qint64 UploadFilesPool::userIdValue() const
{
    bool ok = false;
    const qint64 value = m_options.userId().toLongLong(&ok);
    return ok ? value : 0;
}

QCoro::Task<ApiResponse> UploadFilesPool::sendChunk(UploadFormData chunk, std::size_t index)
{
    const UploadFileList& list = *m_current;
    MultipartForm form;
    form.fields = std::move(chunk.fields);
    form.files.push_back(MultipartForm::File{QStringLiteral("file"), list.data.fileName, {}, std::move(chunk.file), {}});
    const int fileType = list.data.fileType;
    const qint64 size = list.fileSize;
    ChatMessagePtr message = list.data.message;
    auto progress = [this, index, size, message](qint64 sent, qint64 total) {
        // Qt closes every request with a (0, 0) report; it carries no count and must not undo the others.
        if (total <= 0) {
            return;
        }
        // Each chunk overwrites its own slot with its running total, so the sum counts no byte
        // twice. The index test drops a report that comes after m_sent was cleared.
        if (index < m_sent.size()) {
            m_sent[index] = sent;
        }
        if (message && size > 0) {
            const qint64 sum = std::accumulate(m_sent.begin(), m_sent.end(), qint64{0});
            // The sent count can include the form's own text besides the file bytes, so the sum
            // may pass size; the cap holds progress at 1.0.
            message->setSendProgress(std::min(1.0, static_cast<double>(sum) / static_cast<double>(size)));
        }
    };
    co_return co_await m_options.api->uploadBigFile(fileType, std::move(form), progress);
}

QCoro::Task<> UploadFilesPool::uploadBatches()
{
    // One zeroed slot per chunk has to exist before the first request starts, since the progress
    // reports index into it.
    m_sent.assign(static_cast<std::size_t>(m_current->chunkCount), 0);
    std::size_t index = 0;
    for (auto& batch : m_current->batches) {
        std::vector<QCoro::Task<ApiResponse>> requests;
        for (auto& chunk : batch) {
            // The bytes move into the request; the list keeps only what the progress needs.
            requests.push_back(sendChunk(std::move(chunk), index++));
        }
        std::exception_ptr failure;
        // The requests already run side by side, as each sendChunk() call started its own; this
        // loop collects them. It awaits the rest even after a failure, so no chunk of the batch is
        // still running when the upload ends. The first error is passed on, and later batches are
        // not sent.
        for (auto& request : requests) {
            try {
                co_await request;
            } catch (...) {
                if (!failure) {
                    failure = std::current_exception();
                }
            }
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

QCoro::Task<> UploadFilesPool::upload(UploadFileData item)
{
    // Copied out before item is moved into build(): if the file cannot be read, the item is lost
    // with the exception, but the callback still needs these values.
    const UploadedCallback onUploaded = item.onUploaded;
    const QString channelName = item.channelName;
    const ChatMessagePtr message = item.message;
    const Json extras = item.extras;

    std::optional<UpFileData> result;
    try {
        m_current = UploadFileList::build(std::move(item), m_options.userId());
        co_await uploadBatches();
        MultipartForm final;
        final.fields = {{QStringLiteral("userId"), QString::number(userIdValue())},
                        {QStringLiteral("channelName"), m_current->data.channelName},
                        {QStringLiteral("fileType"), QString::number(m_current->data.fileType)},
                        {QStringLiteral("chunk_final"), QStringLiteral("true")},
                        {QStringLiteral("file_id"), m_current->data.fileId()}};
        const ApiResponse reply = co_await m_options.api->uploadBigFile(m_current->data.fileType, std::move(final), nullptr);
        result = UpFileData::fromJson(reply.data);
    } catch (...) {
        // No result: the callback gets UpFileData::error().
    }

    // An exception from the callback must end here. Otherwise the cleanup below would be skipped,
    // m_busy would stay true and the queue would stop for good.
    try {
        if (onUploaded) {
            onUploaded(channelName, message, result.value_or(UpFileData::error()), extras);
        }
    } catch (...) {
        const QString prefix =
            result ? QStringLiteral("onComplete.error----") : QStringLiteral("error onComplete.error----");
        m_options.appLog(prefix + uploadFailureText(std::current_exception()));
    }
    // The state is cleared first because accessDataService() may start the next upload at once,
    // which fills m_current and m_sent anew.
    m_current.reset();
    m_sent.clear();
    m_busy = false;
    accessDataService();
}

} // namespace app
