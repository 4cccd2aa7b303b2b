#include "app/messaging/control_actions.h"

#include "app/core/common_dialog.h"
#include "app/core/config.h"
#include "app/core/file_utils.h"
#include "app/core/im_event_bus.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/pub_service.h"
#include "app/service/http/app_exception.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preferences_store.h"
#include "app/service/records/message_values.h"
#include "app/service/user_data.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

namespace app {

namespace {

// Ids arrive as integers or as text; compared as text, parsed with 0 for text that is not a number.
QString idText(const MessageMap& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || found->is_null()) {
        return {};
    }
    if (found->is_string()) {
        return QString::fromStdString(found->get<std::string>());
    }
    if (found->is_number_integer()) {
        return QString::number(found->get<qint64>());
    }
    return QString::fromStdString(found->dump());
}

qint64 idNumber(const MessageMap& map, const char* key) {
    return idText(map, key).toLongLong();
}

bool isTrue(const MessageMap& map, const char* key) {
    const auto found = map.find(key);
    return found != map.end() && ((found->is_boolean() && found->get<bool>()) ||
                                  (found->is_number_integer() && found->get<qint64>() == 1) ||
                                  (found->is_string() && found->get<std::string>() == "true"));
}

bool fromThisPlatform(const MessageMap& map) {
    return idText(map, "device") == QLatin1String("3");
}

// The title of a group without a name: its members' remarks, else their nicknames.
QString memberNames(const GroupModel& group) {
    QStringList names;
    for (const Members& member : group.list.value_or(std::vector<Members>{})) {
        names.append(member.friendRemark && !member.friendRemark->isEmpty()
                         ? *member.friendRemark
                         : member.nickName.value_or(QString()));
    }
    return names.join(QLatin1Char(','));
}

QString titleOf(const GroupModel& group) {
    return group.chatGroupName && !group.chatGroupName->isEmpty() ? *group.chatGroupName : memberNames(group);
}

} // namespace

ControlActions::ControlActions(MessageManagementService& store, Options options)
    : m_store(store)
    , m_options(std::move(options)) {}

const RepositoryImpl& ControlActions::repository() const {
    if (m_options.repository) {
        return m_options.repository();
    }
    return framework::Registry::instance().find<RepositoryImpl>(QString::fromLatin1(Repository::kTag));
}

UserData& ControlActions::user() const {
    return m_options.user ? m_options.user() : UserData::instance();
}

QString ControlActions::currentRoute() const {
    if (m_options.currentRoute) {
        return m_options.currentRoute();
    }
    const framework::Navigator* navigator = framework::Navigator::instance();
    return navigator ? navigator->currentName() : QString();
}

void ControlActions::logout(bool offLogin, std::optional<QString> device) {
    framework::startTask(m_store.logout(device.value_or(QString()), offLogin), QStringLiteral("logout"));
}

void ControlActions::suspendAccount() {
    if (CommonDialog::instance().hasStrategy()) {
        CommonDialog::instance().showErrorImSnackBar(
            framework::translate(QStringLiteral("account_is_freeze")));
    }
    user().removeLoginData();
    if (PubService* pub = m_store.pubService()) {
        framework::startTask(pub->reset(), QStringLiteral("reset real-time client"));
    }
    const std::function<void(const QString&)> replace = m_options.replacePage;
    QTimer::singleShot(0, QCoreApplication::instance(), [replace] {
        const QString route = QStringLiteral("/zavezozor-login");
        if (replace) {
            replace(route);
        } else if (framework::Navigator* navigator = framework::Navigator::instance()) {
            navigator->replace(route);
        }
    });
    PreferencesStore::instance().clear();
    framework::startTask(Config::loadLocalDownloadedLanguage(),
                         QStringLiteral("loadLocalDownloadedLanguage"));
}

QCoro::Task<> ControlActions::addFriendAndCreateMessageBody(QString uuid, bool isTemp) {
    auto adding = m_store.addFriendAndCreateMessageBody(std::move(uuid), isTemp);
    (void)co_await adding;
}

void ControlActions::deleteFriend(qint64 userId) {
    framework::startTask(m_store.deleteFriend(userId), QStringLiteral("deleteFriend"));
}

void ControlActions::setCurrentChannelId(const QString& channel) {
    m_store.currentChannelId = channel;
}

void ControlActions::friendRequestArrived() {
    if (m_options.raiseFriendRequests) {
        m_options.raiseFriendRequests();
    }
}

void ControlActions::changeInputStatus(bool typing) {
    OpenConversationLink* open = messagingParts().openConversation;
    if (open && open->isRegistered()) {
        open->changeInputStatus(typing);
    }
}

void ControlActions::closeAuthorisationPage() {
    if (m_options.closeAuthorisationPage) {
        m_options.closeAuthorisationPage();
        return;
    }
    if (currentRoute() != QLatin1String(kAuthorisationRoute)) {
        return;
    }
    if (m_options.back) {
        m_options.back();
    } else if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->back();
    }
}

void ControlActions::pcAlreadyLogin() {
    PCLiveEvent live;
    live.isLive = true;
    IMEventBus::instance().fire(std::move(live));
    if (m_options.closeAuthorisationIndicator) {
        m_options.closeAuthorisationIndicator();
    } else if (m_options.dismissOverlay) {
        m_options.dismissOverlay();
    } else if (OverlayHost* host = OverlayHost::current()) {
        host->dismiss();
    }
}

void ControlActions::changeRemark(const QString& friendUserId, const QString& remark) {
    if (MessageToolLink* tool = messagingParts().messageTool) {
        tool->changeRemark(friendUserId, remark);
    }
}

void ControlActions::requestUserInfo() {
    framework::startTask(m_store.requestUserInfo(), QStringLiteral("requestUserInfo"));
}

void ControlActions::refreshTitle() {
    OpenConversationLink* open = messagingParts().openConversation;
    if (!m_store.currentChannelId.isEmpty() && open && open->isRegistered()) {
        open->refreshTitle();
    }
}

QCoro::Task<> ControlActions::handleGroupCommand(QString word, ChatMessagePtr message, QString channel) {
    (void)channel;
    if (!message) {
        co_return;
    }
    const MessageMap map = *message->map;
    if (word == QLatin1String("createGroup")) {
        co_await createGroupChat(map);
    } else if (word == QLatin1String("joinGroup")) {
        co_await joinGroupChat(map);
    } else if (word == QLatin1String("removeGroup")) {
        co_await removeGroupWhenGone(idNumber(map, "groupId"));
    } else if (word == QLatin1String("joinMembers")) {
        co_await newMembersJoinGroup(map);
    } else if (word == QLatin1String("removeMembers")) {
        co_await removeMemberFromGroup(map, message->timetoken);
    } else if (word == QLatin1String("initiativeDeleteGroup")) {
        co_await initiativeDeleteGroup(map, message->timetoken);
    } else if (word == QLatin1String("groupNameModify")) {
        co_await groupNameModify(map);
    } else if (word == QLatin1String("addGroupManagers") || word == QLatin1String("removeGroupManagers")) {
        addOrRemoveGroupManagers(word == QLatin1String("addGroupManagers"), map);
    }
}

QCoro::Task<> ControlActions::createGroupChat(MessageMap map) {
    try {
        auto asking = repository().getGroupInfo(user().userId(), idText(map, "groupId"));
        const GroupModel group = co_await asking;
        auto adding = m_store.addGroupModel(group);
        co_await adding;
    } catch (const std::exception&) {
        co_return;
    }
    co_await newMembersJoinGroup(std::move(map));
}

QCoro::Task<> ControlActions::joinGroupChat(MessageMap map) {
    try {
        auto asking = repository().getGroupInfo(user().userId(), idText(map, "groupId"));
        const GroupModel group = co_await asking;
        auto adding = m_store.addGroupModel(group);
        co_await adding;
    } catch (const std::exception&) {
        co_return;
    }
    if (message_values::textAt(map, "uuid") != user().uuid()) {
        refreshChatList();
    }
}

QCoro::Task<> ControlActions::removeGroupWhenGone(qint64 groupId) {
    if (!m_store.contacts().groupById(groupId)) {
        co_return;
    }
    try {
        auto asking = repository().getGroupInfo(user().userId(), QString::number(groupId));
        (void)co_await asking;
        FileUtils::writeToLogFile(
            QStringLiteral("kept group %1: the server still lists the user in it").arg(groupId));
    } catch (const std::exception&) {
        // The "not a member" answer has removed the group already; any other failure keeps it.
    }
}

std::optional<GroupModel> ControlActions::localGroup(const QString& groupId) const {
    return m_store.contacts().groups.firstWhereOrNull(
        [&](const GroupModel& group) { return group.id && QString::number(*group.id) == groupId; });
}

QCoro::Task<> ControlActions::newMembersJoinGroup(MessageMap map) {
    try {
        const QString groupId = idText(map, "groupId");
        // A notice without its group (a history copy keeps none) names no member list to reload.
        if (groupId.isEmpty()) {
            co_return;
        }
        auto asking = repository().getGroupMember(user().userId(), groupId);
        const GroupMembersModel members = co_await asking;
        std::optional<GroupModel> group = localGroup(groupId);
        if (!group) {
            co_return;
        }
        group->list = members.list;
        m_store.contacts().groups.update(group->id.value_or(0), *group);
        auto finding = m_store.getOrCreateMessageBody(group->groupChannelName.value_or(QString()));
        const MessageBodyPtr conversation = co_await finding;
        if (conversation) {
            conversation->memberAvatars = group->avatars().value_or(QStringList());
            conversation->nickName = titleOf(*group);
        }
        refreshChatList();
        refreshTitle();
    } catch (const std::exception& error) {
        qDebug().noquote() << "newMembersJoinGroup error: " << QString::fromUtf8(error.what());
    }
}

bool ControlActions::ownUserIdAmong(const MessageMap& map) const {
    const QString own = user().userId();
    return !own.isEmpty() && idText(map, "userIds").split(QLatin1Char(',')).contains(own);
}

QCoro::Task<> ControlActions::removeMemberFromGroup(MessageMap map, qint64 timeToken) {
    OpenConversationLink* open = messagingParts().openConversation;
    if (open && open->isRegistered() && !ownUserIdAmong(map)) {
        open->reloadMemberTotal();
    }
    auto updating = m_store.updateGroup(idNumber(map, "groupId"), timeToken);
    co_await updating;
}

QCoro::Task<> ControlActions::initiativeDeleteGroup(MessageMap map, qint64 timeToken) {
    const qint64 groupId = idNumber(map, "groupId");
    if (isTrue(map, "isCreator")) {
        co_await removeGroupWhenGone(groupId);
        co_return;
    }
    if (idText(map, "userId") != user().userId()) {
        auto updating = m_store.updateGroup(groupId, timeToken);
        co_await updating;
        co_return;
    }
    // The user left on another client; the desktop that sent it removed the group itself.
    if (!fromThisPlatform(map)) {
        co_await removeGroupWhenGone(groupId);
    }
}

QCoro::Task<> ControlActions::groupNameModify(MessageMap map) {
    std::optional<GroupModel> group = localGroup(idText(map, "groupId"));
    if (!group) {
        co_return;
    }
    const QString name = message_values::textAt(map, "groupName").value_or(QString());
    // A group keeps its name unless a rename gives a new one.
    if (name.isEmpty()) {
        co_return;
    }
    group->chatGroupName = name;
    auto finding = m_store.getOrCreateMessageBody(group->groupChannelName.value_or(QString()));
    const MessageBodyPtr conversation = co_await finding;
    if (!conversation) {
        co_return;
    }
    conversation->nickName = name;
    conversation->remarkName = name;
    refreshTitle();
    refreshChatList();
    m_store.contacts().updateGroup(*group);
}

void ControlActions::addOrRemoveGroupManagers(bool add, const MessageMap& map) {
    const MessageBodyPtr conversation =
        m_store.conversationOf(message_values::textAt(map, "channel").value_or(QString()));
    if (!conversation) {
        return;
    }
    std::optional<GroupModel> group = localGroup(idText(map, "groupId"));
    if (!group) {
        return;
    }
    conversation->nickName = titleOf(*group);
    if (ownUserIdAmong(map)) {
        const qint64 type = add ? 3 : 2;
        group->currentMemberType = type;
        m_store.contacts().groups.update(group->id.value_or(0), *group);
        OpenConversationLink* open = messagingParts().openConversation;
        if (!m_store.currentChannelId.isEmpty() && open && open->isRegistered()) {
            open->setCurrentMemberType(type);
        }
    }
    refreshChatList();
    refreshTitle();
}

} // namespace app
