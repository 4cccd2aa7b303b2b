/*
 * Builds messages and sends what the application writes into a temporary folder and a list, so
 * record tests can check results without touching real data. SetUp installs the documents folder,
 * the log and the thumbnail maker through static calls, and TearDown takes them out again, since
 * they would otherwise outlast the test. A test makes its input with messageOf and uses keysOf and
 * failingColumn to compare key order and decode errors.
 */
#pragma once

#include "app/core/file_utils.h"
#include "app/service/database/database_tool.h"
#include "app/service/files/image_utils.h"
#include "app/service/local_files.h"
#include "app/service/records/chat_message.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

namespace record_test {

using Json = app::MessageMap;
using app::ChatMessage;
using app::ChatMessagePtr;
using testing_support::await;
using testing_support::waitUntil;

inline constexpr qint64 kToken = 17100000000000001; // above 2^53: a double cannot keep it
inline const QString kOwnUuid = QStringLiteral("own-uuid");

// The map is moved into a new shared object, so no two messages made here share one. own sets only
// position; the uuid in the map is left to the caller.
inline ChatMessagePtr messageOf(Json map, qint64 timetoken = kToken, bool own = false, int state = 0) {
    ChatMessage::Options options;
    options.position = own;
    return std::make_shared<ChatMessage>(timetoken, std::make_shared<Json>(std::move(map)),
                                         QStringLiteral("face"), QStringLiteral("Ann"), state, options);
}

// The keys of a map in their order.
inline std::vector<std::string> keysOf(const Json& map) {
    std::vector<std::string> keys;
    for (const auto& item : map.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

// The column of a decode failure; empty when the call succeeded, "?" for another failure.
template <typename Call> std::string failingColumn(Call&& call) {
    try {
        call();
    } catch (const app::MessageDecodeError& error) {
        // The specific error has to be caught before the catch-all, or its column would be lost as
        // "?".
        return error.column();
    } catch (...) {
        return "?";
    }
    return {};
}

// The file folder, the application log and the thumbnail maker of a test, in a temporary folder.
class RecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        app::LocalFiles::setDocumentsFolder(dir.filePath(QStringLiteral("documents")));
        // The callback holds this, so it must not outlive the fixture; TearDown replaces it.
        app::FileUtils::setStore({[this](const QString& text) { logLines << text; }, [] {}});
        // Succeeds only if all three bytes were written, and leaves a real file at the path asked
        // for.
        app::ImageUtils::setThumbnailMaker([](QString, QString png) -> QCoro::Task<bool> {
            QFile file(png);
            co_return file.open(QIODevice::WriteOnly) && file.write("png") == 3;
        });
    }
    void TearDown() override {
        app::ImageUtils::setThumbnailMaker({});
        app::FileUtils::setStore({});
        app::LocalFiles::setDocumentsFolder(QString());
    }

    // Creates missing parent folders first, because opening a file for writing does not. The
    // absolute path is returned for comparing.
    QString writeFile(const QString& path, const QByteArray& bytes = "bytes") {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QFileInfo(path).absoluteFilePath();
    }
    QString inFileFolder(const QString& name) {
        return app::LocalFiles::fileDirectory() + QLatin1Char('/') + name;
    }
    QString logText() const { return logLines.join(QLatin1Char('\n')); }

    QTemporaryDir dir;
    QStringList logLines;
};

} // namespace record_test
