/*
 * Cancels the signed-in account: it fills in the stored login account, has a code sent to it and
 * sends the cancellation with that code. Input listeners keep the has-flags, accountValid and
 * deleteEnabled up to date, and accountKind decides whether the e-mail or the phone is used. A
 * sent code starts a ticker that drives the button text, and that text also tells whether a count
 * runs. A successful cancellation leads into doLogOut, where a failed server sign-out does not
 * stop the local one.
 */
#include "app/account/sign_out_controller.h"
#include "app/core/translation_service.h"

#include "app/core/file_utils.h"
#include "app/service/document_store_manager.h"
#include "app/service/http/repository_impl.h"
#include "framework/registry.h"
#include "framework/translations.h"

namespace app {

SignOutController::SignOutController()
    : m_ticker([this] { tick(); })
{
    codeButtonText.setValue(text("get_code_value"));
    countDownText.setValue(text("register_send"));
}

SignOutController::SignOutController(RepositoryImpl& repository)
    : BaseController(repository)
    , m_ticker([this] { tick(); })
{
    codeButtonText.setValue(text("get_code_value"));
    countDownText.setValue(text("register_send"));
}

void SignOutController::onReady()
{
    BaseController::onReady();
    // has refers to a member of this controller, so the reference captured by the listener stays
    // valid after follow returns.
    const auto follow = [this](TextInput& input, framework::Rx<bool>& has) {
        input.listen(this, [this, &has](const QString& value) {
            has.setValue(!value.isEmpty());
            changeSignOutButtonStatus();
        });
    };
    follow(phoneText, hasPhone);
    follow(emailText, hasEmail);
    follow(codeText, hasCode);
    // Runs after the listeners are attached, so the stored account sets the has-flags and
    // accountValid as typed text would.
    getCurrentLoginType();
}

void SignOutController::getCurrentLoginType()
{
    const auto stored = DocumentStoreManager::instance().get(QStringLiteral("loginAccount"));
    if (!stored || !stored->is_string()) {
        return;
    }
    const QString account = QString::fromStdString(stored->get<std::string>());
    if (isComEmailAddress(account)) {
        // The kind is set before the text because the text's listener validates by kind; the other
        // way round, an e-mail account would be judged by the empty phone number.
        accountKind.setValue(1);
        emailText.setValue(account);
    } else {
        accountKind.setValue(0);
        phoneText.setValue(account);
    }
}

void SignOutController::changeSignOutButtonStatus()
{
    if (accountKind.value() == 1) {
        accountValid.setValue(isComEmailAddress(emailText.value()));
    } else {
        // Seven characters are the shortest phone accepted: "123456" is refused, "1234567" passes.
        accountValid.setValue(phoneText.value().size() > 6);
    }
    // The button asks for some text in either account field and a code; the stricter accountValid
    // is what codeClick asks for.
    deleteEnabled.setValue((!emailText.value().isEmpty() || !phoneText.value().isEmpty()) &&
                           !codeText.value().isEmpty());
}

std::optional<QString> SignOutController::phoneValidtor(const QString& value) const
{
    return value.isEmpty() ? std::optional<QString>(text("login_phone_tips")) : std::nullopt;
}

std::optional<QString> SignOutController::emailVerify(const QString& value) const
{
    return value.isEmpty() ? std::optional<QString>(text("email_hit_tip")) : std::nullopt;
}

std::optional<QString> SignOutController::codeVerify(const QString& value) const
{
    return value.isEmpty() ? std::optional<QString>(text("login_pwd_tips")) : std::nullopt;
}

bool SignOutController::countingDown() const { return codeButtonText.value() != text("get_code_value"); }

QCoro::Task<> SignOutController::codeClick()
{
    // Taken before the request so that, after the wait, it tells whether the controller still
    // exists.
    const framework::LifeGuard alive = guard();
    if (!accountValid.value() || countingDown()) {
        co_return;
    }
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    auto request = accountKind.value() == 1 ? repository().sendEmailCode(emailText.value())
                                            : repository().sendPhoneCode(areaCode.value(), phoneText.value());
    auto call = callDataService<ApiResponse>(std::move(request), {}, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (alive && reply) {
        initTimer();
    }
}

void SignOutController::initTimer() { m_ticker.start(); }

void SignOutController::tick()
{
    // The label keeps the request text for the first second, counts 59 to 0, and returns after 61 s.
    if (countDown.value() > 0) {
        countDown.setValue(countDown.value() - 1);
        countDownText.setValue(QString::number(countDown.value()) + QStringLiteral(" (S)"));
    } else {
        m_ticker.stop();
        countDownText.setValue(text("get_code_value"));
        // The next count starts from 60 again; 60 itself is never shown, since the first tick
        // already lowers it to 59.
        countDown.setValue(60);
    }
    codeButtonText.setValue(countDownText.value());
}

QCoro::Task<bool> SignOutController::signOutClick()
{
    const framework::LifeGuard alive = guard();
    const bool byEmail = accountKind.value() == 1;
    // The address of the kind not in use goes out empty; the area code is sent either way.
    auto request = repository().logoutAccount(codeText.value(), byEmail ? emailText.value() : QString(),
                                              areaCode.value(), byEmail ? QString() : phoneText.value());
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    auto call = callDataService<ApiResponse>(std::move(request), {}, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive || !reply) {
        co_return false;
    }
    co_await doLogOut();
    // Tells that the cancellation passed; a server sign-out that failed inside doLogOut does not
    // change it.
    co_return true;
}

QCoro::Task<> SignOutController::doLogOut()
{
    RepositoryImpl& server = repository();
    try {
        auto request = server.logoutRequest();
        co_await std::move(request);
    } catch (const std::exception& failure) {
        // The account is cancelled already: staying signed in to it helps nobody.
        FileUtils::writeToLogFile(QStringLiteral("account cancelled; the server sign-out failed: ") +
                                  QString::fromUtf8(failure.what()));
    }
    // The local sign-out stands outside the try: it runs after a server failure too, and its own
    // exceptions reach the caller.
    if (const auto& signOut = accountUpkeepSteps().localSignOut) {
        auto signingOut = signOut();
        co_await std::move(signingOut);
    } else {
        FileUtils::writeToLogFile(QStringLiteral("account cancelled; no local sign-out is installed"));
    }
}

void SignOutBinding::dependencies()
{
    framework::Registry::instance().lazyPut<SignOutController>([] { return std::make_unique<SignOutController>(); });
}

} // namespace app
