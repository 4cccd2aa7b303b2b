#pragma once

#include "app/service/records/contact_records.h"

#include <QString>
#include <QStringList>

namespace app {

// What the desktop group panel's member grid hands to its own callbacks (never through the event bus).

// The member picker's two modes of the panel: adding people to the group, removing members from it.
enum class GroupMembersMode { addFriendToGroup, deleteGroupNumber };

// Opens the member picker: its mode, the uuids of the loaded members in list order, the group id.
struct ShowGroupMembersViewEvent {
    GroupMembersMode mode = GroupMembersMode::addFriendToGroup;
    QStringList uuids;
    QString groupId;
};

// Opens the member card: the member's contact record and his member record.
struct ShowPCUserInfoWidgetEvent {
    FriendList user;
    Members member;
};

} // namespace app
