/*
 * Checks how picture sizes are computed and read, how a JPEG carrying an orientation tag is
 * rewritten upright, and how the writers name and place their files. The pictures are made in
 * memory, encoded, and then handed over either as bytes or as the path of a file written first.
 * The fixture points the app's local cache into a temporary folder, so the tests can look at what
 * the writers leave in its private subfolder. Asynchronous answers are unwrapped with await, where
 * nullopt stands for a size that could not be read.
 */
#include "app/service/app_file_utils.h"
#include "app/service/files/image_utils.h"
#include "app/service/local_files.h"
#include "tests/support/test_support.h"
#include "tests/ui_kit_more/picture_files.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace app;
using testing_support::await;
using ui_kit_more::halvesPicture;
using ui_kit_more::jpegWithOrientation;
using ui_kit_more::near;
using ui_kit_more::writeFile;

// The buffer writes straight into `bytes`, so nothing touches the disk and the same bytes can
// serve as a file's content or as an in-memory picture.
QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The first two values go in, the last two are the size expected back.
struct BubbleCase {
    qreal w, h, shownW, shownH;
};

class BubbleSizes : public testing::TestWithParam<BubbleCase> {};

TEST_P(BubbleSizes, FitInto300WithoutEnlarging)
{
    const BubbleCase& c = GetParam();
    EXPECT_EQ(ImageSizeUtil::computeImageSize(c.w, c.h), QSizeF(c.shownW, c.shownH));
}

// The longer side is brought to 300 and the other follows: 600 by 300 is halved to 300 by 150, 100
// by 400 shrinks by 300/400 to 75 by 300. 200 by 250 already fits and stays as it is. A width of 0
// stays 0 while the height is still capped, so 0 by 500 gives 0 by 300.
INSTANTIATE_TEST_SUITE_P(Table, BubbleSizes,
                         testing::Values(BubbleCase{600, 300, 300, 150}, BubbleCase{100, 400, 75, 300},
                                         BubbleCase{400, 100, 300, 75}, BubbleCase{200, 250, 200, 250},
                                         BubbleCase{0, 500, 0, 300}, BubbleCase{300, 300, 300, 300},
                                         BubbleCase{900, 900, 300, 300}));

class PictureFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so nothing is written without a
        // folder to hold it.
        ASSERT_TRUE(dir.isValid());
        AppFileUtils::setLocalCachePath(dir.filePath("cache"));
    }
    // The path is set through a static call and would outlive the fixture, leaving later tests
    // with a cache inside a deleted folder.
    void TearDown() override { AppFileUtils::setLocalCachePath({}); }

    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        writeFile(path, bytes);
        return path;
    }
    // Only names the folder and does not create it. The path is absolute so that it compares equal
    // with QFileInfo::absolutePath.
    QString privateFolder() const { return QDir(dir.filePath("cache/im_temp_images")).absolutePath(); }

    // Deleted with its content when the fixture goes; each test gets its own.
    QTemporaryDir dir;
};

TEST_F(PictureFilesTest, ImageSizesAreRememberedButFailuresAreNot)
{
    ImageHelper helper;
    const QString path = file("wide.png", png(halvesPicture(40, 20, Qt::red, Qt::blue)));
    EXPECT_EQ(await(helper.getImageSize(path)), QSizeF(40, 20));
    // Another picture under the same path: the remembered size answers, nothing is decoded again.
    writeFile(path, png(halvesPicture(10, 10, Qt::red, Qt::blue)));
    EXPECT_EQ(await(helper.getImageSize(path)), QSizeF(40, 20));

    EXPECT_EQ(await(helper.getImageSize(QString())), std::nullopt);
    // The empty path must not become a key either, or it would answer later calls.
    EXPECT_FALSE(helper.sizes.contains(QString()));

    const QString later = file("later.png", "not a picture yet");
    EXPECT_EQ(await(helper.getImageSize(later)), std::nullopt);
    EXPECT_FALSE(helper.sizes.contains(later)) << "a failure is not remembered";
    // Had the failure been stored under this path, the valid picture now lying there would still
    // be answered with nullopt.
    writeFile(later, png(halvesPicture(30, 70, Qt::red, Qt::blue)));
    EXPECT_EQ(await(helper.getImageSize(later)), QSizeF(30, 70));

    EXPECT_EQ(await(helper.getImageSize(dir.filePath("missing.png"))), std::nullopt);
}

TEST(PictureBytes, MemorySizeOfEncodedBytes)
{
    EXPECT_EQ(await(ImageHelper::getMemoryImageSize(png(halvesPicture(12, 34, Qt::red, Qt::blue)))),
              QSizeF(12, 34));
    EXPECT_EQ(await(ImageHelper::getMemoryImageSize("garbage")), std::nullopt);
    EXPECT_EQ(await(ImageHelper::getMemoryImageSize({})), std::nullopt);
}

TEST(PictureBytes, TheDesktopAsksNoStoragePermission)
{
    // The answer may not depend on the message: empty, ASCII and Chinese text all have to give
    // true.
    for (const char* message : {"", "storage", "需要相册权限"}) {
        EXPECT_TRUE(await(CheckPermission::onlyCheckStorageAndPhotos(QString::fromUtf8(message))));
    }
}

TEST_F(PictureFilesTest, AnExifTurnedJpegIsWrittenUprightWithoutItsTag)
{
    // Stored 400 by 200 red|blue; orientation 6 shows it 200 by 400 with red on top.
    const QString path = file("turned.jpg", jpegWithOrientation(halvesPicture(400, 200, Qt::red, Qt::blue), 6));
    const QString fixed = await(ImageHelper::fixExifRotation(path));
    // Getting the source path back would mean that nothing was rewritten, and the checks below
    // would look at the wrong file.
    ASSERT_NE(fixed, path);
    const QFileInfo info(fixed);
    EXPECT_EQ(info.absolutePath(), privateFolder());
    EXPECT_EQ(info.suffix(), "jpg");
    // toLongLong clears the flag as soon as the name holds anything but a number, which makes it
    // the test for a name of bare milliseconds.
    bool numeric = false;
    (void)info.completeBaseName().toLongLong(&numeric);
    EXPECT_TRUE(numeric) << "named by its milliseconds: " << fixed.toStdString();
    // The mask is zero only if neither the group nor other users may read the folder.
    EXPECT_EQ(QFile::permissions(privateFolder()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    QImageReader reader(fixed);
    // Pixels are wanted as stored. With the automatic turn on, a leftover tag could make a file
    // look upright whose pixels are not.
    reader.setAutoTransform(false);
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_EQ(int(reader.transformation()), int(QImageIOHandler::TransformationNone)) << "no orientation left to apply";
    const QImage upright = reader.read();
    ASSERT_EQ(upright.size(), QSize(200, 400));
    // Both samples lie 10 rows from an edge, far from the colour border at row 200, and `near`
    // leaves room for what JPEG compression does to a colour.
    EXPECT_TRUE(near(upright.pixelColor(100, 10), Qt::red));
    EXPECT_TRUE(near(upright.pixelColor(100, 390), Qt::blue));
}

TEST_F(PictureFilesTest, WhatIsNoPictureKeepsItsPath)
{
    // Text under another suffix, a missing file and an empty path all come back unchanged, so a
    // caller can go on with the returned path in each case.
    for (const QString& path : {file("notes.txt", "plain words"), dir.filePath("missing.jpg"), QString()}) {
        EXPECT_EQ(await(ImageHelper::fixExifRotation(path)), path);
    }
    EXPECT_TRUE(!QFileInfo::exists(privateFolder()) || QDir(privateFolder()).isEmpty()) << "nothing written";
}

struct PlantedCase {
    const char* name;
    const char* pattern; // the writer's name with %1 for the milliseconds
    // Returns the path of the file written, or nullopt if there was none. A writer that makes its
    // own picture ignores the argument.
    std::function<std::optional<QString>(const QString& picture)> write;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in testing::Test a second
// time next to the fixture.
class PlantedNames : public PictureFilesTest, public testing::WithParamInterface<PlantedCase> {};

// Another local user may guess the next names: links planted under them are neither followed nor replaced.
TEST_P(PlantedNames, AreNeitherFollowedNorOverwritten)
{
    const PlantedCase& c = GetParam();
    const QString picture = file("turned.jpg", jpegWithOrientation(halvesPicture(40, 20, Qt::red, Qt::blue), 6));
    const QString victim = file("victim.txt", "keep me");
    // The links can only be planted in a folder that exists, so it is made before the writer gets
    // to it, with rights for the owner alone.
    ASSERT_TRUE(QDir().mkpath(privateFolder()));
    QFile::setPermissions(privateFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QStringList planted;
    // One link for each millisecond of the next three seconds, so a writer that starts within that
    // time finds the name for its current millisecond taken.
    for (qint64 ms = now; ms < now + 3000; ++ms) {
        const QString name = QDir(privateFolder()).filePath(QString::fromLatin1(c.pattern).arg(ms));
        // Every other one a dangling link, which an ordinary create would follow into a new file.
        const QString target = ms % 2 ? victim : dir.filePath(QStringLiteral("made-%1").arg(ms));
        ASSERT_TRUE(QFile::link(target, name));
        planted << name;
    }

    const std::optional<QString> written = c.write(picture);
    ASSERT_TRUE(written.has_value());
    EXPECT_FALSE(planted.contains(*written));
    EXPECT_FALSE(QFileInfo(*written).isSymLink());
    EXPECT_EQ(QFileInfo(*written).absolutePath(), privateFolder());
    // The links with odd milliseconds point at this file, so its unchanged text shows that no
    // writer went through one of them.
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep me");
    // A planted name that is no longer a link would have been replaced by a real file or removed.
    for (const QString& name : planted) {
        EXPECT_TRUE(QFileInfo(name).isSymLink()) << name.toStdString();
    }
    EXPECT_TRUE(QDir(dir.path()).entryList({"made-*"}).isEmpty()) << "a dangling link was followed";
}

INSTANTIATE_TEST_SUITE_P(
    Writers, PlantedNames,
    testing::Values(PlantedCase{"BakedJpeg", "%1.jpg",
                                [](const QString& picture) -> std::optional<QString> {
                                    // An unchanged path means no file was written; it is turned
                                    // into nullopt so that the has_value check catches it.
                                    const QString fixed = await(ImageHelper::fixExifRotation(picture));
                                    return fixed == picture ? std::nullopt : std::optional<QString>(fixed);
                                }},
                    PlantedCase{"PastedPicture", "im-image-%1.png",
                                [](const QString&) {
                                    return LocalFiles::writeImageUnit8ListData(
                                        png(halvesPicture(8, 8, Qt::red, Qt::blue)));
                                }}),
    [](const testing::TestParamInfo<PlantedCase>& param) { return std::string(param.param.name); });

} // namespace
