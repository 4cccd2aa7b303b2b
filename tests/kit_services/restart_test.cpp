// "Clear cache" end to end: a program over the app code fills its stores, clears them and restarts itself
// under a temporary home and runtime folder, behind the real single-instance guard.
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// A missing file gives an empty string, which lets the wait for the report poll before the file
// exists.
QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Signal 0 is not delivered; it only asks whether the process exists. The test for a positive pid
// matters because kill treats 0 and negative numbers as process groups.
bool processRuns(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
}

TEST(ClearAndRestart, OneFreshInstanceRunsAfterClearing)
{
    QTemporaryDir home;
    QTemporaryDir runtime;
    ASSERT_TRUE(home.isValid() && runtime.isValid());
    // Owner-only access, mode 0700, as the XDG rules require of a runtime folder.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // Home and the XDG folders all point into temporary folders, so the real clearing code deletes
    // nothing of the user running the test.
    environment.insert("HOME", home.path());
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    environment.insert("PROBE_REPORT", home.filePath("report.txt"));

    QProcess first;
    first.setProcessEnvironment(environment);
    // Both output channels are merged, so the marks are found whichever one they were written to.
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(QStringLiteral(RESTART_PROBE), {QStringLiteral("seed")});
    ASSERT_TRUE(first.waitForFinished(30000)) << "the clearing instance did not end";
    const QString output = QString::fromUtf8(first.readAll());
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QString::fromUtf8("✅ Database closed."))) << output.toStdString();
    EXPECT_TRUE(output.contains(QString::fromUtf8("✅ Database folder deleted: "))) << output.toStdString();
    EXPECT_TRUE(output.contains(QString::fromUtf8("✅ Application support directory deleted.")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QString::fromUtf8("🔁 Launching: "))) << output.toStdString();

    // The first process has ended, so only its successor can write the report. The probe commits
    // it through QSaveFile, so a non-empty report is a complete one.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !readAll(home.filePath("report.txt")).isEmpty(); },
                                           std::chrono::seconds(20)))
        << "no new instance reported";
    const QStringList lines =
        readAll(home.filePath("report.txt")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << lines.join('|').toStdString();
    // Skips the four characters of "pid=", so "pid=1234" gives 1234. Text that is no number gives
    // 0, which processRuns rejects.
    const qint64 newPid = lines.at(0).mid(4).toLongLong();
    EXPECT_EQ(lines.at(1), QStringLiteral("seeded=")) << "the preferences start empty";
    EXPECT_EQ(lines.at(2), QStringLiteral("databases=absent")) << "no database, as on a first start";
    EXPECT_NE(newPid, first.processId());
    EXPECT_TRUE(processRuns(newPid));
    const QString guard = QDir(runtime.path()).filePath(QStringLiteral("murvel_restart_.pid"));
    EXPECT_EQ(readAll(guard).trimmed(), QString::number(newPid)) << "the new instance holds the place";

    // Exactly one instance: a further start is refused.
    QProcess third;
    third.setProcessEnvironment(environment);
    // Without arguments the probe would run until ended, so finishing within the time limit
    // already shows that it was turned away.
    third.start(QStringLiteral(RESTART_PROBE), {});
    ASSERT_TRUE(third.waitForFinished(20000));
    EXPECT_TRUE(third.readAllStandardOutput().contains("App is already running"));

    ::kill(static_cast<pid_t>(newPid), SIGTERM);
    // The new instance was started by the probe and not by a QProcess here, so its end can only be
    // followed through its pid.
    EXPECT_TRUE(testing_support::waitUntil([&] { return !processRuns(newPid); }, std::chrono::seconds(10)));
}

} // namespace
