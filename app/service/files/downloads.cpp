/*
 * Holds two downloaders that build their requests with the same helper. DownloadManager fetches a
 * whole file under a temporary name, renames it into the store and answers later calls from there.
 * Down resumes from the byte count kept in a progress store and leaves the work to a DownTransfer,
 * which the reply's signals drive: onHeader() settles where writing begins, pump() moves the bytes
 * to the file, onFinished() waits until they are all written, and complete() or fail() ends it.
 * After either end the transfer deletes itself.
 */
#include "app/service/files/downloads.h"

#include "app/core/file_utils.h"
#include "app/service/files/down_transfer.h"
#include "app/service/files/file_store.h"
#include "framework/task.h"
#include "platform/private_files.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace app {

namespace {
// The most that one read in pump() takes, and so the step of the progress reports: 150 KB waiting
// in the reply are written as 64, 64 and 22 KB.
constexpr qint64 kPieceSize = 64 * 1024;

// Built with the defaults at the first use; setLogSinks() assigns over the same object, so later
// calls log to the new sinks.
HttpLogSinks& logSinks()
{
    static HttpLogSinks sinks{[](const QString& text) { FileUtils::writeToLogFile(text); },
                              [](const QString& text) { qDebug().noquote() << text; },
                              [](const QString& text) { qWarning().noquote() << text; }};
    return sinks;
}

// Transfers that end the same local file share the first one's outcome instead of the one ".tem" file.
QHash<QString, std::shared_ptr<QObject>>& pendingDownloads()
{
    static QHash<QString, std::shared_ptr<QObject>> pending;
    return pending;
}

bool isSuccess(int status) { return status >= 200 && status < 300; }

// The timeout counts the time without any traffic, not the whole transfer, so a slow but steady
// download of a large file is not cut off.
QNetworkRequest downloadRequest(const QString& url)
{
    QNetworkRequest request{QUrl(url)};
    TransferSettings::instance().apply(request);
    request.setTransferTimeout(static_cast<int>(TransferSettings::instance().downloadIdleTimeout.count()));
    return request;
}

// Gives 0 while no status line has arrived, since the attribute is then unset. The callers take 0
// for "no HTTP answer".
int statusOf(QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}
} // namespace

void DownloadManager::setLogSinks(HttpLogSinks sinks) { logSinks() = std::move(sinks); }

QCoro::Task<RawResponse> DownloadManager::download(QString url, QString path, Received onReceiveProgress)
{
    // A copy, so that setLogSinks() during the transfer does not split one download's log between
    // two places.
    HttpLogSinks sinks = logSinks();
    AnalysisIntercepter analysis([] { return QDateTime::currentMSecsSinceEpoch(); }, sinks);
    ApiLogInterceptor apiLog(sinks);
    RequestOptions options;
    options.method = QStringLiteral("GET");
    options.baseUrl = url;
    co_await analysis.onRequest(options);
    co_await apiLog.onRequest(options);

    platform::makePrivateFolder(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw TransportError(TransportErrorKind::unknown, QStringLiteral("cannot write ") + path, options);
    }
    QNetworkAccessManager network;
    // Declared after the file and the access manager, and so destroyed before both: its handlers
    // refer to the file, and the manager would otherwise delete the reply as its child.
    std::unique_ptr<QNetworkReply> reply(network.get(downloadRequest(url)));
    QNetworkReply* live = reply.get();
    QObject::connect(live, &QNetworkReply::readyRead, live, [live, &file] {
        // The body of an error reply stays out of the file.
        if (isSuccess(statusOf(live))) {
            file.write(live->readAll());
        }
    });
    QObject::connect(live, &QNetworkReply::downloadProgress, live, [&onReceiveProgress, live](qint64 got, qint64 total) {
        if (onReceiveProgress && isSuccess(statusOf(live))) {
            onReceiveProgress(got, total);
        }
    });
    // A finished signal that has already been sent does not come again, and waiting for it would
    // never end.
    if (!live->isFinished()) {
        co_await qCoro(live, &QNetworkReply::finished);
    }
    const int status = statusOf(live);
    if (isSuccess(status)) {
        file.write(live->readAll());
    }
    file.close();

    RawResponse response;
    response.statusCode = status;
    response.statusMessage = live->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    response.request = options;
    // Both tests are needed: a connection that breaks midway keeps its 2xx status but sets an
    // error, and the part received so far must not stay at the path.
    if (live->error() != QNetworkReply::NoError || !isSuccess(status)) {
        QFile::remove(path);
        std::optional<RawResponse> failedReply;
        // The failure has two shapes: a 404 gives badResponse with "Http status error [404]" and
        // the reply attached, while status 0 gives connectionError with Qt's own text and no
        // reply.
        if (status != 0) {
            failedReply = response;
        }
        const TransportError failure(status != 0 ? TransportErrorKind::badResponse : TransportErrorKind::connectionError,
                                     status != 0 ? QStringLiteral("Http status error [%1]").arg(status)
                                                 : live->errorString(),
                                     options, failedReply);
        co_await apiLog.onError(failure);
        throw failure;
    }
    co_await analysis.onResponse(response);
    co_await apiLog.onResponse(response);
    co_return response;
}

// Tries the cheap answers first: a local path, a URL that names no file, a stored copy. The
// network comes last, and failures there end in the log and an empty result rather than in an
// exception.
QCoro::Task<QString> DownloadManager::downloadFile(QString url, Fraction progress)
{
    if (!url.startsWith(QLatin1String("http"))) {
        co_return url;
    }
    const QString local = FileStore::getLocalPathByUrl(url);
    if (local.isEmpty()) {
        logSinks().error(QStringLiteral("downloadFile===the URL names no file"));
        logSinks().appLog(QStringLiteral("下载图片错误！path--") + url);
        co_return QString();
    }
    if (QFileInfo(local).isFile()) {
        co_return local;
    }
    if (auto pending = pendingDownloads().value(local)) {
        // The same file is on its way already: wait for that transfer rather than share its ".tem" file.
        co_await qCoro(pending.get(), &QObject::destroyed);
        co_return QFileInfo(local).isFile() ? local : QString();
    }
    auto marker = std::make_shared<QObject>();
    pendingDownloads().insert(local, marker);
    QString result;
    try {
        // The final name appears with the rename and not before, so the isFile() test above cannot
        // take a half-written file for a stored copy.
        const QString temporary = local + QStringLiteral(".tem");
        // Named before the co_await: g++ 12 destroys a capturing lambda of the expression twice.
        const auto report = [&progress](qint64 received, qint64 total) {
            // Qt gives a total of -1 when the server names no length; no fraction can be formed
            // then, and none is reported.
            if (progress && total > 0) {
                progress(static_cast<double>(received) / static_cast<double>(total));
            }
        };
        co_await download(url, temporary, report);
        // Thrown to the handler below, which logs it and leaves the result empty; the temporary
        // file goes first, as nothing would use it again.
        if (!FileStore::renameFile(temporary, local)) {
            QFile::remove(temporary);
            throw std::runtime_error("cannot rename the downloaded file to " + local.toStdString());
        }
        result = local;
    } catch (const TransportError& error) {
        logSinks().error(QStringLiteral("downloadFile===") + error.text());
        logSinks().appLog(QStringLiteral("下载图片错误！path--") + url);
    } catch (const std::exception& error) {
        logSinks().error(QStringLiteral("downloadFile===") + QString::fromUtf8(error.what()));
        logSinks().appLog(QStringLiteral("下载图片错误！path--") + url);
    }
    pendingDownloads().remove(local);
    co_return result;
}

QCoro::Task<qint64> ProgressImpl::getProgress(QString url) { co_return m_bytes.value(url, 0); }

// Replaces the earlier count, because pump() hands over the running total and not the size of the
// last piece.
QCoro::Task<> ProgressImpl::setProgress(QString url, qint64 bytes)
{
    m_bytes.insert(url, bytes);
    co_return;
}

DownTransfer::DownTransfer(QString url, DownLoadUtils utils, qint64 offset)
    : m_url(std::move(url))
    , m_utils(std::move(utils))
    , m_offset(offset)
{
}

bool DownTransfer::start(QString* error)
{
    // Without a temporary file the bytes go straight into the target, and complete() has nothing
    // to rename.
    const QString receiving = m_utils.tempFile.value_or(m_utils.file);
    platform::makePrivateFolder(QFileInfo(receiving).absolutePath());
    m_file.setFileName(receiving);
    // ReadWrite keeps the bytes of an earlier run, where WriteOnly alone would empty the file. The
    // resize drops bytes that were written but not yet counted: with 130 in the file and 100
    // recorded, 100 stay and writing goes on at byte 100.
    if (!m_file.open(QIODevice::ReadWrite) || !m_file.resize(m_offset) || !m_file.seek(m_offset)) {
        *error = QStringLiteral("cannot write ") + receiving + QStringLiteral(": ") + m_file.errorString();
        m_file.close();
        return false;
    }
    QNetworkRequest request = downloadRequest(m_url);
    // Open-ended range: an offset of 100 asks for "bytes=100-", everything after the first 100
    // bytes, and 0 asks for the whole file.
    request.setRawHeader("range", "bytes=" + QByteArray::number(m_offset) + '-');
    m_reply = m_network.get(request);
    // Bytes wait in the reply (and the socket) while a piece is written, so pieces stay in order.
    m_reply->setReadBufferSize(4 * kPieceSize);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &DownTransfer::onHeader);
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        // Until the header is accepted the bytes wait in the reply. A running pump finds new ones
        // in its own loop, and a second one beside it would mix up the order of the pieces.
        if (m_started && !m_pumping && !m_ended) {
            framework::startTask(pump(), QStringLiteral("Down"));
        }
    });
    connect(m_reply, &QNetworkReply::finished, this, &DownTransfer::onFinished);
    return true;
}

void DownTransfer::onHeader()
{
    // The header signal can come more than once, as with redirects, and onFinished() calls this
    // too; the start must be settled and announced once.
    if (m_started || m_ended || !m_reply) {
        return;
    }
    const int status = statusOf(m_reply);
    if (status == 0 || (status >= 300 && status < 400)) {
        return; // not the final reply yet
    }
    if (!isSuccess(status)) {
        fail(QStringLiteral("Http status error [%1]").arg(status));
        return;
    }
    if (status == 200 && m_offset > 0) {
        // The server ignored the range and sends the whole file: write it from the start.
        m_offset = 0;
        m_file.resize(0);
        m_file.seek(0);
    }
    bool known = false;
    // The length covers this reply's body alone, so the offset is added: with 100 of 1000 bytes
    // held, a 206 names 900 and the total is 1000. After a 200 the offset is 0 and the length is
    // the total already.
    const qint64 length = m_reply->rawHeader("content-length").toLongLong(&known);
    m_total = m_offset + (known ? length : 0);
    m_received = m_offset;
    m_started = true;
    Q_EMIT started(true, {});
    // A readyRead that came before m_started was set has been passed over, so bytes already
    // waiting need a pump from here. The flags are tested again because receivers of started()
    // have run in between.
    if (m_reply && m_reply->bytesAvailable() > 0 && !m_pumping && !m_ended) {
        framework::startTask(pump(), QStringLiteral("Down"));
    }
}

// Writes the waiting bytes piece by piece, keeping m_pumping set across the waits so that no other
// handler starts a second loop or ends the transfer early.
QCoro::Task<> DownTransfer::pump()
{
    m_pumping = true;
    QPointer<DownTransfer> self(this);
    while (m_reply && m_reply->bytesAvailable() > 0) {
        const QByteArray piece = m_reply->read(kPieceSize);
        if (m_file.write(piece) != piece.size()) {
            m_pumping = false;
            fail(QStringLiteral("cannot write ") + m_file.fileName() + QStringLiteral(": ") + m_file.errorString());
            co_return;
        }
        m_received += piece.size();
        auto stored = m_utils.progress->setProgress(m_url, m_received);
        co_await stored;
        // The transfer can have ended or been deleted while the count was stored; no member may be
        // touched before self has been tested.
        if (!self || m_ended) {
            co_return;
        }
        if (m_utils.onProgress) {
            m_utils.onProgress(m_received, m_total);
        }
    }
    m_pumping = false;
    // An end that arrived during the loop was put off by onFinished(), which is called again now
    // that nothing is being written.
    if (m_finished) {
        onFinished();
    }
}

void DownTransfer::onFinished()
{
    m_finished = true;
    if (m_ended || m_pumping) {
        return;
    }
    if (!m_started) {
        if (m_reply && m_reply->error() == QNetworkReply::NoError) {
            onHeader();
        }
        if (!m_started) {
            // onHeader() may have failed the transfer itself, and its message then stands.
            if (!m_ended) {
                fail(m_reply ? m_reply->errorString() : QStringLiteral("the request ended"));
            }
            return;
        }
    }
    if (m_reply && m_reply->error() != QNetworkReply::NoError) {
        fail(m_reply->errorString());
        return;
    }
    // The reply can finish with bytes still unread. They are written first, and pump() then comes
    // back here to complete.
    if (m_reply && m_reply->bytesAvailable() > 0) {
        framework::startTask(pump(), QStringLiteral("Down"));
        return;
    }
    complete();
}

void DownTransfer::complete()
{
    m_ended = true;
    // Closing flushes the buffered bytes and frees the file, both needed before the rename.
    m_file.close();
    // Absolute paths are compared, so two spellings of the same file do not lead to renaming it
    // onto itself.
    if (m_utils.tempFile && QFileInfo(*m_utils.tempFile).absoluteFilePath() != QFileInfo(m_utils.file).absoluteFilePath()) {
        platform::makePrivateFolder(QFileInfo(m_utils.file).absolutePath());
        if (!FileStore::renameFile(*m_utils.tempFile, m_utils.file)) {
            if (m_utils.onError) {
                m_utils.onError(QStringLiteral("cannot rename ") + *m_utils.tempFile + QStringLiteral(" to ") +
                                    m_utils.file,
                                QStringLiteral("Down.initDownload"));
            }
            deleteLater();
            return;
        }
    }
    if (m_utils.onDone) {
        m_utils.onDone();
    }
    deleteLater();
}

void DownTransfer::fail(const QString& error)
{
    if (m_ended) {
        return;
    }
    // Set before anything is called, so a nested call returns at the top and the failure is
    // reported once.
    m_ended = true;
    m_file.close();
    if (m_reply) {
        // abort() sends finished at once; cut off first, it does not lead back into onFinished().
        m_reply->disconnect(this);
        m_reply->abort();
    }
    m_failure = error;
    // Wakes the caller still waiting in Down::download(). After the start that call has returned,
    // and onError alone carries the failure.
    if (!m_started) {
        Q_EMIT started(false, error);
    }
    if (m_utils.onError) {
        m_utils.onError(error, QStringLiteral("Down.initDownload"));
    }
    // Not a plain delete: this runs inside a signal of the reply or inside pump(), and both still
    // need the object when it returns.
    deleteLater();
}

QCoro::Task<DownLoadModel> Down::download(QString url, DownLoadUtils utils)
{
    if (!utils.progress) {
        utils.progress = std::make_shared<ProgressImpl>();
    }
    auto held = utils.progress->getProgress(url);
    const qint64 offset = co_await held;
    // No owner is kept, as the transfer deletes itself at its end. The exception is a failed
    // start(), which sends no request and reports nothing, so it is deleted and reported here.
    auto* transfer = new DownTransfer(url, utils, offset);
    QString error;
    if (!transfer->start(&error)) {
        delete transfer;
        if (utils.onError) {
            utils.onError(error, QStringLiteral("Down.initDownload"));
        }
        throw std::runtime_error(error.toStdString());
    }
    // Nothing may be awaited between start() and this line: started() is sent once, and a call not
    // yet listening would miss it and hang.
    const auto [ok, failure] = co_await qCoro(transfer, &DownTransfer::started);
    if (!ok) {
        throw std::runtime_error(failure.toStdString());
    }
    co_return DownLoadModel{std::move(utils), std::move(url)};
}

} // namespace app
