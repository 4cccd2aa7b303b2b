/*
 * Forwards the banner's questions and answers about a call to the shared call operations, and
 * keeps the participants to show in roomUsers. Among the request methods only getRoomUserList
 * changes the controller's state; the others pass the outcome, result or exception, straight to
 * the caller.
 */
#include "app/calls/call_banner_controller.h"

#include "app/calls/call_operations.h"
#include "app/core/file_utils.h"
#include "app/core/text_utils.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"

#include <exception>

namespace app {

void CallBannerController::onClose()
{
    BaseController::onClose();
    // Stops the ring together with the controller, so that its timer does not run on after the
    // close.
    ring.cancelTimer();
}

QCoro::Task<> CallBannerController::getRoomUserList(ChatMessageModel signal)
{
    const framework::LifeGuard alive = guard();
    std::exception_ptr failure;
    try {
        auto request = callOperations().getRoomUserListData(signal);
        const QList<ChatUserModel> users = co_await std::move(request);
        // The controller may have closed while the request ran; its list is not touched then.
        if (!alive) {
            co_return;
        }
        const QString own = PreferencesStore::instance().getString(QString::fromLatin1(prefs::kUuid));
        QList<ChatUserModel> others;
        for (const ChatUserModel& user : users) {
            if (user.uuid != own) {
                others.append(user);
            }
        }
        // Replaces the list in one step after the filtering, so observers see no half-filled list.
        roomUsers.assign(std::move(others));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        FileUtils::writeToLogFile(QStringLiteral("获取获取好友列表失败:") + exceptionText(failure));
    }
}

QCoro::Task<QList<ChatUserModel>> CallBannerController::getRoomUserListData(ChatMessageModel signal)
{
    auto request = callOperations().getRoomUserListData(std::move(signal));
    co_return co_await std::move(request);
}

QCoro::Task<> CallBannerController::onSingleTapJoin(bool accept, ChatMessageModel signal)
{
    co_await callOperations().onSingleTapJoin(accept, std::move(signal));
}

QCoro::Task<> CallBannerController::onRejectRequest(ChatMessageModel signal)
{
    co_await callOperations().onRejectRequest(std::move(signal));
}

QCoro::Task<> CallBannerController::onUserRefuseRequest(QString chatChannel)
{
    co_await callOperations().onUserRefuseRequest(std::move(chatChannel));
}

} // namespace app
