/*
 * Checks how names from messages and URLs become local paths, and how files are copied, measured,
 * stored temporarily and opened. Name and size rules are tested as plain functions; the tests that
 * touch the disk work in a fresh temporary documents folder. A recording launcher stands in for
 * the desktop, so a test can tell an opened target from a revealed or refused one. Folder, cache
 * path and launcher are app-wide settings, which is why each is set for a test and reset
 * afterwards.
 */
#include "app/service/app_file_utils.h"
#include "app/service/files/file_store.h"
#include "app/service/local_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using app::LocalFiles;

// A documents folder of its own and a launcher that records instead of starting anything.
class LocalFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test works with a folder
        // that could not be created.
        ASSERT_TRUE(documents.isValid());
        LocalFiles::setDocumentsFolder(documents.path());
        // Both callbacks report success, so a false result from opening a file comes from the
        // rules under test and not from the launcher.
        app::setFileLauncher({[this](const QUrl& url) {
                                  opened.append(url);
                                  return true;
                              },
                              [this](const QString& path) {
                                  revealed.append(path);
                                  return true;
                              }});
    }
    void TearDown() override
    {
        // The launcher callbacks point into this object and the folder is deleted together with
        // it, so neither setting may outlast the test.
        LocalFiles::setDocumentsFolder(QString());
        app::setFileLauncher({});
    }

    // The place where LocalFiles is expected to keep its files: the folder named file below the
    // documents folder.
    QString folder() const { return QDir(documents.path()).filePath(QStringLiteral("file")); }
    // Creates missing parent folders and replaces earlier content, since opening for writing only
    // truncates the file. The data is on disk when the function returns because the QFile closes
    // as it goes out of scope. Returning the path lets callers write and name a file in one
    // expression.
    static QString write(const QString& path, const QByteArray& content = "data")
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    QTemporaryDir documents;
    QList<QUrl> opened;
    QStringList revealed;
};

TEST(LocalFileNames, DerivedNamesAndLastComponents)
{
    struct Case {
        const char* name;
        const char* url;
        const char* derived;
    };
    // The last four characters of the URL go between an underscore and the name's final suffix:
    // x9Q7 turns report.pdf into report_x9Q7.pdf, and a URL ending in .pdf gives report_.pdf.pdf.
    // A URL that is empty or just four characters long leaves the name alone. Names that come to
    // nothing, such as two dots, fall back to file, and control characters are dropped. In the
    // photo row the tail is /x/y, whose slashes become underscores.
    const Case cases[] = {
        {"report.pdf", "https://h/f/a1b2.pdf", "report_.pdf.pdf"},
        {"report.pdf", "https://h/f/x9Q7", "report_x9Q7.pdf"},
        {"archive.tar.gz", "https://h/ab12", "archive_ab12.gz"},
        {"notes", "https://h/ab12", "notes_ab12"},
        {"report.pdf", "ab12", "report.pdf"},
        {"report.pdf", "", "report.pdf"},
        // Names from a message lose every folder part before the rule applies.
        {"../../x.desktop", "", "x.desktop"},
        {"..\\..\\evil.bat", "https://h/zz99", "evil_zz99.bat"},
        {"..", "", "file"},
        {".", "https://h/ab12", "file_ab12"},
        {"", "", "file"},
        {"a\nb\x01.txt", "", "ab.txt"},
        // A URL whose last four characters hold a separator cannot add a folder.
        {"photo.png", "https://h/x/y", "photo__x_y.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocalFiles::derivedFileName(QString::fromUtf8(c.name), QString::fromUtf8(c.url)),
                  QString::fromUtf8(c.derived))
            << c.name << " " << c.url;
    }

    // Both kinds of slash separate components. An empty input stays empty here, unlike in
    // derivedFileName, which falls back to file.
    const std::pair<const char*, const char*> names[] = {
        {"C:\\a\\b.txt", "b.txt"}, {"x/y/b.txt", "b.txt"}, {"https://h/p/q.mp4", "q.mp4"}, {"", ""}, {"plain", "plain"}};
    for (const auto& [input, expected] : names) {
        EXPECT_EQ(LocalFiles::getFileName(QString::fromUtf8(input)), QString::fromUtf8(expected)) << input;
    }
}

TEST(LocalFileNames, ReadableSizes)
{
    // Zero and negative sizes share one text without decimals; from one byte up there are two. The
    // unit is chosen before rounding: 1048575 is still below 1 MB, and divided by 1024 it is
    // 1023.999, which prints as 1024.00 KB.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 B"},          {-5, "0 B"},           {1, "1.00 B"},           {1023, "1023.00 B"},
        {1024, "1.00 KB"},   {1536, "1.50 KB"},     {1048576, "1.00 MB"},    {1073741824, "1.00 GB"},
        {1099511627776LL, "1.00 TB"}, {1125899906842624LL, "1.00 PB"}, {1048575, "1024.00 KB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(LocalFiles::formatBytes(bytes), QString::fromLatin1(text)) << bytes;
    }
}

TEST_F(LocalFilesTest, ReceivedNamesStayInsideTheFileFolder)
{
    // Covers parent steps, an absolute path, backslashes and a path that climbs out after entering
    // a folder. Each name goes through both lookups, by file name and by URL, since either can
    // receive text from outside.
    for (const char* name : {"../../x.desktop", "..", "/etc/passwd", "..\\..\\x", "sub/../../y"}) {
        const QString path = LocalFiles::getLocalPathByFileName(QString::fromUtf8(name), QStringLiteral("u"));
        EXPECT_TRUE(LocalFiles::liesInside(folder(), path)) << name << " -> " << path.toStdString();
        const QString byUrl = LocalFiles::getLocalPathByUrl(QString::fromUtf8(name));
        EXPECT_TRUE(LocalFiles::liesInside(folder(), byUrl)) << name << " -> " << byUrl.toStdString();
    }
    EXPECT_EQ(LocalFiles::getLocalPathByFileName(QStringLiteral("report.pdf"), QStringLiteral("https://h/x9Q7")),
              QDir(folder()).filePath(QStringLiteral("report_x9Q7.pdf")));

    // The verified lookup returns nothing until the file exists. Once it has been written, the
    // same URL yields the path made from its last component, a.txt.
    EXPECT_FALSE(LocalFiles::getAndVerifyLocalPathByUrl(QStringLiteral("https://h/a.txt")));
    write(QDir(folder()).filePath(QStringLiteral("a.txt")));
    EXPECT_EQ(LocalFiles::getAndVerifyLocalPathByUrl(QStringLiteral("https://h/a.txt")),
              QDir(folder()).filePath(QStringLiteral("a.txt")));
    EXPECT_TRUE(LocalFiles::isExistFile(QStringLiteral("a.txt"), QString()));
}

TEST_F(LocalFilesTest, CopiesRenamesAndSizes)
{
    const QString source = write(QDir(documents.path()).filePath(QStringLiteral("picked/photo.png")), QByteArray(2048, 'x'));
    const std::optional<QString> copied = LocalFiles::copyFileToAppSandbox(source, QStringLiteral("photo.png"));
    ASSERT_TRUE(copied);
    EXPECT_EQ(*copied, QDir(folder()).filePath(QStringLiteral("photo.png")));
    // The size comes back in units of 1048576 bytes, so 2048 bytes are expected as 0.001953125.
    // The tolerance only allows for floating-point error.
    EXPECT_NEAR(LocalFiles::getFileSize(*copied), 2048.0 / 1048576.0, 1e-12);
    // A second copy of the same name replaces the first.
    write(source, "new");
    ASSERT_TRUE(LocalFiles::copyFileToAppSandbox(source, QStringLiteral("photo.png")));
    // Three bytes is the length of the new content, which shows that the old 2048 bytes were
    // replaced and not kept or appended to.
    EXPECT_EQ(QFileInfo(*copied).size(), 3);
    EXPECT_FALSE(LocalFiles::copyFileToAppSandbox(source + QStringLiteral(".missing"), QStringLiteral("p.png")));

    // Failure is reported as an empty string, here for a missing name and further down for a
    // missing source. An empty folder argument is no failure: it selects the app's own file
    // folder.
    EXPECT_EQ(LocalFiles::copyExistsFileToDir(source, QString(), QString()), QString());
    EXPECT_EQ(LocalFiles::copyExistsFileToDir(source, QString(), QStringLiteral("kept.png")),
              QDir(folder()).filePath(QStringLiteral("kept.png")));
    const QString chosen = QDir(documents.path()).filePath(QStringLiteral("chosen"));
    QDir().mkpath(chosen);
    // Only the last component of the given name is used, so the parent steps cannot lead out of
    // the chosen folder.
    EXPECT_EQ(LocalFiles::copyExistsFileToDir(source, chosen, QStringLiteral("../../escape.png")),
              QDir(chosen).filePath(QStringLiteral("escape.png")));
    EXPECT_EQ(LocalFiles::copyExistsFileToDir(source + QStringLiteral("x"), chosen, QStringLiteral("n.png")), QString());

    EXPECT_TRUE(LocalFiles::renameFile(*copied, *copied + QStringLiteral(".old")));
    // The first rename moved the file away, so the second has no source and must fail. The size of
    // the now missing file is then read as 0.0 rather than raising an error.
    EXPECT_FALSE(LocalFiles::renameFile(*copied, *copied + QStringLiteral(".again")));
    EXPECT_EQ(LocalFiles::getFileSize(*copied), 0.0);
}

// A copy saved to a place the user chose gets the modes his own programs give there, also from a private
// file of the app; the app's own file folder and the copies kept in it stay his alone.
TEST_F(LocalFilesTest, ChosenPlacesGetTheUsualModesTheFileFolderStaysPrivate) {
    // Used as a mask: a result of zero means that nobody but the owner has any access.
    const auto groupOrOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                               QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // FileStore keeps a directory setting of its own, so it is pointed at the same folder to let
    // one loop check both classes. The fixture does not reset this setting; the last line of the
    // test does.
    app::FileStore::setFileDirectory(folder());
    const QString source = write(QDir(documents.path()).filePath(QStringLiteral("private/photo.png")));
    // An owner-only source makes the check meaningful, because a copy that simply carried over the
    // modes of its source would come out private as well.
    ASSERT_TRUE(QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // The modes of a plain new folder and file, from this process's umask.
    const QString plain = QDir(documents.path()).filePath(QStringLiteral("plain"));
    ASSERT_TRUE(QDir().mkdir(plain));
    const auto usualFolder = QFile::permissions(plain);
    const auto usualFile = QFile::permissions(write(QDir(plain).filePath(QStringLiteral("plain.png"))));

    using Copy = std::function<QString(const QString&, const QString&, const QString&)>;
    // The two functions share one signature, so the loop puts both through identical checks.
    const std::pair<const char*, Copy> copies[] = {{"LocalFiles", &LocalFiles::copyExistsFileToDir},
                                                   {"FileStore", &app::FileStore::copyExistsFileToDir}};
    for (const auto& [name, copy] : copies) {
        SCOPED_TRACE(name);
        // Two missing levels are requested so that the modes of the created parent can be checked
        // too. The class name in the path keeps the second round from finding folders made by the
        // first.
        const QString chosen = QDir(documents.path()).filePath(QStringLiteral("chosen-%1/deeper").arg(name));
        const QString saved = copy(source, chosen, QStringLiteral("saved.png"));
        ASSERT_EQ(saved, QDir(chosen).filePath(QStringLiteral("saved.png")));
        EXPECT_EQ(QFile::permissions(saved), usualFile);
        EXPECT_EQ(QFile::permissions(chosen), usualFolder);
        EXPECT_EQ(QFile::permissions(QFileInfo(chosen).path()), usualFolder);

        // With no folder given, the copy lands in the app's file folder, where the opposite rule
        // holds and group and others get nothing.
        const QString kept = copy(source, QString(), QStringLiteral("kept-%1.png").arg(name));
        EXPECT_EQ(QFileInfo(kept).absolutePath(), QFileInfo(folder()).absoluteFilePath());
        EXPECT_EQ(QFile::permissions(kept) & groupOrOthers, 0);
    }
    EXPECT_EQ(QFile::permissions(folder()) & groupOrOthers, 0);
    app::FileStore::setFileDirectory(QString());
}

TEST_F(LocalFilesTest, TemporaryImagesGoToThePerUserTemporaryFolder)
{
    app::AppFileUtils::setLocalCachePath(QDir(documents.path()).filePath(QStringLiteral("cache")));
    EXPECT_FALSE(LocalFiles::writeImageUnit8ListData(QByteArray()));
    const std::optional<QString> path = LocalFiles::writeImageUnit8ListData("\x89PNG");
    // Reset before the assertions, so that a fatal failure below cannot leave the cache path set
    // for later tests.
    app::AppFileUtils::setLocalCachePath(QString());
    ASSERT_TRUE(path);
    // Only the start and the end of the name are checked; the part between them is left open.
    EXPECT_TRUE(path->startsWith(QDir(documents.path()).filePath(QStringLiteral("cache/im_temp_images/im-image-"))));
    EXPECT_TRUE(path->endsWith(QStringLiteral(".png")));
    QFile file(*path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\x89PNG"));
}

TEST_F(LocalFilesTest, OpeningRefusesWhatWouldRunOrLeaveTheFolder)
{
    // Each file isolates one rule. The script has neither a suffix nor an execute bit and is
    // recognisable only by its first line, while the file named tool has harmless content but an
    // execute bit. The link lies in the folder but leads to a file outside it.
    const QString document = write(QDir(folder()).filePath(QStringLiteral("doc.pdf")));
    const QString launcherFile = write(QDir(folder()).filePath(QStringLiteral("x.desktop")));
    const QString script = write(QDir(folder()).filePath(QStringLiteral("run-me")), "#!/bin/sh\necho hi\n");
    const QString marked = write(QDir(folder()).filePath(QStringLiteral("tool")), "plain");
    QFile::setPermissions(marked, QFile::permissions(marked) | QFileDevice::ExeOwner);
    const QString outside = write(QDir(documents.path()).filePath(QStringLiteral("outside.pdf")));
    const QString link = QDir(folder()).filePath(QStringLiteral("link.pdf"));
    ASSERT_TRUE(QFile::link(outside, link));

    enum class Outcome { opened, revealed, refused };
    // Revealed counts as accepted, though the file is only shown and not started. Web addresses
    // open, while file URLs, script URLs and unknown schemes are refused. The path with a parent
    // step names a file that exists, so it is refused for its location; missing.pdf is in the
    // right place and is refused because it does not exist.
    const std::pair<QString, Outcome> cases[] = {
        {QStringLiteral("https://example.com/a?b=1"), Outcome::opened},
        {QStringLiteral("http://example.com"), Outcome::opened},
        {QStringLiteral("file:///etc/passwd"), Outcome::refused},
        {QStringLiteral("javascript:alert(1)"), Outcome::refused},
        {QStringLiteral("myapp://do/something"), Outcome::refused},
        {document, Outcome::opened},
        {launcherFile, Outcome::revealed},
        {script, Outcome::revealed},
        {marked, Outcome::revealed},
        {outside, Outcome::refused},
        {link, Outcome::refused},
        {QDir(folder()).filePath(QStringLiteral("../outside.pdf")), Outcome::refused},
        {QDir(folder()).filePath(QStringLiteral("missing.pdf")), Outcome::refused},
    };
    for (const auto& [target, outcome] : cases) {
        opened.clear();
        revealed.clear();
        const bool accepted = app::WindowsOpenFileClass::openFileMethod(target, true, true, true);
        EXPECT_EQ(accepted, outcome != Outcome::refused) << target.toStdString();
        EXPECT_EQ(opened.size(), outcome == Outcome::opened ? 1 : 0) << target.toStdString();
        EXPECT_EQ(revealed.size(), outcome == Outcome::revealed ? 1 : 0) << target.toStdString();
    }
    opened.clear();
    app::WindowsOpenFileClass::openFileMethod(document);
    ASSERT_EQ(opened.size(), 1);
    // The launcher receives the canonical path, so the expected URL is built from that too;
    // otherwise a temporary folder reached through a link would compare as different.
    EXPECT_EQ(opened.first(), QUrl::fromLocalFile(QFileInfo(document).canonicalFilePath()));
}

} // namespace
