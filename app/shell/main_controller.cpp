#include "app/shell/main_controller.h"

#include "app/contacts/contacts_controllers.h"
#include "app/core/file_utils.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/shell/messaging_link.h"
#include "app/ui_kit/maintenance_gate.h"
#include "engine/engine.h"
#include "framework/navigator.h"
#include "framework/task.h"
#include "platform/window_manager.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

namespace app {

namespace {

QPointer<platform::WindowManager>& windowManagerOverride()
{
    static QPointer<platform::WindowManager> manager;
    return manager;
}
bool& windowManagerOverridden()
{
    static bool overridden = false;
    return overridden;
}

std::function<qint64()>& clock()
{
    static std::function<qint64()> now;
    return now;
}

qint64 nowMs()
{
    return clock() ? clock()() : QDateTime::currentMSecsSinceEpoch();
}

} // namespace

platform::WindowManager* mainWindowManager()
{
    if (windowManagerOverridden()) {
        return windowManagerOverride().data();
    }
    engine::Engine* engine = engine::Engine::current();
    return engine ? engine->findPlugin<platform::WindowManager>() : nullptr;
}

void setMainWindowManager(platform::WindowManager* manager)
{
    windowManagerOverride() = manager;
    windowManagerOverridden() = manager != nullptr;
}

void MainController::setClock(std::function<qint64()> now)
{
    clock() = std::move(now);
}

MainController::MainController()
    : avatarUrl(PreferencesStore::instance().getString(QString::fromLatin1(prefs::kFaceUrl)))
{
}

void MainController::onReady()
{
    BaseController::onReady();
    framework::startTask(MessagingLink::instance().loadChatData(), QStringLiteral("load chat data"));
    framework::startTask(checkServiceApi(), QStringLiteral("service status"));
    checkScreenLock();
    QTimer::singleShot(kWindowSizeDelay, this, [] {
        if (platform::WindowManager* window = mainWindowManager()) {
            window->setSize(QSize(1066, 772));
        }
        MessagingLink::instance().requestUserInfo();
    });
    m_changeUserDataSubscription = IMEventBus::instance().on<ChangeUserDataEvent>(
        [this](const ChangeUserDataEvent&) {
            avatarUrl.setValue(PreferencesStore::instance().getString(QString::fromLatin1(prefs::kFaceUrl)));
        },
        this);
    m_newFriendCountSubscription = IMEventBus::instance().on<NewFriendCountEvent>(
        [this](const NewFriendCountEvent& event) { newFriendCount.setValue(event.count); }, this);
    m_userActionSubscription = IMEventBus::instance().on<UserActionEvent>(
        [this](const UserActionEvent&) {
            FileUtils::writeToLogFile(QStringLiteral("进入前台获取个人最新漏掉的消息"));
            framework::startTask(getAllLeaveOutMessageList(), QStringLiteral("missed messages"));
        },
        this);
    framework::startTask(getAllLeaveOutMessageList(), QStringLiteral("missed messages"));
}

void MainController::onClose()
{
    m_changeUserDataSubscription.cancel();
    m_newFriendCountSubscription.cancel();
    m_userActionSubscription.cancel();
    BaseController::onClose();
}

QCoro::Task<> MainController::checkServiceApi()
{
    // The gate stores the state in the preferences only; nothing of this controller is touched after it.
    co_await MaintenanceGate::checkServiceApi(&repository());
}

void MainController::checkScreenLock()
{
    PreferencesStore& store = PreferencesStore::instance();
    const QString userId = UserData::instance().userId();
    if (userId.isEmpty()) {
        return;
    }
    // Ends the time keeping that started when the window was hidden.
    const qint64 lockSeconds = UserData::instance().screenLockTime();
    bool timePassed = false;
    const QString clockKey = prefs::autoLockKey(userId);
    if (lockSeconds < 1) {
        store.remove(clockKey);
    } else {
        const qint64 hiddenAt = store.getInt(clockKey, 0);
        store.remove(clockKey);
        timePassed = hiddenAt > 0 && nowMs() - hiddenAt > lockSeconds * 1000;
    }
    const QString lockedKey = prefs::lockScreenKey(userId);
    const bool locked = store.getBool(lockedKey, false);
    if (!locked && !timePassed) {
        return;
    }
    // Kept locked across restarts until the lock page takes a correct code.
    store.setBool(lockedKey, true);
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        if (navigator->currentName() != QLatin1String("/screen_lock")) {
            navigator->open(QStringLiteral("/screen_lock"));
        }
    }
}

QCoro::Task<> MainController::getAllLeaveOutMessageList()
{
    const framework::LifeGuard alive = guard();
    const UserData& user = UserData::instance();
    const QString ownChannel = user.userChannel();
    RepositoryImpl::Json body = RepositoryImpl::Json::object();
    bool idOk = false;
    const qint64 userId = user.userId().toLongLong(&idOk);
    body["user_id"] = idOk ? userId : 0;
    body["chat_channel_name"] = ownChannel.toStdString();
    // Time tokens are microseconds since the epoch times 10.
    body["start_time"] = (nowMs() - kCatchUpSeconds * 1000) * 10000;
    body["m_type_list"] = {"notification", "edit", "handleTransaction", "delete", "voice"};
    body["up_down"] = "up";
    body["pageSize"] = kCatchUpPageSize;
    body["isNeedShowStartTime"] = true;
    body["status"] = 1;
    body["chat_type"] = 1;
    auto request = repository().getHistoryMessage(std::move(body));
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    auto call = callDataService<ApiResponse>(std::move(request), {}, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive || !reply || !reply->data.is_object()) {
        co_return;
    }
    const auto list = reply->data.find("list");
    if (list == reply->data.end() || !list->is_array() || list->empty()) {
        co_return;
    }
    const auto& handle = MessagingLink::instance().handleNewMessage;
    for (const auto& message : *list) {
        handle(message, ownChannel);
    }
}

} // namespace app
