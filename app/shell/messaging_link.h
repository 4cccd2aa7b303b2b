#pragma once

#include "app/messaging/messaging_events.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>

namespace app {

// What the start-up road and the main pages need from the messaging centre, the real-time client, the
// profile refresh, the usage codes and the version check. The messaging core fills the hooks when it starts;
// until a hook is filled the step is skipped (and, for the awaited ones, completes at once), so the start
// road runs on its own in tests and before those services exist.
class MessagingLink final {
public:
    using Json = nlohmann::ordered_json;

    static MessagingLink& instance();

    // The total unread count of all conversations (conversations badge).
    framework::Rx<int> unreadTotal{0};
    // True while the main window is minimised or closed to the tray.
    bool inBackground = false;
    // The channel of the conversation open on screen, empty when none.
    QString openChatChannel;

    // Creates and starts the real-time client and clears the signed-out flag so that a later sign-out runs.
    std::function<QCoro::Task<>()> startRealtime;
    // Publishes the notice that ends the user's other desktop logins.
    std::function<QCoro::Task<>()> singleLoginMessage;
    // Routes one message fetched from the server as if it had arrived live.
    std::function<void(const Json& message, const QString& ownChannel)> handleNewMessage;
    // Refreshes the own user record from the server; fires ChangeUserDataEvent when done.
    std::function<void()> requestUserInfo;
    // The program-version check; its outcome is not awaited.
    std::function<void()> checkAppVersion;
    // Sends one usage code; failures are ignored.
    std::function<void(const QString& code)> sendUsageCode;

    // Runs a hook that may be empty.
    static QCoro::Task<> run(const std::function<QCoro::Task<>()>& hook);
    void usage(const QString& code) const;
    void versionCheck() const;

    // Back to an empty link (tests).
    void reset();
};

} // namespace app
