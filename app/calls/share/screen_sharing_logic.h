#pragma once

#include "framework/controller.h"
#include "framework/rx.h"
#include "rtc/rtc_engine.h"

#include <QVariant>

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

    // The debug line of a start with these route arguments: "ScreenSharingLogic" and the arguments as JSON
    // with the values of secret keys (the room's "token" and "shareToken") masked.
    [[nodiscard]] static QString debugLine(const QVariant& arguments);

protected:
    void onInit() override;
};

} // namespace app
