#include "tests/settings/settings_fixture.h"

#include "app/settings/me_pages.h"
#include "app/ui_kit/avatar_views.h"

namespace {

using namespace settings_tests;

const QString kVersionRoute = QStringLiteral("manage/config/app/version");

class MePagesTest : public SettingsFixture {
protected:
    void TearDown() override
    {
        delete view.data();
        SettingsFixture::TearDown();
    }

    app::MeView& showMeView()
    {
        me = &registerController();
        view = new app::MeView;
        view->resize(400, 800);
        view->show();
        testing_support::spin();
        return *view;
    }

    void tap(QWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
        timers.advance(400); // past the throttle
        testing_support::spin();
    }

    app::MeController* me = nullptr;
    QPointer<app::MeView> view;
};

TEST_F(MePagesTest, TheBadgeShowsOnlyAboveNothingUnread)
{
    app::MeView& page = showMeView();
    for (const int count : {0, 3, 0}) {
        me->walletUnreadCount.setValue(count);
        testing_support::spin(); // the rebuilt header is shown on the next turn
        ASSERT_NE(page.badge(), nullptr);
        EXPECT_EQ(page.badge()->parentWidget()->isVisibleTo(&page), count > 0) << count;
        if (count > 0) {
            EXPECT_EQ(qobject_cast<QLabel*>(page.badge())->text(), QString::number(count));
        }
    }
}

TEST_F(MePagesTest, TheNewVersionRowAppearsWithTheNewerVersionAndChecksAgain)
{
    server.on(kVersionRoute, ApiAnswer::success(Json::object()));
    app::MeView& page = showMeView();
    const QStringList without{QStringLiteral("update_pwd"), QStringLiteral("setting_local"),
                              QStringLiteral("setting_pub_origin"), QStringLiteral("setting_version"),
                              QStringLiteral("nav_suggest"), QStringLiteral("build"), QStringLiteral("delete_account")};
    EXPECT_EQ(page.rowLabels(), without);
    me->newVersionName.setValue(QStringLiteral("9.1.0"));
    me->hasNewVersion.setValue(true);
    QStringList with = without;
    with.insert(4, QStringLiteral("find_new_version"));
    EXPECT_EQ(page.rowLabels(), with);
    EXPECT_EQ(page.rowTip(QStringLiteral("find_new_version")), QStringLiteral("9.1.0"));
    // The controller checks once as it starts; on a loaded machine that check reaches the server late, and
    // cleared before it came it would be counted as the tap's.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kVersionRoute).size() == 1; }));
    server.clearRequests();
    tap(page.row(QStringLiteral("find_new_version")));
    EXPECT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kVersionRoute).size() == 1; }));
}

TEST_F(MePagesTest, TheLineRowTranslatesTheDefaultLineOnly)
{
    app::MeView& page = showMeView();
    me->currentLineName.setValue(QStringLiteral("default"));
    EXPECT_EQ(page.rowTip(QStringLiteral("setting_pub_origin")), framework::translate(QStringLiteral("default")));
    me->currentLineName.setValue(QStringLiteral("Line 2"));
    EXPECT_EQ(page.rowTip(QStringLiteral("setting_pub_origin")), QStringLiteral("Line 2"));
}

class MyQrCodePageTest : public SettingsFixture {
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
        me = &registerController();
    }

    app::MeController* me = nullptr;
};

TEST_F(MyQrCodePageTest, TheCardShowsTheAvatarThroughTheLoaderAndATapForwardsIt)
{
    server.on(kImageUploadRoute,
              ApiAnswer::success(Json{{"fileUrl", "https://files.example.test/qr.png"},
                                      {"smfileUrl", "https://files.example.test/qr_s.png"},
                                      {"fileSize", 5120},
                                      {"fileUrlSize", {{"width", 780}, {"height", 1146}}}}));
    auto* page = openPage<app::MyQrCodeView>(QStringLiteral("/user-me-myqrcode"));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->card(), nullptr);
    app::ImageLoad* avatar = page->card()->avatar();
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->source(), app::ImageLoad::Source::network);
    EXPECT_EQ(avatar->address(), QStringLiteral("https://example.test/ada.png"));
    EXPECT_EQ(me->globalKey(), page->card()->card()) << "handed over when built";
    EXPECT_EQ(page->controller()->selectedBgIndex.value(), 1);

    page->controller()->used.setValue(true);
    QTest::mouseClick(page->card()->card(), Qt::LeftButton);
    EXPECT_FALSE(page->controller()->used.value());
    EXPECT_TRUE(testing_support::waitUntil([&] { return navigator->currentName().startsWith("/transpond"); }));
    EXPECT_EQ(server.requestsTo(kImageUploadRoute).size(), 1);
}

} // namespace
