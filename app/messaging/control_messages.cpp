#include "app/messaging/control_messages.h"

namespace app::ControlMessages {

namespace {

std::string s(const QString& text) {
    return text.toStdString();
}

MessageMap command(const char* kind, Command which) {
    MessageMap map = MessageMap::object();
    map["mType"] = kind;
    map["text"] = s(wordOf(which));
    return map;
}

MessageMap extension(Command which) {
    return command("extension", which);
}

MessageMap notice(Command which) {
    return command("notification", which);
}

std::string joined(const QStringList& items) {
    return s(items.join(QLatin1Char(',')));
}

} // namespace

const std::vector<Entry>& table() {
    static const std::vector<Entry> entries = {
        {Command::deleteOnly, "delete_only", Sender::namedUser},
        {Command::deleteBurning, "delete_burning", Sender::namedUser},
        {Command::deleteAll, "delete_all", Sender::namedUser},
        {Command::singleLogin, "single_login", Sender::ownUser},
        {Command::applyFriend, "applyFriend", Sender::anyone},
        {Command::agreeApply, "agreeApply", Sender::namedUser},
        {Command::addTempFriend, "addTempFriend", Sender::namedUser},
        {Command::pcOrPhoneAgree, "PcOrPhoneAgree", Sender::ownUser},
        {Command::suspendAccount, "suspendAccount", Sender::server},
        {Command::deleteFriend, "delete_friend", Sender::friendOrOwnUser},
        {Command::inputStatus, "input_status", Sender::namedUser},
        {Command::pcAuthorizationRequest, "PCAuthorizationRequest", Sender::anyone},
        {Command::pcRequestCancelLogin, "PCRequestCancelLogin", Sender::ownUser},
        {Command::pcAlreadyLogin, "pc_already_login", Sender::ownUser},
        {Command::pcLive, "PCLive", Sender::anyone},
        {Command::mobileCheckPCLive, "mobileCheckPCLive", Sender::ownUser},
        {Command::exitLogin, "ExitLogin", Sender::ownUser},
        {Command::read, "read", Sender::namedUser},
        {Command::createGroup, "createGroup", Sender::anyone},
        {Command::joinGroup, "joinGroup", Sender::anyone},
        {Command::removeGroup, "removeGroup", Sender::anyone},
        {Command::modifyTop, "modifyTop", Sender::anyone},
        {Command::addToBlacklist, "addToBlacklist", Sender::namedUser},
        {Command::removeFromBlacklist, "removeFromBlacklist", Sender::namedUser},
        {Command::topMessageChange, "topMessageChange", Sender::ownUser},
        {Command::exit, "exit", Sender::ownUser},
        {Command::changeGroupVoice, "changeGroupVoice", Sender::ownUser},
        {Command::changeFriendVoice, "changeFriendVoice", Sender::ownUser},
        {Command::joinMembers, "joinMembers", Sender::namedUser},
        {Command::removeMembers, "removeMembers", Sender::namedUser},
        {Command::initiativeDeleteGroup, "initiativeDeleteGroup", Sender::namedUser},
        {Command::groupNameModify, "groupNameModify", Sender::namedUser},
        {Command::addGroupManagers, "addGroupManagers", Sender::namedUser},
        {Command::removeGroupManagers, "removeGroupManagers", Sender::namedUser},
        {Command::editMark, "edit_mark", Sender::ownUser},
        {Command::updataUserData, "updataUserData", Sender::ownUser},
    };
    return entries;
}

std::optional<Entry> entryOf(const QString& word) {
    for (const Entry& entry : table()) {
        if (word == QLatin1String(entry.word)) {
            return entry;
        }
    }
    return std::nullopt;
}

QString wordOf(Command which) {
    for (const Entry& entry : table()) {
        if (entry.command == which) {
            return QString::fromLatin1(entry.word);
        }
    }
    return {};
}

MessageMap singleLogin(const QString& token, const QString& deviceId) {
    MessageMap map = extension(Command::singleLogin);
    map["token"] = s(token);
    map["device"] = "window";
    map["deviceId"] = s(deviceId);
    return map;
}

MessageMap applyFriend(const QString& userChannel) {
    MessageMap map = extension(Command::applyFriend);
    map["userChannel"] = s(userChannel);
    return map;
}

MessageMap agreeApply(const QString& ownUuid, const QString& ownNickName, const QString& friendName) {
    MessageMap map = extension(Command::agreeApply);
    map["uuid"] = s(ownUuid);
    map["nickName"] = s(ownNickName);
    map["fName"] = s(friendName);
    return map;
}

MessageMap agreeApplyNotice(const QString& ownUuid, const QString& ownNickName, const QString& friendName) {
    MessageMap map = notice(Command::agreeApply);
    map["uuid"] = s(ownUuid);
    map["nickName"] = s(ownNickName);
    map["groupName"] = s(friendName);
    return map;
}

MessageMap addTempFriend(const QString& userChannel, int device, const QString& ownUuid,
                         const QString& toUuid) {
    MessageMap map = extension(Command::addTempFriend);
    map["userChannel"] = s(userChannel);
    map["device"] = device;
    map["uuid"] = s(ownUuid);
    map["toUuid"] = s(toUuid);
    return map;
}

MessageMap pcOrPhoneAgree(int device, const std::optional<QString>& applicantUuid,
                          const QString& applicantName) {
    MessageMap map = extension(Command::pcOrPhoneAgree);
    if (applicantUuid) {
        map["uuid"] = s(*applicantUuid);
        map["nickName"] = s(applicantName);
        map["status"] = 1;
    }
    map["device"] = device;
    return map;
}

MessageMap deleteFriendToFriend(const QString& friendUserId, const QString& ownUserId, int device,
                                const QString& sendChannel) {
    MessageMap map = extension(Command::deleteFriend);
    map["userId"] = s(friendUserId);
    map["myUserId"] = s(ownUserId);
    map["device"] = device;
    map["sendChannel"] = s(sendChannel);
    return map;
}

MessageMap deleteFriendToOwnClients(const QString& friendUserId, int device, const QString& sendChannel) {
    MessageMap map = extension(Command::deleteFriend);
    map["myUserId"] = s(friendUserId);
    map["device"] = device;
    map["sendChannel"] = s(sendChannel);
    return map;
}

MessageMap inputStatus(bool typing, const QString& ownUuid, const QString& sendChannel) {
    MessageMap map = extension(Command::inputStatus);
    map["status"] = typing ? "start" : "end";
    map["uuid"] = s(ownUuid);
    map["sendChannel"] = s(sendChannel);
    return map;
}

MessageMap pcAuthorizationRequest(const QString& channel, const QString& ownUuid, const QString& userId) {
    MessageMap map = extension(Command::pcAuthorizationRequest);
    map["channel"] = s(channel);
    map["uuid"] = s(ownUuid);
    map["device"] = "app";
    map["userId"] = s(userId);
    return map;
}

MessageMap pcRequestCancelLogin() {
    return extension(Command::pcRequestCancelLogin);
}

MessageMap pcAlreadyLogin() {
    return extension(Command::pcAlreadyLogin);
}

MessageMap pcLive() {
    MessageMap map = extension(Command::pcLive);
    map["device"] = "pc";
    return map;
}

MessageMap mobileCheckPCLive() {
    MessageMap map = extension(Command::mobileCheckPCLive);
    map["device"] = "mobile";
    return map;
}

MessageMap exitLogin(const QString& ownUuid) {
    MessageMap map = extension(Command::exitLogin);
    map["device"] = "PC";
    map["uuid"] = s(ownUuid);
    return map;
}

MessageMap groupMembership(Command which, qint64 groupId, const QString& ownUuid, int device,
                           const QString& userChannel) {
    MessageMap map = extension(which);
    map["groupId"] = groupId;
    map["uuid"] = s(ownUuid);
    map["device"] = device;
    map["userChannel"] = s(userChannel);
    return map;
}

MessageMap createGroup(qint64 groupId, const QString& ownUuid, int device, const QString& userChannel,
                       const QStringList& nickNames, const QStringList& avatars, const QStringList& userIds) {
    MessageMap map = groupMembership(Command::createGroup, groupId, ownUuid, device, userChannel);
    map["nikeNames"] = joined(nickNames);
    map["avatars"] = joined(avatars);
    map["userIds"] = joined(userIds);
    return map;
}

MessageMap createMembers(const QString& ownUuid, int device, const QString& nickName, const QStringList& nickNames,
                         const QStringList& avatars, const QStringList& userIds) {
    // A notice only: no client acts on it, so it is not in the command table.
    MessageMap map = MessageMap::object();
    map["mType"] = "notification";
    map["text"] = "createMembers";
    map["groupId"] = nullptr;
    map["uuid"] = s(ownUuid);
    map["device"] = device;
    map["nickName"] = s(nickName);
    map["nikeNames"] = joined(nickNames);
    map["avatars"] = joined(avatars);
    map["userIds"] = joined(userIds);
    return map;
}

MessageMap createGroupNamed(qint64 groupId, const QString& ownUuid, int device, const QString& nickName,
                            const QString& userChannel, const QStringList& nickNames, const QStringList& avatars,
                            const QStringList& userIds) {
    MessageMap map = extension(Command::createGroup);
    map["groupId"] = groupId;
    map["uuid"] = s(ownUuid);
    map["device"] = device;
    map["nickName"] = s(nickName);
    map["userChannel"] = s(userChannel);
    MessageMap names = MessageMap::array();
    for (const QString& name : nickNames) {
        names.push_back(s(name));
    }
    map["nikeNames"] = std::move(names);
    map["avatars"] = joined(avatars);
    map["userIds"] = joined(userIds);
    return map;
}

MessageMap joinGroup(qint64 groupId, const QString& ownUuid, int device) {
    MessageMap map = extension(Command::joinGroup);
    map["groupId"] = groupId;
    map["uuid"] = s(ownUuid);
    map["device"] = device;
    return map;
}

MessageMap joinGroupWithChannel(qint64 groupId, const QString& ownUuid, const QString& userChannel) {
    MessageMap map = extension(Command::joinGroup);
    map["groupId"] = groupId;
    map["uuid"] = s(ownUuid);
    map["userChannel"] = s(userChannel);
    return map;
}

MessageMap removeGroupWithDevice(qint64 groupId, const QString& ownUuid, int device) {
    MessageMap map = MessageMap::object();
    map["text"] = s(wordOf(Command::removeGroup));
    map["groupId"] = groupId;
    map["uuid"] = s(ownUuid);
    map["device"] = device;
    map["mType"] = "extension";
    return map;
}

MessageMap removeGroup(qint64 groupId, const QString& ownUuid, const QString& userChannel) {
    MessageMap map = extension(Command::removeGroup);
    map["groupId"] = groupId;
    map["uuid"] = s(ownUuid);
    map["userChannel"] = s(userChannel);
    return map;
}

MessageMap blacklist(bool add, const QString& ownUuid) {
    MessageMap map = extension(add ? Command::addToBlacklist : Command::removeFromBlacklist);
    map["uuid"] = s(ownUuid);
    return map;
}

MessageMap topMessageChange(const QString& channel, bool pin, int device) {
    MessageMap map = extension(Command::topMessageChange);
    map["channel"] = s(channel);
    map["doType"] = pin ? 1 : 2;
    map["device"] = device;
    return map;
}

MessageMap exit(const QString& startStamp) {
    MessageMap map = extension(Command::exit);
    map["value"] = s(startStamp);
    return map;
}

MessageMap changeGroupVoice(int device, bool on, qint64 groupId) {
    MessageMap map = extension(Command::changeGroupVoice);
    map["device"] = device;
    map["value"] = on;
    map["groupId"] = groupId;
    return map;
}

MessageMap changeFriendVoice(int device, bool on, qint64 friendUserId) {
    MessageMap map = extension(Command::changeFriendVoice);
    map["device"] = device;
    map["value"] = on;
    map["friendUserId"] = friendUserId;
    return map;
}

MessageMap memberNotice(Command which, const QString& groupId, const QString& ownUuid, int device,
                        const QString& nickName, const QStringList& nickNames, const QStringList& avatars,
                        const QStringList& userIds) {
    MessageMap map = notice(which);
    map["groupId"] = s(groupId);
    map["uuid"] = s(ownUuid);
    map["device"] = device;
    map["nickName"] = s(nickName);
    map["nikeNames"] = joined(nickNames);
    map["avatars"] = joined(avatars);
    map["userIds"] = joined(userIds);
    return map;
}

MessageMap groupManagersNotice(bool add, const QString& groupId, const QString& ownUuid, const QString& nickName,
                               int device, const QStringList& nickNames, const QStringList& avatars,
                               const QStringList& userIds) {
    MessageMap map = notice(add ? Command::addGroupManagers : Command::removeGroupManagers);
    map["groupId"] = s(groupId);
    map["uuid"] = s(ownUuid);
    map["nickName"] = s(nickName);
    map["device"] = device;
    map["nikeNames"] = joined(nickNames);
    map["avatars"] = joined(avatars);
    map["userIds"] = joined(userIds);
    return map;
}

MessageMap changeGroupVoiceDeviceFirst(int device, bool on, qint64 groupId) {
    MessageMap map = MessageMap::object();
    map["mType"] = "extension";
    map["device"] = device;
    map["text"] = s(wordOf(Command::changeGroupVoice));
    map["value"] = on;
    map["groupId"] = groupId;
    return map;
}

MessageMap initiativeDeleteGroup(bool asNotice, const QString& groupId, bool isCreator,
                                 const QString& nickName, const QString& ownUuid, const QString& ownUserId,
                                 int device) {
    MessageMap map =
        asNotice ? notice(Command::initiativeDeleteGroup) : extension(Command::initiativeDeleteGroup);
    map["groupId"] = s(groupId);
    map["isCreator"] = isCreator;
    map["nickName"] = s(nickName);
    map["uuid"] = s(ownUuid);
    map["userId"] = s(ownUserId);
    map["device"] = device;
    return map;
}

MessageMap groupNameModify(const QString& groupId, const QString& nickName, const QString& ownUuid,
                           int device, const QString& groupName) {
    MessageMap map = notice(Command::groupNameModify);
    map["groupId"] = s(groupId);
    map["nickName"] = s(nickName);
    map["uuid"] = s(ownUuid);
    map["device"] = device;
    map["groupName"] = s(groupName);
    return map;
}

MessageMap editMark(const QString& remark, const QString& friendUuid) {
    MessageMap map = extension(Command::editMark);
    map["value"] = s(remark);
    map["friendUserId"] = s(friendUuid);
    return map;
}

MessageMap updataUserData(const QString& ownUuid, const QString& nickName) {
    MessageMap map = extension(Command::updataUserData);
    map["uuid"] = s(ownUuid);
    map["nickName"] = s(nickName);
    return map;
}

MessageMap appScanFinish(const QString& appChannel, const QString& avatar) {
    MessageMap map = MessageMap::object();
    map["mType"] = "extension";
    map["text"] = "appScanFinish";
    map["appChannel"] = s(appChannel);
    map["avatar"] = s(avatar);
    return map;
}

MessageMap initFollow(const QString& ownUuid, const QString& ownChannel) {
    MessageMap map = MessageMap::object();
    map["mType"] = "service";
    // The service's own spelling of the key; the service bodies read "service_type" as well.
    map["serviceType"] = "text";
    map["text"] = "/init_follow";
    map["uuid"] = s(ownUuid);
    map["channel"] = s(ownChannel);
    return map;
}

} // namespace app::ControlMessages
