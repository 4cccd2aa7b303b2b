#pragma once

#include <QString>
#include <QStringList>

namespace app {

class MessageManagementService;

// What the friend picker does to the conversations and the real-time channels when it creates a group or
// removes members from one: the group channels the contact store knows and the control messages and notices
// of those two jobs, published through the send path without waiting.
namespace GroupPickerSteps {

// The members named by a notice, in the order chosen: names, avatars and user ids.
struct MemberTexts {
    QStringList nickNames;
    QStringList avatars;
    QStringList userIds;
};

// The channel of a group the contact store holds; empty when it holds none.
[[nodiscard]] QString groupChannelOf(MessageManagementService& store, qint64 groupId);

// "createGroup" to one own channel of a member (or of the creator).
void sendCreateGroup(const QString& toChannel, qint64 groupId, const QString& ownUuid, int device,
                     const QString& ownChannel, const MemberTexts& members);
// "createMembers" on the new group's channel.
void sendCreateMembers(const QString& groupChannel, const QString& ownUuid, int device,
                       const QString& nickName, const MemberTexts& members);
// "removeMembers" on the group's channel.
void sendRemoveMembers(const QString& groupChannel, const QString& groupId, const QString& ownUuid,
                       int device, const QString& nickName, const MemberTexts& members);
// "removeGroup" to a removed member's own channel.
void sendRemoveGroup(const QString& toChannel, qint64 groupId, const QString& ownUuid,
                     const QString& ownChannel);

} // namespace GroupPickerSteps

} // namespace app
