#pragma once

#include "app/service/records/contact_records.h"
#include "app/ui_kit/base_controller.h"
#include "framework/rx.h"

#include <QList>

namespace app {

// The desktop member picker's controller as far as the group panel reaches it: the contacts picked so far
// and their removal. The panel removes a registered one before it opens the picker, so each opening starts
// empty; the picker itself comes with its own page.
class GroupMembersController final : public BaseController {
    Q_OBJECT
public:
    using BaseController::BaseController;

    framework::Rx<QList<FriendList>> selectedMembers{{}};

    // Un-picks the contact (matched by uuid).
    void deleteMember(const FriendList& contact);
};

// The administrators dialog's controller as far as the group panel reaches it: registered for the group
// before the dialog opens, removed by the chat page's panel toggle with the panel's own.
class PCGroupChatManagersController final : public BaseController {
    Q_OBJECT
public:
    using BaseController::BaseController;

    QString groupId;
};

} // namespace app
