#pragma once

#include "app/service/records/contact_records.h"
#include "app/ui_kit/base_controller.h"
#include "framework/rx.h"

namespace app {

// The add-friend search and the account it found.
class AddChannelController final : public BaseController {
    Q_OBJECT
public:
    using BaseController::BaseController;

    framework::Rx<FriendList> candidate{FriendList{}};
};

} // namespace app
