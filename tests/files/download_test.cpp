/*
 * Runs the download code against a loopback HTTPS host and checks both the files left on disk and
 * the requests the host saw. SetUp gives each test a fresh temporary folder, points the file store
 * at it and routes log, loading and toast texts into lists the tests read. A test picks host.mode
 * before it starts a download, because the handler reads it when the request arrives. awaitTask
 * then runs the coroutine to its result. The Down tests also wait for a callback, since there the
 * awaited call can return before the body has arrived.
 */
#include "app/service/files/downloads.h"
#include "app/service/files/file_manager.h"
#include "app/service/files/file_store.h"
#include "tests/fakes/await_task.h"
#include "tests/fakes/https_server.h"
#include "tests/files/upload_fixture.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testing_support::waitUntil;

namespace {

// A file host over HTTPS on loopback: honours "range" unless told not to, answers a status, or breaks off.
class FileHost final : public fakes::HttpsServer {
public:
    // ranged leaves the switch in handle and goes on to the range logic; the other three answer
    // and return inside it.
    enum class Mode { ranged, ignoreRange, status404, drop };

    // Keyed by the last segment of the request path. A name not listed here gives an empty body,
    // not a 404; that status comes from Mode::status404 alone.
    QHash<QString, QByteArray> files;
    Mode mode = Mode::ranged;
    QList<QByteArray> ranges; // the "range" header of each request
    int requestCount = 0;

    [[nodiscard]] QString url(const QString& name) const
    {
        return QStringLiteral("https://%1/files/%2").arg(origin(), name);
    }

protected:
    void handle(const fakes::HttpRequest& request, fakes::HttpReplyPtr reply) override
    {
        // Counted and recorded before the mode is looked at, so refused and dropped requests show
        // too. A request without the header adds an empty entry.
        ++requestCount;
        ranges.append(request.headers.value("range"));
        const QByteArray body = files.value(request.segments.value(request.segments.size() - 1));
        switch (mode) {
        case Mode::drop:
            reply->drop();
            return;
        case Mode::status404:
            reply->respond(404, "no such file", "text/plain");
            return;
        case Mode::ignoreRange:
            reply->respond(200, body, "application/octet-stream");
            return;
        case Mode::ranged:
            break;
        }
        const QByteArray range = request.headers.value("range");
        if (range.startsWith("bytes=") && range.endsWith('-')) {
            // "bytes=1000-" is 11 characters long, so mid(6, 4) gives "1000". Text that is no
            // number converts to 0 and gets the whole file.
            const qint64 from = range.mid(6, range.size() - 7).toLongLong();
            if (from > 0) {
                // The end position is inclusive while the total is a count: for 307217 bytes
                // resumed at 1000 the header reads "bytes 1000-307216/307217".
                reply->respond(206, body.mid(from), "application/octet-stream",
                               {{"Content-Range", "bytes " + QByteArray::number(from) + '-' +
                                                      QByteArray::number(body.size() - 1) + '/' +
                                                      QByteArray::number(body.size())}});
                return;
            }
        }
        // Reached with no range, with "bytes=0-" and with a range that names its end, so a
        // download from zero sees a plain 200 even in ranged mode.
        reply->respond(200, body, "application/octet-stream");
    }
};

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        app::FileStore::setFileDirectory(folder.filePath(QStringLiteral("store")));
        // These settings are one shared object that outlives the test, which is why TearDown
        // resets them.
        app::TransferSettings::instance().sslConfiguration = fakes::TlsIdentity::forThisRun().clientConfiguration();
        // The first and third sinks feed the same list, so a test finds a line whichever of the
        // two carried it; the second is dropped.
        app::DownloadManager::setLogSinks({[this](const QString& text) { log.append(text); },
                                           [](const QString&) {}, [this](const QString& text) { log.append(text); }});
        // Opening text and "closed" go into one list, which makes their order checkable.
        app::FileUi::instance() = {[this](const QString& text) { loading.append(text); },
                                   [this] { loading.append(QStringLiteral("closed")); },
                                   [this](const QString& text) { toasts.append(text); }};
        // 307217 bytes, 17 past a multiple of 1024, so reading in blocks of that size ends on a
        // short one.
        host.files.insert(QStringLiteral("report.pdf"), files_tests::patternBytes(300 * 1024 + 17));
    }
    void TearDown() override
    {
        app::FileStore::setFileDirectory({});
        app::TransferSettings::instance().sslConfiguration.reset();
    }

    // A file that can't be opened reads as empty, the same as an empty file, so a comparison
    // proves something only against content that isn't empty.
    static QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The folders are made first because QFile creates none. A failed ASSERT leaves only this
    // helper, not the calling test.
    static void writeAt(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir folder;
    FileHost host;
    QStringList log;
    QStringList loading;
    QStringList toasts;
};

// Into the file store once, then the stored copy; local paths untouched; a failure leaves nothing behind.
TEST_F(DownloadTest, DownloadManagerStoresOnceAndFailsClean)
{
    const QString url = host.url(QStringLiteral("report.pdf"));
    const QString stored = app::FileStore::fileDirectory() + QStringLiteral("/report.pdf");

    // A path that is no URL comes back unchanged, and the count below shows that the host wasn't
    // asked.
    EXPECT_EQ(fakes::awaitTask(app::DownloadManager::downloadFile(QStringLiteral("/home/u/a.txt"))),
              QStringLiteral("/home/u/a.txt"));
    EXPECT_EQ(host.requestCount, 0);

    std::vector<double> progress;
    EXPECT_EQ(fakes::awaitTask(app::DownloadManager::downloadFile(url, [&](double f) { progress.push_back(f); })),
              stored);
    // Compared as a bool, so a mismatch doesn't print 300 KB of bytes.
    EXPECT_TRUE(contentOf(stored) == host.files.value(QStringLiteral("report.pdf")));
    EXPECT_FALSE(QFile::exists(stored + QStringLiteral(".tem")));
    ASSERT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);

    // Emptied so that the check after the second call shows that call reported nothing.
    progress.clear();
    EXPECT_EQ(fakes::awaitTask(app::DownloadManager::downloadFile(url, [&](double f) { progress.push_back(f); })),
              stored);
    EXPECT_EQ(host.requestCount, 1) << "a stored file is never fetched again";
    EXPECT_TRUE(progress.empty());

    struct Failure {
        const char* name;
        FileHost::Mode mode;
        QString file;
    };
    // Neither name is in the store yet, so the copy of report.pdf saved above can't satisfy these
    // calls and each one reaches the host.
    for (const Failure& f : std::vector<Failure>{{"404", FileHost::Mode::status404, QStringLiteral("a.bin")},
                                                 {"broken off", FileHost::Mode::drop, QStringLiteral("b.bin")}}) {
        SCOPED_TRACE(f.name);
        host.mode = f.mode;
        log.clear();
        // Failure shows as an empty string here, not as an exception.
        EXPECT_EQ(fakes::awaitTask(app::DownloadManager::downloadFile(host.url(f.file))), QString());
        EXPECT_FALSE(QFile::exists(app::FileStore::fileDirectory() + QLatin1Char('/') + f.file));
        EXPECT_FALSE(QFile::exists(app::FileStore::fileDirectory() + QLatin1Char('/') + f.file + QStringLiteral(".tem")));
        // contains on a string list looks for an equal entry, not a substring, so the line must be
        // exactly this text followed by the URL.
        EXPECT_TRUE(log.contains(QStringLiteral("下载图片错误！path--") + host.url(f.file)));
    }
}

// Copies under a chosen name stay inside their folder, whatever the name holds.
TEST_F(DownloadTest, SpecifyPathDownloadKeepsNamesSafe)
{
    const QString url = host.url(QStringLiteral("report.pdf"));
    const QString store = app::FileStore::fileDirectory();
    const QString chosen = folder.filePath(QStringLiteral("chosen"));
    struct Case {
        const char* name;
        QString dir;
        QString fileName;
        // Empty when the name must be refused.
        QString expected;
    };
    // Only the last part of a name with folders counts: "../../etc/passwd" ends up as passwd
    // inside the chosen folder. ".." leaves no usable file name, so the result is empty. A missing
    // folder falls back to the store, a missing name to the one in the URL.
    const std::vector<Case> cases = {
        {"neither", QString(), QString(), store + QStringLiteral("/report.pdf")},
        {"name only", QString(), QStringLiteral("mine.pdf"), store + QStringLiteral("/mine.pdf")},
        {"folder only", chosen, QString(), chosen + QStringLiteral("/report.pdf")},
        {"name with folders", chosen, QStringLiteral("../../etc/passwd"), chosen + QStringLiteral("/passwd")},
        {"name of dots", chosen, QStringLiteral(".."), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With false as the last argument these calls must leave the loading hooks alone, which is
        // checked after the loop.
        const QString path = fakes::awaitTask(app::FileManager::instance().specifyPathDownload(url, c.dir, c.fileName, false));
        EXPECT_EQ(path, c.expected);
        if (!c.expected.isEmpty()) {
            EXPECT_TRUE(contentOf(path) == host.files.value(QStringLiteral("report.pdf")));
        }
    }
    EXPECT_TRUE(loading.isEmpty());
    // The first case has already put report.pdf in the store; the loading text and its closing
    // still come once each.
    EXPECT_EQ(fakes::awaitTask(app::FileManager::instance().downloadFile(url)), store + QStringLiteral("/report.pdf"));
    EXPECT_EQ(loading, (QStringList{QStringLiteral("downloading"), QStringLiteral("closed")}));
}

// Down: resume from the bytes held, a fresh start over leftovers, a 200 to a range rewrites from the start,
// and done only once the whole file is at its target.
TEST_F(DownloadTest, DownResumesAndFinishesAtTarget)
{
    const QByteArray body = host.files.value(QStringLiteral("report.pdf"));
    const QString url = host.url(QStringLiteral("report.pdf"));
    struct Case {
        const char* name;
        FileHost::Mode mode;
        qint64 held;          // bytes the progress store and the temporary file already hold
        QByteArray leftover;  // what the temporary file holds beyond that
        // When false, tempFile stays unset and the bytes go straight to the target.
        bool useTemp;
        QByteArray expectedRange;
    };
    // In the resume case the junk past byte 1000 must not survive, or the finished file would
    // differ from the body. When the host ignores the range it sends all 307217 bytes again;
    // appending them to the 1000 held would give 308217, so writing has to restart at zero.
    const std::vector<Case> cases = {
        {"fresh over a leftover", FileHost::Mode::ranged, 0, "stale bytes from an earlier run", true, "bytes=0-"},
        {"resume", FileHost::Mode::ranged, 1000, "junk after the held part", true, "bytes=1000-"},
        {"server ignores the range", FileHost::Mode::ignoreRange, 1000, {}, true, "bytes=1000-"},
        {"straight into the target", FileHost::Mode::ranged, 0, {}, false, "bytes=0-"},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.mode = c.mode;
        host.ranges.clear();
        const QString target = folder.filePath(QStringLiteral("out/%1/setup.exe").arg(run));
        // run moves on only here, so target and temp share a number and no case meets another's
        // files.
        const QString temp = folder.filePath(QStringLiteral("tmp/%1/setup.part").arg(run++));
        if (c.useTemp) {
            writeAt(temp, body.left(c.held) + c.leftover);
        }
        auto store = std::make_shared<app::ProgressImpl>();
        // The stored count has to match the genuine bytes at the start of the temporary file,
        // since the resume offset comes from it.
        fakes::awaitTask(store->setProgress(url, c.held));

        app::DownLoadUtils utils;
        utils.progress = store;
        utils.file = target;
        if (c.useTemp) {
            utils.tempFile = temp;
        }
        std::vector<std::pair<qint64, qint64>> reports;
        bool done = false;
        bool targetCompleteAtDone = false;
        QString error;
        utils.onProgress = [&](qint64 received, qint64 total) { reports.emplace_back(received, total); };
        // The disk is inspected inside the callback. A check after the wait would also pass if the
        // file reached its target only after onDone.
        utils.onDone = [&] {
            done = true;
            targetCompleteAtDone = contentOf(target) == body && (!c.useTemp || !QFile::exists(temp));
        };
        utils.onError = [&](const QString& text, const QString&) { error = text; };

        const app::DownLoadModel model = fakes::awaitTask(app::Down::download(url, utils));
        EXPECT_EQ(model.url, url);
        // The callbacks hold references to locals of this loop pass, so the pass must not end
        // before one of them has reported.
        ASSERT_TRUE(waitUntil([&] { return done || !error.isEmpty(); }));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_TRUE(targetCompleteAtDone);
        EXPECT_EQ(host.ranges.value(0), c.expectedRange);
        ASSERT_FALSE(reports.empty());
        // Both numbers are about the whole file, also after a resume: 307217, not the 306217 bytes
        // sent in that run.
        EXPECT_EQ(reports.back().first, body.size());
        EXPECT_EQ(reports.back().second, body.size());
        EXPECT_EQ(fakes::awaitTask(store->getProgress(url)), body.size());
        // Strictly rising, so a repeated report fails as well as one that falls back.
        for (std::size_t i = 1; i < reports.size(); ++i) {
            EXPECT_GT(reports[i].first, reports[i - 1].first);
        }
    }
}

// Every failure arrives through onError only; one before the header also fails the call.
TEST_F(DownloadTest, DownFailures)
{
    const QString url = host.url(QStringLiteral("report.pdf"));
    struct Case {
        const char* name;
        FileHost::Mode mode;
        bool targetIsFolder;
        // True when the awaited call itself must throw, in addition to the onError report.
        bool callFails;
    };
    const std::vector<Case> cases = {
        {"404", FileHost::Mode::status404, false, true},
        {"broken off", FileHost::Mode::drop, false, true},
        {"rename fails", FileHost::Mode::ranged, true, false},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.mode = c.mode;
        const QString target = folder.filePath(QStringLiteral("fail/%1/target").arg(run));
        const QString temp = folder.filePath(QStringLiteral("fail/%1/target.part").arg(run++));
        if (c.targetIsFolder) {
            // A file can't be renamed over a folder that holds something, so here the bytes arrive
            // and the last step fails.
            QDir().mkpath(target + QStringLiteral("/inside"));
        }
        app::DownLoadUtils utils;
        utils.file = target;
        utils.tempFile = temp;
        int doneCount = 0;
        int errorCount = 0;
        utils.onDone = [&] { ++doneCount; };
        utils.onError = [&](const QString&, const QString&) { ++errorCount; };
        bool failed = false;
        try {
            fakes::awaitTask(app::Down::download(url, utils));
        } catch (const std::exception&) {
            failed = true;
        }
        EXPECT_EQ(failed, c.callFails);
        ASSERT_TRUE(waitUntil([&] { return errorCount > 0; }));
        // Leaves 50 ms for a stray second callback; without it, a count of one could just mean the
        // check came too early.
        testing_support::spin(std::chrono::milliseconds(50));
        EXPECT_EQ(doneCount, 0);
        EXPECT_EQ(errorCount, 1);
    }
}

} // namespace
