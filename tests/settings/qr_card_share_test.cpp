#include "tests/settings/settings_fixture.h"

#include "app/conversation/chat_new_controller.h"
#include "app/service/preference_keys.h"
#include "app/service/records/chat_message.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/qr_card.h"

namespace {

using namespace settings_tests;

class QrCardShareTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        signIn();
        app::UserData::instance().setUuid(QStringLiteral("uuid-42"));
        app::PreferencesStore& store = app::PreferencesStore::instance();
        store.setString(QString::fromLatin1(prefs::kFaceUrl), QStringLiteral("https://example.test/ada.png"));
        store.setString(QString::fromLatin1(prefs::kUserName), QStringLiteral("Ada"));
        store.setString(QString::fromLatin1(prefs::kAutoId), QStringLiteral("ada01"));
        // The forward page as a plain page, so that its parameters and arguments show as they were given.
        usePlainNavigator({"/pcmain", "/transpond"});
        me = &registerController();
    }
    void TearDown() override
    {
        delete card.data();
        SettingsFixture::TearDown();
    }

    // The QR card as the profile pages build it; it hands itself to the settings home when clicked.
    app::QrWidget& showCard()
    {
        card = new app::QrWidget({}, window.get());
        card->move(10, 10);
        card->resize(card->sizeHint());
        card->show();
        testing_support::spin();
        return *card;
    }

    bool onForwardPage() const { return plain->current() && plain->current()->name.startsWith("/transpond"); }

    app::MeController* me = nullptr;
    QPointer<app::QrWidget> card;
};

TEST_F(QrCardShareTest, BeforeAnyCardWasBuiltThePictureFailsWithoutAnUpload)
{
    me->capturePngAndShare();
    EXPECT_TRUE(showsText(framework::translate(QStringLiteral("gen_image_fail"))));
    EXPECT_TRUE(testing_support::waitUntil([&] { return !loadingShown(QStringLiteral("gen_image")); }));
    testing_support::spin(std::chrono::milliseconds(30));
    EXPECT_TRUE(server.requestsTo(kImageUploadRoute).isEmpty());
}

TEST_F(QrCardShareTest, ThePictureIsTheCardAtThreeTimesItsSize)
{
    app::QrWidget& shown = showCard();
    const QByteArray png = app::MeController::cardPng(shown.card());
    ASSERT_FALSE(png.isEmpty());
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    const QImage picture = QImage::fromData(png, "PNG");
    EXPECT_EQ(picture.size(), shown.card()->size() * 3);
    EXPECT_TRUE(app::MeController::cardPng(nullptr).isEmpty());
}

TEST_F(QrCardShareTest, AFailedUploadEndsWithItsToastAndNoForwardPage)
{
    server.on(kImageUploadRoute, ApiAnswer::failure(500, QStringLiteral("upload broke")));
    app::QrWidget& shown = showCard();
    QTest::mouseClick(shown.card(), Qt::LeftButton);
    EXPECT_TRUE(toastSeen(framework::translate(QStringLiteral("generate_image_fail_tip"))));
    EXPECT_EQ(server.requestsTo(kImageUploadRoute).size(), 1);
    EXPECT_TRUE(testing_support::waitUntil([&] { return !loadingShown(QStringLiteral("gen_image")); })) << "closed first";
    EXPECT_FALSE(onForwardPage());
    EXPECT_EQ(me->globalKey(), shown.card());
}

TEST_F(QrCardShareTest, AnUploadedCardBecomesOnePlannedImageMessageOnTheForwardPage)
{
    server.on(kImageUploadRoute,
              ApiAnswer::success(Json{{"fileUrl", "https://files.example.test/qr.png"},
                                      {"smfileUrl", "https://files.example.test/qr_s.png"},
                                      {"fileSize", 5120},
                                      {"fileUrlSize", {{"width", 780}, {"height", 1146}}}}));
    app::QrWidget& shown = showCard();
    const qint64 before = QDateTime::currentMSecsSinceEpoch() * 10'000;
    QTest::mouseClick(shown.card(), Qt::LeftButton);
    ASSERT_TRUE(testing_support::waitUntil([&] { return onForwardPage(); }));
    EXPECT_TRUE(testing_support::waitUntil([&] { return !loadingShown(QStringLiteral("gen_image")); })) << "closed at once";

    const framework::Route* page = plain->current();
    EXPECT_EQ(page->parameters.value("fUserId"), QStringLiteral("uuid-42"));
    EXPECT_EQ(page->parameters.value("type"), QStringLiteral("transpond"));
    EXPECT_EQ(page->parameters.value("path"), QStringLiteral("https://example.test/ada.png"));
    EXPECT_EQ(page->parameters.value("name"), QStringLiteral("Ada"));
    const QList<app::ChatMessagePtr> messages = page->arguments.value<QList<app::ChatMessagePtr>>();
    ASSERT_EQ(messages.size(), 1);
    const app::ChatMessagePtr& message = messages.first();
    const std::string picture =
        R"({"smallUrl":"https://files.example.test/qr_s.png","originUrl":"https://files.example.test/qr.png",)"
        R"("fileSize":5120,"originFileName":"二维码名片","smallBigUrl":"","fileUrlSize":{"width":780,"height":1146},)"
        R"("smallBigUrlSize":{},"vmUrlSize":{},"localSize":{"width":0,"height":0},"isOrigin":true})";
    Json expected = Json::object();
    expected["mType"] = "image";
    expected["channel"] = "ch_user_42";
    expected["uuid"] = "uuid-42";
    expected["device"] = 4;
    expected["path"] = "https://files.example.test/qr.png";
    expected["avatar"] = "https://example.test/ada.png";
    expected["nickName"] = "Ada";
    expected["text"] = picture;
    EXPECT_EQ(message->map->dump(), expected.dump());
    EXPECT_EQ((*message->map)["text"].get<std::string>(), picture);
    EXPECT_EQ(message->sendType.value(), app::SendType::planSend);
    EXPECT_TRUE(message->position);
    EXPECT_FALSE(message->isTop);
    EXPECT_FALSE(message->isOpen);
    EXPECT_EQ(message->avatar, QStringLiteral("https://example.test/ada.png"));
    EXPECT_EQ(message->nickName, QStringLiteral("Ada"));
    EXPECT_GE(message->timetoken, before);
    EXPECT_LE(message->timetoken, QDateTime::currentMSecsSinceEpoch() * 10'000 + 10'000);
    EXPECT_TRUE(framework::Registry::instance().isRegistered<app::ChatNewController>());
    ASSERT_EQ(server.requestsTo(kImageUploadRoute).size(), 1);
}

} // namespace
