#include "platform/single_instance.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void writePid(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray readPid(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SingleInstance, StaleOrForeignFilesDoNotBlockAndAreRewritten)
{
    QTemporaryDir dir;
    const QString name = platform::currentProcessName();
    const QString path = dir.filePath(name + ".pid");
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());

    EXPECT_TRUE(platform::isFirstInstance(name, dir.path())) << "no file yet";
    EXPECT_EQ(readPid(path), self);

    QProcess other; // a live process with another name
    other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(other.waitForStarted());
    for (const QByteArray& stale : {QByteArray("999999999"), QByteArray("garbage"), QByteArray(),
                                    QByteArray::number(other.processId())}) {
        writePid(path, stale);
        EXPECT_TRUE(platform::isFirstInstance(name, dir.path())) << stale.constData();
        EXPECT_EQ(readPid(path), self);
    }

    // The file names a running process of the same name: this start is the second.
    writePid(dir.filePath("sleep.pid"), QByteArray::number(other.processId()));
    EXPECT_FALSE(platform::isFirstInstance(QStringLiteral("sleep"), dir.path()));
    EXPECT_EQ(readPid(dir.filePath("sleep.pid")), QByteArray::number(other.processId())) << "left as it was";
    other.kill();
    other.waitForFinished();
    EXPECT_TRUE(platform::isFirstInstance(QStringLiteral("sleep"), dir.path())) << "its process is gone";
}

// Runs the built program the way a user would: twice, with one runtime folder.
class TwoStarts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(runtime.isValid());
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("HOME", home.path());
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
        environment.insert("TMPDIR", home.path());
    }
    void TearDown() override
    {
        if (first.state() != QProcess::NotRunning) {
            first.kill();
            first.waitForFinished();
        }
    }

    QTemporaryDir home;
    QTemporaryDir runtime;
    QProcessEnvironment environment;
    QProcess first;
};

TEST_F(TwoStarts, SecondStartSaysTheAppIsRunningAndEndsWithZero)
{
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(MURVEL_PROGRAM), {});
    ASSERT_TRUE(first.waitForStarted());
    const QString pidFile = QDir(runtime.path()).filePath("Murvel.pid");
    ASSERT_TRUE(testing_support::waitUntil([&] { return QFile::exists(pidFile); }, std::chrono::seconds(20)));

    for (const QStringList& arguments :
         {QStringList{}, QStringList{"multi_window", "3", "{}"}, QStringList{"web_view_title_bar", "1"}}) {
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(MURVEL_PROGRAM), arguments);
        ASSERT_TRUE(second.waitForFinished(20000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_TRUE(second.readAllStandardOutput().contains("App is already running")) << arguments.join(' ').toStdString();
    }
    EXPECT_EQ(first.state(), QProcess::Running) << "the first instance goes on";
}

} // namespace
