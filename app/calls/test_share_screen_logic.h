#pragma once

#include "framework/controller.h"
#include "framework/navigator.h"
#include "framework/rx.h"
#include "rtc/rtc_engine.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace app {

// The state of the screen-share test page, which tries sharing on an engine of its own outside any call.
// The token of the share connection is never built in: it is a deployment setting, or else the page takes
// one from the token operation.
struct TestShareScreenState {
    framework::Rx<bool> isSharing{false}; // while the engine reports the screen capture capturing or encoding
    framework::Rx<bool> isJoined{false};  // between the share connection's join and its leave
    framework::Rx<bool> isReady{false};   // once the engine is set up
    QString channelId;
    qint64 uid = 0;      // of the main connection
    qint64 shareUid = 0; // of the share connection
    QString token;       // of the share connection
    framework::Rx<int> memberCount{0}; // the users in the channel, from the engine's statistics
    // The local uids of this engine's connections joined now (the engine's own reports).
    QSet<qint64> joinedUids;
};

// The controller of the screen-share test page. Derived from the framework's controller, not from the app's
// page controller: its one server request is the token operation.
class TestShareScreenLogic final : public framework::Controller {
    Q_OBJECT
public:
    static constexpr qint64 kMainUid = 10555;
    static constexpr qint64 kShareUid = 94447890;
    // The thumbnail and icon size of the sources.
    static constexpr QSize kSourceSize{1920, 1080};
    // The capture regions of a display and of a window.
    static constexpr rtc::Rectangle kDisplayRegion{0, 0, 1660, 1200};
    static constexpr rtc::Rectangle kWindowRegion{0, 0, 1920, 1080};

    TestShareScreenLogic();
    ~TestShareScreenLogic() override;

    // The registry tag of the page's controller: empty on the route, the window's own in a secondary window.
    static QString tagFor(std::optional<qint64> windowId);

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

    [[nodiscard]] rtc::RtcConnection shareConnection() const { return {state.channelId, state.shareUid}; }
    [[nodiscard]] rtc::RtcConnection mainConnection() const { return {state.channelId, state.uid}; }
    // Whether the start found a test channel to work on.
    [[nodiscard]] bool hasChannel() const { return !state.channelId.isEmpty(); }

    // The engine's set-up: the handler, the engine, initialize, the log level, the handler's registration and
    // the broadcaster role, each done before the next. A refused step ends it at the uncaught-error hook.
    QCoro::Task<> _initEngine();
    // The engine's sources (screens included) into the list; the first is selected.
    QCoro::Task<> initScreenCaptureSourceInfo();
    // While not sharing: captures the selected source, then starts the join and the options update.
    QCoro::Task<> startScreenShare();
    QCoro::Task<> _joinChannel();
    QCoro::Task<> updateScreenShareChannelMediaOptions();
    // While sharing: stops the capture, leaves the share connection, clears sharing and, when the main
    // connection is joined, opens its microphone and subscriptions again.
    QCoro::Task<> stopScreenShare();

    // The option tables of the flows.
    [[nodiscard]] static rtc::ChannelMediaOptions joinOptions();
    [[nodiscard]] static rtc::ChannelMediaOptions shareUpdateOptions();
    [[nodiscard]] static rtc::ChannelMediaOptions mainRestoreOptions();
    [[nodiscard]] static rtc::ScreenCaptureParameters displayCaptureParameters();
    [[nodiscard]] static rtc::ScreenCaptureParameters windowCaptureParameters();

    // The engine's reports, as the handler hands them on.
    void joinedChannel(const rtc::RtcConnection& connection);
    void leftChannel(const rtc::RtcConnection& connection);
    void localVideoStateChanged(rtc::VideoSourceType source, rtc::LocalVideoStreamState videoState);
    void statisticsReported(const rtc::RtcStats& stats);

protected:
    void onInit() override;
    void onClose() override;

private:
    QCoro::Task<> start();
    QCoro::Task<> takeTokenFromServer();
    // False (after telling the uncaught-error hook) when the engine refused the operation.
    bool succeeded(int result, const char* operation) const;

    std::unique_ptr<rtc::IRtcEventHandler> m_rtcEngineEventHandler;
};

// The binding of "/screen_share": the controller is made at its first lookup.
class TestShareScreenBinding final : public framework::Binding {
public:
    void dependencies() override;
};

} // namespace app
