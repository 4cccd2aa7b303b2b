#pragma once

#include "app/core/lifecycle_timer.h"
#include "framework/controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace app {

// The server's client settings; every field an integer or absent.
struct PubnubMonitorModel {
    std::optional<qint64> polling_time;
    std::optional<qint64> request_time;
    std::optional<qint64> reconnect_count;
    std::optional<qint64> msg_polling_time;
    std::optional<qint64> msg_open_on;
    std::optional<qint64> msg_request_time;
    std::optional<qint64> max_friends;
    std::optional<qint64> max_groups;
    std::optional<qint64> max_group_members;
    std::optional<qint64> max_input_lines;

    // A value that is not an integer counts as absent.
    [[nodiscard]] static PubnubMonitorModel fromJson(const nlohmann::ordered_json& map);
    // The ten keys in their order, absent ones as null.
    [[nodiscard]] nlohmann::json toJson() const;
};

// What the executor reaches of the services around it; a step whose service is unset is skipped.
struct InitAppExecuteServices {
    // The latest-message fetch and the unread poll of the server summaries.
    std::function<void()> getLastOneMessage;
    std::function<void()> getUnReadCount;
    // Fills a gap in the open conversation.
    std::function<QCoro::Task<>()> getCurrentChatMessages;
    // The stored login token; polling ticks do nothing without one.
    std::function<QString()> storedToken;
    // Whether the application is resumed (heartbeats only then).
    std::function<bool()> isResumed;
    std::function<QCoro::Task<>()> pushHeartbeat;
    // The settings record; a failure throws.
    std::function<QCoro::Task<nlohmann::ordered_json>()> getPubnubMonitor;
    // Ends an older instance on this machine, then listens on the device channel.
    std::function<QCoro::Task<>()> sendExitMessage;
    std::function<QCoro::Task<>()> queryNetworkLinks;
    // The clock of the timers; the app's when null.
    realtime::Scheduler* scheduler = nullptr;
};

// The start-up and polling executor of a signed-in user: ends an older instance, reads the server's client
// settings, polls the server for unread counts and latest messages, records the push heartbeat and loads
// the server lines.
class InitAppExecuteController final : public framework::Controller {
    Q_OBJECT
public:
    static void installServices(InitAppExecuteServices services);
    [[nodiscard]] static const InitAppExecuteServices& services();

    ~InitAppExecuteController() override;

    // Seconds between polls; 0 until polling starts.
    framework::Rx<int> pollingSeconds{0};

    void onReady() override;
    void onClose() override;

    QCoro::Task<> sendExitMessage();
    void getPubnubMonitorData();
    // Fetches at once, then polls every seconds seconds ("msg_polling_time" when absent).
    void getRealTimeMessage(std::optional<int> seconds = std::nullopt);
    QCoro::Task<> getCurrentChatMessages();
    QCoro::Task<> pushHeartbeat();
    QCoro::Task<> queryNetworkLinks();

    [[nodiscard]] bool isPolling() const { return m_pollingTimer && m_pollingTimer->isActive(); }

private:
    void tick();
    [[nodiscard]] realtime::Scheduler* scheduler() const;

    std::unique_ptr<LifecycleTimer> m_pollingTimer;
    std::unique_ptr<LifecycleTimer> m_linksTimer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace app
