#include "app/contacts/contacts_new_controller.h"

#include "app/contacts/pc_main_contact_controller.h"
#include "app/core/config.h"
#include "app/core/console_log.h"
#include "app/core/file_utils.h"
#include "app/messaging/contact_conversations.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/messaging_events.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "app/ui_kit/main_destination.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QPointer>

namespace app {

namespace {

ContactManageSevice& contactStore() {
    return MessageManagementService::instance().contacts();
}

// A count as the server may write it: a number or its decimal text; anything else reads as 0.
int countOf(const nlohmann::ordered_json& value) {
    if (value.is_number_integer()) {
        return int(value.get<qint64>());
    }
    if (value.is_string()) {
        bool ok = false;
        const int count = QString::fromStdString(value.get<std::string>()).trimmed().toInt(&ok);
        return ok ? count : 0;
    }
    return 0;
}

} // namespace

void ContactsNewController::onInit() {
    ContactsGrouping::onInit();
    UserData& user = UserData::instance();
    userId = user.userId();
    ownUuid = user.uuid();
    if (m_subscribed) {
        return;
    }
    m_subscribed = true;
    FileUtils::writeToLogFile(QStringLiteral("_chatListSubscription开始监听"));
    m_changeRemarkSubscription = IMEventBus::instance().on<ChangeRemarkEvent>(
        [this](const ChangeRemarkEvent&) {
            loadData();
            FileUtils::writeToLogFile(QStringLiteral("ChangeRemarkEvent----"));
        },
        this);
    m_contactsSubscription = IMEventBus::instance().on<ContactsEvent>(
        [this](const ContactsEvent& event) {
            switch (event.type) {
            case ContactsEventType::updateFrientData:
                FileUtils::writeToLogFile(QStringLiteral("updateFrientData---"));
                loadData();
                break;
            case ContactsEventType::updateNewFrientData:
                framework::startTask(loopNewFriends(), QStringLiteral("friend requests"));
                break;
            case ContactsEventType::addFriendComplete:
                addFriendData();
                break;
            case ContactsEventType::updateSearchBarView:
                emit updateViews(QString::fromLatin1(kSearchBarUpdateId));
                break;
            default:
                break;
            }
        },
        this);
}

void ContactsNewController::onReady() {
    framework::startTask(loopNewFriends(), QStringLiteral("friend requests"));
    loadData();
}

void ContactsNewController::onClose() {
    m_changeRemarkSubscription.cancel();
    m_contactsSubscription.cancel();
    ContactsGrouping::onClose();
}

void ContactsNewController::loadData() {
    const std::vector<FriendList> stored = contactStore().friends.toList();
    QList<FriendList> friends(stored.begin(), stored.end());
    sortListBySuspensionTag(friends);
    refreshContacts(std::move(friends));
}

void ContactsNewController::refreshContacts(QList<FriendList> friends) {
    QList<ContactLetterGroup> groups = groupingOfContacts(friends);
    friendsList.assign(std::move(friends));
    groupedContacts.setValue(std::move(groups));
    refreshKey.setValue(refreshKey.value() + 1);
}

std::optional<FriendList> ContactsNewController::getFriend(const QString& uuid) const {
    for (const FriendList& contact : friendsList.value()) {
        if (contact.userUUid && *contact.userUUid == uuid) {
            return contact;
        }
    }
    return std::nullopt;
}

QCoro::Task<> ContactsNewController::loopNewFriends() {
    const framework::LifeGuard alive = guard();
    const QString forUser = UserData::instance().userId();
    auto request = repository().getNewFriends(forUser);
    bool listed = false;
    const std::function<void(const FriendsModel&)> onPage = [this, &listed](const FriendsModel& page) {
        const std::vector<FriendList> entries = page.list.value_or(std::vector<FriendList>{});
        newFriendsList.assign(QList<FriendList>(entries.begin(), entries.end()));
        listed = true;
    };
    CallOptions<FriendsModel> options;
    options.showLoad = false;
    auto pending = callDataService<FriendsModel>(std::move(request), onPage, std::move(options));
    co_await std::move(pending);
    if (!alive || !listed) {
        co_return;
    }
    co_await getNewFriendsCount(forUser);
}

QCoro::Task<> ContactsNewController::getNewFriendsCount(QString forUser) {
    QPointer<ContactsNewController> self(this);
    auto request = repository().getNewFriendsNum(forUser, [self](const nlohmann::ordered_json& reply) {
        if (self) {
            self->applyCachedCount(reply);
        }
    });
    const std::function<void(const FriendsApplyModel&)> onCount = [this](const FriendsApplyModel& model) {
        if (!model.count) {
            return;
        }
        const int count = int(*model.count);
        setCount(count);
        if (newFriendsList.size() > count) {
            newFriendsList.assign(newFriendsList.value().mid(0, std::max(0, count)));
        }
    };
    CallOptions<FriendsApplyModel> options;
    options.showLoad = false;
    options.onError = [](const BaseException& error) {
        ConsoleLog::write(QStringLiteral("Error fetching data: ") + error.message());
    };
    auto pending = callDataService<FriendsApplyModel>(std::move(request), onCount, std::move(options));
    co_await std::move(pending);
}

std::optional<int> countOfCachedReply(const nlohmann::ordered_json& reply) {
    if (!reply.is_object()) {
        return std::nullopt;
    }
    const auto status = reply.find("status");
    const auto data = reply.find("data");
    if (status == reply.end() || !status->is_number_integer() || status->get<qint64>() != 0 ||
        data == reply.end() || data->is_null()) {
        return std::nullopt;
    }
    const auto count = data->is_object() ? data->find("count") : data->end();
    return count != data->end() ? countOf(*count) : 0;
}

void ContactsNewController::applyCachedCount(const nlohmann::ordered_json& reply) {
    if (const std::optional<int> count = countOfCachedReply(reply)) {
        setCount(*count);
        return;
    }
    const auto msg = reply.is_object() ? reply.find("msg") : reply.end();
    ConsoleLog::write(msg != reply.end() && msg->is_string() ? QString::fromStdString(msg->get<std::string>())
                                                             : QString());
    // The badge keeps what it shows.
    newFriendsCount.setValue(0);
}

void ContactsNewController::setCount(int count) {
    newFriendsCount.setValue(count);
    NewFriendCountEvent counted;
    counted.count = count;
    IMEventBus::instance().fire(std::move(counted));
}

void ContactsNewController::addFriendData() {
    framework::startTask(loopNewFriends(), QStringLiteral("friend requests"));
    loadData();
    if (!agreedFriendUuid) {
        return;
    }
    const QString uuid = *agreedFriendUuid;
    agreedFriendUuid.reset();
    if (const std::optional<FriendList> contact = getFriend(uuid)) {
        pcMainContactController().updateRightContactDetail(*contact, true);
    }
}

void ContactsNewController::addFriends(const std::function<void()>& onLimit) {
    if (contactStore().friendCount < AppConfig::maxFriends()) {
        pcMainContactController().showLeftAddFriend();
    } else if (onLimit) {
        onLimit();
    }
}

QCoro::Task<std::optional<FriendsAndGroupModel>>
ContactsNewController::searchContactsAndGroupChatFromNet(QString text) {
    if (text.isEmpty()) {
        co_return std::nullopt;
    }
    try {
        FriendsAndGroupModel found = co_await repository().getFriendAndGroupSearchList(userId, text);
        co_return std::optional<FriendsAndGroupModel>(std::move(found));
    } catch (...) {
        co_return std::nullopt;
    }
}

void ContactsNewController::changeExpand(int section, bool expanded) {
    switch (section) {
    case requests:
        expandNewFriends.setValue(expanded);
        break;
    case groups:
        expandGroups.setValue(expanded);
        break;
    case services:
        expandServices.setValue(expanded);
        break;
    case friends:
        expandContacts.setValue(expanded);
        break;
    default:
        break;
    }
}

void ContactsNewController::changeCurrentUserInfo(const FriendList& contact) {
    pcMainContactController().updateRightContactDetail(contact);
}

QCoro::Task<> ContactsNewController::gotoGroupChat(GroupModel group) {
    const framework::LifeGuard alive = guard();
    const QString channel = group.groupChannelName.value_or(QString());
    if (channel.isEmpty()) {
        co_return;
    }
    auto finding = MessageManagementService::instance().getOrCreateMessageBody(channel);
    MessageBodyPtr conversation = co_await finding;
    if (!alive || !conversation) {
        co_return;
    }
    ChatListEvent open;
    open.type = ChatListEventType::goChatView;
    open.messageBody = conversation;
    IMEventBus::instance().fire(std::move(open));
    selectMainDestination(MainDestination::conversations);
}

void ContactsNewController::updateServiceInfo(const ServiceModel& service) {
    pcMainContactController().updateRightContactServiceDetail(service);
}

void ContactsNewController::goAudit(const FriendList& request) {
    pcMainContactController().showVerifyFriendPage(request);
}

std::vector<GroupModel> ContactsNewController::groupsModel() const {
    return contactStore().groups.toList();
}

std::vector<ServiceModel> ContactsNewController::servicesModel() const {
    return contactStore().services;
}

namespace {

void redrawServices() {
    if (auto* page = framework::Registry::instance().tryFind<ContactsNewController>()) {
        page->refreshKey.setValue(page->refreshKey.value() + 1);
    }
}

} // namespace

void ContactsNewController::addFollowedService(const ServiceModel& service) {
    ContactConversations::current().addFollowedService(service);
    redrawServices();
}

void ContactsNewController::removeFollowedService(qint64 serviceId) {
    ContactConversations::current().removeFollowedService(serviceId);
    redrawServices();
}

} // namespace app
