#include "dialog_fixture.h"

#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/file_preview.h"
#include "app/ui_kit/toasts.h"

#include "framework/translations.h"

#include "tests/support/test_support.h"
#include "tests/ui_kit_more/picture_files.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace app;
using file_dialogs::DialogFixture;

namespace {

QByteArray pngBytes(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray twoPagePdf()
{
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

struct PreviewCase {
    const char* name;
    const char* file; // written unless bytes is null
    std::function<QByteArray()> bytes;
    PreviewKind kind;
    int failCode; // 0: shown
    const char* failMessage;
};

#ifdef MURVEL_HAVE_QT_PDF
constexpr int kPdfFail = 0;
constexpr const char* kPdfMessage = "";
#else
constexpr int kPdfFail = 1;
constexpr const char* kPdfMessage = "unsupported";
#endif

class PreviewKinds : public testing::TestWithParam<PreviewCase> {};

TEST_P(PreviewKinds, ShowsWhatItCanAndFailsWithCodeAndMessageOtherwise)
{
    DialogFixture fixture;
    const PreviewCase& c = GetParam();
    const QString path = c.bytes ? fixture.writeFile(c.file, c.bytes()) : fixture.dir.filePath(c.file);
    FilePreview preview;
    QSignalSpy shown(&preview, &FilePreview::shown);
    QSignalSpy failed(&preview, &FilePreview::failed);
    preview.open(path);
    EXPECT_EQ(preview.kind(), c.kind);
    if (c.failCode == 0) {
        EXPECT_EQ(shown.size(), 1);
        EXPECT_EQ(failed.size(), 0);
        EXPECT_NE(preview.view(), nullptr);
    } else {
        EXPECT_EQ(shown.size(), 0);
        ASSERT_EQ(failed.size(), 1);
        EXPECT_EQ(failed.at(0).at(0).toInt(), c.failCode);
        EXPECT_EQ(failed.at(0).at(1).toString(), c.failMessage);
        EXPECT_EQ(preview.view(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, PreviewKinds,
    testing::Values(
        PreviewCase{"Text", "notes.TXT", [] { return QByteArray("plain"); }, PreviewKind::text, 0, ""},
        PreviewCase{"Picture", "shot.png", [] { return pngBytes({30, 20}); }, PreviewKind::image, 0, ""},
        PreviewCase{"PictureWithoutExtension", "scan", [] { return pngBytes({30, 20}); }, PreviewKind::image, 0, ""},
        PreviewCase{"Pdf", "paper.pdf", twoPagePdf, PreviewKind::pdf, kPdfFail, kPdfMessage},
        PreviewCase{"OtherKind", "archive.zip", [] { return QByteArray("PK\x03\x04"); }, PreviewKind::unsupported, 1,
                    "unsupported"},
        PreviewCase{"MissingFile", "gone.txt", nullptr, PreviewKind::text, 2, "unreadable"},
        PreviewCase{"BrokenPicture", "broken.png", [] { return QByteArray("not a picture"); }, PreviewKind::image, 2,
                    "unreadable"}),
    [](const testing::TestParamInfo<PreviewCase>& param) { return std::string(param.param.name); });

TEST(FilePreviewContent, TextIsShownAsWrittenNotAsMarkup)
{
    DialogFixture fixture;
    const QString text = QString::fromUtf8("<b>bold?</b> <img src=x> ünïcödé\nsecond line");
    FilePreview preview;
    preview.open(fixture.writeFile("markup.txt", text.toUtf8()));
    EXPECT_EQ(preview.shownText(), text);
}

TEST(FilePreviewContent, PictureIsTurnedUprightByItsOrientation)
{
    DialogFixture fixture;
    const QImage wide = ui_kit_more::halvesPicture(80, 40, Qt::red, Qt::blue);
    FilePreview preview;
    preview.open(fixture.writeFile("turned.jpg", ui_kit_more::jpegWithOrientation(wide, 6)));
    const QImage shown = preview.shownImage();
    ASSERT_EQ(shown.size(), QSize(40, 80));
    // Orientation 6 turns the picture a quarter clockwise: the left (red) half ends up on top.
    EXPECT_TRUE(ui_kit_more::near(shown.pixelColor(20, 10), Qt::red));
    EXPECT_TRUE(ui_kit_more::near(shown.pixelColor(20, 70), Qt::blue));
}

#ifdef MURVEL_HAVE_QT_PDF
TEST(FilePreviewContent, PdfShowsEveryPage)
{
    DialogFixture fixture;
    FilePreview preview;
    preview.open(fixture.writeFile("two.pdf", twoPagePdf()));
    EXPECT_EQ(preview.pageCount(), 2);
}
#endif

TEST(FilePreviewPageTest, FailureMessageBecomesAToast)
{
    DialogFixture fixture;
    FilePreviewPage page("Archive", fixture.writeFile("bundle.zip", "PK"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return fixture.host->visibleToast() != nullptr; }));
    auto* toast = qobject_cast<TextToastView*>(fixture.host->visibleToast());
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->text(), framework::translate("unsupported"));
    EXPECT_EQ(page.titleBar()->shownTitle(), "Archive");
}

} // namespace
