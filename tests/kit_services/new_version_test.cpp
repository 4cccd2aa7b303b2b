/*
 * Drives the new-version flow from alert to download, finished dialog, file reveal and program
 * end, against the fixture's own server. The dialog gets its downloads folder, clock, reveal and
 * exit as replaceable services. The fixture swaps in lambdas that return fixed values or record
 * the call, so file names are predictable and an exit only adds a number to a list. Downloads
 * finish asynchronously, so the tests wait for an overlay or a dialog count before they read the
 * disk or the server's requests.
 */
#include "app/core/common_dialog.h"
#include "app/ui_kit/new_version_dialog.h"
#include "tests/kit_services/kit_fixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>

namespace {

using namespace kit_tests;
using app::NewVersionDialog;

// 13 + 5000 = 5013 bytes, deliberately compared with a 9000-byte older file further down, where
// leftover bytes would show.
const QByteArray kInstaller = QByteArray("MZ-installer-") + QByteArray(5000, 'i');
// Follows from the fixed clock of 2025-03-03 15:04:05: the hour 15 appears as 03, in twelve-hour
// form.
const QString kFileName = QStringLiteral("release-2025-03-03-03-04-05.exe");

// A null mustUpdate leaves the key out altogether, which is a different input from "0". Present
// values are strings, not numbers.
Json versionRecord(const char* mustUpdate, const QString& url)
{
    Json record{{"app_version", "2.9.10"}, {"download_url", url.toStdString()}};
    if (mustUpdate) {
        record["is_must_update"] = mustUpdate;
    }
    return record;
}

class NewVersion : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        // Only composes the path. The replacement test makes the folder itself before it puts an
        // old file there.
        downloads = folder.filePath(QStringLiteral("home/Downloads"));
        // The services are positional: downloads folder, clock, reveal, exit. The lambdas hold
        // this fixture's pointer, so they must not outlive it.
        NewVersionDialog::setServices({[this] { return downloads; },
                                       [] { return QDateTime(QDate(2025, 3, 3), QTime(15, 4, 5)); },
                                       [this](const QString& path) {
                                           revealed.append(path);
                                           return true;
                                       },
                                       [this](int code) { exits.append(code); }});
        // The server answers 200 with the whole body, although the download asks for a range
        // starting at byte 0.
        server.on(QStringLiteral("files/r.exe"),
                  ApiAnswer::http(200, kInstaller, "application/octet-stream"));
    }
    void TearDown() override
    {
        // Drops the lambdas that point into this fixture before it is destroyed.
        NewVersionDialog::setServices({});
        KitTest::TearDown();
    }

    QString url(const char* name = "r.exe") const
    {
        return server.baseUrl() + QStringLiteral("files/") + name;
    }
    QString target() const { return downloads + QLatin1Char('/') + kFileName; }
    // A file that can't be opened reads as empty, so a missing installer fails the comparison with
    // kInstaller just as a wrong one does.
    static QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString downloads;
    QStringList revealed;
    QList<int> exits;
};

TEST_F(NewVersion, ForcedOffersOneButtonOthersTwoAndNoneCloseByThemselves)
{
    struct Case {
        const char* mustUpdate;
        bool cancellable;
    };
    // Only "2" forces the update. "1", "0" and a missing key all keep the cancel button.
    for (const Case& c : {Case{"2", false}, Case{"1", true}, Case{nullptr, true}, Case{"0", true}}) {
        const std::string name = c.mustUpdate ? c.mustUpdate : "(missing)";
        NewVersionDialog::showNewVersionAlertDialog(versionRecord(c.mustUpdate, url()));
        auto* alert = top<app::NewVersionAlert>();
        ASSERT_NE(alert, nullptr) << name;
        EXPECT_EQ(alert->updateButton()->text(), QStringLiteral("Update")) << name;
        EXPECT_EQ(alert->cancelButton() != nullptr, c.cancellable) << name;
        // Permanent: neither a press beside it nor closing the top-most overlay removes it.
        pressBeside();
        EXPECT_FALSE(host->dismiss()) << name;
        EXPECT_EQ(top<app::NewVersionAlert>(), alert) << name;
        if (alert->cancelButton()) {
            click(alert->cancelButton());
            EXPECT_EQ(host->overlayCount(), 0) << name;
        } else {
            // A forced alert has no cancel button, so it is removed by its tag. Otherwise it would
            // still be open when the next case starts.
            EXPECT_TRUE(host->dismissTag(QStringLiteral("new_version")));
        }
    }
}

TEST_F(NewVersion, TheVersionCheckReachesTheDialogThroughTheStrategy)
{
    app::installUiKitStrategies();
    app::CommonDialog::instance().showNewVersionDialog(versionRecord("1", url()));
    EXPECT_NE(top<app::NewVersionAlert>(), nullptr);
    // CommonDialog is one shared instance, so the strategy is taken out again or it would stay in
    // place for later tests.
    app::CommonDialog::instance().setStrategy(nullptr);
}

TEST_F(NewVersion, UpdateDownloadsIntoDownloadsAndRevealsTheFileThenEnds)
{
    NewVersionDialog::showNewVersionAlertDialog(versionRecord("1", url()));
    click(top<app::NewVersionAlert>()->updateButton());
    EXPECT_EQ(top<app::NewVersionAlert>(), nullptr) << "closed before the download";
    EXPECT_EQ(host->dialogCount(), 1) << "the waiting indicator";
    ASSERT_TRUE(testing_support::waitUntil([&] { return top<app::DownloadFinishedView>() != nullptr; }));
    EXPECT_EQ(host->dialogCount(), 0) << "the indicator is closed";
    EXPECT_EQ(contentOf(target()), kInstaller);
    ASSERT_EQ(server.requestsTo(QStringLiteral("files/r.exe")).size(), 1);
    // "bytes=0-" asks for everything from the first byte, so a fresh download is not sent as a
    // resumed one.
    EXPECT_EQ(server.requestsTo(QStringLiteral("files/r.exe")).first().header("range"),
              QByteArray("bytes=0-"));
    auto* finished = top<app::DownloadFinishedView>();
    EXPECT_EQ(finished->versionLine(),
              QString::fromUtf8("The new version（2.9.10）has been downloaded, please "
                                "clickAutomatically install and restart"));
    pressBeside();
    EXPECT_EQ(top<app::DownloadFinishedView>(), finished);

    click(finished->restartButton());
    EXPECT_EQ(host->overlayCount(), 0);
    EXPECT_EQ(revealed, QStringList{target()}) << "shown in the file manager, never run";
    // The exit list must still be empty here and fill later: the reveal happens with the click,
    // the exit after a delay on the event loop.
    EXPECT_TRUE(exits.isEmpty()) << "the program ends only after the delay";
    ASSERT_TRUE(testing_support::waitUntil([&] { return !exits.isEmpty(); }));
    EXPECT_EQ(exits, QList<int>{0});
}

TEST_F(NewVersion, AnOlderFileOfTheSameNameIsReplacedNotAppendedTo)
{
    ASSERT_TRUE(QDir().mkpath(downloads));
    {
        // The inner scope closes the file, so the old bytes are written out before the download
        // starts. Appending would give 9000 + 5013 = 14013 bytes, and overwriting without
        // truncating would leave 3987 old bytes at the end.
        QFile old(target());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(9000, 'o'));
    }
    run(NewVersionDialog::download(url(), QStringLiteral("2.9.10")));
    ASSERT_TRUE(testing_support::waitUntil([&] { return top<app::DownloadFinishedView>() != nullptr; }));
    EXPECT_EQ(contentOf(target()), kInstaller);
    EXPECT_EQ(server.requestsTo(QStringLiteral("files/r.exe")).first().header("range"),
              QByteArray("bytes=0-"));
}

TEST_F(NewVersion, AFailedDownloadClosesTheIndicatorToastsAndLeavesNoFile)
{
    struct Case {
        const char* name;
        ApiAnswer answer;
    };
    // One failure is a complete HTTP answer whose body must not be saved as the installer, the
    // other a connection that is cut.
    const std::vector<Case> cases = {
        {"missing file", ApiAnswer::http(404, "gone")},
        {"broken off", ApiAnswer::drop()},
    };
    for (const Case& c : cases) {
        server.on(QStringLiteral("files/bad.exe"), c.answer);
        run(NewVersionDialog::download(url("bad.exe"), QStringLiteral("2.9.10")));
        ASSERT_TRUE(testing_support::waitUntil([&] { return host->dialogCount() == 0; })) << c.name;
        EXPECT_EQ(toastText(), QStringLiteral("Request failed")) << c.name;
        // The clock is fixed, so both cases would write to this same path.
        EXPECT_FALSE(QFile::exists(target())) << c.name;
        EXPECT_EQ(host->overlayCount(), 0) << c.name << ": no finished dialog";
        // Without this the second case could read the toast left by the first.
        host->clearToasts();
    }
}

TEST_F(NewVersion, WithoutADownloadsFolderTheHomeFoldersIsMade)
{
    // HOME belongs to the whole process, so it is changed just around the one call that needs it
    // and then put back.
    const QByteArray home = qgetenv("HOME");
    const QString fakeHome = folder.filePath(QStringLiteral("other-home"));
    ASSERT_TRUE(QDir().mkpath(fakeHome));
    qputenv("HOME", fakeHome.toUtf8());
    // The empty downloads folder is what sends targetPath to the home folder.
    NewVersionDialog::setServices({[] { return QString(); },
                                   [] { return QDateTime(QDate(2025, 3, 3), QTime(15, 4, 5)); },
                                   {},
                                   [this](int code) { exits.append(code); }});
    const QString path = NewVersionDialog::targetPath(QDateTime(QDate(2025, 3, 3), QTime(15, 4, 5)));
    qputenv("HOME", home);
    EXPECT_EQ(path, fakeHome + QStringLiteral("/Downloads/") + kFileName);
    // Nothing in this test creates Downloads, so targetPath must make the folder as well as name
    // it.
    EXPECT_TRUE(QFileInfo(fakeHome + QStringLiteral("/Downloads")).isDir());
}

} // namespace
