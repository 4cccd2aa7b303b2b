#pragma once

#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace app {

// The new password demanded after a sign-in ("/reset-password"): the route's five arguments, the field and
// the request. On success the sign-in finishes and the main page opens.
class ResetPasswordController final : public BaseController {
    Q_OBJECT
public:
    ResetPasswordController();
    explicit ResetPasswordController(RepositoryImpl& repository);

    TextInput password{QString()};
    framework::Rx<bool> hasText{false};
    framework::Rx<bool> loginButtonEnabled{false};
    framework::Rx<QString> areaCode{QString()};
    framework::Rx<QString> phone{QString()};
    framework::Rx<QString> userId{QString()};
    framework::Rx<QString> oldPassword{QString()};
    framework::Rx<bool> isFromAutoLogin{false};

    // Reads the route's arguments ("areaCode", "phone", "userId", "oldPassword", "isFromAutoLogin").
    void readArguments(const QVariant& arguments);
    // Checks the field (showMessage tells the user why it is refused) and sends the new password.
    QCoro::Task<> updatePassWord(std::function<void(const QString&)> showMessage);
    // The page's back action: the login page alone after an automatic sign-in, else one page back.
    void back();

protected:
    void onReady() override;

private:
    QCoro::Task<> finishSignIn();
};

// Registers a lazily created ResetPasswordController.
class ResetPasswordBinding final : public framework::Binding {
public:
    void dependencies() override;
};

} // namespace app
