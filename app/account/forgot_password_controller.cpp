/*
 * Resets a forgotten password with a code sent by phone or e-mail, where mode 0 is phone and mode
 * 1 is e-mail. Listeners on the four inputs keep the has-text flags and the enabled state of the
 * next button current. codeClick asks for a code and, on success, starts the count-down of the
 * mode it was asked for; nextBtnClick then sends the code with the new password. Each mode has its
 * own ticker, count and label, so switching modes leaves a running count-down alone.
 */
#include "app/account/forgot_password_controller.h"
#include "app/core/translation_service.h"

#include "app/account/area_select_controller.h"
#include "app/core/common_dialog.h"
#include "app/service/http/repository_impl.h"
#include "app/ui_kit/toasts.h"
#include "framework/registry.h"
#include "framework/translations.h"

namespace app {

ForgotPasswordController::ForgotPasswordController() = default;

ForgotPasswordController::ForgotPasswordController(RepositoryImpl& repository)
    : BaseController(repository)
{
}

void ForgotPasswordController::onReady()
{
    BaseController::onReady();
    // hasText refers to a member of the controller, so the reference kept by the listener stays
    // valid after this call. The flag is updated before the button state is worked out.
    const auto follow = [this](TextInput& input, framework::Rx<bool>& hasText) {
        input.listen(this, [this, &hasText](const QString& value) {
            hasText.setValue(!value.isEmpty());
            changeRegisterButtonStatus();
        });
    };
    follow(phoneInput, phoneHasText);
    follow(emailInput, emailHasText);
    follow(codeInput, codeHasText);
    follow(passwordInput, passwordHasText);
}

void ForgotPasswordController::onClose()
{
    // Only the latest count-down stops; an earlier one of the other mode runs out on its own.
    if (m_latest) {
        m_latest->stop();
    }
    BaseController::onClose();
}

// The code and the password must be filled in either mode. A phone number is tested only for its
// length, 3 to 20: "12" keeps the button off, "123" lets it on.
void ForgotPasswordController::changeRegisterButtonStatus()
{
    const bool rest = !codeInput.value().isEmpty() && !passwordInput.value().isEmpty();
    if (mode.value() == 1) {
        nextEnabled.setValue(isComEmailAddress(emailInput.value()) && rest);
    } else {
        const qsizetype length = phoneInput.value().size();
        nextEnabled.setValue(length >= 3 && length <= 20 && rest);
    }
}

QString ForgotPasswordController::codeCountText() const
{
    // A count of 60 means idle and shows the send caption, looked up afresh; another value shows
    // the ticker's last text, such as "59 (S)".
    if (mode.value() == 0) {
        return phoneCount.value() == 60 ? text("get_code_value") : phoneCountText.value();
    }
    return emailCount.value() == 60 ? text("get_code_value") : emailCountText.value();
}

void ForgotPasswordController::setMode(int value)
{
    mode.setValue(value);
    // The two modes test different fields, so the button may change although no input did.
    changeRegisterButtonStatus();
}

QCoro::Task<> ForgotPasswordController::codeClick()
{
    // The controller can be destroyed while a request is awaited, so members are touched after the
    // await only if this guard still holds.
    const framework::LifeGuard alive = guard();
    // The current mode's own field: a phone code is never asked for an empty number.
    const bool byPhone = mode.value() == 0;
    if (byPhone ? !phoneHasText.value() : !emailHasText.value()) {
        co_return;
    }
    if ((byPhone ? phoneCount.value() : emailCount.value()) != 60) {
        co_return;
    }
    // A failure is not shown: it reaches the error hook, and no count-down starts.
    if (byPhone) {
        auto request = repository().sendPhoneCode(areaCode.value(), phoneInput.value());
        const ApiResponse reply = co_await std::move(request);
        if (alive && reply.isSuccess()) {
            initPhoneTimer();
        }
    } else {
        auto request = repository().sendEmailCode(emailInput.value());
        const ApiResponse reply = co_await std::move(request);
        if (alive && reply.isSuccess()) {
            initEmailTimer();
        }
    }
}

// The count goes on from the value it finds. From 60 the first tick shows "59 (S)", the sixtieth
// shows "0 (S)", and the one after that stops the ticker and restores 60, which lets codeClick
// send again.
void ForgotPasswordController::startCountDown(std::unique_ptr<SecondTicker>& ticker, framework::Rx<int>& count,
                                              framework::Rx<QString>& countText)
{
    // The callback is made before its ticker exists, so it keeps the address of the owning pointer
    // and reads the ticker through it when it has to stop.
    std::unique_ptr<SecondTicker>* holder = &ticker;
    framework::Rx<int>* counter = &count;
    framework::Rx<QString>* label = &countText;
    // A new count-down of the same mode replaces that mode's earlier one.
    ticker = std::make_unique<SecondTicker>([holder, counter, label] {
        if (counter->value() != 0) {
            counter->setValue(counter->value() - 1);
            label->setValue(QString::number(counter->value()) + QStringLiteral(" (S)"));
        } else {
            (*holder)->stop();
            label->setValue(framework::translate(QStringLiteral("get_code_value")));
            counter->setValue(60);
        }
    });
    SecondTicker* own = ticker.get();
    // The assignment above destroyed this mode's earlier ticker, which may have been the latest
    // one, so the pointer must be renewed here.
    m_latest = own;
    own->start();
}

void ForgotPasswordController::initEmailTimer() { startCountDown(m_emailTicker, emailCount, emailCountText); }

void ForgotPasswordController::initPhoneTimer() { startCountDown(m_phoneTicker, phoneCount, phoneCountText); }

QCoro::Task<> ForgotPasswordController::openCountryCodePicker()
{
    const framework::LifeGuard alive = guard();
    auto picking = openAreaSelect(areaCode.value());
    const std::optional<CountryCode> entry = co_await std::move(picking);
    // Without a picked entry the area code stays as it was. A picked "+44" is stored as "44"; the
    // copy is needed because remove changes the string in place.
    if (alive && entry) {
        areaCode.setValue(QString(entry->dialCode).remove(QLatin1Char('+')));
    }
}

QCoro::Task<> ForgotPasswordController::nextBtnClick()
{
    const framework::LifeGuard alive = guard();
    RepositoryImpl::Json body = RepositoryImpl::Json::object();
    if (mode.value() == 1) {
        body["email"] = emailInput.value().toStdString();
    } else {
        body["area"] = areaCode.value().trimmed().toStdString();
        body["phone"] = phoneInput.value().toStdString();
    }
    body["password"] = passwordInput.value().toStdString();
    body["verifiycode"] = codeInput.value().toStdString();
    try {
        auto request = repository().resetPasswordNoLogin(std::move(body));
        co_await std::move(request);
    } catch (const BaseException& failure) {
        // A failure leaves the page open with its inputs untouched, and its message is shown only
        // if there is one and a dialog strategy is set.
        if (alive && !failure.message().isEmpty() && CommonDialog::instance().hasStrategy()) {
            CommonDialog::instance().showImSnackBar(failure.message());
        }
        co_return;
    }
    // If the controller went away during the request, going back now would leave whichever page is
    // open by then.
    if (!alive) {
        co_return;
    }
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->back();
    }
    showToastTextCenter(text("set_successfully") + QStringLiteral("!"));
}

void ForgotPasswordBinding::dependencies()
{
    // Passes a factory instead of a finished controller, so nothing is constructed in this
    // function itself.
    framework::Registry::instance().lazyPut<ForgotPasswordController>(
        [] { return std::make_unique<ForgotPasswordController>(); });
}

} // namespace app
