#pragma once

#include "app/core/im_event_bus.h"
#include "app/core/lifecycle_timer.h"
#include "app/service/records/chat_message.h"
#include "engine/app_lifecycle.h"
#include "framework/controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace app {

class PubService;

using engine::AppLifecycleState;

// Ends an older instance of the program on this machine: "exit" with this process's start stamp on the
// channel named by the device id, published through the send path, and then that channel subscribed.
QCoro::Task<> sendExitMessage(PubService& client, QString deviceId);

// The current application lifecycle state, for code that must not sound or send heartbeats in the
// background. Resumed at start.
class AppState final {
public:
    static AppState& instance();
    framework::Rx<AppLifecycleState> state{AppLifecycleState::resumed};
    void updateAppLifecycleState(AppLifecycleState next) { state.setValue(next); }
    [[nodiscard]] bool isResumed() const { return state.value() == AppLifecycleState::resumed; }
};

// What the start-up sync controllers reach around them; a step whose service is unset is skipped.
struct MessageSyncServices {
    // The conversation store reset, the pinned list, then the push settings and the contacts.
    std::function<QCoro::Task<>()> loadChatData;
    // Makes sure the network-status monitor runs.
    std::function<void()> ensureNetworkMonitor;
    // Empties the request pool.
    std::function<void()> clearRequestPool;
    // Lets the real-time client reconnect when it needs to.
    std::function<void()> mayNeedToReconnect;
    // The app-lock clock.
    std::function<void()> startAutoLockTimeKeeping;
    std::function<void()> endTimeKeepingAndCheckAutoLock;
    // The current route and the way back; the navigator's when unset.
    std::function<QString()> currentRoute;
    std::function<void()> navigateBack;
    // Whether a conversation controller is registered.
    std::function<bool()> hasConversationController;
    // Publishes a control message on a channel.
    std::function<QCoro::Task<>(QString channel, MessageMap map)> publish;
    std::function<QString()> ownChannel;
    std::function<QString()> storedToken;
    // The lifecycle the observer follows; the process-wide one when null.
    engine::AppLifecycle* lifecycle = nullptr;
    // The clock of the timers; the app's when null.
    realtime::Scheduler* scheduler = nullptr;

    static void install(MessageSyncServices services);
    [[nodiscard]] static const MessageSyncServices& installed();
};

// Follows the application lifecycle: polling restarted on every return to the foreground, the real-time
// client reconnected, the app-lock clock.
class AppLifecycleMessageSync final : public framework::Controller {
    Q_OBJECT
public:
    ~AppLifecycleMessageSync() override;
    void onReady() override;
    void onClose() override;
    void didChangeAppLifecycleState(AppLifecycleState state);
    void getAgainMsg();

private:
    void after(std::chrono::milliseconds delay, std::function<void()> action);

    int m_observer = 0;
    engine::AppLifecycle* m_lifecycle = nullptr;
    std::vector<std::unique_ptr<LifecycleTimer>> m_timers;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Presence of the desktop client on the user's own channel: announced at start, and probed every 20 s while
// a desktop login authorised here lasts.
class PCLiveHandleController final : public framework::Controller {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kProbe{20};

    framework::Rx<bool> isPCLive{false};

    void onInit() override;
    void onReady() override;
    void onClose() override;
    void updatePCLive(bool live);
    [[nodiscard]] bool isProbing() const { return m_pcLiveTimer && m_pcLiveTimer->isActive(); }

private:
    void probe();
    void publish(MessageMap map);

    std::unique_ptr<LifecycleTimer> m_pcLiveTimer;
    IMEventSubscription m_pcLiveSubscription;
};

// The start-up sync: registers the lifecycle observer, the polling executor and the presence controller,
// in this order, and discards them on close.
class MessageSync final : public framework::Controller {
    Q_OBJECT
public:
    void onInit() override;
    void onReady() override;
    void onClose() override;
    QCoro::Task<> loadChatData();
};

} // namespace app
