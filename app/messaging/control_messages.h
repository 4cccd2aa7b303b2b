#pragma once

#include "app/service/records/chat_message.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The control messages of the real-time channels: the one table of their command words, who may send
// each, and one builder per command for every sender in the client.
namespace app::ControlMessages {

// In the order in which arriving commands are tested.
enum class Command {
    deleteOnly,
    deleteBurning,
    deleteAll,
    singleLogin,
    applyFriend,
    agreeApply,
    addTempFriend,
    pcOrPhoneAgree,
    suspendAccount,
    deleteFriend,
    inputStatus,
    pcAuthorizationRequest,
    pcRequestCancelLogin,
    pcAlreadyLogin,
    pcLive,
    mobileCheckPCLive,
    exitLogin,
    read,
    createGroup,
    joinGroup,
    removeGroup,
    modifyTop,
    addToBlacklist,
    removeFromBlacklist,
    topMessageChange,
    exit,
    changeGroupVoice,
    changeFriendVoice,
    joinMembers,
    removeMembers,
    initiativeDeleteGroup,
    groupNameModify,
    addGroupManagers,
    removeGroupManagers,
    editMark,
    updataUserData,
};

// Who may make a command act. Anyone who holds the publish key can publish on any channel, so each
// arriving command is held against the publisher the service names.
enum class Sender {
    // Any publisher: the command only informs (or is answered from the server).
    anyone,
    // The user's own clients: commands on the own channel and on the installation's channel.
    ownUser,
    // The user named by the payload's "uuid", who on a conversation channel must also belong to it.
    namedUser,
    // "delete_friend": the user's own clients, or the friend named by "myUserId".
    friendOrOwnUser,
    // No client sends it: only the server's confirmation counts.
    server,
};

struct Entry {
    Command command;
    const char* word;
    Sender sender;
};

// The whole table, in dispatch order.
[[nodiscard]] const std::vector<Entry>& table();
// The entry of a command word; none for a word not in the table.
[[nodiscard]] std::optional<Entry> entryOf(const QString& word);
[[nodiscard]] QString wordOf(Command command);

// ---- Builders: the wire maps, keys in their order ----

[[nodiscard]] MessageMap singleLogin(const QString& token, const QString& deviceId);
[[nodiscard]] MessageMap applyFriend(const QString& userChannel);
[[nodiscard]] MessageMap agreeApply(const QString& ownUuid, const QString& ownNickName,
                                    const QString& friendName);
[[nodiscard]] MessageMap agreeApplyNotice(const QString& ownUuid, const QString& ownNickName,
                                          const QString& friendName);
[[nodiscard]] MessageMap addTempFriend(const QString& userChannel, int device, const QString& ownUuid,
                                       const QString& toUuid);
// Agreeing names the applicant; refusing carries the device alone.
[[nodiscard]] MessageMap pcOrPhoneAgree(int device,
                                        const std::optional<QString>& applicantUuid = std::nullopt,
                                        const QString& applicantName = {});
// (a) to the friend's own channel; (b) to the own channel.
[[nodiscard]] MessageMap deleteFriendToFriend(const QString& friendUserId, const QString& ownUserId,
                                              int device, const QString& sendChannel);
[[nodiscard]] MessageMap deleteFriendToOwnClients(const QString& friendUserId, int device,
                                                  const QString& sendChannel);
[[nodiscard]] MessageMap inputStatus(bool typing, const QString& ownUuid, const QString& sendChannel);
[[nodiscard]] MessageMap pcAuthorizationRequest(const QString& channel, const QString& ownUuid,
                                                const QString& userId);
[[nodiscard]] MessageMap pcRequestCancelLogin();
[[nodiscard]] MessageMap pcAlreadyLogin();
[[nodiscard]] MessageMap pcLive();
[[nodiscard]] MessageMap mobileCheckPCLive();
[[nodiscard]] MessageMap exitLogin(const QString& ownUuid);
// createGroup, joinGroup and removeGroup to each member's own channel.
[[nodiscard]] MessageMap groupMembership(Command command, qint64 groupId, const QString& ownUuid, int device,
                                         const QString& userChannel);
// "createGroup" of the group's creator, to every member's own channel and his own: the members' names,
// avatars and user ids, each joined with ",".
[[nodiscard]] MessageMap createGroup(qint64 groupId, const QString& ownUuid, int device, const QString& userChannel,
                                     const QStringList& nickNames, const QStringList& avatars,
                                     const QStringList& userIds);
// "createMembers" on a new group's channel: the invited members; its "groupId" is null.
[[nodiscard]] MessageMap createMembers(const QString& ownUuid, int device, const QString& nickName,
                                       const QStringList& nickNames, const QStringList& avatars,
                                       const QStringList& userIds);
// "createGroup" of the desktop member picker: the creator's nickname too, and the members' display names
// as an array.
[[nodiscard]] MessageMap createGroupNamed(qint64 groupId, const QString& ownUuid, int device, const QString& nickName,
                                          const QString& userChannel, const QStringList& nickNames,
                                          const QStringList& avatars, const QStringList& userIds);
// "joinGroup" to an added friend's own channel: from the desktop member picker with the device, from the
// friend picker with the adder's own channel.
[[nodiscard]] MessageMap joinGroup(qint64 groupId, const QString& ownUuid, int device);
[[nodiscard]] MessageMap joinGroupWithChannel(qint64 groupId, const QString& ownUuid, const QString& userChannel);
// "removeGroup" to a removed member's own channel: the friend picker's form with the remover's own channel,
// and the desktop member picker's, whose "mType" comes last.
[[nodiscard]] MessageMap removeGroup(qint64 groupId, const QString& ownUuid, const QString& userChannel);
[[nodiscard]] MessageMap removeGroupWithDevice(qint64 groupId, const QString& ownUuid, int device);
[[nodiscard]] MessageMap blacklist(bool add, const QString& ownUuid);
[[nodiscard]] MessageMap topMessageChange(const QString& channel, bool pin, int device);
[[nodiscard]] MessageMap exit(const QString& startStamp);
[[nodiscard]] MessageMap changeGroupVoice(int device, bool on, qint64 groupId);
[[nodiscard]] MessageMap changeFriendVoice(int device, bool on, qint64 friendUserId);
// joinMembers, removeMembers, addGroupManagers, removeGroupManagers on the group channel.
[[nodiscard]] MessageMap memberNotice(Command command, const QString& groupId, const QString& ownUuid,
                                      int device, const QString& nickName, const QStringList& nickNames,
                                      const QStringList& avatars, const QStringList& userIds);
// The newer layout's "addGroupManagers" or "removeGroupManagers": the nickname before the device.
[[nodiscard]] MessageMap groupManagersNotice(bool add, const QString& groupId, const QString& ownUuid,
                                             const QString& nickName, int device, const QStringList& nickNames,
                                             const QStringList& avatars, const QStringList& userIds);
// The newer layout's "changeGroupVoice": the device before the command word.
[[nodiscard]] MessageMap changeGroupVoiceDeviceFirst(int device, bool on, qint64 groupId);
[[nodiscard]] MessageMap initiativeDeleteGroup(bool asNotice, const QString& groupId, bool isCreator,
                                               const QString& nickName, const QString& ownUuid,
                                               const QString& ownUserId, int device);
[[nodiscard]] MessageMap groupNameModify(const QString& groupId, const QString& nickName,
                                         const QString& ownUuid, int device, const QString& groupName);
[[nodiscard]] MessageMap editMark(const QString& remark, const QString& friendUuid);
[[nodiscard]] MessageMap updataUserData(const QString& ownUuid, const QString& nickName);
// The service message that greets a service account just followed, on its conversation's channel.
[[nodiscard]] MessageMap initFollow(const QString& ownUuid, const QString& ownChannel);
// "appScanFinish" on a desktop's temporary channel: the scanning user's own channel and picture.
[[nodiscard]] MessageMap appScanFinish(const QString& appChannel, const QString& avatar);

} // namespace app::ControlMessages
