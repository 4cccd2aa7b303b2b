#include "tests/settings/settings_fixture.h"

#include "app/core/im_event_bus.h"
#include "app/messaging/messaging_events.h"
#include "app/service/preference_keys.h"
#include "app/settings/switch_line_controller.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/line_dialog.h"

#include "app/ui_kit/common_button.h"
#include "app/ui_kit/common_dialog_strategy.h"

namespace {

using namespace settings_tests;

QString pref(const char* key) { return app::PreferencesStore::instance().getString(QString::fromLatin1(key)); }
void setPref(const char* key, const QString& value)
{
    app::PreferencesStore::instance().setString(QString::fromLatin1(key), value);
}

class MeControllerTest : public SettingsFixture {
protected:
    void usePlainNavigator() { SettingsFixture::usePlainNavigator({"/pcmain", "/switch-line", "/transpond"}); }
};

TEST_F(MeControllerTest, StartsOnPaneZeroAndOnceReadyShowsNoneAndAsksForTheNoticeCountOfTheStoredUser)
{
    signIn(QStringLiteral("42"));
    setPref(prefs::kFaceUrl, QStringLiteral("https://example.test/a.png"));
    setPref(prefs::kUserName, QStringLiteral("Ada"));
    setPref(prefs::kAutoId, QStringLiteral("ada01"));
    server.on(kUnreadRoute, ApiAnswer::success(Json{{"no_read_count", 7}}));
    auto& me = framework::Registry::instance().put<app::MeController>(std::make_unique<app::MeController>());
    EXPECT_EQ(me.settingsPageIndex.value(), 0) << "before ready";
    EXPECT_TRUE(server.requestsTo(kUnreadRoute).isEmpty());
    ASSERT_TRUE(testing_support::waitUntil([&] { return me.settingsPageIndex.value() == -1; }));
    ASSERT_TRUE(testing_support::waitUntil([&] { return me.walletUnreadCount.value() == 7; }));
    ASSERT_EQ(server.requestsTo(kUnreadRoute).size(), 1);
    EXPECT_EQ(compact(server.requestsTo(kUnreadRoute).first().json()), QByteArray(R"({"user_id":42,"message_type":1})"));
    EXPECT_EQ(server.requestsTo(kVerifyRoute).size(), 1) << "the verification is asked at creation";
    EXPECT_EQ(me.userId(), QStringLiteral("42"));
    EXPECT_EQ(me.userName.value(), QStringLiteral("Ada"));
    EXPECT_EQ(me.imNumber.value(), QStringLiteral("ada01"));
    EXPECT_EQ(me.currentLineName.value(), QStringLiteral("default")) << "no stored line";
    EXPECT_FALSE(me.versionName.value().isEmpty());
    EXPECT_EQ(me.ainsMode(), QStringLiteral("ainsModeAggressive"));

    // A notice count answer without the count reads as none.
    server.on(kUnreadRoute, ApiAnswer::success(Json::object()));
    me.fetchUnreadCount();
    EXPECT_TRUE(testing_support::waitUntil([&] { return me.walletUnreadCount.value() == 0; }));
}

TEST_F(MeControllerTest, WithoutAUserIdNoNoticeCountIsAskedFor)
{
    auto& me = registerController();
    ASSERT_TRUE(testing_support::waitUntil([&] { return me.settingsPageIndex.value() == -1; }));
    me.fetchUnreadCount();
    testing_support::spin(std::chrono::milliseconds(50));
    EXPECT_TRUE(server.requestsTo(kUnreadRoute).isEmpty());
}

TEST_F(MeControllerTest, TheNoiseSuppressionModeKeepsOnlyTheModesTheCallRoomKnows)
{
    const std::pair<const char*, const char*> cases[] = {
        {"ainsModeBalanced", "ainsModeBalanced"},
        {"ainsModeUltralowlatency", "ainsModeUltralowlatency"},
        {"ainsModeAggressive", "ainsModeAggressive"},
        {"", "ainsModeAggressive"},
        {"loud", "ainsModeAggressive"},
    };
    for (const auto& [stored, mode] : cases) {
        setPref(prefs::kAinsMode, QString::fromLatin1(stored));
        app::MeController me(framework::find<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag)));
        EXPECT_EQ(me.ainsMode(), QString::fromLatin1(mode)) << stored;
    }
}

TEST_F(MeControllerTest, TheLanguageLabelFollowsTheLocale)
{
    setPref(prefs::kLanguage, QStringLiteral("vi"));
    auto& me = registerController();
    struct Case {
        const char* language;
        const char* country;
        const char* key; // none: the stored "language" itself
    };
    const Case cases[] = {
        {"zh", "TW", "settingLanguageChineseTW"}, {"zh", "CN", "settingLanguageChinese"},
        {"en", "GB", "settingLanguageEnglish"},   {"ru", "RU", "settingLanguageRU"},
        {"vi", "VN", nullptr},                    {"ko", "KR", nullptr},
        {"", "", nullptr},
    };
    for (const Case& c : cases) {
        framework::Translations::instance().setLocale(QString::fromLatin1(c.language), QString::fromLatin1(c.country));
        // Looked up in the locale just set.
        const QString label = c.key ? framework::translate(QString::fromLatin1(c.key)) : QStringLiteral("vi");
        EXPECT_EQ(me.getLocal(), label) << c.language << "_" << c.country;
        me.languageLabel.setValue(QStringLiteral("stale"));
        app::IMEventBus::instance().fire(app::ChangeLanguageEvent{});
        EXPECT_TRUE(testing_support::waitUntil([&] { return me.languageLabel.value() == label; }))
            << "the language event refreshes the label";
    }
}

TEST_F(MeControllerTest, TheVerificationStatusGivesItsTextAndColour)
{
    auto& me = registerController();
    // The request of the controller's start first: on a loaded machine it can arrive after the first case began.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kVerifyRoute).size() == 1; }));
    testing_support::spin(std::chrono::milliseconds(20));
    struct Case {
        Json record;
        const char* key;
        QRgb colour;
    };
    const Case cases[] = {
        {Json{{"status", 1}}, "wait_approve", 0xFF497DFF}, {Json{{"status", 2}}, "approved", 0xFF03AA64},
        {Json{{"status", 3}}, "rejected", 0xFFF9003C},     {Json{{"status", 4}}, "forbid", 0xFFFF7F23},
        {Json{{"status", 5}}, "not_certified", 0xFFF9003C}, {Json(nullptr), "not_certified", 0xFFF9003C},
    };
    for (const Case& c : cases) {
        const qsizetype before = server.requestsTo(kVerifyRoute).size();
        server.on(kVerifyRoute, ApiAnswer::success(Json{{"user_verification", c.record}}));
        me.getVerify();
        ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kVerifyRoute).size() == before + 1; }));
        const QString expected = framework::translate(QString::fromLatin1(c.key));
        EXPECT_TRUE(testing_support::waitUntil([&] { return me.getStatus() == expected; })) << c.record.dump();
        EXPECT_EQ(me.getColor(), QColor::fromRgba(c.colour)) << c.record.dump();
    }
    // A failed request keeps the record it had.
    server.on(kVerifyRoute, ApiAnswer::success(Json{{"user_verification", {{"status", 2}}}}));
    me.getVerify();
    ASSERT_TRUE(testing_support::waitUntil([&] { return me.getStatus() == framework::translate("approved"); }));
    server.on(kVerifyRoute, ApiAnswer::failure(500, QStringLiteral("down")));
    me.getVerify();
    testing_support::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(me.getStatus(), framework::translate(QStringLiteral("approved")));
}

TEST_F(MeControllerTest, ChoosingTheStoredLineDoesNothing)
{
    usePlainNavigator();
    auto& me = registerController();
    setPref(prefs::kPubnubOriginLabel, QStringLiteral("Line A"));
    setPref(prefs::kPubnubOrigin, QStringLiteral("a.example"));
    me.changePubnubServerLine(QStringLiteral("b.example"), QStringLiteral("Line A"));
    timers.advance(3000);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(pref(prefs::kPubnubOrigin), QStringLiteral("a.example")) << "nothing written";
    EXPECT_FALSE(shownTexts().contains(framework::translate(QStringLiteral("switch_done"))));

    // With no stored line, a line named like the translation of "default" counts as the stored one.
    app::PreferencesStore::instance().remove(QString::fromLatin1(prefs::kPubnubOriginLabel));
    me.changePubnubServerLine(QStringLiteral("b.example"), framework::translate(QStringLiteral("default")));
    timers.advance(3000);
    EXPECT_EQ(resets, 0);
}

TEST_F(MeControllerTest, AnotherLineIsStoredResetOnceReportedAfterTwoSecondsAndGoesBackOnlyFromTheLinePage)
{
    for (const bool linePage : {false, true}) {
        SCOPED_TRACE(linePage ? "line page open" : "desktop pane");
        usePlainNavigator();
        framework::Registry& registry = framework::Registry::instance();
        auto& me = registerController();
        if (linePage) {
            registry.lazyPut<app::SwitchLineController>([] { return std::make_unique<app::SwitchLineController>(); });
        }
        plain->open(QStringLiteral("/switch-line"));
        resets = 0;
        setPref(prefs::kPubnubOriginLabel, QStringLiteral("Line A"));
        // The line dialog of the connection banner switches through the controller's hooks.
        ASSERT_TRUE(app::pubnubLineHooks().changePubnubServerLine);
        app::pubnubLineHooks().changePubnubServerLine(QStringLiteral("b.example"), QStringLiteral("Line B"));
        EXPECT_EQ(pref(prefs::kPubnubOrigin), QStringLiteral("b.example"));
        EXPECT_EQ(pref(prefs::kPubnubOriginLabel), QStringLiteral("Line B"));
        EXPECT_EQ(me.currentOrigin.value(), QStringLiteral("b.example"));
        EXPECT_EQ(me.currentLineName.value(), QStringLiteral("Line B"));
        ASSERT_TRUE(testing_support::waitUntil([&] { return resets == 1; }));
        EXPECT_TRUE(loadingShown(QStringLiteral("switching_line")));
        timers.advance(1999);
        EXPECT_FALSE(shownTexts().contains(framework::translate(QStringLiteral("switch_done"))));
        EXPECT_EQ(plain->depth(), 2);
        timers.advance(1);
        EXPECT_TRUE(shownTexts().contains(framework::translate(QStringLiteral("switch_done"))));
        EXPECT_TRUE(testing_support::waitUntil([&] { return !loadingShown(QStringLiteral("switching_line")); }));
        EXPECT_EQ(plain->depth(), linePage ? 1 : 2);
        EXPECT_EQ(resets, 1);
        app::OverlayHost::current()->clearToasts();
        registry.remove<app::SwitchLineController>(QString(), true);
        registry.remove<app::MeController>(QString(), true);
        testing_support::spin();
    }
}

TEST_F(MeControllerTest, ARefusedOrFailedSignOutKeepsTheUserSignedInWithTheToast)
{
    signIn();
    auto& me = registerController();
    const std::pair<ApiAnswer, const char*> cases[] = {
        {ApiAnswer::failure(30001, QStringLiteral("sign-out refused")), "sign-out refused"},
        {ApiAnswer::failure(500, QStringLiteral("server broke")), nullptr},
    };
    for (const auto& [answer, toast] : cases) {
        server.on(kLogoutRoute, answer);
        testing_support::await(me.doLogOut());
        EXPECT_EQ(signedOut, 0);
        EXPECT_FALSE(app::UserData::instance().token().isEmpty());
        if (toast) {
            EXPECT_TRUE(toastSeen(QString::fromLatin1(toast)));
        }
        app::OverlayHost::current()->clearToasts();
    }
}

TEST_F(MeControllerTest, ASuccessfulSignOutSignsOutOnceAndEndsOnTheQrLogin)
{
    signIn();
    auto& me = registerController();
    server.on(kLogoutRoute, ApiAnswer::success());
    testing_support::await(me.doLogOut());
    ASSERT_TRUE(waitForRoute(QStringLiteral("/scanlogin")));
    EXPECT_EQ(signedOut, 1);
    EXPECT_EQ(server.requestsTo(kLogoutRoute).size(), 1);
    EXPECT_EQ(compact(server.requestsTo(kLogoutRoute).first().json()), QByteArray(R"({"token":"tok-42"})"));
    EXPECT_TRUE(app::UserData::instance().token().isEmpty());
    EXPECT_FALSE(logLines.filter(QStringLiteral("signed out at")).isEmpty());
}

TEST_F(MeControllerTest, TheDeletionAsksFirstAndItsCancelSendsNothing)
{
    signIn();
    auto& me = registerController();
    me.logout();
    EXPECT_TRUE(showsText(framework::translate(QStringLiteral("delete_account_alert"))));
    app::MyPopUpBox* popUp = window->findChild<app::MyPopUpBox*>();
    ASSERT_NE(popUp, nullptr);
    QWidget* cancelWidget = popUp->cancelButton();
    ASSERT_NE(cancelWidget, nullptr);
    QTest::mouseClick(cancelWidget, Qt::LeftButton);
    EXPECT_TRUE(testing_support::waitUntil(
        [&] { return !shownTexts().contains(framework::translate(QStringLiteral("delete_account_alert"))); }));
    testing_support::spin(std::chrono::milliseconds(30));
    EXPECT_TRUE(server.requestsTo(kCancelRoute).isEmpty());
}

TEST_F(MeControllerTest, AFailedDeletionLeavesEverythingAndASuccessSignsOutEvenWhenTheLogoutIsRefused)
{
    signIn();
    auto& me = registerController();
    server.on(kCancelRoute, ApiAnswer::failure(20020, QStringLiteral("not now")));
    testing_support::await(me.requestLogout());
    EXPECT_EQ(signedOut, 0);
    EXPECT_TRUE(server.requestsTo(kLogoutRoute).isEmpty());
    EXPECT_FALSE(shownTexts().contains(framework::translate(QStringLiteral("destroy success"))));
    ASSERT_EQ(server.requestsTo(kCancelRoute).size(), 1);
    EXPECT_EQ(compact(server.requestsTo(kCancelRoute).first().json()), QByteArray(R"({"token":"tok-42"})"))
        << "the token alone";
    app::OverlayHost::current()->clearToasts();

    // The account is gone on the server: a refused logout must not leave the user signed in to it.
    server.on(kCancelRoute, ApiAnswer::success());
    server.on(kLogoutRoute, ApiAnswer::failure(2001, QStringLiteral("no such account")));
    testing_support::await(me.requestLogout());
    ASSERT_TRUE(waitForRoute(QStringLiteral("/scanlogin")));
    EXPECT_EQ(signedOut, 1);
    EXPECT_EQ(server.requestsTo(kLogoutRoute).size(), 1) << "sent once";
    EXPECT_TRUE(app::UserData::instance().token().isEmpty());
    EXPECT_FALSE(logLines.filter(QStringLiteral("server sign-out failed")).isEmpty());
}

TEST_F(MeControllerTest, TheProfileEventReloadsAvatarNameAndImNumber)
{
    auto& me = registerController();
    setPref(prefs::kFaceUrl, QStringLiteral("https://example.test/new.png"));
    setPref(prefs::kUserName, QStringLiteral("Grace"));
    setPref(prefs::kAutoId, QStringLiteral("grace7"));
    app::IMEventBus::instance().fire(app::ChangeUserDataEvent{});
    ASSERT_TRUE(testing_support::waitUntil([&] { return me.userName.value() == QStringLiteral("Grace"); }));
    EXPECT_EQ(me.avatarUrl.value(), QStringLiteral("https://example.test/new.png"));
    EXPECT_EQ(me.userName.value(), QStringLiteral("Grace"));
    EXPECT_EQ(me.imNumber.value(), QStringLiteral("grace7"));
}

} // namespace
