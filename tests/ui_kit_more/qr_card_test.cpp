/*
 * Proves that the QR code can really be scanned, by decoding the drawn pixels with ZXing instead
 * of trusting the widget's own text. The bare code image is read first, then the whole card as
 * rendered, with preferences supplying the user's id and avatar. The fixture fills the preferences
 * before the card is built. The define has to come before the ZXing header, because it makes the
 * result text a UTF-8 std::string.
 */
#define ZX_USE_UTF8
#include "app/service/preference_keys.h"
#include "app/service/local_files.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/qr_card.h"
#include "app/ui_kit/throttle.h"
#include "picture_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

using namespace app;

namespace {

struct Decoded {
    std::string text;
    std::string level;
};

// Gives empty strings when no valid code is found, so the comparisons in the caller fail with a
// readable message.
Decoded decode(const QImage& picture)
{
    // The view only points into this image's memory, so the image must live until ReadBarcode
    // returns. The row stride is passed because QImage pads rows to four bytes: a width of 222
    // takes 224.
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
    const ZXing::Result result =
        ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode).setTryHarder(true));
    if (!result.isValid()) {
        return {};
    }
    return {result.text(), result.ecLevel()};
}

TEST(QrCode, EncodesItsTextAtLevelH)
{
    // The texts cover an ordinary id, a bare prefix and a long non-ASCII string. The long one
    // needs a denser code, yet the picture must stay 220 by 220.
    for (const QString& text : {QStringLiteral("Torlim:10086"), QStringLiteral("Torlim:"),
                                QStringLiteral("Torlim:名字-ünïcode-123456789012345678901234567890")}) {
        const QImage code = qrCodeImage(text);
        ASSERT_EQ(code.size(), QSize(220, 220));
        EXPECT_EQ(code.pixelColor(15, 15), QColor(Qt::white)) << "30 free on every side";
        const Decoded read = decode(code);
        EXPECT_EQ(read.text, text.toStdString());
        EXPECT_EQ(read.level, "H");
    }
}

struct CardCase {
    const char* name;
    bool withAvatar;
    const char* autoId;
};

// Each case runs with its own preferences file, so ids and avatars from one case do not reach the
// next.
class QrCard : public testing::TestWithParam<CardCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        PreferencesStore::instance().load(dir.filePath("prefs.json"));
        PreferencesStore& prefs = PreferencesStore::instance();
        prefs.setString(prefs::kAutoId, QString::fromLatin1(GetParam().autoId));
        prefs.setString(prefs::kUserName, QStringLiteral("<b>Ann</b>"));
        if (GetParam().withAvatar) {
            // The user's own avatar as the app keeps it: a file in its temporary folder.
            const std::optional<QString> temp = LocalFiles::getTempDir();
            ASSERT_TRUE(temp.has_value());
            ASSERT_TRUE(QDir().mkpath(*temp));
            // The avatar is not placed under dir, so the temporary folder's own cleanup does not
            // cover it. The path is kept in face for TearDown, where an empty face means there is
            // nothing to remove.
            face = QDir(*temp).filePath(QStringLiteral("qr_card_face.png"));
            ASSERT_TRUE(ui_kit_more::halvesPicture(200, 200, Qt::red, Qt::darkRed).save(face));
            prefs.setString(prefs::kFaceUrl, face);
        } else {
            prefs.setString(prefs::kFaceUrl, QString());
        }
    }
    void TearDown() override
    {
        // The store is a singleton, so it is unloaded here, before dir deletes the file it was
        // loaded from.
        PreferencesStore::instance().unload();
        if (!face.isEmpty()) {
            QFile::remove(face);
        }
    }

    QTemporaryDir dir;
    QString face;
};

TEST_P(QrCard, TheRenderedCardReadsBackAsTheUsersId)
{
    int shared = 0;
    int used = 0;
    int backs = 0;
    QrWidget card({[&](QWidget*) { ++shared; }, [&] { ++used; }, [&] { ++backs; }});
    card.resize(400, 500);
    card.show();
    EXPECT_EQ(card.showsDefaultAvatar(), !GetParam().withAvatar);

    const std::string expected = std::string("Torlim:") + GetParam().autoId;
    EXPECT_EQ(card.qrText().toStdString(), expected);
    // Read from the card as drawn, with the avatar over the code's centre.
    const Decoded read = decode(card.grab().toImage());
    EXPECT_EQ(read.text, expected);
    EXPECT_EQ(read.level, "H");

    // The back arrow goes back and does not capture.
    QTest::mouseClick(card.backControl(), Qt::LeftButton);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(shared, 0);

    // A tap on the card calls both the share and the use callbacks once. Since used is still 1
    // here, the earlier click on the arrow did not count towards it either.
    QTest::mouseClick(card.card(), Qt::LeftButton, {}, QPoint(200, 300));
    EXPECT_EQ(shared, 1);
    EXPECT_EQ(used, 1);
    EXPECT_EQ(backs, 1);
}

INSTANTIATE_TEST_SUITE_P(Users, QrCard,
                         testing::Values(CardCase{"DefaultAvatar", false, "88001234"},
                                         CardCase{"OwnAvatar", true, "7"}),
                         [](const testing::TestParamInfo<CardCase>& param) { return std::string(param.param.name); });

} // namespace
