#pragma once

#include "app/service/records/contact_records.h"
#include "app/ui_kit/base_controller.h"
#include "framework/rx.h"

#include <optional>

namespace app {

// A friend request under review and the user's decision on it.
class AuditFriendController final : public BaseController {
    Q_OBJECT
public:
    using BaseController::BaseController;

    std::optional<FriendList> applyInfo;
    // Negated whenever applyInfo is replaced, so that the views rebuild.
    framework::Rx<bool> refreshFlag{false};
    // 0 not decided yet, 1 accepted, 2 refused.
    framework::Rx<int> decision{0};
};

} // namespace app
