/*
 * Uploads a big file in chunks, one upload at a time. Each call queues its stamp in m_loadList and
 * polls until that stamp is at the head or the list has no other entry. It then puts an object in
 * place of the head, which matches no stamp and so keeps the others waiting. Chunks go out in
 * waves, and a last request with the same file_id closes the upload. Success and failure both end
 * in removeEntry(), which lets the next stamp move up. The list has no lock, so calls belong on
 * one thread.
 */
#include "app/service/files/network_tool.h"

#include "app/service/files/file_upload_api.h"
#include "app/service/files/upload_stamp.h"
#include "app/service/http/repository_impl.h"

#include <QCryptographicHash>
#include <QFile>

#include <qcoro/qcorotimer.h>

#include <exception>
#include <vector>

namespace app {

namespace {
// Text after the last dot, or the whole name when there is none: "a.b.mp4" gives "mp4", "clip"
// gives "clip".
QString suffixOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.mid(dot + 1);
}
} // namespace

NetworkTool& NetworkTool::instance()
{
    static NetworkTool tool;
    return tool;
}

NetworkTool::NetworkTool(Options options)
    : m_options(std::move(options))
{
    if (!m_options.api) {
        m_options.api = &FileUploadApi::instance();
    }
    if (!m_options.wait) {
        m_options.wait = [](std::chrono::milliseconds interval) -> QCoro::Task<> { co_await QCoro::sleepFor(interval); };
    }
}

// A running upload's head is an object, not a string, so no waiting stamp can match it.
bool NetworkTool::mayRun(const QString& stamp) const
{
    // An emptied list (sign-out) holds nobody back.
    return m_loadList.size() <= 1 ||
           (m_loadList.front().is_string() && m_loadList.front().get<std::string>() == stamp.toStdString());
}

QCoro::Task<bool> NetworkTool::checkCurrentLoadingBigResource(QString stamp)
{
    if (mayRun(stamp)) {
        co_return false;
    }
    auto waiting = m_options.wait(m_options.gateInterval);
    co_await waiting;
    // Asks again after the pause, so a call whose turn came meanwhile starts without sleeping
    // another interval.
    co_return !mayRun(stamp);
}

void NetworkTool::removeEntry(const QString& stamp, bool running)
{
    // A running call has overwritten its stamp, so its entry can only be found by place, at the
    // head. A call that failed earlier is still listed under its stamp and is searched for by
    // value.
    if (running) {
        if (!m_loadList.empty()) {
            m_loadList.erase(m_loadList.begin());
        }
        return;
    }
    for (auto entry = m_loadList.begin(); entry != m_loadList.end(); ++entry) {
        if (entry->is_string() && entry->get<std::string>() == stamp.toStdString()) {
            m_loadList.erase(entry);
            return;
        }
    }
}

// Takes the form by value so that it lives in the coroutine while the request is under way.
QCoro::Task<ApiResponse> NetworkTool::sendChunk(int fileType, MultipartForm form) const
{
    co_return co_await m_options.api->uploadBigFile(fileType, std::move(form), nullptr);
}

QCoro::Task<std::optional<ApiResponse>> NetworkTool::uploadBigFile(QString userId, QString channelName,
                                                                   int fileType, QString path, QString fileName,
                                                                   std::function<void(int done, int all)> onProgress)
{
    const QString stamp = UploadStamp::next();
    const QString fileId = stamp + QLatin1Char('.') + suffixOf(fileName);
    // Queued before the first wait, so calls run in the order they were made.
    m_loadList.push_back(stamp.toStdString());

    while (co_await checkCurrentLoadingBigResource(stamp)) {
    }

    bool running = false;
    try {
        const QString user = QString::number(RepositoryImpl::idValue(userId));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error("cannot read " + path.toStdString());
        }
        const QByteArray bytes = file.readAll();
        file.close();
        const qint64 size = bytes.size();
        const int all = chunkCount(size);
        const Json head = {{"chunk_number", 0}, {"all", all}};
        // The list may have been emptied while this call waited; front() needs an entry to exist.
        if (m_loadList.empty()) {
            m_loadList.push_back(head);
        } else {
            m_loadList.front() = head;
        }
        // From here on the head is this call's object, and removeEntry() must take it by place.
        running = true;

        int done = 0;
        // With 45 chunks the waves are 0–19, 20–39 and 40–44. With exactly 40, the third pass has
        // an empty range and sends nothing.
        for (int wave = 0; wave <= all / kWave; ++wave) {
            std::vector<QCoro::Task<ApiResponse>> requests;
            for (int j = wave * kWave; j < std::min((wave + 1) * kWave, all); ++j) {
                const qint64 start = j * kChunkSize;
                // For 12 MiB the three chunks are 0–5, 5–10 and 10–12 MiB. For 10 MiB the third
                // starts and ends at 10 MiB and is empty.
                const qint64 end = j == all - 1 ? size : std::min(size, start + kChunkSize);
                const QByteArray chunk = bytes.mid(start, std::max<qint64>(0, end - start));
                MultipartForm form;
                form.fields.emplace_back(QStringLiteral("userId"), user);
                form.fields.emplace_back(QStringLiteral("channelName"), channelName);
                form.fields.emplace_back(QStringLiteral("fileType"), QString::number(fileType));
                form.fields.emplace_back(QStringLiteral("chunk_number"), QString::number(j));
                form.fields.emplace_back(
                    QStringLiteral("check_code"),
                    QString::fromLatin1(QCryptographicHash::hash(chunk, QCryptographicHash::Md5).toHex()));
                form.fields.emplace_back(QStringLiteral("file_id"), fileId);
                form.files.push_back(MultipartForm::File{QStringLiteral("file"), fileName, {}, chunk, {}});
                // A QCoro task starts when it is called, so the requests of a wave are already
                // under way before the first is awaited.
                requests.push_back(sendChunk(fileType, std::move(form)));
            }
            // Every request of the wave ends before the next wave starts, also when one of them failed.
            std::exception_ptr failure;
            for (auto& request : requests) {
                try {
                    co_await request;
                    // Counted in the order of awaiting, so a later chunk that finishes early is
                    // reported after the ones before it.
                    ++done;
                    if (onProgress) {
                        onProgress(done, all);
                    }
                } catch (...) {
                    // Keeps the first failure and goes on awaiting the rest, then rethrows it to
                    // the outer handler, which answers none.
                    if (!failure) {
                        failure = std::current_exception();
                    }
                }
            }
            if (failure) {
                std::rethrow_exception(failure);
            }
        }
    } catch (...) {
        removeEntry(stamp, running);
        co_return std::nullopt;
    }

    MultipartForm final;
    final.fields.emplace_back(QStringLiteral("userId"), QString::number(RepositoryImpl::idValue(userId)));
    final.fields.emplace_back(QStringLiteral("channelName"), channelName);
    final.fields.emplace_back(QStringLiteral("fileType"), QString::number(fileType));
    final.fields.emplace_back(QStringLiteral("chunk_final"), QStringLiteral("true"));
    final.fields.emplace_back(QStringLiteral("file_id"), fileId);
    try {
        // Outside the block above, so a failure here is rethrown to the caller instead of becoming
        // none.
        ApiResponse reply = co_await m_options.api->uploadBigFile(fileType, std::move(final), nullptr);
        removeEntry(stamp, true);
        co_return reply;
    } catch (...) {
        removeEntry(stamp, true);
        throw;
    }
}

} // namespace app
