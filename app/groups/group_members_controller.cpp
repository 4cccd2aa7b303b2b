#include "app/groups/group_members_controller.h"

#include "app/contacts/contacts_grouping.h"
#include "app/conversation/chat_new_controller.h"
#include "app/core/common_dialog.h"
#include "app/core/config.h"
#include "app/core/file_utils.h"
#include "app/core/im_event_bus.h"
#include "app/core/translation_service.h"
#include "app/core/user_notices.h"
#include "app/messaging/chat_pane_link.h"
#include "app/messaging/group_picker_steps.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/messaging_events.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/format_utils.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace app {

namespace {

QString candidateUuid(const FriendList& contact) {
    return contact.userUUid.value_or(QString());
}

constexpr int kOrdinaryMember = 2;
constexpr int kAdministrator = 3;

bool isPickerMode(GroupMembersMode mode) {
    return mode == GroupMembersMode::createGroup || mode == GroupMembersMode::addFriendToGroup ||
           mode == GroupMembersMode::deleteGroupNumber;
}

// Runs a request whose answer nobody waits for; owner keeps its controller (and its toasts) alive.
void startUnawaited(std::shared_ptr<BaseController> owner, QCoro::Task<std::optional<ApiResponse>> request,
                    const QString& what) {
    framework::startTask(
        [](std::shared_ptr<BaseController> keep, QCoro::Task<std::optional<ApiResponse>> running) -> QCoro::Task<> {
            co_await std::move(running);
            (void)keep;
        }(std::move(owner), std::move(request)),
        what);
}

// Closes the loading box when it is the top-most dialog (a failure's toast may have closed it already).
void closeLoadingBox() {
    OverlayHost* host = OverlayHost::current();
    if (host && qobject_cast<LoadingBox*>(host->topContent())) {
        host->backFromDialog();
    }
}

} // namespace

GroupMembersController::GroupMembersController(std::optional<QString> groupId, GroupMembersMode mode,
                                               std::optional<QStringList> currentMembers)
    : initialMode(mode)
    , currentMembers(std::move(currentMembers))
    , groupId(std::move(groupId)) {}

GroupMembersController::GroupMembersController(RepositoryImpl& repository, std::optional<QString> groupId,
                                               GroupMembersMode mode, std::optional<QStringList> currentMembers,
                                               Options options)
    : BaseController(repository)
    , initialMode(mode)
    , currentMembers(std::move(currentMembers))
    , groupId(std::move(groupId))
    , m_options(options) {}

GroupMembersController::~GroupMembersController() = default;

MessageManagementService& GroupMembersController::store() const {
    return m_options.store ? *m_options.store : MessageManagementService::instance();
}

void GroupMembersController::onInit() {
    BaseController::onInit();
    UserData& user = UserData::instance();
    userId = user.userId();
    uuid = user.uuid();
    nickName = user.nickName();
    jumpType.setValue(initialMode);
    device = kDeviceCode;
    getFriendsList();
}

void GroupMembersController::getFriendsList() {
    if (jumpType.value() != GroupMembersMode::deleteGroupNumber) {
        getFriendList();
        return;
    }
    GroupPickerSteps::loadFirstMemberPage(*this, userId, groupId.value_or(QString()), kMemberPageSize,
                                          [this](const GroupMembersModel& page) { getGroupMembersSuccess(page); });
}

void GroupMembersController::getFriendList() {
    QList<FriendList> friends;
    for (const FriendList& contact : store().contacts().friends.toList()) {
        if (!contact.isCancelAccount) {
            friends.append(contact);
        }
    }
    allList.assign(friends);
    handleList(friends);
    refreshContacts(allList.value());
}

void GroupMembersController::getGroupMembersSuccess(const GroupMembersModel& model) {
    std::vector<Members> page = model.list.value_or(std::vector<Members>());
    // The first page only, however much a server sends.
    if (page.size() > std::size_t(kMemberPageSize)) {
        page.resize(std::size_t(kMemberPageSize));
    }
    const auto own = std::find_if(page.begin(), page.end(), [this](const Members& member) {
        return member.userId && QString::number(*member.userId) == userId;
    });
    const qint64 ownType = own != page.end() ? own->memberType.value_or(kOrdinaryMember) : kOrdinaryMember;
    QList<FriendList> candidates;
    for (const Members& member : page) {
        if (member.userId && QString::number(*member.userId) == userId) {
            continue;
        }
        // An administrator removes ordinary members only; the owner anybody but himself.
        if (ownType == kAdministrator && member.memberType.value_or(0) != kOrdinaryMember) {
            continue;
        }
        candidates.append(FriendList::fromMember(member));
    }
    allList.assign(candidates);
    handleList(candidates);
    refreshContacts(allList.value());
}

void GroupMembersController::handleList(QList<FriendList> list) {
    checkMap.update([&list](QMap<QString, bool>& ticks) {
        for (const FriendList& candidate : list) {
            ticks.insert(candidateUuid(candidate), false);
        }
    });
    // A fresh delivery resets its candidates' ticks: the picks of them go with them.
    QList<FriendList> kept = selectedMembers.value();
    const qsizetype before = kept.size();
    kept.removeIf([this](const FriendList& picked) { return !checkMap.get(candidateUuid(picked), false); });
    if (kept.size() != before) {
        selectedMembers.assign(kept);
    }
    (void)groupContactsByLetter(list);
    allList.assign(list);
}

void GroupMembersController::refreshContacts(QList<FriendList> list) {
    QList<LetterGroup> grouped;
    for (const ContactLetterGroup& group : ContactsGrouping::groupingOfContacts(list)) {
        grouped.append({group.letter, group.friends});
    }
    groupedList.setValue(grouped);
}

bool GroupMembersController::getCheckStatus(const QString& uuid) const {
    return checkMap.get(uuid, false);
}

bool GroupMembersController::isCurrentFriend(const QString& uuid) const {
    if (jumpType.value() == GroupMembersMode::deleteGroupNumber) {
        return false;
    }
    return currentMembers && !currentMembers->isEmpty() && currentMembers->contains(uuid);
}

void GroupMembersController::tapCandidate(const QString& uuid) {
    if (!isCurrentFriend(uuid)) {
        addCheckItem(uuid);
    }
}

void GroupMembersController::addCheckItem(const QString& uuid) {
    const bool value = !getCheckStatus(uuid);
    checkMap.insert(uuid, value);
    addCheckValue(uuid, value);
}

void GroupMembersController::addCheckValue(const QString& uuid, bool value) {
    if (!isPickerMode(jumpType.value())) {
        return;
    }
    if (value) {
        const QList<FriendList>& candidates = allList.value();
        const auto found = std::find_if(candidates.begin(), candidates.end(),
                                        [&uuid](const FriendList& candidate) { return candidateUuid(candidate) == uuid; });
        if (found != candidates.end()) {
            selectedMembers.append(*found);
        }
        return;
    }
    selectedMembers.update([&uuid](QList<FriendList>& picked) {
        picked.removeIf([&uuid](const FriendList& one) { return candidateUuid(one) == uuid; });
    });
}

void GroupMembersController::deleteMember(const FriendList& contact) {
    checkMap.insert(candidateUuid(contact), false);
    if (isPickerMode(jumpType.value())) {
        addCheckValue(candidateUuid(contact), false);
    }
}

void GroupMembersController::finishedGroupMethod(std::function<void(const QString&)> onLimit,
                                                 std::function<void()> confirmRemoval) {
    switch (jumpType.value()) {
    case GroupMembersMode::createGroup:
        framework::startTask(createGroupChat(std::move(onLimit)), QStringLiteral("createGroupChat"));
        break;
    case GroupMembersMode::addFriendToGroup:
        framework::startTask(addFriendToGroup(std::move(onLimit)), QStringLiteral("addFriendToGroup"));
        break;
    case GroupMembersMode::deleteGroupNumber:
        if (CommonFuncation::instance().getAppState() && confirmRemoval) {
            confirmRemoval();
        } else {
            deleteMemberFromGroupMethod();
        }
        break;
    case GroupMembersMode::none:
        break;
    }
}

QList<qint64> GroupMembersController::pickedUserIds() const {
    return GroupPickerSteps::userIdsOf(selectedMembers.value());
}

QCoro::Task<> GroupMembersController::createGroupChat(std::function<void(const QString&)> onLimit) {
    const qsizetype count = selectedMembers.size();
    if (count >= AppConfig::maxGroupMembers()) {
        if (onLimit) {
            onLimit(text("max_group_members"));
        }
        co_return;
    }
    if (count == 0) {
        UserNotices::toastTextCenter(text("please_select_a_friend"));
        co_return;
    }
    if (count == 1) {
        UserNotices::toastTextCenter(text("least_two_friends"));
        co_return;
    }
    const framework::LifeGuard alive = guard();
    if (CommonDialog::instance().hasStrategy()) {
        CommonDialog::instance().showLoadingDialog(text("group_chat_created"));
    }
    const QList<FriendList> picks = selectedMembers.value();
    auto creating = callDataService<GroupModel>(repository().createGroup(userId, pickedUserIds()), {});
    const std::optional<GroupModel> group = co_await creating;
    if (!alive) {
        co_return;
    }
    if (!group) {
        closeLoadingBox();
        co_return;
    }
    auto adding = store().addGroupModel(*group);
    const MessageBodyPtr conversation = co_await adding;
    if (!alive) {
        co_return;
    }
    if (!conversation || !group->id) {
        // The server made the group: another "create" would make a second one with the same people. The
        // next contact sync brings it to the stores.
        FileUtils::writeToLogFile(QStringLiteral("group created, not stored yet: ") +
                                  QString::number(group->id.value_or(0)));
        closeLoadingBox();
        closePicker();
        co_return;
    }
    // The contacts' group list counts the new group at once.
    IMEventBus::instance().fire(ContactsEvent{});
    const qint64 newId = *group->id;
    const QString ownChannel = UserData::instance().userChannel();
    const GroupPickerSteps::MemberTexts invited = GroupPickerSteps::memberTexts(picks, true);
    for (const FriendList& pick : picks) {
        GroupPickerSteps::sendCreateGroupNamed(pick.selfChannelName.value_or(QString()), newId, uuid, device,
                                               nickName, ownChannel, invited);
    }
    GroupPickerSteps::sendCreateGroupNamed(ownChannel, newId, uuid, device, nickName, ownChannel, invited);

    QList<std::optional<QString>> names;
    for (const QString& name : invited.nickNames) {
        names.append(name);
    }
    names.append(nickName);
    RepositoryImpl::Json body = RepositoryImpl::Json::object();
    body["userId"] = userId.toLongLong();
    body["groupId"] = newId;
    body["groupName"] = buildgroupNameParams(names).toStdString();
    // The rename outlives the picker, which closes below: a controller of its own carries its error toast.
    auto renamer = std::make_shared<BaseController>(repository());
    CallOptions<ApiResponse> renameOptions;
    renameOptions.showLoad = false;
    auto renaming = renamer->callDataService<ApiResponse>(repository().modifyGroupInfo(std::move(body)), {},
                                                          std::move(renameOptions));
    startUnawaited(renamer, std::move(renaming), QStringLiteral("modifyGroupInfo"));

    const QString groupChannel = group->groupChannelName.value_or(QString());
    GroupPickerSteps::sendCreateMembers(groupChannel, uuid, device, nickName, invited);

    store().currentChannelId = groupChannel;
    closeLoadingBox();
    closePicker();
    const QString idText = QString::number(newId);
    QTimer::singleShot(0, [conversation, idText] {
        if (ChatPaneLink* pane = chatPane()) {
            pane->updateChat(conversation, {{QStringLiteral("groupId"), idText}});
        }
    });
}

QString GroupMembersController::openGroupChannel() const {
    if (auto* chat = framework::Registry::instance().tryFind<ChatNewController>(); chat && chat->messageBody) {
        return chat->messageBody->sendChannel;
    }
    return GroupPickerSteps::groupChannelOf(store(), groupId.value_or(QString()).toLongLong());
}

void GroupMembersController::reloadOpenChatMembers() const {
    if (auto* chat = framework::Registry::instance().tryFind<ChatNewController>()) {
        framework::startTask(chat->loadAllMemberList(), QStringLiteral("loadAllMemberList"));
    }
}

QCoro::Task<> GroupMembersController::addFriendToGroup(std::function<void(const QString&)> onLimit) {
    const qsizetype count = selectedMembers.size();
    if (count == 0) {
        UserNotices::toastTextCenter(text("please_select_friend"));
        co_return;
    }
    if (count >= AppConfig::maxGroupMembers()) {
        if (onLimit) {
            onLimit(text("max_group_members"));
        }
        co_return;
    }
    const framework::LifeGuard alive = guard();
    const QList<FriendList> picks = selectedMembers.value();
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    auto adding = callDataService<ApiResponse>(
        repository().addFriendToGroup(userId, groupId.value_or(QString()), pickedUserIds()), {}, std::move(options));
    const std::optional<ApiResponse> reply = co_await adding;
    if (!alive || !reply) {
        co_return;
    }
    reloadOpenChatMembers();
    const qint64 numericId = groupId.value_or(QString()).toLongLong();
    for (const FriendList& pick : picks) {
        GroupPickerSteps::sendJoinGroup(pick.selfChannelName.value_or(QString()), numericId, uuid, device);
    }
    GroupPickerSteps::sendJoinMembers(openGroupChannel(), groupId.value_or(QString()), uuid, device, nickName,
                                      GroupPickerSteps::memberTexts(picks, false));
    IMEventBus::instance().fire(GroupEvent{});
    closePicker();
}

QCoro::Task<> GroupMembersController::deleteMemberFromGroup() {
    const framework::LifeGuard alive = guard();
    UserNotices::toastTextCenter(text("remove_ing"));
    const QList<FriendList> removed = selectedMembers.value();
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    auto removing = callDataService<ApiResponse>(
        repository().kickOutGroupsMember(userId, groupId.value_or(QString()), pickedUserIds()), {},
        std::move(options));
    const std::optional<ApiResponse> reply = co_await removing;
    if (!alive || !reply) {
        co_return;
    }
    UserNotices::toastTextCenter(text("operation_success"));
    reloadOpenChatMembers();
    const qint64 numericId = groupId.value_or(QString()).toLongLong();
    GroupPickerSteps::sendRemoveMembers(openGroupChannel(), groupId.value_or(QString()), uuid, device, nickName,
                                        GroupPickerSteps::memberTexts(removed, false));
    for (const FriendList& member : removed) {
        GroupPickerSteps::sendRemoveGroupWithDevice(member.selfChannelName.value_or(QString()), numericId, uuid,
                                                    device);
    }
    IMEventBus::instance().fire(GroupEvent{});
    if (m_popUp) {
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismissId(*m_popUp);
        }
        m_popUp.reset();
    }
    closePicker();
}

void GroupMembersController::deleteMemberFromGroupMethod() {
    if (selectedMembers.isEmpty()) {
        UserNotices::toastTextCenter(text("please_select_friend"));
        return;
    }
    QPointer<GroupMembersController> self(this);
    auto shown = std::make_shared<OverlayHost::Id>();
    const auto close = [shown] {
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismissId(*shown);
        }
    };
    PcAlterDialogOptions options;
    options.sureBtnText = text("sure");
    *shown = showPcAlterDialog(text("remove_this_member"), close, [self, close] {
        close();
        if (self) {
            framework::startTask(self->deleteMemberFromGroup(), QStringLiteral("deleteMemberFromGroup"));
        }
    }, options);
}

void GroupMembersController::closePicker() {
    if (m_close) {
        // Closing deletes this controller: nothing of it is touched afterwards.
        const std::function<void()> close = m_close;
        close();
    }
}

} // namespace app
