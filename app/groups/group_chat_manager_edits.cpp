// The group settings' edits of the group's profile: the name and description pages it opens and what their
// saved texts change, and the avatar's pick, photo and upload.
#include "app/groups/group_chat_manager_controller.h"

#include "app/conversation/chat_new_controller.h"
#include "app/core/im_event_bus.h"
#include "app/core/console_log.h"
#include "app/core/translation_service.h"
#include "app/core/user_notices.h"
#include "app/groups/group_profile_edits.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/files/camera_util.h"
#include "app/service/files/file_manager.h"
#include "app/service/http/repository_impl.h"
#include "app/ui_kit/dialogs.h"
#include "framework/task.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

namespace app {

namespace {

// Takes the text only when it parses as a whole 64-bit number: "1024" gives 1024, while an empty
// text or "12a" gives 0. The parse flag decides, so no partial number gets through.
qint64 editsUserIdNumber(const QString& text) {
    bool parsed = false;
    const qint64 id = text.toLongLong(&parsed);
    return parsed ? id : 0;
}

// Blocks in the system's file dialog until the user is done. A cancelled dialog returns an empty
// path, which becomes an empty optional, so the caller has a single "nothing picked" case.
std::optional<QString> pickGroupAvatarImage() {
    const QString path = QFileDialog::getOpenFileName(nullptr, QString(), QString(),
                                                      QStringLiteral("image (*.jpg *.jpeg *.gif *.bmp *.png *.heic)"));
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

} // namespace

// The page hands its text back through GroupEditResults, keyed by the route, and not through this
// call. The record goes along as the page's argument, or an empty QVariant while no record is
// loaded.
void GroupChatManagerController::jumpToModifyName() {
    if (!isManager()) {
        // The alert's one button closes it.
        showCustomAlertDialog(text("chat_know"), text("group_chat_only_owner_edit_group_name"));
        return;
    }
    const QString route = QString::fromLatin1(GroupModifyNameController::kRoute);
    // Cleared before the page opens, so that leaving it without saving cannot pick up a text
    // stored under this route by an earlier visit.
    GroupEditResults::clear(route);
    QPointer<GroupChatManagerController> self(this);
    // Runs once the page has left the stack, by which time this controller may be gone; the
    // guarded pointer then drops the saved text.
    open(route, groupModel ? QVariant::fromValue(*groupModel) : QVariant(), {}, [self, route] {
        const std::optional<QString> saved = GroupEditResults::take(route);
        if (self && saved) {
            self->applyModifiedName(*saved);
        }
    });
}

// Works like the rename, with its own route as the result key, but a member without the rights
// gets no alert and the tap does nothing.
void GroupChatManagerController::jumpToGroupDescription() {
    if (!isManager()) {
        return;
    }
    const QString route = QString::fromLatin1(GroupModifyDescriptionController::kRoute);
    GroupEditResults::clear(route);
    QPointer<GroupChatManagerController> self(this);
    open(route, groupModel ? QVariant::fromValue(*groupModel) : QVariant(), {}, [self, route] {
        const std::optional<QString> saved = GroupEditResults::take(route);
        if (self && saved) {
            self->applyModifiedDescription(*saved);
        }
    });
}

void GroupChatManagerController::openGroupSettingPage() {
    open(QStringLiteral("/groupSettingPage"), {}, {}, {});
}

// The new name comes from the argument and not from the record, so the notice is right even when
// no record is loaded. The sender's nickname, uuid and group id are read from this controller at
// the time of the call.
MessageMap GroupChatManagerController::groupNameModifyNotice(const QString& name) const {
    MessageMap notice = MessageMap::object();
    notice["mType"] = "notification";
    notice["text"] = "groupNameModify";
    notice["groupId"] = groupId.toStdString();
    notice["nickName"] = nickName.toStdString();
    notice["device"] = kDeviceCode;
    notice["uuid"] = uuid.toStdString();
    notice["groupName"] = name.toStdString();
    return notice;
}

// Changes only the local record and tells the members; no request to the server is made here. With
// no channel or no sender the rename still shows locally and just the notice is left out.
void GroupChatManagerController::applyModifiedName(const QString& name) {
    if (groupModel) {
        groupModel->chatGroupName = name;
    }
    // The record is a plain optional that notifies nobody, so the counter is raised after the
    // change, for example from 0 to 1, to make its observers read the record again.
    groupVersion.setValue(groupVersion.value() + 1);
    // The notice goes to the group itself, whichever conversation is open.
    const QString channel = groupChannel();
    SendPathLink* sender = messagingParts().sender;
    if (channel.isEmpty() || !sender) {
        return;
    }
    framework::startTask(sender->sendControlMessage(channel, groupNameModifyNotice(name)),
                         QStringLiteral("groupNameModify"));
}

// Unlike a rename, a new description sends no notice to the group; it changes the loaded record
// and raises the version counter.
void GroupChatManagerController::applyModifiedDescription(const QString& description) {
    if (groupModel) {
        groupModel->description = description;
    }
    groupVersion.setValue(groupVersion.value() + 1);
}

// Uses the injected picker when there is one, otherwise the file dialog. The upload keeps the
// file's own name: a path ending in "photos/cat.png" is sent as "cat.png".
QCoro::Task<> GroupChatManagerController::chooseAvatar() {
    const std::optional<QString> picked = pickImage ? pickImage() : pickGroupAvatarImage();
    if (!picked || picked->isEmpty()) {
        co_return;
    }
    // Shows the local file as a preview while the upload runs; uploadAvatar later replaces it with
    // the uploaded address or empties it on failure.
    avatarPath.setValue(*picked);
    co_await uploadAvatar(*picked, QFileInfo(*picked).fileName());
}

// Taking the photo suspends, so the controller is checked again before use. No local preview is
// set here: the header changes only when uploadAvatar has a result, and the file goes up under the
// fixed name "temp".
QCoro::Task<> GroupChatManagerController::camera() {
    QPointer<GroupChatManagerController> self(this);
    std::optional<QString> photo;
    if (takePicture) {
        auto taking = takePicture();
        photo = co_await std::move(taking);
    } else {
        auto taking = CameraUtil::goTakePictures();
        photo = co_await std::move(taking);
    }
    if (!self || !photo || photo->isEmpty()) {
        co_return;
    }
    co_await self->uploadAvatar(*photo, QStringLiteral("temp"));
}

// Two steps that both have to succeed: the file is uploaded for an address, then that address is
// saved in the group's record on the server. Path and name are taken by value because they must
// outlive the caller's strings while the coroutine is suspended.
QCoro::Task<> GroupChatManagerController::uploadAvatar(QString path, QString fileName) {
    QPointer<GroupChatManagerController> self(this);
    const QString channelName = groupModel ? groupModel->chatGroupName.value_or(QString()) : QString();
    // Begins as the error value, so an upload that throws is logged and then goes on to the
    // address check below with that value.
    UpFileData uploaded = UpFileData::error();
    try {
        FileManager& files = fileManager ? *fileManager : FileManager::instance();
        auto sending = files.uploadFile(userId, channelName, path, 1, fileName, false);
        uploaded = co_await std::move(sending);
    } catch (const std::exception& failure) {
        LogUtil::e(QStringLiteral("group avatar upload: ") + QString::fromUtf8(failure.what()));
    }
    if (!self) {
        co_return;
    }
    UserNotices::dismiss();
    // The address is the measure of success: a reply without one counts as a failed upload, and
    // the group is not touched.
    const QString address = uploaded.smfileUrl.value_or(QString());
    if (address.isEmpty()) {
        // Nothing changed on the server: the header goes back to the group's own avatar.
        self->avatarPath.setValue(QString());
        UserNotices::toastTextCenter(text("update_fail"));
        co_return;
    }
    self->avatarPath.setValue(address);
    records::Json body = records::Json::object();
    body["userId"] = editsUserIdNumber(self->userId);
    // Without a loaded record or its id the field is sent as JSON null, not left out.
    body["groupId"] = self->groupModel && self->groupModel->id ? records::Json(*self->groupModel->id) : records::Json();
    body["groupAvatar"] = address.toStdString();
    auto call = self->callDataService<ApiResponse>(self->repository().modifyGroupInfo(std::move(body)), {});
    const std::optional<ApiResponse> saved = co_await std::move(call);
    if (!self) {
        co_return;
    }
    if (!saved) {
        // Refused: the group keeps its avatar, and so does the header.
        self->avatarPath.setValue(QString());
        co_return;
    }
    UserNotices::toastTextCenter(text("update_success"));
    // The group's own conversation, whichever one is open.
    const QString channel = self->groupChannel();
    // The stored conversation and the open chat's own message body are updated separately, so the
    // new avatar reaches the list entry even when another conversation is open.
    if (!channel.isEmpty()) {
        if (const MessageBodyPtr conversation = MessageManagementService::instance().conversationOf(channel)) {
            conversation->avatar = address;
        }
        if (ChatNewController* chat = self->openGroupChat()) {
            chat->messageBody->avatar = address;
        }
    }
    // Fired last, after the conversation has its new avatar, so that listeners that read it on
    // this event find the new address. It also goes out when the group has no channel.
    IMEventBus::instance().fire(ChatListEvent{});
}

} // namespace app
