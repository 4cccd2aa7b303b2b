/*
 * Presses the buttons of three notices, and for two of them the area beside, then checks which
 * overlays are left. Two notices take a callback. It records whether the notice was still showing
 * when it ran, which pins the order: close first, then call back.
 */
#include "app/ui_kit/kit_notices.h"
#include "app/ui_kit/throttle_button.h"
#include "tests/kit_services/kit_fixture.h"

#include <QLabel>

namespace {

using namespace kit_tests;

class Notices : public KitTest {};

TEST_F(Notices, TheDisclaimerClosesOnlyThroughItsButtonAndThenConfirms)
{
    int confirmed = 0;
    // Starts at the failing value, so the check below passes only if the callback ran and found
    // the notice gone.
    bool openWhenConfirmed = true;
    app::showReceiptDisclaimerReminder([&] {
        ++confirmed;
        openWhenConfirmed = top<app::ReceiptDisclaimer>() != nullptr;
    });
    auto* disclaimer = top<app::ReceiptDisclaimer>();
    ASSERT_NE(disclaimer, nullptr);
    EXPECT_EQ(disclaimer->confirmButton()->text(), QStringLiteral("I See"));
    pressBeside();
    // Dismissing a tag that no overlay carries reports false and leaves the disclaimer open.
    EXPECT_FALSE(host->dismissTag(QStringLiteral("nothing")));
    EXPECT_EQ(top<app::ReceiptDisclaimer>(), disclaimer);
    EXPECT_EQ(confirmed, 0);
    click(disclaimer->confirmButton());
    EXPECT_EQ(confirmed, 1);
    EXPECT_FALSE(openWhenConfirmed) << "closed before the caller goes on";
    EXPECT_EQ(host->overlayCount(), 0);
}

TEST_F(Notices, TheContactLimitClosesBySureOrAPressBeside)
{
    app::showMaxNineFriendsDialog();
    auto* notice = top<app::MaxNineFriendsNotice>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->findChild<QLabel*>(QStringLiteral("tip"))->text(),
              QStringLiteral("Select up to 9 contacts and groups"));
    click(notice->sureButton());
    EXPECT_EQ(host->overlayCount(), 0);

    app::showMaxNineFriendsDialog();
    ASSERT_NE(top<app::MaxNineFriendsNotice>(), nullptr);
    pressBeside();
    EXPECT_EQ(host->overlayCount(), 0);
}

TEST_F(Notices, PaymentPasswordPromptRunsTheActionOnlyFromGoSetting)
{
    int settings = 0;
    bool closedFirst = false;
    // Both showings share this action, so the count runs on: 0 after the ok button, 1 after the
    // go-setting button.
    const auto action = [&] {
        ++settings;
        closedFirst = top<app::CheckPasswordSetting>() == nullptr;
    };
    app::showCheckPasswordSetting(action);
    auto* prompt = top<app::CheckPasswordSetting>();
    ASSERT_NE(prompt, nullptr);
    // The look is all that is disabled: the click that follows still closes the prompt, without
    // running the action.
    EXPECT_FALSE(prompt->okButton()->options().enabled) << "drawn with the disabled look";
    click(prompt->okButton());
    EXPECT_EQ(host->overlayCount(), 0);
    EXPECT_EQ(settings, 0);

    app::showCheckPasswordSetting(action);
    click(top<app::CheckPasswordSetting>()->goSettingButton());
    EXPECT_EQ(settings, 1);
    EXPECT_TRUE(closedFirst);
    EXPECT_EQ(host->overlayCount(), 0);
}

} // namespace
