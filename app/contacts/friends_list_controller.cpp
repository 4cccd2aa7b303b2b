#include "app/contacts/friends_list_controller.h"
#include "app/core/translation_service.h"

#include "app/contacts/contacts_grouping.h"
#include "app/core/common_dialog.h"
#include "app/core/config.h"
#include "app/core/console_log.h"
#include "app/core/file_utils.h"
#include "app/core/user_notices.h"
#include "app/groups/group_picker_steps.h"
#include "app/messaging/message_management_service.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/format_utils.h"
#include "app/ui_kit/kit_notices.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QTimer>

#include <algorithm>

namespace app {

namespace {

struct ModeName {
    JumpType type;
    const char* parameter;
    const char* name;
};

constexpr ModeName kModes[] = {
    {JumpType::none, nullptr, "none"},
    {JumpType::card, "card", "card"},
    {JumpType::createGroup, "createGroup", "createGroup"},
    {JumpType::deleteGroupNumber, "deleteGroupNumber", "deleteGroupNumber"},
    {JumpType::addFriendToGroup, "addFriendToGroup", "addFriendToGroup"},
    {JumpType::messageTranspond, "transpond", "messageTranspond"},
};

QString uuidOf(const FriendList& contact) {
    return contact.userUUid.value_or(QString());
}

QStringList splitList(const QString& joined) {
    return joined.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// A group's member names: the remark when set and not empty, else the nickname, else empty.
QString memberName(const FriendList& contact) {
    if (contact.friendRemark && !contact.friendRemark->isEmpty()) {
        return *contact.friendRemark;
    }
    return contact.nickName.value_or(QString());
}

GroupPickerSteps::MemberTexts memberTexts(const QList<FriendList>& members, bool remarks) {
    GroupPickerSteps::MemberTexts texts;
    for (const FriendList& member : members) {
        texts.nickNames.append(remarks ? memberName(member) : member.nickName.value_or(QString()));
        texts.avatars.append(member.avatar.value_or(QString()));
        texts.userIds.append(member.userId ? QString::number(*member.userId) : QString());
    }
    return texts;
}

// What creating a group needs once the picker has closed: copied out of the picker before it closes, so
// that nothing reaches the deleted controller or its widgets.
struct GroupCreation {
    RepositoryImpl* repository = nullptr;
    MessageManagementService* store = nullptr;
    QString userId;
    QString ownUuid;
    QString nickName;
    QString ownChannel;
    int device = FriendsListController::kDeviceCode;
    // In tick order.
    QList<FriendList> ticked;
};

// Clears the open-conversation mark of the group once the page opened for it has left the stack.
void clearMarkWhenClosed(framework::Navigator* navigator, framework::Registry::RouteId route,
                         MessageManagementService* store, QString channel) {
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(navigator, &framework::Navigator::routeChanged, navigator,
                                   [navigator, route, store, channel, connection] {
                                       for (int index = 0; index < navigator->depth(); ++index) {
                                           if (navigator->routeAt(index)->id == route) {
                                               return;
                                           }
                                       }
                                       if (store->currentChannelId == channel) {
                                           store->currentChannelId.clear();
                                       }
                                       QObject::disconnect(*connection);
                                   });
}

QCoro::Task<> createGroup(GroupCreation plan) {
    // The picker is gone: a controller of its own carries the requests and their error toasts.
    auto requests = std::make_shared<BaseController>(*plan.repository);
    if (CommonDialog::instance().hasStrategy()) {
        CommonDialog::instance().showLoadingDialog(text("group_chat_created"));
    }
    QList<qint64> ids;
    for (const FriendList& friendRecord : plan.ticked) {
        if (friendRecord.userId && !ids.contains(*friendRecord.userId)) {
            ids.append(*friendRecord.userId);
        }
    }
    BaseController::CallOptions<GroupModel> options;
    options.showLoad = false;
    auto creating = requests->callDataService<GroupModel>(plan.repository->createGroup(plan.userId, ids), {},
                                                          std::move(options));
    const std::optional<GroupModel> group = co_await creating;
    if (!group) {
        UserNotices::dismiss();
        co_return;
    }
    auto adding = plan.store->addGroupModel(*group);
    const MessageBodyPtr conversation = co_await adding;
    if (!conversation || !group->id) {
        UserNotices::dismiss();
        co_return;
    }
    const qint64 groupId = *group->id;
    const QString groupChannel = group->groupChannelName.value_or(conversation->sendChannel);

    const GroupPickerSteps::MemberTexts invited = memberTexts(plan.ticked, true);
    QList<FriendList> selection = plan.ticked;
    FriendList self;
    self.selfChannelName = plan.ownChannel;
    selection.append(self);
    for (const FriendList& entry : selection) {
        GroupPickerSteps::sendCreateGroup(entry.selfChannelName.value_or(QString()), groupId, plan.ownUuid,
                                          plan.device, plan.ownChannel, invited);
    }

    QList<std::optional<QString>> names;
    for (const QString& name : invited.nickNames) {
        names.append(name);
    }
    names.append(plan.nickName);
    RepositoryImpl::Json body = RepositoryImpl::Json::object();
    body["userId"] = plan.userId.toLongLong();
    body["groupId"] = groupId;
    body["groupName"] = buildgroupNameParams(names).toStdString();
    BaseController::CallOptions<ApiResponse> renameOptions;
    renameOptions.showLoad = false;
    framework::startTask(
        [](std::shared_ptr<BaseController> owner,
           QCoro::Task<std::optional<ApiResponse>> renaming) -> QCoro::Task<> {
            co_await std::move(renaming);
            (void)owner;
        }(requests, requests->callDataService<ApiResponse>(plan.repository->modifyGroupInfo(std::move(body)),
                                                           {}, std::move(renameOptions))),
        QStringLiteral("modifyGroupInfo"));

    plan.store->currentChannelId = groupChannel;
    UserNotices::dismiss();
    GroupPickerSteps::sendCreateMembers(groupChannel, plan.ownUuid, plan.device, plan.nickName, invited);

    MessageManagementService* store = plan.store;
    QTimer::singleShot(0, [conversation, groupId, groupChannel, store] {
        framework::Navigator* navigator = framework::Navigator::instance();
        if (!navigator) {
            return;
        }
        const QMap<QString, QString> parameters{{QStringLiteral("groupId"), QString::number(groupId)},
                                                {QStringLiteral("currentMemberType"), QStringLiteral("1")}};
        if (navigator->tryOpen(QStringLiteral("/chat-new"), QVariant::fromValue(conversation), parameters) &&
            navigator->current()) {
            clearMarkWhenClosed(navigator, navigator->current()->id, store, groupChannel);
        }
    });
}

} // namespace

QString jumpTypeText(JumpType type) {
    for (const ModeName& mode : kModes) {
        if (mode.type == type) {
            return QStringLiteral("JumpType.") + QString::fromLatin1(mode.name);
        }
    }
    return QStringLiteral("JumpType.none");
}

JumpType jumpTypeOf(const QString& type) {
    for (const ModeName& mode : kModes) {
        if (mode.parameter && type == QLatin1String(mode.parameter)) {
            return mode.type;
        }
    }
    return JumpType::none;
}

FriendsListController::FriendsListController() = default;

FriendsListController::FriendsListController(RepositoryImpl& repository, Options options)
    : BaseController(repository)
    , m_options(options) {}

FriendsListController::~FriendsListController() = default;

MessageManagementService& FriendsListController::store() const {
    return m_options.store ? *m_options.store : MessageManagementService::instance();
}

void FriendsListController::onInit() {
    BaseController::onInit();
    searchFocusNode = std::make_shared<FocusNode>();
    UserData& user = UserData::instance();
    userId = user.userId();
    ownUuid = user.uuid();
    nickName = user.nickName();
    deviceCode = kDeviceCode;
    QMap<QString, QString> parameters;
    if (framework::Navigator* navigator = framework::Navigator::instance();
        navigator && navigator->current()) {
        m_route = navigator->current()->id;
        parameters = navigator->parameters();
        const QVariant arguments = navigator->arguments();
        if (arguments.metaType() == QMetaType::fromType<ChatMessagePtr>() &&
            arguments.value<ChatMessagePtr>()) {
            forwardMessage = arguments.value<ChatMessagePtr>();
        } else if (arguments.typeId() == QMetaType::QVariantMap) {
            // Pages that hand the parameters as the route's arguments (the chat's card action).
            const QVariantMap handed = arguments.toMap();
            for (auto it = handed.begin(); it != handed.end(); ++it) {
                parameters.insert(it.key(), it.value().toString());
            }
        }
    }
    readParameters(parameters);
    getFriendsList();
}

void FriendsListController::readParameters(const QMap<QString, QString>& parameters) {
    map = parameters;
    if (parameters.isEmpty()) {
        return;
    }
    fUserId = parameters.value(QStringLiteral("fUserId"));
    fUuids = splitList(parameters.value(QStringLiteral("fUuids")));
    if (parameters.contains(QStringLiteral("groupId"))) {
        targetGroupId = parameters.value(QStringLiteral("groupId"));
    }
    if (parameters.contains(QStringLiteral("groupOwnerUserUUid"))) {
        groupOwnerUserUUid = parameters.value(QStringLiteral("groupOwnerUserUUid"));
    }
    groupManagerIds = splitList(parameters.value(QStringLiteral("groupManagerIds")));
    jumpType.setValue(jumpTypeOf(parameters.value(QStringLiteral("type"))));
}

void FriendsListController::onReady() {
    BaseController::onReady();
    connect(&searchController, &InputTextSpanController::committed, this,
            &FriendsListController::searchChanged);
}

void FriendsListController::onClose() {
    searchFocusNode.reset();
    BaseController::onClose();
}

void FriendsListController::getFriendsList() {
    if (jumpType.value() == JumpType::deleteGroupNumber) {
        QPointer<FriendsListController> self(this);
        RepositoryImpl::GroupMemberQuery query;
        query.pageNum = 0;
        query.pageSize = kMemberPageSize;
        query.cacheCallback = [self](const RepositoryImpl::Json& cached) {
            if (self && cached.is_object() && cached.contains("data")) {
                self->getGroupMembersSuccess(GroupMembersModel::fromJson(cached["data"]));
            }
        };
        auto request =
            repository().getGroupMember(userId, targetGroupId.value_or(QString()), std::move(query));
        CallOptions<GroupMembersModel> options;
        options.showLoad = false;
        framework::startTask(
            [](QCoro::Task<std::optional<GroupMembersModel>> loading)
                -> QCoro::Task<> { co_await std::move(loading); }(callDataService<GroupMembersModel>(
                    std::move(request),
                    [self](const GroupMembersModel& page) {
                        if (self) {
                            self->getGroupMembersSuccess(page);
                        }
                    },
                    std::move(options))),
            QStringLiteral("group members"));
        return;
    }
    getFriendList();
}

void FriendsListController::getFriendList() {
    QList<FriendList> friends;
    for (const FriendList& contact : store().contacts().friends.toList()) {
        if (contact.isCancelAccount) {
            continue;
        }
        if (jumpType.value() == JumpType::card && !fUserId.isEmpty() && uuidOf(contact) == fUserId) {
            continue;
        }
        friends.append(contact);
    }
    allList.assign(friends);
    handleList(allList.value());
}

void FriendsListController::getGroupMembersSuccess(const GroupMembersModel& model) {
    const bool isOwner = groupOwnerUserUUid && ownUuid == *groupOwnerUserUUid;
    QList<FriendList> members;
    for (const Members& member : model.list.value_or(std::vector<Members>())) {
        const QString uuid = member.userUUid.value_or(QString());
        if (member.userId && QString::number(*member.userId) == userId) {
            continue;
        }
        if (groupOwnerUserUUid && uuid == *groupOwnerUserUUid) {
            continue;
        }
        if (!isOwner && groupManagerIds.contains(uuid)) {
            continue;
        }
        members.append(FriendList::fromMember(member));
    }
    allList.assign(members);
    handleList(allList.value());
}

void FriendsListController::handleList(QList<FriendList> list) {
    if (list.isEmpty()) {
        return;
    }
    checkMap.update([&list](QMap<QString, bool>& ticks) {
        for (const FriendList& candidate : list) {
            ticks.insert(uuidOf(candidate), false);
        }
    });
    // A fresh page resets the ticks of its candidates (the cached page and then the server's): the ordered
    // selection drops them too, so that both say the same.
    QList<FriendList> kept = selectedList.value();
    const qsizetype before = kept.size();
    kept.removeIf([&list](const FriendList& ticked) {
        return std::any_of(list.begin(), list.end(), [&ticked](const FriendList& candidate) {
            return uuidOf(candidate) == uuidOf(ticked);
        });
    });
    if (kept.size() != before) {
        selectedList.assign(kept);
    }
    // By index letter only, "#" last; the sort is stable, so candidates of one letter keep their order.
    (void)groupContactsByLetter(list);
    QString letter;
    for (int index = 0; index < list.size(); ++index) {
        const QString tag = list[index].getSuspensionTag();
        list[index].setShowSuspension(index == 0 || tag != letter);
        letter = tag;
    }
    allList.assign(list);
}

void FriendsListController::searchChanged(const QString& committed) {
    if (committed == searchText.value()) {
        return;
    }
    searchList.clear();
    searchText.setValue(committed);
    if (ConsoleLog::isDevelopmentBuild()) {
        ConsoleLog::write(QStringLiteral("search == ") + searchController.lastText());
    }
    if (committed.isEmpty()) {
        return;
    }
    const QString query = committed.toCaseFolded();
    QList<FriendList> found;
    allList.update([&](QList<FriendList>& candidates) {
        for (FriendList& candidate : candidates) {
            candidate.isFriendRemarkMatched = nameContainsFolded(candidate.friendRemark, query);
            candidate.isNickNameMatched = nameContainsFolded(candidate.nickName, query);
            if (candidate.isFriendRemarkMatched || candidate.isNickNameMatched) {
                found.append(candidate);
            }
        }
    });
    searchList.assign(found);
}

void FriendsListController::createGroupChat(std::function<void(const QString& text)> onMaxMembers) {
    const auto count = selectedList.size();
    if (count == 0) {
        UserNotices::toastTextCenter(text("please_select_a_friend"));
        return;
    }
    if (count == 1) {
        UserNotices::toastTextCenter(text("least_two_friends"));
        return;
    }
    if (count >= AppConfig::maxGroupMembers()) {
        if (onMaxMembers) {
            onMaxMembers(text("max_group_members"));
        }
        return;
    }
    GroupCreation plan;
    plan.repository = &repository();
    plan.store = &store();
    plan.userId = userId;
    plan.ownUuid = ownUuid;
    plan.nickName = nickName;
    plan.ownChannel = UserData::instance().userChannel();
    plan.device = deviceCode;
    plan.ticked = selectedList.value();
    closePicker(std::nullopt);
    // Nothing of this controller is touched from here on: closing the picker deletes it.
    framework::startTask(createGroup(std::move(plan)), QStringLiteral("createGroupChat"));
}

QCoro::Task<> FriendsListController::deleteFriendFromGroup() {
    const QList<FriendList> removed = selectedList.value();
    QList<qint64> ids;
    for (const FriendList& member : removed) {
        ids.append(member.userId.value_or(0));
    }
    const QString groupId = targetGroupId.value_or(QString());
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    auto request = repository().kickOutGroupsMember(userId, groupId, ids);
    auto removing = callDataService<ApiResponse>(std::move(request), {}, std::move(options));
    const framework::LifeGuard alive = guard();
    const std::optional<ApiResponse> reply = co_await removing;
    if (!alive || !reply) {
        co_return;
    }
    UserNotices::toastTextCenter(text("remove_success"));
    // The notice goes to the group's own channel; the open conversation's only when the store has no such
    // group (the user may have opened another conversation meanwhile).
    QString channel = GroupPickerSteps::groupChannelOf(store(), groupId.toLongLong());
    if (channel.isEmpty()) {
        channel = store().currentChannelId;
    }
    FileUtils::writeToLogFile(QStringLiteral("给群发送removeMembers消息 channel为") + channel);
    GroupPickerSteps::sendRemoveMembers(channel, groupId, ownUuid, deviceCode, nickName,
                                        memberTexts(removed, false));
    const QString ownChannel = UserData::instance().userChannel();
    for (const FriendList& member : removed) {
        const QString memberChannel = member.selfChannelName.value_or(QString());
        FileUtils::writeToLogFile(QStringLiteral("给用户") + member.nickName.value_or(QString()) +
                                  QStringLiteral("发送removeGroup消息 channel为") + memberChannel);
        GroupPickerSteps::sendRemoveGroup(memberChannel, groupId.toLongLong(), ownUuid, ownChannel);
    }
    closePicker(QVariant(1));
}

bool FriendsListController::getCheckStatus(const QString& uuid) const {
    return checkMap.get(uuid, false);
}

bool FriendsListController::isCurrentFriend(const QString& uuid) const {
    return (!fUserId.isEmpty() && uuid == fUserId) || fUuids.contains(uuid);
}

void FriendsListController::addCheckItem(const QString& uuid) {
    tick(uuid, false);
}

void FriendsListController::addSelectFriend(const QString& uuid) {
    tick(uuid, true);
}

void FriendsListController::tick(const QString& uuid, bool fromSearch) {
    if (isCurrentFriend(uuid)) {
        return;
    }
    const bool ticked = !getCheckStatus(uuid);
    const bool limited = fromSearch || jumpType.value() == JumpType::messageTranspond;
    if (ticked && limited && selectedList.size() >= kMaxTicks) {
        showMaxNineFriendsDialog();
        return;
    }
    checkMap.insert(uuid, ticked);
    addCheckValue(uuid, ticked);
    searchController.buildTextSpan(QString());
    searchChanged(QString());
}

void FriendsListController::addCheckValue(const QString& uuid, bool ticked) {
    if (ticked) {
        const QList<FriendList>& candidates = allList.value();
        const auto found =
            std::find_if(candidates.begin(), candidates.end(),
                         [&uuid](const FriendList& candidate) { return uuidOf(candidate) == uuid; });
        if (found != candidates.end()) {
            selectedList.append(*found);
        }
        return;
    }
    QList<FriendList> kept = selectedList.value();
    kept.removeIf([&uuid](const FriendList& candidate) { return uuidOf(candidate) == uuid; });
    selectedList.assign(kept);
}

void FriendsListController::deleteFriendFromGroupMethod() {
    if (selectedList.isEmpty()) {
        UserNotices::toastTextCenter(text("please_select_friend"));
        return;
    }
    QPointer<FriendsListController> self(this);
    auto shown = std::make_shared<OverlayHost::Id>();
    *shown =
        showMyPopUp(text("sure"), text("cancel"), text("delete"), text("remove_this_member"), [self, shown] {
            if (OverlayHost* host = OverlayHost::current()) {
                host->dismissId(*shown);
            }
            if (self) {
                framework::startTask(self->deleteFriendFromGroup(), QStringLiteral("deleteFriendFromGroup"));
            }
        });
}

void FriendsListController::chooseCard(const FriendList& contact) {
    FriendsListOutcome::instance().finish(contact, std::nullopt);
    closePicker(std::nullopt);
}

void FriendsListController::closePicker(std::optional<QVariant> result) {
    if (result) {
        FriendsListOutcome::instance().finish(std::nullopt, result->toInt());
    }
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator || m_route == 0) {
        return;
    }
    if (navigator->current() && navigator->current()->id == m_route) {
        navigator->back();
    } else {
        navigator->remove(m_route);
    }
}

FriendsListOutcome& FriendsListOutcome::instance() {
    static FriendsListOutcome outcome;
    return outcome;
}

void FriendsListOutcome::finish(std::optional<FriendList> card, std::optional<int> result) {
    m_card = std::move(card);
    m_result = result;
    emit finished();
}

QCoro::Task<std::optional<FriendList>> pickFriendCard(QVariantMap parameters) {
    framework::Navigator* navigator = framework::Navigator::instance();
    QMap<QString, QString> texts;
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        texts.insert(it.key(), it.value().toString());
    }
    if (!navigator || !navigator->tryOpen(QStringLiteral("/friends-list"), {}, texts) ||
        !navigator->current()) {
        co_return std::nullopt;
    }
    const framework::Registry::RouteId route = navigator->current()->id;
    // The first answer counts: the card chosen, or none once the picker left the stack without one.
    auto answer = std::make_shared<QPromise<std::optional<FriendList>>>();
    answer->start();
    const auto settle = [answer](std::optional<FriendList> card) {
        if (!answer->future().isFinished()) {
            answer->addResult(std::move(card));
            answer->finish();
        }
    };
    FriendsListOutcome& outcome = FriendsListOutcome::instance();
    const QMetaObject::Connection chosen =
        QObject::connect(&outcome, &FriendsListOutcome::finished, &outcome,
                         [settle] { settle(FriendsListOutcome::instance().card()); });
    QPointer<framework::Navigator> watched(navigator);
    const QMetaObject::Connection left =
        QObject::connect(navigator, &framework::Navigator::routeChanged, &outcome, [watched, route, settle] {
            for (int index = 0; watched && index < watched->depth(); ++index) {
                if (watched->routeAt(index)->id == route) {
                    return;
                }
            }
            settle(std::nullopt);
        });
    QFuture<std::optional<FriendList>> future = answer->future();
    co_await future;
    QObject::disconnect(chosen);
    QObject::disconnect(left);
    co_return future.result();
}

void FriendsListBinding::dependencies() {
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<FriendsListController>()) {
        registry.lazyPut<FriendsListController>([] { return std::make_unique<FriendsListController>(); });
    }
}

} // namespace app
