#include "app/groups/group_members_controller.h"

namespace app {

void GroupMembersController::deleteMember(const FriendList& contact) {
    selectedMembers.update([&contact](QList<FriendList>& picked) {
        picked.removeIf([&contact](const FriendList& one) { return one.userUUid == contact.userUUid; });
    });
}

} // namespace app
