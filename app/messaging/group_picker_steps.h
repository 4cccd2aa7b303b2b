#pragma once

#include "app/service/records/chat_message.h"
#include "app/service/records/contact_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace app {

class BaseController;
class MessageManagementService;

// What the friend picker and the desktop member picker do to the real-time channels when they create a
// group, add members to one or remove members from one: the group channels the contact store knows and the
// control messages and notices of those jobs, each published through the send path without waiting, in the
// order the calls are made. A message for an empty channel is not sent.
namespace GroupPickerSteps {

// The members named by a notice, in the order chosen: names, avatars and user ids.
struct MemberTexts {
    QStringList nickNames;
    QStringList avatars;
    QStringList userIds;
};

// A member's name in a group's messages: the remark when set and not empty, else the nickname, else empty.
[[nodiscard]] QString displayName(const FriendList& contact);
// The texts of the members in list order: their display names (else their nicknames), avatars and user
// ids, each empty where missing.
[[nodiscard]] MemberTexts memberTexts(const QList<FriendList>& members, bool displayNames);

// The user ids of the people picked, in order; 0 for one without.
[[nodiscard]] QList<qint64> userIdsOf(const QList<FriendList>& picked);
// Asks for the group's first member page through owner's request runner: the cached copy, then the
// server's reply, each handed to deliver while owner lives; a failure shows owner's error toast.
void loadFirstMemberPage(BaseController& owner, const QString& userId, const QString& groupId, int pageSize,
                         std::function<void(const GroupMembersModel&)> deliver);
// The same for one query type (3 the administrators, 2 the ordinary members, 0 everybody), with the
// loading state when showLoad; deliver learns whether the page is the cached copy.
void loadMemberPage(BaseController& owner, const QString& userId, const QString& groupId, int pageSize,
                    std::optional<qint64> queryType, bool showLoad,
                    std::function<void(const GroupMembersModel&, bool cached)> deliver);

// Publishes message on channel through the send path without waiting; what names the job in a failure.
void startPublishing(const QString& channel, MessageMap message, const QString& what);

// The channel of a group the contact store holds; empty when it holds none.
[[nodiscard]] QString groupChannelOf(MessageManagementService& store, qint64 groupId);

// "createGroup" to one own channel of a member (or of the creator).
void sendCreateGroup(const QString& toChannel, qint64 groupId, const QString& ownUuid, int device,
                     const QString& ownChannel, const MemberTexts& members);
// The desktop member picker's "createGroup": the creator's nickname too, the names as an array.
void sendCreateGroupNamed(const QString& toChannel, qint64 groupId, const QString& ownUuid, int device,
                          const QString& nickName, const QString& ownChannel, const MemberTexts& members);
// "joinGroup" to an added friend's own channel: the desktop form with the device, the friend picker's with
// the adder's own channel.
void sendJoinGroup(const QString& toChannel, qint64 groupId, const QString& ownUuid, int device);
void sendJoinGroupWithChannel(const QString& toChannel, qint64 groupId, const QString& ownUuid,
                              const QString& ownChannel);
// "joinMembers" on the group's channel.
void sendJoinMembers(const QString& groupChannel, const QString& groupId, const QString& ownUuid, int device,
                     const QString& nickName, const MemberTexts& members);
// "createMembers" on the new group's channel.
void sendCreateMembers(const QString& groupChannel, const QString& ownUuid, int device,
                       const QString& nickName, const MemberTexts& members);
// "removeMembers" on the group's channel.
void sendRemoveMembers(const QString& groupChannel, const QString& groupId, const QString& ownUuid,
                       int device, const QString& nickName, const MemberTexts& members);
// "removeGroup" to a removed member's own channel.
void sendRemoveGroup(const QString& toChannel, qint64 groupId, const QString& ownUuid,
                     const QString& ownChannel);
// The desktop member picker's "removeGroup", with the device.
void sendRemoveGroupWithDevice(const QString& toChannel, qint64 groupId, const QString& ownUuid, int device);

} // namespace GroupPickerSteps

} // namespace app
