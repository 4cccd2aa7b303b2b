#pragma once

#include "app/service/records/contact_records.h"

#include <QString>
#include <QStringList>

namespace app {

// What the desktop group panel's member grid hands to its own callbacks (never through the event bus).

// The desktop member picker's modes: the panel's two (adding people to the group, removing members from it)
// and the conversation list's group creation; none until the picker is set up.
enum class GroupMembersMode { none, createGroup, addFriendToGroup, deleteGroupNumber };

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
