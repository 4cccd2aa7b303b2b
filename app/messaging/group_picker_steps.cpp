#include "app/messaging/group_picker_steps.h"

#include "app/core/file_utils.h"
#include "app/messaging/control_messages.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/http/repository_impl.h"
#include "app/ui_kit/base_controller.h"
#include "framework/task.h"

#include <QPointer>

namespace app::GroupPickerSteps {

namespace {

QCoro::Task<> publishOn(QString channel, MessageMap message) {
    SendPathLink* sender = messagingParts().sender;
    if (!sender) {
        FileUtils::writeToLogFile(QStringLiteral("no send path for ") + channel);
        co_return;
    }
    auto sending = sender->sendControlMessage(std::move(channel), std::move(message));
    co_await sending;
}

} // namespace

void startPublishing(const QString& channel, MessageMap message, const QString& what) {
    if (channel.isEmpty()) {
        return;
    }
    framework::startTask(publishOn(channel, std::move(message)), what);
}

QString displayName(const FriendList& contact) {
    if (contact.friendRemark && !contact.friendRemark->isEmpty()) {
        return *contact.friendRemark;
    }
    return contact.nickName.value_or(QString());
}

MemberTexts memberTexts(const QList<FriendList>& members, bool displayNames) {
    MemberTexts texts;
    for (const FriendList& member : members) {
        texts.nickNames.append(displayNames ? displayName(member) : member.nickName.value_or(QString()));
        texts.avatars.append(member.avatar.value_or(QString()));
        texts.userIds.append(member.userId ? QString::number(*member.userId) : QString());
    }
    return texts;
}

QList<qint64> userIdsOf(const QList<FriendList>& picked) {
    QList<qint64> ids;
    for (const FriendList& one : picked) {
        ids.append(one.userId.value_or(0));
    }
    return ids;
}

void loadFirstMemberPage(BaseController& owner, const QString& userId, const QString& groupId, int pageSize,
                         std::function<void(const GroupMembersModel&)> deliver) {
    loadMemberPage(owner, userId, groupId, pageSize, std::nullopt, false,
                   [deliver](const GroupMembersModel& page, bool) { deliver(page); });
}

void loadMemberPage(BaseController& owner, const QString& userId, const QString& groupId, int pageSize,
                    std::optional<qint64> queryType, bool showLoad,
                    std::function<void(const GroupMembersModel&, bool cached)> deliver) {
    QPointer<BaseController> alive(&owner);
    const auto handOver = [alive, deliver](const GroupMembersModel& page, bool cached) {
        if (alive && deliver) {
            deliver(page, cached);
        }
    };
    RepositoryImpl::GroupMemberQuery query;
    query.pageNum = 0;
    query.pageSize = pageSize;
    query.queryType = queryType;
    query.cacheCallback = [handOver](const RepositoryImpl::Json& cached) {
        if (cached.is_object() && cached.contains("data")) {
            handOver(GroupMembersModel::fromJson(cached["data"]), true);
        }
    };
    auto request = owner.repository().getGroupMember(userId, groupId, std::move(query));
    BaseController::CallOptions<GroupMembersModel> options;
    options.showLoad = showLoad;
    framework::startTask(
        [](QCoro::Task<std::optional<GroupMembersModel>> loading) -> QCoro::Task<> {
            co_await std::move(loading);
        }(owner.callDataService<GroupMembersModel>(
            std::move(request), [handOver](const GroupMembersModel& page) { handOver(page, false); },
            std::move(options))),
        QStringLiteral("group members"));
}

QString groupChannelOf(MessageManagementService& store, qint64 groupId) {
    const std::optional<GroupModel> group = store.contacts().groups.getByKey(groupId);
    return group ? group->groupChannelName.value_or(QString()) : QString();
}

void sendCreateGroup(const QString& toChannel, qint64 groupId, const QString& ownUuid, int device,
                     const QString& ownChannel, const MemberTexts& members) {
    startPublishing(toChannel,
                    ControlMessages::createGroup(groupId, ownUuid, device, ownChannel, members.nickNames,
                                                 members.avatars, members.userIds),
                    QStringLiteral("createGroup"));
}

void sendCreateGroupNamed(const QString& toChannel, qint64 groupId, const QString& ownUuid, int device,
                          const QString& nickName, const QString& ownChannel, const MemberTexts& members) {
    startPublishing(toChannel,
                    ControlMessages::createGroupNamed(groupId, ownUuid, device, nickName, ownChannel,
                                                      members.nickNames, members.avatars, members.userIds),
                    QStringLiteral("createGroup"));
}

void sendJoinGroup(const QString& toChannel, qint64 groupId, const QString& ownUuid, int device) {
    startPublishing(toChannel, ControlMessages::joinGroup(groupId, ownUuid, device), QStringLiteral("joinGroup"));
}

void sendJoinGroupWithChannel(const QString& toChannel, qint64 groupId, const QString& ownUuid,
                              const QString& ownChannel) {
    startPublishing(toChannel, ControlMessages::joinGroupWithChannel(groupId, ownUuid, ownChannel),
                    QStringLiteral("joinGroup"));
}

void sendJoinMembers(const QString& groupChannel, const QString& groupId, const QString& ownUuid, int device,
                     const QString& nickName, const MemberTexts& members) {
    startPublishing(groupChannel,
                    ControlMessages::memberNotice(ControlMessages::Command::joinMembers, groupId, ownUuid, device,
                                                  nickName, members.nickNames, members.avatars, members.userIds),
                    QStringLiteral("joinMembers"));
}

void sendCreateMembers(const QString& groupChannel, const QString& ownUuid, int device,
                       const QString& nickName, const MemberTexts& members) {
    startPublishing(groupChannel,
                    ControlMessages::createMembers(ownUuid, device, nickName, members.nickNames,
                                                   members.avatars, members.userIds),
                    QStringLiteral("createMembers"));
}

void sendRemoveMembers(const QString& groupChannel, const QString& groupId, const QString& ownUuid,
                       int device, const QString& nickName, const MemberTexts& members) {
    startPublishing(groupChannel,
                    ControlMessages::memberNotice(ControlMessages::Command::removeMembers, groupId, ownUuid,
                                                  device, nickName, members.nickNames, members.avatars,
                                                  members.userIds),
                    QStringLiteral("removeMembers"));
}

void sendRemoveGroup(const QString& toChannel, qint64 groupId, const QString& ownUuid,
                     const QString& ownChannel) {
    startPublishing(toChannel, ControlMessages::removeGroup(groupId, ownUuid, ownChannel),
                    QStringLiteral("removeGroup"));
}

void sendRemoveGroupWithDevice(const QString& toChannel, qint64 groupId, const QString& ownUuid, int device) {
    startPublishing(toChannel, ControlMessages::removeGroupWithDevice(groupId, ownUuid, device),
                    QStringLiteral("removeGroup"));
}

} // namespace app::GroupPickerSteps
