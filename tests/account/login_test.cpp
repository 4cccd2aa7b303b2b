#include "tests/start_road/start_road_fixture.h"

#include "app/account/login_controller.h"
#include "app/account/login_page.h"
#include "app/account/sign_in_steps.h"
#include "app/core/file_utils.h"
#include "app/core/translation_service.h"
#include "app/service/database/database_tool.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/pwd_input_box.h"
#include "app/ui_kit/text_inputs.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_timers.h"
#include "tools/dev_server/dev_world.h"
#include "framework/translations.h"

#include <QFile>
#include <QTest>

namespace {

using namespace start_road_tests;
using fakes::ApiAnswer;
using Json = nlohmann::ordered_json;

const QString kLogin = QStringLiteral("usercenter/user/login");
const QString kLanguages = QStringLiteral("manage/config/app/language");
const QString kUsage = QStringLiteral("manage/config/app/operate/log");
const char kToken[] = "tok-RAW-7f3a9";
const char kPassword[] = "pw-RAW-secret";

Json loginRecord(const char* retpwd = "1", const char* channel = "ch_user_42")
{
    Json record = Json::object();
    record["userId"] = 42;
    record["userUUid"] = "uuid-42";
    record["nickName"] = "Ada";
    record["channelName"] = channel;
    record["token"] = kToken;
    record["retpwd"] = retpwd;
    record["phone"] = "5550100";
    record["open_tribe_manage"] = 1;
    return record;
}

class LoginTest : public StartRoadFixture {
protected:
    void SetUp() override
    {
        StartRoadFixture::SetUp();
        app::OverlayHost::install(window.get());
        auto usage = std::make_unique<app::RemoteDataSourceImpl>(*client, [] { return app::HttpSession{}; });
        framework::Registry::instance().put<app::RemoteDataSource>(
            std::move(usage), QString::fromLatin1(app::RemoteDataSource::kTag), true);
        server.on(kLanguages, ApiAnswer::success(Json{{"language_list", Json::array()}}));
        steps.clear();
        logLines.clear();
        app::FileUtils::setStore({[this](const QString& text) { logLines << text; }, [] {}});
        app::SignInSteps installed;
        installed.clearConversationList = [this] { steps << QStringLiteral("clear list"); };
        installed.startRealtime = [this](bool isLogin) -> QCoro::Task<> {
            steps << (isLogin ? QStringLiteral("realtime login") : QStringLiteral("realtime"));
            co_return;
        };
        installed.resetMessageStore = [this] { steps << QStringLiteral("reset store"); };
        installed.getAllContacts = [this]() -> QCoro::Task<> {
            steps << QStringLiteral("contacts");
            co_return;
        };
        installed.getTopMessageList = [this]() -> QCoro::Task<> {
            steps << QStringLiteral("pinned at ") + QString::number(timers.nowMs() - startMs);
            co_return;
        };
        installed.singleLoginMessage = [this]() -> QCoro::Task<> {
            steps << QStringLiteral("single login at ") + QString::number(timers.nowMs() - startMs);
            co_return;
        };
        app::installSignInSteps(std::move(installed));
    }

    void TearDown() override
    {
        testing_support::await(app::DataBaseTool::instance().closeDataBase());
        app::installSignInSteps({});
        app::FileUtils::setStore({});
        StartRoadFixture::TearDown();
    }

    // Opens the real page of "/zavezozor-login" and answers its controller.
    app::LoginController& openPage()
    {
        navigator->open(QStringLiteral("/zavezozor-login"));
        EXPECT_TRUE(waitForRoute(QStringLiteral("/zavezozor-login")));
        page = qobject_cast<app::ZavezozorLoginPage*>(navigator->view()->currentWidget());
        EXPECT_NE(page, nullptr);
        return *page->controller();
    }

    void fill(app::LoginController& controller, const QString& account, const QString& password)
    {
        controller.accountInput.setValue(account);
        controller.passwordInput.setValue(password);
    }

    QString preferencesFile() const
    {
        QFile file(folder.filePath(QStringLiteral("prefs.json")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    app::ManualUiTimers timers;
    app::ScopedUiTimers scope{&timers};
    qint64 startMs = 0;
    QStringList steps;
    QStringList logLines;
    app::ZavezozorLoginPage* page = nullptr;
};

TEST_F(LoginTest, BadInputAndAClearAgreementSendNothing)
{
    struct Case {
        const char* name;
        QString account;
        QString password;
        bool agreed;
    };
    const Case cases[] = {
        {"agreement not accepted", QStringLiteral("ada"), QStringLiteral("pw"), false},
        {"empty account", QString(), QStringLiteral("pw"), true},
        {"empty password", QStringLiteral("ada"), QString(), true},
    };
    // The agreement dialog is read in English; the tests after this one read the keys themselves.
    struct English {
        English()
        {
            app::TranslationService::installBuiltInTables();
            framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
        }
        ~English()
        {
            framework::Translations::instance().clear();
            framework::Translations::instance().setLocale(QString(), QString());
        }
    } english;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        app::LoginController& controller = openPage();
        fill(controller, c.account, c.password);
        controller.agreementAccepted.setValue(c.agreed);
        QTest::mouseClick(page->loginButton(), Qt::LeftButton);
        testing_support::spin();
        EXPECT_TRUE(server.requestsTo(kLogin).isEmpty());
        EXPECT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kUsage).isEmpty(); }))
            << "the usage code goes out first in every case";
        EXPECT_EQ(server.requestsTo(kUsage).first().json().value("current_spstring", ""), "aac***004");
        if (!c.agreed) {
            app::OverlayHost* host = app::OverlayHost::current();
            ASSERT_EQ(host->overlayCount(), 1) << "the agreement dialog opens";
            auto* box = qobject_cast<app::MyPopUpBox*>(host->topContent());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->okButton()->text(), QStringLiteral("Agree"));
            EXPECT_EQ(box->cancelButton()->text(), QStringLiteral("Disagree"));
            EXPECT_EQ(box->okButton()->backgroundColor(), QColor(0xFF6715FF));
            // Drawn, the button is its purple fill with the white label on it.
            const QImage drawn = box->okButton()->grab().toImage();
            int fill = 0;
            int label = 0;
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    const QColor pixel = drawn.pixelColor(x, y);
                    fill += pixel == QColor(0xFF6715FF) ? 1 : 0;
                    label += pixel == QColor(Qt::white) ? 1 : 0;
                }
            }
            EXPECT_GT(fill, drawn.width() * drawn.height() / 2);
            EXPECT_GT(label, 20);
        }
    }
}

TEST_F(LoginTest, ConfirmingTheAgreementTicksTheBoxAndSendsTheBodyInItsOrder)
{
    server.on(kLogin, ApiAnswer::failure(20020, QStringLiteral("login_fail")));
    app::LoginController& controller = openPage();
    fill(controller, QStringLiteral("no-at-sign"), QString::fromLatin1(kPassword));
    controller.areaCode.setValue(QStringLiteral(" 55 "));
    controller.phoneInput.setValue(QStringLiteral("777"));
    EXPECT_FALSE(controller.loginTap());
    controller.acceptAgreementAndLogin();
    EXPECT_TRUE(controller.agreementAccepted.value());
    ASSERT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kLogin).isEmpty(); }));
    EXPECT_EQ(server.requestsTo(kLogin).first().body,
              QByteArray(R"({"area":"55","phone":"777","password":"pw-RAW-secret","qk_account":"no-at-sign"})"));
    EXPECT_TRUE(testing_support::waitUntil([&] { return controller.pageState().value() == app::PageState::DEFAULT; }));
    EXPECT_EQ(app::PreferencesStore::instance().getString(QStringLiteral("accountName")), QStringLiteral("no-at-sign"));
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/zavezozor-login")) << "a refusal keeps the page";
    EXPECT_TRUE(app::UserData::instance().token().isEmpty());

    controller.declineAgreement();
    EXPECT_FALSE(controller.agreementAccepted.value());
}

TEST_F(LoginTest, SuccessRunsItsStepsInOrderAndOpensTheMainPageTwoSecondsLater)
{
    server.on(kLogin, ApiAnswer::success(loginRecord()));
    app::LoginController& controller = openPage();
    fill(controller, QStringLiteral("ada"), QString::fromLatin1(kPassword));
    controller.agreementAccepted.setValue(true);
    startMs = timers.nowMs();
    ASSERT_TRUE(controller.loginTap());
    ASSERT_TRUE(testing_support::waitUntil([&] { return steps.contains(QStringLiteral("contacts")); }));
    EXPECT_TRUE(app::DataBaseTool::instance().isDataBaseOpen()) << "the database opens before the real-time client";
    EXPECT_EQ(steps, (QStringList{QStringLiteral("clear list"), QStringLiteral("realtime login"),
                                  QStringLiteral("reset store"), QStringLiteral("contacts")}));
    timers.advance(399);
    testing_support::spin();
    EXPECT_EQ(steps.size(), 4) << "the pinned conversations wait 400 ms";
    timers.advance(1);
    ASSERT_TRUE(testing_support::waitUntil([&] { return steps.size() == 6; }));
    EXPECT_EQ(steps.at(4), QStringLiteral("pinned at 400"));
    EXPECT_EQ(steps.at(5), QStringLiteral("single login at 400")) << "the notice goes out at once";
    timers.advance(1999);
    testing_support::spin();
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/zavezozor-login"));
    timers.advance(1);
    ASSERT_TRUE(waitForRoute(QStringLiteral("/pcmain")));
    EXPECT_EQ(navigator->stackNames(), QStringList{QStringLiteral("/pcmain")}) << "the login page is replaced";

    app::UserData& user = app::UserData::instance();
    EXPECT_EQ(user.token(), QString::fromLatin1(kToken));
    EXPECT_EQ(user.userId(), QStringLiteral("42"));
    EXPECT_EQ(user.retinfo(), 1) << "no resinfo stores 1";
    EXPECT_EQ(user.openVoice(), QStringLiteral("null")) << "no open_voice stores the text null";
    EXPECT_EQ(user.areaCode(), QStringLiteral("55"));
    app::PreferencesStore& store = app::PreferencesStore::instance();
    EXPECT_EQ(store.getString(QStringLiteral("openTribeManage")), QStringLiteral("1"));
    EXPECT_EQ(store.getString(QStringLiteral("openClubManage")), QStringLiteral("null"));

    const QString saved = preferencesFile();
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_FALSE(saved.contains(QString::fromLatin1(kToken))) << "the stored token is sealed";
    EXPECT_FALSE(saved.contains(QString::fromLatin1(kPassword)));
    for (const QString& line : logLines) {
        EXPECT_FALSE(line.contains(QString::fromLatin1(kToken))) << line.toStdString();
        EXPECT_FALSE(line.contains(QString::fromLatin1(kPassword))) << line.toStdString();
    }
}

TEST_F(LoginTest, ANewPasswordDemandOpensTheResetWithItsFourArguments)
{
    server.on(kLogin, ApiAnswer::success(loginRecord("2")));
    app::LoginController& controller = openPage();
    fill(controller, QStringLiteral("ada"), QString::fromLatin1(kPassword));
    controller.phoneInput.setValue(QStringLiteral("123"));
    controller.agreementAccepted.setValue(true);
    ASSERT_TRUE(controller.loginTap());
    ASSERT_TRUE(waitForRoute(QStringLiteral("/reset-password")));
    EXPECT_EQ(navigator->stackNames(),
              (QStringList{QStringLiteral("/zavezozor-login"), QStringLiteral("/reset-password")}))
        << "pushed on top of the login page";
    const QVariantMap arguments = navigator->arguments().toMap();
    EXPECT_EQ(arguments.size(), 4);
    EXPECT_EQ(arguments.value(QStringLiteral("areaCode")).toString(), QStringLiteral("55"));
    EXPECT_EQ(arguments.value(QStringLiteral("phone")).toString(), QStringLiteral("123"));
    EXPECT_EQ(arguments.value(QStringLiteral("userId")).toString(), QStringLiteral("42"));
    EXPECT_EQ(arguments.value(QStringLiteral("oldPassword")).toString(), QString::fromLatin1(kPassword));
    EXPECT_FALSE(app::DataBaseTool::instance().isDataBaseOpen());
    EXPECT_FALSE(steps.contains(QStringLiteral("realtime login")));
    EXPECT_EQ(app::UserData::instance().token(), QString::fromLatin1(kToken)) << "the record is stored already";
}

TEST_F(LoginTest, AReplyWithoutARecordOrWithAHostileChannelStoresNoSignIn)
{
    struct Case {
        const char* name;
        ApiAnswer answer;
    };
    const Case cases[] = {
        {"status 0 without data", ApiAnswer::success()},
        {"a channel name that is a path", ApiAnswer::success(loginRecord("1", "../../evil"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        server.on(kLogin, c.answer);
        app::LoginController& controller = openPage();
        fill(controller, QStringLiteral("ada"), QStringLiteral("pw"));
        controller.agreementAccepted.setValue(true);
        ASSERT_TRUE(controller.loginTap());
        ASSERT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kLogin).isEmpty(); }));
        ASSERT_TRUE(
            testing_support::waitUntil([&] { return controller.pageState().value() == app::PageState::DEFAULT; }));
        // The refused channel is found once the database's own thread has answered.
        EXPECT_TRUE(testing_support::waitUntil([] { return app::UserData::instance().token().isEmpty(); }));
        testing_support::spin();
        timers.advance(3000);
        testing_support::spin();
        EXPECT_EQ(navigator->currentName(), QStringLiteral("/zavezozor-login"));
        EXPECT_FALSE(app::DataBaseTool::instance().isDataBaseOpen());
        EXPECT_FALSE(steps.contains(QStringLiteral("realtime login")));
        EXPECT_EQ(controller.errorMessage().value(), QString()) << "no second message";
    }
}

TEST_F(LoginTest, TheLanguageMenuOffersEveryLanguageAndSwitchesOnlyToOnesWithATable)
{
    Json list = Json::array();
    list.push_back(Json{{"languageKey", "en_US"}, {"languageLabel", "English"}, {"languageCode", "en"},
                        {"countryCode", "US"}});
    list.push_back(Json{{"languageKey", "ru_RU"}, {"languageLabel", "Русский"}, {"languageCode", "ru"},
                        {"countryCode", "RU"}});
    list.push_back(Json{{"languageKey", "xx_XX"}, {"languageLabel", "X"}, {"languageCode", "xx"},
                        {"countryCode", "XX"}});
    server.on(kLanguages, ApiAnswer::success(Json{{"language_list", list}}));
    app::TranslationService::installBuiltInTables();
    framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
    app::LoginController& controller = openPage();
    ASSERT_TRUE(testing_support::waitUntil([&] { return controller.languages.size() == 3; }));
    EXPECT_EQ(server.requestsTo(kLanguages).first().json(), Json::parse(R"({"language":"en_US"})"));
    EXPECT_EQ(controller.selectedLanguage.value(), 0);
    EXPECT_EQ(app::PreferencesStore::instance().getString(QStringLiteral("country_label")), QStringLiteral("English"));

    QWidget* menu = page->showLanguageMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->findChildren<QWidget*>(QStringLiteral("languageRow")).size(), 3) << "the last one too";

    controller.chooseMenuLanguage(2);
    EXPECT_EQ(controller.selectedLanguage.value(), 0) << "no table: nothing changes";
    controller.chooseMenuLanguage(1);
    EXPECT_EQ(controller.selectedLanguage.value(), 1);
    EXPECT_EQ(controller.currentLanguageKey.value(), QStringLiteral("ru_RU"));
    EXPECT_EQ(framework::Translations::instance().localeName(), QStringLiteral("ru_RU"));
    EXPECT_EQ(app::PreferencesStore::instance().getString(QStringLiteral("language")), QStringLiteral("ru"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kLanguages).size() == 2; }));
    EXPECT_EQ(server.requestsTo(kLanguages).last().json(), Json::parse(R"({"language":"ru_RU"})"));
    framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
}

TEST_F(LoginTest, ASeededAccountOfTheDevelopmentWorldSignsInByPassword)
{
    // The world answers the server's requests until the server goes, after this test's body.
    static const devserver::DevWorld world =
        devserver::DevWorld::fromFile(testing_support::sourceDir() + QStringLiteral("/tools/dev_server/seed.json"));
    world.install(server);
    app::LoginController& controller = openPage();
    fill(controller, QStringLiteral("ada"), QStringLiteral("dev-password-ada"));
    QTest::mouseClick(page->agreementCheck(), Qt::LeftButton);
    ASSERT_TRUE(controller.agreementAccepted.value());
    QTest::mouseClick(page->loginButton(), Qt::LeftButton);
    ASSERT_TRUE(testing_support::waitUntil([&] { return steps.contains(QStringLiteral("contacts")); }));
    timers.advance(app::LoginController::kContactsWaitMs);
    ASSERT_TRUE(testing_support::waitUntil([&] { return steps.size() == 6; }));
    timers.advance(app::LoginController::kMainPageDelayMs);
    ASSERT_TRUE(waitForRoute(QStringLiteral("/pcmain")));
    EXPECT_EQ(app::UserData::instance().userChannel(), QStringLiteral("dev_user_10001"));
    EXPECT_EQ(app::DataBaseTool::instance().channel(), QStringLiteral("dev_user_10001"));
    EXPECT_TRUE(app::DataBaseTool::instance().isDataBaseOpen());
}

TEST_F(LoginTest, APressOnAnInputBoxFocusesItsFieldAndTheEyeFlipsTheHiding)
{
    app::LoginController& controller = openPage();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QWidget* accountBox = page->accountBox()->box();
    testing_support::spin();
    const QPoint inBox(accountBox->width() - 4, 4);
    QWidget* under = window->childAt(accountBox->mapTo(window.get(), inBox));
    ASSERT_EQ(under, accountBox) << (under ? under->metaObject()->className() : "nothing");
    QTest::mouseClick(accountBox, Qt::LeftButton, Qt::NoModifier, QPoint(accountBox->width() - 4, 4));
    EXPECT_TRUE(page->accountBox()->formField()->field()->hasFocus());

    EXPECT_EQ(page->passwordBox()->textField()->field()->echoMode(), QLineEdit::Password);
    QTest::mouseClick(page->passwordBox()->eyesButton(), Qt::LeftButton);
    EXPECT_FALSE(controller.passwordHidden.value());
    EXPECT_EQ(page->passwordBox()->textField()->field()->echoMode(), QLineEdit::Normal) << "the box is built again";
    EXPECT_EQ(page->passwordBox()->eyeIcon(), QStringLiteral("ic_hide_password"));
}

TEST(LoginKeysTest, TheLanguageKeyOfALocale)
{
    using app::LoginController;
    EXPECT_EQ(LoginController::languageKeyFor(QStringLiteral("zh"), QStringLiteral("en")), QStringLiteral("zh_TW"));
    EXPECT_EQ(LoginController::languageKeyFor(QStringLiteral("vi"), QStringLiteral("en")), QStringLiteral("vi_VN"));
    EXPECT_EQ(LoginController::languageKeyFor(QStringLiteral("ko"), QStringLiteral("en")), QStringLiteral("ko_KR"));
    EXPECT_EQ(LoginController::languageKeyFor(QStringLiteral("fr"), QStringLiteral("en")), QStringLiteral("fr_US"));
    EXPECT_EQ(LoginController::languageKeyFor(QString(), QStringLiteral("zh")), QStringLiteral("zh_TW"));
    EXPECT_EQ(LoginController::languageKeyFor(QString(), QStringLiteral("en")), QStringLiteral("en_US"));
    EXPECT_EQ(LoginController::menuLabel(QStringLiteral("ko")), QStringLiteral("한국어"));
    EXPECT_EQ(LoginController::menuLabel(QStringLiteral("xx")), QString());
}

} // namespace
