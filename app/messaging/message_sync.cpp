/*
 * Starts the messaging side of the app and keeps it in step with the foreground and background.
 * MessageSync registers the other controllers and starts the first load of chat data. A lifecycle
 * change then goes through AppLifecycleMessageSync, which restarts polling by way of getAgainMsg,
 * while PCLiveHandleController turns bus events into a repeating presence probe. They share one
 * installed set of services, read at the time of each step, so an unset service skips its step and
 * a later install affects the steps that follow.
 */
#include "app/messaging/message_sync.h"

#include "app/core/file_utils.h"
#include "app/messaging/control_messages.h"
#include "app/messaging/init_app_execute_controller.h"
#include "app/messaging/message_search_controller.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/messaging_parts.h"
#include "app/messaging/pub_service.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QDebug>

namespace app {

namespace {

MessageSyncServices& installedSyncServices() {
    static MessageSyncServices installed;
    return installed;
}

// An object registered beforehand is kept, so callers may run this repeatedly without replacing a
// controller that is already working.
template <typename T> void putOnce(framework::Registry& registry) {
    if (!registry.isRegistered<T>()) {
        registry.put<T>(std::make_unique<T>());
    }
}

} // namespace

QCoro::Task<> sendExitMessage(PubService& client, QString deviceId) {
    if (deviceId.isEmpty()) {
        co_return;
    }
    // The id is stored even when no sender is installed; in that case the exit message is skipped
    // and the subscription below follows at once. With a sender, the subscription waits until the
    // send has finished.
    client.deviceId = deviceId;
    if (SendPathLink* sender = messagingParts().sender) {
        co_await sender->sendControlMessage(deviceId, ControlMessages::exit(PubService::timeStampId()));
    }
    client.addNewSubscribe({deviceId});
}

// Replaces the whole set, so a field left unset in the new one clears what was installed before.
void MessageSyncServices::install(MessageSyncServices with) {
    installedSyncServices() = std::move(with);
}

const MessageSyncServices& MessageSyncServices::installed() {
    return installedSyncServices();
}

AppState& AppState::instance() {
    static AppState state;
    return state;
}

// ---- AppLifecycleMessageSync ----

AppLifecycleMessageSync::~AppLifecycleMessageSync() {
    *m_alive = false;
    // onClose sets the pointer to null, so the observer is not removed a second time here.
    if (m_lifecycle) {
        m_lifecycle->removeObserver(m_observer);
    }
}

void AppLifecycleMessageSync::onReady() {
    after(std::chrono::seconds(3), [this] { getAgainMsg(); });
    // The chosen lifecycle is remembered, so removal later goes to the same object even if other
    // services were installed meanwhile.
    m_lifecycle = installedSyncServices().lifecycle ? installedSyncServices().lifecycle
                                                    : &engine::AppLifecycle::instance();
    // m_alive is owned by the controller alone, so this weak pointer expires with it and a late
    // notification does not touch a destroyed object.
    const std::weak_ptr<bool> alive = m_alive;
    m_observer = m_lifecycle->addObserver([this, alive](AppLifecycleState state) {
        if (alive.lock()) {
            didChangeAppLifecycleState(state);
        }
    });
}

void AppLifecycleMessageSync::onClose() {
    if (m_lifecycle) {
        m_lifecycle->removeObserver(m_observer);
        m_lifecycle = nullptr;
    }
    // The controller still exists at this point, so the alive check would let a pending action
    // through; the timers themselves have to go.
    m_timers.clear();
}

void AppLifecycleMessageSync::didChangeAppLifecycleState(AppLifecycleState state) {
    // Comes before the switch so that whatever the steps below call already reads the new state
    // from AppState.
    AppState::instance().updateAppLifecycleState(state);
    const MessageSyncServices& with = installedSyncServices();
    switch (state) {
    case AppLifecycleState::resumed: {
        FileUtils::writeToLogFile(QStringLiteral("AppLifecycleState -进入前台时间- resumed"));
        // Polling restarts a second later, while the event and the reconnect below happen at once.
        after(std::chrono::seconds(1), [this] { getAgainMsg(); });
        FileUtils::writeToLogFile(QStringLiteral("进入前台时间"));
        IMEventBus::instance().fire(UserActionEvent{});
        if (with.mayNeedToReconnect) {
            with.mayNeedToReconnect();
        }
        if (with.endTimeKeepingAndCheckAutoLock) {
            with.endTimeKeepingAndCheckAutoLock();
        }
        break;
    }
    case AppLifecycleState::hidden:
        FileUtils::writeToLogFile(QStringLiteral("AppLifecycleState -- hidden"));
        FileUtils::writeToLogFile(QStringLiteral("进入后台时间 -- hidden"));
        if (with.startAutoLockTimeKeeping) {
            with.startAutoLockTimeKeeping();
        }
        break;
    case AppLifecycleState::paused:
        // Minimised or closed to the tray: what waits in the pool is dropped and polling slows down.
        if (with.clearRequestPool) {
            with.clearRequestPool();
        }
        // Only looks the executor up: going to the background does not create one, unlike
        // getAgainMsg.
        if (auto* executor = framework::Registry::instance().tryFind<InitAppExecuteController>()) {
            executor->getRealTimeMessage(60);
        }
        FileUtils::writeToLogFile(QStringLiteral("AppLifecycleState -- paused"));
        break;
    case AppLifecycleState::inactive:
    case AppLifecycleState::detached:
        qDebug().noquote() << "--------------------------";
        FileUtils::writeToLogFile(QStringLiteral("AppLifecycleState -- ") +
                                  QString::fromLatin1(engine::lifecycleStateName(state)));
        break;
    }
}

// Empties the request pool before polling restarts, then leaves a chat page that has no
// conversation behind it. With the route "/chat-new" and hasConversationController returning
// false, it goes back; when that returns true, the page stays.
void AppLifecycleMessageSync::getAgainMsg() {
    const MessageSyncServices& with = installedSyncServices();
    if (with.clearRequestPool) {
        with.clearRequestPool();
    }
    framework::Registry& registry = framework::Registry::instance();
    // Must precede the find below, which relies on an executor being registered.
    putOnce<InitAppExecuteController>(registry);
    FileUtils::writeToLogFile(QStringLiteral("进入前台时间 -- getAgainMsg"));
    registry.find<InitAppExecuteController>().getRealTimeMessage();
    QString route;
    if (with.currentRoute) {
        route = with.currentRoute();
    } else if (const framework::Navigator* navigator = framework::Navigator::instance()) {
        route = navigator->currentName();
    }
    // An unset service counts as no open conversation, so the chat page is left in that case too.
    // Without a route from either source the route stays empty and nothing is left.
    const bool conversationOpen = with.hasConversationController && with.hasConversationController();
    if (route.startsWith(QLatin1String("/chat-new")) && !conversationOpen) {
        if (with.navigateBack) {
            with.navigateBack();
        } else if (framework::Navigator* navigator = framework::Navigator::instance()) {
            navigator->back();
        }
    }
}

void AppLifecycleMessageSync::after(std::chrono::milliseconds delay, std::function<void()> action) {
    // Finished timers are swept out on the next call, so the list does not grow with every resume.
    // Active ones stay: two resumes within a second leave two pending actions, and both run.
    std::erase_if(m_timers, [](const std::unique_ptr<LifecycleTimer>& timer) { return !timer->isActive(); });
    const std::weak_ptr<bool> alive = m_alive;
    m_timers.push_back(std::make_unique<LifecycleTimer>(
        delay,
        [alive, action = std::move(action)](LifecycleTimer&) {
            if (alive.lock()) {
                action();
            }
        },
        false, installedSyncServices().scheduler));
}

// ---- PCLiveHandleController ----

void PCLiveHandleController::onInit() {
    m_pcLiveSubscription = IMEventBus::instance().on<PCLiveEvent>(
        [this](const PCLiveEvent& event) { updatePCLive(event.isLive); }, this);
}

void PCLiveHandleController::onReady() {
    publish(ControlMessages::pcLive());
}

void PCLiveHandleController::onClose() {
    if (m_pcLiveTimer) {
        m_pcLiveTimer->dispose();
    }
    m_pcLiveSubscription = IMEventSubscription();
}

// The old timer is disposed first, so a repeated true restarts the 20 s period instead of running
// two probes side by side. With false no new timer is made, and the disposed one stays in the
// member, which is why isProbing also asks whether it is active.
void PCLiveHandleController::updatePCLive(bool live) {
    if (m_pcLiveTimer) {
        m_pcLiveTimer->dispose();
    }
    if (live) {
        m_pcLiveTimer = LifecycleTimer::periodic(
            kProbe, [this](LifecycleTimer&) { probe(); }, installedSyncServices().scheduler);
    }
    if (isPCLive.value() != live) {
        isPCLive.setValue(live);
    }
}

// Presence is assumed lost until a new PCLiveEvent says otherwise. For example, an event at 0 s
// leads to a probe at 20 s that sets the value to false; an event with true at 21 s sets it back
// and moves the next probe to 41 s. Without a stored token the value stays as it was.
void PCLiveHandleController::probe() {
    const MessageSyncServices& with = installedSyncServices();
    if (!with.storedToken || with.storedToken().isEmpty()) {
        return;
    }
    publish(ControlMessages::mobileCheckPCLive());
    isPCLive.setValue(false);
}

// Runs as a started task, so callers go on without waiting for the message to go out; probe clears
// its value in the meantime.
void PCLiveHandleController::publish(MessageMap map) {
    const MessageSyncServices& with = installedSyncServices();
    if (!with.publish || !with.ownChannel) {
        return;
    }
    framework::startTask(with.publish(with.ownChannel(), std::move(map)), QStringLiteral("PCLive"));
}

// ---- MessageSync ----

void MessageSync::onInit() {
    if (installedSyncServices().ensureNetworkMonitor) {
        installedSyncServices().ensureNetworkMonitor();
    }
    framework::Registry& registry = framework::Registry::instance();
    putOnce<AppLifecycleMessageSync>(registry);
    putOnce<InitAppExecuteController>(registry);
    putOnce<PCLiveHandleController>(registry);
    putOnce<MessageSearchController>(registry);
}

void MessageSync::onReady() {
    // Not awaited, so the controllers registered in onInit may already be working while the chat
    // data is still loading.
    framework::startTask(loadChatData(), QStringLiteral("loadChatData"));
}

// Removes in the reverse order of onInit, so the lifecycle observer goes last. It does not ask
// whether putOnce made an object or found it there.
void MessageSync::onClose() {
    framework::Registry& registry = framework::Registry::instance();
    registry.remove<MessageSearchController>({}, true);
    registry.remove<PCLiveHandleController>({}, true);
    registry.remove<InitAppExecuteController>({}, true);
    registry.remove<AppLifecycleMessageSync>({}, true);
}

QCoro::Task<> MessageSync::loadChatData() {
    if (installedSyncServices().loadChatData) {
        co_await installedSyncServices().loadChatData();
    }
}

} // namespace app
