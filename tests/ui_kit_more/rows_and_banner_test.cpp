/*
 * Tests the settings rows, the connection banner and the line chooser through real widgets and
 * simulated clicks. Where timing matters, a manual clock replaces the UI timers, so throttling,
 * slides and holds are stepped by exact milliseconds without waiting. The banner is driven by a
 * feed that the test switches between connected and not. The line dialog takes its data from hooks
 * and preferences, both shared state that its fixture has to clear after each test.
 */
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/line_dialog.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/settings_rows.h"
#include "app/ui_kit/throttle.h"
#include "app/ui_kit/ui_timers.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace app;

namespace {

// Resets the throttle so that clicks in a row all count. Tests of the throttle itself must call
// QTest::mouseClick directly.
void click(QWidget* widget)
{
    clearThrottle(widget);
    QTest::mouseClick(widget, Qt::LeftButton);
}

// ------------------------------------------------------------------------------------------------ rows

TEST(SettingsRow, TheLeftIconNeedsBothTheAssetAndTheFlag)
{
    struct Case {
        QString icon;
        bool show;
        bool expected;
    };
    // The flag and the asset are each tried without the other; in both cases no icon widget is
    // created and leftIcon returns null.
    for (const Case& c : {Case{"wallet", false, false}, Case{"", true, false}, Case{"wallet", true, true}}) {
        CommonSettingsItemOptions options;
        options.iconLeft = c.icon;
        options.isShowLeftIcon = c.show;
        CommonSettingsItem row("title", options);
        EXPECT_EQ(row.leftIcon() != nullptr, c.expected) << c.icon.toStdString() << c.show;
    }
}

TEST(SettingsRow, CheckBoxStartsUncheckedAndIsThrottled)
{
    // The manual clock stands still unless advanced, so the first two clicks happen at the same
    // moment however slow the machine is.
    ManualUiTimers timers;
    ScopedUiTimers scope(&timers);
    QList<bool> reported;
    int rowTaps = 0;
    CommonSettingsItemOptions options;
    options.isShowRightCheckBox = true;
    options.onCheckBox = [&](bool checked) { reported << checked; };
    options.onItemTap = [&] { ++rowTaps; };
    CommonSettingsItem row("title", options);
    row.resize(400, 64);
    row.show();
    EXPECT_FALSE(row.isChecked());

    QTest::mouseClick(row.checkBox(), Qt::LeftButton);
    QTest::mouseClick(row.checkBox(), Qt::LeftButton); // within 300 ms: dropped
    EXPECT_EQ(reported, QList<bool>{true});
    // Exactly 300 ms is enough for the next tap to count, and that tap turns the box off again.
    timers.advance(300);
    QTest::mouseClick(row.checkBox(), Qt::LeftButton);
    EXPECT_EQ(reported, (QList<bool>{true, false}));
    EXPECT_EQ(rowTaps, 0) << "the check box takes its own taps";

    QTest::mouseClick(row.titleLabel(), Qt::LeftButton);
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(5, 5));
    // A tap on the title label counts as a tap on the row, and so does one on the bare row near
    // its corner, giving two.
    EXPECT_EQ(rowTaps, 1 + 1);
}

TEST(SettingsRow, SwitchStoresAndReportsItsValue)
{
    QList<bool> reported;
    CommonSettingsItemOptions options;
    options.isShowRightSwitchButton = true;
    options.onSwitch = [&](bool value) { reported << value; };
    CommonSettingsItem row("title", options);
    row.show();
    click(row.switchButton());
    click(row.switchButton());
    // The switch starts off, so two clicks report true and then false, and the stored value ends
    // where it began.
    EXPECT_EQ(reported, (QList<bool>{true, false}));
    EXPECT_FALSE(row.switchOn());

    // The desktop row's switch without a callback cannot be toggled.
    PCSettingsItemOptions pc;
    pc.isShowSwitch = true;
    pc.switchValue = true;
    PCSettingsItem fixed("label", pc);
    fixed.show();
    // With no callback set, the click must leave the initial true unchanged.
    click(fixed.switchButton());
    EXPECT_TRUE(fixed.switchButton()->value());
}

TEST(SettingsRow, MirroredRowPutsTheIconRightAndTheExtrasLeft)
{
    CommonSettingsItemOptions options;
    options.iconLeft = "wallet";
    options.isShowLeftIcon = true;
    options.isShowRightArrow = true;
    options.isShowRightTip = true;
    options.rightTipValue = "<i>tip</i>";
    for (const bool mirrored : {false, true}) {
        options.isEnd = mirrored;
        CommonSettingsItem row("title", options);
        row.resize(500, 64);
        row.show();
        // Lets pending layout work finish, since the positions below are read from the widgets'
        // geometry.
        QApplication::processEvents();
        const int icon = row.leftIcon()->geometry().center().x();
        const int title = row.titleLabel()->geometry().center().x();
        const int arrow = row.rightArrow()->geometry().center().x();
        if (mirrored) {
            EXPECT_GT(icon, title);
            EXPECT_LT(arrow, title);
        } else {
            EXPECT_LT(icon, title);
            EXPECT_GT(arrow, title);
        }
        // Plain text makes the tip show its tags literally instead of as formatting. The cast
        // relies on the tip being a QLabel.
        EXPECT_EQ(static_cast<QLabel*>(row.rightTip())->textFormat(), Qt::PlainText);
    }
}

// ---------------------------------------------------------------------------------------------- banner

class BannerTest : public testing::Test {
protected:
    ManualUiTimers timers;
    ScopedUiTimers scope{&timers};
    SettableConnectionFeed feed{true};
};

TEST_F(BannerTest, OpenedWhileConnectedShowsNothingAlsoLater)
{
    PubnubNetStatusAniView banner(&feed);
    banner.resize(400, 48);
    EXPECT_EQ(banner.controllerValue(), 0);
    EXPECT_FALSE(banner.frameColor());
    // Waits past the 350 ms hold of the confirmation, to show that opening while connected does
    // not start one. The banner also gives up the height of 48 it was given above.
    timers.advance(400);
    EXPECT_EQ(banner.controllerValue(), 0);
    EXPECT_FALSE(banner.frameColor());
    EXPECT_EQ(banner.height(), 0);
}

TEST_F(BannerTest, OfflineSlidesInThenBackOnlineHoldsGreenAndSlidesAway)
{
    PubnubNetStatusAniView banner(&feed);
    banner.resize(400, 0);
    banner.show();

    feed.setConnected(false);
    EXPECT_TRUE(banner.showsOffline());
    EXPECT_EQ(banner.successTip(), "connection_successful");
    // The slide takes about half a second: after 250 ms it is somewhere in the middle, so only a
    // range is checked, and after 510 ms it is complete.
    timers.advance(250);
    EXPECT_GT(banner.controllerValue(), 0.3);
    EXPECT_LT(banner.controllerValue(), 0.7);
    timers.advance(260);
    EXPECT_EQ(banner.controllerValue(), 1);
    EXPECT_EQ(banner.offset(), -1);
    EXPECT_EQ(banner.height(), 48);
    EXPECT_EQ(banner.frameColor(), QColor(0xFF6715FF));
    EXPECT_TRUE(banner.routeLink()->isVisible());

    feed.setConnected(true);
    // The colour changes at once, while the banner stays fully out until the hold ends.
    EXPECT_EQ(banner.frameColor(), QColor(0xFF03AA64));
    timers.advance(349);
    EXPECT_EQ(banner.controllerValue(), 1) << "the confirmation holds for 350 ms";
    // The first millisecond ends the hold at 350 and the other 250 run part of the slide. The
    // green must last until the banner is gone, and only then does frameColor have no value.
    timers.advance(1 + 250);
    EXPECT_LT(banner.controllerValue(), 1);
    EXPECT_EQ(banner.frameColor(), QColor(0xFF03AA64));
    timers.advance(300);
    EXPECT_EQ(banner.controllerValue(), 0);
    EXPECT_FALSE(banner.frameColor());
}

TEST_F(BannerTest, LosingTheConnectionDuringTheHoldKeepsTheBanner)
{
    PubnubNetStatusAniView banner(&feed);
    feed.setConnected(false);
    timers.advance(600);
    feed.setConnected(true);
    timers.advance(100);
    // Only 100 of the 350 ms have passed, so a slide-out is still pending. If it were not called
    // off, the banner would be gone well within the next 1000 ms.
    feed.setConnected(false);
    timers.advance(1000);
    EXPECT_EQ(banner.controllerValue(), 1);
    EXPECT_EQ(banner.frameColor(), QColor(0xFF6715FF));
}

// ----------------------------------------------------------------------------------------- line dialog

class LineDialogTest : public testing::Test {
protected:
    // The preferences are loaded from a new folder, so no line label from an earlier test is
    // present.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        PreferencesStore::instance().load(dir.filePath("prefs.json"));
        window.resize(800, 600);
        window.show();
        host = OverlayHost::install(&window);
    }
    void TearDown() override
    {
        host->dismissAll();
        // The hooks capture locals of the test body by reference, so they must not stay registered
        // for the next test. NoLinesGiveAnEmptyPanelAndTheDefaultLabel also relies on none being
        // set.
        setPubnubLineHooks({});
        PreferencesStore::instance().unload();
    }

    QTemporaryDir dir;
    QWidget window;
    OverlayHost* host = nullptr;
};

TEST_F(LineDialogTest, RowsMarkTheCurrentLineAndChoosingClosesAndSwitches)
{
    // The current line is recognised by its stored label, so it has to be stored before the dialog
    // builds its rows.
    PreferencesStore::instance().setString(prefs::kPubnubOriginLabel, "Line B");
    QStringList shown;
    QStringList switched;
    setPubnubLineHooks({[] { return QList<NetLine>{{"Line A", "a.example"}, {"Line B", "b.example"}}; },
                        [&](const NetLine& line) { shown << line.name; },
                        [&](const QString& origin, const QString& name) { switched << origin + "|" + name; }});
    showPubnubNetLineDialog();
    auto* panel = qobject_cast<PubnubNetLinePanel*>(host->topContent());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->width(), 321);
    // The count must be certain before the rows are fetched by index.
    ASSERT_EQ(panel->rows().size(), 2);
    auto* a = static_cast<CommonSingleChooseItem*>(panel->rows().at(0));
    auto* b = static_cast<CommonSingleChooseItem*>(panel->rows().at(1));
    EXPECT_FALSE(a->isChosen());
    EXPECT_TRUE(b->isChosen());
    EXPECT_EQ(b->backgroundColor(), QColor(0xFFF8F8F8));
    EXPECT_EQ(a->backgroundColor(), QColor(Qt::white));

    // The click goes to a child inside the row, where a user would hit it, and the row must still
    // take it as a choice.
    QWidget* target = a->childAt(20, 20);
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(host->overlayCount(), 0);
    EXPECT_EQ(shown, QStringList{"Line A"});
    // The switch hook gets the origin first and the name second, both from the line that was
    // clicked.
    EXPECT_EQ(switched, QStringList{"a.example|Line A"});
}

TEST_F(LineDialogTest, NoLinesGiveAnEmptyPanelAndTheDefaultLabel)
{
    // With no label stored, the fallback name is returned.
    EXPECT_EQ(currentPubnubLineLabel(), "default");
    showPubnubNetLineDialog();
    auto* panel = qobject_cast<PubnubNetLinePanel*>(host->topContent());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->width(), 321);
    EXPECT_TRUE(panel->rows().isEmpty());
}

} // namespace
