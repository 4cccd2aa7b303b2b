/*
 * Tests the picture, icon and video-thumbnail helpers by giving them files built in memory and
 * checking the sizes, pixels, paths and bytes that come back. Small builders at the top make solid
 * pictures, a JPEG with an EXIF tag and a playable AVI, so no binary samples are needed. The
 * fixture points the helpers' shared settings (assets, file store, image cache, TLS configuration)
 * at a temporary folder and a loopback server before a test, and clears them again afterwards.
 * Asynchronous results are taken through await, while widgets that fill in later are polled with
 * waitUntil.
 */
#include "app/service/files/file_store.h"
#include "app/service/files/image_utils.h"
#include "engine/engine.h"
#include "tests/fakes/fake_api_server.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using fakes::ApiAnswer;
using testing_support::await;

// QBuffer writes straight into the byte array, so the bytes are complete once save returns and no
// temporary file is needed.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A single colour lets a test check any pixel by exact value after scaling, since blending equal
// neighbours gives the same colour again. The format has an alpha channel.
QImage solid(QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// A JPEG whose EXIF block carries the given orientation: an APP1 segment with a big-endian TIFF header
// and one IFD entry (tag 0x0112, SHORT), placed right after the start-of-image marker.
QByteArray solidJpegWithOrientation(QSize size, quint16 orientation)
{
    const QByteArray plain = encoded(solid(size, Qt::red), "JPEG");
    // The length is passed because the header holds zero bytes, at which a plain C string would
    // end. The last four bytes are the offset of the first directory, 8, meaning right behind this
    // header.
    QByteArray tiff("MM\x00\x2a\x00\x00\x00\x08", 8);
    const auto append16 = [&tiff](quint16 value) {
        tiff.append(static_cast<char>(value >> 8)).append(static_cast<char>(value & 0xff));
    };
    append16(1);      // one entry
    append16(0x0112); // orientation
    append16(3);      // SHORT
    append16(0);
    // The count is a 32-bit field, so it takes the zero above as its high half and this 1 as its
    // low half.
    append16(1); // count 1
    // A SHORT sits at the front of the four-byte value field, so the orientation comes first and
    // the next zero only fills the field up. The two zeros after that form the 32-bit offset of
    // the next directory.
    append16(orientation);
    append16(0);
    append16(0);
    append16(0); // no next IFD
    QByteArray app1 = QByteArray("Exif\x00\x00", 6) + tiff;
    QByteArray segment("\xff\xe1", 2);
    // A JPEG segment length counts its own two bytes but not the marker. Here that is 6 for the
    // Exif prefix, 8 for the TIFF header, 2 + 12 + 4 for the directory, 32 in all, so 34 is
    // written.
    const quint16 length = static_cast<quint16>(app1.size() + 2);
    segment.append(static_cast<char>(length >> 8)).append(static_cast<char>(length & 0xff));
    segment += app1;
    // The first two bytes are the start-of-image marker, which must stay in front; the picture
    // data behind it is left unchanged.
    return plain.left(2) + segment + plain.mid(2);
}

// A short Motion-JPEG AVI of solid frames: the smallest video file a media backend decodes without an
// encoder at hand.
QByteArray mjpegAvi(QSize size, int frames)
{
    // RIFF numbers are little-endian, the opposite of the EXIF block above: 40000 (0x9C40) becomes
    // the bytes 40 9C 00 00.
    const auto u32 = [](quint32 v) {
        QByteArray b(4, 0);
        for (int i = 0; i < 4; ++i) {
            b[i] = static_cast<char>((v >> (8 * i)) & 0xff);
        }
        return b;
    };
    const auto u16 = [](quint16 v) {
        QByteArray b(2, 0);
        b[0] = static_cast<char>(v & 0xff);
        b[1] = static_cast<char>(v >> 8);
        return b;
    };
    // One RIFF chunk: a four-letter id, the size, then the data. The size leaves out the padding
    // byte that brings odd data to an even length; a reader skips that byte by itself, and
    // counting it would hand the decoder one byte too many.
    const auto chunk = [&u32](const QByteArray& id, QByteArray data) {
        QByteArray out = id + u32(static_cast<quint32>(data.size())) + data;
        if (data.size() % 2) {
            out.append('\0');
        }
        return out;
    };
    // A LIST is an ordinary chunk whose data begins with a four-letter kind, so the kind is
    // counted in its size.
    const auto list = [&chunk](const QByteArray& kind, const QByteArray& items) { return chunk("LIST", kind + items); };
    // The same JPEG serves as each frame, so its size can be used for the buffer sizes and index
    // entries alike.
    const QByteArray jpeg = encoded(solid(size, Qt::magenta), "JPEG");
    const auto w = static_cast<quint32>(size.width());
    const auto h = static_cast<quint32>(size.height());
    const auto n = static_cast<quint32>(frames);

    // The main header gives 40000 microseconds per frame, which has to agree with the rate of 25
    // over a scale of 1 in the stream header below. The flag 0x10 announces the index, and the 16
    // zero bytes are the reserved end of the 56-byte structure.
    const QByteArray avih = u32(40000) + u32(0) + u32(0) + u32(0x10) + u32(n) + u32(0) + u32(1) +
                            u32(static_cast<quint32>(jpeg.size())) + u32(w) + u32(h) + QByteArray(16, 0);
    // The stream header repeats the frame count and names MJPG as the handler. Its last four
    // 16-bit values are the target rectangle: left, top, right, bottom.
    const QByteArray strh = QByteArray("vidsMJPG") + u32(0) + u16(0) + u16(0) + u32(0) + u32(1) + u32(25) + u32(0) +
                            u32(n) + u32(static_cast<quint32>(jpeg.size())) + u32(0xffffffff) + u32(0) + u16(0) +
                            u16(0) + u16(static_cast<quint16>(w)) + u16(static_cast<quint16>(h));
    // This is a 40-byte bitmap header, and its first field states that size. The compression code
    // MJPG tells the decoder how to read the frames; 24 bits per pixel matches the w * h * 3 bytes
    // of an unpacked picture.
    const QByteArray strf = u32(40) + u32(w) + u32(h) + u16(1) + u16(24) + QByteArray("MJPG") + u32(w * h * 3) +
                            QByteArray(16, 0);
    const QByteArray header = list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));
    QByteArray movieItems;
    QByteArray index;
    for (quint32 i = 0; i < n; ++i) {
        // The index entry must be built before the frame is appended, because its offset is where
        // the frame will start, counted from the "movi" word, hence the 4. With a JPEG of 801
        // bytes a frame takes 8 + 801 + 1 = 810 bytes, so the entries read 4, 814, 1624. The flag
        // 0x10 marks a key frame.
        index += QByteArray("00dc") + u32(0x10) + u32(static_cast<quint32>(4 + movieItems.size())) +
                 u32(static_cast<quint32>(jpeg.size()));
        movieItems += chunk("00dc", jpeg);
    }
    const QByteArray body = QByteArray("AVI ") + header + list("movi", movieItems) + chunk("idx1", index);
    // The outer size counts what follows it, including the "AVI " word, but not the eight bytes of
    // "RIFF" and the size itself.
    return QByteArray("RIFF") + u32(static_cast<quint32>(body.size())) + body;
}

// The assertion needs a function returning void, so keeping it here also lets a coroutine use the
// helper. If opening fails, only this function returns and the calling test goes on with the
// failure recorded. The file is closed on return, so callers can read it at once.
void writeFileMakingFolder(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Picture functions with the assets, the file store and the network-image cache in a temporary folder,
// network pictures served by the fake over HTTPS on loopback.
class ImageUtilsTest : public ::testing::Test {
protected:
    // GoogleTest calls this once, before the first test of the suite. A backend already named in
    // the environment is kept.
    static void SetUpTestSuite()
    {
        // The media backend whose decoders come with its Debian library; the other one needs GStreamer
        // plugins that this machine need not have. Chosen before the first player of the program.
        if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) {
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        }
    }

    // The settings made here belong to the program, not to the fixture, so each one needs its
    // counterpart in TearDown. A failed assertion skips the test body, yet TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        engine::Project project;
        project.assetsPath = folder.filePath(QStringLiteral("assets"));
        // The member shares its name with the namespace, but before "::" only namespaces and types
        // are looked up, so engine::Engine still means the class.
        engine = std::make_unique<engine::Engine>(project, nullptr);
        app::FileStore::setFileDirectory(folder.filePath(QStringLiteral("store")));
        app::NetworkImageCache::setFolder(folder.filePath(QStringLiteral("cache")));
        app::TransferSettings::instance().sslConfiguration = server.clientConfiguration();
    }

    // Runs while the folder and the server still exist, so the shared settings stop referring to
    // them before they are destroyed. It must also cope with a SetUp that stopped early; resetting
    // an empty engine pointer does nothing.
    void TearDown() override
    {
        app::ImageUtils::setThumbnailMaker({});
        app::NetworkImageCache::setFolder({});
        app::FileStore::setFileDirectory({});
        app::TransferSettings::instance().sslConfiguration.reset();
        engine.reset();
    }

    QString asset(const QString& relative) const { return folder.filePath(QStringLiteral("assets/") + relative); }
    QString urlOf(const QString& path) const { return server.baseUrl() + path; }

    QTemporaryDir folder;
    fakes::FakeApiServer server;
    std::unique_ptr<engine::Engine> engine;
};

TEST_F(ImageUtilsTest, AssetNamesGetTheirFolderAndExtension)
{
    EXPECT_EQ(app::ImageUtils::imageResStr(QStringLiteral("ic_load_error")), "assets/images/ic_load_error.webp");
    EXPECT_EQ(app::ImageUtils::imagePngResStr(QStringLiteral("ic_load_error")), "assets/images/ic_load_error.png");
    EXPECT_EQ(app::IconUtils::iconResStr(QStringLiteral("ic_load_error")), "assets/images/ic_load_error.svg");
    EXPECT_EQ(app::ImageUtils::assetFile(QStringLiteral("assets/images/a.png")), asset(QStringLiteral("images/a.png")));
    // A path that climbs out of the assets folder gives an empty result instead of a file outside
    // it.
    EXPECT_TRUE(app::ImageUtils::assetFile(QStringLiteral("assets/../../etc/passwd")).isEmpty());
}

TEST_F(ImageUtilsTest, PngAssetsAndTheirFallback)
{
    writeFileMakingFolder(asset(QStringLiteral("images/logo.png")),
                          encoded(solid({40, 20}, Qt::blue), "PNG"));
    app::ImageUtils::Look look;
    // Only the width is set, so the height follows from the 40 × 20 picture: 20 * 20 / 40 = 10.
    look.width = 20;
    std::unique_ptr<QLabel> loaded(app::ImageUtils::assetsImagePng(QStringLiteral("logo"), look));
    EXPECT_EQ(loaded->pixmap().size(), QSize(20, 10));
    EXPECT_EQ(loaded->pixmap().toImage().pixelColor(10, 5), QColor(Qt::blue));

    // A missing asset draws the outlined sign at the given width, black at 12 %.
    look.width = 48;
    std::unique_ptr<QLabel> missing(app::ImageUtils::assetsImagePng(QStringLiteral("nothing"), look));
    const QImage sign = missing->pixmap().toImage();
    ASSERT_EQ(sign.size(), QSize(48, 48));
    // Counts the drawn pixels, since a fully transparent picture would otherwise pass the checks
    // in the loop without meeting one of them.
    int inked = 0;
    for (int y = 0; y < sign.height(); ++y) {
        for (int x = 0; x < sign.width(); ++x) {
            const QColor c = sign.pixelColor(x, y);
            if (c.alpha() > 0) {
                ++inked;
                // 12 % of 255 is 30.6, so 31 is the highest alpha a drawn pixel may have; smoothed
                // edges lie below it. Fully transparent pixels are left out, as their colour says
                // nothing.
                EXPECT_LE(c.alpha(), 31);
                EXPECT_EQ(c.red() + c.green() + c.blue(), 0);
            }
        }
    }
    EXPECT_GT(inked, 0);
}

TEST_F(ImageUtilsTest, SvgIconsAreDrawnAtTheirSizeAndTinted)
{
    writeFileMakingFolder(
        asset(QStringLiteral("images/ic_dot.svg")),
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)"
        R"(<rect width="10" height="10" fill="#000000"/></svg>)");
    struct Case {
        std::optional<QColor> color;
        std::optional<int> size;
        QSize drawn;
        QColor centre;
    };
    // Without a colour and size the icon keeps the 10 × 10 and the black of its own SVG. The
    // second case changes both, so neither result can come from the file itself.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, {10, 10}, Qt::black},
        {QColor(Qt::green), 24, {24, 24}, Qt::green},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QLabel> icon(app::IconUtils::assetsIcon(QStringLiteral("ic_dot"), c.color, c.size, c.size));
        const QImage image = icon->pixmap().toImage();
        EXPECT_EQ(image.size(), c.drawn);
        EXPECT_EQ(image.pixelColor(c.drawn.width() / 2, c.drawn.height() / 2), c.centre);
    }
}

// Sizes are upright: orientations 6 and 8 swap width and height, 1 and 3 keep them.
TEST_F(ImageUtilsTest, LocalPictureSizesFollowTheirExifOrientation)
{
    struct Case {
        quint16 orientation;
        QSizeF size;
    };
    const std::vector<Case> cases = {{1, {40, 20}}, {3, {40, 20}}, {6, {20, 40}}, {8, {20, 40}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const QString path = folder.filePath(QStringLiteral("photo_%1.jpg").arg(c.orientation));
        // The stored pixels are 40 × 20 in each case and only the tag differs, so a swapped size
        // can only come from reading the tag. Each orientation has its own file name, which keeps
        // the cases apart.
        writeFileMakingFolder(path, solidJpegWithOrientation({40, 20}, c.orientation));
        EXPECT_EQ(await(app::ImageHelper::instance().getAsyncImageSize(path)), c.size);
    }
    // An empty path and a missing file both give a size of 0 × 0 rather than an exception.
    EXPECT_EQ(await(app::ImageHelper::instance().getAsyncImageSize(QString())), QSizeF(0, 0));
    EXPECT_EQ(await(app::ImageHelper::instance().getAsyncImageSize(folder.filePath(QStringLiteral("none.png")))),
              QSizeF(0, 0));
}

// A network picture is fetched once and then read from its file; a failed one leaves no file behind.
TEST_F(ImageUtilsTest, NetworkPicturesAreCachedOnDisk)
{
    const QByteArray png = encoded(solid({30, 12}, Qt::yellow), "PNG");
    server.on(QStringLiteral("pics/a.png"), ApiAnswer::http(200, png, "image/png"));
    server.on(QStringLiteral("pics/gone.png"), ApiAnswer::http(404, "gone"));
    app::ImageHelper& helper = app::ImageHelper::instance();

    // The data comes back exactly as served, still encoded, so it is compared with the PNG bytes
    // and not with pixels.
    EXPECT_EQ(await(helper.getImageData(urlOf(QStringLiteral("pics/a.png")))), png);
    ASSERT_TRUE(helper.getImageLocalPath(urlOf(QStringLiteral("pics/a.png"))));
    EXPECT_EQ(await(helper.getAsyncImageSize(urlOf(QStringLiteral("pics/a.png")))), QSizeF(30, 12));
    // The count covers the data, the local path and the size asked for above: the later two were
    // answered without a second request.
    EXPECT_EQ(server.requestsTo(QStringLiteral("pics/a.png")).size(), 1);

    EXPECT_FALSE(await(helper.getImageData(urlOf(QStringLiteral("pics/gone.png")))));
    EXPECT_FALSE(helper.getImageLocalPath(urlOf(QStringLiteral("pics/gone.png"))));
    EXPECT_EQ(await(helper.getAsyncImageSize(urlOf(QStringLiteral("pics/gone.png")))), QSizeF(0, 0));
}

TEST_F(ImageUtilsTest, ImageDataOfLocalFiles)
{
    const QString path = folder.filePath(QStringLiteral("local.png"));
    // The content is no picture on purpose: reading the data of a local file does not decode it.
    writeFileMakingFolder(path, "bytes");
    EXPECT_EQ(await(app::ImageHelper::instance().getImageData(path)), QByteArray("bytes"));
    EXPECT_FALSE(await(app::ImageHelper::instance().getImageData(folder.filePath(QStringLiteral("missing.png")))));
    EXPECT_FALSE(await(app::ImageHelper::instance().getImageData(QString())));
}

// The network picture is decoded at most at the decode width, its corners rounded only for a positive
// radius; a failure shows the error view and evicts the picture.
TEST_F(ImageUtilsTest, LowMemoryNetworkImage)
{
    const int decodeWidth = app::ImageUtils::networkDecodeWidth();
    ASSERT_GE(decodeWidth, 1);
    // Twice the decode width makes sure the picture has to be scaled down; at or below the limit
    // the width check would prove nothing.
    server.on(QStringLiteral("pics/wide.png"),
              ApiAnswer::http(200, encoded(solid({decodeWidth * 2, 40}, Qt::red), "PNG"), "image/png"));
    struct Case {
        std::optional<double> radius;
        bool roundCorner;
    };
    const std::vector<Case> cases = {{std::nullopt, false}, {0.0, false}, {10.0, true}};
    for (const Case& c : cases) {
        // The trace shows -1 for the case without a radius, to tell it from the radius 0.0.
        SCOPED_TRACE(c.radius.value_or(-1));
        app::NetworkImageLook look;
        look.radius = c.radius;
        std::unique_ptr<QWidget> view(app::ImageUtils::lowMemoryNetworkImage(urlOf(QStringLiteral("pics/wide.png")), look));
        auto* label = qobject_cast<QLabel*>(view.get());
        ASSERT_NE(label, nullptr);
        // The label is handed back before its picture has arrived, so the test waits for a pixmap.
        // The plain pointer stays valid because view owns the label.
        ASSERT_TRUE(testing_support::waitUntil([label] { return !label->pixmap().isNull(); }));
        const QImage shown = label->pixmap().toImage();
        EXPECT_EQ(shown.width(), decodeWidth);
        // One comparison checks both directions: the corner pixel must be transparent with a
        // radius of 10 and must not be with none or 0.
        EXPECT_EQ(shown.pixelColor(0, 0).alpha() == 0, c.roundCorner);
        EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
    }

    // The server answers 200 here, so the download itself succeeds and the failure comes only when
    // the bytes are decoded.
    server.on(QStringLiteral("pics/broken.png"), ApiAnswer::http(200, "not a picture", "image/png"));
    app::NetworkImageLook failing;
    failing.errorWidget = [] {
        auto* widget = new QWidget;
        widget->setObjectName(QStringLiteral("brokenPicture"));
        return widget;
    };
    std::unique_ptr<QWidget> view(app::ImageUtils::lowMemoryNetworkImage(urlOf(QStringLiteral("pics/broken.png")), failing));
    ASSERT_TRUE(testing_support::waitUntil(
        [&view] { return view->findChild<QWidget*>(QStringLiteral("brokenPicture")) != nullptr; }));
    // A file kept in the cache would bring the same undecodable bytes back on the next use, so no
    // local path may remain.
    EXPECT_FALSE(app::ImageHelper::instance().getImageLocalPath(urlOf(QStringLiteral("pics/broken.png"))));
}

TEST_F(ImageUtilsTest, VideoThumbnailPaths)
{
    std::vector<std::pair<QString, QString>> made;
    // The maker records its calls instead of decoding, so the test can check the chosen paths with
    // a file that is no real video. Taking the strings by value gives the coroutine its own
    // copies. The record is held by reference and must outlive the calls.
    app::ImageUtils::setThumbnailMaker([&made](QString video, QString png) -> QCoro::Task<bool> {
        made.emplace_back(video, png);
        writeFileMakingFolder(png, "png");
        co_return true;
    });
    const QString video = folder.filePath(QStringLiteral("clip.mp4"));
    writeFileMakingFolder(video, "video");

    // The thumbnail's name is the video's path without its extension, followed by "image.png":
    // clip.mp4 becomes clipimage.png in the same folder.
    EXPECT_EQ(await(app::ImageUtils::videoThumbnail(video)), folder.filePath(QStringLiteral("clipimage.png")));
    ASSERT_EQ(made.size(), 1U);
    EXPECT_EQ(made.front().second, folder.filePath(QStringLiteral("clipimage.png")));

    // A remote video gives the empty text and nothing is made; a path without a dot gives none.
    EXPECT_EQ(await(app::ImageUtils::videoThumbnail(QStringLiteral("https://h/clip.mp4"))), QString());
    EXPECT_FALSE(await(app::ImageUtils::videoThumbnail(folder.filePath(QStringLiteral("nodot")))));
    EXPECT_EQ(made.size(), 1U);

    // The PNG from the first call is still on disk, so this shows that a maker reporting false
    // decides the result and an older file does not.
    app::ImageUtils::setThumbnailMaker([](QString, QString) -> QCoro::Task<bool> { co_return false; });
    EXPECT_FALSE(await(app::ImageUtils::videoThumbnail(video)));
}

// The thumbnail of a real video through the media backend: a PNG beside it, at most 300 × 300, aspect kept.
TEST_F(ImageUtilsTest, VideoThumbnailOfARealVideo)
{
    const QString video = folder.filePath(QStringLiteral("clip.avi"));
    // No maker is set in this test, so the built-in one has to decode the file. Five frames at 25
    // per second make a video of 0.2 seconds.
    writeFileMakingFolder(video, mjpegAvi({640, 320}, 5));
    const std::optional<QString> thumbnail = await(app::ImageUtils::videoThumbnail(video));
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(*thumbnail, folder.filePath(QStringLiteral("clipimage.png")));
    const QImage image(*thumbnail);
    // The wider side sets the scale: 640 shrinks to 300, and 320 * 300 / 640 gives 150.
    EXPECT_EQ(image.size(), QSize(300, 150));
}

// The name is whatever follows the last slash: nothing when the address ends in one, the whole
// text when there is none. This is a static function working on text alone, so the test does
// without the fixture.
TEST(ImageHelperNames, NetworkFileName)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {QString(), QString()},
        {QStringLiteral("https://h/a/b.png"), QStringLiteral("b.png")},
        {QStringLiteral("https://h/a/"), QString()},
        {QStringLiteral("plain.png"), QStringLiteral("plain.png")},
    };
    for (const auto& [url, name] : cases) {
        EXPECT_EQ(app::ImageHelper::getNetworkFileName(url), name) << url.toStdString();
    }
}

// Pictures written within one second keep apart: the later one gets a counter in its name.
TEST_F(ImageUtilsTest, PicturesWrittenInOneSecondKeepApart)
{
    std::vector<QString> paths;
    for (const char* bytes : {"first", "second", "third"}) {
        const std::optional<QString> path = await(app::ImageHelper::instance().uint8ListToFile(QByteArray(bytes)));
        ASSERT_TRUE(path);
        paths.push_back(*path);
    }
    EXPECT_TRUE(QFileInfo(paths[0]).fileName().startsWith(QStringLiteral("image_")));
    EXPECT_TRUE(paths[0].endsWith(QStringLiteral(".png")));
    EXPECT_EQ(QFileInfo(paths[0]).path(), app::FileStore::fileDirectory());
    EXPECT_NE(paths[0], paths[1]);
    EXPECT_NE(paths[1], paths[2]);
    const std::vector<QByteArray> expected = {"first", "second", "third"};
    // The files are read back only after all three were written, so an overwritten one would show
    // the later content. This also covers the first and third paths, which are not compared
    // directly above.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        QFile file(paths[i]);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), expected[i]);
    }
}

} // namespace
