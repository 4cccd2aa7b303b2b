/*
 * Loads a group's administrators or ordinary members, and carries out the adding and removing of
 * administrators. Everything hangs on the settings controller found at start, which supplies the
 * user, the group and the rights; without it nothing is loaded or sent. A tap on an entry sets the
 * mode and fills the candidates, and the picks made there go from confirm through groupOperations
 * to the request. Once the request succeeds, the administrators are loaded again, the group is
 * notified, the page closes and the picks are cleared. That order matters, because the notice is
 * built from the picks.
 */
#include "app/groups/group_chat_managers_controller.h"

#include "app/core/translation_service.h"
#include "app/core/user_notices.h"
#include "app/groups/group_chat_manager_controller.h"
#include "app/messaging/control_messages.h"
#include "app/messaging/group_picker_steps.h"
#include "app/service/http/repository_impl.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/toasts.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QSet>

namespace app {

// The settings controller has to be looked up before the load, which returns at once without it.
// This first load goes into the administrators and not into the candidates.
void GroupChatManagersController::onInit() {
    GroupManagersPicking::onInit();
    groupChatInfoController = framework::Registry::instance().tryFind<GroupChatManagerController>();
    getGroupManagersData(kAdministratorsQuery, false);
}

// The rights are those of the settings controller, asked afresh at each call; without that
// controller the answer is false.
bool GroupChatManagersController::isManager() const {
    return groupChatInfoController && groupChatInfoController->isManager();
}

bool GroupChatManagersController::isCreator() const {
    return groupChatInfoController && groupChatInfoController->isCreator();
}

// The target list is fixed by the flag captured here and not by the mode at delivery, so a late
// reply cannot land in the wrong list after the user has switched between adding and removing.
void GroupChatManagersController::getGroupManagersData(int queryType, bool loading, bool intoCandidates) {
    if (!groupChatInfoController) {
        return;
    }
    QPointer<GroupChatManagersController> self(this);
    // The cached copy and the reply each replace the list the query was asked for, whenever they arrive.
    GroupPickerSteps::loadMemberPage(
        *this, groupChatInfoController->userId, groupChatInfoController->groupId, kMemberPageSize, queryType, loading,
        [self, intoCandidates](const GroupMembersModel& page, bool cached) {
            // A page without a list is read as an empty one, and it still replaces the earlier
            // content of the target.
            const std::vector<Members> members = page.list.value_or(std::vector<Members>());
            QList<Members> list(members.begin(), members.end());
            // Works on the local copy first, so the list that gets stored is already sorted and
            // has its ticks.
            self->handleList(list);
            if (intoCandidates) {
                self->candidates = list;
            } else {
                self->administrators = list;
            }
            // Only the server's reply raises the counter; a cached copy replaces the list without
            // it.
            if (!cached) {
                self->refreshCounter.setValue(self->refreshCounter.value() + 1);
            }
        });
}

// Rebuilds the ticks from the picks, matching members by uuid: with u1 picked, a list of u1 and u2
// gives u1 true and u2 false. Ticks of members outside the list stay in the map, and an empty list
// changes nothing.
void GroupChatManagersController::handleList(QList<Members>& list) {
    if (list.isEmpty()) {
        return;
    }
    QSet<QString> picked;
    for (const Members& member : pickedList.value()) {
        picked.insert(member.userUUid.value_or(QString()));
    }
    // All ticks are written within one update of the map instead of one change per member.
    checkMap.update([&list, &picked](QMap<QString, bool>& ticks) {
        for (const Members& member : list) {
            const QString uuid = member.userUUid.value_or(QString());
            // A pick keeps its tick when the list comes again.
            ticks.insert(uuid, picked.contains(uuid));
        }
    });
    sortByLetter(list);
}

// The index is resolved against the current number of administrators, since the entries share the
// grid with them; a tap that falls on no entry is ignored.
void GroupChatManagersController::managersOperation(int index) {
    const Entry entry = entryAt(index, int(administrators.size()));
    if (entry == Entry::none) {
        return;
    }
    mode.setValue(entry == Entry::add ? adding : removing);
    operationFlag = true;
    // Adding offers the ordinary members, removing offers the administrators. Both go into the
    // candidates, so the administrators' own list stays as it is while the user picks.
    getGroupManagersData(entry == Entry::add ? kOrdinaryMembersQuery : kAdministratorsQuery, false, true);
}

// The target is worked out from the number of picks alone, so it follows removals as well as
// additions.
void GroupChatManagersController::picksChanged() {
    stripPosition.setValue(ManagersStrip::scrollTarget(int(pickedList.size())));
}

// Stops with a toast when nothing is picked. Otherwise it supplies the two pieces of interface
// that groupOperations needs, the toast and the question before a removal, and passes on the mode
// and ids as they are at this moment.
void GroupChatManagersController::confirm(std::function<void()> closePage) {
    if (pickedIds.isEmpty()) {
        UserNotices::toastTextCenter(text("no selected users"));
        return;
    }
    reportUsage(QStringLiteral("abm***001"));
    groupOperations(
        mode.value(), pickedIds.value(),
        [](const QVariantMap& toast) {
            showToastCenter(toast.value(QStringLiteral("message")).toString(),
                            toast.value(QStringLiteral("icon")).toString());
        },
        [](std::function<void()> proceed) {
            // The popup's id is known only after showMyPopUp returns, yet its button callback
            // needs it. Both share this slot, which is filled before the user can press the
            // button.
            auto shown = std::make_shared<OverlayHost::Id>();
            *shown = showMyPopUp(text("sure"), text("cancel"), text("delete"), text("alter_remove_group_manager"),
                                 [shown, proceed] {
                                     // The question closes before the request goes.
                                     if (OverlayHost* host = OverlayHost::current()) {
                                         host->dismissId(*shown);
                                     }
                                     proceed();
                                 });
        },
        std::move(closePage));
}

// Adding starts the request at once, while removing first hands the request to the question as a
// callback. Without a question callback a removal proceeds directly.
void GroupChatManagersController::groupOperations(int operationMode, QList<qint64> ids,
                                                  std::function<void(const QVariantMap&)> toast,
                                                  std::function<void(std::function<void()>)> confirmRemoval,
                                                  std::function<void()> closePage) {
    QPointer<GroupChatManagersController> self(this);
    // Holds its own copies of the mode, ids and callbacks, because the question may be answered
    // long after this method has returned; if the controller is gone by then, nothing starts.
    const auto proceed = [self, operationMode, ids, toast, closePage] {
        if (self) {
            framework::startTask(self->doGroupManagerOperation(operationMode, ids, toast, closePage),
                                 QStringLiteral("groupManagerOperation"));
        }
    };
    if (operationMode == adding || !confirmRemoval) {
        proceed();
        return;
    }
    confirmRemoval(proceed);
}

QCoro::Task<> GroupChatManagersController::doGroupManagerOperation(int operationMode, QList<qint64> ids,
                                                                   std::function<void(const QVariantMap&)> toast,
                                                                   std::function<void()> closePage) {
    if (!groupChatInfoController) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    auto request = requestManagerOperation(groupChatInfoController->userId, groupChatInfoController->groupId,
                                           std::move(ids), operationMode);
    const bool done = co_await std::move(request);
    // A refused request ends here with the page open and the picks intact, so the user can try
    // again.
    if (!alive || !done) {
        co_return;
    }
    if (toast) {
        toast({{QStringLiteral("message"), text(operationMode == adding ? "add_tip" : "remove_tip")}});
    }
    getGroupManagersData(kAdministratorsQuery, true);
    // Has to run before operationDataClear, because the names, avatars and ids in the notice are
    // read from the picks.
    sendAddOrRemoveManagersPubMessage(operationMode);
    // The caller's way of closing comes first; the navigator's step back is used only when none
    // was given.
    if (closePage) {
        closePage();
    } else if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->back();
    }
    operationDataClear();
}

// Names, avatars and ids are gathered by three passes over the same picks, a missing value giving
// an empty text. The channel is derived from the settings controller's record and group id.
void GroupChatManagersController::sendAddOrRemoveManagersPubMessage(int operationMode) {
    if (!groupChatInfoController) {
        return;
    }
    const GroupChatManagerController& settings = *groupChatInfoController;
    MessageMap notice = ControlMessages::groupManagersNotice(
        operationMode == adding, settings.groupId, settings.uuid, settings.nickName, kDeviceCode,
        pickedTexts([](const Members& member) { return member.nickName.value_or(QString()); }),
        pickedTexts([](const Members& member) { return member.avatar.value_or(QString()); }),
        pickedTexts([](const Members& member) {
            return member.userId ? QString::number(*member.userId) : QString();
        }));
    sendManagersNotice(groupChannelFor(settings.groupModel, settings.groupId), std::move(notice));
}

// Drops the candidates and returns the strip to its start, then lets the base class clear its
// share.
void GroupChatManagersController::operationDataClear() {
    candidates.clear();
    stripPosition.setValue(0);
    GroupManagersPicking::operationDataClear();
}

} // namespace app
