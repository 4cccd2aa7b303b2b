#include "app/contacts/contacts_new_controller.h"

#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "framework/registry.h"
#include "framework/task.h"

namespace app {

void ContactsNewController::onInit()
{
    BaseController::onInit();
    framework::startTask(getNewFriendsNum(), QStringLiteral("new friend count"));
}

QCoro::Task<> ContactsNewController::getNewFriendsNum()
{
    const QString userId = UserData::instance().userId();
    if (userId.isEmpty()) {
        co_return;
    }
    auto request = repository().getNewFriendsNum(userId, {});
    const std::function<void(const FriendsApplyModel&)> onCount = [](const FriendsApplyModel& model) {
        if (model.count) {
            NewFriendCountEvent counted;
            counted.count = static_cast<int>(*model.count);
            IMEventBus::instance().fire(std::move(counted));
        }
    };
    CallOptions<FriendsApplyModel> quiet;
    quiet.showError = false;
    quiet.showLoad = false;
    auto pending = callDataService<FriendsApplyModel>(std::move(request), onCount, std::move(quiet));
    co_await std::move(pending);
}

} // namespace app
