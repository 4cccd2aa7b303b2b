#include "platform/single_instance.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>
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

    QString pidFile() const { return QDir(runtime.path()).filePath("Murvel.pid"); }

    // The lines of the app log (the "log" table of "log.db") that contain the text.
    int logLinesWith(const QString& text) const {
        const QString path = home.filePath("data/Murvel/databases/log.db");
        if (!QFile::exists(path)) {
            return 0;
        }
        SQLite::Database log(path.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement query(log, "SELECT count(*) FROM log WHERE instr(value, ?) > 0");
        query.bind(1, text.toStdString());
        return query.executeStep() ? query.getColumn(0).getInt() : 0;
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
    ASSERT_TRUE(
        testing_support::waitUntil([&] { return QFile::exists(pidFile()); }, std::chrono::seconds(20)));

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

// A start that can show nothing ends at once and gives its place up, so the user's next start runs.
TEST_F(TwoStarts, StartsThatShowNothingEndAndLeaveNoPidFile) {
    struct Case {
        QStringList arguments;
        int exitCode;
        const char* logged; // what the app log says about it; null: nothing
    };
    const Case cases[] = {
        {{"multi_window", "x"}, 1, "secondary window not started"},
        {{"multi_window"}, 1, "secondary window not started"},
        {{"multi_window", "5", "{not json"}, 1, "secondary window not started"},
        {{"multi_window", "5", "{\"code\": 5}"}, 1, "secondary window not started"},
        // Valid arguments, but no page can be built for them.
        {{"multi_window", "5", "{}"}, 1, "secondary window page failed"},
        // There is no title bar to draw for this app's web-view windows.
        {{"web_view_title_bar", "1"}, 0, nullptr},
    };
    for (const Case& start : cases) {
        const std::string name = start.arguments.join(' ').toStdString();
        const int loggedBefore = start.logged ? logLinesWith(start.logged) : 0;
        QProcess refused;
        refused.setProcessEnvironment(environment);
        refused.start(QStringLiteral(MURVEL_PROGRAM), start.arguments);
        ASSERT_TRUE(refused.waitForFinished(20000)) << name << ": still running";
        EXPECT_EQ(refused.exitStatus(), QProcess::NormalExit) << name;
        EXPECT_EQ(refused.exitCode(), start.exitCode) << name;
        EXPECT_FALSE(QFile::exists(pidFile())) << name;
        if (start.logged) {
            EXPECT_EQ(logLinesWith(start.logged), loggedBefore + 1) << name;
        }
    }

    // The next plain start is the first instance: it claims the place instead of being refused.
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(MURVEL_PROGRAM), {});
    ASSERT_TRUE(first.waitForStarted());
    const QByteArray self = QByteArray::number(first.processId());
    const auto claimed = [&] {
        QFile file(pidFile());
        return file.open(QIODevice::ReadOnly) && file.readAll() == self;
    };
    ASSERT_TRUE(testing_support::waitUntil(claimed, std::chrono::seconds(20)))
        << first.readAllStandardOutput().toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_FALSE(first.readAllStandardOutput().contains("App is already running"));
}

} // namespace
