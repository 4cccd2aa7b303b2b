#pragma once

#include "app/ui_kit/base_controller.h"

namespace app {

// The change-password form's controller; its page fills it in.
class ChangePwdController final : public BaseController {
    Q_OBJECT
};

} // namespace app
