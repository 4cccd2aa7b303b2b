#pragma once

#include "app/ui_kit/base_controller.h"

namespace app {

// Holder of the current wallet balance record, which other controllers read; the wallet pages fill it in.
class WalletController final : public BaseController {
    Q_OBJECT
};

} // namespace app
