/*
 * Covers deleting an account, from the form chosen by the stored login account to the signed-out
 * state. open() stores an account in the document store before the page is built, and
 * confirmation() presses delete and hands back the dialog, whose buttons then decide whether a
 * cancellation is sent. A successful cancellation is followed by a server sign-out and a local
 * one, and the app ends on the scan login page. The local step is replaced by one that counts its
 * calls and runs the message service's logout. The store and that service are shared instances, so
 * TearDown() has to put them back.
 */
#include "tests/account_upkeep/upkeep_fixture.h"
#include "app/core/translation_service.h"

#include "app/account/sign_out_controller.h"
#include "app/account/sign_out_page.h"
#include "app/messaging/message_management_service.h"
#include "app/service/document_store_manager.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/common_button.h"
#include "framework/translations.h"

namespace {

using namespace upkeep_tests;

const QString kCancel = QStringLiteral("usercenter/user/cancel");
const QString kLogout = QStringLiteral("usercenter/user/logout");

class SignOutTest : public UpkeepFixture {
protected:
    void SetUp() override
    {
        UpkeepFixture::SetUp();
        // A folder of its own per case: nothing stored by an earlier case is found.
        ++round;
        documents().setFolder(folder.filePath(QStringLiteral("databases-%1").arg(round)));
        // The store must be open before open() writes the login account into it.
        documents().openDataBase();
        signIn();
        signedOut = 0;
        app::AccountUpkeepSteps steps;
        // Counts the call, then still runs the real messaging logout and waits for it, so the flow
        // under test continues only when that has finished.
        steps.localSignOut = [this]() -> QCoro::Task<> {
            ++signedOut;
            auto leaving = app::MessageManagementService::instance().logout();
            co_await std::move(leaving);
        };
        app::installAccountUpkeepSteps(std::move(steps));
    }

    // Undoes the state kept in shared instances before the base fixture goes: a store left open or
    // a logging-out flag left set would carry over into the next case.
    void TearDown() override
    {
        documents().close();
        app::MessageManagementService::instance().isLoggingOut = false;
        UpkeepFixture::TearDown();
    }

    static app::DocumentStoreManager& documents() { return app::DocumentStoreManager::instance(); }

    // The account has to be stored before the page opens, because the form is chosen from it. With
    // nullopt nothing is written, which stands for a user without a stored account.
    app::SignOutController& open(const std::optional<QString>& storedAccount)
    {
        if (storedAccount) {
            documents().put(QStringLiteral("loginAccount"), storedAccount->toStdString());
        }
        navigator->open(QStringLiteral("/other_page"));
        EXPECT_TRUE(waitForRoute(QStringLiteral("/other_page")));
        page = openPage<app::ZavezozorSignOutView>(QStringLiteral("/signOutPage"));
        return *page->controller();
    }

    // Presses delete and answers the confirmation dialog on screen.
    app::PCCommonAlterDialog* confirmation()
    {
        QTest::mouseClick(page->part(QStringLiteral("deleteButton")), Qt::LeftButton);
        app::PCCommonAlterDialog* dialog = nullptr;
        // The wait's result is not used: if no dialog turns up, the pointer stays null, and
        // callers check it before touching a button.
        testing_support::waitUntil([&] {
            dialog = window->findChild<app::PCCommonAlterDialog*>();
            return dialog != nullptr;
        });
        return dialog;
    }

    app::ZavezozorSignOutView* page = nullptr;
    // Number of local sign-outs since the last SetUp().
    int signedOut = 0;
    // Not reset in SetUp(), unlike signedOut, because it has to keep growing while rows reuse the
    // same test object; it numbers the database folders.
    int round = 0;
};

TEST_F(SignOutTest, TheFormFollowsTheStoredLoginAccount)
{
    struct Case {
        const char* name;
        std::optional<QString> stored;
        int kind;
        const char* phone;
        const char* email;
    };
    const Case cases[] = {
        {"a .com address", QStringLiteral("ada@example.com"), 1, "", "ada@example.com"},
        // The phone box keeps digits only, so the address it is handed leaves nothing there.
        {"an .org address", QStringLiteral("ada@example.org"), 0, "", ""},
        {"a phone number", QStringLiteral("5550100"), 0, "5550100", ""},
        {"nothing stored", std::nullopt, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        app::SignOutController& controller = open(c.stored);
        EXPECT_EQ(controller.accountKind.value(), c.kind);
        EXPECT_EQ(controller.phoneText.value(), QString::fromUtf8(c.phone));
        EXPECT_EQ(controller.emailText.value(), QString::fromUtf8(c.email));
        ASSERT_TRUE(testing_support::waitUntil([&] {
            return page->part(c.kind == 1 ? QStringLiteral("emailBox") : QStringLiteral("phoneBox")) != nullptr;
        }));
        // The box of the other kind must not exist at all, rather than merely be hidden.
        EXPECT_EQ(page->part(c.kind == 1 ? QStringLiteral("phoneBox") : QStringLiteral("emailBox")), nullptr);
    }
}

// The form is built anew on every change it watches; the keyboard stays in the box being typed in.
TEST_F(SignOutTest, TheKeyboardStaysInItsBoxWhenTheFormIsBuiltAgain)
{
    struct Case {
        std::optional<QString> stored;
        const char* box;
        const char* typed;
    };
    const Case cases[] = {
        {std::nullopt, "phoneBox", "5"},
        // One more character leaves the address invalid.
        {QStringLiteral("ada@example.com"), "emailBox", "x"},
        {std::nullopt, "codeBox", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        TearDown();
        SetUp();
        open(c.stored);
        // The box may appear only after a rebuild, so typing has to wait for it.
        ASSERT_TRUE(testing_support::waitUntil([&] { return page->part(QString::fromLatin1(c.box)) != nullptr; }));
        EXPECT_EQ(typeAcrossTheRebuild(page, QString::fromLatin1(c.box), QString::fromLatin1(c.typed)), "");
    }
}

TEST_F(SignOutTest, ACodeNeedsMoreThanSixPhoneCharactersAndNoRunningCountDown)
{
    // Starts at the refused side of the limit: 555010 has 6 characters, and 5550101 below has 7.
    app::SignOutController& controller = open(QStringLiteral("555010"));
    EXPECT_FALSE(controller.accountValid.value()) << "6 characters";
    testing_support::await(controller.codeClick());
    testing_support::spin(std::chrono::milliseconds(30));
    EXPECT_TRUE(server.requestsTo(kPhoneCodeRoute).isEmpty());

    controller.phoneText.setValue(QStringLiteral("5550101"));
    EXPECT_TRUE(controller.accountValid.value()) << "7 characters";
    testing_support::await(controller.codeClick());
    ASSERT_EQ(server.requestsTo(kPhoneCodeRoute).size(), 1);
    EXPECT_EQ(compact(server.requestsTo(kPhoneCodeRoute).first().json()),
              QByteArray(R"({"area":"55","phone":"5550101","devicetype":4})"));
    EXPECT_EQ(controller.codeButtonText.value(), app::text("get_code_value")) << "60 for the first second";
    timers.advance(1000);
    EXPECT_EQ(controller.codeButtonText.value(), QStringLiteral("59 (S)"));
    testing_support::await(controller.codeClick());
    EXPECT_EQ(server.requestsTo(kPhoneCodeRoute).size(), 1) << "nothing during the count-down";
    // One second has passed already, so 59 more bring the count from 59 to 0. Zero is still shown
    // for a full second and still belongs to the count-down; the next tick ends it, 61 seconds
    // after the start.
    timers.advance(59'000);
    EXPECT_EQ(controller.codeButtonText.value(), QStringLiteral("0 (S)"));
    timers.advance(1000);
    EXPECT_EQ(controller.codeButtonText.value(), app::text("get_code_value")) << "back after 61 s";
    testing_support::await(controller.codeClick());
    EXPECT_EQ(server.requestsTo(kPhoneCodeRoute).size(), 2);
}

TEST_F(SignOutTest, TheCancellationCarriesTheCodeAndTheAccountItWentTo)
{
    struct Case {
        const char* name;
        QString stored;
        const char* body;
    };
    // The body names just the account the form is for: area and phone in one row, email in the
    // other. The code is sent as text.
    const Case cases[] = {
        {"phone", QStringLiteral("5550100"),
         R"({"token":"tok-42","verifiycode":"864200","area":"55","phone":"5550100"})"},
        {"e-mail", QStringLiteral("ada@example.com"),
         R"({"token":"tok-42","verifiycode":"864200","email":"ada@example.com"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        server.on(kCancel, ApiAnswer::success());
        app::SignOutController& controller = open(c.stored);
        // The stored account is valid in both rows, so the missing code alone keeps the button
        // off.
        EXPECT_FALSE(controller.deleteEnabled.value()) << "no code yet";
        controller.codeText.setValue(QStringLiteral("864200"));
        // Setting the code enables the button through a rebuild, so it is fetched again on each
        // poll until it is ready to be pressed.
        ASSERT_TRUE(testing_support::waitUntil([&] {
            auto* button = qobject_cast<app::CommonButton*>(page->part(QStringLiteral("deleteButton")));
            return button && button->isButtonEnabled();
        }));
        app::PCCommonAlterDialog* dialog = confirmation();
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->sureButton(), Qt::LeftButton);
        ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kCancel).size() == 1; }));
        EXPECT_EQ(compact(server.requestsTo(kCancel).first().json()), QByteArray(c.body));
        ASSERT_TRUE(waitForRoute(QStringLiteral("/scanlogin")));
        // The server sign-out is a separate request that follows the accepted cancellation, and it
        // goes out once.
        EXPECT_EQ(server.requestsTo(kLogout).size(), 1);
    }
}

TEST_F(SignOutTest, AFailedServerSignOutAfterTheCancellationStillSignsOutLocally)
{
    server.on(kCancel, ApiAnswer::success());
    // The account is already cancelled when this failure arrives, so staying signed in locally
    // would leave a session for an account that no longer exists.
    server.on(kLogout, ApiAnswer::failure(500, QStringLiteral("logout broke")));
    app::SignOutController& controller = open(QStringLiteral("5550100"));
    controller.codeText.setValue(QStringLiteral("864200"));
    // Lets the form take in the new code before the delete button is pressed.
    testing_support::spin();
    app::PCCommonAlterDialog* dialog = confirmation();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->sureButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForRoute(QStringLiteral("/scanlogin")));
    EXPECT_EQ(server.requestsTo(kCancel).size(), 1);
    EXPECT_EQ(server.requestsTo(kLogout).size(), 1) << "sent once";
    EXPECT_EQ(signedOut, 1);
    EXPECT_TRUE(app::UserData::instance().token().isEmpty());
    // The failure leaves its trace in the log, while the user is still taken to the scan login
    // page.
    EXPECT_FALSE(logLines.filter(QStringLiteral("server sign-out failed")).isEmpty());
    EXPECT_TRUE(testing_support::waitUntil([&] { return !window->findChild<app::PCCommonAlterDialog*>(); }));
}

TEST_F(SignOutTest, ARefusedCancellationOrTheDialogsCancelKeepTheAccount)
{
    server.on(kCancel, ApiAnswer::failure(90015, QStringLiteral("code refused")));
    app::SignOutController& controller = open(QStringLiteral("5550100"));
    controller.codeText.setValue(QStringLiteral("111111"));
    testing_support::spin();

    app::PCCommonAlterDialog* dialog = confirmation();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // The first dialog must be gone before delete is pressed again, since confirmation() returns
    // whichever dialog it finds and could pick up the old one.
    EXPECT_TRUE(testing_support::waitUntil([&] { return !window->findChild<app::PCCommonAlterDialog*>(); }));
    testing_support::spin(std::chrono::milliseconds(30));
    EXPECT_TRUE(server.requestsTo(kCancel).isEmpty()) << "cancel sends nothing";

    // The second round confirms, so this time the request goes out and the server refuses it.
    // Neither the server nor the local sign-out may follow.
    dialog = confirmation();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->sureButton(), Qt::LeftButton);
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kCancel).size() == 1; }));
    // The refusal shows nothing; give its reply time to arrive before looking.
    testing_support::spin(std::chrono::milliseconds(200));
    EXPECT_TRUE(server.requestsTo(kLogout).isEmpty());
    EXPECT_EQ(signedOut, 0);
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/signOutPage"));
    EXPECT_NE(window->findChild<app::PCCommonAlterDialog*>(), nullptr) << "the dialog stays open";
}

} // namespace
