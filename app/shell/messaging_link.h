#pragma once

#include "app/messaging/messaging_events.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <type_traits>
#include <vector>

namespace app {

// Writes the one app-log line of a hook called while nothing provides it.
void reportMissingLinkHook(const char* name);
// A task that has already completed: what an awaited hook gives while nothing provides it.
QCoro::Task<> completedLinkTask();

// One hook of the link: the function of the service that provides the step. Calling a hook that nothing
// installed skips the step (an awaited one completes at once) and says so once in the app log, so a missing
// provider is visible without flooding the log on every call.
template <typename Signature> class LinkHook;

template <typename R, typename... Args> class LinkHook<R(Args...)> {
    static_assert(std::is_void_v<R> || std::is_same_v<R, QCoro::Task<>>,
                  "a hook either runs and returns nothing or returns a task to await");

public:
    using Function = std::function<R(Args...)>;

    explicit LinkHook(const char* name)
        : m_name(name) {}
    LinkHook(const LinkHook&) = delete;
    LinkHook& operator=(const LinkHook&) = delete;

    LinkHook& operator=(Function function) {
        m_function = std::move(function);
        return *this;
    }

    [[nodiscard]] const char* name() const { return m_name; }
    [[nodiscard]] bool installed() const { return static_cast<bool>(m_function); }

    R operator()(Args... args) const
    {
        if (m_function) {
            return m_function(args...);
        }
        if (!m_reported) {
            m_reported = true;
            reportMissingLinkHook(m_name);
        }
        if constexpr (std::is_void_v<R>) {
            return;
        } else {
            return completedLinkTask();
        }
    }

    // Back to uninstalled; the next call while missing is reported again.
    void clear()
    {
        m_function = {};
        m_reported = false;
    }

private:
    const char* m_name;
    Function m_function;
    mutable bool m_reported = false;
};

// What the start-up road and the main pages need from the messaging centre, the real-time client, the
// profile refresh, the usage codes and the version check. The shell's wiring installs at start every hook
// whose service exists; a hook still without one skips its step (see LinkHook), so the start road runs on
// its own in tests and before those services exist.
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
    LinkHook<QCoro::Task<>()> startRealtime{"startRealtime"};
    // Publishes the notice that ends the user's other desktop logins.
    LinkHook<QCoro::Task<>()> singleLoginMessage{"singleLoginMessage"};
    // Routes one message fetched from the server as if it had arrived live.
    LinkHook<void(const Json& message, const QString& ownChannel)> handleNewMessage{"handleNewMessage"};
    // Refreshes the own user record from the server; fires ChangeUserDataEvent when done.
    LinkHook<void()> requestUserInfo{"requestUserInfo"};
    // Loads the signed-in user's conversations when the main page is ready: the pinned list, then the push
    // settings and the contacts.
    LinkHook<QCoro::Task<>()> loadChatData{"loadChatData"};
    // The program-version check; its outcome is not awaited.
    LinkHook<void()> checkAppVersion{"checkAppVersion"};
    // Sends one usage code; failures are ignored.
    LinkHook<void(const QString& code)> sendUsageCode{"sendUsageCode"};

    struct HookState {
        QString name;
        bool installed = false;
    };
    // Every hook by name, in declaration order, with whether it is installed.
    [[nodiscard]] std::vector<HookState> hooks() const;

    void usage(const QString& code) const { sendUsageCode(code); }
    void versionCheck() const { checkAppVersion(); }

    // Back to an empty link (tests).
    void reset();
};

} // namespace app
