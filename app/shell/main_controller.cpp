/*
 * Runs the main page's start and keeps its small shared state, the avatar address and the new
 * friend count, up to date from the event bus. onReady starts the chat data and service checks,
 * applies the screen lock, subscribes to the events and fetches recently missed messages; onClose
 * cancels the subscriptions. Fetched messages go through MessagingLink's handler. The window
 * manager and the clock can be replaced through static overrides, which outlive any one
 * controller.
 */
#include "app/shell/main_controller.h"

#include "app/account/screen_lock_manager.h"
#include "app/contacts/contacts_new_controller.h"
#include "app/core/file_utils.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/settings/profile_controllers.h"
#include "app/shell/messaging_link.h"
#include "app/shell/screen_lock_opener.h"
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

// A QPointer turns null when the manager is destroyed, so the override cannot dangle.
QPointer<platform::WindowManager>& windowManagerOverride()
{
    static QPointer<platform::WindowManager> manager;
    return manager;
}
bool& windowManagerOverridden()
{
    // Kept apart from the pointer: once an overriding manager is destroyed, mainWindowManager
    // answers null instead of falling back to the engine's plugin.
    static bool overridden = false;
    return overridden;
}

std::function<qint64()>& nowOverride()
{
    static std::function<qint64()> now;
    return now;
}

qint64 nowMs()
{
    return nowOverride() ? nowOverride()() : QDateTime::currentMSecsSinceEpoch();
}

} // namespace

// Null is a normal answer, when there is no engine or no such plugin, so callers have to check it.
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
    // Passing null ends the override and brings the engine's plugin back.
    windowManagerOverride() = manager;
    windowManagerOverridden() = manager != nullptr;
}

void MainController::setClock(std::function<qint64()> now)
{
    // Copied here first and moved on the next line, so both places get the same clock; the other
    // order would leave this one with a moved-from function.
    nowOverride() = now;
    ScreenLockManager::setClock(std::move(now));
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
    if (platform::WindowManager* window = mainWindowManager(); window && window->window()) {
        ScreenLockOpener::watch(window->window());
    }
    checkScreenLock();
    // With this as the context object, the timer does not fire once the controller is destroyed.
    // The user info is requested even if there is no window to resize.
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
    // A picked avatar shows on the rail before its upload ends; a failed upload puts the stored one back.
    m_ownAvatarSubscription = IMEventBus::instance().on<OwnAvatarShownEvent>(
        [this](const OwnAvatarShownEvent& event) { avatarUrl.setValue(event.address); }, this);
    m_newFriendCountSubscription = IMEventBus::instance().on<NewFriendCountEvent>(
        [this](const NewFriendCountEvent& event) { newFriendCount.setValue(event.count); }, this);
    // Each user action event repeats the catch-up that onReady also starts once below.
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
    m_ownAvatarSubscription.cancel();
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
    // Without a signed-in user there is nothing to lock.
    if (UserData::instance().userId().isEmpty()) {
        return;
    }
    // The manager keeps the one rule: the clock that ran while the window was hidden, and the stored status.
    ScreenLockManager& manager = ScreenLockManager::instance();
    // Called before the status is read and regardless of it, since the call also ends the time
    // keeping. Either a due lock or a stored locked status opens the lock screen.
    const bool due = manager.endTimeKeepingAndCheckAutoLock();
    const LockScreenStatus status = manager.getCurrentLockScreenStatus();
    if (!due && !status.isLock) {
        return;
    }
    ScreenLockOpener::open();
}

// Asks for the recent messages of the user's own channel and replays them. The start time is the
// clock less kCatchUpSeconds, turned from milliseconds into time tokens: one second is 1000 ms, or
// 10,000,000 units.
QCoro::Task<> MainController::getAllLeaveOutMessageList()
{
    // Taken before the first suspension, so that after the request the code can tell whether the
    // controller still exists.
    const framework::LifeGuard alive = guard();
    const UserData& user = UserData::instance();
    const QString ownChannel = user.userChannel();
    RepositoryImpl::Json body = RepositoryImpl::Json::object();
    bool idOk = false;
    const qint64 userId = user.userId().toLongLong(&idOk);
    // An id that is not a number is sent as 0.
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
    // The request runs in the background, so no loading display is asked for.
    options.showLoad = false;
    auto call = callDataService<ApiResponse>(std::move(request), {}, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    // The controller may have closed during the wait, so alive is tested first. A missing reply or
    // data that is not an object ends the catch-up quietly.
    if (!alive || !reply || !reply->data.is_object()) {
        co_return;
    }
    const auto list = reply->data.find("list");
    if (list == reply->data.end() || !list->is_array() || list->empty()) {
        co_return;
    }
    // Messages are handed over one by one in the order of the reply, each with the own channel,
    // which was copied before the wait.
    const auto& handle = MessagingLink::instance().handleNewMessage;
    for (const auto& message : *list) {
        handle(message, ownChannel);
    }
}

} // namespace app
