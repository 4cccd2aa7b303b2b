#include "tests/settings/settings_fixture.h"

#include "app/core/im_event_bus.h"
#include "app/messaging/messaging_events.h"
#include "app/service/preference_keys.h"
#include "app/settings/pc_settings_view.h"
#include "app/ui_kit/common_button.h"

#include <QLineEdit>

namespace {

using namespace settings_tests;

class SettingsFrameTest : public SettingsFixture {
protected:
    void TearDown() override
    {
        delete frame.data();
        app::PCSettingsView::registerPane(app::SettingsPane::feedback, feedbackPane);
        SettingsFixture::TearDown();
    }

    app::PCSettingsView& showFrame()
    {
        me = &registerController();
        frame = new app::PCSettingsView;
        frame->resize(1000, 700);
        frame->show();
        EXPECT_TRUE(testing_support::waitUntil([&] { return me->settingsPageIndex.value() == -1; }));
        testing_support::spin();
        return *frame;
    }

    void tap(QWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
        timers.advance(400); // past the throttle
        testing_support::spin();
    }

    app::MeController* me = nullptr;
    QPointer<app::PCSettingsView> frame;
    // The feedback pane's own factory, back in place after a test replaced it.
    const app::PCSettingsView::PaneFactory feedbackPane =
        app::PCSettingsView::registeredPane(app::SettingsPane::feedback);
};

TEST_F(SettingsFrameTest, NothingShowsOnceReadyAndTheUserCardShowsThePersonalInformationPane)
{
    app::PreferencesStore::instance().setString(QString::fromLatin1(prefs::kUserName), QStringLiteral("Ada Lovelace"));
    app::PreferencesStore::instance().setString(QString::fromLatin1(prefs::kAutoId), QStringLiteral("ada2000001"));
    app::PCSettingsView& view = showFrame();
    EXPECT_EQ(view.shownPane(), nullptr);
    EXPECT_EQ(view.leftView()->userTitle()->nickNameText(), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(view.leftView()->userTitle()->imText(),
              framework::translate(QStringLiteral("user_im")) + QStringLiteral(": ada2000001"));
    tap(view.leftView()->userTitle()->tapArea());
    EXPECT_EQ(me->settingsPageIndex.value(), 0);
    EXPECT_EQ(view.shownPane(), view.pane(0));
    EXPECT_EQ(view.pane(0)->objectName(), QStringLiteral("PCPersonalInfoView"));

    // Anything outside the ten panes shows none.
    for (const int index : {-1, 10, 12}) {
        me->settingsPageIndex.setValue(index);
        EXPECT_EQ(view.shownPane(), nullptr) << index;
    }
}

TEST_F(SettingsFrameTest, TheWalletEntryShowsOnlyWhenTheWalletIsOpenAsTheColumnIsBuilt)
{
    const QString walletKey = QString::fromLatin1(prefs::kOpenWallet);
    app::PreferencesStore::instance().setString(walletKey, QStringLiteral("1"));
    app::PCSettingsView& view = showFrame();
    const QStringList withoutWallet{QStringLiteral("update_pwd"), QStringLiteral("setting_local"),
                                    QStringLiteral("setting_version"), QStringLiteral("nav_suggest")};
    EXPECT_EQ(view.leftView()->entryKeys(), withoutWallet);
    tap(view.leftView()->entry(QStringLiteral("update_pwd")));
    EXPECT_EQ(me->settingsPageIndex.value(), 2) << "the indices stay";
    tap(view.leftView()->entry(QStringLiteral("nav_suggest")));
    EXPECT_EQ(me->settingsPageIndex.value(), 6);

    app::PreferencesStore::instance().setString(walletKey, QStringLiteral("2"));
    EXPECT_EQ(view.leftView()->entryKeys(), withoutWallet) << "read when the column is built";
    view.leftView()->rebuild();
    EXPECT_EQ(view.leftView()->entryKeys(), QStringList{QStringLiteral("card_package")} + withoutWallet);
    tap(view.leftView()->entry(QStringLiteral("card_package")));
    EXPECT_EQ(me->settingsPageIndex.value(), 1);
    tap(view.leftView()->entry(QStringLiteral("setting_local")));
    EXPECT_EQ(me->settingsPageIndex.value(), 3);
}

TEST_F(SettingsFrameTest, TheVersionEntryShowsTheVersionAndDoesNothingWhenTapped)
{
    app::PCSettingsView& view = showFrame();
    EXPECT_EQ(view.leftView()->entryValue(QStringLiteral("setting_version")), me->versionName.value());
    me->settingsPageIndex.setValue(6);
    tap(view.leftView()->entry(QStringLiteral("setting_version")));
    EXPECT_EQ(me->settingsPageIndex.value(), 6);

    me->settingsPageIndex.setValue(5);
    auto* version = qobject_cast<app::PCVersionView*>(view.shownPane());
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->versionText(), QStringLiteral("v") + me->versionName.value());
    me->versionName.setValue(QStringLiteral("9.9.9"));
    EXPECT_EQ(version->versionText(), QStringLiteral("v9.9.9"));
    EXPECT_EQ(view.leftView()->entryValue(QStringLiteral("setting_version")), QStringLiteral("9.9.9"));
    EXPECT_EQ(view.pane(7)->objectName(), QStringLiteral("PCVersionBuildView"));
    EXPECT_EQ(view.pane(8)->objectName(), QStringLiteral("PcCancelOutView"));

    // The deletion pane says what deleting means and leads to the deletion page.
    usePlainNavigator({"/pcmain", "/signOutPage"});
    me->settingsPageIndex.setValue(8);
    auto* warning = view.pane(8)->findChild<QLabel*>(QStringLiteral("deleteAccountWarning"));
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->text(), framework::translate(QStringLiteral("delete_account_alert")));
    auto* remove = view.pane(8)->findChild<app::MyButton*>(QStringLiteral("deleteAccountButton"));
    ASSERT_NE(remove, nullptr);
    tap(remove);
    EXPECT_EQ(plain->currentName(), QStringLiteral("/signOutPage"));
}

TEST_F(SettingsFrameTest, PanesAreMadeOnceAndKeepWhatWasTypedWhileHidden)
{
    QPointer<QLineEdit> input;
    app::PCSettingsView::registerPane(app::SettingsPane::feedback, [&input] {
        auto* pane = new QWidget;
        input = new QLineEdit(pane);
        return pane;
    });
    app::PCSettingsView& view = showFrame();
    QWidget* feedback = view.pane(6);
    std::vector<QWidget*> panes;
    for (int index = 0; index < app::kSettingsPaneCount; ++index) {
        panes.push_back(view.pane(index));
        ASSERT_NE(panes.back(), nullptr) << index;
    }
    tap(view.leftView()->entry(QStringLiteral("nav_suggest")));
    ASSERT_EQ(view.shownPane(), feedback);
    ASSERT_TRUE(input);
    input->setFocus();
    QTest::keyClicks(input, QStringLiteral("the send button hides"));
    tap(view.leftView()->entry(QStringLiteral("setting_local")));
    EXPECT_EQ(view.shownPane(), view.pane(3));
    tap(view.leftView()->entry(QStringLiteral("nav_suggest")));
    EXPECT_EQ(view.shownPane(), feedback);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->text(), QStringLiteral("the send button hides"));
    for (int index = 0; index < app::kSettingsPaneCount; ++index) {
        EXPECT_EQ(view.pane(index), panes[static_cast<std::size_t>(index)]) << index;
    }
}

TEST_F(SettingsFrameTest, TheLanguageEntryFollowsALocaleChangeAnnouncedOnTheBus)
{
    app::PCSettingsView& view = showFrame();
    EXPECT_EQ(view.leftView()->entryValue(QStringLiteral("setting_local")),
              framework::translate(QStringLiteral("settingLanguageEnglish")));
    framework::Translations::instance().setLocale(QStringLiteral("ru"), QStringLiteral("RU"));
    app::IMEventBus::instance().fire(app::ChangeLanguageEvent{});
    EXPECT_TRUE(testing_support::waitUntil([&] {
        return view.leftView()->entryValue(QStringLiteral("setting_local")) ==
               framework::translate(QStringLiteral("settingLanguageRU"));
    }));
}

TEST_F(SettingsFrameTest, APaneMadeWithoutASettingsHomeRegistersOne)
{
    ASSERT_FALSE(framework::Registry::instance().isRegistered<app::MeController>());
    app::PCVersionView pane;
    EXPECT_TRUE(framework::Registry::instance().isRegistered<app::MeController>());
    app::MeController* first = framework::Registry::instance().tryFind<app::MeController>();
    app::PCVersionBuildView another;
    EXPECT_EQ(framework::Registry::instance().tryFind<app::MeController>(), first) << "the registered one is shared";
}

} // namespace
