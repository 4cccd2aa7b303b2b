/*
 * Lists a group's members page by page, searches them, and turns a position in the member grid
 * into an action. The route names the group in onInit, which has to come before onReady starts the
 * first load; fetch then gets a page for the current search text. membersOperation opens a
 * member's details or the friends picker, and open waits until the picker has left the navigation
 * stack. When the picker answers 1, reloadAllMembers asks for the whole list again in one large
 * page.
 */
#include "app/groups/group_more_member_controller.h"

#include "app/contacts/friends_list_controller.h"
#include "app/core/common_dialog.h"
#include "app/core/config.h"
#include "app/core/console_log.h"
#include "app/core/translation_service.h"
#include "app/core/user_notices.h"
#include "app/groups/group_chat_manager_controller.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QPointer>

#include <memory>

namespace app {

namespace {

// The member types of a group.
constexpr qint64 kMoreMemberOwner = 1;
constexpr qint64 kMoreMemberManager = 3;

} // namespace

GroupMoreMemberController::GroupMoreMemberController(RepositoryImpl& repository)
    : BaseController(repository) {}

GroupMoreMemberController::~GroupMoreMemberController() = default;

void GroupMoreMemberController::onInit() {
    BaseController::onInit();
    userId = UserData::instance().userId();
    QMap<QString, QString> parameters;
    // The page's own hook goes before the navigator. With neither, or when the keys are missing,
    // authorType becomes 0 and groupId is empty; a text such as "abc" also gives 0.
    if (routeParameters) {
        parameters = routeParameters();
    } else if (const framework::Navigator* navigator = framework::Navigator::instance()) {
        parameters = navigator->parameters();
    }
    bool parsed = false;
    const int type = parameters.value(QStringLiteral("authorType")).toInt(&parsed, 10);
    authorType = parsed ? type : 0;
    groupId = parameters.value(QStringLiteral("groupId"));
}

void GroupMoreMemberController::onReady() {
    BaseController::onReady();
    framework::Registry& registry = framework::Registry::instance();
    // Only a settings page that is already open lends its record; a lookup must not start a new one.
    if (registry.isRegistered<GroupChatManagerController>() && !registry.isPrepared<GroupChatManagerController>()) {
        if (auto* settings = registry.tryFind<GroupChatManagerController>()) {
            groupModel = settings->groupModel;
        }
    }
    framework::startTask(refreshData(), QStringLiteral("group more members"));
    // Should onReady run again, the flag keeps a single connection, so that one committed search
    // starts one load.
    if (!m_listening) {
        m_listening = true;
        connect(&searchController, &InputTextSpanController::committed, this,
                &GroupMoreMemberController::onSearchCommitted);
    }
}

void GroupMoreMemberController::onClose() {
    releaseRefresher();
    *m_alive = 1;
    // Work that still holds the old token now reads 1 from it; the fresh token starts at 0 for
    // what begins later.
    m_alive = std::make_shared<int>(0);
    BaseController::onClose();
}

QCoro::Task<std::optional<PagingDataWrapper<Members>>> GroupMoreMemberController::fetch(int offset) {
    // The controller may be deleted while the request runs, so self is checked before a member is
    // touched again. A deleted controller and an absent answer both give nullopt.
    QPointer<GroupMoreMemberController> self(this);
    RepositoryImpl::GroupMemberQuery query;
    query.pageNum = offset;
    query.pageSize = pageSize;
    query.queryType = 0;
    query.search = searchKey.value();
    CallOptions<GroupMembersModel> options;
    options.showLoad = false;
    auto call = callDataService<GroupMembersModel>(repository().getGroupMember(userId, groupId, std::move(query)),
                                                   {}, std::move(options));
    const std::optional<GroupMembersModel> page = co_await std::move(call);
    if (!self || !page) {
        co_return std::nullopt;
    }
    // total later sizes the page in reloadAllMembers, so a missing one falls back to
    // kDefaultTotal, while the wrapper below reports 0 for it.
    self->total = page->total ? int(*page->total) : kDefaultTotal;
    const std::vector<Members> members = page->list.value_or(std::vector<Members>());
    co_return PagingDataWrapper<Members>{int(page->pageSize.value_or(0)), int(page->total.value_or(0)),
                                         QList<Members>(members.begin(), members.end())};
}

void GroupMoreMemberController::onSearchCommitted(const QString& committed) {
    if (committed == searchKey.value()) {
        return;
    }
    searchKey.setValue(committed);
    // An emptied box loads the whole list again, so the grid and the picker see the group's members
    // rather than the last search's.
    framework::startTask(refreshData(), QStringLiteral("group member search"));
}

// Looks through the loaded members only: the first of type 1 counts, and the text is empty when
// none is among them.
QString GroupMoreMemberController::getGroupOwnerUserUUid() const {
    for (const Members& member : pagingData.items.value()) {
        if (member.memberType.value_or(0) == kMoreMemberOwner) {
            return member.userUUid.value_or(QString());
        }
    }
    return {};
}

// Everything travels as text in the route. With loaded members a of type 1, b of type 0 and c of
// type 3, fUuids is "a,b,c", the owner "a" and groupManagerIds "a,c", as the owner is listed with
// the managers.
QList<std::pair<QString, QString>> GroupMoreMemberController::pickerParameters(bool remove) const {
    QStringList uuids;
    QStringList managers;
    for (const Members& member : pagingData.items.value()) {
        const QString id = member.userUUid.value_or(QString());
        uuids.append(id);
        const qint64 type = member.memberType.value_or(0);
        if (type == kMoreMemberOwner || type == kMoreMemberManager) {
            managers.append(id);
        }
    }
    return {{QStringLiteral("fUuids"), uuids.join(QLatin1Char(','))},
            {QStringLiteral("groupId"), groupId},
            {QStringLiteral("groupOwnerUserUUid"), getGroupOwnerUserUUid()},
            {QStringLiteral("groupManagerIds"), managers.join(QLatin1Char(','))},
            {QStringLiteral("type"),
             remove ? QStringLiteral("deleteGroupNumber") : QStringLiteral("addFriendToGroup")}};
}

void GroupMoreMemberController::memberClick(const Members& member) {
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
    const QString channel = groupModel ? groupModel->groupChannelName.value_or(QString()) : QString();
    open(QStringLiteral("/contacts-deatils"), QVariant::fromValue(contact),
         {{QStringLiteral("chat_type"), QStringLiteral("group")}, {QStringLiteral("group_chat_channel"), channel}},
         {});
}

// Positions past the members stand for the two picker jobs. With 12 members loaded, 0 to 11 open a
// member, 12 adds and 13 or more removes; a negative one is ignored.
void GroupMoreMemberController::membersOperation(int index, const std::function<void(const QString&)>& limit) {
    const QList<Members> members = pagingData.items.value();
    const int count = int(members.size());
    if (index < 0) {
        return;
    }
    if (index < count) {
        memberClick(members.at(index));
        return;
    }
    const bool remove = index > count;
    // The limit is held against the group record's count and not the loaded list, which a search
    // or paging may shorten. Without a record the count is taken as 0. Removing skips the check.
    const qint64 memberCount = groupModel ? groupModel->memberCount.value_or(0) : 0;
    if (!remove && memberCount >= AppConfig::maxGroupMembers()) {
        if (limit) {
            limit(text("max_group_members"));
        }
        return;
    }
    QPointer<GroupMoreMemberController> self(this);
    open(QStringLiteral("/friends-list"), {}, pickerParameters(remove), [self](std::optional<int> result) {
        ConsoleLog::write(QStringLiteral("friends-list result: ") +
                          (result ? QString::number(*result) : QStringLiteral("null")));
        if (self && result == 1) {
            framework::startTask(self->reloadAllMembers(), QStringLiteral("group members after a change"));
        }
    });
}

QCoro::Task<> GroupMoreMemberController::reloadAllMembers() {
    // One page is to hold everyone: the last known total plus kPageSize spare places for people
    // just added, so a total of 120 asks for 120 + kPageSize. This method leaves the size
    // enlarged.
    pageSize = total + kPageSize;
    if (showLoadingBox) {
        showLoadingBox();
    } else if (CommonDialog::instance().hasStrategy()) {
        CommonDialog::instance().showLoadingDialog(QString());
    }
    // Copied before the wait, since the controller may be deleted by the time the reload ends;
    // nothing after the wait uses a member.
    const std::function<void()> dismiss = dismissLoadingBox;
    auto refreshing = refreshData();
    co_await std::move(refreshing);
    // The box goes whether the reload succeeded or not; a closed page's box goes too.
    if (dismiss) {
        dismiss();
    } else {
        UserNotices::dismiss();
    }
}

void GroupMoreMemberController::open(const QString& name, const QVariant& arguments,
                                     const QList<std::pair<QString, QString>>& parameters,
                                     std::function<void(std::optional<int>)> closed) {
    if (openRoute) {
        openRoute(name, arguments, parameters, std::move(closed));
        return;
    }
    QMap<QString, QString> texts;
    for (const auto& [key, value] : parameters) {
        texts.insert(key, value);
    }
    framework::Navigator* navigator = framework::Navigator::instance();
    // When the route doesn't open, closed is never called.
    if (!navigator || !navigator->tryOpen(name, arguments, texts) || !navigator->current()) {
        return;
    }
    if (!closed) {
        return;
    }
    // The picker tells its result before it leaves the stack; the answer counts once it has left.
    const framework::Registry::RouteId route = navigator->current()->id;
    // Shared by the two connections: the first writes the result, the second reads it. It stays
    // empty if the picker leaves without telling one, and closed then gets nullopt.
    auto result = std::make_shared<std::optional<int>>();
    FriendsListOutcome& outcome = FriendsListOutcome::instance();
    auto told = std::make_shared<QMetaObject::Connection>();
    *told = QObject::connect(&outcome, &FriendsListOutcome::finished, &outcome,
                             [result] { *result = FriendsListOutcome::instance().result(); });
    auto left = std::make_shared<QMetaObject::Connection>();
    QPointer<framework::Navigator> watched(navigator);
    *left = QObject::connect(navigator, &framework::Navigator::routeChanged, navigator,
                             [watched, route, result, told, left, closed] {
                                 // routeChanged can also come for pages opened or closed above the
                                 // picker; while the picker's id is still in the stack, the wait
                                 // goes on.
                                 for (int index = 0; watched && index < watched->depth(); ++index) {
                                     if (watched->routeAt(index)->id == route) {
                                         return;
                                     }
                                 }
                                 // Both connections end before closed runs, so it is called once,
                                 // and a picker opened from inside it starts a wait of its own.
                                 QObject::disconnect(*told);
                                 QObject::disconnect(*left);
                                 closed(*result);
                             });
}

void GroupMoreMemberBinding::dependencies() {
    framework::Registry& registry = framework::Registry::instance();
    // Only a factory is stored, so the controller is built at its first lookup; an existing
    // registration is left as it is.
    if (!registry.isRegistered<GroupMoreMemberController>()) {
        registry.lazyPut<GroupMoreMemberController>([] { return std::make_unique<GroupMoreMemberController>(); });
    }
}

} // namespace app
