#pragma once

#include "framework/controller.h"
#include "framework/rx.h"
#include "rtc/rtc_engine.h"

#include <optional>

namespace app {

struct ScreenSharingState {
};

// The controller of the capture-source picker of a voice room: the screens and windows offered and the one
// selected. The room fills it before the picker opens; the picker only reads and selects.
class ScreenSharingLogic final : public framework::Controller {
    Q_OBJECT
public:
    ScreenSharingLogic();
    ~ScreenSharingLogic() override;

    ScreenSharingState state;
    // Never set: the picker shares on the room's engine, not on one of its own.
    rtc::IRtcEngine* engineEx = nullptr;
    rtc::IRtcEventHandler* _rtcEngineEventHandler = nullptr;
    framework::RxList<rtc::ScreenCaptureSourceInfo> sources;
    framework::Rx<std::optional<rtc::ScreenCaptureSourceInfo>> selectedScreenCaptureSourceInfo;

protected:
    void onInit() override;
};

} // namespace app
