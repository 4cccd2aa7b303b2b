// A program killed in the middle of a burst of inserts: the file opens cleanly afterwards and holds
// every message whose insert had completed. The burst runs in a child: this test binary started again
// for the child test alone, killed with SIGKILL.
#include "database_fixture.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>
#include <set>

namespace database_test {
namespace {

const QString kTable = QStringLiteral("chcrash0001");
constexpr const char* kFolderVariable = "MURVEL_DATABASE_CRASH_FOLDER";
constexpr const char* kStoredPrefix = "stored ";

Row message(qint64 index) {
    return Row{{"timeToken", std::to_string(kBaseToken + index)},
               {"mType", "text"},
               {"text", "message " + std::to_string(index) + " of a burst"},
               {"position", index % 2}};
}

void reportStored(qint64 index) {
    std::printf("%s%lld\n", kStoredPrefix, static_cast<long long>(kBaseToken + index));
    std::fflush(stdout);
}

// The child: bursts of inserts queued at once, one at a time and as batches, each reported once its
// insert has completed, until it is killed.
TEST(DatabaseCrashChild, InsertsUntilKilled) {
    const QString folder = qEnvironmentVariable(kFolderVariable);
    if (folder.isEmpty()) {
        GTEST_SKIP() << "runs only as the child of DatabaseCrash.CompletedInsertsSurviveAKill";
    }
    DataBaseTool db(folder, [](const QString&) {});
    await(db.openDataBase(QString::fromLatin1(kChannel), QStringLiteral("1")));
    ASSERT_TRUE(db.isDataBaseOpen());
    qint64 next = 0;
    for (int burst = 0; burst < 100000; ++burst) {
        constexpr int kBurst = 40;
        if (burst % 2 == 0) {
            std::vector<QCoro::Task<qint64>> inserts;
            for (int i = 0; i < kBurst; ++i) {
                inserts.push_back(db.insertDataToDataBase(kTable, message(next + i)));
            }
            for (int i = 0; i < kBurst; ++i) {
                if (await(std::move(inserts[static_cast<std::size_t>(i)])) > 0) {
                    reportStored(next + i);
                }
            }
        } else {
            Rows rows;
            for (int i = 0; i < kBurst; ++i) {
                rows.push_back(message(next + i));
            }
            const std::vector<qint64> ids = await(db.insertMessagesToDataBase(kTable, rows));
            for (int i = 0; i < kBurst; ++i) {
                if (ids[static_cast<std::size_t>(i)] > 0) {
                    reportStored(next + i);
                }
            }
        }
        next += kBurst;
    }
    FAIL() << "the parent did not kill the child";
}

TEST(DatabaseCrash, CompletedInsertsSurviveAKill) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kFolderVariable), dir.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=DatabaseCrashChild.InsertsUntilKilled")});
    ASSERT_TRUE(child.waitForStarted());

    // Killed in the middle of its work, once a good number of messages are reported stored.
    QByteArray output;
    while (output.count(kStoredPrefix) < 600) {
        ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardError().toStdString();
        child.waitForReadyRead(5000);
        output += child.readAllStandardOutput();
    }
    child.kill(); // SIGKILL: no handler, no exit code of its own, no flushing
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    output += child.readAllStandardOutput();

    std::set<std::string> reported;
    for (const QByteArray& line : output.split('\n')) {
        // A line cut short by the kill has no line end after it and is the last piece; it counts only if
        // whole.
        if (line.startsWith(kStoredPrefix) &&
            line.size() == static_cast<qsizetype>(std::strlen(kStoredPrefix) + 17)) {
            reported.insert(line.mid(static_cast<qsizetype>(std::strlen(kStoredPrefix))).toStdString());
        }
    }
    ASSERT_GE(reported.size(), 600u);

    QStringList lines;
    DataBaseTool db(dir.path(), [&](const QString& text) { lines << text; });
    await(db.openDataBase(QString::fromLatin1(kChannel), QStringLiteral("1")));
    ASSERT_TRUE(db.isDataBaseOpen()) << lines.join(QStringLiteral(" | ")).toStdString();
    std::string integrity;
    ASSERT_TRUE(db.useConnectionAndWait(
        [&](SQLite::Database& c) { integrity = c.execAndGet("PRAGMA integrity_check").getString(); }));
    EXPECT_EQ(integrity, "ok");

    std::set<std::string> stored;
    for (const auto& token : tokensOf(await(db.selectAllMessage(kTable)))) {
        stored.insert(token);
    }
    std::vector<std::string> lost;
    std::set_difference(reported.begin(), reported.end(), stored.begin(), stored.end(),
                        std::back_inserter(lost));
    EXPECT_TRUE(lost.empty()) << lost.size() << " completed inserts were lost, the first " << lost.front();
    EXPECT_GE(stored.size(), reported.size());
}

} // namespace
} // namespace database_test
