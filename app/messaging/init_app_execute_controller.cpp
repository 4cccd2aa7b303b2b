#include "app/messaging/init_app_execute_controller.h"

#include "app/core/config.h"
#include "app/core/file_utils.h"
#include "app/messaging/message_body.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/messaging_parts.h"
#include "framework/task.h"

#include <QDebug>

#include <algorithm>

namespace app {

namespace {

InitAppExecuteServices& installedInitAppServices() {
    static InitAppExecuteServices services;
    return services;
}

std::optional<qint64> configInteger(const nlohmann::ordered_json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || !found->is_number_integer()) {
        return std::nullopt;
    }
    return found->get<qint64>();
}

// Runs a task whose failure is only printed.
void quietly(QCoro::Task<> task, const QString& what) {
    framework::startTask(
        [](QCoro::Task<> inner, QString name) -> QCoro::Task<> {
            try {
                co_await std::move(inner);
            } catch (const std::exception& error) {
                qDebug().noquote() << name << "failed:" << error.what();
            }
        }(std::move(task), what),
        what);
}

} // namespace

PubnubMonitorModel PubnubMonitorModel::fromJson(const nlohmann::ordered_json& map) {
    PubnubMonitorModel model;
    if (!map.is_object()) {
        return model;
    }
    model.polling_time = configInteger(map, "polling_time");
    model.request_time = configInteger(map, "request_time");
    model.reconnect_count = configInteger(map, "reconnect_count");
    model.msg_polling_time = configInteger(map, "msg_polling_time");
    model.msg_open_on = configInteger(map, "msg_open_on");
    model.msg_request_time = configInteger(map, "msg_request_time");
    model.max_friends = configInteger(map, "max_friends");
    model.max_groups = configInteger(map, "max_groups");
    model.max_group_members = configInteger(map, "max_group_members");
    model.max_input_lines = configInteger(map, "max_input_lines");
    return model;
}

nlohmann::json PubnubMonitorModel::toJson() const {
    nlohmann::json map = nlohmann::json::object();
    const auto put = [&](const char* key, const std::optional<qint64>& value) {
        map[key] = value ? nlohmann::json(*value) : nlohmann::json(nullptr);
    };
    put("polling_time", polling_time);
    put("request_time", request_time);
    put("reconnect_count", reconnect_count);
    put("msg_polling_time", msg_polling_time);
    put("msg_open_on", msg_open_on);
    put("msg_request_time", msg_request_time);
    put("max_friends", max_friends);
    put("max_groups", max_groups);
    put("max_group_members", max_group_members);
    put("max_input_lines", max_input_lines);
    return map;
}

void InitAppExecuteController::installServices(InitAppExecuteServices services) {
    installedInitAppServices() = std::move(services);
}

const InitAppExecuteServices& InitAppExecuteController::services() {
    return installedInitAppServices();
}

InitAppExecuteController::~InitAppExecuteController() {
    *m_alive = false;
}

void InitAppExecuteController::onReady() {
    const std::weak_ptr<bool> alive = m_alive;
    framework::startTask(
        [](InitAppExecuteController* self, std::weak_ptr<bool> guard) -> QCoro::Task<> {
            co_await self->sendExitMessage();
            if (guard.lock()) {
                self->getPubnubMonitorData();
            }
        }(this, alive),
        QStringLiteral("InitAppExecuteController.onReady"));
    m_linksTimer = std::make_unique<LifecycleTimer>(
        std::chrono::seconds(2),
        [this, alive](LifecycleTimer&) {
            if (alive.lock()) {
                quietly(queryNetworkLinks(), QStringLiteral("queryNetworkLinks"));
            }
        },
        false, scheduler());
}

void InitAppExecuteController::onClose() {
    if (m_pollingTimer) {
        m_pollingTimer->dispose();
    }
    if (m_linksTimer) {
        m_linksTimer->dispose();
    }
    *m_alive = false;
    m_alive = std::make_shared<bool>(true);
}

QCoro::Task<> InitAppExecuteController::sendExitMessage() {
    if (services().sendExitMessage) {
        co_await services().sendExitMessage();
    }
}

void InitAppExecuteController::getPubnubMonitorData() {
    if (!services().getPubnubMonitor) {
        return;
    }
    const std::weak_ptr<bool> alive = m_alive;
    framework::startTask(
        [](InitAppExecuteController* self, std::weak_ptr<bool> guard) -> QCoro::Task<> {
            nlohmann::ordered_json record;
            try {
                record = co_await services().getPubnubMonitor();
            } catch (const std::exception& error) {
                // The built-in settings stay; polling starts with the next return to the foreground.
                FileUtils::writeToLogFile(QStringLiteral("getPubnubMonitor failed: ") +
                                          QString::fromUtf8(error.what()));
                co_return;
            }
            if (!guard.lock()) {
                co_return;
            }
            AppConfig::setConfig(PubnubMonitorModel::fromJson(record).toJson());
            qDebug().noquote() << "getPubnubMonitorData 执行了几次？？？  ";
            if (AppConfig::msgOpenOn() == 1) {
                self->getRealTimeMessage();
            }
        }(this, alive),
        QStringLiteral("getPubnubMonitorData"));
}

void InitAppExecuteController::getRealTimeMessage(std::optional<int> seconds) {
    if (m_pollingTimer) {
        m_pollingTimer->dispose();
    }
    FileUtils::writeToLogFile(QStringLiteral("getPubnubMonitorData------"));
    const InitAppExecuteServices& with = services();
    if (with.getLastOneMessage) {
        with.getLastOneMessage();
    }
    if (with.getUnReadCount) {
        with.getUnReadCount();
    }
    quietly(getCurrentChatMessages(), QStringLiteral("getCurrentChatMessages"));
    const int period = std::max(1, seconds.value_or(AppConfig::msgPollingTime()));
    pollingSeconds.setValue(period);
    const std::weak_ptr<bool> alive = m_alive;
    m_pollingTimer = LifecycleTimer::periodic(
        std::chrono::seconds(period),
        [this, alive](LifecycleTimer&) {
            if (alive.lock()) {
                tick();
            }
        },
        scheduler());
}

void InitAppExecuteController::tick() {
    const InitAppExecuteServices& with = services();
    if (!with.storedToken || with.storedToken().isEmpty()) {
        return;
    }
    if (with.getUnReadCount) {
        with.getUnReadCount();
    }
    if (with.isResumed && with.isResumed()) {
        quietly(pushHeartbeat(), QStringLiteral("pushHeartbeat"));
    }
}

QCoro::Task<> InitAppExecuteController::getCurrentChatMessages() {
    if (services().getCurrentChatMessages) {
        co_await services().getCurrentChatMessages();
        co_return;
    }
    // Acts for an open conversation with a channel; the other reading of the condition (its unread
    // messages have finished loading) is only logged.
    OpenConversationLink* open = messagingParts().openConversation;
    const MessageBodyPtr conversation = open && open->isRegistered() ? open->conversation() : nullptr;
    if (!conversation || conversation->sendChannel.isEmpty()) {
        qDebug().noquote() << "getCurrentChatMessages: no open conversation with a channel";
        co_return;
    }
    const ChatMessagePtr newest = MessageModelExt::firstChatMessage(*conversation);
    if (!newest || newest->continuousStatue != 0) {
        co_return;
    }
    // The newest message of the last page fetched from the history.
    const ChatMessagePtr paged = MessageModelExt::firstMessageWhereOrNull(
        *conversation, [](const ChatMessagePtr& entry) { return entry->continuousStatue == 3; });
    if (!paged) {
        co_return;
    }
    const std::vector<int> positions = open->visibleRowPositions();
    if (positions.empty()) {
        FileUtils::writeToLogFile(QStringLiteral("itemPositionsList.isEmpty---true"));
        co_return;
    }
    const int lowest = *std::min_element(positions.begin(), positions.end());
    const int position = MessageModelExt::indexByTimeToken(*conversation, paged->timetoken);
    qDebug().noquote() << "getCurrentChatMessages" << lowest << position;
    if (lowest < position) {
        open->loadBeyond(true, paged->timetoken);
    }
}

QCoro::Task<> InitAppExecuteController::pushHeartbeat() {
    if (services().pushHeartbeat) {
        co_await services().pushHeartbeat();
    }
}

QCoro::Task<> InitAppExecuteController::queryNetworkLinks() {
    qDebug().noquote() << "---------------------queryNetworkLinks------------";
    if (services().queryNetworkLinks) {
        co_await services().queryNetworkLinks();
    }
}

realtime::Scheduler* InitAppExecuteController::scheduler() const {
    return services().scheduler;
}

} // namespace app
