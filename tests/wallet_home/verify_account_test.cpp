/*
 * Drives the account verification page and its controller against fake servers: the name taken
 * from an earlier record, the submission with its possible answers, and the focus of the name
 * field. The earlier record is answered by server while the submission goes to plainServer(), so
 * the two are scripted separately. The tests call registerController() and script the record
 * before openVerification(), because opening the route starts the load.
 */
#include "home_fixture.h"

#include "app/ui_kit/common_button.h"
#include "app/wallet/verify_account.h"
#include "app/wallet/wallet_form_controls.h"

namespace {

using namespace wallet_home_tests;

class VerifyAccountTest : public HomeFixture {
protected:
    // Returns the page once the prefill has ended. The controller reports that after a failed load
    // as well, otherwise the HTTP 500 case would run into the time limit. The expectations in here
    // do not stop a test, so callers assert on the returned page.
    app::VerifyAccountView* openVerification()
    {
        useWalletRoutes();
        openRoute(QStringLiteral("/verify_account"));
        controller = framework::Registry::instance().tryFind<app::VerifyController>();
        EXPECT_NE(controller, nullptr);
        EXPECT_TRUE(testing_support::waitUntil([&] { return controller && controller->prefilled(); }));
        settle();
        return shownPage<app::VerifyAccountView>();
    }

    // Turns null when the controller is destroyed, which is why the wait in openVerification()
    // tests it on each round.
    QPointer<app::VerifyController> controller;
};

TEST_F(VerifyAccountTest, TheEarlierRecordsNameIsPrefilledOrTheFieldStaysEmpty)
{
    struct Case {
        const char* name;
        ApiAnswer answer;
        QString prefilled;
    };
    const Case cases[] = {
        {"an earlier record", ApiAnswer::success(Json{{"user_verification", Json{{"real_name", "Ada Lovelace"}, {"status", 1}}}}),
         QStringLiteral("Ada Lovelace")},
        {"no record", ApiAnswer::success(Json::object()), QString()},
        {"a failed load", ApiAnswer::http(500), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken out first, so that each case starts with a newly registered controller instead of
        // the one the case before left behind.
        framework::Registry::instance().remove<app::MeController>({}, true);
        registerController();
        server.on(settings_tests::kVerifyRoute, c.answer);
        app::VerifyAccountView* page = openVerification();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(controller->nameController.value(), c.prefilled);
        EXPECT_EQ(page->nameBox()->field()->text(), c.prefilled);
        EXPECT_EQ(page->nameBox()->label()->text(), shown("name_id"));
        EXPECT_EQ(page->nameBox()->field()->placeholderText(), shown("write_here"));
        // The label is fixed when the page is built. "Ada Lovelace" arrives after that, so even
        // with a prefilled name this page still reads "done".
        EXPECT_EQ(page->button()->text(), shown("done")) << "the name was empty when the page was built";
        EXPECT_FALSE(anyLoadingShown());
        // A page built once the name holds text offers "update".
        app::VerifyAccountView later;
        EXPECT_EQ(later.button()->text(), shown(c.prefilled.isEmpty() ? "done" : "update"));
        back();
        // The next pass builds a new navigator in useWalletRoutes().
        routes.reset();
    }
}

TEST_F(VerifyAccountTest, AnEmptyNameIsRefusedWithoutARequestAndBlanksAreSent)
{
    registerController();
    server.on(settings_tests::kVerifyRoute, ApiAnswer::success(Json::object()));
    plainServer().on(kVerificationRoute, ApiAnswer::success());
    ASSERT_NE(openVerification(), nullptr);
    // Called without the button, which shows that the controller itself refuses the empty name.
    testing_support::await(controller->verifyAccount());
    EXPECT_TRUE(toastShown(QStringLiteral("please_enter_your_name")));
    EXPECT_TRUE(plainServer().requestsTo(kVerificationRoute).isEmpty());
    EXPECT_EQ(routes->currentName(), QStringLiteral("/verify_account"));

    // Three blanks are not an empty name, so they pass the check and have to arrive untrimmed.
    controller->nameController.setValue(QStringLiteral("   "));
    tap(shownPage<app::VerifyAccountView>()->button());
    ASSERT_TRUE(testing_support::waitUntil([&] { return !plainServer().requestsTo(kVerificationRoute).isEmpty(); }));
    EXPECT_EQ(plainServer().requestsTo(kVerificationRoute).first().json(),
              (Json{{"user_id", 42}, {"real_name", "   "}, {"card_number", ""}, {"image_url_array", Json::array()}}));
    EXPECT_TRUE(toastShown(QStringLiteral("submit_successful")));
    EXPECT_TRUE(testing_support::waitUntil([&] { return routes->currentName() == QLatin1String("/pcmain"); }))
        << "the page closes on success";
}

TEST_F(VerifyAccountTest, ASubmissionWaitingForReviewOrAFailedRequestKeepsThePageAndTheName)
{
    registerController();
    server.on(settings_tests::kVerifyRoute, ApiAnswer::success(Json::object()));
    ASSERT_NE(openVerification(), nullptr);
    // Set once for the whole loop, so a case that cleared or changed the name would also break the
    // cases after it.
    controller->nameController.setValue(QStringLiteral("Grace Hopper"));
    struct Case {
        const char* name;
        ApiAnswer answer;
        // Null where the test makes no statement about a toast, as for the dropped connection.
        const char* toast;
    };
    // Code 90008 has a text of its own, while 20001 gets the general one.
    const Case cases[] = {
        {"waiting for review", ApiAnswer::failure(90008, QStringLiteral("pending")), "you_have_pending_order"},
        {"another refusal", ApiAnswer::failure(20001, QStringLiteral("no")), "operation_failure"},
        {"no connection", ApiAnswer::drop(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plainServer().on(kVerificationRoute, c.answer);
        testing_support::await(controller->verifyAccount());
        if (c.toast) {
            EXPECT_TRUE(toastShown(QString::fromLatin1(c.toast)));
        }
        settle();
        EXPECT_EQ(routes->currentName(), QStringLiteral("/verify_account"));
        EXPECT_EQ(controller->nameController.value(), QStringLiteral("Grace Hopper"));
        EXPECT_FALSE(anyLoadingShown());
    }
}

TEST_F(VerifyAccountTest, ATapBesideTheFieldTakesItsFocus)
{
    registerController();
    server.on(settings_tests::kVerifyRoute, ApiAnswer::success(Json::object()));
    app::VerifyAccountView* page = openVerification();
    ASSERT_NE(page, nullptr);
    // In Qt a widget has the focus only while its window is active.
    window->activateWindow();
    page->nameBox()->field()->setFocus();
    ASSERT_TRUE(page->nameBox()->field()->hasFocus());
    // The click goes to the page itself, at half its width and 200 pixels above its bottom edge. A
    // change to the layout must keep that point clear of the name box.
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(page->width() / 2, page->height() - 200));
    EXPECT_FALSE(page->nameBox()->field()->hasFocus());
}

} // namespace
