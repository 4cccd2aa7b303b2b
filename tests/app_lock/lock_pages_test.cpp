/*
 * Drives the lock-code pages through the navigator with simulated clicks and keypad digits, then
 * compares the screen, the requests the fake server received, the stored user data and the
 * navigation stack. A typical test registers the server's answers, seeds the stored code and
 * delay, opens a route, types, waits for the resulting route or request and checks what was kept.
 * The navigator, server, timers, window and the error and event records come from the fixture and
 * are shared by the steps of a test. Answers have to be registered before the action that sends
 * the request, and a delay counts in seconds while the test clock moves in milliseconds.
 */
#include "tests/app_lock/app_lock_fixture.h"

#include "app/account/password_lock_input.h"
#include "app/account/password_lock_pages.h"
#include "app/account/screen_lock_page.h"
#include "app/shell/screen_lock_opener.h"
#include "app/ui_kit/commen_text_filed.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/picker_sheet.h"
#include "app/ui_kit/settings_rows.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>

namespace app_lock_tests {
namespace {

using app::PasswordLockInputPageType;
using app::PasswordLockInputPageTypeUtil;

// Lies below the pages under test, so a flow that closes all its pages still has a route to land
// on, and stack comparisons start with it.
const QString kBase = QStringLiteral("/other_page");

class LockPagesTest : public AppLockFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, because the next line already uses the inherited
        // navigator.
        AppLockFixture::SetUp();
        navigator->open(kBase);
    }

    // Gives the top page at the moment of the call. The result is null when nothing is open and
    // also when the top page has another type, so the pointer is checked before use and asked for
    // again after a navigation.
    template <typename T> T* page() const
    {
        return navigator->current() ? qobject_cast<T*>(navigator->current()->widget.data()) : nullptr;
    }

    static void click(QWidget* widget)
    {
        // A fatal assertion leaves only this helper. The calling test is marked as failed but runs
        // on, so later failures may just follow from a missing widget.
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }

    // Answers the five lock operations with a plain success. The login check is not among them,
    // and a test that needs a refusal registers its own answer.
    void answerLockOperations()
    {
        for (const QString& path : {kCreate, kUpdate, kReset, kClose, kTime}) {
            server.on(path, ApiAnswer::success());
        }
    }
};

// Plain TEST, since the conversions need neither navigator nor server. Each name is turned into a
// type first and the flags, title and tag are then taken from that type, so one wrong conversion
// shows in several expectations.
TEST(LockInputTypes, TagsFlagsTitlesAndUnknownNames)
{
    struct Case {
        const char* name;
        PasswordLockInputPageType type;
        bool repeat;
        bool login;
        const char* title;
    };
    // A type and its "Second" partner differ in the repeat flag and the title, while the login
    // flag is set for the four reset types alone. The last three rows end at the empty type;
    // "OPEN" shows that names are matched by case.
    const Case cases[] = {
        {"open", PasswordLockInputPageType::open, false, false, "create_password_lock"},
        {"openSecond", PasswordLockInputPageType::openSecond, true, false, "second_input_password_lock"},
        {"change", PasswordLockInputPageType::change, false, false, "input_new_password_lock"},
        {"changeSecond", PasswordLockInputPageType::changeSecond, true, false, "second_input_password_lock"},
        {"reset", PasswordLockInputPageType::reset, false, true, "input_new_password_lock"},
        {"resetSecond", PasswordLockInputPageType::resetSecond, true, true, "second_input_password_lock"},
        {"unlockedReset", PasswordLockInputPageType::unlockedReset, false, true, "input_new_password_lock"},
        {"unlockedResetSecond", PasswordLockInputPageType::unlockedResetSecond, true, true,
         "second_input_password_lock"},
        {"", PasswordLockInputPageType::empty, false, false, "password_lock"},
        {"empty", PasswordLockInputPageType::empty, false, false, "password_lock"},
        {"OPEN", PasswordLockInputPageType::empty, false, false, "password_lock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto type = PasswordLockInputPageTypeUtil::getTypeByName(QString::fromLatin1(c.name));
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(PasswordLockInputPageTypeUtil::isRepeat(type), c.repeat);
        EXPECT_EQ(PasswordLockInputPageTypeUtil::carriesLoginPassword(type), c.login);
        EXPECT_EQ(PasswordLockInputPageTypeUtil::titleKey(type), QString::fromLatin1(c.title));
        // Three different names lead to the empty type, so it has no single tag that could be
        // compared with the name it came from.
        if (type != PasswordLockInputPageType::empty) {
            EXPECT_EQ(PasswordLockInputPageTypeUtil::parameters(type).value(QStringLiteral("tag")),
                      QString::fromLatin1(c.name));
        }
    }
    // The text form carries the enum's name in front, unlike the tag, which is the bare
    // "openSecond".
    EXPECT_EQ(PasswordLockInputPageTypeUtil::toString(PasswordLockInputPageType::openSecond),
              QStringLiteral("PasswordLockInputPageType.openSecond"));
}

TEST_F(LockPagesTest, AControllerWithoutAKnownStepIsRefused)
{
    // A null tag, the literal name of the empty type and a known name in the wrong case all
    // convert to the empty type, and the constructor throws for it.
    for (const QString& tag : {QString(), QStringLiteral("empty"), QStringLiteral("Open")}) {
        EXPECT_THROW(app::PasswordLockInputController{tag}, app::EmptyLockInputTypeError) << tag.toStdString();
    }
    EXPECT_NO_THROW(app::PasswordLockInputController{QStringLiteral("open")});
}

TEST_F(LockPagesTest, CreatingACodeShowsTheMismatchThenStoresTheCodeAndLandsOnTheSettings)
{
    // Registered before the first click, as the create request leaves on its own once the second
    // code matches.
    answerLockOperations();
    navigator->open(QStringLiteral("/passwordLockOpen"));
    click(navigator->current()->widget->findChild<QWidget*>(QStringLiteral("usePasswordLock")));
    ASSERT_EQ(navigator->currentName(), QStringLiteral("/passwordLockInput?tag=open"));
    typeOnKeypad(QStringLiteral("1357"));
    ASSERT_EQ(navigator->currentName(), QStringLiteral("/passwordLockInput?tag=openSecond"));
    // The pointer stays good through the mismatch below, because a wrong repetition keeps the same
    // page on top.
    auto* repeat = page<app::PasswordLockInputPage>();
    ASSERT_NE(repeat, nullptr);
    EXPECT_EQ(repeat->titleLabel()->text(), QStringLiteral("Please re-enter your lock code"));
    typeOnKeypad(QStringLiteral("1358"));
    EXPECT_TRUE(repeat->notSameLine()->isVisible());
    EXPECT_EQ(repeat->notSameLine()->text(), QStringLiteral("The lock code does not match, please try again"));
    EXPECT_TRUE(repeat->controller()->input()->isError());
    // The wrong repetition is dropped completely, so the next digit starts a new four-digit code
    // instead of adding to 1358.
    EXPECT_TRUE(repeat->controller()->input()->firstPassword().isEmpty());
    // One digit is typed apart from the other three, so that the line can be seen to go before the
    // code is complete.
    typeOnKeypad(QStringLiteral("1"));
    EXPECT_FALSE(repeat->notSameLine()->isVisible()) << "a digit hides the line";
    // Checked while the second code is still unfinished: a request found here could only come from
    // the mismatch.
    EXPECT_TRUE(server.requestsTo(kCreate).isEmpty());
    typeOnKeypad(QStringLiteral("357"));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/passwordLockSetting")));
    const QList<ApiRequest> created = server.requestsTo(kCreate);
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(bodyText(created[0], "screen_pass_word"), QStringLiteral("1357"));
    // Nothing in this test picks a delay, so 300 seconds is what creating a code stores by itself.
    EXPECT_EQ(app::UserData::instance().screenLockTime(), 300);
    EXPECT_EQ(app::UserData::instance().screenLockCode(), QStringLiteral("1357"));
    // Pending work runs before the count is read, so a second event from the same change would be
    // noticed.
    settle();
    EXPECT_EQ(events, 1);
    // The opening page and both input pages are gone, so going back from the settings leads to the
    // base and not to a used input page.
    EXPECT_EQ(navigator->stackNames(), (QStringList{kBase, QStringLiteral("/passwordLockSetting")}));
}

TEST_F(LockPagesTest, BackFromARepeatPageEmptiesTheFirstPage)
{
    // The second argument holds values handed to the page, the third the parameters that become
    // part of the route's name, here "?tag=open".
    navigator->open(QStringLiteral("/passwordLockInput"), {}, {{QStringLiteral("tag"), QStringLiteral("open")}});
    auto* first = page<app::PasswordLockInputPage>();
    ASSERT_NE(first, nullptr);
    // The fourth digit alone opens the repeat page; there is no button to confirm.
    typeOnKeypad(QStringLiteral("2468"));
    ASSERT_EQ(navigator->currentName(), QStringLiteral("/passwordLockInput?tag=openSecond"));
    // The first page keeps its digits while it lies under the repeat page. This makes the emptying
    // below a result of going back and not of moving on.
    EXPECT_EQ(first->controller()->input()->firstPassword().size(), 4);
    EXPECT_TRUE(navigator->maybeBack());
    settle();
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/passwordLockInput?tag=open"));
    EXPECT_TRUE(first->controller()->input()->firstPassword().isEmpty());
}

TEST_F(LockPagesTest, ChangingTheCodeSendsTheCurrentAndTheNewCodeAndReturnsToTheSettings)
{
    answerLockOperations();
    // The current code comes from the stored user data: this flow never asks for it, yet the
    // request has to carry it.
    app::UserData::instance().setScreenLockCode(QStringLiteral("1234"));
    app::UserData::instance().setScreenLockTime(300);
    navigator->open(QStringLiteral("/passwordLockSetting"));
    click(navigator->current()->widget->findChild<QWidget*>(QStringLiteral("changePasswordLockRow")));
    ASSERT_EQ(navigator->currentName(), QStringLiteral("/passwordLockInput?tag=change"));
    // The same digits are typed twice because two pages take them: the first four open the repeat
    // page, the next four complete it.
    typeOnKeypad(QStringLiteral("4321"));
    typeOnKeypad(QStringLiteral("4321"));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/passwordLockSetting")));
    const QList<ApiRequest> updates = server.requestsTo(kUpdate);
    ASSERT_EQ(updates.size(), 1);
    // The old code travels under the plain name and the new one under the name with "new_", so
    // mixing them up would send 4321 first.
    EXPECT_EQ(bodyText(updates[0], "screen_pass_word"), QStringLiteral("1234"));
    EXPECT_EQ(bodyText(updates[0], "new_screen_pass_word"), QStringLiteral("4321"));
    EXPECT_EQ(app::UserData::instance().screenLockCode(), QStringLiteral("4321"));
    EXPECT_EQ(app::UserData::instance().screenLockTime(), 300) << "a change keeps the delay";
    EXPECT_EQ(navigator->stackNames(), (QStringList{kBase, QStringLiteral("/passwordLockSetting")}));
}

TEST_F(LockPagesTest, AFailedRequestKeepsTheDigitsAndStoresNothing)
{
    // Only the create request gets an answer, and its text is what the toast is expected to show.
    server.on(kCreate, ApiAnswer::failure(20030, QStringLiteral("lock code refused")));
    navigator->open(QStringLiteral("/passwordLockInput"), {}, {{QStringLiteral("tag"), QStringLiteral("open")}});
    typeOnKeypad(QStringLiteral("1111"));
    typeOnKeypad(QStringLiteral("1111"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kCreate).isEmpty(); }));
    // The refusal is handled a while after the request went out, later still on a loaded machine.
    EXPECT_TRUE(testing_support::waitUntil(
        [&] { return visibleToast().contains(QStringLiteral("lock code refused")); }))
        << visibleToast().toStdString();
    // Gives a route change that would wrongly follow the refusal the chance to happen before the
    // page is checked.
    settle();
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/passwordLockInput?tag=openSecond"));
    EXPECT_EQ(app::UserData::instance().screenLockTime(), 0);
    EXPECT_TRUE(app::UserData::instance().screenLockCode().isEmpty());
    EXPECT_EQ(events, 0);
    // The repeated digits stay in place here, unlike after a mismatch, which empties the input.
    EXPECT_EQ(page<app::PasswordLockInputPage>()->controller()->input()->firstPassword(), QStringLiteral("1111"));
}

// By the end the login check and two input pages lie on top of the lock screen. Success has to
// remove all four at once and leave the base alone.
TEST_F(LockPagesTest, AResetFromTheLockScreenClosesItAndEverythingAboveIt)
{
    answerLockOperations();
    // A wrong password is still a successful answer; the verdict sits in "is_verify". A request
    // without the field falls back to an empty string and so counts as wrong.
    server.on(kLoginCheck, [](const ApiRequest& request) {
        const bool right = request.json().value("login_password", std::string()) == "login-pass-1";
        return ApiAnswer::success(Json{{"is_verify", right}});
    });
    app::UserData::instance().setScreenLockCode(QStringLiteral("1234"));
    app::UserData::instance().setScreenLockTime(60);
    navigator->open(QStringLiteral("/screen_lock"));
    click(page<app::ScreenLockPage>()->forgetButton());
    ASSERT_EQ(navigator->currentName(), QStringLiteral("/passwordLockVerifyLogin?isUnlocked=1"));
    auto* login = page<app::PasswordLockVerifyLoginPage>();
    ASSERT_NE(login, nullptr);
    struct Typing {
        const char* text;
        bool enabled;
    };
    // Three characters are too few and four are enough. The empty text comes last, so it has to
    // switch the enabled state off again instead of finding it off already.
    for (const Typing& typing : {Typing{"abc", false}, Typing{"abcd", true}, Typing{"", false}}) {
        login->field()->field()->setText(QString::fromLatin1(typing.text));
        EXPECT_EQ(login->controller()->enabled.value(), typing.enabled) << typing.text;
    }
    login->field()->field()->setText(QStringLiteral("abc"));
    // Clicked although the controller is not enabled, to prove that a short password leaves no
    // request even then.
    click(login->sureButton());
    EXPECT_TRUE(server.requestsTo(kLoginCheck).isEmpty()) << "three characters send nothing";
    // A refused password empties the field and shows the line until typing.
    login->field()->field()->setText(QStringLiteral("wrong-pass"));
    click(login->sureButton());
    // The verdict arrives some time after the click, so the line is waited for. The emptied field
    // is checked afterwards, when the answer has been handled.
    ASSERT_TRUE(testing_support::waitUntil([&] { return login->errorLine()->isVisible(); }));
    EXPECT_TRUE(login->field()->text().isEmpty());
    EXPECT_FALSE(login->controller()->enabled.value());
    // A real key event instead of setText, because the line has to vanish through typing.
    QTest::keyClicks(login->field()->field(), QStringLiteral("l"));
    EXPECT_FALSE(login->errorLine()->isVisible());
    login->field()->field()->setText(QStringLiteral("login-pass-1"));
    click(login->sureButton());
    // The "isUnlocked=1" of the login page decides the tag: the flow goes on with unlockedReset
    // and not with reset.
    ASSERT_TRUE(waitForRoute(QStringLiteral("/passwordLockInput?tag=unlockedReset")));
    typeOnKeypad(QStringLiteral("9753"));
    ASSERT_EQ(navigator->currentName(), QStringLiteral("/passwordLockInput?tag=unlockedResetSecond"));
    typeOnKeypad(QStringLiteral("9753"));
    ASSERT_TRUE(waitForRoute(kBase));
    const QList<ApiRequest> resets = server.requestsTo(kReset);
    ASSERT_EQ(resets.size(), 1);
    EXPECT_EQ(bodyText(resets[0], "new_screen_pass_word"), QStringLiteral("9753"));
    // The login password was entered two pages earlier, so this also shows that both input pages
    // hand it on.
    EXPECT_EQ(bodyText(resets[0], "login_pass_word"), QStringLiteral("login-pass-1"));
    EXPECT_EQ(app::UserData::instance().screenLockCode(), QStringLiteral("9753"));
    EXPECT_EQ(navigator->stackNames(), QStringList{kBase});
    // An empty list passes as well; the demand is that whatever was reported does not repeat the
    // password.
    for (const QString& error : errors) {
        EXPECT_FALSE(error.contains(QStringLiteral("login-pass-1"))) << "no password in any trace";
    }
}

TEST_F(LockPagesTest, AResetRepeatWithoutTheLoginPasswordSendsNothing)
{
    // The reset would succeed if it were sent, so a request that slips out shows up in the record
    // and in the route.
    answerLockOperations();
    // Starts at the repeat step with the first code but no login password, by skipping the page
    // that would have supplied it.
    navigator->open(QStringLiteral("/passwordLockInput"), QVariantMap{{QStringLiteral("firstPassword"), "1111"}},
                    {{QStringLiteral("tag"), QStringLiteral("resetSecond")}});
    // The page does open without the login password; the lack is noticed when the code is complete
    // and the request is due.
    ASSERT_NE(page<app::PasswordLockInputPage>(), nullptr);
    typeOnKeypad(QStringLiteral("1111"));
    settle();
    EXPECT_TRUE(server.requestsTo(kReset).isEmpty());
    EXPECT_EQ(visibleToast(), QStringLiteral("Request parameter error"));
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/passwordLockInput?tag=resetSecond"));
}

TEST_F(LockPagesTest, AnUnknownTagNeverOpensThePage)
{
    // The stack is compared as a whole with this copy, so a page that opened and replaced another
    // would be found too.
    const QStringList before = navigator->stackNames();
    for (const QString& tag : {QStringLiteral(""), QStringLiteral("bogus"), QStringLiteral("empty")}) {
        SCOPED_TRACE(tag.toStdString());
        // Emptied for each tag, so the single error expected below belongs to this attempt.
        errors.clear();
        // A password is passed along on purpose: the error text may name the problem but must not
        // repeat the values handed to the page.
        EXPECT_FALSE(navigator->tryOpen(QStringLiteral("/passwordLockInput"),
                                        QVariantMap{{QStringLiteral("loginPassword"), "secret-77"}},
                                        {{QStringLiteral("tag"), tag}}));
        EXPECT_EQ(navigator->stackNames(), before);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(QStringLiteral("密码锁输入页面类型不能为空"))) << errors[0].toStdString();
        EXPECT_FALSE(errors[0].contains(QStringLiteral("secret-77")));
    }
}

TEST_F(LockPagesTest, TheSettingsShowTheStoredDelayAndStoreAChoiceOnlyAfterTheServerAccepted)
{
    app::UserData::instance().setScreenLockCode(QStringLiteral("1234"));
    // Two minutes match none of the offered delays of 1 or 5 minutes and 1 or 5 hours. The page
    // then falls back to index 0, "Disable", while the stored 120 stays as it is.
    app::UserData::instance().setScreenLockTime(120);
    navigator->open(QStringLiteral("/passwordLockSetting"));
    auto* settings = page<app::PasswordLockSettingPage>();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->controller()->selectedIndex.value(), 0);
    EXPECT_EQ(settings->autoLockTip(), QStringLiteral("Disable"));
    EXPECT_EQ(settings->controller()->labels(),
              (QStringList{QStringLiteral("Disable"), QStringLiteral("After leaving 1 minutes"),
                           QStringLiteral("After leaving 5 minutes"), QStringLiteral("After leaving 1 hours"),
                           QStringLiteral("After leaving 5 hours")}));

    struct Attempt {
        const char* name;
        ApiAnswer answer;
        qint64 stored;
        int selected;
    };
    // The refusal comes first, while 120 and index 0 still stand from the start. The accepted
    // attempt then stores five hours, 5 * 3600 = 18000 seconds, at index 4.
    const Attempt attempts[] = {
        {"the server refuses", ApiAnswer::failure(20031, QStringLiteral("not now")), 120, 0},
        {"the server accepts", ApiAnswer::success(), 18000, 4},
    };
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.name);
        // Forgets the previous round's request; otherwise the wait below would end at once and
        // first() would return the old one.
        server.clearRequests();
        server.on(kTime, attempt.answer);
        click(settings->autoLockRow());
        auto* sheet = window->findChild<app::CustomCupertinoPickerBottomSheet*>();
        ASSERT_NE(sheet, nullptr);
        // The sheet starts at the shown choice, which is still 0 in the second round because the
        // first was refused.
        EXPECT_EQ(sheet->selectedIndex(), settings->controller()->selectedIndex.value());
        sheet->wheel()->scrollToIndex(4);
        click(sheet->okButton());
        ASSERT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kTime).isEmpty(); }));
        // The request is recorded before the page has handled the answer, so the stored delay is
        // read only after this.
        settle();
        const ApiRequest sent = server.requestsTo(kTime).first();
        EXPECT_EQ(bodyText(sent, "screen_pass_word"), QStringLiteral("1234"));
        EXPECT_EQ(bodyText(sent, "screen_time"), QStringLiteral("18000"));
        EXPECT_EQ(app::UserData::instance().screenLockTime(), attempt.stored);
        EXPECT_EQ(settings->controller()->selectedIndex.value(), attempt.selected);
        EXPECT_EQ(settings->autoLockTip(), settings->controller()->labels().at(attempt.selected));
        // Waits for the closed sheet to disappear, so that findChild in the next round meets the
        // new one.
        testing_support::waitUntil([&] { return !window->findChild<app::CustomCupertinoPickerBottomSheet*>(); });
    }
}

TEST_F(LockPagesTest, SwitchingOffForgetsTheCodeAndLeavesTheSettings)
{
    answerLockOperations();
    app::UserData::instance().setScreenLockCode(QStringLiteral("1234"));
    app::UserData::instance().setScreenLockTime(300);
    navigator->open(QStringLiteral("/passwordLockSetting"));
    click(navigator->current()->widget->findChild<QWidget*>(QStringLiteral("closePasswordLock")));
    // The switch only asks; the request goes out after the pop-up has been confirmed.
    auto* popUp = window->findChild<app::MyPopUpBox*>();
    ASSERT_NE(popUp, nullptr);
    click(popUp->okButton());
    ASSERT_TRUE(waitForRoute(kBase));
    const QList<ApiRequest> closes = server.requestsTo(kClose);
    ASSERT_EQ(closes.size(), 1);
    EXPECT_EQ(bodyText(closes[0], "screen_pass_word"), QStringLiteral("1234"));
    EXPECT_EQ(app::UserData::instance().screenLockTime(), 0);
    // The key itself has to be gone, since an empty value left under it would still count as
    // contained.
    EXPECT_FALSE(app::PreferencesStore::instance().contains(QStringLiteral("screen_lock_code")));
    settle();
    EXPECT_EQ(events, 1);
}

TEST_F(LockPagesTest, TheVerificationPageOpensTheSettingsOnTheRightCodeWithoutCounting)
{
    app::UserData::instance().setScreenLockCode(QStringLiteral("1234"));
    // With -1 the lock screen does not open by itself, yet the code exists and the settings still
    // ask for it.
    app::UserData::instance().setScreenLockTime(-1);
    navigator->open(QStringLiteral("/passwordLockVerify"));
    auto* verify = page<app::PasswordLockVerifyPage>();
    ASSERT_NE(verify, nullptr);
    typeOnKeypad(QStringLiteral("4444"));
    EXPECT_TRUE(verify->controller()->input()->isError());
    // Wrong codes here do not move the lock screen's counter towards its block.
    EXPECT_EQ(app::ScreenLockManager::instance().errorCount(), 0);
    // Typed right after the wrong code without deleting anything, so the four wrong digits must
    // have been cleared.
    typeOnKeypad(QStringLiteral("1234"));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/passwordLockSetting")));
    // The verification page gives way to the settings, so going back does not ask for the code
    // again.
    EXPECT_EQ(navigator->stackNames(), (QStringList{kBase, QStringLiteral("/passwordLockSetting")}));
    EXPECT_EQ(page<app::PasswordLockSettingPage>()->autoLockTip(), QStringLiteral("Disable"));
}

// ----- the lock screen and its opening -----

TEST_F(LockPagesTest, HidingLongerThanTheDelayOpensTheLockScreenOnceOnReturn)
{
    // The delay is in seconds and the time away in milliseconds: 61'000 is 61 seconds and exceeds
    // 60, 30'000 does not.
    struct Case {
        const char* name;
        qint64 delay;
        int awayMs;
        bool opens;
    };
    const Case cases[] = {
        {"61 s with 60", 60, 61'000, true},
        {"30 s with 60", 60, 30'000, false},
        {"never", -1, 3'600'000, false},
    };
    // Called once for all rounds, as the same window is hidden and shown throughout.
    app::ScreenLockOpener::watch(window.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The condition accepts no route, so going back is not stopped by the lock screen that an
        // earlier round opened.
        navigator->backUntil([](const framework::Route&) { return false; });
        // Opening the lock screen stores this flag as true, so it is cleared before the next
        // round.
        app::PreferencesStore::instance().setBool(QStringLiteral("lockScreen_42"), false);
        app::UserData::instance().setScreenLockCode(QStringLiteral("1234"));
        app::UserData::instance().setScreenLockTime(c.delay);
        window->hide();
        // Only the test clock moves; the hour of the last case takes no real time.
        timers.advance(c.awayMs);
        window->show();
        settle();
        EXPECT_EQ(navigator->currentName() == QLatin1String("/screen_lock"), c.opens);
        // A second return without being away again opens nothing more.
        window->hide();
        window->show();
        settle();
        // Counts the whole stack, because a second lock screen on top of the first would have the
        // same current name.
        EXPECT_EQ(navigator->stackNames().count(QStringLiteral("/screen_lock")), c.opens ? 1 : 0);
    }
}

TEST_F(LockPagesTest, TheThirdWrongCodeBlocksTheKeypadForTenSecondsAndTheRightCodeCloses)
{
    app::UserData::instance().setScreenLockCode(QStringLiteral("1234"));
    navigator->open(QStringLiteral("/screen_lock"));
    auto* lock = page<app::ScreenLockPage>();
    ASSERT_NE(lock, nullptr);
    // The page records the lock by being opened, which lets a restart find it again.
    EXPECT_TRUE(app::PreferencesStore::instance().getBool(QStringLiteral("lockScreen_42")));
    // Two wrong codes show the error line only. The third, typed as one digit and then three,
    // starts the block.
    for (int i = 0; i < 2; ++i) {
        typeOnKeypad(QStringLiteral("0000"));
        EXPECT_TRUE(lock->errorLine()->isVisible());
        EXPECT_FALSE(lock->showsBlocked());
    }
    typeOnKeypad(QStringLiteral("0"));
    EXPECT_FALSE(lock->errorLine()->isVisible()) << "a digit hides the error line";
    typeOnKeypad(QStringLiteral("000"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return lock->showsBlocked(); }));
    EXPECT_EQ(lock->blockedTip()->text(), QStringLiteral("Too many attempts, please try again in 10 seconds"));
    EXPECT_TRUE(lock->forgetButton()->isVisible()) << "the way out stays while blocked";

    // The back action and a horizontal drag leave it open.
    EXPECT_FALSE(navigator->maybeBack());
    QTest::keyClick(lock, Qt::Key_Escape);
    // Runs 380 pixels to the right and 5 down, clearly a horizontal movement.
    QTest::mousePress(lock, Qt::LeftButton, {}, QPoint(20, 300));
    QTest::mouseMove(lock, QPoint(400, 305));
    QTest::mouseRelease(lock, Qt::LeftButton, {}, QPoint(400, 305));
    settle();
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/screen_lock"));

    // 9'999 and 1 make exactly 10'000 milliseconds, so the block is seen to hold until the last
    // one and to end on it.
    advance(9'999);
    EXPECT_TRUE(lock->showsBlocked());
    advance(1);
    EXPECT_FALSE(lock->showsBlocked());
    EXPECT_TRUE(lock->controller()->input()->firstPassword().isEmpty());
    EXPECT_FALSE(lock->errorLine()->isVisible());
    typeOnKeypad(QStringLiteral("1234"));
    ASSERT_TRUE(waitForRoute(kBase));
    // The right code clears both the lock flag and the count of wrong codes, so the next lock
    // starts with all attempts.
    EXPECT_FALSE(app::ScreenLockManager::instance().getScreenIsLock());
    EXPECT_EQ(app::ScreenLockManager::instance().errorCount(), 0);
}

TEST_F(LockPagesTest, TheBlockTipNamesSecondsMinutesOrTomorrow)
{
    navigator->open(QStringLiteral("/screen_lock"));
    auto* lock = page<app::ScreenLockPage>();
    ASSERT_NE(lock, nullptr);
    struct Case {
        qint64 seconds;
        const char* tip;
    };
    // Below 60 the tip names seconds, below 3600 whole minutes rounded down, as 3599 / 60 gives
    // 59. From 3600 on it says tomorrow, whatever the number.
    const Case cases[] = {
        {10, "Too many attempts, please try again in 10 seconds"},
        {59, "Too many attempts, please try again in 59 seconds"},
        {60, "Too many attempts, please try again in 1 minutes"},
        {600, "Too many attempts, please try again in 10 minutes"},
        {3599, "Too many attempts, please try again in 59 minutes"},
        {3600, "Too many attempts, please try again tomorrow"},
        {86400, "Too many attempts, please try again tomorrow"},
    };
    for (const Case& c : cases) {
        // Setting the status directly spares the wrong codes and the waiting; the label has to
        // follow at once, as nothing is settled in between.
        lock->controller()->status.setValue({true, true, std::chrono::seconds(c.seconds)});
        EXPECT_EQ(lock->controller()->unlockErrorTip(), QString::fromUtf8(c.tip)) << c.seconds;
        EXPECT_EQ(lock->blockedTip()->text(), QString::fromUtf8(c.tip));
    }
    // Without a block and a duration the tip is empty.
    lock->controller()->status.setValue({true, false, std::nullopt});
    EXPECT_TRUE(lock->controller()->unlockErrorTip().isEmpty());
}

TEST_F(LockPagesTest, ARestartWhileLockedShowsTheLockScreenAtTheMainPageStart)
{
    // Leaves the state of an app that ended while its lock screen was open.
    app::PreferencesStore::instance().setBool(QStringLiteral("lockScreen_42"), true);
    app::UserData::instance().setScreenLockTime(60);
    app::MainController controller;
    // The main page's ready hook asks the manager; the lock screen opens over the stack.
    controller.checkScreenLock();
    settle();
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/screen_lock"));
    // Asking again must not stack a second lock screen over the first.
    controller.checkScreenLock();
    EXPECT_EQ(navigator->stackNames().count(QStringLiteral("/screen_lock")), 1);
}

} // namespace
} // namespace app_lock_tests
