/*
 * Keeps one group's record and its loaded members, and carries out what the user can do with the
 * group. onInit() settles the group id and the user's identity, which the loads started by
 * onReady() send along. A record, cached or from the server, goes through applyRecord(), and
 * members come in through fetch(). Actions ask the server first and pass the change on to the
 * contact store, the open chat and the user's own channel once it has agreed. The coroutines hold
 * a guarded pointer to the controller and test it after a wait before touching members again.
 */
#include "app/groups/group_chat_manager_controller.h"

#include "app/conversation/chat_new_controller.h"
#include "app/conversation/friend_chat_info_controllers.h"
#include "app/core/config.h"
#include "app/core/file_utils.h"
#include "app/core/im_event_bus.h"
#include "app/core/translation_service.h"
#include "app/groups/group_chat_managers_controller.h"
#include "app/messaging/control_messages.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "app/ui_kit/dialogs.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QPointer>

namespace app {

namespace {

// These two are what gets sent. When a record is read, any value but the muted one, a missing one
// included, counts as sound on.
constexpr qint64 kMutedVoice = 2;
constexpr qint64 kSoundingVoice = 1;

// Text that is empty, not a whole number or beyond 64 bits gives 0: "42" gives 42, "42a" gives 0.
qint64 groupIdOrZero(const QString& text) {
    bool parsed = false;
    const qint64 id = text.toLongLong(&parsed);
    return parsed ? id : 0;
}

// Calls closed once the route with id is no longer on the navigator's stack.
void whenRouteLeaves(framework::Navigator* navigator, framework::Registry::RouteId id, std::function<void()> closed) {
    // The handler has to cut its own connection, which exists only after connect() returns. It
    // therefore captures a shared holder that is filled in afterwards.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(navigator, &framework::Navigator::routeChanged, navigator,
                                   [navigator, id, closed, connection] {
                                       // The whole stack is searched, not just its top, so another
                                       // page opened above this route does not count as its
                                       // leaving.
                                       for (int index = 0; index < navigator->depth(); ++index) {
                                           if (navigator->routeAt(index)->id == id) {
                                               return;
                                           }
                                       }
                                       // Cut before the call, so a route change made inside closed
                                       // cannot run it a second time.
                                       QObject::disconnect(*connection);
                                       if (closed) {
                                           closed();
                                       }
                                   });
}

} // namespace

GroupChatManagerController::GroupChatManagerController(RepositoryImpl& repository)
    : BaseController(repository) {}

GroupChatManagerController::~GroupChatManagerController() = default;

void GroupChatManagerController::onInit() {
    BaseController::onInit();
    // A routeArgument that is set wins over the navigator, so it has to be in place before
    // initialization.
    if (routeArgument) {
        groupId = routeArgument();
    } else if (const framework::Navigator* navigator = framework::Navigator::instance()) {
        groupId = navigator->arguments().toString();
    }
    UserData& user = UserData::instance();
    userId = user.userId();
    uuid = user.uuid();
    nickName = user.nickName();
    listenTextField();
}

void GroupChatManagerController::onReady() {
    BaseController::onReady();
    device = kDeviceCode;
    // The two loads run side by side, and neither waits for the other: the members may arrive
    // before the record.
    framework::startTask(getGroupData(), QStringLiteral("group record"));
    framework::startTask(refreshData(), QStringLiteral("group members"));
}

void GroupChatManagerController::onClose() {
    releaseRefresher();
    *m_alive = 1;
    // Holders of the old token see the 1 written above, and the fresh one starts at 0 again.
    // Swapping the pointer first would mark the new token instead.
    m_alive = std::make_shared<int>(0);
    BaseController::onClose();
}

bool GroupChatManagerController::isManager() const {
    // Without a record, or with no type in it, the type is 0 and the user is no manager. Type 1 is
    // the one getGroupOwnerUserUUid() takes for the owner, so the owner counts as a manager too.
    const qint64 type = groupModel ? groupModel->currentMemberType.value_or(0) : 0;
    return type == 1 || type == 3;
}

bool GroupChatManagerController::isCreator() const {
    // The record has the id as a number and the user's is kept as text, so they are compared as
    // text. The answer is false until a record with a creator has been applied.
    return groupModel && groupModel->creatorId && QString::number(*groupModel->creatorId) == userId;
}

QString GroupChatManagerController::defaultNameOf(const std::optional<GroupModel>& record) {
    if (!record || !record->list) {
        return {};
    }
    QStringList names;
    for (const Members& member : *record->list) {
        // A member without a nickname still takes a place: "Ann", none and "Bo" give "Ann,,Bo".
        names.append(member.nickName.value_or(QString()));
    }
    return names.join(QLatin1Char(','));
}

// The registered chat controller if it shows this very group, otherwise null. The channel
// comparison matters because that controller may hold some other conversation, which must not get
// this group's settings. An empty channel is refused, or a conversation with an empty one would
// match before the record is loaded.
ChatNewController* GroupChatManagerController::openGroupChat() const {
    auto* chat = framework::Registry::instance().tryFind<ChatNewController>();
    const QString channel = groupChannel();
    if (!chat || !chat->messageBody || channel.isEmpty() || chat->messageBody->sendChannel != channel) {
        return nullptr;
    }
    return chat;
}

QString GroupChatManagerController::groupChannel() const {
    return groupModel ? groupModel->groupChannelName.value_or(QString()) : QString();
}

// A cached record changes this controller alone. One from the server is also passed on to the open
// chat and, when the avatar differs, to the stored conversation and the chat list.
void GroupChatManagerController::applyRecord(const GroupModel& record, bool fromServer) {
    groupModel = record;
    defaultGroupName = defaultNameOf(groupModel);
    isVoiceOn.setValue(record.isVoice.value_or(0) != kMutedVoice);
    // Counted up rather than set, so that applying a record equal to the last still gives a new
    // value.
    groupVersion.setValue(groupVersion.value() + 1);
    if (!fromServer) {
        return;
    }
    // openGroupChat() takes the channel from groupModel, so the record has to be stored before
    // this. A record without a member type leaves the chat's own as it is.
    if (ChatNewController* chat = openGroupChat(); chat && record.currentMemberType) {
        chat->currentMemberType = static_cast<int>(*record.currentMemberType);
    }
    const MessageBodyPtr conversation =
        MessageManagementService::instance().conversationOf(record.groupChannelName.value_or(QString()));
    // A missing conversation reads as one without an avatar. If the record has none either,
    // nothing differs and the chat list is not told; if it has one, the event is fired although
    // there is no conversation to change.
    const std::optional<QString> stored = conversation ? conversation->avatar : std::nullopt;
    if (stored == record.groupAvatar) {
        return;
    }
    if (conversation) {
        conversation->avatar = record.groupAvatar;
    }
    IMEventBus::instance().fire(ChatListEvent{});
}

QCoro::Task<> GroupChatManagerController::loadGroup(bool withCache) {
    QPointer<GroupChatManagerController> self(this);
    RepositoryImpl::CacheCallback cache;
    if (withCache) {
        // The callback guards the controller itself, as it may run after the controller is gone.
        // Cached data that is not an object with a "data" object inside is passed over.
        cache = [self](const RepositoryImpl::Json& cached) {
            if (self && cached.is_object() && cached.contains("data") && cached["data"].is_object()) {
                self->applyRecord(GroupModel::fromJson(cached["data"]), false);
            }
        };
    }
    CallOptions<GroupModel> options;
    options.showLoad = false;
    auto call = callDataService<GroupModel>(repository().getGroupInfo(userId, groupId, std::move(cache)), {},
                                            std::move(options));
    const std::optional<GroupModel> record = co_await std::move(call);
    // An empty answer leaves the record shown so far in place.
    if (self && record) {
        self->applyRecord(*record, true);
    }
}

QCoro::Task<> GroupChatManagerController::getGroupData() {
    auto loading = loadGroup(true);
    co_await std::move(loading);
}

// Passes no cache callback, so an older cached record cannot replace the current one while the
// server's is awaited.
QCoro::Task<> GroupChatManagerController::updateGroupData() {
    auto loading = loadGroup(false);
    co_await std::move(loading);
}

QCoro::Task<std::optional<PagingDataWrapper<Members>>> GroupChatManagerController::fetch(int /*offset*/) {
    QPointer<GroupChatManagerController> self(this);
    // The page always starts anew: the list holds one page, that of the key asked for.
    const QString key = searchKey.value();
    // Noted before the request goes out, so a commit of the same key while it is still running
    // does not start another load.
    m_loadedKey = key;
    RepositoryImpl::GroupMemberQuery query;
    query.pageNum = 0;
    query.pageSize = kMemberPageSize;
    query.queryType = 0;
    query.search = key;
    query.cacheCallback = [self](const RepositoryImpl::Json& cached) {
        if (!self || !cached.is_object() || !cached.contains("data")) {
            return;
        }
        const GroupMembersModel page = GroupMembersModel::fromJson(cached["data"]);
        const std::vector<Members> members = page.list.value_or(std::vector<Members>());
        // Cached members replace the former page instead of joining it.
        self->pagingData.reset();
        self->pagingData.items.assign(QList<Members>(members.begin(), members.end()));
        self->pagingData.pageSize = int(page.pageSize.value_or(0));
        // There is more when the page falls short of the total: 20 members of 45 give true, 20 of
        // 20 false. A missing total counts as 0 and gives false.
        self->pagingData.hasMore.setValue(qint64(members.size()) < page.total.value_or(0));
    };
    CallOptions<GroupMembersModel> options;
    options.showLoad = false;
    options.showError = true;
    auto call = callDataService<GroupMembersModel>(repository().getGroupMember(userId, groupId, std::move(query)), {},
                                                   std::move(options));
    const std::optional<GroupMembersModel> page = co_await std::move(call);
    // Leaving here on a failed call keeps the members the cache put in, because the list is
    // emptied only below.
    if (!self || !page) {
        co_return std::nullopt;
    }
    self->pagingData.items.assign({});
    const std::vector<Members> members = page->list.value_or(std::vector<Members>());
    co_return PagingDataWrapper<Members>{int(page->pageSize.value_or(0)), int(page->total.value_or(0)),
                                         QList<Members>(members.begin(), members.end())};
}

void GroupChatManagerController::listenTextField() {
    // A second connection would handle each committed key twice.
    if (m_listening) {
        return;
    }
    m_listening = true;
    connect(&searchController, &InputTextSpanController::committed, this,
            &GroupChatManagerController::onSearchCommitted);
}

void GroupChatManagerController::onSearchCommitted(const QString& committed) {
    // The change handler only moves the highlight; the list reloads when the committed key differs from
    // the one it was loaded with.
    searchKey.setValue(committed);
    if (committed == m_loadedKey) {
        return;
    }
    framework::startTask(refreshData(), QStringLiteral("group member search"));
}

// The argument is the state before the change: true means the sound is on and is to be turned off,
// so 2 is sent; false sends 1.
QCoro::Task<> GroupChatManagerController::modifyGroupVoice(bool isVoiceOnNow) {
    // The switch moves at once, before the server has answered, and is set back below if the call
    // fails.
    isVoiceOn.setValue(!isVoiceOnNow);
    const qint64 voice = isVoiceOnNow ? kMutedVoice : kSoundingVoice;
    RepositoryImpl::Json body = RepositoryImpl::Json::object();
    body["userId"] = groupIdOrZero(userId);
    // The id comes from the loaded record, not from groupId; without a record a JSON null is sent.
    body["groupId"] = groupModel && groupModel->id ? RepositoryImpl::Json(*groupModel->id) : RepositoryImpl::Json();
    body["is_voice"] = voice;
    QPointer<GroupChatManagerController> self(this);
    auto call = callDataService<ApiResponse>(repository().modifyGroupInfo(std::move(body)), {});
    const std::optional<ApiResponse> saved = co_await std::move(call);
    if (!self) {
        co_return;
    }
    if (!saved) {
        // The server kept the old setting: so does the switch.
        self->isVoiceOn.setValue(isVoiceOnNow);
        co_return;
    }
    const QString channel = self->groupChannel();
    if (ContactStoreLink* contacts = messagingParts().contacts; contacts && !channel.isEmpty()) {
        // The contact store holds its own record of the group, so that one is changed and handed
        // back besides the one kept here.
        if (std::optional<GroupModel> stored = contacts->groupByChannel(channel)) {
            stored->isVoice = voice;
            contacts->updateGroup(*stored);
        }
    }
    if (self->groupModel) {
        self->groupModel->isVoice = voice;
    }
    if (ChatNewController* chat = self->openGroupChat()) {
        // groupVoice is true for sound on, the opposite of the state passed in. The counter raised
        // next is a new value for whoever watches the title.
        chat->messageBody->groupVoice = !isVoiceOnNow;
        chat->titleRefreshCounter.setValue(chat->titleRefreshCounter.value() + 1);
    }
    IMEventBus::instance().fire(ChatListEvent{});
    const QStringList channels(channel);
    // Muting takes the channel out of the push channels and turning the sound on puts it back; the
    // log texts name the same step from the mute list's side.
    if (isVoiceOnNow) {
        FileUtils::writeToLogFile(QStringLiteral("notificationLog-addMuteChannel-group--") + channel);
        auto removing = pushChannels().removePushChannels(channels);
        co_await std::move(removing);
    } else {
        FileUtils::writeToLogFile(QStringLiteral("notificationLog-removeMuteChannel-group--") + channel);
        auto adding = pushChannels().addPushChannels(channels);
        co_await std::move(adding);
    }
    // Tested again, since the controller may have gone during the push call and the record is read
    // next.
    if (!self) {
        co_return;
    }
    const qint64 numericId = self->groupModel ? self->groupModel->id.value_or(0) : 0;
    MessageMap notice = ControlMessages::changeGroupVoiceDeviceFirst(kMuteNoticeDevice, !isVoiceOnNow, numericId);
    if (SendPathLink* sender = messagingParts().sender) {
        // The notice goes to the user's own channel, not to the group's. It carries the new state
        // and the group's id, or 0 when no record is loaded.
        auto sending = sender->sendControlMessage(UserData::instance().userChannel(), std::move(notice));
        co_await std::move(sending);
    }
}

// The server comes first: if it fails, the stored messages stay and the user remains on the page.
// Afterwards the notice is handed over with the local removal, and the way back is taken last.
QCoro::Task<> GroupChatManagerController::initiativeDeleteGroup() {
    QPointer<GroupChatManagerController> self(this);
    auto call = callDataService<ApiResponse>(repository().deleteGroup(userId, groupId), {});
    const std::optional<ApiResponse> left = co_await std::move(call);
    if (!self || !left) {
        co_return;
    }
    // Built before the removal, while the record that isCreator() reads is still at hand.
    MessageMap notice = ControlMessages::initiativeDeleteGroup(true, self->groupId, self->isCreator(), self->nickName,
                                                               self->uuid, self->userId, kDeviceCode);
    const qint64 id = groupIdOrZero(self->groupId);
    // Copied out because the controller may be destroyed during the removal. Nothing after that
    // wait goes through self.
    const std::function<void()> back = self->backToMain;
    if (self->deleteGroupAndSendMessage) {
        auto removing = self->deleteGroupAndSendMessage(id, std::move(notice));
        co_await std::move(removing);
    } else {
        auto removing = MessageManagementService::instance().deleteGroupAndSendMessage(id, std::move(notice));
        co_await std::move(removing);
    }
    if (back) {
        back();
    } else if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->backUntil([](const framework::Route& route) {
            return framework::Navigator::routeNamed(route, QStringLiteral("/main"));
        });
    }
}

QVariantMap GroupChatManagerController::timeLimitedArguments() const {
    // A field that is missing, or a record not loaded, becomes an invalid QVariant, so the page
    // can tell "not known" from 0.
    const auto field = [this](std::optional<qint64> GroupModel::*member) -> QVariant {
        return groupModel && (*groupModel).*member ? QVariant(*((*groupModel).*member)) : QVariant();
    };
    return {{QStringLiteral("groupId"), groupId},
            {QStringLiteral("currentMemberType"), field(&GroupModel::currentMemberType)},
            {QStringLiteral("isTimedManager"), field(&GroupModel::isTimedManager)},
            {QStringLiteral("isTimedMember"), field(&GroupModel::isTimedMember)},
            {QStringLiteral("time"), field(&GroupModel::timedMsgLong)},
            {QStringLiteral("isGroup"), 1}};
}

void GroupChatManagerController::openTimeLimited() {
    QPointer<GroupChatManagerController> self(this);
    // The page hands no result back here: its close reloads the record.
    open(QStringLiteral("/time_limited"), timeLimitedArguments(), {}, [self] {
        if (self) {
            framework::startTask(self->updateGroupData(), QStringLiteral("group record"));
        }
    });
}

// Takes over just the keys the result holds and leaves the other settings alone. A value that is
// present but not a number becomes 0. Without a record there is nothing to change.
void GroupChatManagerController::updateTimeLimitedConfig(const QVariantMap& result) {
    if (!groupModel) {
        return;
    }
    if (result.contains(QStringLiteral("isTimedManager"))) {
        groupModel->isTimedManager = result.value(QStringLiteral("isTimedManager")).toLongLong();
    }
    if (result.contains(QStringLiteral("isTimedMember"))) {
        groupModel->isTimedMember = result.value(QStringLiteral("isTimedMember")).toLongLong();
    }
    // The time comes back under this key, while timeLimitedArguments() hands it out as "time".
    if (result.contains(QStringLiteral("timedMsgLong"))) {
        groupModel->timedMsgLong = result.value(QStringLiteral("timedMsgLong")).toLongLong();
    }
    // The record was changed in place, so the count is raised here as applyRecord() does.
    groupVersion.setValue(groupVersion.value() + 1);
}

void GroupChatManagerController::searchHistoryMessage() {
    auto* chat = framework::Registry::instance().tryFind<ChatNewController>();
    // Without a chat that has a conversation, the page is opened with an invalid QVariant.
    open(QStringLiteral("/search-histroy-message"),
         chat && chat->messageBody ? QVariant::fromValue(chat->messageBody) : QVariant(), {}, {});
}

// The details page is given a contact record, so the member's fields are copied into one. It is
// marked as no friend whatever the member is to the user, and the parameters name the group the
// contact was reached from.
void GroupChatManagerController::brMemberJumpToInfo(const Members& member) {
    FriendList contact;
    contact.userId = member.userId;
    contact.userUUid = member.userUUid;
    contact.nickName = member.nickName;
    contact.avatar = member.avatar;
    contact.sex = member.sex;
    contact.randomNo = member.randomNo;
    contact.friendRemark = member.friendRemark;
    contact.selfChannelName = member.selfChannelName;
    contact.isFriend = 0;
    open(QStringLiteral("/contacts-deatils"), QVariant::fromValue(contact),
         {{QStringLiteral("chat_type"), QStringLiteral("group")}, {QStringLiteral("group_chat_channel"), groupChannel()}},
         {});
}

void GroupChatManagerController::addRemoveAssistant(bool remove) {
    if (!isManager()) {
        return;
    }
    const qint64 count = groupModel ? groupModel->memberCount.value_or(0) : 0;
    // The limit holds for adding alone. With a limit of 200, a group of 199 may still open the
    // page and one of 200 gets the dialog. A missing count is taken as 0 and passes.
    if (!remove && count >= AppConfig::maxGroupMembers()) {
        CommonDialogOptions options;
        options.isShowCancelBtn = false;
        ZavezozorCommonDialog::show(text("max_group_members"), std::move(options));
        return;
    }
    brMembersOperation(remove);
}

// Describes the members now loaded, with ids joined by commas. Members a of type 1, b of type 3
// and c of type 2 give "a,b,c" as fUuids, "a,b" as groupManagerIds and "a" as the owner.
QList<std::pair<QString, QString>> GroupChatManagerController::membersOperationParameters(bool remove) const {
    QStringList uuids;
    QStringList managers;
    for (const Members& member : pagingData.items.value()) {
        // A member without an id adds an empty place to the joined text.
        const QString id = member.userUUid.value_or(QString());
        uuids.append(id);
        const qint64 type = member.memberType.value_or(0);
        if (type == 1 || type == 3) {
            managers.append(id);
        }
    }
    return {{QStringLiteral("fUuids"), uuids.join(QLatin1Char(','))},
            {QStringLiteral("groupId"), groupId},
            {QStringLiteral("groupOwnerUserUUid"), getGroupOwnerUserUUid()},
            {QStringLiteral("groupManagerIds"), managers.join(QLatin1Char(','))},
            {QStringLiteral("type"), remove ? QStringLiteral("deleteGroupNumber") : QStringLiteral("addFriendToGroup")}};
}

void GroupChatManagerController::brMembersOperation(bool remove) {
    QMap<QString, QString> parameters;
    for (const auto& [key, value] : membersOperationParameters(remove)) {
        parameters.insert(key, value);
    }
    QPointer<GroupChatManagerController> self(this);
    // Members may have changed by the time the page closes, so the record, with its count and
    // default name, and the member list are both loaded again.
    open(QStringLiteral("/friends-list"), {}, parameters, [self] {
        if (self) {
            framework::startTask(self->getGroupData(), QStringLiteral("group record"));
            framework::startTask(self->refreshData(), QStringLiteral("group members"));
        }
    });
}

QString GroupChatManagerController::getGroupOwnerUserUUid() const {
    for (const Members& member : pagingData.items.value()) {
        if (member.memberType.value_or(0) == 1) {
            return member.userUUid.value_or(QString());
        }
    }
    // None loaded: the server refuses removing the owner all the same.
    return {};
}

// An openRoute that is set takes over the whole opening, the closed callback included. Otherwise
// closed is called once the new route has left the stack, and not at all when the route could not
// be opened.
void GroupChatManagerController::open(const QString& name, const QVariant& arguments,
                                      const QMap<QString, QString>& parameters, std::function<void()> closed) {
    if (openRoute) {
        openRoute(name, arguments, parameters, std::move(closed));
        return;
    }
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator || !navigator->tryOpen(name, arguments, parameters) || !navigator->current()) {
        return;
    }
    if (closed) {
        // Right after the opening the current route is the new one, so its id has to be taken now,
        // before another page covers it.
        whenRouteLeaves(navigator, navigator->current()->id, std::move(closed));
    }
}

void GroupChatBinding::dependencies() {
    framework::Registry& registry = framework::Registry::instance();
    // A controller that is already registered is kept together with its state.
    if (!registry.isRegistered<GroupChatManagerController>()) {
        registry.lazyPut<GroupChatManagerController>([] { return std::make_unique<GroupChatManagerController>(); });
    }
    if (!registry.isRegistered<GroupChatManagersController>()) {
        registry.lazyPut<GroupChatManagersController>([] { return std::make_unique<GroupChatManagersController>(); });
    }
}

} // namespace app
