/*
 * Drives a contact picker whose mode decides what is listed and what a confirmation does: choosing
 * a card, creating a group, adding or removing members, or forwarding a message. onInit reads the
 * route, then loads candidates from the local store or the group's members, and handleList sorts
 * them and resets their ticks. A tap goes through tick to checkMap, selectedList and the avatar
 * strip, which must stay in step. Work that outlasts the page copies what it needs, because
 * closePicker leads to the controller's deletion. FriendsListOutcome carries the answer to the
 * opener, as pickFriendCard shows.
 */
#include "app/contacts/friends_list_controller.h"
#include "app/core/translation_service.h"

#include "app/contacts/contacts_grouping.h"
#include "app/conversation/chat_new_controller.h"
#include "app/core/common_dialog.h"
#include "app/core/config.h"
#include "app/core/console_log.h"
#include "app/core/file_utils.h"
#include "app/core/user_notices.h"
#include "app/messaging/group_picker_steps.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/messaging_events.h"
#include "app/service/http/repository_impl.h"
#include "app/service/local_files.h"
#include "app/service/records/message_values.h"
#include "app/service/user_data.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/format_utils.h"
#include "app/ui_kit/kit_notices.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_constants.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QGraphicsOpacityEffect>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace app {

namespace {

// The route's parameter text and the printed name are separate columns because they can differ:
// forwarding is asked for as "transpond" and printed as "messageTranspond". A null parameter marks
// a mode that no text selects.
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

// Empty pieces are dropped: "a,,b" gives a and b, and an empty text gives an empty list instead of
// one empty uuid that isCurrentFriend or the manager filter could match.
QStringList splitList(const QString& joined) {
    return joined.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// What creating a group needs once the picker has closed: copied out of the picker before it closes, so
// that nothing reaches the deleted controller or its widgets.
struct GroupCreation {
    // The repository and the store are borrowed, not owned. Both must outlive the whole group
    // creation, which goes on after the controller that lent them has been deleted.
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
    // The handle exists only after connect returns, yet the slot needs it to disconnect itself, so
    // both share this holder.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(navigator, &framework::Navigator::routeChanged, navigator,
                                   [navigator, route, store, channel, connection] {
                                       for (int index = 0; index < navigator->depth(); ++index) {
                                           if (navigator->routeAt(index)->id == route) {
                                               return;
                                           }
                                       }
                                       // The mark is cleared only while it still names this group;
                                       // another conversation opened meanwhile may have put its
                                       // own channel there.
                                       if (store->currentChannelId == channel) {
                                           store->currentChannelId.clear();
                                       }
                                       QObject::disconnect(*connection);
                                   });
}

// Takes the plan by value, so the coroutine frame owns it across each suspension. The order is:
// create the group, store its conversation, announce it to the members, start the renaming, then
// open the chat page. A failed creation, a missing conversation or a missing group id ends the
// work early, after dismissing the notice on screen.
QCoro::Task<> createGroup(GroupCreation plan) {
    // The picker is gone: a controller of its own carries the requests and their error toasts.
    auto requests = std::make_shared<BaseController>(*plan.repository);
    if (CommonDialog::instance().hasStrategy()) {
        CommonDialog::instance().showLoadingDialog(text("group_chat_created"));
    }
    // Contacts without a numeric id are left out and repeated ids are sent once, in tick order:
    // ids 7, 9, 7 become 7, 9.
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
    // The contacts' group list counts the new group at once.
    IMEventBus::instance().fire(ContactsEvent{});
    const qint64 groupId = *group->id;
    const QString groupChannel = group->groupChannelName.value_or(conversation->sendChannel);

    const GroupPickerSteps::MemberTexts invited = GroupPickerSteps::memberTexts(plan.ticked, true);
    // The user joins the list as a record that holds nothing but his channel, so the loop
    // announces the group there too: two ticked contacts make three sends.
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
    // Renaming is not awaited, so a slow or failed request does not hold back the chat page. The
    // lambda captures nothing: a coroutine's captures live in the lambda object, which is gone
    // after this statement, while parameters are kept in its frame. The owner parameter keeps the
    // request's controller alive until the reply.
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

// Matches the whole text with case. Missing, empty or unknown text gives none, the mode in which
// addCheckValue records no selection and opens no card.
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

// The user's identity is read once here and reused by the later messages. Parameters must be read
// before the list is loaded, since the mode and the group id decide which candidates are fetched
// and which are filtered out.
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
        // Kept so that closePicker can take this very page off the stack even when another lies on
        // top; 0 there means that no route is known.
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
    // The group id and the owner stay unset when their key is missing. getGroupMembersSuccess
    // relies on that: with no owner known, nobody is filtered as owner and the user is not taken
    // for one.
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
        GroupPickerSteps::loadFirstMemberPage(*this, userId, targetGroupId.value_or(QString()), kMemberPageSize,
                                              [this](const GroupMembersModel& page) { getGroupMembersSuccess(page); });
        return;
    }
    getFriendList();
}

// Contacts with isCancelAccount set are never offered. In card mode the contact given as fUserId
// is left out as well; in the other modes that use this list he stays visible and tick refuses
// him.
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
    // Assigned before handleList because that returns at once for an empty list; without this line
    // an emptied result would leave the former candidates on show.
    allList.assign(friends);
    handleList(allList.value());
}

// Leaves out the user himself, the owner and, unless the user is the owner, the managers. With
// owner O, managers M1 and M2 and member A, M1 is offered A, while O is offered M1, M2 and A.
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

// Takes the list by value because it is sorted and flagged in place while callers pass allList's
// own content, which the last line replaces. An empty list changes neither ticks nor selection.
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
    // A heading shows where the letter differs from the row before: tags A, A, B, # give shown,
    // hidden, shown, shown. The first row is tested by index, because an empty tag would equal the
    // initial empty letter.
    for (int index = 0; index < list.size(); ++index) {
        const QString tag = list[index].getSuspensionTag();
        list[index].setShowSuspension(index == 0 || tag != letter);
        letter = tag;
    }
    allList.assign(list);
}

void FriendsListController::searchChanged(const QString& committed) {
    // An unchanged text is not searched again. tick counts on this: it commits an empty text after
    // each accepted tap, which does nothing when no search is open.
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
            // Both flags are worked out and set on the candidate in allList before it is copied,
            // so the hit carries them and can tell which of the two names matched.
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
    // Equal to the limit is already too many, as the user is a member too: with a limit of 200,
    // 199 ticked contacts make 200 people and pass, 200 do not.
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
    // No result is passed, so nothing is recorded in FriendsListOutcome. The plan must be complete
    // by now.
    closePicker(std::nullopt);
    // Nothing of this controller is touched from here on: closing the picker deletes it.
    framework::startTask(createGroup(std::move(plan)), QStringLiteral("createGroupChat"));
}

QCoro::Task<> FriendsListController::deleteFriendFromGroup() {
    // The selection is copied before the wait, so the notices name the same members that the
    // request removed, whatever is ticked meanwhile.
    const QList<FriendList> removed = selectedList.value();
    const QList<qint64> ids = GroupPickerSteps::userIdsOf(removed);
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
                                        GroupPickerSteps::memberTexts(removed, false));
    const QString ownChannel = UserData::instance().userChannel();
    // The group gets one notice about all those removed; here each removed member gets one on his
    // own channel. Removing two members makes three sends.
    for (const FriendList& member : removed) {
        const QString memberChannel = member.selfChannelName.value_or(QString());
        FileUtils::writeToLogFile(QStringLiteral("给用户") + member.nickName.value_or(QString()) +
                                  QStringLiteral("发送removeGroup消息 channel为") + memberChannel);
        GroupPickerSteps::sendRemoveGroup(memberChannel, groupId.toLongLong(), ownUuid, ownChannel);
    }
    // The result 1 is stored as the outcome for the opener. This stays last, since closing deletes
    // the controller and with it the members used above.
    closePicker(QVariant(1));
}

bool FriendsListController::getCheckStatus(const QString& uuid) const {
    return checkMap.get(uuid, false);
}

// An empty fUserId is skipped; otherwise a contact without a uuid would count as chosen.
bool FriendsListController::isCurrentFriend(const QString& uuid) const {
    return (!fUserId.isEmpty() && uuid == fUserId) || fUuids.contains(uuid);
}

void FriendsListController::addCheckItem(const QString& uuid, SendCardOperation showSendCard) {
    // The full list has no limit in the group modes.
    if (!getCheckStatus(uuid) && jumpType.value() == JumpType::messageTranspond &&
        selectedList.size() >= kMaxTicks) {
        showMaxNineFriendsDialog();
        return;
    }
    tick(uuid, std::move(showSendCard));
}

// Unlike addCheckItem this applies the limit whatever the mode, though unticking still goes
// through. Card mode adds nothing to selectedList, so the limit does not come into play there.
void FriendsListController::addSelectFriend(const QString& uuid, SendCardOperation showSendCard) {
    if (!getCheckStatus(uuid) && selectedList.size() >= kMaxTicks) {
        showMaxNineFriendsDialog();
        return;
    }
    tick(uuid, std::move(showSendCard));
}

void FriendsListController::tick(const QString& uuid, SendCardOperation showSendCard) {
    // Those already chosen are locked; in removal mode the current members are the candidates.
    if (jumpType.value() != JumpType::deleteGroupNumber && isCurrentFriend(uuid)) {
        return;
    }
    // The tick is flipped in checkMap before addCheckValue runs, because the delayed dropTicked
    // compares with the newest state. The last two lines of this method end an open search, so the
    // full list is shown again after the tap.
    const bool ticked = !getCheckStatus(uuid);
    checkMap.insert(uuid, ticked);
    addCheckValue(uuid, ticked, std::move(showSendCard));
    searchController.buildTextSpan(QString());
    searchChanged(QString());
}

// Carries a tap on into the selection. Card mode opens the send dialog in place of selecting, none
// stops here, and the group and forward modes keep selectedList and the strip in step: a tick
// appends to both, an untick takes the avatar out first and the record later.
void FriendsListController::addCheckValue(const QString& uuid, bool ticked, SendCardOperation showSendCard) {
    ConsoleLog::write(QStringLiteral("点击了 ") + uuid + QLatin1Char(',') +
                      (ticked ? QStringLiteral("true") : QStringLiteral("false")));
    switch (jumpType.value()) {
    case JumpType::card:
        if (!isShowingCard.value()) {
            openSendCard(uuid, showSendCard);
        }
        return;
    case JumpType::none:
        return;
    case JumpType::createGroup:
    case JumpType::deleteGroupNumber:
    case JumpType::addFriendToGroup:
    case JumpType::messageTranspond:
        break;
    }
    if (ticked) {
        const QList<FriendList>& candidates = allList.value();
        const auto found =
            std::find_if(candidates.begin(), candidates.end(),
                         [&uuid](const FriendList& candidate) { return uuidOf(candidate) == uuid; });
        if (found == candidates.end()) {
            return;
        }
        selectedList.append(*found);
        const qsizetype count = selectedList.size();
        if (strip) {
            strip->insertAvatar(int(count - 1), *found);
        }
        if (count > kStripVisibleTicks) {
            // After the next frame, when the new avatar has its place.
            QPointer<FriendsListController> self(this);
            uiTimers().start(0, [self] {
                if (self && self->strip) {
                    self->strip->scrollToEnd(kStripScrollMs);
                }
            }, this);
        }
        return;
    }
    const QList<FriendList>& picked = selectedList.value();
    const auto at = std::find_if(picked.begin(), picked.end(),
                                 [&uuid](const FriendList& one) { return uuidOf(one) == uuid; });
    if (at == picked.end()) {
        return;
    }
    const qsizetype index = at - picked.begin();
    if (strip) {
        strip->removeAvatar(int(index), *at, kCollapseMs);
    }
    // The last avatar collapses at the strip's end before its record goes; any other goes on the next turn.
    const bool last = index == picked.size() - 1;
    QPointer<FriendsListController> self(this);
    // By the time this runs the index may be out of date, since other records can go in between,
    // so the uuid is handed over with it. With A, B, C picked, C waits kCollapseMs and B goes on
    // the next turn.
    uiTimers().start(last ? kCollapseMs : 0, [self, uuid, index] {
        if (self) {
            self->dropTicked(uuid, index);
        }
    }, this);
}

// Removes one record for an untick made earlier, after checking that it still applies. Tick A,
// untick it and tick it again before the timer: the list holds the old A and the new A, two
// copies, and the old one goes. If handleList has dropped the record meanwhile, there are no
// copies and nothing happens. One copy with the tick set is a renewed choice and stays.
void FriendsListController::dropTicked(const QString& uuid, qsizetype index) {
    QList<FriendList> picked = selectedList.value();
    // Ticked again meanwhile: the newer record (appended at the end) stays, the older one goes.
    const qsizetype copies =
        std::count_if(picked.begin(), picked.end(), [&uuid](const FriendList& one) { return uuidOf(one) == uuid; });
    if (copies == 0 || (copies == 1 && getCheckStatus(uuid))) {
        return;
    }
    // The remembered index counts only if it still holds this uuid. Otherwise the first match is
    // taken, which is the older record because ticks append at the end.
    if (index < picked.size() && uuidOf(picked.at(index)) == uuid) {
        picked.removeAt(index);
    } else {
        picked.removeAt(std::find_if(picked.begin(), picked.end(),
                                     [&uuid](const FriendList& one) { return uuidOf(one) == uuid; }) -
                        picked.begin());
    }
    selectedList.assign(picked);
}

void FriendsListController::openSendCard(const QString& uuid, const SendCardOperation& showSendCard) {
    const QList<FriendList>& candidates = allList.value();
    const auto found = std::find_if(candidates.begin(), candidates.end(),
                                    [&uuid](const FriendList& candidate) { return uuidOf(candidate) == uuid; });
    if (found == candidates.end() || !showSendCard) {
        return;
    }
    isShowingCard.setValue(true);
    ShowSendCardWidgetEvent event;
    event.chosen = *found;
    event.title = map.value(QStringLiteral("name"));
    const auto* chat = framework::Registry::instance().tryFind<ChatNewController>();
    const MessageBodyPtr open = chat ? chat->messageBody : nullptr;
    if (open && open->isGroup) {
        event.memberAvatars = open->memberAvatars;
    } else {
        event.avatarPath = map.value(QStringLiteral("path"));
    }
    QPointer<FriendsListController> self(this);
    // Copied, since the iterator points into allList, which may be replaced while the dialog is
    // up.
    const FriendList chosen = *found;
    event.confirm = [self, chosen] {
        if (!self) {
            return;
        }
        self->isShowingCard.setValue(false);
        UserNotices::dismiss();
        self->chooseCard(chosen);
    };
    event.cancel = [self, uuid] {
        if (!self) {
            return;
        }
        // Takes back the tick that was set before the dialog opened, so the next tap on this
        // contact ticks him again.
        self->checkMap.insert(uuid, false);
        UserNotices::dismiss();
        self->isShowingCard.setValue(false);
    };
    showSendCard(std::move(event));
}

QString FriendsListController::targetGroupChannel() const {
    // The group's own channel; the open conversation's only when the store has no such group (the user
    // may have opened another conversation meanwhile).
    QString channel = GroupPickerSteps::groupChannelOf(store(), targetGroupId.value_or(QString()).toLongLong());
    return channel.isEmpty() ? store().currentChannelId : channel;
}

// Sends the request, tells each added contact on his own channel, pauses, tells the group, and
// closes with result 1. The selection is copied before the first wait, and the guard is tested
// after both waits.
QCoro::Task<> FriendsListController::addFriendToGroupMethod() {
    if (selectedList.isEmpty()) {
        UserNotices::toastTextCenter(text("please_select_friend"));
        co_return;
    }
    // A second press while the first request runs would add the same contacts twice. The flag goes
    // down again only when the request fails, to allow another try; after success it stays up
    // through the pause until the picker closes.
    if (isAdding) {
        co_return;
    }
    isAdding = true;
    const QList<FriendList> added = selectedList.value();
    const QList<qint64> ids = GroupPickerSteps::userIdsOf(added);
    const QString groupId = targetGroupId.value_or(QString());
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    auto request = repository().addFriendToGroup(userId, groupId, ids);
    auto adding = callDataService<ApiResponse>(std::move(request), {}, std::move(options));
    const framework::LifeGuard alive = guard();
    const std::optional<ApiResponse> reply = co_await adding;
    if (!alive) {
        co_return;
    }
    if (!reply) {
        isAdding = false;
        co_return;
    }
    UserNotices::toastTextCenter(text("add_success"));
    const QString ownChannel = UserData::instance().userChannel();
    for (const FriendList& contact : added) {
        const QString channel = contact.selfChannelName.value_or(QString());
        GroupPickerSteps::sendJoinGroupWithChannel(channel, groupId.toLongLong(), ownUuid, ownChannel);
        FileUtils::writeToLogFile(QStringLiteral("给用户") + contact.nickName.value_or(QString()) +
                                  QStringLiteral("发送joinGroup消息 channel为") + channel);
    }
    // A timer finishes this promise, which turns the pause into a future the coroutine can await
    // without blocking the event loop. The promise is shared so that it lives until the timer has
    // run.
    auto pause = std::make_shared<QPromise<void>>();
    pause->start();
    uiTimers().start(kJoinMembersPauseMs, [pause] { pause->finish(); });
    QFuture<void> paused = pause->future();
    co_await paused;
    if (!alive) {
        co_return;
    }
    const QString channel = targetGroupChannel();
    GroupPickerSteps::sendJoinMembers(channel, groupId, ownUuid, deviceCode, nickName,
                                      GroupPickerSteps::memberTexts(added, false));
    FileUtils::writeToLogFile(QStringLiteral("给群发送joinMembers消息 channel为") + channel);
    closePicker(QVariant(1));
}

void FriendsListController::deleteFriendFromGroupMethod() {
    if (selectedList.isEmpty()) {
        UserNotices::toastTextCenter(text("please_select_friend"));
        return;
    }
    QPointer<FriendsListController> self(this);
    // The popup's id is known only after showMyPopUp has returned, but the confirm callback passed
    // to it needs the id, so both share this holder.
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

// The outcome comes before the closing. pickFriendCard takes the first answer it gets, and a page
// that left the stack first would be answered with no card.
void FriendsListController::chooseCard(const FriendList& contact) {
    FriendsListOutcome::instance().finish(contact, std::nullopt);
    closePicker(std::nullopt);
}

namespace {

// A forwarded file's path: an address goes as it is; a local file only from the program's own download
// and cache folders, since the message usually came from someone else.
bool isAddress(const QString& path) {
    return path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"));
}

bool mayForwardPath(const QString& path) {
    if (isAddress(path)) {
        return true;
    }
    if (path.isEmpty()) {
        return false;
    }
    const std::optional<QString> cache = LocalFiles::getTempDir();
    return LocalFiles::liesInside(LocalFiles::fileDirectory(), path) ||
           LocalFiles::liesInside(LocalFiles::documentsFolder(), path) || (cache && LocalFiles::liesInside(*cache, path));
}

QString forwardedText(const MessageMap& map, std::string_view key) {
    return message_values::textAt(map, key).value_or(QString());
}

qint64 forwardedNumber(const MessageMap& map, std::string_view key) {
    return message_values::decimalOf(message_values::valueAt(map, key)).value_or(0);
}

// The strip's avatar: 48 by 48 screen-adapted units, radius 24, centred in a 50 by 50 box.
QWidget* stripAvatar(const FriendList& contact, qreal side) {
    auto* box = new QWidget;
    const int boxSide = qRound(side);
    box->setFixedSize(boxSide, boxSide);
    auto* column = new QVBoxLayout(box);
    // The inset of 2 on both sides is the 4 taken off a squeezed box: a side of 40 leaves an
    // avatar of 36 with radius 18.
    column->setContentsMargins(2, 2, 2, 2);
    // The full box holds the screen-adapted 48; a squeezed one what is left inside its inset.
    const qreal avatar = side >= FriendsListController::kStripBoxSide ? adaptHeight(48) : side - 4;
    ImageLoadOptions options;
    options.width = qRound(avatar);
    options.height = qRound(avatar);
    options.radius = avatar / 2;
    column->addWidget(new ImageLoad(contact.avatar.value_or(QString()), options, box), 0, Qt::AlignCenter);
    return box;
}

} // namespace

// Starts from the animation's present value, so an avatar rebuilt midway does not jump. The effect
// is the receiver of the connection and belongs to the box, so updates end when the box is
// deleted. Without an animation the avatar is opaque.
QWidget* FriendsListController::buildFadeInAvatar(const FriendList& contact, QVariantAnimation* animation, qreal side) {
    QWidget* box = stripAvatar(contact, side);
    auto* fade = new QGraphicsOpacityEffect(box);
    fade->setOpacity(animation ? animation->currentValue().toReal() : 1.0);
    box->setGraphicsEffect(fade);
    if (animation) {
        QObject::connect(animation, &QVariantAnimation::valueChanged, fade,
                         [fade](const QVariant& value) { fade->setOpacity(value.toReal()); });
    }
    return box;
}

// The animation's value is a factor on the width: with a side of 50, 1 gives 50, 0.5 gives 25 and
// 0 closes the gap. The height stays fixed. The factor is applied once at the start, as
// valueChanged reports just later changes.
QWidget* FriendsListController::buildSizeTransitionAvatar(const FriendList& contact, QVariantAnimation* animation,
                                                          qreal side) {
    QWidget* box = stripAvatar(contact, side);
    box->setMinimumWidth(0);
    const auto collapse = [box, side](const QVariant& value) { box->setFixedWidth(qRound(side * value.toReal())); };
    if (animation) {
        collapse(animation->currentValue());
        QObject::connect(animation, &QVariantAnimation::valueChanged, box, collapse);
    }
    return box;
}

// Prepares the confirmation dialog for a forward and leaves the sending to its send callback.
// Nothing goes out here: if nobody is ticked a toast is shown, and without showTranspond the event
// is dropped. An empty partnerUuid matches no conversation, and the source then stays null.
void FriendsListController::sendMultiMsg(const QString& partnerUuid, QStringList avatars, ChatMessagePtr message,
                                         std::function<void(const QString&)> done,
                                         TranspondOperation showTranspond) {
    if (selectedList.isEmpty()) {
        UserNotices::toastTextCenter(text("please_select_friend_send"));
        return;
    }
    MessageBodyPtr source;
    for (const MessageBodyPtr& conversation : store().messageBodyList) {
        if (conversation && !partnerUuid.isEmpty() && conversation->uuid == partnerUuid) {
            source = conversation;
            break;
        }
    }
    ShowTranspondWidgetEvent event;
    event.avatars = std::move(avatars);
    event.conversation = source;
    event.message = message;
    event.cancel = [] { UserNotices::dismiss(); };
    QPointer<FriendsListController> self(this);
    event.send = [self, source, message, done](const QString& leaveMessage) {
        if (!self) {
            return;
        }
        // Here too the coroutine lambda captures nothing and gets its values as parameters, since
        // the send callback can be destroyed while the coroutine waits.
        framework::startTask(
            [](QPointer<FriendsListController> picker, MessageBodyPtr result, ChatMessagePtr forwarded,
               std::function<void(const QString&)> report, QString words) -> QCoro::Task<> {
                auto forwarding = picker->forwardToTicked(picker->selectedList.value(), forwarded, words);
                const int missed = co_await forwarding;
                if (picker) {
                    // Without the source conversation the picker closes without a result.
                    if (result) {
                        FriendsListOutcome::instance().finish(std::nullopt, std::nullopt, result);
                    }
                    picker->closePicker(std::nullopt);
                }
                UserNotices::dismiss();
                if (report) {
                    report(missed == 0 ? text("sent")
                                       : framework::translateParams(QStringLiteral("forward_not_sent"),
                                                                    {{QStringLiteral("count"), QString::number(missed)}}));
                }
            }(self, source, message, done, leaveMessage),
            QStringLiteral("sendMultiMsg"));
    };
    if (showTranspond) {
        showTranspond(std::move(event));
    }
}

// Serves the friends one after the other and returns how many were missed. A friend is missed if
// the chat controller or the conversation is lacking, or if the message cannot be passed on: with
// three friends and one lacking conversation the result is 1, with an unknown message kind it is
// 3.
QCoro::Task<int> FriendsListController::forwardToTicked(QList<FriendList> friends, ChatMessagePtr message,
                                                        QString leaveMessage) {
    const framework::LifeGuard alive = guard();
    const MessageMap map = message && message->map ? *message->map : MessageMap::object();
    const QString kind = message_values::textAt(map, "mType").value_or(QStringLiteral("none"));
    int missed = 0;
    for (const FriendList& contact : friends) {
        ChatNewController* chat = framework::Registry::instance().tryFind<ChatNewController>();
        MessageBodyPtr conversation;
        if (chat) {
            auto finding = store().getOrCreateMessageBody(contact.chatChannelName.value_or(QString()));
            conversation = co_await finding;
            if (!alive) {
                co_return missed + 1;
            }
            // Looked up again after the wait, since the controller found before it may have been
            // removed meanwhile.
            chat = framework::Registry::instance().tryFind<ChatNewController>();
        }
        if (!chat || !conversation) {
            // This friend cannot be served; the others still are.
            ++missed;
            continue;
        }
        const QString path = forwardedText(map, "path");
        const QString fileName = forwardedText(map, "fileName");
        // True means handed to the chat controller. Tasks started below are not awaited, so the
        // count does not reflect how they end.
        bool sent = true;
        if (kind == QLatin1String("text")) {
            ChatNewController::SendOptions options;
            options.transfer = false;
            options.clearTextField = true;
            chat->sendTextToPubnub(conversation, forwardedText(map, "text"), options);
        } else if (kind == QLatin1String("link")) {
            chat->sendMsgToPubnub(conversation, forwardedText(map, "text"));
        } else if (kind == QLatin1String("card")) {
            FriendList card;
            card.nickName = forwardedText(map, "fName");
            card.avatar = forwardedText(map, "cardAvatar");
            card.id = forwardedNumber(map, "id");
            framework::startTask(chat->sendCardToPubnub(conversation->sendChannel, card, false),
                                 QStringLiteral("forward card"));
        } else if ((kind == QLatin1String("image") || kind == QLatin1String("file") ||
                    kind == QLatin1String("video")) &&
                   mayForwardPath(path)) {
            const qint64 size = forwardedNumber(map, "size");
            if (isAddress(path)) {
                // Already uploaded: the address goes on as it is, nothing is read or sent up again.
                if (kind == QLatin1String("image")) {
                    transmitImageToPubnub(*chat, conversation, path, QString(), QString());
                } else if (kind == QLatin1String("file")) {
                    transmitFileToPubnub(*chat, conversation, fileName, size, path, forwardedText(map, "text"),
                                         QString(), QString());
                } else {
                    transmitVideoToPubnub(*chat, conversation, fileName, size, path, forwardedText(map, "url"),
                                          forwardedText(map, "text"), QString(), QString());
                }
            } else if (kind == QLatin1String("image")) {
                framework::startTask(chat->sendImage(conversation, path, fileName), QStringLiteral("forward image"));
            } else if (kind == QLatin1String("file")) {
                chat->sendFileToPubnub(conversation, path, fileName, size, QString());
            } else {
                framework::startTask(chat->sendVideoToPubnub(conversation, path, fileName, size, QString(),
                                                             int(forwardedNumber(map, "timeLength")), 0, 0),
                                     QStringLiteral("forward video"));
            }
        } else {
            // Reached by an unknown kind and by an image, file or video whose path mayForwardPath
            // refuses.
            sent = false;
        }
        if (!sent) {
            ++missed;
            continue;
        }
        if (!leaveMessage.isEmpty()) {
            ChatNewController::SendOptions options;
            options.plain = true;
            chat->sendTextToPubnub(conversation, leaveMessage, options);
        }
    }
    co_return missed;
}

// Records a result, if there is one, before it touches the stack, so that a waiting opener gets it
// ahead of the route change. With nullopt nothing is recorded here, and a card or conversation
// must have been stored by the caller beforehand. Callers must treat the controller as deleted
// afterwards.
void FriendsListController::closePicker(std::optional<QVariant> result) {
    if (result) {
        FriendsListOutcome::instance().finish(std::nullopt, result->toInt());
    }
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator || m_route == 0) {
        return;
    }
    // Going back removes the top page, so it fits only while the picker is on top; beneath another
    // page the picker is removed by its id.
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

// The three fields are replaced together, so no part of an earlier answer remains. They are set
// before the signal, because listeners read them from inside it, as pickFriendCard does with
// card().
void FriendsListOutcome::finish(std::optional<FriendList> card, std::optional<int> result,
                                MessageBodyPtr conversation) {
    m_card = std::move(card);
    m_result = result;
    m_conversation = std::move(conversation);
    emit finished();
}

// Opens the picker and waits for one of two signals: an outcome, or the route leaving the stack.
// No navigator or a page that does not open gives nullopt at once.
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
        // A chosen card brings two calls: first from finished, then from the route change when the
        // page closes. The second finds the future finished and is ignored, so the card is not
        // replaced by nullopt.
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
            // A page opened above the picker changes the route too, so the whole stack is searched
            // for the picker's id before the wait is given up.
            for (int index = 0; watched && index < watched->depth(); ++index) {
                if (watched->routeAt(index)->id == route) {
                    return;
                }
            }
            settle(std::nullopt);
        });
    QFuture<std::optional<FriendList>> future = answer->future();
    co_await future;
    // The outcome object lives until the program ends, so without this each call would leave its
    // slots connected.
    QObject::disconnect(chosen);
    QObject::disconnect(left);
    co_return future.result();
}

void FriendsListBinding::dependencies() {
    framework::Registry& registry = framework::Registry::instance();
    // An existing registration is kept, so opening the page again does not replace it.
    if (!registry.isRegistered<FriendsListController>()) {
        registry.lazyPut<FriendsListController>([] { return std::make_unique<FriendsListController>(); });
    }
}

} // namespace app
