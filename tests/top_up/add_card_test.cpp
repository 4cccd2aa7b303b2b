// Adding a member's account on the club side: which form shows, the holder's filter, the English check, the
// bank that must be picked, the payment code's upload and cancel, the two request bodies, and the way back
// to the card selection, which then lists again.
#include "tests/top_up/select_card_fixture.h"

#include "app/core/config.h"
#include "app/service/http/plain_http.h"
#include "app/service/local_files.h"
#include "app/top_up/top_up_add_card_controller.h"
#include "app/top_up/top_up_add_card_page.h"
#include "app/top_up/top_up_select_card_page.h"
#include "app/ui_kit/commen_text_filed.h"
#include "app/ui_kit/common_button.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QUrl>

namespace {

using namespace top_up_tests;

Json bankPage()
{
    return Json{{"list", Json::array({Json{{"id", 1}, {"bank_name", "Harbour Bank"}, {"bank_code", "HB"}},
                                      Json{{"id", 2}, {"bank_name", "Coastal Credit"}, {"bank_code", "CC"}}})},
                {"pageNum", 0},
                {"pageSize", 20},
                {"total", 2}};
}

fakes::FakeApiServer& uploadServer()
{
    static auto* shared = new fakes::FakeApiServer();
    return *shared;
}

class AddCardTest : public TopUpFixture {
protected:
    void SetUp() override
    {
        TopUpFixture::SetUp();
        server.on(kBankListRoute, ApiAnswer::success(bankPage()));
        server.on(kAddAccountRoute, ApiAnswer::success());
        // The wallet upload goes out on the plain request path, whose address is fixed at its first use: one
        // fake answers it for the whole program.
        app::Config::setSelectedDomain(QUrl(uploadServer().baseUrl()).authority());
        uploadServer().clearRequests();
        uploadServer().on(settings_tests::kImageUploadRoute, ApiAnswer::success(Json{{"fileUrl", ""}}));
        app::HttpOptions options;
        options.sslConfiguration = uploadServer().clientConfiguration();
        app::Http::install(std::make_unique<app::Http>(options));
        QImage picture(12, 12, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        picturePath = pictures.filePath(QStringLiteral("code.png"));
        picture.save(picturePath);
        app::PickerUtilities::setImagePicker([this](QWidget*) -> std::optional<QString> {
            ++picks;
            return pickAnswer;
        });
    }

    void TearDown() override
    {
        app::PickerUtilities::setImagePicker({});
        app::Http::install(nullptr);
        framework::Registry::instance().remove<app::WalletController>({}, true);
        TopUpFixture::TearDown();
    }

    static QVariantMap addArguments(qint64 goldType, std::optional<qint64> paymentType)
    {
        QVariantMap arguments{{QStringLiteral("friendModel"), QVariant::fromValue(clubAccount())},
                              {QStringLiteral("selectMember"), QVariant::fromValue(handledMember())},
                              {QStringLiteral("clubId"), QVariant::fromValue<qint64>(kClubRandomId)},
                              {QStringLiteral("goldType"), QVariant::fromValue<qint64>(goldType)}};
        if (paymentType) {
            arguments.insert(QStringLiteral("payment_type"), QVariant::fromValue<qint64>(*paymentType));
        }
        return arguments;
    }

    app::TopUpAddCardPage* openAddCard(qint64 goldType, std::optional<qint64> paymentType)
    {
        auto* page = openPage<app::TopUpAddCardPage>(QString::fromLatin1(app::topup_routes::kAddCard),
                                                      addArguments(goldType, paymentType));
        EXPECT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kBankListRoute).isEmpty(); }));
        settle();
        return page;
    }

    // The signed-in user's wallet of the given gold type, as the shared balance holds it.
    void walletOfGoldType(qint64 goldType)
    {
        Json data = walletData(1000);
        data["gold_type"] = goldType;
        server.on(kWalletRoute, ApiAnswer::success(data));
        auto& shared = framework::Registry::instance().put<app::WalletController>(std::make_unique<app::WalletController>());
        ASSERT_TRUE(testing_support::waitUntil([&] { return shared.wallet.value().goldType == goldType; }));
    }

    void type(app::TopUpAddCardPage* page, const char* label, const QString& text)
    {
        app::CommenTextFiled* field = page->field(QString::fromLatin1(label));
        ASSERT_NE(field, nullptr) << label;
        field->field()->setFocus();
        // One key press per character, with its text, as a keyboard layout delivers letters like "é".
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field->field(), &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field->field(), &release);
        }
    }

    QTemporaryDir pictures;
    QString picturePath;
    std::optional<QString> pickAnswer;
    int picks = 0;
};

TEST_F(AddCardTest, TheFormFollowsGoldTypeAndPaymentType)
{
    struct Case {
        qint64 goldType;
        std::optional<qint64> paymentType;
        const char* title;
        bool bankForm;
        bool picture;
        const char* nameLabel;
    };
    const Case cases[] = {
        {6, 2, "add_bank_card", true, false, "card_name"},
        {999, 1, "add_bank_card", true, false, "card_name"},
        {0, 2, "add_weechat", false, true, "card_name_weechat"},
        {0, 3, "add_alipay", false, false, "card_name_ali_pay"},
        {999, std::nullopt, "add_alipay", false, false, "card_name_weechat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.goldType) + "/" + std::to_string(c.paymentType.value_or(-1)));
        auto* page = openAddCard(c.goldType, c.paymentType);
        EXPECT_EQ(page->titleLabel()->text(), shown(c.title));
        EXPECT_EQ(page->field(QStringLiteral("bank_name")) != nullptr, c.bankForm);
        EXPECT_EQ(page->bankPicker() != nullptr, c.bankForm);
        EXPECT_EQ(page->uploadRow() != nullptr, c.picture);
        EXPECT_NE(page->field(QString::fromLatin1(c.nameLabel)), nullptr);
        navigator->back();
        settle();
    }
}

TEST_F(AddCardTest, GoldTypeSixKeepsOnlyPlainLettersInUpperCase)
{
    auto* page = openAddCard(6, 2);
    type(page, "card_name", QStringLiteral("marco é-1 x"));
    EXPECT_EQ(page->controller().cardNameController.value(), QStringLiteral("MARCO -1 X"));
    EXPECT_EQ(page->field(QStringLiteral("card_name"))->text(), QStringLiteral("MARCO -1 X"));
}

TEST_F(AddCardTest, TheEnglishCheckRunsEvenWhileTheButtonIsDimmed)
{
    walletOfGoldType(6);
    auto* page = openAddCard(999, 1);
    ASSERT_NE(page->englishNotice(), nullptr);
    EXPECT_TRUE(page->englishNotice()->isVisible());
    type(page, "card_name", QStringLiteral("Zoë"));
    EXPECT_NE(page->sureButton()->backgroundColor(), kEnabledLook);
    tap(page->sureButton());
    EXPECT_TRUE(toastSeen(shown("Account name support only English characters")));
    EXPECT_TRUE(server.requestsTo(kAddAccountRoute).isEmpty());
}

TEST_F(AddCardTest, ATypedBankWithoutAPickKeepsTheButtonDimmed)
{
    auto* page = openAddCard(999, 1);
    type(page, "card_name", QStringLiteral("Marco Rossi"));
    type(page, "bank_name", QStringLiteral("Harbour Bank"));
    type(page, "card_number", QStringLiteral("6222100601"));
    EXPECT_FALSE(page->controller().canSubmit.value());
    tap(page->sureButton());
    EXPECT_TRUE(server.requestsTo(kAddAccountRoute).isEmpty());

    page->controller().selectBankCard(1);
    EXPECT_EQ(page->field(QStringLiteral("bank_name"))->text(), QStringLiteral("Coastal Credit"));
    EXPECT_TRUE(page->controller().canSubmit.value());
    EXPECT_EQ(page->sureButton()->backgroundColor(), kEnabledLook);
    type(page, "address", QStringLiteral("Harbour Street 1"));
    type(page, "contact_information", QStringLiteral("+39 055 1234"));
    tap(page->sureButton());
    ASSERT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kAddAccountRoute).isEmpty(); }));
    EXPECT_EQ(lastBody(kAddAccountRoute),
              (Json{{"friend_user_id", kClubUserId}, {"th_user_random_id", 70000601}, {"th_user_name", "Marco Rossi"},
                    {"th_club_random_id", kClubRandomId}, {"real_name", "Marco Rossi"}, {"bank_ibam", ""},
                    {"bank_number", "6222100601"}, {"bank_address", "Harbour Street 1"},
                    {"bank_name", "Coastal Credit"}, {"bank_code", "CC"}, {"contact_info", "+39 055 1234"},
                    {"image_url", nullptr}, {"payment_type", 1}, {"gold_type", 999}}));
}

TEST_F(AddCardTest, ThePaymentCodeUploadEnablesAndItsCancelDimsAgain)
{
    int uploads = 0;
    uploadServer().on(settings_tests::kImageUploadRoute, [&uploads](const fakes::ApiRequest&) {
        ++uploads;
        return uploads == 1 ? ApiAnswer::success(Json{{"fileUrl", "https://files.example.test/code1.png"}})
                            : ApiAnswer::failure(500, QStringLiteral("upload broke"));
    });
    auto* page = openAddCard(0, 2);
    type(page, "card_name_weechat", QStringLiteral("Marco"));
    type(page, "card_number_weechat", QStringLiteral("13800000001"));
    EXPECT_FALSE(page->controller().canSubmit.value()) << "the code is required";

    // Cancelling the choice does nothing.
    tap(page->uploadRow());
    EXPECT_EQ(picks, 1);
    EXPECT_TRUE(uploadServer().requestsTo(settings_tests::kImageUploadRoute).isEmpty());

    pickAnswer = picturePath;
    tap(page->uploadRow());
    ASSERT_TRUE(testing_support::waitUntil([&] { return !page->controller().imageUrl.value().isEmpty(); }));
    EXPECT_EQ(page->controller().imageUrl.value(), QStringLiteral("https://files.example.test/code1.png"));
    EXPECT_TRUE(page->controller().canSubmit.value());
    ASSERT_NE(page->cancelChip(), nullptr);

    // A failed upload keeps the picture there was.
    tap(page->uploadRow());
    ASSERT_TRUE(testing_support::waitUntil([&] { return uploads == 2; }));
    settle();
    EXPECT_EQ(page->controller().imageUrl.value(), QStringLiteral("https://files.example.test/code1.png"));
    EXPECT_FALSE(anyLoadingShown());

    tap(page->sureButton());
    ASSERT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kAddAccountRoute).isEmpty(); }));
    EXPECT_EQ(lastBody(kAddAccountRoute),
              (Json{{"friend_user_id", kClubUserId}, {"th_user_random_id", 70000601}, {"th_user_name", "Marco Rossi"},
                    {"th_club_random_id", kClubRandomId}, {"real_name", "Marco"}, {"bank_ibam", ""},
                    {"bank_number", "13800000001"}, {"bank_address", ""}, {"bank_name", ""}, {"bank_code", ""},
                    {"contact_info", ""}, {"image_url", "https://files.example.test/code1.png"},
                    {"payment_type", 2}, {"gold_type", 0}}));
}

TEST_F(AddCardTest, CancellingThePaymentCodeDimsTheButtonAgain)
{
    uploadServer().on(settings_tests::kImageUploadRoute, ApiAnswer::success(Json{{"fileUrl", "https://files.example.test/code1.png"}}));
    auto* page = openAddCard(0, 2);
    type(page, "card_name_weechat", QStringLiteral("Marco"));
    type(page, "card_number_weechat", QStringLiteral("13800000001"));
    pickAnswer = picturePath;
    tap(page->uploadRow());
    ASSERT_TRUE(testing_support::waitUntil([&] { return page->controller().canSubmit.value(); }));
    ASSERT_NE(page->cancelChip(), nullptr);
    tap(page->cancelChip());
    EXPECT_TRUE(page->controller().imageUrl.value().isEmpty());
    EXPECT_FALSE(page->controller().canSubmit.value());
    EXPECT_NE(page->sureButton()->backgroundColor(), kEnabledLook);
    EXPECT_EQ(page->cancelChip(), nullptr);
}

TEST_F(AddCardTest, AFailedAddKeepsTheFormAndAStoredOneReturnsToTheListThatLoadsAgain)
{
    server.on(kDetailRoute, ApiAnswer::success(Json{{"pre_trade", serverOrder(1, 250000)}}));
    server.on(kChannelsRoute, ApiAnswer::success(channelPage(Json::array({channel(3)}))));
    server.on(kAccountsRoute, ApiAnswer::success(accountPage(Json::array())));
    auto* select = openPage<app::TopUpSelectCardPage>(QString::fromLatin1(app::topup_routes::kSelectCard),
                                                       selectCardArguments(true));
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kAccountsRoute).size() >= 2; }));
    settle();
    ASSERT_NE(select->addEntry(), nullptr);
    tap(select->addEntry());
    ASSERT_TRUE(waitForRoute(QString::fromLatin1(app::topup_routes::kAddCard)));
    settle();
    auto* page = navigator->view()->currentWidget()->findChild<app::TopUpAddCardPage*>();
    if (!page) {
        page = qobject_cast<app::TopUpAddCardPage*>(navigator->view()->currentWidget());
    }
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->titleLabel()->text(), shown("add_alipay"));

    server.on(kAddAccountRoute, ApiAnswer::failure(1, QStringLiteral("account refused")));
    type(page, "card_name_ali_pay", QStringLiteral("Marco"));
    type(page, "card_number_ali_pay", QStringLiteral("13800000001"));
    tap(page->sureButton());
    EXPECT_TRUE(toastSeen(QStringLiteral("account refused")));
    EXPECT_EQ(navigator->currentName(), QString::fromLatin1(app::topup_routes::kAddCard));
    EXPECT_EQ(page->field(QStringLiteral("card_name_ali_pay"))->text(), QStringLiteral("Marco"));

    server.on(kAddAccountRoute, ApiAnswer::success());
    server.on(kAccountsRoute, ApiAnswer::success(accountPage(Json::array({account(503, "Marco", "13800000001")}))));
    tap(page->sureButton());
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return navigator->currentName() == QString::fromLatin1(app::topup_routes::kSelectCard); }));
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kAccountsRoute).size() >= 3; }));
    settle();
    EXPECT_EQ(integerOf(lastBody(kAddAccountRoute), "payment_type"), 3);
    EXPECT_EQ(integerOf(lastBody(kAddAccountRoute), "gold_type"), 0);
    EXPECT_EQ(select->cards().size(), 1);
}

} // namespace
