#include "app/wallet/web_wallet_controllers.h"

#include "app/core/translation_service.h"

namespace app {

SetPasswordPaymentController::SetPasswordPaymentController()
{
    codeButtonText.setValue(text("get_code_value"));
}

void SetPasswordPaymentController::onReady()
{
    BaseController::onReady();
    codeInput.listen(this, [this](const QString& code) { showClear.setValue(!code.isEmpty()); });
    codeFocus.listen(this, [this](bool focused) { showClear.setValue(focused && !codeInput.value().isEmpty()); });
}

void PaymentController::onInit()
{
    BaseController::onInit();
    passwordFocus.setValue(true);
}

} // namespace app
