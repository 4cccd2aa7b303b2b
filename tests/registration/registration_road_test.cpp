/*
 * Drives the register, password-recovery and profile set-up pages as a user would, then checks the
 * JSON they send, the route they end on, the toasts they show and the values they store. The
 * fixtures script the server's answers first, open a page through the navigator, fill values into
 * its controller and tap its buttons. Each fixture builds on the one before it, sharing the
 * scripted server, the navigator, the list of recorded steps and a hand-moved clock. Delays on
 * that clock run when a test advances it, and helpers such as tap and shownToasts advance it too,
 * so the order of calls decides what a count-down or delayed change shows. Network answers arrive
 * through the event loop, so tests wait for a request or a condition before they look.
 */
#include "tests/registration/registration_fixture.h"

#include "app/account/account_form_parts.h"
#include "app/account/forget_password_pages.h"
#include "app/account/init_register.h"
#include "app/account/question_menu.h"
#include "app/account/register_pages.h"
#include "app/service/preference_keys.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/custom_popup_menu.h"
#include "app/ui_kit/pwd_input_box.h"
#include "app/ui_kit/throttle_button.h"
#include "tools/dev_server/dev_register.h"

#include <QImage>
#include <QStackedWidget>
#include <QTest>

namespace {

using namespace registration_tests;
using fakes::ApiAnswer;

// These paths both script an answer and look up the recorded requests, so one constant keeps the
// two sides of a test in step.
const QString kRegister = QStringLiteral("usercenter/user/register");
const QString kSendCode = QStringLiteral("usercenter/user/send_email_code");
const QString kConfirm = QStringLiteral("usercenter/user/verify/confirm");
const QString kReset = QStringLiteral("usercenter/user/wallet/reset/password");
const QString kUpload = QStringLiteral("imoss/upload/avatar");
const QString kUserInfo = QStringLiteral("usercenter/user/update_user_info");

// The reply to a successful registration. The first test spells out its id, token and user type
// again in the expected texts, so a change here has to be made there too.
Json newAccount()
{
    return Json{{"userId", 77},          {"userUUid", "uuid-77"}, {"nickName", "newuser"},
                {"channelName", "ch_new_77"}, {"token", "tok-new-77"}, {"user_type", 1}};
}

class RegistrationRoadTest : public RegistrationFixture {
protected:
    void SetUp() override
    {
        RegistrationFixture::SetUp();
        // The default reply, in place before any page opens. A later server.on for the same path
        // replaces it, which is how a test makes the list fail. Menu rows 0, 1 and 2 stand for the
        // question ids 11, 12 and 13.
        server.on(QStringLiteral("usercenter/user/verify/list"), ApiAnswer::success(questionList()));
    }

    // Opens a route and answers its page, or null when the current widget is of another type. A
    // fatal assertion cannot be used in a function that returns a value, so a missed route is only
    // noted here and callers must check the pointer before using it.
    template <typename Page> Page* openPage(const QString& route)
    {
        navigator->open(route);
        EXPECT_TRUE(waitForRoute(route));
        return qobject_cast<Page*>(navigator->view()->currentWidget());
    }

    // Clicks a widget once the throttle of an earlier tap has run out, then lets queued work run.
    // Each call costs 400 ms of the clock, which tests of delays and count-downs have to include
    // in their sums.
    void tap(QWidget* widget)
    {
        // Throttled buttons take one tap per 300 ms of the UI kit's clock.
        timers.advance(400);
        QTest::mouseClick(widget, Qt::LeftButton);
        testing_support::spin();
    }

    // Opens a slot's menu and taps the row of a question.
    void choose(app::QuestionSlotView* slot, int row)
    {
        slot->openMenu();
        // A failure here leaves choose but not the test that called it, so the test goes on with
        // no question chosen. The row is a position in the list, not a question id.
        ASSERT_NE(slot->openPanel(), nullptr);
        tap(slot->openPanel()->row(row));
    }

    app::PreferencesStore& prefs() { return app::PreferencesStore::instance(); }
};

TEST_F(RegistrationRoadTest, RegisteringSendsEveryValueInOrderThenSignsInAndOpensTheProfileOnTheNextTurn)
{
    server.on(kRegister, ApiAnswer::success(newAccount()));
    app::SignInSteps installed;
    // Takes a snapshot of the app at the moment the realtime step runs. Checking the same values
    // after the sign-in would not show that the database was open and the token and preferences
    // were stored before this step.
    installed.startRealtime = [this](bool isLogin) -> QCoro::Task<> {
        steps << QStringLiteral("realtime %1: database %2, token %3, account %4, method %5, type %6")
                     .arg(isLogin ? "login" : "again")
                     .arg(app::DataBaseTool::instance().isDataBaseOpen() ? "open" : "closed")
                     .arg(app::UserData::instance().token())
                     .arg(prefs().getString(QString::fromLatin1(app::prefs::kAccountName)))
                     .arg(prefs().getString(QString::fromLatin1(app::prefs::kRegisterMethod)))
                     .arg(prefs().getInt(QString::fromLatin1(app::prefs::kUserType)));
        // Makes the lambda a coroutine, as the step's Task return type needs, although it has
        // nothing to await.
        co_return;
    };
    installed.resetMessageStore = [this] { steps << QStringLiteral("signing-out flag cleared"); };
    app::installSignInSteps(std::move(installed));

    auto* page = openPage<app::RegisterView>(QStringLiteral("/register"));
    ASSERT_NE(page, nullptr);
    app::RegisterController& controller = *page->controller();
    controller.accountInput.setValue(QStringLiteral("newuser"));
    controller.passwordInput.setValue(QStringLiteral("abc123"));
    controller.repeatInput.setValue(QStringLiteral("abc123"));
    controller.emailInput.setValue(QStringLiteral("new@example.test"));
    controller.codeInput.setValue(QStringLiteral("424242"));
    // Fills a field of the method that is not selected. The request below still carries it, since
    // the body holds the fields of both methods whichever tab is open.
    controller.secondAnswer.setValue(QStringLiteral("typed on the other tab"));
    tap(page->registerButton());
    ASSERT_TRUE(waitForRequest(kRegister));
    const Json body = server.requestsTo(kRegister).first().json();
    EXPECT_EQ(keysOf(body), (QStringList{"area", "phone", "password", "verifiycode", "devicetype", "qk_account",
                                         "question_one_id", "question_one_answer", "question_two_id",
                                         "question_two_answer", "qk_email"}));
    // Compares the body as text, so the order of the keys and the kind of each value count as
    // well: devicetype has to be the bare number 4, and unchosen questions go out as id 0.
    EXPECT_EQ(body.dump(), R"({"area":"","phone":"","password":"abc123","verifiycode":"424242","devicetype":4,)"
                           R"("qk_account":"newuser","question_one_id":0,"question_one_answer":"",)"
                           R"("question_two_id":0,"question_two_answer":"typed on the other tab",)"
                           R"("qk_email":"new@example.test"})");

    // Both steps run after the reply has been handled, so the test waits for the second one and
    // prints what was recorded if it does not come.
    ASSERT_TRUE(testing_support::waitUntil([&] { return steps.size() == 2; })) << steps.join('\n').toStdString();
    // The list is compared whole, which also fixes the order: realtime starts before the
    // signing-out flag is cleared. Method 1 is stored because no other method tab was tapped.
    EXPECT_EQ(steps, (QStringList{"realtime login: database open, token tok-new-77, account newuser, method 1, type 1",
                                  "signing-out flag cleared"}));
    EXPECT_EQ(app::UserData::instance().userId(), QStringLiteral("77"));
    // Runs the event loop without moving the clock, so a timer with no delay is still pending and
    // the register page is still current.
    testing_support::spin();
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/register")) << "the profile opens on the next turn";
    // Moves the clock by nothing, which is enough to fire a timer that is already due and so open
    // the profile page.
    timers.advance(0);
    EXPECT_TRUE(waitForRoute(QStringLiteral("/init_register")));
}

TEST_F(RegistrationRoadTest, TheQuestionMethodSendsTheChosenIdsAndAFailedRequestStaysOnThePage)
{
    server.on(kRegister, ApiAnswer::failure(20011, QStringLiteral("account_already_exists")));
    auto* page = openPage<app::RegisterView>(QStringLiteral("/register"));
    ASSERT_NE(page, nullptr);
    app::RegisterController& controller = *page->controller();
    // The menus can offer rows once the list has arrived. Choosing earlier would find no row to
    // tap.
    ASSERT_TRUE(testing_support::waitUntil([&] { return controller.questions().size() == 3; }));
    // Tabs are numbered from 1 and panes from 0, so tab 2 shows pane 1.
    tap(page->methodTab(2));
    EXPECT_EQ(page->methodPane()->currentIndex(), 1);
    // Row 2 is question 13 and row 0 is question 11. Picking them out of list order shows that
    // each slot sends its own choice and not its position.
    choose(page->questionSlot(1), 2);
    choose(page->questionSlot(2), 0);
    EXPECT_EQ(page->questionSlot(1)->box()->question(), QStringLiteral("Favourite book?"));
    controller.accountInput.setValue(QStringLiteral("newuser"));
    controller.passwordInput.setValue(QStringLiteral("abc123"));
    controller.repeatInput.setValue(QStringLiteral("abc123"));
    controller.firstAnswer.setValue(QStringLiteral("Dune"));
    controller.secondAnswer.setValue(QStringLiteral("Rex"));
    tap(page->registerButton());
    ASSERT_TRUE(waitForRequest(kRegister));
    const Json body = server.requestsTo(kRegister).first().json();
    EXPECT_EQ(body.at("question_one_id"), 13);
    EXPECT_EQ(body.at("question_two_id"), 11);
    EXPECT_EQ(body.at("qk_email"), "");
    // A refused registration gives no event to wait for, so the reply gets a short while to be
    // handled before the test checks that nothing moved.
    testing_support::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/register"));
    // No sign-in step may run after a failed registration.
    EXPECT_TRUE(steps.isEmpty());
}

TEST_F(RegistrationRoadTest, AQuestionMenuOpenedOnAnEmptyListAsksForTheListAgain)
{
    // Replaces the reply from SetUp, so the request made on opening the page leaves the list
    // empty.
    server.on(QStringLiteral("usercenter/user/verify/list"), ApiAnswer::failure(90001, QStringLiteral("operation_error")));
    auto* page = openPage<app::RegisterView>(QStringLiteral("/register"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitForRequest(QStringLiteral("usercenter/user/verify/list")));
    testing_support::spin(std::chrono::milliseconds(50));
    // The good reply has to be in place before the menu opens, because opening it sends the second
    // request.
    server.on(QStringLiteral("usercenter/user/verify/list"), ApiAnswer::success(questionList()));
    tap(page->methodTab(2));
    page->questionSlot(1)->openMenu();
    // The number counts requests since the start of the test: the first came from opening the
    // page, the second from the menu.
    ASSERT_TRUE(waitForRequest(QStringLiteral("usercenter/user/verify/list"), 2));
    // The panel is checked for null on every pass, and its rows are counted until the late reply
    // has filled the open menu.
    EXPECT_TRUE(testing_support::waitUntil([&] {
        return page->questionSlot(1)->openPanel() && page->questionSlot(1)->openPanel()->rowCount() == 3;
    }));
}

TEST_F(RegistrationRoadTest, TheCodeCountDownIgnoresTapsWhileCountingAndStopsWhenThePageCloses)
{
    server.on(kSendCode, ApiAnswer::success());
    auto* page = openPage<app::RegisterView>(QStringLiteral("/register"));
    ASSERT_NE(page, nullptr);
    app::RegisterController& controller = *page->controller();
    app::SendCodeButton* send = page->sendButton();
    EXPECT_EQ(send->shownText(), QStringLiteral("Send OTP"));
    controller.emailInput.setValue(QStringLiteral("new@example.test"));
    tap(send);
    ASSERT_TRUE(waitForRequest(kSendCode));
    EXPECT_EQ(server.requestsTo(kSendCode).first().json().dump(), R"({"email":"new@example.test","lang":2})");
    // The count starts at 59 when the reply is handled, with no clock time spent yet.
    ASSERT_TRUE(testing_support::waitUntil([&] { return controller.countDown.count.value() == 59; }));
    EXPECT_TRUE(shownToasts().contains(QStringLiteral("Otp sent successfully")));
    // shownToasts moved the clock 15 s: the count is at 44 now.
    EXPECT_EQ(controller.countDown.count.value(), 44);
    QStringList seen;
    // One round is one second: tap moves the clock 400 ms and the line after it 600 ms. The first
    // round reads 44, the 44th reads 1, and its second brings the count to 0.
    for (int i = 0; i < 44; ++i) {
        seen << send->shownText();
        tap(send); // ignored while counting
        timers.advance(600);
    }
    EXPECT_EQ(seen.first(), QStringLiteral("44s"));
    EXPECT_EQ(seen.last(), QStringLiteral("1s"));
    // The 44 taps during the count sent nothing, so the first request is still the only one.
    EXPECT_EQ(server.requestsTo(kSendCode).size(), 1);
    EXPECT_EQ(controller.countDown.count.value(), 0);
    // Zero is shown for one more second, although the button no longer counts. The next tick sets
    // the count back to 60 and the text to Resend.
    EXPECT_EQ(send->shownText(), QStringLiteral("0 (S)"));
    EXPECT_FALSE(send->counting());
    timers.advance(1000);
    EXPECT_EQ(controller.countDown.count.value(), 60);
    EXPECT_EQ(send->shownText(), QStringLiteral("Resend"));

    // Counting again, then the page goes: the count-down stops with it.
    tap(send);
    ASSERT_TRUE(waitForRequest(kSendCode, 2));
    ASSERT_TRUE(testing_support::waitUntil([&] { return controller.countDown.count.value() == 59; }));
    // A QPointer turns null when its object is destroyed, so it can be asked about the controller
    // after the page has gone, when the plain reference no longer may be used.
    QPointer<app::RegisterController> alive(&controller);
    navigator->back();
    testing_support::waitUntil([&] { return alive.isNull(); });
    EXPECT_TRUE(alive.isNull());
    timers.advance(5000); // nothing left to tick
}

TEST_F(RegistrationRoadTest, ThePlaceholderStepsRecordTheirUsageAndTheCodeStepRefusesBack)
{
    const QString usage = QStringLiteral("manage/config/app/operate/log");
    // Puts a page underneath, so that a refused back comes from the code page itself and not from
    // having nowhere to go.
    navigator->open(QStringLiteral("/other_page"));
    auto* code = openPage<app::ZavezozorInputCodeView>(QStringLiteral("/input-code"));
    ASSERT_NE(code, nullptr);
    EXPECT_FALSE(navigator->maybeBack());
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/input-code"));
    tap(code->tapArea());
    ASSERT_TRUE(waitForRequest(usage));
    // The empty default turns a missing key into a failed comparison instead of an exception.
    EXPECT_EQ(server.requestsTo(usage).last().json().value("current_spstring", ""), "aai***001");
    // Opens on top of the code page, and unlike that page it lets the user go back.
    auto* password = openPage<app::ZavezozorInputPasswordView>(QStringLiteral("/input-password"));
    ASSERT_NE(password, nullptr);
    tap(password->tapArea());
    ASSERT_TRUE(waitForRequest(usage, 2));
    EXPECT_EQ(server.requestsTo(usage).last().json().value("current_spstring", ""), "aaj***001");
    EXPECT_TRUE(navigator->maybeBack());
}

// Adds the opening and answering of the recovery page to the register helpers. Both recovery tests
// go by the question method.
class RecoveryRoadTest : public RegistrationRoadTest {
protected:
    app::ForgetPasswordView* openRecovery()
    {
        // The account and method are stored before the page opens, because the page takes its
        // first values from them.
        prefs().setString(QString::fromLatin1(app::prefs::kAccountName), QStringLiteral("ada"));
        prefs().setString(QString::fromLatin1(app::prefs::kRegisterMethod), QStringLiteral("2"));
        // The page that recovery returns to when the password has been reset.
        navigator->open(QStringLiteral("/other_page"));
        EXPECT_TRUE(waitForRoute(QStringLiteral("/other_page")));
        auto* page = openPage<app::ForgetPasswordView>(QStringLiteral("/forgot_password"));
        if (!page) {
            return nullptr;
        }
        EXPECT_EQ(page->controller()->accountInput.value(), QStringLiteral("ada"));
        EXPECT_EQ(page->methodPane()->currentIndex(), 0) << "the stored method applies 200 ms later";
        // The stored method 2 selects pane 1 when these 200 ms are over. A tap before the check
        // above would move the clock 400 ms and the first pane would be missed.
        timers.advance(200);
        EXPECT_EQ(page->methodPane()->currentIndex(), 1);
        EXPECT_TRUE(testing_support::waitUntil([&] { return page->controller()->questions().size() == 3; }));
        return page;
    }

    // Needs the question pane showing and the list loaded, as openRecovery leaves them. Rows 0 and
    // 1 choose questions 11 and 12, which the request bodies then carry.
    void answerQuestions(app::ForgetPasswordView* page)
    {
        choose(page->questionSlot(1), 0);
        choose(page->questionSlot(2), 1);
        page->controller()->firstAnswer.setValue(QStringLiteral("Rex"));
        page->controller()->secondAnswer.setValue(QStringLiteral("Oslo"));
    }
};

TEST_F(RecoveryRoadTest, TheQuestionRoadChecksOpensTheNewPasswordResetsAndReturns)
{
    // The check_random value given here has to come back unchanged in the reset request.
    server.on(kConfirm, ApiAnswer::success(Json{{"is_verify", true}, {"check_random", "chk-1"}}));
    server.on(kReset, ApiAnswer::success());
    app::ForgetPasswordView* page = openRecovery();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->backButton(), nullptr);
    // Typing on this page stops at 15 characters.
    page->controller()->accountInput.setValue(QString());
    // Types 18 letters, a to r, of which the first 15, a to o, are kept.
    QTest::keyClicks(page->accountBox()->formField()->field(), QStringLiteral("abcdefghijklmnopqr"));
    EXPECT_EQ(page->controller()->accountInput.value(), QStringLiteral("abcdefghijklmno"));
    page->controller()->accountInput.setValue(QStringLiteral("ada"));
    answerQuestions(page);
    tap(page->footerButton());
    ASSERT_TRUE(waitForRequest(kConfirm));
    EXPECT_EQ(server.requestsTo(kConfirm).first().json().dump(),
              R"({"qk_account":"ada","question_one_id":11,"question_one_answer":"Rex","question_two_id":12,)"
              R"("question_two_answer":"Oslo"})");
    ASSERT_TRUE(waitForRoute(QStringLiteral("/ResetPasswordQuestion")));
    // The recovery page opened this route by itself, so the page is taken from the navigator
    // instead of through openPage. The first page stays alive underneath and its pointer remains
    // usable.
    auto* next = qobject_cast<app::ResetPasswordQuestion*>(navigator->view()->currentWidget());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->controller(), page->controller()) << "both pages share one controller";

    // One eye for both boxes on both pages.
    EXPECT_TRUE(next->passwordBox()->box()->hidden());
    tap(next->passwordBox()->box()->eyesButton());
    EXPECT_FALSE(next->passwordBox()->box()->hidden());
    EXPECT_FALSE(next->confirmBox()->box()->hidden());
    EXPECT_FALSE(page->passwordBox()->box()->hidden());

    // Five characters are one short of the minimum, so the error is set on the shared controller
    // and no reset request is sent.
    page->controller()->passwordInput.setValue(QStringLiteral("12345"));
    page->controller()->confirmInput.setValue(QStringLiteral("12345"));
    tap(next->doneButton());
    EXPECT_EQ(page->controller()->passwordError.value(), QStringLiteral("Please enter 6-12 digits + letters password"));
    EXPECT_TRUE(server.requestsTo(kReset).isEmpty());

    // A value set on the controller is not cut at 15 as typing is: all 20 characters show on the
    // second page and go out in the request. The six-character password just meets the minimum.
    page->controller()->accountInput.setValue(QStringLiteral("ada_with_twenty_char"));
    page->controller()->passwordInput.setValue(QStringLiteral("654321"));
    page->controller()->confirmInput.setValue(QStringLiteral("654321"));
    // Read before the tap: once the reset is answered both pages close, which can happen inside the tap.
    EXPECT_EQ(next->accountBox()->formField()->field()->text(), QStringLiteral("ada_with_twenty_char"));
    tap(next->doneButton());
    ASSERT_TRUE(waitForRequest(kReset));
    EXPECT_EQ(server.requestsTo(kReset).first().json().dump(),
              R"({"area":"","phone":"","email":"","qk_account":"ada_with_twenty_char","qk_email":"",)"
              R"("check_random":"chk-1","wallet_password":"654321","verifiycode":"",)"
              R"("question_one_id":11,"question_one_answer":"Rex","question_two_id":12,"question_two_answer":"Oslo"})");
    // The return skips the recovery page, so both pages have been closed.
    ASSERT_TRUE(waitForRoute(QStringLiteral("/other_page")));
    EXPECT_TRUE(shownToasts().contains(QStringLiteral("Update succeeded")));
}

TEST_F(RecoveryRoadTest, CheckRepliesWithoutAUsableAnswerStayOnThePage)
{
    struct Case {
        const char* name;
        Json data;
        QString toast;
    };
    // A usable answer has a boolean true in is_verify together with a check_random. A plain false
    // is a refusal with its own toast, while the text "yes" counts as a malformed reply even
    // though check_random is there.
    const Case cases[] = {
        {"verified without check_random", Json{{"is_verify", true}}, "Something went wrong"},
        {"refused", Json{{"is_verify", false}}, "Verification failed"},
        {"no boolean", Json{{"is_verify", "yes"}, {"check_random", "c"}}, "Something went wrong"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a fresh fixture. The test framework has already run SetUp once and will
        // run TearDown once at the end, so taking down first and setting up again keeps the calls
        // paired.
        TearDown();
        SetUp();
        // The first and third cases expect the same toast, so one left from an earlier case would
        // let a later one pass without showing it.
        toasts.clear();
        server.on(kConfirm, ApiAnswer::success(c.data));
        app::ForgetPasswordView* page = openRecovery();
        ASSERT_NE(page, nullptr);
        answerQuestions(page);
        tap(page->footerButton());
        ASSERT_TRUE(waitForRequest(kConfirm));
        testing_support::spin(std::chrono::milliseconds(50));
        EXPECT_TRUE(shownToasts().contains(c.toast)) << toasts.join('|').toStdString();
        EXPECT_EQ(navigator->currentName(), QStringLiteral("/forgot_password"));
        // Nothing from the rejected reply may be kept for a later reset request.
        EXPECT_TRUE(page->controller()->checkValue().isEmpty());
    }
}

// Starts from the state just after registering, with an id and token stored, and replaces the
// album and camera with sources the test controls.
class ProfileSetUpTest : public RegistrationRoadTest {
protected:
    void SetUp() override
    {
        RegistrationRoadTest::SetUp();
        prefs().setString(QString::fromLatin1(app::prefs::kUserId), QStringLiteral("77"));
        app::UserData::instance().setToken(QStringLiteral("tok-new-77"));
        picture = folder.filePath(QStringLiteral("me.png"));
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        // The upload reads this file, so it has to exist on disk. A fatal failure in SetUp keeps
        // the test body from running.
        ASSERT_TRUE(image.save(picture));
        app::ProfilePictureSources sources;
        sources.pickImage = [this] { return std::optional<QString>(picture); };
        // Acts as a camera the user backs out of: it counts the call and answers no picture.
        sources.takePicture = [this]() -> QCoro::Task<std::optional<QString>> {
            ++cameraCalls;
            co_return std::nullopt;
        };
        app::setProfilePictureSources(std::move(sources));
    }
    void TearDown() override
    {
        // The sources hold a pointer to this fixture, so they are dropped before the fixture is
        // destroyed.
        app::setProfilePictureSources({});
        RegistrationRoadTest::TearDown();
    }

    // The avatar-source card on top of the overlays.
    static app::AvaterDialogRegister* openDialog()
    {
        // Answers null when there is no overlay host or nothing on top. Otherwise the card may be
        // the top content itself or sit inside a wrapper, so both are tried.
        QWidget* top = app::OverlayHost::current() ? app::OverlayHost::current()->topContent() : nullptr;
        auto* dialog = qobject_cast<app::AvaterDialogRegister*>(top);
        return dialog || !top ? dialog : top->findChild<app::AvaterDialogRegister*>();
    }

    QString picture;
    int cameraCalls = 0;
};

TEST_F(ProfileSetUpTest, AnAlbumPictureShowsAtOnceUploadsAndTheNicknameOpensTheMainPage)
{
    const std::string address = "https://cdn.example.test/avatar/77-small.png";
    // The reply has two addresses. The page and the preferences are expected to take the small
    // picture's, smfileUrl.
    server.on(kUpload, ApiAnswer::success(Json{{"fileUrl", "https://cdn.example.test/avatar/77.png"},
                                               {"smfileUrl", address}}));
    server.on(kUserInfo, ApiAnswer::success());
    auto* page = openPage<app::InitInfoRegister>(QStringLiteral("/init_register"));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->doneButton()->isEnabled()) << "no nickname yet";

    tap(page->setAvatarButton());
    auto* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    tap(dialog->cameraRow());
    EXPECT_EQ(cameraCalls, 1);
    EXPECT_TRUE(page->controller()->avatar.value().isEmpty()) << "no photo: nothing happens";
    EXPECT_TRUE(server.requestsTo(kUpload).isEmpty());

    page->showAvatarDialog();
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // A bare click instead of tap, because tap runs the event loop afterwards. The upload could
    // then be answered and replace the local path before the next line reads it.
    QTest::mouseClick(dialog->albumRow(), Qt::LeftButton);
    EXPECT_EQ(page->avatarView()->address(), picture) << "shown from its path before the upload answers";
    EXPECT_EQ(page->avatarView()->source(), app::ImageLoad::Source::localFile);
    ASSERT_TRUE(waitForRequest(kUpload));
    // Splits the upload's body into its named parts: the user id, the file type and the picture
    // under its own file name.
    const std::map<QString, devserver::FormPart> parts = devserver::multipartParts(server.requestsTo(kUpload).first());
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts.at(QStringLiteral("userId")).content, "77");
    EXPECT_EQ(parts.at(QStringLiteral("fileType")).content, "1");
    EXPECT_EQ(parts.at(QStringLiteral("file")).fileName, QStringLiteral("me.png"));
    EXPECT_FALSE(parts.at(QStringLiteral("file")).content.isEmpty());
    // When the upload is answered, the web address takes the place of the local path.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return page->controller()->avatar.value() == QString::fromStdString(address); }));
    EXPECT_EQ(prefs().getString(QString::fromLatin1(app::prefs::kFaceUrl)), QString::fromStdString(address));

    page->controller()->nicknameInput.setValue(QStringLiteral("Newbie"));
    EXPECT_TRUE(page->doneButton()->isEnabled());
    // Clearing the nickname has to disable the button again, so the state follows the text in both
    // directions.
    page->controller()->nicknameInput.setValue(QString());
    EXPECT_FALSE(page->doneButton()->isEnabled());
    page->controller()->nicknameInput.setValue(QStringLiteral("Newbie"));
    tap(page->doneButton());
    ASSERT_TRUE(waitForRequest(kUserInfo));
    // The id goes out as the number 77, although the preferences hold it as text.
    EXPECT_EQ(server.requestsTo(kUserInfo).first().json().dump(),
              R"({"userId":77,"nickName":"Newbie","avatar":"","sex":0,"randomId":""})");
    EXPECT_EQ(server.requestsTo(kUpload).size(), 1) << "a web address cannot be uploaded again";
    ASSERT_TRUE(waitForRoute(QStringLiteral("/main")));
    EXPECT_EQ(prefs().getString(QString::fromLatin1(app::prefs::kUserName)), QStringLiteral("Newbie"));
}

TEST_F(ProfileSetUpTest, TheBackArrowSignsOut)
{
    auto* page = openPage<app::InitInfoRegister>(QStringLiteral("/init_register"));
    ASSERT_NE(page, nullptr);
    tap(page->backButton());
    // Looks for the entry among the recorded steps and waits for it, since signing out may finish
    // after the tap has returned.
    EXPECT_TRUE(testing_support::waitUntil([&] { return steps.contains(QStringLiteral("sign out")); }));
}

} // namespace
