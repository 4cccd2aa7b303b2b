#include "app/groups/pc_group_chat_managers_controller.h"

#include "app/conversation/chat_new_controller.h"
#include "app/core/translation_service.h"
#include "app/groups/group_pc_manager_controller.h"
#include "app/messaging/control_messages.h"
#include "app/messaging/group_picker_steps.h"
#include "app/service/http/repository_impl.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/toasts.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <memory>

namespace app {

void PCGroupChatManagersController::onInit() {
    GroupManagersPicking::onInit();
    groupChatInfoController = framework::Registry::instance().tryFind<GroupPCManagerController>();
    m_reset.setSingleShot(true);
    m_reset.setInterval(kResetDelayMs);
    connect(&m_reset, &QTimer::timeout, this, &PCGroupChatManagersController::operationDataClear);
    getGroupManagersData(kAdministratorsQuery, false);
}

bool PCGroupChatManagersController::isCreator() const {
    return groupChatInfoController && groupChatInfoController->isCreator();
}

void PCGroupChatManagersController::getGroupManagersData(int queryType, bool loading) {
    if (!groupChatInfoController) {
        return;
    }
    QPointer<PCGroupChatManagersController> self(this);
    // Where a delivery goes follows the query asked, whenever it arrives.
    GroupPickerSteps::loadMemberPage(
        *this, groupChatInfoController->userId, groupChatInfoController->groupId, kMemberPageSize, queryType,
        loading, [self, queryType](const GroupMembersModel& page, bool) {
            QList<Members> list;
            for (const Members& member : page.list.value_or(std::vector<Members>())) {
                if (queryType == kMembersQuery && member.isCancelAccount) {
                    continue;
                }
                list.append(member);
            }
            if (queryType == kAdministratorsQuery) {
                self->administrators = list;
            } else {
                self->members = list;
            }
            self->refreshCounter.setValue(self->refreshCounter.value() + 1);
        });
}

void PCGroupChatManagersController::managersOperation(int index, const std::function<void()>& openDialog) {
    const Entry entry = entryAt(index, int(administrators.size()));
    if (entry == Entry::none) {
        return;
    }
    // A pending reset of the last opening would empty this one.
    cancelPendingReset();
    mode.setValue(entry == Entry::add ? adding : removing);
    operationFlag = true;
    if (openDialog) {
        openDialog();
    }
    getGroupManagersData(entry == Entry::add ? kMembersQuery : kAdministratorsQuery, true);
}

bool PCGroupChatManagersController::isLocked(const Members& member) const {
    const qint64 type = member.memberType.value_or(0);
    return mode.value() == adding && (type == kOwnerType || type == kAdministratorType);
}

void PCGroupChatManagersController::groupOperations(std::function<void()> closeDialog) {
    if (pickedIds.isEmpty()) {
        return;
    }
    const int current = mode.value();
    const QList<qint64> ids = pickedIds.value();
    if (current == adding) {
        framework::startTask(doGroupManagerOperation(current, ids, std::move(closeDialog)),
                             QStringLiteral("groupManagerOperation"));
        return;
    }
    QPointer<PCGroupChatManagersController> self(this);
    auto shown = std::make_shared<OverlayHost::Id>();
    *shown = showMyPopUp(text("confirm"), text("cancel"), QString(), text("alter_remove_group_manager"),
                         [self, shown, current, ids, closeDialog] {
                             if (OverlayHost* host = OverlayHost::current()) {
                                 host->dismissId(*shown);
                             }
                             if (self) {
                                 framework::startTask(self->doGroupManagerOperation(current, ids, closeDialog),
                                                      QStringLiteral("groupManagerOperation"));
                             }
                         });
}

QCoro::Task<> PCGroupChatManagersController::doGroupManagerOperation(int operationMode, QList<qint64> ids,
                                                                     std::function<void()> closeDialog) {
    if (!groupChatInfoController) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    auto request = requestManagerOperation(groupChatInfoController->userId, groupChatInfoController->groupId,
                                           std::move(ids), operationMode);
    const bool done = co_await std::move(request);
    if (!alive || !done) {
        co_return;
    }
    showToastCenter(text(operationMode == adding ? "add_tip" : "remove_tip"));
    getGroupManagersData(kAdministratorsQuery, true);
    sendAddOrRemoveManagersPubMessage(operationMode);
    scheduleReset();
    if (closeDialog) {
        closeDialog();
    }
    if (OverlayHost* host = OverlayHost::current()) {
        host->dismissAll();
    }
}

QString PCGroupChatManagersController::noticeChannel() const {
    return groupChatInfoController
               ? groupChannelFor(groupChatInfoController->groupModel, groupChatInfoController->groupId)
               : QString();
}

void PCGroupChatManagersController::sendAddOrRemoveManagersPubMessage(int operationMode) {
    if (!groupChatInfoController) {
        return;
    }
    const GroupPCManagerController& panel = *groupChatInfoController;
    MessageMap notice = ControlMessages::memberNotice(
        operationMode == adding ? ControlMessages::Command::addGroupManagers
                                : ControlMessages::Command::removeGroupManagers,
        panel.groupId, panel.uuid, kDeviceCode, panel.nickName,
        pickedTexts([](const Members& member) { return member.nickName.value_or(QString()); }),
        pickedTexts([](const Members& member) { return member.avatar.value_or(QString()); }),
        pickedTexts([](const Members& member) {
            return member.userId ? QString::number(*member.userId) : QString();
        }));
    sendManagersNotice(noticeChannel(), std::move(notice));
}

void PCGroupChatManagersController::scheduleReset() {
    m_reset.start();
}

void PCGroupChatManagersController::cancelPendingReset() {
    m_reset.stop();
}

} // namespace app
