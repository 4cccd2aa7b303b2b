/*
 * Tests the program's window at two levels. The first group builds the window in this process with
 * an engine whose entry function records what it sees, and follows it from hidden creation through
 * the first frame to resizing and closing. The second group starts a copy of the built program in
 * a temporary folder and judges it by its exit code, its error output and a file of results. The
 * in-process tests share two globals, which are reset before each of them.
 */
#include "runner/host_window.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Globals because the entry is a plain function taking only the engine, with no place for a test's
// own state.
QStringList g_entryArguments;
bool g_windowVisibleAtEntry = true;

void recordingEntry(engine::Engine* engine)
{
    g_entryArguments = engine->project().entrypointArguments;
    g_windowVisibleAtEntry = engine->view()->window()->isVisible();
    engine->setRootWidget(new QLabel(QStringLiteral("content")));
}

class HostWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_entryArguments.clear();
        // Starts as true, the opposite of what the tests expect, so a false value afterwards
        // proves that the entry ran and found the window hidden.
        g_windowVisibleAtEntry = true;
    }

    static engine::Project project(QStringList arguments)
    {
        engine::Project result = engine::Project::forProgramFolder(QDir::tempPath());
        result.entrypointArguments = std::move(arguments);
        return result;
    }
};

TEST_F(HostWindowTest, ShowsOnlyAfterTheFirstFrameAndHandsTheArgumentsToTheApp)
{
    const engine::Project start = project({QStringLiteral("multi_window"), QStringLiteral("3"), QStringLiteral("{}")});
    // The second argument makes the engine, which lets the test put its own entry function in
    // place of app code loaded from disk.
    runner::HostWindow window(start, [start] { return std::make_unique<engine::Engine>(start, recordingEntry); });
    ASSERT_TRUE(window.Create(QStringLiteral("tovu"), {10, 10}, {1900, 900}));
    ASSERT_NE(window.Handle(), nullptr);
    // No events have been processed since Create, so the window must still be hidden; the wait
    // below lets the first frame happen.
    EXPECT_FALSE(window.Handle()->isVisible()) << "shown before any frame";
    EXPECT_EQ(window.Handle()->windowTitle(), QStringLiteral("tovu"));
    EXPECT_EQ(window.Handle()->geometry(), QRect(10, 10, 1900, 900));

    ASSERT_TRUE(testing_support::waitUntil([&] { return window.Handle()->isVisible(); }));
    EXPECT_FALSE(g_windowVisibleAtEntry);
    EXPECT_EQ(g_entryArguments,
              (QStringList{QStringLiteral("multi_window"), QStringLiteral("3"), QStringLiteral("{}")}));
    EXPECT_EQ(window.engine()->registrarNames().size(), 26) << "plug-ins registered before showing";
    EXPECT_EQ(window.engine()->view()->parentWidget(), window.Handle());
}

TEST_F(HostWindowTest, ViewKeepsFillingTheClientArea)
{
    const engine::Project start = project({});
    runner::HostWindow window(start, [start] { return std::make_unique<engine::Engine>(start, recordingEntry); });
    ASSERT_TRUE(window.Create(QStringLiteral("tovu"), {10, 10}, {800, 600}));
    ASSERT_TRUE(testing_support::waitUntil([&] { return window.Handle()->isVisible(); }));
    window.Handle()->resize(1024, 700);
    ASSERT_TRUE(testing_support::waitUntil([&] { return window.engine()->view()->size() == QSize(1024, 700); }));
}

TEST_F(HostWindowTest, FailsWithoutTheAppCodeAndShowsNothing)
{
    // No engine maker is passed here, so the window depends on app code in the project's folder,
    // the temporary directory, and the error has to name app.so.
    runner::HostWindow window(project({}));
    EXPECT_FALSE(window.Create(QStringLiteral("tovu"), {10, 10}, {1900, 900}));
    EXPECT_TRUE(window.error().contains(QStringLiteral("app.so"))) << window.error().toStdString();
    // Lets pending events run first, so a show that was merely queued would be noticed as well.
    testing_support::spin(std::chrono::milliseconds(20));
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(widget->isVisible());
    }
}

TEST_F(HostWindowTest, ClosingTheWindowDestroysItAndEndsTheLoopWhenAsked)
{
    const engine::Project start = project({});
    runner::HostWindow window(start, [start] { return std::make_unique<engine::Engine>(start, recordingEntry); });
    ASSERT_TRUE(window.Create(QStringLiteral("tovu"), {10, 10}, {400, 300}));
    ASSERT_TRUE(testing_support::waitUntil([&] { return window.Handle() && window.Handle()->isVisible(); }));
    window.Handle()->close();
    // Checked directly after close(), with no event processing between, so window and engine must
    // both be gone by the time close() returns.
    EXPECT_EQ(window.Handle(), nullptr);
    EXPECT_EQ(window.engine(), nullptr) << "the engine shuts down with the window";
}

// Runs the real program from a copy of bin/ whose data/ holds the given app code (or none).
class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QFileInfo program(QStringLiteral(MURVEL_PROGRAM));
        const QDir bin = program.absoluteDir();
        // Takes only the files directly in bin/, not its subfolders. A data/ folder there is left
        // behind, and each test decides whether app code is present.
        for (const QFileInfo& file : bin.entryInfoList(QDir::Files)) {
            ASSERT_TRUE(QFile::copy(file.absoluteFilePath(), dir.filePath(file.fileName())));
        }
        QFile::setPermissions(dir.filePath(program.fileName()),
                              QFile::permissions(program.absoluteFilePath()));
    }

    // Returns the exit code, or -1 if the program crashed, so a crash cannot pass for a regular
    // exit. The offscreen platform lets it run without a display.
    int run(const QStringList& arguments, QString* errorOutput = nullptr)
    {
        QProcess process;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("MURVEL_PROBE_OUTPUT"), dir.filePath(QStringLiteral("probe.txt")));
        process.setProcessEnvironment(environment);
        process.start(dir.filePath(QStringLiteral("Murvel")), arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        if (errorOutput) {
            *errorOutput = QString::fromUtf8(process.readAllStandardError());
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QTemporaryDir dir;
};

TEST_F(ProgramRun, ExitsWithOneAndAClearMessageWhenTheAppCodeIsMissing)
{
    QString errors;
    EXPECT_EQ(run({}, &errors), 1);
    EXPECT_TRUE(errors.contains(QStringLiteral("Murvel cannot start"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("app.so"))) << errors.toStdString();
}

TEST_F(ProgramRun, AppCodeReceivesExactlyTheArgumentsAndTheWindowShowsAfterItsFrame)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("data")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(MURVEL_PROBE_APP), dir.filePath(QStringLiteral("data/app.so"))));
    // Qt's own options must reach the app untouched, not be eaten by the toolkit.
    EXPECT_EQ(run({QStringLiteral("multi_window"), QStringLiteral("3"), QStringLiteral("{}"),
                   QStringLiteral("-style"), QString::fromUtf8("\xc3\xa9t\xc3\xa9")}),
              0);
    QFile out(dir.filePath(QStringLiteral("probe.txt")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The file holds seven lines: five arguments in hex, then the window's state before and after
    // its frame. Skipping empty parts drops the one behind the last newline.
    QStringList lines = QString::fromLatin1(out.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 7) << lines.join(QLatin1Char('|')).toStdString();
    QStringList arguments;
    for (int i = 0; i < 5; ++i) {
        // Hex keeps every argument on one plain ASCII line whatever its bytes: "3" is 33 and the
        // last argument is c3a974c3a9.
        arguments.append(QString::fromUtf8(QByteArray::fromHex(lines.at(i).toLatin1())));
    }
    EXPECT_EQ(arguments, (QStringList{QStringLiteral("multi_window"), QStringLiteral("3"), QStringLiteral("{}"),
                                      QStringLiteral("-style"), QString::fromUtf8("\xc3\xa9t\xc3\xa9")}));
    EXPECT_EQ(lines.at(5), QStringLiteral("hidden"));
    EXPECT_EQ(lines.at(6), QStringLiteral("shown"));
}

} // namespace
