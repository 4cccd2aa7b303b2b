#include "app/groups/group_pc_manager_controller.h"
#include "app/groups/pc_group_chat_managers_controller.h"
#include "app/core/translation_service.h"

#include "app/conversation/chat_new_controller.h"
#include "app/core/config.h"
#include "app/core/console_log.h"
#include "app/core/user_notices.h"
#include "app/groups/group_member_grid.h"
#include "app/groups/group_members_controller.h"
#include "app/messaging/control_messages.h"
#include "app/messaging/message_controller.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/files/file_manager.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/focus_node.h"
#include "app/ui_kit/panel_slide.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QVariantAnimation>

namespace app {

namespace {

qint64 groupIdNumber(const QString& text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : 0;
}

ChatNewController* openGroupChat() {
    return framework::Registry::instance().tryFind<ChatNewController>();
}

std::optional<QString> pickGroupAvatarFile() {
    const QString path = QFileDialog::getOpenFileName(nullptr, QString(), QString(),
                                                      QStringLiteral("image (*.jpg *.jpeg *.gif *.bmp *.png *.heic)"));
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

} // namespace

GroupPCManagerController::GroupPCManagerController(QString id)
    : groupId(std::move(id)) {}

GroupPCManagerController::GroupPCManagerController(RepositoryImpl& repository, QString id)
    : BaseController(repository)
    , groupId(std::move(id)) {}

GroupPCManagerController::~GroupPCManagerController() {
    delete aniCtrl.data();
    if (&groupComplaintFields() == this) {
        setGroupComplaintFields(nullptr);
    }
}

void GroupPCManagerController::onInit() {
    BaseController::onInit();
    userId = messagingOwnUserId();
    uuid = messagingOwnUuid();
    nickName = UserData::instance().nickName();
    aniCtrl = PanelSlide::make(this, &m_offset);
    greetingController.listen(this, [this](const QString& typed) { greetingText.setValue(typed); });
    remarkController.listen(this, [this](const QString& typed) {
        remarkText.setValue(typed);
        hasRemark.setValue(!typed.isEmpty());
    });
    resetGreeting();
    m_groupSubscription = IMEventBus::instance().on<GroupEvent>(
        [this](const GroupEvent&) { framework::startTask(getGroupMemberData(), QStringLiteral("group members")); },
        this);
    nameFocusNode = new FocusNode(this);
    descFocusNode = new FocusNode(this);
    nameFocusNode->hasFocus.listen(this, [this](bool focused) {
        if (!focused && !isClosed() && mayEdit()) {
            framework::startTask(modifyName(), QStringLiteral("group rename"));
        }
    });
    setGroupComplaintFields(this);
}

void GroupPCManagerController::onReady() {
    if (groupId.isEmpty()) {
        return;
    }
    framework::startTask(loadGroup(), QStringLiteral("group record"));
    framework::startTask(getGroupMemberData(), QStringLiteral("group members"));
    device = 3;
    complaintController.listen(this, [this](const QString& typed) { complaintText.setValue(typed); });
}

void GroupPCManagerController::onClose() {
    m_groupSubscription.cancel();
    if (aniCtrl) {
        aniCtrl->stop();
        aniCtrl->deleteLater();
    }
    if (&groupComplaintFields() == this) {
        setGroupComplaintFields(nullptr);
    }
    BaseController::onClose();
}

void GroupPCManagerController::raiseVersions() {
    groupVersion.setValue(groupVersion.value() + 1);
    memberVersion.setValue(memberVersion.value() + 1);
}

void GroupPCManagerController::applyGroupRecord(const GroupModel& record, bool fromServer) {
    groupModel = record;
    nameController.setValue(record.chatGroupName.value_or(QString()));
    descController.setValue(record.description.value_or(QString()));
    isVoiceOn.setValue(record.isVoice.value_or(0) != 2);
    raiseVersions();
    if (!fromServer) {
        return;
    }
    if (ChatNewController* open = openGroupChat(); open && record.currentMemberType) {
        open->currentMemberType = static_cast<int>(*record.currentMemberType);
    }
    const MessageBodyPtr conversation =
        MessageManagementService::instance().conversationOf(record.groupChannelName.value_or(QString()));
    if (conversation && conversation->avatar != record.groupAvatar) {
        conversation->avatar = record.groupAvatar;
        IMEventBus::instance().fire(ChatListEvent{});
    }
}

QCoro::Task<> GroupPCManagerController::loadGroup() {
    QPointer<GroupPCManagerController> self(this);
    // The stored copy is handed over before the request goes out, so the server's record always comes last.
    auto request = repository().getGroupInfo(userId, groupId, [self](const RepositoryImpl::Json& cached) {
        if (self && !self->isClosed() && cached.is_object() && cached.contains("data") && cached["data"].is_object()) {
            self->applyGroupRecord(GroupModel::fromJson(cached["data"]), false);
        }
    });
    CallOptions<GroupModel> options;
    options.showLoad = false;
    auto call = callDataService<GroupModel>(std::move(request), {}, std::move(options));
    const std::optional<GroupModel> record = co_await std::move(call);
    if (self && record) {
        self->applyGroupRecord(*record, true);
    }
}

QCoro::Task<> GroupPCManagerController::getGroupMemberData() {
    if (groupId.isEmpty()) {
        co_return;
    }
    QPointer<GroupPCManagerController> self(this);
    RepositoryImpl::GroupMemberQuery query;
    query.pageSize = kMemberPageSize;
    query.cacheCallback = [self](const RepositoryImpl::Json& cached) {
        if (self && !self->isClosed() && cached.is_object() && cached.contains("data") && cached["data"].is_object()) {
            self->membersModel = GroupMembersModel::fromJson(cached["data"]);
            self->raiseVersions();
        }
    };
    CallOptions<GroupMembersModel> options;
    options.showLoad = false;
    auto call = callDataService<GroupMembersModel>(repository().getGroupMember(userId, groupId, std::move(query)), {},
                                                   std::move(options));
    const std::optional<GroupMembersModel> page = co_await std::move(call);
    if (self && page) {
        self->membersModel = *page;
        self->raiseVersions();
    }
}

records::Json GroupPCManagerController::bodyWith(const char* key, records::Json value) const {
    records::Json body = records::Json::object();
    body["userId"] = groupIdNumber(userId);
    body["groupId"] = groupModel && groupModel->id ? records::Json(*groupModel->id) : records::Json();
    body[key] = std::move(value);
    return body;
}

void GroupPCManagerController::publish(const QString& channel, MessageMap notice, const QString& what) const {
    SendPathLink* sender = messagingParts().sender;
    if (channel.isEmpty() || !sender) {
        return;
    }
    framework::startTask(sender->sendControlMessage(channel, std::move(notice)), what);
}

namespace {
// The conversation of the panel's group: the open chat's when it shows the group, else the store's.
MessageBodyPtr panelGroupConversation(const std::optional<GroupModel>& group) {
    const QString channel = group ? group->groupChannelName.value_or(QString()) : QString();
    if (ChatNewController* open = openGroupChat(); open && open->messageBody &&
                                              (channel.isEmpty() || open->messageBody->sendChannel == channel)) {
        return open->messageBody;
    }
    return channel.isEmpty() ? nullptr : MessageManagementService::instance().conversationOf(channel);
}
} // namespace

QCoro::Task<> GroupPCManagerController::modifyName() {
    if (isRenaming) {
        co_return;
    }
    const QString name = nameController.value();
    const QString stored = groupModel ? groupModel->chatGroupName.value_or(QString()) : QString();
    // Leaving the field unchanged (or emptied) renames nothing and tells no member.
    if (name.trimmed().isEmpty() || name == stored) {
        nameController.setValue(stored);
        co_return;
    }
    isRenaming = true;
    QPointer<GroupPCManagerController> self(this);
    auto call = callDataService<ApiResponse>(repository().modifyGroupInfo(bodyWith("groupName", name.toStdString())), {});
    const std::optional<ApiResponse> saved = co_await std::move(call);
    if (!self) {
        co_return;
    }
    self->isRenaming = false;
    if (!saved) {
        co_return;
    }
    if (self->groupModel) {
        self->groupModel->chatGroupName = name;
    }
    self->groupVersion.setValue(self->groupVersion.value() + 1);
    MessageMap notice = MessageMap::object();
    notice["mType"] = "notification";
    notice["text"] = "groupNameModify";
    notice["groupId"] = self->groupId.toStdString();
    notice["nickName"] = self->nickName.toStdString();
    notice["uuid"] = self->uuid.toStdString();
    notice["device"] = 3;
    notice["groupName"] = name.toStdString();
    const MessageBodyPtr conversation = panelGroupConversation(self->groupModel);
    self->publish(conversation ? conversation->sendChannel : QString(), std::move(notice),
                  QStringLiteral("groupNameModify"));
}

QCoro::Task<> GroupPCManagerController::modifyDescription() {
    const QString typed = descController.value();
    if (typed.size() > kDescriptionLimit) {
        UserNotices::toastTextCenter(text("update_fail") + QStringLiteral(" ") + text("content_too_long") +
                                     QStringLiteral("！"));
        co_return;
    }
    QPointer<GroupPCManagerController> self(this);
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    auto call = callDataService<ApiResponse>(repository().modifyGroupInfo(bodyWith("desc", typed.toStdString())), {},
                                             std::move(options));
    const std::optional<ApiResponse> saved = co_await std::move(call);
    if (!self || !saved) {
        co_return;
    }
    if (self->groupModel) {
        self->groupModel->description = typed;
    }
    self->groupVersion.setValue(self->groupVersion.value() + 1);
    self->descFocusNode->unfocus();
    self->descController.setValue(self->groupModel ? self->groupModel->description.value_or(QString()) : typed);
    UserNotices::toastTextCenter(text("send_success"));
}

QCoro::Task<> GroupPCManagerController::modifyGroupVoice(bool isVoiceOnNow) {
    isVoiceOn.setValue(!isVoiceOnNow);
    const int voice = isVoiceOnNow ? 2 : 1;
    QPointer<GroupPCManagerController> self(this);
    auto call = callDataService<ApiResponse>(repository().modifyGroupInfo(bodyWith("is_voice", voice)), {});
    const std::optional<ApiResponse> saved = co_await std::move(call);
    if (!self) {
        co_return;
    }
    if (!saved) {
        // The server kept the old setting: so does the switch.
        self->isVoiceOn.setValue(isVoiceOnNow);
        co_return;
    }
    const QString channel = self->groupModel ? self->groupModel->groupChannelName.value_or(QString()) : QString();
    if (ContactStoreLink* contacts = messagingParts().contacts; contacts && !channel.isEmpty()) {
        if (std::optional<GroupModel> stored = contacts->groupByChannel(channel)) {
            stored->isVoice = voice;
            contacts->updateGroup(*stored);
        }
    }
    if (const MessageBodyPtr conversation = panelGroupConversation(self->groupModel)) {
        conversation->groupVoice = !isVoiceOnNow;
    }
    if (ChatNewController* open = openGroupChat()) {
        open->titleRefreshCounter.setValue(open->titleRefreshCounter.value() + 1);
    }
    IMEventBus::instance().fire(ChatListEvent{});
    MessageMap notice = ControlMessages::changeGroupVoiceDeviceFirst(3, !isVoiceOnNow, 0);
    notice["groupId"] = self->groupModel && self->groupModel->id ? MessageMap(*self->groupModel->id) : MessageMap();
    self->publish(UserData::instance().userChannel(), std::move(notice), QStringLiteral("changeGroupVoice"));
}

void GroupPCManagerController::showOnlyOwnerMayEditPrompt() {
    MyPopUpOptions options;
    options.isOneAction = true;
    showMyPopUp(text("chat_know"), QString(), text("prompt"), text("group_chat_only_owner_edit_group_name"),
                [] { UserNotices::dismiss(); }, options);
}

QCoro::Task<> GroupPCManagerController::modifyGroupAvatar() {
    if (!mayEdit()) {
        showOnlyOwnerMayEditPrompt();
        co_return;
    }
    const std::optional<QString> picked = pickImage ? pickImage() : pickGroupAvatarFile();
    if (!picked || picked->isEmpty()) {
        co_return;
    }
    co_await uploadAvatar(*picked, QFileInfo(*picked).fileName().toLower());
}

QCoro::Task<> GroupPCManagerController::uploadAvatar(QString path, QString fileName) {
    avatarPath.setValue(path);
    QPointer<GroupPCManagerController> self(this);
    const QString channelName = groupModel ? groupModel->chatGroupName.value_or(QString()) : QString();
    UpFileData uploaded = UpFileData::error();
    try {
        if (uploadImage) {
            auto sending = uploadImage(userId, channelName, path, fileName);
            uploaded = co_await sending;
        } else {
            auto sending = FileManager::instance().uploadFile(userId, channelName, path, 1, fileName, false);
            uploaded = co_await sending;
        }
    } catch (const std::exception& failure) {
        LogUtil::e(QStringLiteral("group avatar upload: ") + QString::fromUtf8(failure.what()));
    }
    if (!self) {
        co_return;
    }
    const QString address = uploaded.smfileUrl.value_or(QString());
    if (address.isEmpty()) {
        // Nothing changed on the server: the row goes back to the group's own avatar.
        self->avatarPath.setValue(QString());
        UserNotices::toastTextCenter(text("update_fail"));
        co_return;
    }
    LogUtil::d(QStringLiteral("上传的头像是 ") + address);
    self->avatarPath.setValue(address);
    auto call = self->callDataService<ApiResponse>(
        self->repository().modifyGroupInfo(self->bodyWith("groupAvatar", address.toStdString())), {});
    const std::optional<ApiResponse> saved = co_await std::move(call);
    if (!self) {
        co_return;
    }
    if (!saved) {
        self->avatarPath.setValue(QString());
        co_return;
    }
    UserNotices::toastTextCenter(text("update_success"));
    if (const MessageBodyPtr conversation = panelGroupConversation(self->groupModel)) {
        conversation->avatar = address;
    }
    IMEventBus::instance().fire(ChatListEvent{});
    self->groupVersion.setValue(self->groupVersion.value() + 1);
}

QCoro::Task<> GroupPCManagerController::initiativeDeleteGroup() {
    QPointer<GroupPCManagerController> self(this);
    const bool creator = isCreator();
    auto call = callDataService<ApiResponse>(repository().deleteGroup(userId, groupId), {});
    const std::optional<ApiResponse> left = co_await std::move(call);
    if (!self || !left) {
        co_return;
    }
    MessageMap notice = MessageMap::object();
    notice["mType"] = "extension";
    notice["text"] = "initiativeDeleteGroup";
    notice["groupId"] = self->groupId.toStdString();
    notice["isCreator"] = creator;
    notice["nickName"] = self->nickName.toStdString();
    notice["uuid"] = self->uuid.toStdString();
    notice["userId"] = self->userId.toStdString();
    notice["device"] = 3;
    ConversationStoreLink* store = messagingParts().store;
    QString channel = store ? store->currentChannelId() : QString();
    if (channel.isEmpty() && self->groupModel) {
        channel = self->groupModel->groupChannelName.value_or(QString());
    }
    self->publish(channel, std::move(notice), QStringLiteral("initiativeDeleteGroup"));
    const qint64 id = groupIdNumber(self->groupId);
    if (ChatNewController* open = openGroupChat()) {
        open->isInfoPanelVisible.setValue(false);
    }
    // The group's conversation closes with the group: a pane left open would show a nameless chat whose
    // messages go nowhere.
    const QString groupChannel =
        self->groupModel ? self->groupModel->groupChannelName.value_or(QString()) : QString();
    if (!groupChannel.isEmpty() && store && store->currentChannelId() == groupChannel) {
        if (auto* list = framework::Registry::instance().tryFind<MessageController>()) {
            list->leaveRoom();
        }
    }
    if (self->removeGroupById) {
        auto removing = self->removeGroupById(id);
        co_await removing;
    } else {
        auto removing = MessageManagementService::instance().removeGroupById(id);
        co_await removing;
    }
    // The contact lists and their group counts follow at once.
    IMEventBus::instance().fire(ContactsEvent{});
    refreshChatList();
}

bool GroupPCManagerController::isCreator() const {
    const QString creator = groupModel && groupModel->creatorId ? QString::number(*groupModel->creatorId) : QString();
    LogUtil::d(QStringLiteral("creatorId == ") + creator + QStringLiteral("  userId == ") + userId);
    return groupModel && !creator.isEmpty() && creator == userId;
}

bool GroupPCManagerController::mayEdit() const {
    const qint64 type = groupModel ? groupModel->currentMemberType.value_or(0) : 0;
    return type == 1 || type == 3;
}

int GroupPCManagerController::loadedMemberCount() const {
    if (!membersModel || !membersModel->list) {
        return 0;
    }
    return static_cast<int>(std::min<std::size_t>(membersModel->list->size(), kMemberPageSize));
}

namespace {
GroupMemberGrid::Viewer gridViewerOf(const GroupPCManagerController& controller) {
    if (controller.mayEdit()) {
        return GroupMemberGrid::Viewer::privileged;
    }
    const bool inviting = controller.groupModel && controller.groupModel->isAllowInvite.value_or(0) == 1;
    return inviting ? GroupMemberGrid::Viewer::inviting : GroupMemberGrid::Viewer::member;
}
} // namespace

bool GroupPCManagerController::isShowMore() const {
    return GroupMemberGrid::isShowMore(loadedMemberCount(), gridViewerOf(*this));
}

int GroupPCManagerController::imageLength() const {
    return GroupMemberGrid::imageLength(loadedMemberCount(), gridViewerOf(*this), isShowAll.value());
}

void GroupPCManagerController::membersOperation(int index, std::function<void(ShowPCUserInfoWidgetEvent)> showCard,
                                                std::function<void(ShowGroupMembersViewEvent)> showPicker,
                                                std::function<void(QString)> showMessage) {
    const int n = loadedMemberCount();
    const GroupMemberGrid::Tile tile = GroupMemberGrid::tileAt(index, n);
    if (tile == GroupMemberGrid::Tile::member) {
        if (index >= 0) {
            framework::startTask(loadGroupMemberInfoDetail(membersModel->list->at(static_cast<std::size_t>(index)),
                                                           std::move(showCard)),
                                 QStringLiteral("member card"));
        }
        return;
    }
    framework::Registry::instance().remove<GroupMembersController>({}, true);
    const qint64 memberCount = groupModel ? groupModel->memberCount.value_or(0) : 0;
    LogUtil::d(QStringLiteral("list.length-------") + QString::number(memberCount) + QStringLiteral(" ") +
               QString::number(AppConfig::maxGroupMembers()));
    if (tile == GroupMemberGrid::Tile::add && memberCount >= AppConfig::maxGroupMembers()) {
        if (showMessage) {
            showMessage(text("max_group_members"));
        }
        return;
    }
    ShowGroupMembersViewEvent event;
    event.mode = tile == GroupMemberGrid::Tile::add ? GroupMembersMode::addFriendToGroup
                                                    : GroupMembersMode::deleteGroupNumber;
    for (int i = 0; i < n; ++i) {
        event.uuids << membersModel->list->at(static_cast<std::size_t>(i)).userUUid.value_or(QString());
    }
    event.groupId = groupId;
    if (showPicker) {
        showPicker(std::move(event));
    }
}

QCoro::Task<> GroupPCManagerController::loadGroupMemberInfoDetail(
    Members member, std::function<void(ShowPCUserInfoWidgetEvent)> showCard) {
    QPointer<GroupPCManagerController> self(this);
    auto call = callDataService<std::optional<FriendList>>(
        repository().getFriedInfo(userId, member.userUUid.value_or(QString())), {});
    const std::optional<std::optional<FriendList>> found = co_await std::move(call);
    if (!self || !found || !*found) {
        co_return;
    }
    const FriendList& record = **found;
    self->isBlack.setValue(record.isBlackState);
    self->complaintContact = record;
    if (showCard) {
        showCard(ShowPCUserInfoWidgetEvent{record, std::move(member)});
    }
}

void GroupPCManagerController::showGroupManagersOperationDialog(const std::function<void()>& show) {
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<GroupPCManagerController>() && groupModel && groupModel->id) {
        registry.put(std::make_unique<GroupPCManagerController>(QString::number(*groupModel->id)));
    }
    if (!registry.isRegistered<PCGroupChatManagersController>()) {
        registry.put(std::make_unique<PCGroupChatManagersController>());
    }
    if (show) {
        show();
    }
}

void GroupPCManagerController::slide(bool in) {
    PanelSlide::play(aniCtrl, m_offset, in);
}

} // namespace app
