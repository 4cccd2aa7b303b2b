#pragma once

#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>

namespace app {

// The change-password form's state and request, shared by "/change-pwd" and the desktop settings page
// (which shows errorText; the route's page does not).
class ChangePwdController final : public BaseController {
    Q_OBJECT
public:
    ChangePwdController();
    explicit ChangePwdController(RepositoryImpl& repository);

    framework::Rx<bool> okEnabled{false};
    TextInput oldPassword{QString()};
    TextInput newPassword{QString()};
    TextInput repeatPassword{QString()};
    framework::Rx<bool> oldHasText{false};
    framework::Rx<bool> newHasText{false};
    framework::Rx<bool> repeatHasText{false};
    framework::Rx<bool> oldVisible{false};
    framework::Rx<bool> newVisible{false};
    framework::Rx<bool> repeatVisible{false};
    framework::Rx<QString> errorText{QString()};

    // OK is enabled with an old password and at least 3 characters in both new fields.
    void setClick();
    // The checks in order (the first failing one sets errorText), then the request; success empties the
    // form, says "update_success" and goes back.
    QCoro::Task<> changePassword();

protected:
    void onInit() override;
    void onClose() override;
};

// Registers a lazily created ChangePwdController.
class ChangePwdBinding final : public framework::Binding {
public:
    void dependencies() override;
};

} // namespace app
