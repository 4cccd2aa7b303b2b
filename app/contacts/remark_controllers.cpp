#include "app/contacts/remark_controllers.h"

#include "app/contacts/contacts_details_controller.h"
#include "app/messaging/contact_conversations.h"
#include "app/messaging/messaging_events.h"
#include "app/service/http/repository_impl.h"
#include "app/service/usage_tracking.h"
#include "app/service/user_data.h"
#include "framework/registry.h"
#include "framework/task.h"

namespace app {

namespace {

std::optional<FriendList> routeFriend() {
    framework::Navigator* navigator = framework::Navigator::instance();
    const QVariant arguments = navigator ? navigator->arguments() : QVariant();
    if (arguments.metaType() == QMetaType::fromType<FriendList>()) {
        return arguments.value<FriendList>();
    }
    return std::nullopt;
}

void closePage() {
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->back();
    }
}

} // namespace

// ---- The remark ----

ChangeRemarkController::ChangeRemarkController()
    : friendInfo(routeFriend()) {}

ChangeRemarkController::ChangeRemarkController(RepositoryImpl& repository,
                                               std::optional<FriendList> arguments)
    : BaseController(repository)
    , friendInfo(std::move(arguments)) {}

void ChangeRemarkController::onInit() {
    BaseController::onInit();
    userId = UserData::instance().userId();
    // Set before the listener, so that the page starts unchanged.
    remarkController.setValue(friendInfo ? friendInfo->friendRemark.value_or(QString()) : QString());
    remarkController.listen(this, [this](const QString& typed) {
        const std::optional<QString> stored = friendInfo ? friendInfo->friendRemark : std::nullopt;
        isChanged.setValue(!stored || typed != *stored);
    });
}

void ChangeRemarkController::onClose() {
    remarkController.close();
    BaseController::onClose();
}

void ChangeRemarkController::ok() {
    reportUsage(QString::fromLatin1(kUsageOk));
    if (isChanged.value()) {
        framework::startTask(changeMobileRemark(), QStringLiteral("changeMobileRemark"));
    }
}

QCoro::Task<> ChangeRemarkController::changeMobileRemark() {
    const framework::LifeGuard alive = guard();
    const QString remark = remarkController.value();
    const qint64 friendUserId = friendInfo ? friendInfo->userId.value_or(0) : 0;
    auto request = repository().updateFriendInfo(friendUserId, remark, userId);
    auto call = callDataService<bool>(std::move(request), {});
    const std::optional<bool> saved = co_await std::move(call);
    if (!alive || !saved) {
        co_return;
    }
    const QString friendUuid = friendInfo ? friendInfo->userUUid.value_or(QString()) : QString();
    if (friendInfo) {
        friendInfo->friendRemark = remark;
    }
    // The contact pages show the same record: they see the remark at once, before their re-read.
    if (auto* details = framework::Registry::instance().tryFind<ContactsDeatilsController>();
        details && details->friendInfo && details->friendInfo->userUUid == friendUuid) {
        details->friendInfo->friendRemark = remark;
        details->refreshFlag.setValue(!details->refreshFlag.value());
    }
    IMEventBus::instance().fire(ChangeRemarkEvent{});
    ContactConversations& conversations = ContactConversations::current();
    conversations.changeRemark(friendUuid, remark);
    framework::startTask(conversations.sendEditMark(remark, friendUuid), QStringLiteral("edit_mark"));
    emit finished(friendInfo.value_or(FriendList{}));
    closePage();
}

void ChangeRemarkBinding::dependencies() {
    framework::Registry::instance().lazyPut<ChangeRemarkController>(
        [] { return std::make_unique<ChangeRemarkController>(); });
}

// ---- The mark ----

EditMarkController::EditMarkController() {
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        m_parameters = navigator->parameters();
    }
}

EditMarkController::EditMarkController(RepositoryImpl& repository, QMap<QString, QString> parameters)
    : BaseController(repository)
    , m_parameters(std::move(parameters)) {}

void EditMarkController::onInit() {
    BaseController::onInit();
    markController.listen(this, [this](const QString& typed) {
        hasText.setValue(!typed.isEmpty());
        canSave.setValue(!typed.isEmpty());
    });
    if (m_parameters.contains(QString::fromLatin1(kPreMark))) {
        markController.setValue(m_parameters.value(QString::fromLatin1(kPreMark)));
    }
}

void EditMarkController::onClose() {
    markController.close();
    BaseController::onClose();
}

void EditMarkController::updateMark() {
    const QString mark = markController.value();
    if (mark.isEmpty()) {
        return;
    }
    emit finished(mark);
    closePage();
}

void EditMarkBinding::dependencies() {
    framework::Registry::instance().lazyPut<EditMarkController>(
        [] { return std::make_unique<EditMarkController>(); });
}

} // namespace app
