/*
 * Publishes the control messages and notices that tell members about a created group or a removal.
 * Each send function builds its message with ControlMessages and hands it to startPublishing,
 * which starts publishOn as a task of its own and returns at once. A caller therefore gets no
 * result and cannot tell from here whether a message went out. The sender is looked up when the
 * task runs, not when the message is built.
 */
#include "app/groups/group_picker_steps.h"

#include "app/core/file_utils.h"
#include "app/messaging/control_messages.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/messaging_parts.h"
#include "framework/task.h"

namespace app::GroupPickerSteps {

namespace {

// Both parameters are taken by value because the coroutine can outlive the call that started it;
// references to the caller's strings could dangle across the await.
QCoro::Task<> publishOn(QString channel, MessageMap message) {
    SendPathLink* sender = messagingParts().sender;
    if (!sender) {
        FileUtils::writeToLogFile(QStringLiteral("no send path for ") + channel);
        co_return;
    }
    auto sending = sender->sendControlMessage(std::move(channel), std::move(message));
    co_await sending;
}

// An empty channel ends here without a log line, so the result of groupChannelOf can be passed on
// unchecked. A missing sender, by contrast, is logged in publishOn.
void startPublishing(const QString& channel, MessageMap message, const QString& what) {
    if (channel.isEmpty()) {
        return;
    }
    framework::startTask(publishOn(channel, std::move(message)), what);
}

} // namespace

// Empty has two causes the caller cannot tell apart: the store holds no such group, or its record
// carries no channel name.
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

} // namespace app::GroupPickerSteps
