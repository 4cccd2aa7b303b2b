/*
 * Drives the personal information screens with simulated clicks and keystrokes, then checks the
 * widgets, the stored preferences and the requests that reached the test server. The first group
 * shows one pane with its own inner navigator, where a row opens a sub-pane and a finished or
 * abandoned edit returns to the panel. The second group opens full pages by route. Both rest on
 * the shared fixture, whose timers move when a test advances them, so a click is usually followed
 * by a timer step and a spin of the event loop. Server answers and preferences must be set before
 * the action that reads them.
 */
#include "tests/profile/profile_fixture.h"

#include "app/settings/pc_settings_view.h"
#include "app/settings/profile_pages.h"
#include "app/settings/profile_panes.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/newer_buttons.h"
#include "app/ui_kit/pc_common_form_field.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/nested_navigation.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

using namespace profile_tests;

class ProfilePanesTest : public ProfileFixture {
protected:
    // The pane goes before the fixture's own teardown, so it never outlives what the base class
    // set up for it. Deleting through the QPointer is harmless when no pane was shown or it has
    // already gone, because the pointer is then null.
    void TearDown() override
    {
        delete pane.data();
        ProfileFixture::TearDown();
    }

    // Must run first in a test of this group: tap results, top() and paneTexts() all look into the
    // pane made here. The controller is registered before the view is constructed, and the same
    // controller is kept in me for later checks.
    app::PCPersonalInfoView& showPane()
    {
        me = &registerController();
        pane = new app::PCPersonalInfoView;
        pane->resize(800, 700);
        pane->show();
        testing_support::spin();
        return *pane;
    }

    // Clicks the centre of the widget, then advances the fixture's timers by 400 and spins the
    // event loop, so delayed reactions have run when it returns. A null widget records a fatal
    // failure, but that leaves this helper alone and the calling test carries on.
    void tap(QWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
        timers.advance(400);
        testing_support::spin();
    }

    // Looks at the page the inner navigator currently shows: first the page itself, then its
    // descendants, since findChild does not consider the object it is called on. Null means the
    // current page is of another kind, which the tests use to wait for a return to the panel.
    template <typename T> T* top() const
    {
        QWidget* current = pane->navigator()->view()->currentWidget();
        auto* found = qobject_cast<T*>(current);
        return found ? found : (current ? current->findChild<T*>() : nullptr);
    }

    // Hidden labels are skipped, so text on a page that is not showing cannot satisfy a check.
    QStringList paneTexts() const
    {
        QStringList texts;
        for (QLabel* label : pane->findChildren<QLabel*>()) {
            if (label->isVisible()) {
                texts << label->text();
            }
        }
        return texts;
    }

    // Sends real key events instead of calling setText, so length limits and input filters act as
    // they do for a user. Text already in the field stays, and a second call adds to it.
    static void type(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        QTest::keyClicks(field, text);
    }

    app::MeController* me = nullptr;
    QPointer<app::PCPersonalInfoView> pane;
};

// The inner navigator is found by its id and holds a single page. A route it does not know gives
// null from findPage and false from replaceTop, so such a name cannot displace the panel.
TEST_F(ProfilePanesTest, TheInnerNavigatorStartsAtThePanelAndKnowsNoOtherName)
{
    app::PCPersonalInfoView& view = showPane();
    EXPECT_EQ(framework::NestedNavigators::find(app::kPersonalInfoNavigatorId), view.navigator());
    EXPECT_EQ(view.navigator()->stackNames(), QStringList{QStringLiteral("/personal-infor")});
    EXPECT_EQ(view.navigator()->findPage(QStringLiteral("/change-nick-name")), nullptr);
    EXPECT_FALSE(framework::NestedNavigators::replaceTop(app::kPersonalInfoNavigatorId, QStringLiteral("/my-im")));
    auto* panel = top<app::PCPersonalInfoPanel>();
    ASSERT_NE(panel, nullptr);
    // The list is compared whole, so the order of the rows counts as well as their labels.
    const QStringList keys{"avatar", "info_name", "user_im", "ext", "Clear cache"};
    QStringList labels;
    for (const QString& key : keys) {
        labels << framework::translate(key);
    }
    EXPECT_EQ(panel->rowLabels(), labels);
    EXPECT_TRUE(paneTexts().contains(QStringLiteral("Ada")));
    EXPECT_TRUE(paneTexts().contains(QStringLiteral("ada001")));
}

// One field is taken through both outcomes: three characters give a toast and no request, then
// twenty are saved and the pane closes.
TEST_F(ProfilePanesTest, TheIMPaneIsGreyAndRefusesShortNumbersAndSendsLongOnesThenShowsThePanel)
{
    app::PCPersonalInfoView& view = showPane();
    tap(top<app::PCPersonalInfoPanel>()->row(QStringLiteral("user_im"))->tapArea());
    auto* imPane = top<app::PCChangeIMView>();
    ASSERT_NE(imPane, nullptr);
    EXPECT_EQ(view.navigator()->depth(), 2);
    EXPECT_EQ(imPane->field()->field()->placeholderText(), QStringLiteral("ada001"));

    type(imPane->field()->field(), QStringLiteral("abc"));
    EXPECT_NE(imPane->completeButton()->backgroundColor(), QColor(0xFF6715FF)) << "grey";
    tap(imPane->completeButton());
    EXPECT_TRUE(toastSeen(framework::translate(QStringLiteral("im_role"))));
    EXPECT_TRUE(server.requestsTo(kUpdateRoute).isEmpty());

    // These 23 letters follow the three already typed. Of the 26 letters the field keeps the first
    // 20, a to t, and the button takes its active colour.
    type(imPane->field()->field(), QStringLiteral("defghijklmnopqrstuvwxyz"));
    EXPECT_EQ(imPane->field()->field()->text(), QStringLiteral("abcdefghijklmnopqrst")) << "at most 20";
    EXPECT_EQ(imPane->completeButton()->backgroundColor(), QColor(0xFF6715FF));
    tap(imPane->completeButton());
    // The save finishes asynchronously, so the stored preference and the return to the panel are
    // each waited for before depth and labels are read.
    ASSERT_TRUE(testing_support::waitUntil([&] { return pref(prefs::kAutoId) == QStringLiteral("abcdefghijklmnopqrst"); }));
    ASSERT_TRUE(testing_support::waitUntil([&] { return top<app::PCPersonalInfoPanel>() != nullptr; }));
    EXPECT_EQ(view.navigator()->depth(), 1) << "back on the panel it was opened from";
    EXPECT_TRUE(paneTexts().contains(QStringLiteral("abcdefghijklmnopqrst")));
}

// Seventeen typed letters leave sixteen. The clear button appears once there is text, and going
// back discards the edit without an update request.
TEST_F(ProfilePanesTest, TheNicknamePaneStopsAtSixteenAndItsBackArrowReturnsToThePanel)
{
    app::PCPersonalInfoView& view = showPane();
    tap(top<app::PCPersonalInfoPanel>()->row(QStringLiteral("info_name"))->tapArea());
    auto* namePane = top<app::PCChangeNickNameView>();
    ASSERT_NE(namePane, nullptr);
    EXPECT_EQ(namePane->field()->field()->placeholderText(), QStringLiteral("Ada"));
    EXPECT_FALSE(namePane->field()->clearButton()->isVisible());
    type(namePane->field()->field(), QString(17, QLatin1Char('n')));
    EXPECT_EQ(namePane->field()->field()->text(), QString(16, QLatin1Char('n')));
    EXPECT_TRUE(namePane->field()->clearButton()->isVisible());
    tap(namePane->findChild<app::ImAppBar*>()->backButton());
    EXPECT_EQ(view.navigator()->depth(), 1);
    EXPECT_TRUE(server.requestsTo(kUpdateRoute).isEmpty());
}

TEST_F(ProfilePanesTest, TheAvatarPaneReturnsToThePanelAfterAnUploadAndStaysAfterAFailure)
{
    app::PCPersonalInfoView& view = showPane();
    tap(top<app::PCPersonalInfoPanel>()->row(QStringLiteral("avatar"))->tapArea());
    auto* avatarPane = top<app::PCPersonalInfoAvatarView>();
    ASSERT_NE(avatarPane, nullptr);
    // The refusal is registered before the tap because the upload starts from it. Registering the
    // route again below replaces the answer for the second attempt.
    server.on(kAvatarRoute, ApiAnswer::failure(1001, QStringLiteral("refused")));
    pickPicture(QStringLiteral("me.png"));
    tap(avatarPane->avatarRow()->tapArea());
    EXPECT_TRUE(toastSeen(QStringLiteral("refused")));
    EXPECT_EQ(view.navigator()->depth(), 2) << "a failure leaves the pane";

    server.on(kAvatarRoute, ApiAnswer::success(Json{{"smfileUrl", "https://cdn.test/new.png"}}));
    // The pane is looked up afresh from the navigator, which also relies on it still being the
    // current page after the failure.
    tap(top<app::PCPersonalInfoAvatarView>()->avatarRow()->tapArea());
    ASSERT_TRUE(testing_support::waitUntil([&] { return top<app::PCPersonalInfoPanel>() != nullptr; }));
    EXPECT_EQ(view.navigator()->depth(), 1) << "back on the panel it was opened from";
    EXPECT_EQ(me->avatarUrl.value(), QStringLiteral("https://cdn.test/new.png"));
}

// The dialog is searched for under the window, not the pane. Cancelling must leave three things
// untouched: no logout request, no sign-out signal counted, and a token still present.
TEST_F(ProfilePanesTest, CancellingTheSignOutKeepsTheUserSignedIn)
{
    showPane();
    tap(top<app::PCPersonalInfoPanel>()->row(QStringLiteral("ext"))->tapArea());
    auto* popUp = window->findChild<app::MyPopUpBox*>();
    ASSERT_NE(popUp, nullptr);
    EXPECT_TRUE(shownTexts().contains(framework::translate(QStringLiteral("pc_login_out_tip"))));
    tap(popUp->cancelButton());
    EXPECT_TRUE(testing_support::waitUntil([&] { return window->findChild<app::MyPopUpBox*>() == nullptr; }));
    EXPECT_TRUE(server.requestsTo(kLogoutRoute).isEmpty());
    EXPECT_EQ(signedOut, 0);
    EXPECT_FALSE(app::UserData::instance().token().isEmpty());
}

// These tests need no pane of their own; they open pages by route on the fixture's navigator.
class ProfilePagesTest : public ProfileFixture {};

// The name box displays a value but takes neither focus nor typing, so a click on its surrounding
// widget opens the edit page instead.
TEST_F(ProfilePagesTest, ThePersonalInformationBoxesAreReadOnlyAndOpenTheirPages)
{
    registerController();
    auto* page = openPage<app::ZavezozorPersonalInfoPage>(QStringLiteral("/personal-infor"));
    ASSERT_NE(page, nullptr);
    QLineEdit* name = page->nameBox()->formField()->field();
    EXPECT_EQ(name->text(), QStringLiteral("Ada"));
    EXPECT_TRUE(name->isReadOnly());
    EXPECT_EQ(name->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(page->findChild<QWidget*>(QStringLiteral("personalInfoName")), Qt::LeftButton);
    EXPECT_FALSE(name->hasFocus());
    ASSERT_TRUE(waitForRoute(QStringLiteral("/change-nick-name")));
    // Going back must settle, timers included, before the next box is clicked on the same page.
    navigator->back();
    testing_support::spin();
    timers.advance(400);
    QTest::mouseClick(page->findChild<QWidget*>(QStringLiteral("personalInfoIm")), Qt::LeftButton);
    ASSERT_TRUE(waitForRoute(QStringLiteral("/my-im")));
    auto* mine = navigator->view()->currentWidget()->findChild<app::MyImPage*>();
    // The current widget may be the page itself or a wrapper around it. findChild covers the
    // wrapper, the cast covers the page.
    if (!mine) {
        mine = qobject_cast<app::MyImPage*>(navigator->view()->currentWidget());
    }
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->numberText(), QStringLiteral("IM: ada001"));
}

// Five characters leave the button without effect. Nine more make fourteen typed, of which the
// field keeps twelve, a to l.
TEST_F(ProfilePagesTest, TheNewIMNumberPageStopsAtTwelveAndIsInertUpToFive)
{
    registerController();
    auto* page = openPage<app::ZavezozorChangeImPage>(QStringLiteral("/change-im"));
    ASSERT_NE(page, nullptr);
    QLineEdit* field = page->box()->formField()->field();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("abcde"));
    QTest::mouseClick(page->button(), Qt::LeftButton);
    timers.advance(400);
    // The absence of a request cannot be waited for, so the loop runs for 50 ms of real time to
    // give a wrong one the chance to arrive.
    testing_support::spin(std::chrono::milliseconds(50));
    EXPECT_TRUE(server.requestsTo(kUpdateRoute).isEmpty());
    QTest::keyClicks(field, QStringLiteral("fghijklmn"));
    EXPECT_EQ(field->text(), QStringLiteral("abcdefghijkl"));
}

TEST_F(ProfilePagesTest, ThePasswordCheckIsMaskedAndInertBelowSixCharacters)
{
    auto* page = openPage<app::VerifyChangeImPage>(QStringLiteral("/verify_change-im"));
    ASSERT_NE(page, nullptr);
    QLineEdit* field = page->passwordBox()->formField()->field();
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("12345"));
    QTest::mouseClick(page->button(), Qt::LeftButton);
    timers.advance(400);
    testing_support::spin(std::chrono::milliseconds(50));
    EXPECT_TRUE(server.requestsTo(kCheckRoute).isEmpty());
}

// The three preferences are emptied before the page opens, so it starts with no picture, name or
// number to show.
TEST_F(ProfilePagesTest, TheProfileCompletionFiltersItsInputsAndTurnsRedAfterAFailedSave)
{
    setPref(prefs::kFaceUrl, QString());
    setPref(prefs::kUserName, QString());
    setPref(prefs::kAutoId, QString());
    auto* page = openPage<app::ZavezozorEditPersonalInfoView>(QStringLiteral("/editPersonalInfo"));
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("avatarAddBadge")), nullptr);
    page->imField()->setFocus();
    // The space, the underscore and the characters outside ASCII are dropped, leaving abcd, and
    // the limit of twelve then admits eight of the twelve digits. The literal is split because a
    // hex escape would otherwise swallow the digits after it.
    QTest::keyClicks(page->imField(), QStringLiteral("ab c_d\xC3\xA9" "123456789012"));
    EXPECT_EQ(page->imField()->text(), QStringLiteral("abcd12345678"));
    page->nicknameField()->setFocus();
    QTest::keyClicks(page->nicknameField(), QString(17, QLatin1Char('n')));
    EXPECT_EQ(page->nicknameField()->text(), QString(16, QLatin1Char('n')));
    EXPECT_FALSE(page->nicknameShowsInvalid());

    // setText replaces the earlier valid input in one step. One and three characters are both too
    // short, and both fields must be marked after a single click, with nothing sent.
    page->nicknameField()->setText(QStringLiteral("n"));
    page->imField()->setText(QStringLiteral("ab1"));
    QTest::mouseClick(page->findChild<QWidget*>(QStringLiteral("startToUse")), Qt::LeftButton);
    testing_support::spin();
    EXPECT_TRUE(page->nicknameShowsInvalid());
    EXPECT_TRUE(page->imShowsInvalid());
    EXPECT_TRUE(server.requestsTo(kUpdateRoute).isEmpty());
}

} // namespace
