#include "tests/settings/settings_fixture.h"

#include "app/settings/mine_pages.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/kit_buttons.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

using namespace settings_tests;

const QString kMineUsageRoute = QStringLiteral("manage/config/app/operate/log");

class MinePagesTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        server.on(kMineUsageRoute, ApiAnswer::success());
    }

    void TearDown() override
    {
        delete page.data();
        SettingsFixture::TearDown();
    }

    static void setPreference(const char* key, const QString& value)
    {
        app::PreferencesStore::instance().setString(QString::fromLatin1(key), value);
    }

    // A fresh settings home (it reads the wallet switch when made) and the own page over it.
    app::ZavezozorMinePage& showMinePage()
    {
        delete page.data();
        framework::Registry::instance().remove<app::MeController>({}, true);
        testing_support::spin();
        me = &registerController();
        auto* mine = new app::ZavezozorMinePage;
        page = mine;
        mine->resize(400, 700);
        mine->show();
        testing_support::spin();
        return *mine;
    }

    void tap(QWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
        timers.advance(400); // past the throttle
        testing_support::spin();
    }

    QStringList usageCodes() const
    {
        QStringList codes;
        for (const fakes::ApiRequest& request : bodiesTo(kMineUsageRoute)) {
            codes << QString::fromStdString(request.json().value("current_spstring", std::string()));
        }
        return codes;
    }

    app::MeController* me = nullptr;
    QPointer<QWidget> page;
};

TEST_F(MinePagesTest, TheEditButtonShowsOnlyForTheExactNicknameGuest)
{
    const struct {
        const char* nick;
        bool shown;
    } cases[] = {{"Guest", true}, {"guest", false}, {"Ada Lovelace", false}, {"Guest ", false}};
    for (const auto& row : cases) {
        setPreference(prefs::kUserName, QString::fromUtf8(row.nick));
        setPreference(prefs::kAutoId, QStringLiteral("ada2000001"));
        app::ZavezozorMinePage& mine = showMinePage();
        EXPECT_EQ(mine.nickLabel()->text(), QString::fromUtf8(row.nick));
        EXPECT_EQ(mine.imLabel()->text(), framework::translate(QStringLiteral("user_im")) + QStringLiteral(": ada2000001"));
        EXPECT_EQ(mine.editInfoButton()->isVisibleTo(&mine), row.shown) << row.nick;
    }
}

TEST_F(MinePagesTest, TheWalletEntryAndTheVerificationLineFollowTheWalletSwitch)
{
    const struct {
        const char* openWallet;
        bool wallet;
        bool verification;
    } cases[] = {{"1", false, false}, {"", false, true}, {"2", true, true}};
    for (const auto& row : cases) {
        setPreference(prefs::kOpenWallet, QString::fromLatin1(row.openWallet));
        app::ZavezozorMinePage& mine = showMinePage();
        EXPECT_EQ(mine.entry(QStringLiteral("card_package")) != nullptr, row.wallet) << row.openWallet;
        EXPECT_EQ(mine.verifyLine() != nullptr, row.verification) << row.openWallet;
        const QStringList expected = row.wallet ? QStringList{QStringLiteral("card_package"), QStringLiteral("nav_setting"),
                                                              QStringLiteral("nav_suggest")}
                                                : QStringList{QStringLiteral("nav_setting"), QStringLiteral("nav_suggest")};
        EXPECT_EQ(mine.entryOrder(), expected) << row.openWallet;
    }
}

TEST_F(MinePagesTest, TheClubEntryShowsOnlyWhenTheClubIsOnAndTheTribeIsNot)
{
    const struct {
        const char* club;
        const char* tribe;
        bool shown;
    } cases[] = {{"2", "1", true}, {"2", "2", false}, {"1", "1", false}, {"1", "2", false}};
    for (const auto& row : cases) {
        setPreference(prefs::kOpenClubManage, QString::fromLatin1(row.club));
        setPreference(prefs::kOpenTribeManage, QString::fromLatin1(row.tribe));
        app::ZavezozorMinePage& mine = showMinePage();
        EXPECT_EQ(mine.entry(QStringLiteral("club_manage")) != nullptr, row.shown) << row.club << row.tribe;
        if (row.shown) {
            EXPECT_EQ(mine.entryOrder().last(), QStringLiteral("club_manage"));
        }
    }
}

TEST_F(MinePagesTest, TheClubAddressKeepsATokenAsOneValue)
{
    EXPECT_EQ(app::clubServiceAddress(QStringLiteral("club.example.test"), QString(), QStringLiteral("en_US")),
              QStringLiteral("https://club.example.test/#/route/service/list?loginOut=1&language=en_US"));
    const QString address =
        app::clubServiceAddress(QStringLiteral("club.example.test"), QStringLiteral("a&b=c#d"), QStringLiteral("en_US"));
    EXPECT_EQ(address, QStringLiteral("https://club.example.test/#/route/service/list?token=a%26b%3Dc%23d&language=en_US"));
    // Read back the way the page reads its route's query.
    const QUrlQuery query(QUrl(address).fragment().section(QLatin1Char('?'), 1));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), QStringLiteral("a&b=c#d"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("language")), QStringLiteral("en_US"));
    EXPECT_FALSE(query.hasQueryItem(QStringLiteral("b")));
}

TEST_F(MinePagesTest, TheSettingsRowsPostTheirCodesAndTheVersionRowDoesNothing)
{
    signIn();
    registerController();
    auto* settings = openPage<app::ZavezozorMineSettingPage>(QStringLiteral("/mine_setting"));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->entryOrder(),
              (QStringList{QStringLiteral("message_reminding"), QStringLiteral("password_lock"), QStringLiteral("update_pwd"),
                           QStringLiteral("payment_password"), QStringLiteral("setting_local"),
                           QStringLiteral("setting_version"), QStringLiteral("other")}));
    auto* controller = framework::Registry::instance().tryFind<app::MeController>();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(settings->versionText(), controller->versionName.value());

    const struct {
        const char* row;
        const char* code;
    } cases[] = {{"message_reminding", "afa***003"}, {"password_lock", "afa***001"}, {"update_pwd", "afa***001"}};
    for (const auto& row : cases) {
        server.clearRequests();
        tap(settings->entry(QString::fromLatin1(row.row)));
        EXPECT_TRUE(testing_support::waitUntil([&] { return !usageCodes().isEmpty(); })) << row.row;
        EXPECT_EQ(usageCodes(), QStringList{QString::fromLatin1(row.code)}) << row.row;
        testing_support::spin();
        navigator->backUntil([](const framework::Route& route) { return route.name == QStringLiteral("/mine_setting"); });
        testing_support::spin();
    }

    server.clearRequests();
    const QStringList before = navigator->stackNames();
    tap(settings->entry(QStringLiteral("setting_version")));
    testing_support::spin(std::chrono::milliseconds(30));
    EXPECT_EQ(navigator->stackNames(), before);
    EXPECT_TRUE(usageCodes().isEmpty());
}

TEST_F(MinePagesTest, ConfirmingExtSignsOut)
{
    signIn();
    registerController();
    server.on(kLogoutRoute, ApiAnswer::success());
    auto* settings = openPage<app::ZavezozorMineSettingPage>(QStringLiteral("/mine_setting"));
    ASSERT_NE(settings, nullptr);
    QTest::mouseClick(settings->exitButton(), Qt::LeftButton);
    EXPECT_TRUE(testing_support::waitUntil([&] { return usageCodes().contains(QStringLiteral("afa***004")); }));
    EXPECT_TRUE(showsText(framework::translate(QStringLiteral("wanna_logout"))));
    EXPECT_EQ(signedOut, 0) << "only the confirmation signs out";
    app::MyPopUpBox* popUp = window->findChild<app::MyPopUpBox*>();
    ASSERT_NE(popUp, nullptr);
    QTest::mouseClick(popUp->okButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForRoute(QStringLiteral("/scanlogin")));
    EXPECT_EQ(signedOut, 1);
    EXPECT_EQ(server.requestsTo(kLogoutRoute).size(), 1);
}

} // namespace
