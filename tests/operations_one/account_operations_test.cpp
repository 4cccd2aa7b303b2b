/*
 * Exercises the repository's account calls against the fake API server and checks what goes out
 * and what comes back. One table pins the path and JSON body of each request; the other tests
 * cover success replies without data, failures whose message is replaced, an upload that must
 * reach the server while offline, and ids that are refused before sending. Calls are wrapped by
 * op() so that requests with different result types fit in one table and start only when invoked.
 * The answer set on server, and the token or network state a case depends on, must therefore be in
 * place before the wrapped call runs.
 */
#include "operations_fixture.h"

namespace {

using namespace operations_one;

class AccountOperations : public OperationsTest {};

// The expected bodies are written out as JSON text, so the order of the keys is part of the
// expectation, and so is the type of a value. registerAccount() gets the question id "3" as a
// string and must send the number 3, whereas resetPasswordNoLogin() must add its device type as
// the string "4".
TEST_F(AccountOperations, SendEveryAccountRequestWithTheApiPathAndKeyOrder)
{
    // The sign-out and cancellation rows expect this token in their bodies although their calls do
    // not pass one. The token login row sends its own argument, tok-1, instead.
    token = QStringLiteral("tok-9");
    auto& r = *repository;
    // Some rows show a choice made inside the repository. logoutAccount() gets the same area and
    // phone in both cancellation rows: with a null e-mail it sends them, with an e-mail it sends
    // only that. The voip_push_token key appears only when a call token is given. The user id 7 is
    // expected even where the call has no id argument, as in getUserInfo().
    const std::vector<WireCase> cases = {
        {"login", op([&] { return r.login("86", "139", "pw", "acct"); }), "usercenter/user/login",
         R"({"area":"86","phone":"139","password":"pw","qk_account":"acct"})"},
        {"token login", op([&] { return r.getTokenLoginInfo("tok-1"); }), "usercenter/user/auto_login",
         R"({"token":"tok-1"})"},
        {"register", op([&] { return r.registerAccount("pw", "1234", "acct", "3", "a1", "4", "a2", "m@x.io"); }),
         "usercenter/user/register",
         R"({"area":"","phone":"","password":"pw","verifiycode":"1234","devicetype":4,"qk_account":"acct",)"
         R"("question_one_id":3,"question_one_answer":"a1","question_two_id":4,"question_two_answer":"a2",)"
         R"("qk_email":"m@x.io"})"},
        {"phone code", op([&] { return r.sendPhoneCode("86", "139"); }), "usercenter/user/send_code",
         R"({"area":"86","phone":"139","devicetype":4})"},
        {"e-mail code", op([&] { return r.sendEmailCode("m@x.io"); }), "usercenter/user/send_email_code",
         R"({"email":"m@x.io","devicetype":4})"},
        {"one-time e-mail", op([&] { return r.sendOtpEmail("m@x.io"); }), "usercenter/user/send_email_code",
         R"({"email":"m@x.io","lang":2})"},
        {"recovery adds the device type as text",
         op([&] { return r.resetPasswordNoLogin(Json{{"email", "m@x.io"}, {"password", "p"}, {"verifiycode", "1"}}); }),
         "usercenter/user/reset_password_nologin",
         R"({"email":"m@x.io","password":"p","verifiycode":"1","devicetype":"4"})"},
        {"password change sends the new one twice", op([&] { return r.updatePassWord("7", "old", "new"); }),
         "usercenter/user/update_password",
         R"({"userId":7,"oldPassword":"old","newPassword":"new","confirmPassword":"new"})"},
        {"login password check", op([&] { return r.checkLoginPassword("pw"); }),
         "usercenter/user/check/login/password", R"({"login_password":"pw"})"},
        {"user info", op([&] { return r.getUserInfo(); }), "usercenter/user/user_info", R"({"userId":7})"},
        {"profile always clears avatar and sex", op([&] { return r.updateUserInfo("7", "Nick", "r55"); }),
         "usercenter/user/update_user_info",
         R"({"userId":7,"nickName":"Nick","avatar":"","sex":0,"randomId":"r55"})"},
        {"pop mark", op([&] { return r.updateUserPopMark("7"); }), "usercenter/user/update_user_info",
         R"({"userId":7,"modify_name_times":1})"},
        {"push token without call token", op([&] { return r.uploadPushToken("pt"); }), "usercenter/user/init",
         R"({"push_token":"pt","uuid":"uuid-1","user_id":7,"device_id":4})"},
        {"push token with call token", op([&] { return r.uploadPushToken("pt", QStringLiteral("vt")); }),
         "usercenter/user/init",
         R"({"push_token":"pt","uuid":"uuid-1","user_id":7,"device_id":4,"voip_push_token":"vt"})"},
        {"sign-out", op([&] { return r.logoutRequest(); }), "usercenter/user/logout", R"({"token":"tok-9"})"},
        {"cancellation by phone carries its code",
         op([&] { return r.logoutAccount("246810", QString(), "55", "5550100"); }), "usercenter/user/cancel",
         R"({"token":"tok-9","verifiycode":"246810","area":"55","phone":"5550100"})"},
        {"cancellation by e-mail carries its code",
         op([&] { return r.logoutAccount("135790", "m@x.com", "55", "5550100"); }), "usercenter/user/cancel",
         R"({"token":"tok-9","verifiycode":"135790","email":"m@x.com"})"},
        {"QR channel, lower-case userid",
         op([&] { return r.getPCTemplateChannelAndUUID(7); }), "usercenter/user/pc/apply_login", R"({"userid":7})"},
        {"QR poll", op([&] { return r.rollPolingPcLoginState("tmp-ch"); }), "usercenter/user/pc/login/token",
         R"({"channel":"tmp-ch"})"},
        {"QR confirm", op([&] { return r.appAuthorPCLogin("tmp-ch", "u-2", "1"); }),
         "usercenter/user/app/confirm_login", R"({"channel":"tmp-ch","uuid":"u-2","status":1})"},
        {"lock create", op([&] { return r.screenLockCreate("1111"); }), "usercenter/user/create/screen_passord",
         R"({"screen_pass_word":"1111"})"},
        {"lock update: current first", op([&] { return r.screenLockUpdate("2222", "1111"); }),
         "usercenter/user/update/screen_passord", R"({"screen_pass_word":"1111","new_screen_pass_word":"2222"})"},
        {"lock reset", op([&] { return r.screenLockUpdateReset("pw", "3333"); }),
         "usercenter/user/reset/screen_passord", R"({"new_screen_pass_word":"3333","login_pass_word":"pw"})"},
        {"lock verify", op([&] { return r.screenLockVerify("1111"); }), "usercenter/user/verify/screen_passord",
         R"({"screen_pass_word":"1111"})"},
        {"lock close", op([&] { return r.screenLockClose("1111"); }), "usercenter/user/close/screen_passord",
         R"({"screen_pass_word":"1111"})"},
        {"lock delay", op([&] { return r.screenLockUpdateTime("1111", "300"); }),
         "usercenter/user/update/screen_time", R"({"screen_pass_word":"1111","screen_time":300})"},
        {"questions", op([&] { return r.getQuestionsList(); }), "usercenter/user/verify/list",
         R"({"pageNum":0,"pageSize":20})"},
        {"question check", op([&] { return r.verifyQuestions("acct", "3", "4", "a1", "a2"); }),
         "usercenter/user/verify/confirm",
         R"({"qk_account":"acct","question_one_id":3,"question_one_answer":"a1","question_two_id":4,)"
         R"("question_two_answer":"a2"})"},
        {"payment password by questions",
         op([&] { return r.resetPasswordQuestion("m@x.io", "acct", "654321", "99", "3", "4", "a1", "a2", "chk"); }),
         "usercenter/user/wallet/reset/password",
         R"({"area":"","phone":"","email":"","qk_account":"acct","qk_email":"m@x.io","check_random":"chk",)"
         R"("wallet_password":"654321","verifiycode":"99","question_one_id":3,"question_one_answer":"a1",)"
         R"("question_two_id":4,"question_two_answer":"a2"})"},
        {"maintenance", op([&] { return r.checkService(); }), "usercenter/user/maintenance/detail", "{}"},
        {"monitor", op([&] { return r.getPubnubMonitor(); }), "usercenter/user/config/get_config_by_code",
         R"({"userId":0})"},
        {"area codes", op([&] { return r.queryAllAreaCode(); }), "usercenter/user/config/register/area/list", "{}"},
        {"web token", op([&] { return r.getHtmlToken(); }), "usercenter/user/inner/generate/token",
         R"({"user_id":7})"},
    };
    // One answer serves all rows. It carries data because several of these calls raise an
    // exception when a success reply has none, as the next test shows; token_temp is the field
    // that getHtmlToken() reads.
    server.setFallback([](const fakes::ApiRequest&) { return ApiAnswer::success(Json{{"token_temp", "t"}}); });
    // The rows hold only closures, so no request has left before this point and both the token and
    // the fallback apply to the first one.
    expectWire(cases);
}

// A success status alone is not enough for every call. Polling the QR login and asking for the web
// token turn missing data into nullopt, the maintenance check accepts it, and the calls in
// needData must throw instead of returning an empty record.
TEST_F(AccountOperations, RepliesWithoutDataGiveNullOnlyWhereThatIsTheAnswer)
{
    server.setFallback([](const fakes::ApiRequest&) { return ApiAnswer::success(); });
    EXPECT_EQ(run(repository->rollPolingPcLoginState("c")), std::nullopt);
    EXPECT_EQ(run(repository->getHtmlToken()), std::nullopt);
    // checkService() hands back the whole reply, so its success can be read without looking at the
    // data.
    EXPECT_TRUE(run(repository->checkService()).isSuccess());

    // op() hides the differing result types, which lets these calls share one array and one loop.
    const std::function<QCoro::Task<>()> needData[] = {
        op([&] { return repository->login("", "p", "pw", "a"); }),
        op([&] { return repository->getTokenLoginInfo("t"); }),
        op([&] { return repository->getPCTemplateChannelAndUUID(7); }),
        op([&] { return repository->getQuestionsList(); }),
        op([&] { return repository->getPubnubMonitor(); }),
        op([&] { return repository->queryAllAreaCode(); }),
    };
    for (const auto& call : needData) {
        // Creating the task and running it both happen inside the macro, so the exception counts
        // whichever of the two raises it.
        EXPECT_THROW(run(call()), app::AppException);
    }
    // The server reported success here, so this text comes from the client: login() raises it
    // itself when the reply holds no data.
    EXPECT_EQ(failureMessage(repository->login("", "p", "pw", "a")), QStringLiteral("login_failed"));

    // With data present the same call succeeds. The argument is "t" and the reply says "fresh", so
    // the check below proves that the record's token is read from the reply and not copied from
    // the request.
    server.setFallback([](const fakes::ApiRequest&) {
        return ApiAnswer::success(Json{{"user_id", 7}, {"token", "fresh"}, {"channel_name", "ch7"}});
    });
    const app::LoginModel record = run(repository->getTokenLoginInfo("t"));
    EXPECT_EQ(record.token, QStringLiteral("fresh"));
    server.setFallback([](const fakes::ApiRequest&) { return ApiAnswer::success(Json{{"token_temp", "web-1"}}); });
    EXPECT_EQ(run(repository->getHtmlToken()), QStringLiteral("web-1"));
}

// The replacement text depends on the call as well as on the status: 90015 gives
// new_password_cannot for a password change but code_error for a recovery. A status without a text
// of its own gets the general one of that call, as 90001 gives operation_error.
TEST_F(AccountOperations, DedicatedTextsReplaceOnlyTheirOwnStatus)
{
    struct Case {
        const char* name;
        std::function<QCoro::Task<>()> call;
        // Used twice: the server answers with it, and the exception must still carry it after its
        // message has been replaced.
        qint64 status;
        QString message;
    };
    const Case cases[] = {
        {"old password", op([&] { return repository->updatePassWord("7", "o", "n"); }), 20068,
         "old_password_error"},
        {"password change, other status", op([&] { return repository->updatePassWord("7", "o", "n"); }), 90015,
         "new_password_cannot"},
        {"recovery code", op([&] { return repository->resetPasswordNoLogin(Json::object()); }), 90015, "code_error"},
        {"recovery password rule", op([&] { return repository->resetPasswordNoLogin(Json::object()); }), 90003,
         "password_character_latter_combination"},
        {"recovery, other status", op([&] { return repository->resetPasswordNoLogin(Json::object()); }), 90001,
         "operation_error"},
    };
    for (const Case& c : cases) {
        // The server's text differs from each expected message, so a message passed through
        // unchanged would fail the comparison.
        server.setFallback([&](const fakes::ApiRequest&) { return ApiAnswer::failure(c.status, "server text"); });
        // The exception is fetched as a pointer and rethrown because EXPECT_THROW checks only the
        // type, while this test needs the status and the message. An exception of another type
        // would leave the test body, which GoogleTest reports as a failure.
        std::exception_ptr raised = failure(c.call());
        try {
            std::rethrow_exception(raised);
        } catch (const app::AppException& error) {
            EXPECT_EQ(error.status(), c.status) << c.name;
            EXPECT_EQ(error.message(), c.message) << c.name;
        }
    }
}

TEST_F(AccountOperations, PushTokenUploadIsNeverAnsweredFromAStoredReply)
{
    // This upload succeeds first, so that a reply exists which a cache could have kept for the
    // identical second request.
    run(repository->uploadPushToken("pt"));
    // Being offline is the state in which a stored reply can stand in for the network, as the
    // stored server lines do. The upload must still go out and report the server's failure.
    network = app::NetworkStatus::notConnect;
    server.setFallback([](const fakes::ApiRequest&) { return ApiAnswer::failure(90002, "down"); });
    EXPECT_THROW(run(repository->uploadPushToken("pt")), app::AppException);
    // The exception alone would not show that the server was asked; the second recorded request
    // does.
    EXPECT_EQ(server.requestsTo("usercenter/user/init").size(), 2);
}

TEST_F(AccountOperations, MalformedIdsFailBeforeSending)
{
    // Each call has one argument that is not a whole number: "x", "7a", "5 min" and an empty
    // string. A leading digit does not help, so "7a" is not read as 7, and the empty string is not
    // read as 0.
    const std::function<QCoro::Task<>()> calls[] = {
        op([&] { return repository->registerAccount("p", "c", "a", "x", "a1", "4", "a2", "e"); }),
        op([&] { return repository->updatePassWord("7a", "o", "n"); }),
        op([&] { return repository->screenLockUpdateTime("1111", "5 min"); }),
        op([&] { return repository->appAuthorPCLogin("c", "u", ""); }),
    };
    for (const auto& call : calls) {
        EXPECT_THROW(run(call()), app::IdFormatException);
    }
    // The ids are converted while the body is being built, so a bad one must leave no trace on the
    // server.
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
