#pragma once

#include "framework/controller.h"
#include "framework/navigator.h"
#include "framework/rx.h"
#include "rtc/rtc_engine.h"

#include <QString>

#include <memory>
#include <optional>

namespace app {

// The state of the screen-share test page, which tries sharing on an engine of its own outside any call.
// The token of the share connection is never built in: the page takes one from the token operation.
struct TestShareScreenState {
    framework::Rx<bool> isSharing{false}; // while the local screen capture runs
    framework::Rx<bool> isJoined{false};  // between joining the channel and leaving it
    framework::Rx<bool> isReady{false};   // once the engine is initialised
    QString channelId;
    qint64 uid = 0;      // of the main connection
    qint64 shareUid = 0; // of the share connection
    QString token;       // of the share connection
    framework::Rx<int> memberCount{0}; // the users in the channel, from the engine's statistics
};

// The controller of the screen-share test page. Derived from the framework's controller, not from the app's
// page controller: it makes no server requests of its own.
class TestShareScreenLogic final : public framework::Controller {
    Q_OBJECT
public:
    TestShareScreenLogic();
    ~TestShareScreenLogic() override;

    TestShareScreenState state;
    // Made when the page starts, released when it closes.
    std::unique_ptr<rtc::IRtcEngine> engine;
    framework::RxList<rtc::ScreenCaptureSourceInfo> screenCaptureSources;
    // No value until the source list is first filled.
    framework::Rx<std::optional<rtc::ScreenCaptureSourceInfo>> selectedScreenCaptureSourceInfo;

    // Null until set. Set once, with the engine: a second setting throws std::logic_error, so that the
    // engine never reports to a handler it was not given.
    [[nodiscard]] rtc::IRtcEventHandler* rtcEngineEventHandler() const { return m_rtcEngineEventHandler.get(); }
    void setRtcEngineEventHandler(std::unique_ptr<rtc::IRtcEventHandler> handler);

private:
    std::unique_ptr<rtc::IRtcEventHandler> m_rtcEngineEventHandler;
};

// The binding of "/screen_share": the controller is made at its first lookup.
class TestShareScreenBinding final : public framework::Binding {
public:
    void dependencies() override;
};

} // namespace app
