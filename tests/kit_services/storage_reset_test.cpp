/*
 * Exercises "clear storage and restart" inside the test process, with starting a program, exiting
 * and waiting replaced by recorders. Preferences and a temporary data folder are really cleared,
 * so the results are read from the store, the disk and the captured console lines. The main path
 * runs from confirmation through deletion to launch and exit. The other tests stop it at a
 * cancelled dialog, a refused folder or a missing program, and expect neither a start nor an exit.
 * A last test checks the path rule alone.
 */
#include "app/core/console_log.h"
#include "app/service/database/database_tool.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/storage_reset.h"
#include "tests/kit_services/kit_fixture.h"

#include <QDir>
#include <QFile>

namespace {

using namespace kit_tests;
using app::StorageReset;

class StorageResetTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        app::ConsoleLog::setSink([this](const QString& line, bool) { console.append(line); });
        dataRoot = folder.filePath(QStringLiteral("data/Murvel"));
        ASSERT_TRUE(QDir().mkpath(dataRoot + QStringLiteral("/databases")));
        // An empty file is enough: its presence later tells whether the folder was deleted.
        QFile marker(dataRoot + QStringLiteral("/databases/keep.db"));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    }
    void TearDown() override
    {
        // Both the services and the console sink hold this fixture's pointer, so they are cleared
        // before it goes away.
        StorageReset::setServices({});
        app::ConsoleLog::setSink({});
        KitTest::TearDown();
    }

    // The databases path is copied into its lambda, while program and dataRoot are read through
    // the fixture at each call. A test may therefore change program after calling this.
    void useServices(const QString& databases)
    {
        // In order: program path, start, exit, delay, data root, databases folder. The delay
        // finishes at once, so the tests don't sit through it.
        StorageReset::setServices({[this] { return program; },
                                   [this](const QString& path, QString*) {
                                       started.append(path);
                                       return true;
                                   },
                                   [this](int code) { exits.append(code); },
                                   [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; },
                                   [this] { return dataRoot; }, [databases] { return databases; }});
    }

    QString dataRoot;
    // Defaults to a built executable, so the check that the program exists passes. The start is
    // only recorded, and it never runs from here.
    QString program = QStringLiteral(RESTART_PROBE);
    QStringList console;
    QStringList started;
    QList<int> exits;
};

TEST_F(StorageResetTest, CancellingTheConfirmationChangesNothing)
{
    useServices(dataRoot + QStringLiteral("/databases"));
    app::PreferencesStore::instance().setString(QStringLiteral("kept"), QStringLiteral("1"));
    StorageReset::clearAllAppStorage();
    auto* popUp = top<app::MyPopUpBox>();
    ASSERT_NE(popUp, nullptr);
    EXPECT_EQ(popUp->okButton()->text(), QStringLiteral("Confirm"));
    click(popUp->cancelButton());
    // Gives a clearing that was started by mistake some time to show itself before the checks.
    testing_support::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(host->overlayCount(), 0);
    EXPECT_EQ(app::PreferencesStore::instance().getString(QStringLiteral("kept")), QStringLiteral("1"));
    EXPECT_TRUE(QFile::exists(dataRoot + QStringLiteral("/databases/keep.db")));
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(StorageResetTest, ConfirmingClearsAndRestartsWithTheConsoleMarks)
{
    useServices(dataRoot + QStringLiteral("/databases"));
    app::PreferencesStore::instance().setString(QStringLiteral("gone"), QStringLiteral("1"));
    StorageReset::clearAllAppStorage();
    click(top<app::MyPopUpBox>()->okButton());
    // The exit comes last, so once it is recorded the clearing and the launch are done.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !exits.isEmpty(); }));
    EXPECT_EQ(exits, QList<int>{0});
    EXPECT_EQ(started, QStringList{program}) << "the program itself, no shell";
    EXPECT_FALSE(QFileInfo::exists(dataRoot));
    EXPECT_EQ(app::PreferencesStore::instance().getString(QStringLiteral("gone")), QString());
    const QStringList expected = {QString::fromUtf8("✅ Database folder deleted: ") + dataRoot +
                                      QStringLiteral("/databases"),
                                  QString::fromUtf8("✅ Application support directory deleted."),
                                  QString::fromUtf8("✅ All local storage and cache cleared."),
                                  QString::fromUtf8("🔁 Launching: ") + program};
    // Checks that each mark is present, not the order in which they were printed.
    for (const QString& line : expected) {
        EXPECT_TRUE(console.contains(line)) << line.toStdString() << "\n" << console.join('\n').toStdString();
    }
    EXPECT_FALSE(console.join('\n').contains(QString::fromUtf8("✅ Database closed.")))
        << "no database was open";
    // Reloaded for the fixture's tear-down.
    ASSERT_TRUE(app::PreferencesStore::instance().load(folder.filePath(QStringLiteral("prefs.json"))));
}

TEST_F(StorageResetTest, ATargetOutsideTheAppsDataIsRefusedAndTheProgramStaysOpen)
{
    QTemporaryDir outside;
    QFile precious(outside.filePath(QStringLiteral("precious.txt")));
    ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
    precious.close();
    // Only the databases folder points outside; the data root keeps its normal value. The target
    // has to be refused for lying outside that root.
    useServices(outside.path());
    run(StorageReset::clearAndRestart());
    EXPECT_TRUE(QFile::exists(outside.filePath(QStringLiteral("precious.txt"))));
    EXPECT_TRUE(
        console.join('\n').contains(QString::fromUtf8("❌ Error clearing app storage: refusing to delete ")))
        << console.join('\n').toStdString();
    // The refusal ends the whole run: without a successful clearing there is neither a launch nor
    // an exit.
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(exits.isEmpty());
    EXPECT_EQ(host->dialogCount(), 0) << "the waiting indicator is closed";
    ASSERT_TRUE(app::PreferencesStore::instance().load(folder.filePath(QStringLiteral("prefs.json"))));
}

TEST_F(StorageResetTest, AMissingProgramKeepsThisOneOpen)
{
    useServices(dataRoot + QStringLiteral("/databases"));
    // Takes effect although the services are already set, because their lambda reads the member
    // when called.
    program = folder.filePath(QStringLiteral("no-such-program"));
    run(StorageReset::fullRestartApp());
    EXPECT_TRUE(console.contains(QString::fromUtf8("❌ EXE not found: ") + program));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(exits.isEmpty());
}

// Tests the rule on path text alone, without the fixture, so nothing is deleted and the folders
// need not exist.
TEST(StorageResetRules, OnlyTheAppsOwnDataMayBeDeleted)
{
    const QString home = QDir::homePath();
    const QString root = home + QStringLiteral("/.local/share/Murvel");
    struct Case {
        QString root;
        QString target;
        bool allowed;
    };
    // The root itself and paths below it are allowed. Murvel/../Other begins with the root's text
    // but resolves to its sibling Other, so a plain prefix comparison would wrongly accept it. An
    // empty path on either side is refused, and so is a root that is the home folder or "/", even
    // for targets inside it.
    const std::vector<Case> cases = {
        {root, root, true},
        {root, root + QStringLiteral("/databases"), true},
        {root, root + QStringLiteral("/../Other"), false},
        {root, home + QStringLiteral("/.local/share"), false},
        {root, home, false},
        {root, QStringLiteral("/"), false},
        {root, QString(), false},
        {QString(), QStringLiteral("/tmp/x"), false},
        {home, home + QStringLiteral("/Documents"), false},
        {QStringLiteral("/"), QStringLiteral("/etc"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StorageReset::isSafeDeletionTarget(c.root, c.target), c.allowed)
            << c.root.toStdString() << " -> " << c.target.toStdString();
    }
}

} // namespace
