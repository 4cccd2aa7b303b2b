/*
 * Each method here turns one account action into a single request: it fills a Call with a path and
 * a JSON body, sets any options, and awaits call(). The Call is moved into call(), so every key
 * and option has to be set before that line. Most methods return the reply envelope as it came.
 * Others pass its data through dataMap, build a LoginModel from it, or return an empty optional
 * when the expected data is absent. The methods are const and hand nothing on to one another; the
 * session token is read from m_session when a body needs it.
 */
#include "app/service/http/repository_impl.h"

#include "app/core/user_notices.h"
#include "app/service/user_data.h"
#include "framework/translations.h"

// Account operations under "usercenter/user/". Bodies are built completely before anything is sent, so a
// malformed id fails with nothing on the wire; keys follow the API's order and spelling.
namespace app {

namespace {
// Converts to UTF-8, the encoding the JSON library expects. A null QString and an empty one both
// become an empty JSON string, so the key stays in the body and never turns into null.
std::string bodyString(const QString& value) { return value.toStdString(); }
} // namespace

QCoro::Task<LoginModel> RepositoryImpl::login(QString area, QString phone, QString password, QString qkAccount) const
{
    Call request{QStringLiteral("usercenter/user/login")};
    request.body["area"] = bodyString(area);
    request.body["phone"] = bodyString(phone);
    request.body["password"] = bodyString(password);
    request.body["qk_account"] = bodyString(qkAccount);
    const ApiResponse reply = co_await call(std::move(request));
    // A reply can arrive without a login record. The toast comes before the throw because the
    // throw ends the coroutine; the caller then gets the same translated text inside the
    // exception.
    if (reply.data.is_null()) {
        const QString message = framework::translate(QStringLiteral("login_failed"));
        UserNotices::toastTextCenter(message);
        throw MissingLoginRecordException(message);
    }
    co_return LoginModel::fromJson(dataMap(reply));
}

QCoro::Task<LoginModel> RepositoryImpl::getTokenLoginInfo(QString token) const
{
    Call request{QStringLiteral("usercenter/user/auto_login")};
    request.body["token"] = bodyString(token);
    const ApiResponse reply = co_await call(std::move(request));
    // Unlike login(), there is no toast and no MissingLoginRecordException here; null data goes
    // straight to dataMap.
    co_return LoginModel::fromJson(dataMap(reply));
}

// The ids pass through idValue and the answers stay text, so an id and an answer are not
// interchangeable although both arrive as QString. The caller has no way to supply area or phone.
QCoro::Task<ApiResponse> RepositoryImpl::registerAccount(QString password, QString verifiycode, QString qkAccount,
                                                         QString questionOneId, QString questionOneAnswer,
                                                         QString questionTwoId, QString questionTwoAnswer,
                                                         QString qkEmail) const
{
    Call request{QStringLiteral("usercenter/user/register")};
    request.body["area"] = "";
    request.body["phone"] = "";
    request.body["password"] = bodyString(password);
    request.body["verifiycode"] = bodyString(verifiycode);
    request.body["devicetype"] = 4;
    request.body["qk_account"] = bodyString(qkAccount);
    request.body["question_one_id"] = idValue(questionOneId);
    request.body["question_one_answer"] = bodyString(questionOneAnswer);
    request.body["question_two_id"] = idValue(questionTwoId);
    request.body["question_two_answer"] = bodyString(questionTwoAnswer);
    request.body["qk_email"] = bodyString(qkEmail);
    // Creating an account must not be done twice, so the request is marked as not repeatable.
    request.idempotent = false;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::sendPhoneCode(QString area, QString phone) const
{
    Call request{QStringLiteral("usercenter/user/send_code")};
    request.body["area"] = bodyString(area);
    request.body["phone"] = bodyString(phone);
    request.body["devicetype"] = 4;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::sendEmailCode(QString email) const
{
    Call request{QStringLiteral("usercenter/user/send_email_code")};
    request.body["email"] = bodyString(email);
    request.body["devicetype"] = 4;
    co_return co_await call(std::move(request));
}

// Uses the same path as sendEmailCode, but the body carries "lang" in place of "devicetype".
QCoro::Task<ApiResponse> RepositoryImpl::sendOtpEmail(QString email) const
{
    Call request{QStringLiteral("usercenter/user/send_email_code")};
    request.body["email"] = bodyString(email);
    request.body["lang"] = 2;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::resetPasswordNoLogin(Json body) const
{
    Call request{QStringLiteral("usercenter/user/reset_password_nologin")};
    // Anything but an object, such as the array [1,2], is replaced by an empty object, because
    // setting a string key on an array would throw. The result is then a body holding only
    // "devicetype". In a proper object, a "devicetype" from the caller is overwritten below.
    request.body = body.is_object() ? std::move(body) : Json::object();
    // Text here, where the other account operations send the integer 4.
    request.body["devicetype"] = "4";
    // These texts are translated while the request is being built, so they follow the language in
    // force before sending, not the one at the time of the reply.
    request.dedicatedError.insert(90015, framework::translate(QStringLiteral("code_error")));
    request.dedicatedError.insert(90003, framework::translate(QStringLiteral("password_character_latter_combination")));
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::updatePassWord(QString userId, QString oldPassword, QString newPassword) const
{
    Call request{QStringLiteral("usercenter/user/update_password")};
    request.body["userId"] = idValue(userId);
    request.body["oldPassword"] = bodyString(oldPassword);
    request.body["newPassword"] = bodyString(newPassword);
    // The new password is sent twice, so this request can't reveal a mismatch between two typed
    // entries. A screen that asks for the password twice has to compare them itself.
    request.body["confirmPassword"] = bodyString(newPassword);
    request.dedicatedError.insert(20068, framework::translate(QStringLiteral("old_password_error")));
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::checkLoginPassword(QString loginPassword) const
{
    Call request{QStringLiteral("usercenter/user/check/login/password")};
    request.body["login_password"] = bodyString(loginPassword);
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::getUserInfo() const
{
    Call request{QStringLiteral("usercenter/user/user_info")};
    // ownUserId() throws IdFormatException when the stored id is not a number; it is not caught
    // here, so the caller receives it.
    request.body["userId"] = ownUserId();
    request.cachePolicy = RequestCachePolicy::NoCachePolicy;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::updateUserInfo(QString userId, QString nickName, QString randomId) const
{
    Call request{QStringLiteral("usercenter/user/update_user_info")};
    request.body["userId"] = idValue(userId);
    request.body["nickName"] = bodyString(nickName);
    // Avatar and sex are fixed values that go out with every call; only the nickname and the
    // random id come from the caller.
    request.body["avatar"] = "";
    request.body["sex"] = 0;
    request.body["randomId"] = bodyString(randomId);
    co_return co_await call(std::move(request));
}

// Shares its path with updateUserInfo but sends just the user id and the marker, so no profile
// values travel with it.
QCoro::Task<ApiResponse> RepositoryImpl::updateUserPopMark(QString userId) const
{
    Call request{QStringLiteral("usercenter/user/update_user_info")};
    request.body["userId"] = idValue(userId);
    request.body["modify_name_times"] = 1;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::uploadPushToken(QString pushToken, std::optional<QString> voipPushToken) const
{
    Call request{QStringLiteral("usercenter/user/init")};
    request.body["push_token"] = bodyString(pushToken);
    request.body["uuid"] = bodyString(UserData::instance().uuid());
    request.body["user_id"] = ownUserId();
    request.body["device_id"] = 4;
    // The key is left out altogether when no value was given. An optional that holds an empty text
    // still adds the key.
    if (voipPushToken) {
        request.body["voip_push_token"] = bodyString(*voipPushToken);
    }
    // A registration must reach the server: a stored earlier reply would report success while offline.
    request.cachePolicy = RequestCachePolicy::NoCachePolicy;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::logoutRequest() const
{
    Call request{QStringLiteral("usercenter/user/logout")};
    // The session's token getter may be unset, and calling an empty function would throw. The test
    // sends an empty token instead.
    request.body["token"] = bodyString(m_session().token ? m_session().token() : QString());
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::logoutAccount(QString verifiycode, QString email, QString area,
                                                       QString phone) const
{
    Call request{QStringLiteral("usercenter/user/cancel")};
    request.body["token"] = bodyString(m_session().token ? m_session().token() : QString());
    // The code the user was sent proves the cancellation, so it goes with the account it was sent to.
    request.body["verifiycode"] = bodyString(verifiycode);
    // Email takes precedence: if both an email and a phone are given, only the email is sent. With
    // no email, area and phone are both sent, even when they are empty.
    if (!email.isEmpty()) {
        request.body["email"] = bodyString(email);
    } else {
        request.body["area"] = bodyString(area);
        request.body["phone"] = bodyString(phone);
    }
    request.idempotent = false;
    co_return co_await call(std::move(request));
}

// Uses the same path as logoutAccount, with the session token as the only key: no code and no
// contact details.
QCoro::Task<ApiResponse> RepositoryImpl::cancelAccountWithToken() const
{
    Call request{QStringLiteral("usercenter/user/cancel")};
    request.body["token"] = bodyString(m_session().token ? m_session().token() : QString());
    request.idempotent = false;
    co_return co_await call(std::move(request));
}

QCoro::Task<RepositoryImpl::Json> RepositoryImpl::getPCTemplateChannelAndUUID(qint64 userid) const
{
    Call request{QStringLiteral("usercenter/user/pc/apply_login")};
    // The key is all lower case here, while other operations use "userId" or "user_id". Each path
    // has its own spelling, so don't unify them. The id is already a number and skips idValue.
    request.body["userid"] = userid;
    const ApiResponse reply = co_await call(std::move(request));
    co_return dataMap(reply);
}

QCoro::Task<std::optional<RepositoryImpl::Json>> RepositoryImpl::rollPolingPcLoginState(QString channel) const
{
    Call request{QStringLiteral("usercenter/user/pc/login/token")};
    request.body["channel"] = bodyString(channel);
    const ApiResponse reply = co_await call(std::move(request));
    // This is a single poll with no loop or delay, so the caller repeats it. Null data gives an
    // empty optional rather than an exception, which lets the caller tell "nothing yet" from a
    // failed request.
    if (reply.data.is_null()) {
        co_return std::nullopt;
    }
    co_return dataMap(reply);
}

QCoro::Task<ApiResponse> RepositoryImpl::appAuthorPCLogin(QString channel, QString uuid, QString status) const
{
    Call request{QStringLiteral("usercenter/user/app/confirm_login")};
    request.body["channel"] = bodyString(channel);
    request.body["uuid"] = bodyString(uuid);
    // The status arrives as text and passes through idValue, so it must be well formed like an id.
    request.body["status"] = idValue(status);
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::screenLockCreate(QString lockCode) const
{
    Call request{QStringLiteral("usercenter/user/create/screen_passord")};
    request.body["screen_pass_word"] = bodyString(lockCode);
    co_return co_await call(std::move(request));
}

// The new code is the first parameter and the current one the second. Both are QString, so the
// compiler won't notice a swap. In the body, "screen_pass_word" is the current code.
QCoro::Task<ApiResponse> RepositoryImpl::screenLockUpdate(QString newLockCode, QString currentLockCode) const
{
    Call request{QStringLiteral("usercenter/user/update/screen_passord")};
    request.body["screen_pass_word"] = bodyString(currentLockCode);
    request.body["new_screen_pass_word"] = bodyString(newLockCode);
    co_return co_await call(std::move(request));
}

// Here the login password takes the place of the current lock code, so the old code isn't needed.
QCoro::Task<ApiResponse> RepositoryImpl::screenLockUpdateReset(QString loginPassword, QString newLockCode) const
{
    Call request{QStringLiteral("usercenter/user/reset/screen_passord")};
    request.body["new_screen_pass_word"] = bodyString(newLockCode);
    request.body["login_pass_word"] = bodyString(loginPassword);
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::screenLockVerify(QString lockCode) const
{
    Call request{QStringLiteral("usercenter/user/verify/screen_passord")};
    request.body["screen_pass_word"] = bodyString(lockCode);
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::screenLockClose(QString lockCode) const
{
    Call request{QStringLiteral("usercenter/user/close/screen_passord")};
    request.body["screen_pass_word"] = bodyString(lockCode);
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::screenLockUpdateTime(QString lockCode, QString lockDelay) const
{
    Call request{QStringLiteral("usercenter/user/update/screen_time")};
    // The code stays text, which keeps leading zeros: "0123" is sent as "0123". The delay goes
    // through idValue instead.
    request.body["screen_pass_word"] = bodyString(lockCode);
    request.body["screen_time"] = idValue(lockDelay);
    co_return co_await call(std::move(request));
}

QCoro::Task<RepositoryImpl::Json> RepositoryImpl::getQuestionsList() const
{
    Call request{QStringLiteral("usercenter/user/verify/list")};
    // One request for page 0 with a size of 20; no later page is fetched.
    request.body["pageNum"] = 0;
    request.body["pageSize"] = 20;
    const ApiResponse reply = co_await call(std::move(request));
    co_return dataMap(reply);
}

// Takes both ids first and then both answers, whereas registerAccount alternates id and answer.
// All are QString, so arguments copied from one call to the other would compile and land under the
// wrong keys.
QCoro::Task<ApiResponse> RepositoryImpl::verifyQuestions(QString qkAccount, QString questionOneId,
                                                         QString questionTwoId, QString questionOneAnswer,
                                                         QString questionTwoAnswer) const
{
    Call request{QStringLiteral("usercenter/user/verify/confirm")};
    request.body["qk_account"] = bodyString(qkAccount);
    request.body["question_one_id"] = idValue(questionOneId);
    request.body["question_one_answer"] = bodyString(questionOneAnswer);
    request.body["question_two_id"] = idValue(questionTwoId);
    request.body["question_two_answer"] = bodyString(questionTwoAnswer);
    co_return co_await call(std::move(request));
}

// The parameter order differs from the body order, starting with the email before the account.
// That email is sent as "qk_email"; the separate "email" key doesn't take it.
QCoro::Task<ApiResponse> RepositoryImpl::resetPasswordQuestion(QString qkEmail, QString qkAccount,
                                                               QString walletPassword, QString verifiycode,
                                                               QString questionOneId, QString questionTwoId,
                                                               QString questionOneAnswer, QString questionTwoAnswer,
                                                               QString checkRandom) const
{
    Call request{QStringLiteral("usercenter/user/wallet/reset/password")};
    request.body["area"] = "";
    request.body["phone"] = "";
    request.body["email"] = "";
    request.body["qk_account"] = bodyString(qkAccount);
    request.body["qk_email"] = bodyString(qkEmail);
    request.body["check_random"] = bodyString(checkRandom);
    request.body["wallet_password"] = bodyString(walletPassword);
    request.body["verifiycode"] = bodyString(verifiycode);
    request.body["question_one_id"] = idValue(questionOneId);
    request.body["question_one_answer"] = bodyString(questionOneAnswer);
    request.body["question_two_id"] = idValue(questionTwoId);
    request.body["question_two_answer"] = bodyString(questionTwoAnswer);
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::checkService() const
{
    Call request{QStringLiteral("usercenter/user/maintenance/detail")};
    co_return co_await call(std::move(request));
}

QCoro::Task<RepositoryImpl::Json> RepositoryImpl::getPubnubMonitor() const
{
    Call request{QStringLiteral("usercenter/user/config/get_config_by_code")};
    // A constant id instead of ownUserId(), so a stored id that is not a number can't make this
    // call fail.
    request.body["userId"] = 0;
    const ApiResponse reply = co_await call(std::move(request));
    co_return dataMap(reply);
}

QCoro::Task<RepositoryImpl::Json> RepositoryImpl::queryAllAreaCode() const
{
    Call request{QStringLiteral("usercenter/user/config/register/area/list")};
    const ApiResponse reply = co_await call(std::move(request));
    co_return dataMap(reply);
}

QCoro::Task<std::optional<QString>> RepositoryImpl::getHtmlToken() const
{
    Call request{QStringLiteral("usercenter/user/inner/generate/token")};
    request.body["user_id"] = ownUserId();
    const ApiResponse reply = co_await call(std::move(request));
    if (!reply.data.is_object()) {
        co_return std::nullopt;
    }
    const auto token = reply.data.find("token_temp");
    // The type is checked first because get<std::string>() throws on any other type. For example,
    // {"token_temp": 5} and an object without the key both give an empty optional, while an empty
    // text is returned as a value.
    if (token == reply.data.end() || !token->is_string()) {
        co_return std::nullopt;
    }
    co_return QString::fromStdString(token->get<std::string>());
}

} // namespace app
