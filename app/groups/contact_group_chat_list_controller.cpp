/*
 * Runs the list page of groups and service numbers together with its search. An opening hands over
 * its records as route arguments: takeGroups shows the groups at once, while updateServiceList
 * shows the services after awaiting a reload. Both lists are held in full and as shown, and the
 * search either narrows the shown one from the full one or asks the server. A tapped entry is
 * resolved to a conversation, labelled and passed on as an event. The list controller must be
 * registered before the search controller, which looks it up when constructed.
 */
#include "app/groups/contact_group_chat_list_controller.h"

#include "app/contacts/new_friends_list_controller.h"
#include "app/core/common_dialog.h"
#include "app/core/console_log.h"
#include "app/core/im_event_bus.h"
#include "app/groups/contact_group_chat_search_list_controller.h"
#include "app/messaging/contact_manage_service.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/messaging_events.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "app/ui_kit/main_destination.h"
#include "app/ui_kit/open_arguments.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <nlohmann/json.hpp>

#include <QSet>

#include <vector>

namespace app {

namespace {

// Accepts a QList or a std::vector of exactly T and converts nothing else. An unset variant, or a
// list of another record type, gives an empty list, so servicesIn on a group opening's arguments
// finds no services.
template <typename T> QList<T> groupChatListRecordsIn(const QVariant& arguments) {
    if (arguments.metaType() == QMetaType::fromType<QList<T>>()) {
        return arguments.value<QList<T>>();
    }
    if (arguments.metaType() == QMetaType::fromType<std::vector<T>>()) {
        const auto records = arguments.value<std::vector<T>>();
        return QList<T>(records.begin(), records.end());
    }
    return {};
}

} // namespace

// ---- The list ----

ContactGroupChatListController::ContactGroupChatListController()
    : BaseController() {
    listKind = currentType();
}

ContactGroupChatListController::ContactGroupChatListController(RepositoryImpl& repository)
    : BaseController(repository) {
    listKind = currentType();
}

ContactGroupChatListController::~ContactGroupChatListController() = default;

// A routeType function takes precedence over the navigator. With neither, the kind is empty, which
// matches neither the "group" nor the "service" branch of the search.
QString ContactGroupChatListController::currentType() const {
    if (routeType) {
        return routeType();
    }
    const framework::Navigator* navigator = framework::Navigator::instance();
    return navigator ? navigator->parameters().value(QStringLiteral("type")) : QString();
}

QVariant ContactGroupChatListController::currentArguments() const {
    if (routeArguments) {
        return routeArguments();
    }
    const framework::Navigator* navigator = framework::Navigator::instance();
    return navigator ? navigator->arguments() : QVariant();
}

QList<GroupModel> ContactGroupChatListController::groupsIn(const QVariant& arguments) {
    return groupChatListRecordsIn<GroupModel>(arguments);
}

QList<ServiceModel> ContactGroupChatListController::servicesIn(const QVariant& arguments) {
    return groupChatListRecordsIn<ServiceModel>(arguments);
}

void ContactGroupChatListController::onInit() {
    BaseController::onInit();
    // The constructor has already read the kind once. A routeType set between construction and
    // this call replaces that value; without one the earlier value stands.
    if (routeType) {
        listKind = routeType();
    }
    takeGroups(currentArguments());
    framework::startTask(updateServiceList(), QStringLiteral("group chat list services"));
}

// Starts a new opening. Raising m_generation makes an updateServiceList still waiting for an
// earlier opening drop its result, and assigning both group lists undoes any narrowing by a
// search.
void ContactGroupChatListController::takeGroups(const QVariant& arguments) {
    m_arguments = arguments;
    ++m_generation;
    const QList<GroupModel> given = groupsIn(arguments);
    groups.assign(given);
    shownGroups.assign(given);
}

// Does for a controller that is already initialised what onInit does for a new one, with the kind
// and arguments passed in instead of read from the route.
void ContactGroupChatListController::reopen(const QString& kind, const QVariant& arguments) {
    listKind = kind;
    takeGroups(arguments);
    framework::startTask(updateServiceList(), QStringLiteral("group chat list services"));
}

QCoro::Task<> ContactGroupChatListController::updateServiceList() {
    // The arguments and the generation are copied before the first await, because a reopen may
    // replace both members while this is suspended. Afterwards alive is tested before
    // m_generation, since the members must not be read once the controller is gone.
    const framework::LifeGuard alive = guard();
    const QVariant arguments = m_arguments;
    const quint64 generation = m_generation;
    if (reloadServices) {
        auto reloading = reloadServices();
        co_await std::move(reloading);
    } else {
        auto reloading = ContactManageSevice::instance().getServiceContacts();
        co_await std::move(reloading);
    }
    // Another opening may have handed over its lists meanwhile: the latest counts.
    if (!alive || generation != m_generation) {
        co_return;
    }
    QList<ServiceModel> kept;
    // Keeps the first record of each id, in the given order, and keeps every record without an id:
    // ids 5, none, 5, 7, none become 5, none, 7, none.
    QSet<qint64> seen;
    for (const ServiceModel& service : servicesIn(arguments)) {
        if (service.id) {
            if (seen.contains(*service.id)) {
                continue;
            }
            seen.insert(*service.id);
        }
        kept.append(service);
    }
    shownServices.assign(kept);
    services.assign(kept);
}

// Changes the shown list alone and leaves the full one in services as it is. A record without an
// id never equals serviceId, so it stays.
void ContactGroupChatListController::removeShownService(qint64 serviceId) {
    shownServices.update([serviceId](QList<ServiceModel>& list) {
        list.removeIf([serviceId](const ServiceModel& service) { return service.id == serviceId; });
    });
}

void ContactGroupChatListController::openConversation(const MessageBodyPtr& conversation) {
    ChatListEvent open;
    open.type = ChatListEventType::goChatView;
    open.messageBody = conversation;
    IMEventBus::instance().fire(std::move(open));
    selectMainDestination(MainDestination::conversations);
}

// The channel is taken by value so that the coroutine owns it across its suspension, whatever
// happens to the caller's string.
QCoro::Task<MessageBodyPtr> ContactGroupChatListController::conversationFor(QString channel) {
    if (conversationOf) {
        auto finding = conversationOf(std::move(channel));
        co_return co_await std::move(finding);
    }
    auto finding = MessageManagementService::instance().getOrCreateMessageBody(channel);
    co_return co_await std::move(finding);
}

QCoro::Task<> ContactGroupChatListController::gotoGroupChat(GroupModel group) {
    // The group is a by-value copy and survives the wait, but the controller may not, hence the
    // guard. If the controller is gone or no conversation was found, nothing opens.
    const framework::LifeGuard alive = guard();
    auto finding = conversationFor(group.groupChannelName.value_or(QString()));
    const MessageBodyPtr conversation = co_await std::move(finding);
    if (!alive || !conversation) {
        co_return;
    }
    conversation->isGroup = true;
    // The conversation's member avatars are overwritten only when the group supplies a set;
    // otherwise they keep their earlier value.
    if (const std::optional<QStringList> faces = group.avatars()) {
        conversation->memberAvatars = *faces;
    }
    // The default name stands in only for an absent group name. A name that is present but empty
    // is used as it is.
    conversation->nickName = group.chatGroupName ? *group.chatGroupName : group.defaultGroupName();
    openConversation(conversation);
}

QCoro::Task<> ContactGroupChatListController::gotoServiceChat(ServiceModel service) {
    const framework::LifeGuard alive = guard();
    auto finding = conversationFor(service.chatChannelName.value_or(QString()));
    const MessageBodyPtr conversation = co_await std::move(finding);
    if (!alive || !conversation) {
        co_return;
    }
    // The flag, avatar and name are set before openConversation, so the event's receivers get a
    // conversation already labelled. Avatar and name are copied without a fallback, unlike the
    // group's name.
    conversation->isServiceNumber = true;
    conversation->avatar = service.serviceAvatar;
    conversation->nickName = service.serviceName;
    openConversation(conversation);
}

void GroupChatListBinding::dependencies() {
    framework::Registry& registry = framework::Registry::instance();
    if (auto* list = registry.tryFind<ContactGroupChatListController>()) {
        // A list still registered from an earlier opening shows what this opening asks for.
        const framework::Navigator* navigator = framework::Navigator::instance();
        list->reopen(navigator ? navigator->parameters().value(QStringLiteral("type")) : QString(),
                     navigator ? navigator->arguments() : QVariant());
    } else {
        registry.put(std::make_unique<ContactGroupChatListController>());
    }
    // The search controller is replaced at every opening, while the list controller is reused.
    // This has to follow the list's registration above, because the new search controller looks
    // the list up in its constructor.
    registry.remove<ContactGroupChatSearchListController>({}, true);
    registry.put(std::make_unique<ContactGroupChatSearchListController>());
}

// ---- The search ----

ContactGroupChatSearchListController::ContactGroupChatSearchListController()
    : listController(framework::Registry::instance().tryFind<ContactGroupChatListController>()) {}

ContactGroupChatSearchListController::~ContactGroupChatSearchListController() = default;

void ContactGroupChatSearchListController::onInit() {
    framework::Controller::onInit();
    // Typed text is logged and copied to searchText at once, but the filtering hangs on m_settled,
    // which watches searchText with kSearchDelay and passes the key to filter.
    m_listeners.push_back(searchController.listen(this, [this](const QString& typed) {
        searchText.setValue(typed);
        ConsoleLog::write(QStringLiteral("group chat list search: ") + typed);
    }));
    m_settled = std::make_unique<SettledValueAction<QString>>(searchText, kSearchDelay,
                                                              [this](const QString& key) { filter(key); });
}

void ContactGroupChatSearchListController::onClose() {
    // The settled action holds a callback into this object, so it is released first, before the
    // listeners, the results and the search field are taken down. The base class closes last.
    m_settled.reset();
    for (const QMetaObject::Connection& listener : m_listeners) {
        disconnect(listener);
    }
    m_listeners.clear();
    friendResults.clear();
    groupResults.clear();
    searchController.close();
    framework::Controller::onClose();
}

void ContactGroupChatSearchListController::filter(const QString& key) {
    // The app state picks the kind of search. When it is false, a non-empty key goes to the server
    // and fills friendResults and groupResults; otherwise the list controller's own records are
    // narrowed and the server is not asked.
    if (!CommonFuncation::instance().getAppState()) {
        if (!key.isEmpty()) {
            framework::startTask(searchOnServer(key), QStringLiteral("group chat list server search"));
        }
        return;
    }
    ContactGroupChatListController* list = listController;
    if (!list) {
        return;
    }
    // An empty key ends the search by showing both full lists again, whatever kind is open.
    if (key.isEmpty()) {
        list->shownGroups.assign(list->groups.value());
        list->shownServices.assign(list->services.value());
        return;
    }
    // Case-sensitive, the key as typed; an entry without a name never matches.
    if (list->listKind == QLatin1String("group")) {
        // Each search starts from the full list and not from the shown one, so shortening the key
        // brings entries back. With groups "Team A" and "team b", the key "Team" leaves "Team A"
        // only.
        QList<GroupModel> found;
        for (const GroupModel& group : list->groups.value()) {
            if (group.chatGroupName && group.chatGroupName->contains(key, Qt::CaseSensitive)) {
                found.append(group);
            }
        }
        list->shownGroups.assign(found);
    } else if (list->listKind == QLatin1String("service")) {
        QList<ServiceModel> found;
        for (const ServiceModel& service : list->services.value()) {
            if (service.serviceName && service.serviceName->contains(key, Qt::CaseSensitive)) {
                found.append(service);
            }
        }
        list->shownServices.assign(found);
    }
}

QCoro::Task<> ContactGroupChatSearchListController::searchOnServer(QString key) {
    const framework::LifeGuard alive = guard();
    auto* repository = framework::Registry::instance().tryFind<RepositoryImpl>(QString::fromLatin1("Repository"));
    if (!repository) {
        co_return;
    }
    std::optional<FriendsAndGroupModel> found;
    // The catch covers both making the request and awaiting it. An exception ends the search here,
    // before either result list is touched.
    try {
        auto asking = repository->getFriendAndGroupSearchList(UserData::instance().userId(), key);
        found = co_await std::move(asking);
    } catch (const std::exception& failure) {
        // A failed search finds nothing.
        ConsoleLog::write(QStringLiteral("group chat list search failed: ") + QString::fromUtf8(failure.what()));
        co_return;
    }
    if (!alive || !found) {
        co_return;
    }
    // A part missing from the reply becomes an empty list, so assigning it below clears what an
    // earlier search left there.
    QList<FriendList> friends;
    if (found->friendList && found->friendList->list) {
        friends = QList<FriendList>(found->friendList->list->begin(), found->friendList->list->end());
    }
    QList<GroupModel> foundGroups;
    if (found->groupList && found->groupList->list) {
        foundGroups = QList<GroupModel>(found->groupList->list->begin(), found->groupList->list->end());
    }
    friendResults.assign(friends);
    groupResults.assign(foundGroups);
}

// ---- Development runs ----

namespace {

// {"type": "group"} lists the user's groups, any other kind his followed service numbers: the records of its
// "list" when it has one, else what the contact store holds when the page opens.
OpenArguments groupChatListArguments(const QString& json) {
    OpenArguments opened;
    // Parsing with exceptions turned off yields a discarded value for malformed text. That is not
    // an object, so such input falls back to the kind "group" with the store's records.
    const auto document = nlohmann::ordered_json::parse(json.toStdString(), nullptr, false);
    QString kind = QStringLiteral("group");
    if (document.is_object() && document.contains("type") && document["type"].is_string()) {
        kind = QString::fromStdString(document["type"].get<std::string>());
    }
    opened.parameters.insert(QStringLiteral("type"), kind);
    // An empty array still counts as a list and opens an empty page; only a missing or non-array
    // "list" falls back to the store.
    const bool listed = document.is_object() && document.contains("list") && document["list"].is_array();
    const bool groups = kind == QLatin1String("group");
    ContactManageSevice& store = ContactManageSevice::instance();
    if (groups) {
        QList<GroupModel> records;
        if (listed) {
            // Entries that are not objects are skipped: a list of one object and the number 3
            // gives one record.
            for (const auto& entry : document["list"]) {
                if (entry.is_object()) {
                    records.append(GroupModel::fromJson(entry));
                }
            }
        } else {
            // The named vector ensures that begin and end belong to the same container.
            const std::vector<GroupModel> all = store.groups.toList();
            records = QList<GroupModel>(all.begin(), all.end());
        }
        // The variant must hold exactly QList<GroupModel>, one of the two types
        // groupChatListRecordsIn recognises; the service branch does the same with its own record
        // type.
        opened.arguments = QVariant::fromValue(records);
    } else {
        QList<ServiceModel> records;
        if (listed) {
            for (const auto& entry : document["list"]) {
                if (entry.is_object()) {
                    records.append(ServiceModel::fromJson(entry));
                }
            }
        } else {
            records = QList<ServiceModel>(store.services.begin(), store.services.end());
        }
        opened.arguments = QVariant::fromValue(records);
    }
    return opened;
}

// Initialising this constant is what registers the function for the route. The function itself
// runs later, so it reads the store as it is at that time.
const bool kGroupChatListOpenArgumentRegistered =
    registerOpenArgument(QStringLiteral("/group_chat_list"), groupChatListArguments);

// The new-friends page brings the group list's controllers along: the list when none is registered, then its
// search, which finds that list.
const bool kNewFriendsGroupListRegistered = NewFriendsListBinding::addDependencies([] {
    // Controllers already registered are left untouched here, whereas GroupChatListBinding reopens
    // the list and replaces the search.
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<ContactGroupChatListController>()) {
        registry.put(std::make_unique<ContactGroupChatListController>());
    }
    if (!registry.isRegistered<ContactGroupChatSearchListController>()) {
        registry.put(std::make_unique<ContactGroupChatSearchListController>());
    }
});

} // namespace

} // namespace app
