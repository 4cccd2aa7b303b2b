#pragma once

#include "app/core/im_event_bus.h"
#include "app/core/lifecycle_timer.h"
#include "app/messaging/call_models.h"
#include "framework/rx.h"
#include "platform/proximity_sensor.h"
#include "rtc/rtc_engine.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace app {

// One screen share in a voice room: the share connection's RTC uid (the sharer's random uid) and who
// shares, as far as the member list names the sharer.
struct ScreenShareModel {
    qint64 uid = 0;
    QString nickName;              // empty while the sharer is not in the member list
    std::optional<QString> userId; // the sharer's user id

    friend bool operator==(const ScreenShareModel&, const ScreenShareModel&) = default;
};

// The data of the server's answers to the share start and end: whether it granted or confirmed the
// request ("bol") and whom the answer is about ("user_id").
struct AgoraShareScreenModel {
    std::optional<bool> bol;
    std::optional<qint64> userId;

    // A key of the wrong kind reads as absent; data that is not a map reads as an empty answer.
    [[nodiscard]] static AgoraShareScreenModel fromJson(const nlohmann::ordered_json& data);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
};

// The state of the one running voice call, whether it shows as the room page or as the floating bubble.
// The observable fields tell their watchers (the page, the bubble) of every change.
struct VideoRoomState {
    static constexpr int kRingSeconds = 60;

    framework::Rx<bool> isNear{false};
    // Start the engine as soon as the room receives its arguments; cleared while an invitation rings.
    framework::Rx<bool> autoJoin{true};
    bool isCallOut = false; // the user placed this call
    // The loudest member; also the member the bubble shows.
    framework::Rx<std::optional<ChatUserModel>> speakingUser;
    framework::Rx<bool> isGroup{false};
    QString groupId;
    framework::Rx<QString> chatName;
    QString engineChannel; // the RTC channel, also the "channel_name" of every room operation
    QString chatChannel;   // the conversation the call belongs to
    framework::RxList<ChatUserModel> userList; // the members as the server lists them
    framework::Rx<bool> isInCall{false};       // a remote member has joined the RTC channel
    framework::Rx<bool> isMinimized{false};    // the room shows as the bubble
    std::unique_ptr<rtc::IRtcEngine> engine;   // while the call runs
    QString token;      // of the voice connection
    QString shareToken; // of the screen-share connection
    framework::Rx<QString> noticeText; // replaces the subtitle for 2 s
    framework::Rx<bool> reinvitePressed{false};
    framework::Rx<bool> mutePressed{false};
    // Made once, by the engine's start; registered on the engine while the call runs.
    std::unique_ptr<rtc::IRtcEventHandler> rtcEngineEventHandler;
    std::unique_ptr<platform::ProximitySubscription> proximitySubscription;
    std::vector<IMEventSubscription> subscriptions; // the room's event-bus listeners
    std::unique_ptr<LifecycleTimer> ringTimer;
    int ringCountdown = kRingSeconds;
    framework::Rx<bool> isMicMuted{true};
    framework::Rx<bool> isSpeakerOn{true};
    qint64 userRandomId = 0; // the uid of the user's screen-share connection
    framework::Rx<bool> isSharingScreen{false}; // the user's own share runs
    framework::Rx<bool> isRemoteSharing{false}; // another member shares
    framework::RxList<ScreenShareModel> screenShares;
    framework::Rx<bool> isFullScreen{false};
    framework::Rx<double> previewAngle{0.0};
    int previewRotation = 0; // degrees
};

} // namespace app
