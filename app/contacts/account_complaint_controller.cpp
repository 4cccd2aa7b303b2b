/*
 * Gathers ticked reason numbers and a free text about one user and sends them as a single
 * complaint. The user comes from the route's arguments and the group details from its parameters,
 * which onInit turns into request fields. Ticks and typing only change local state;
 * submitAccountComplaint reads it, sends it and leaves the page on success.
 */
#include "app/contacts/account_complaint_controller.h"
#include "app/core/translation_service.h"

#include "app/core/user_notices.h"
#include "app/service/http/repository_impl.h"
#include "framework/registry.h"
#include "framework/translations.h"

namespace app {

const QList<AccountComplaintController::Reason>& AccountComplaintController::reasons() {
    // The number is what gets sent, not the position in the list, so rows can be reordered but a
    // number must keep its meaning.
    static const QList<Reason> all{{1, "complaint_reasons_1"}, {2, "complaint_reasons_2"},
                                   {3, "complaint_reasons_3"}, {4, "complaint_reasons_4"},
                                   {5, "complaint_reasons_5"}, {6, "others"}};
    return all;
}

AccountComplaintController::AccountComplaintController() {
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        const QVariant arguments = navigator->arguments();
        // The type must match exactly. With other or absent arguments friendInfo stays empty and
        // submitting ends at the "no_matching_user" notice.
        if (arguments.metaType() == QMetaType::fromType<FriendList>()) {
            friendInfo = arguments.value<FriendList>();
        }
        routeParameters = navigator->parameters();
    }
}

AccountComplaintController::AccountComplaintController(RepositoryImpl& repository,
                                                       std::optional<FriendList> arguments,
                                                       QMap<QString, QString> parameters)
    : BaseController(repository)
    , friendInfo(std::move(arguments))
    , routeParameters(std::move(parameters)) {}

void AccountComplaintController::onInit() {
    BaseController::onInit();
    // Submitting reads description, not the input, so without this listener the typed text would
    // never reach the request.
    descriptionController.listen(this, [this](const QString& typed) { description.setValue(typed); });
    // Only the exact value "group" gives 2; a missing parameter or "Group" gives 1.
    chatType = routeParameters.value(QStringLiteral("chat_type")) == QLatin1String("group") ? 2 : 1;
    groupChatChannel = routeParameters.value(QStringLiteral("group_chat_channel"));
}

void AccountComplaintController::onClose() {
    descriptionController.close();
    BaseController::onClose();
}

void AccountComplaintController::onItemChecked(int reason, bool ticked) {
    // Keeps each number once, in ticking order: ticking 3, 1 and 3 again gives [3, 1], and
    // unticking 3 leaves [1].
    if (ticked && !selected.contains(reason)) {
        selected.append(reason);
        return;
    }
    if (!ticked) {
        selected.removeAll(reason);
    }
}

QCoro::Task<> AccountComplaintController::submitAccountComplaint() {
    if (selected.isEmpty()) {
        UserNotices::toastTextCenter(text("complaint_reasons_tip"));
        co_return;
    }
    // A record without a user id names nobody the server could look up either.
    if (!friendInfo || !friendInfo->userId) {
        UserNotices::toastTextCenter(text("no_matching_user"));
        co_return;
    }
    // Taken before the wait, because the controller may be destroyed while the request is pending.
    const framework::LifeGuard alive = guard();
    RepositoryImpl::Json reasons = RepositoryImpl::Json::array();
    for (const int reason : selected) {
        reasons.push_back(reason);
    }
    auto request = repository().accountComplaint(description.value(), groupChatChannel, chatType,
                                                 QString::number(*friendInfo->userId), std::move(reasons));
    auto call = callDataService<ApiResponse>(std::move(request), {});
    const std::optional<ApiResponse> sent = co_await std::move(call);
    // Test alive before touching any member after the wait. Without a response the page stays open
    // with its input kept.
    if (!alive || !sent) {
        co_return;
    }
    UserNotices::toastTextCenter(text("submit_success"));
    emit submitted();
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->back();
    }
}

void AccountComplaintBinding::dependencies() {
    framework::Registry::instance().lazyPut<AccountComplaintController>(
        [] { return std::make_unique<AccountComplaintController>(); });
}

} // namespace app
