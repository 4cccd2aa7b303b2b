/*
 * Builds the upload classes on a real API client that talks to a fake HTTPS server, so tests see
 * the requests as they would leave the program. A test writes a file, registers answers, uploads
 * through pool, tool or manager and reads the parsed forms back with formsTo. SetUp creates the
 * objects in order of dependence, as later ones are handed a pointer or reference to earlier ones.
 * The members are declared in that order too, so they are destroyed in reverse. Client, API, pool
 * and manager all write to the one log list.
 */
#pragma once

#include "app/service/files/file_manager.h"
#include "app/service/files/file_upload_api.h"
#include "app/service/files/network_tool.h"
#include "app/service/files/upload_files_pool.h"
#include "app/service/http/api_client_provider.h"
#include "app/service/http/response_cache.h"
#include "app/service/local_files.h"
#include "app/service/records/chat_message.h"
#include "tests/fakes/await_task.h"
#include "tests/fakes/fake_api_server.h"
#include "tests/files/multipart.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace files_tests {

inline constexpr qint64 MiB = 1048576;

// Bytes that differ from chunk to chunk, so a slice taken from the wrong place shows.
inline QByteArray patternBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) {
        // The product alone repeats every 256 bytes; the quotient goes up by one every 4093 bytes
        // and breaks that repeat. Byte 256 is 0 like byte 0, but byte 4096 is 1.
        bytes[i] = static_cast<char>((i * 7 + i / 4093) & 0xff);
    }
    return bytes;
}

// The real client and upload paths against the fake API over HTTPS, with files in a temporary folder.
class UploadFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        app::LocalFiles::setDocumentsFolder(folder.path());
        // The cache manager gets a null database and an empty string from its providers, and a
        // network state fixed at connected.
        cache = std::make_unique<app::CacheRequestManager>(
            app::CacheRequestDataBaseManager([] { return nullptr; }, [] { return QString(); }),
            [] { return app::NetworkStatus::connected; });
        app::ApiClientOptions options;
        options.baseUrl = server.baseUrl();
        options.sslConfiguration = server.clientConfiguration();
        // Without retries a failing answer fails its request at once, and the tests can count
        // requests exactly.
        options.retries = 0;
        options.cache = cache.get();
        options.token = [] { return QStringLiteral("secret-token"); };
        options.country = [] { return QStringLiteral("US"); };
        options.log.appLog = [this](const QString& text) { log.append(text); };
        options.log.debug = [](const QString&) {};
        options.log.error = [](const QString&) {};
        client = std::make_unique<app::ApiClientProvider>(options);
        api = std::make_unique<app::ClientFileUploadApi>(*client, [this](const QString& text) { log.append(text); });
        // The gate's 3 s wait shortened; the gate itself stays as it is.
        tool = std::make_unique<app::NetworkTool>(app::NetworkTool::Options{
            api.get(), {}, std::chrono::milliseconds(5)});
        // The user id is read through a lambda when the pool asks for it, so a test may change
        // userId after SetUp.
        pool = std::make_unique<app::UploadFilesPool>(app::UploadFilesPool::Options{
            api.get(), [this] { return userId; }, [this](const QString& text) { log.append(text); }});
        manager = std::make_unique<app::FileManager>(
            app::FileManager::Options{api.get(), tool.get(), [this](const QString& text) { log.append(text); }});
    }

    // The documents folder is set through a static call and would otherwise still point at this
    // test's deleted folder.
    void TearDown() override { app::LocalFiles::setDocumentsFolder(QString()); }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        // WriteOnly truncates, so a case that reuses a name with less data finds no tail of the
        // earlier file. The file closes on return, which puts the bytes on disk before an upload
        // reads them.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    static app::ChatMessagePtr messageFor(const QString& path, const QString& fileName)
    {
        auto map = std::make_shared<app::MessageMap>(app::MessageMap::object());
        (*map)["path"] = path.toStdString();
        // A null name leaves the key out altogether; an empty one is stored as an empty string.
        if (!fileName.isNull()) {
            (*map)["fileName"] = fileName.toStdString();
        }
        // The pool uploads the user's own messages: only theirs may name a local file.
        app::ChatMessage::Options own;
        own.position = true;
        return std::make_shared<app::ChatMessage>(1, map, QString(), QString(), 1, own);
    }

    // The forms received on a path, in arrival order.
    [[nodiscard]] QList<ReceivedForm> formsTo(const QString& path) const
    {
        QList<ReceivedForm> forms;
        for (const auto& request : server.requestsTo(path)) {
            forms.append(parseForm(request));
        }
        return forms;
    }

    // Chunk requests answer success without data; the closing form with the stored file.
    void answerChunkedUploads(std::function<fakes::ApiAnswer(const ReceivedForm&)> chunkAnswer = {})
    {
        for (const QString& path : {QStringLiteral("imoss/upload/big/video"), QStringLiteral("imoss/upload/big/file")}) {
            server.on(path, [chunkAnswer](const fakes::ApiRequest& request) {
                const ReceivedForm form = parseForm(request);
                // Tested before chunkAnswer is called, so a test that holds or fails chunks
                // doesn't affect the closing form. The URL repeats the file_id, which lets a test
                // tie the result to the id that was sent.
                if (form.field(QStringLiteral("chunk_final")) == QLatin1String("true")) {
                    return fakes::ApiAnswer::success(
                        {{"fileUrl", "https://files.example/" + form.field(QStringLiteral("file_id")).toStdString()},
                         {"fileSize", 1}});
                }
                return chunkAnswer ? chunkAnswer(form) : fakes::ApiAnswer::success();
            });
        }
    }

    QTemporaryDir folder;
    fakes::FakeApiServer server;
    std::unique_ptr<app::CacheRequestManager> cache;
    std::unique_ptr<app::ApiClientProvider> client;
    std::unique_ptr<app::ClientFileUploadApi> api;
    std::unique_ptr<app::NetworkTool> tool;
    std::unique_ptr<app::UploadFilesPool> pool;
    std::unique_ptr<app::FileManager> manager;
    QStringList log;
    QString userId = QStringLiteral("42");
};

} // namespace files_tests
