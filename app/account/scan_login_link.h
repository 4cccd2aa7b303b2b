#pragma once

#include "realtime/types.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace platform {
class WindowManager;
}

namespace app {

// What the QR sign-in pages ask of the real-time client, the send path and the main window, which live in
// other subsystems. The shell installs each hook whose service exists; a hook still without one is skipped
// (an awaited one completes at once) and says so once in the application log. Tests install their own.
struct ScanLoginLink {
    // Opens the temporary connection of a desktop sign-in: subscribes the temporary channel and the device
    // channel, publishes the "exit" notice and hands arriving envelopes to deliverScanLoginEnvelope.
    std::function<QCoro::Task<>(QString channel)> openTemporaryConnection;
    // Lets the real-time client check its connection again (after a sign-in).
    std::function<void()> mayNeedToReconnect;
    // "pc_already_login" on the signed-in user's own channel.
    std::function<void()> sendPcLoginMessage;
    // "PCRequestCancelLogin" on the phone user's channel.
    std::function<void(QString channel)> sendCancelLogin;
    // The quick-login request as a chat message with a push title and body on the remembered user's channel.
    std::function<void(QString userChannel, QString loginChannel, QString loginUuid, QString userId,
                       QString pushTitle, QString pushBody)>
        sendAuthorizationRequest;
    // "appScanFinish" on a desktop's temporary channel: the phone user's channel and picture.
    std::function<void(QString channel, QString appChannel, QString avatar)> sendScanFinish;
    // "ExitLogin" with device "PC" and the own uuid on the own channel.
    std::function<void()> sendExitLogin;
    // Tells the app whether a desktop sign-in authorised here is live.
    std::function<void(bool live)> pcLive;
    // Refreshes the profile page's record when one is shown.
    std::function<void()> refreshProfile;
    // The main window's manager; the engine's plug-in when unset.
    std::function<platform::WindowManager*()> windowManager;
};

[[nodiscard]] const ScanLoginLink& scanLoginLink();
void installScanLoginLink(ScanLoginLink link);

// Runs a hook, or, when none is installed, writes one application-log line the first time.
void runScanLoginHook(const std::function<void()>& hook, const char* name);
[[nodiscard]] platform::WindowManager* scanLoginWindowManager();

// An envelope of the temporary connection: handed to the registered ScanloginController, one being made
// and registered when none is.
void deliverScanLoginEnvelope(const realtime::Envelope& envelope);

// The own-channel commands that concern the authorisation page, for the receive path: the desktop
// cancelled ("PCRequestCancelLogin") closes an open page; the desktop reported its sign-in
// ("pc_already_login") closes the page's waiting indicator, which then closes the page.
void closeAuthorisationPage();
void closeAuthorisationIndicator();

} // namespace app
