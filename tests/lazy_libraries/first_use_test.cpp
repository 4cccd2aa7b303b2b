// The app code maps Qt PDF, Qt Multimedia and Qt WebEngine (with Qt Quick), libheif, libphonenumber, ZXing and
// GStreamer only when a PDF preview, a video thumbnail, a web page, a HEIF picture, the dial codes, a QR code to
// read or the first call's engine first needs them. This binary links the app code alone, as the program loads it;
// each case looks at the process's own mappings before and after that first use.
#include "app/account/country_table.h"
#include "app/account/qr_image_decoder.h"
#include "app/core/app_libraries.h"
#include "app/messaging/pub_service.h"
#include "app/shell/call_engine.h"
#include "app/service/files/image_utils.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/ui_kit/file_preview.h"
#include "app/ui_kit/qr_card.h"
#include "app/web/web_profiles.h"
#include "app/web/web_view_util.h"
#include "platform/shared_gl_context.h"
#include "rtc/rtc_engine_factory.h"
#include "tests/fakes/https_server.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QLibrary>
#include <QOpenGLContext>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

using namespace std::chrono_literals;

// As the runner starts: contexts shared for the web views, the shared one left unmade; the media backend
// whose decoders come with its Debian library.
const bool kStartUp = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    platform::deferSharedGlContext();
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) {
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    }
    return true;
}();

// Whether a library file whose name begins with name ("libQt6Pdf.so") is mapped into this process.
bool mapped(const char* name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read /proc/self/maps";
        return false;
    }
    return maps.readAll().contains(QByteArray("/") + name);
}

QByteArray twoPagePdf() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    painter.drawText(100, 100, "first");
    writer.newPage();
    painter.drawText(100, 100, "second");
    painter.end();
    return bytes;
}

// A raw YUV 4:2:0 video (the YUV4MPEG2 stream format) of a few grey frames.
QByteArray rawVideo(QSize size, int frames) {
    QByteArray bytes = QStringLiteral("YUV4MPEG2 W%1 H%2 F25:1 Ip A1:1 C420jpeg\n")
                           .arg(size.width())
                           .arg(size.height())
                           .toLatin1();
    const qsizetype luma = qsizetype(size.width()) * size.height();
    for (int i = 0; i < frames; ++i) {
        bytes += "FRAME\n";
        bytes += QByteArray(luma, char(0x80));
        bytes += QByteArray(luma / 2, char(0x80));
    }
    return bytes;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

struct LibraryCase {
    const char* name;
    const char* appLibrary;                             // the app's own library of that part
    std::vector<const char*> libraries;                 // the libraries it brings along
    std::function<void(const QTemporaryDir&)> firstUse; // uses the part; checks that it worked
};

class FirstUse : public testing::TestWithParam<LibraryCase> {};

TEST_P(FirstUse, LoadsThePartsLibraryThenAndNotBefore) {
    const LibraryCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(app::AppLibraries::isLoaded(QString::fromLatin1(c.appLibrary)));
    for (const char* module : c.libraries) {
        EXPECT_FALSE(mapped(module)) << module << " is mapped before the first use";
    }
    c.firstUse(dir);
    EXPECT_TRUE(app::AppLibraries::isLoaded(QString::fromLatin1(c.appLibrary)));
    for (const char* module : c.libraries) {
        EXPECT_TRUE(mapped(module)) << module << " is not mapped after the first use";
    }
}

void previewPdf(const QTemporaryDir& dir) {
    app::FilePreview preview;
    int shown = 0;
    QObject::connect(&preview, &app::FilePreview::shown, [&shown] { ++shown; });
    preview.open(writeFile(dir, QStringLiteral("paper.pdf"), twoPagePdf()));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(preview.pageCount(), 2);
    ASSERT_NE(preview.view(), nullptr);
}

void thumbnailOfVideo(const QTemporaryDir& dir) {
    const QString video = writeFile(dir, QStringLiteral("clip.y4m"), rawVideo({64, 32}, 3));
    const std::optional<QString> thumbnail = testing_support::await(app::ImageUtils::videoThumbnail(video));
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(QImage(*thumbnail).size(), QSize(64, 32));
}

// Serves one page over TLS on 127.0.0.1 that asks the bridge to store a login name.
class PageServer final : public fakes::HttpsServer {
protected:
    void handle(const fakes::HttpRequest&, fakes::HttpReplyPtr reply) override {
        reply->respond(200,
                       QByteArrayLiteral("<html><body><script>location.href = "
                                         "'sw://cms/saveName?data=from-page';</script></body></html>"),
                       QByteArrayLiteral("text/html; charset=utf-8"));
    }
};

void openWebPage(const QTemporaryDir& dir) {
    // The shared context waits for the first web view.
    ASSERT_NE(QOpenGLContext::globalShareContext(), nullptr);
    EXPECT_FALSE(QOpenGLContext::globalShareContext()->isValid());

    app::PreferencesStore store;
    ASSERT_TRUE(store.load(dir.filePath(QStringLiteral("preferences.json"))));
    app::UserData userData(&store);
    PageServer server;
    app::setTrustedWebCertificates({fakes::TlsIdentity::forThisRun().certificate});
    auto& bridge = app::WebViewUtil::instance();
    bridge.setUserData(&userData);
    bridge.setWebServiceHost(server.origin());

    bridge.openWebView(QStringLiteral("https://") + server.origin() + QStringLiteral("/cs"));
    const bool heard = testing_support::waitUntil(
        [&] { return userData.cmsLoginName() == QStringLiteral("from-page"); }, 30s);
    EXPECT_TRUE(heard) << "the page did not reach the bridge";

    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("webViewWindow")) {
            widget->close();
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bridge.setUserData(nullptr);
    bridge.setWebServiceHost(QString());
    app::setTrustedWebCertificates({});
}

// Made by the test's own library of libheif (loaded here, so that libheif is unmapped before), read back
// as the conversion of a picture to send reads it.
void convertHeicPicture(const QTemporaryDir& dir) {
    QLibrary writer(QCoreApplication::applicationDirPath() + QStringLiteral("/test_heic_writer"));
    using Write = bool (*)(const char*, int, int);
    const auto write = reinterpret_cast<Write>(writer.resolve("murvelTestWriteHeic"));
    ASSERT_NE(write, nullptr) << writer.errorString().toStdString();
    const QString heic = dir.filePath(QStringLiteral("camera.heic"));
    ASSERT_TRUE(write(QFile::encodeName(heic).constData(), 48, 32));
    const std::optional<QString> png = app::PubService::pngCopyOf(heic);
    ASSERT_TRUE(png);
    EXPECT_EQ(QImage(*png).size(), QSize(48, 32));
}

void lookUpDialCodes(const QTemporaryDir&) {
    const QList<app::CountryCode>& table = app::countryTable();
    const auto brazil = std::find_if(table.begin(), table.end(),
                                     [](const app::CountryCode& row) { return row.code == QLatin1String("BR"); });
    ASSERT_NE(brazil, table.end());
    EXPECT_EQ(brazil->dialCode, QStringLiteral("+55"));
}

void readQrCode(const QTemporaryDir& dir) {
    const QString picture = dir.filePath(QStringLiteral("card.png"));
    ASSERT_TRUE(app::qrCodeImage(QStringLiteral("murvel:first-scan")).save(picture));
    const app::QrDecodeResult decoded = app::decodeQrImageFile(picture);
    EXPECT_TRUE(decoded.ok) << decoded.error.toStdString();
    EXPECT_EQ(decoded.text, QStringLiteral("murvel:first-scan"));
}

// As the start-up sets it, then as a call makes its engine.
void makeCallEngine(const QTemporaryDir&) {
    app::useProgramCallEngine(QUrl(QStringLiteral("ws://127.0.0.1:9")), QStringLiteral("127.0.0.1"));
    std::unique_ptr<rtc::IRtcEngine> engine = rtc::createRtcEngine();
    EXPECT_NE(engine, nullptr);
    app::useProgramCallEngine({}, {});
}

INSTANTIATE_TEST_SUITE_P(
    Parts, FirstUse,
    testing::Values(LibraryCase{"PdfPreview", "app_pdf", {"libQt6Pdf.so"}, previewPdf},
                    LibraryCase{"VideoThumbnail", "app_media", {"libQt6Multimedia.so"}, thumbnailOfVideo},
                    LibraryCase{
                        "WebPage", "app_web", {"libQt6WebEngineCore.so", "libQt6Quick.so"}, openWebPage},
                    LibraryCase{"HeifPicture", "app_heif", {"libheif.so"}, convertHeicPicture},
                    LibraryCase{"DialCodes", "app_phone", {"libphonenumber.so"}, lookUpDialCodes},
                    LibraryCase{"QrCodeInAPicture", "app_qr", {"libZXing.so"}, readQrCode},
                    LibraryCase{"CallEngine", "app_rtc", {"libgstreamer-1.0.so", "libgstwebrtc-1.0.so"},
                                makeCallEngine}),
    [](const testing::TestParamInfo<LibraryCase>& param) { return std::string(param.param.name); });

} // namespace
