#include "tests/settings/choice_rows.h"
#include "tests/settings/settings_fixture.h"

#include "app/settings/line_views.h"
#include "app/settings/switch_line_controller.h"

#include <QStackedWidget>

namespace {

using namespace settings_tests;

const QString kLinesRoute = QStringLiteral("manage/config/networklink");
const QString kUsageRoute = QStringLiteral("manage/config/app/operate/log");

// Whether a usage report with the code arrived.
bool usageSent(const fakes::FakeApiServer& server, const char* code)
{
    for (const fakes::ApiRequest& request : server.requestsTo(kUsageRoute)) {
        if (request.body.contains(code)) {
            return true;
        }
    }
    return false;
}

ApiAnswer threeLines()
{
    Json lines = Json::array();
    lines.push_back(Json{{"id", 1}, {"name", "Line A"}, {"custom_origin", "a.example"}});
    lines.push_back(Json{{"id", 2}, {"name", "Line B"}, {"custom_origin", "b.example"}});
    lines.push_back(Json{{"id", 3}, {"name", "Line C"}, {"custom_origin", "c.example"}});
    return ApiAnswer::success(Json{{"networklink", lines}});
}

void storeLinePreference(const char* key, const QString& value)
{
    app::PreferencesStore::instance().setString(QString::fromLatin1(key), value);
}

class LinesTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        signIn();
        server.on(kLinesRoute, threeLines());
    }

    void TearDown() override
    {
        delete pane.data();
        SettingsFixture::TearDown();
    }

    // The main page with the line page opened over it by its route, as the settings pages open it.
    app::ZavezozorSwitchLineView& openLinePage()
    {
        auto* page = openOverMainPage<app::ZavezozorSwitchLineView>(QStringLiteral("/switch-line"),
                                                                    std::make_shared<app::SwitchLineBinding>());
        EXPECT_TRUE(testing_support::waitUntil([&] { return page && page->rows().size() == 3; }));
        return *page;
    }

    app::PCSwitchLineView& showPane()
    {
        framework::Registry::instance().lazyPut<app::SwitchLineController>(
            [] { return std::make_unique<app::SwitchLineController>(); });
        pane = new app::PCSwitchLineView;
        pane->resize(700, 700);
        pane->show();
        EXPECT_TRUE(testing_support::waitUntil([&] { return pane->rows().size() == 3; }));
        return *pane;
    }

    void tapRow(app::SettingsChoiceView& view, int index)
    {
        const QList<app::CommonSingleChooseItem*> rows = view.rows();
        ASSERT_LT(index, rows.size());
        clickRow(rows.at(index));
        testing_support::spin();
    }

    QPointer<app::PCSwitchLineView> pane;
};

TEST_F(LinesTest, ThePageChecksTheFirstLineWithoutAStoredNameAndTheNamedOneWithOne)
{
    (void)registerController();
    app::ZavezozorSwitchLineView& page = openLinePage();
    EXPECT_EQ(rowTitles(page), (QStringList{QStringLiteral("Line A"), QStringLiteral("Line B"), QStringLiteral("Line C")}));
    EXPECT_EQ(checkedRows(page), QList<int>{0});
    EXPECT_TRUE(framework::Registry::instance().isRegistered<app::SwitchLineController>()) << "made by the binding";
    plain->back();
    framework::Registry::instance().remove<app::SwitchLineController>(QString(), true);

    storeLinePreference(prefs::kPubnubOriginLabel, QStringLiteral("Line C"));
    EXPECT_EQ(checkedRows(openLinePage()), QList<int>{2});
}

TEST_F(LinesTest, ThePaneChecksTheSettingsHomesCurrentLine)
{
    app::MeController& me = registerController();
    app::PCSwitchLineView& view = showPane();
    EXPECT_EQ(me.currentLineName.value(), QStringLiteral("default"));
    EXPECT_EQ(checkedRows(view), QList<int>{0}) << "the default line is the list's first, as on the line page";
    me.currentLineName.setValue(QStringLiteral("Line B"));
    EXPECT_EQ(checkedRows(*pane), QList<int>{1});
}

TEST_F(LinesTest, TappingTheStoredLineChangesNothingAndAnotherSwitchesOnceAndLeavesThePage)
{
    storeLinePreference(prefs::kPubnubOriginLabel, QStringLiteral("Line A"));
    storeLinePreference(prefs::kPubnubOrigin, QStringLiteral("a.example"));
    app::MeController& me = registerController();
    app::ZavezozorSwitchLineView& page = openLinePage();
    server.clearRequests();
    tapRow(page, 0);
    timers.advance(3000);
    testing_support::spin();
    EXPECT_EQ(resets, 0);
    EXPECT_FALSE(shownTexts().contains(framework::translate(QStringLiteral("switch_done"))));
    EXPECT_EQ(plain->currentName(), QStringLiteral("/switch-line"));
    EXPECT_TRUE(testing_support::waitUntil([&] { return usageSent(server, "aef***001"); })) << "the tap's usage code";

    timers.advance(400);
    tapRow(page, 1);
    EXPECT_EQ(me.currentOrigin.value(), QStringLiteral("b.example"));
    EXPECT_EQ(me.currentLineName.value(), QStringLiteral("Line B"));
    EXPECT_EQ(app::PreferencesStore::instance().getString(QString::fromLatin1(prefs::kPubnubOrigin)),
              QStringLiteral("b.example"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return resets == 1; }));
    timers.advance(2000);
    EXPECT_TRUE(toastSeen(framework::translate(QStringLiteral("switch_done"))));
    EXPECT_TRUE(testing_support::waitUntil([&] { return plain->currentName() == QLatin1String("/pcmain"); }));
    EXPECT_EQ(resets, 1);
}

TEST_F(LinesTest, ThePaneSwitchesWithoutAUsageCodeAndTheMainPageStays)
{
    usePlainNavigator({"/pcmain"});
    app::MeController& me = registerController();
    app::PCSwitchLineView& view = showPane();
    server.clearRequests();
    tapRow(view, 2);
    EXPECT_EQ(me.currentLineName.value(), QStringLiteral("Line C"));
    EXPECT_EQ(checkedRows(*pane), QList<int>{2});
    ASSERT_TRUE(testing_support::waitUntil([&] { return resets == 1; }));
    timers.advance(2000);
    EXPECT_TRUE(toastSeen(framework::translate(QStringLiteral("switch_done"))));
    EXPECT_EQ(plain->currentName(), QStringLiteral("/pcmain"));
    EXPECT_EQ(plain->depth(), 1);
    testing_support::spin(std::chrono::milliseconds(50));
    EXPECT_FALSE(usageSent(server, "aef***001"));
}

} // namespace
