#pragma once

#include "app/service/records/contact_records.h"
#include "app/service/records/service_records.h"
#include "app/ui_kit/base_controller.h"
#include "framework/rx.h"

#include <optional>

namespace app {

// The contact on screen, shared by every view that shows one: the desktop detail panel and the newer
// contact and settings pages.
class ContactsDeatilsController final : public BaseController {
    Q_OBJECT
public:
    using BaseController::BaseController;

    std::optional<FriendList> friendInfo;
    // The shown service account; set only by the desktop pane.
    std::optional<ServiceModel> serviceInfo;
    framework::Rx<bool> isService{false};
    // Negated after every change of the shown record so that the views rebuild; its value means nothing.
    framework::Rx<bool> refreshFlag{true};
    // The contact has just been accepted as a friend on this device.
    framework::Rx<bool> agreedByVerify{false};
};

} // namespace app
