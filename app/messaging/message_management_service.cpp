#include "app/messaging/message_management_service.h"

#include "app/core/common_dialog.h"
#include "app/core/file_utils.h"
#include "app/core/user_notices.h"
#include "app/messaging/contacts_loading_box.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/pub_service.h"
#include "app/messaging/task_without_result.h"
#include "app/service/database/database_tool.h"
#include "app/service/document_store_manager.h"
#include "app/service/http/concurrent_pool.h"
#include "app/service/http/repository_impl.h"
#include "app/service/login_model.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/time_labels.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>

#include <algorithm>

namespace app {

namespace {

constexpr int kNewestPage = 20;
const QString kInitLoading = QStringLiteral("init_loading");

QString textOr(const std::optional<QString>& text) {
    return text.value_or(QString());
}

QStringList memberAvatars(const GroupModel& group) {
    return group.avatars().value_or(QStringList());
}

// The store's defaults: the app's own services.
StoreServices withDefaults(StoreServices services) {
    if (!services.repository) {
        services.repository = []() -> const RepositoryImpl& {
            return framework::Registry::instance().find<RepositoryImpl>(
                QString::fromLatin1(Repository::kTag));
        };
    }
    if (!services.database) {
        services.database = []() -> DataBaseTool& { return messagingDatabase(); };
    }
    if (!services.documents) {
        services.documents = []() -> DocumentStoreManager& { return DocumentStoreManager::instance(); };
    }
    if (!services.user) {
        services.user = []() -> UserData& { return UserData::instance(); };
    }
    if (!services.nowMs) {
        services.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    }
    if (!services.showContactsLoading) {
        services.showContactsLoading = [] {
            if (OverlayHost* host = OverlayHost::current(); host && !host->hasTag(kInitLoading)) {
                OverlayOptions options;
                options.tag = kInitLoading;
                options.clickMaskDismiss = false;
                host->showOverlay(new ContactsLoadingBox(), options);
            }
        };
    }
    if (!services.dismissContactsLoading) {
        services.dismissContactsLoading = [] {
            if (OverlayHost* host = OverlayHost::current()) {
                host->dismissTag(kInitLoading);
            }
        };
    }
    if (!services.replacePage) {
        services.replacePage = [](const QString& route, const QVariantMap& arguments) {
            if (framework::Navigator* navigator = framework::Navigator::instance()) {
                navigator->replace(route, arguments);
            }
        };
    }
    return services;
}

} // namespace

MessageManagementService& MessageManagementService::instance() {
    static MessageManagementService store;
    return store;
}

MessageManagementService::MessageManagementService(StoreServices services)
    : m_services(withDefaults(std::move(services)))
    , m_contacts(*this, m_services) {}

MessageManagementService::~MessageManagementService() = default;

const RepositoryImpl& MessageManagementService::repository() const {
    return m_services.repository();
}

DataBaseTool& MessageManagementService::database() const {
    return m_services.database();
}

UserData& MessageManagementService::user() const {
    return m_services.user();
}

qint64 MessageManagementService::nowMs() const {
    return m_services.nowMs();
}

void MessageManagementService::reset() {
    m_contacts.reset();
    m_prefetched.clear();
    m_signInLoadWaiting = false;
    for (const MessageBodyPtr& conversation : messageBodyList) {
        conversation->close();
    }
    messageBodyList.clear();
    currentChannelId.clear();
    allUnReadNumber.setValue(0);
    isBackground = false;
    topList = QStringList();
    extensionTimeToken = 0;
    // A countdown whose entry is gone stops at its next tick.
    burnTimers.clear();
    cancelToken->cancel();
    cancelToken = CancelToken::create();
    const std::vector<std::function<void()>> listeners = resetListeners;
    for (const std::function<void()>& listener : listeners) {
        listener();
    }
}

QCoro::Task<> MessageManagementService::loadForSignIn() {
    m_signInLoadWaiting = false;
    const CancelTokenPtr signedIn = cancelToken;
    auto loading = m_contacts.getAllContacts();
    co_await loading;
    m_signInLoadWaiting = !signedIn->isCancelled();
}

QCoro::Task<> MessageManagementService::loadForMainPage() {
    const bool takenOver = std::exchange(m_signInLoadWaiting, false);
    if (!takenOver) {
        reset();
    }
    auto pins = getTopMessageListMethod();
    co_await pins;
    framework::startTask(requestPushConfig(), QStringLiteral("requestPushConfig"));
    if (takenOver) {
        // The contact load goes on from the sign-in; its indicator shows on the main page as a load's would.
        m_contacts.showLoadingWhileFriendsLoad();
        refreshChatList();
    } else {
        framework::startTask(m_contacts.getAllContacts(), QStringLiteral("getAllContacts"));
    }
}

MessageBodyPtr MessageManagementService::conversationOf(const QString& channel) const {
    if (messageBodyList.size() != m_indexedLength) {
        reindexConversations();
    }
    auto found = m_positions.find(channel);
    if (found == m_positions.end()) {
        return nullptr;
    }
    // The place known, followed through the moves made since it was written.
    std::size_t at = found->position;
    for (std::size_t move = found->moves - m_movesBefore; move < m_moves.size(); ++move) {
        const Move& made = m_moves[move];
        if (at == made.from) {
            at = made.to;
        } else if (at >= made.to && at < made.from) {
            ++at;
        }
    }
    if (at >= messageBodyList.size() || messageBodyList[at]->sendChannel != channel) {
        // The list was changed from outside: read it again.
        reindexConversations();
        const auto again = m_positions.constFind(channel);
        return again == m_positions.constEnd() ? nullptr : messageBodyList[again->position];
    }
    *found = Place{at, m_movesBefore + m_moves.size()};
    return messageBodyList[at];
}

void MessageManagementService::reindexConversations() const {
    m_movesBefore += m_moves.size();
    m_moves.clear();
    m_positions.clear();
    m_positions.reserve(qsizetype(messageBodyList.size()));
    for (std::size_t index = 0; index < messageBodyList.size(); ++index) {
        // The first of two conversations of one channel is the one found.
        const QString& channel = messageBodyList[index]->sendChannel;
        if (!m_positions.contains(channel)) {
            m_positions.insert(channel, Place{index, m_movesBefore});
        }
    }
    m_indexedLength = messageBodyList.size();
}

void MessageManagementService::moveConversationUp(std::size_t from, std::size_t to) {
    const MessageBodyPtr moving = messageBodyList[from];
    // The one found for its channel: else a second conversation of the channel moves, and the one found
    // may change.
    const bool indexed = conversationOf(moving->sendChannel) == moving;
    const auto first = messageBodyList.begin();
    std::rotate(first + std::ptrdiff_t(to), first + std::ptrdiff_t(from), first + std::ptrdiff_t(from) + 1);
    if (indexed && m_moves.size() < kMovesKept) {
        m_moves.push_back(Move{from, to});
    } else {
        reindexConversations();
    }
}

void MessageManagementService::addMessageBodyList(const MessageBodyPtr& conversation) {
    if (messageBodyList.size() == m_indexedLength) {
        if (!m_positions.contains(conversation->sendChannel)) {
            m_positions.insert(conversation->sendChannel,
                               Place{messageBodyList.size(), m_movesBefore + m_moves.size()});
        }
        ++m_indexedLength;
    } else {
        // The list was changed from outside: with this one it may have its old length again, and the next
        // look-up must still read it anew.
        m_indexedLength = kStaleIndex;
    }
    messageBodyList.push_back(conversation);
    ChatListEvent event;
    event.messageBody = conversation;
    IMEventBus::instance().fire(std::move(event));
}

QCoro::Task<MessageBodyPtr> MessageManagementService::getOrCreateMessageBody(QString channel,
                                                                             std::optional<bool> temp) {
    if (channel.isEmpty()) {
        co_return MessageBodyPtr();
    }
    // The second look after the build: a caller that raced this one may have listed the channel meanwhile.
    const auto listOnce = [this](const MessageBodyPtr& built) -> MessageBodyPtr {
        if (!built) {
            return nullptr;
        }
        if (MessageBodyPtr listed = conversationOf(built->sendChannel)) {
            built->close();
            return listed;
        }
        addMessageBodyList(built);
        return built;
    };
    if (channel.startsWith(QLatin1String("chgp"))) {
        const std::optional<GroupModel> group = m_contacts.groupByChannel(channel);
        if (!group) {
            co_return MessageBodyPtr();
        }
        if (MessageBodyPtr listed = conversationOf(channel)) {
            listed->groupVoice = group->isVoice != 2;
            co_return listed;
        }
        auto building = createGroupMessageBody(channel, *group);
        MessageBodyPtr built = co_await building;
        if (built && group->latestTimeToken) {
            built->setUpdateTime(group->latestTimeToken);
        }
        co_return listOnce(built);
    }
    const bool functions = CommonFuncation::instance().getAppState();
    if (channel.startsWith(QLatin1String("chsn")) && functions) {
        const std::optional<ServiceModel> service = m_contacts.serviceByChannel(channel);
        if (!service) {
            co_return MessageBodyPtr();
        }
        if (MessageBodyPtr listed = conversationOf(channel)) {
            co_return listed;
        }
        auto building = createServiceMessageBody(channel, *service);
        co_return listOnce(co_await building);
    }
    if (channel.startsWith(QLatin1String("chsf")) || !channel.startsWith(QLatin1String("ch"))) {
        co_return MessageBodyPtr();
    }
    std::optional<FriendList> contact;
    if (temp == true && functions) {
        contact = m_contacts.tempFriendByChannel(channel);
    } else {
        contact = m_contacts.friendByChannel(channel);
        if (!contact && !temp.has_value()) {
            contact = m_contacts.tempFriendByChannel(channel);
        }
    }
    if (!contact) {
        co_return MessageBodyPtr();
    }
    if (MessageBodyPtr listed = conversationOf(channel)) {
        listed->remarkName = contact->friendRemark;
        listed->groupVoice = contact->isVoice != 2;
        listed->isNotFriend = contact->isFriend == 2;
        co_return listed;
    }
    auto building = createFriendMessageBody(channel, *contact);
    MessageBodyPtr built = co_await building;
    if (built && contact->latestTimeToken) {
        built->setUpdateTime(contact->latestTimeToken);
    }
    co_return listOnce(built);
}

QCoro::Task<MessageBodyPtr> MessageManagementService::createMessageBody(QString channel) {
    // A channel that cannot name a table gets no conversation (create says so in the log).
    MessageBodyPtr conversation = MessageBody::create(0, channel);
    if (!conversation) {
        co_return MessageBodyPtr();
    }
    conversation->isTop = topList.contains(channel);
    subscribe(channel);
    auto reading = createMessageBodyGetMessages(channel, conversation);
    co_await reading;
    co_return conversation;
}

bool MessageManagementService::mentionsMe(const ChatMessage& message) const {
    const auto list = message.map->find("userList");
    if (list == message.map->end() || !list->is_string()) {
        return false;
    }
    const std::string needle = "\"userId\":\"" + user().userId().toStdString() + "\"";
    return list->get<std::string>().find(needle) != std::string::npos;
}

QCoro::Task<> MessageManagementService::createMessageBodyGetMessages(QString channel,
                                                                     MessageBodyPtr conversation) {
    Rows rows;
    if (auto prefetched = m_prefetched.find(channel); prefetched != m_prefetched.end()) {
        rows = std::move(*prefetched);
        m_prefetched.erase(prefetched);
    } else {
        DataBaseTool& db = database();
        auto checking = db.checkTable(channel);
        co_await checking;
        auto reading =
            db.selectLoadMoreMessage(channel, kNewestPage, nowTimeToken(), PageDirection::down, false, true);
        rows = co_await reading;
    }
    // A row that does not decode is skipped, so it does not keep the rest of the conversation away.
    auto decoding = ChatMessage::fromDatabaseRows(std::move(rows));
    const std::vector<ChatMessagePtr> messages = co_await decoding;
    for (const ChatMessagePtr& message : messages) {
        if (!message->position && !message->isRead && mentionsMe(*message)) {
            message->isAtMe = true;
            conversation->hasAtMe = true;
        }
        // Read from the table: listed, not written back.
        auto inserting = MessageModelExt::insertMessage(conversation, message, false, false);
        co_await inserting;
    }
    if (const ChatMessagePtr newest = MessageModelExt::firstChatMessage(*conversation)) {
        conversation->setUpdateTime(newest->timetoken);
    }
}

QCoro::Task<> MessageManagementService::prefetchNewestPages(QStringList channels) {
    QStringList missing;
    for (const QString& channel : channels) {
        if (!channel.isEmpty() && !conversationOf(channel) && !m_prefetched.contains(channel)) {
            missing.append(channel);
        }
    }
    if (missing.isEmpty()) {
        co_return;
    }
    const CancelTokenPtr signedIn = cancelToken;
    auto reading = database().selectNewestPages(missing, kNewestPage, nowTimeToken());
    std::vector<Rows> pages = co_await reading;
    if (signedIn->isCancelled()) {
        co_return; // a reset came meanwhile: the pages are of the user signed out
    }
    for (qsizetype index = 0; index < missing.size() && std::size_t(index) < pages.size(); ++index) {
        // Moved in: QHash::insert has no overload that moves, and would copy every row of the page.
        m_prefetched.emplace(missing[index], std::move(pages[std::size_t(index)]));
    }
}

void MessageManagementService::dropPrefetchedPages() {
    m_prefetched.clear();
}

QCoro::Task<MessageBodyPtr> MessageManagementService::createFriendMessageBody(QString channel,
                                                                              FriendList contact) {
    auto building = createMessageBody(channel);
    MessageBodyPtr conversation = co_await building;
    if (!conversation) {
        co_return MessageBodyPtr();
    }
    conversation->groupVoice = contact.isVoice != 2;
    conversation->uuid = textOr(contact.userUUid);
    conversation->avatar = contact.avatar;
    conversation->nickName = contact.nickName;
    conversation->remarkName = contact.friendRemark;
    conversation->isNotFriend = contact.isFriend == 2;
    co_return conversation;
}

QCoro::Task<MessageBodyPtr> MessageManagementService::createGroupMessageBody(QString channel,
                                                                             GroupModel group) {
    auto building = createMessageBody(channel);
    MessageBodyPtr conversation = co_await building;
    if (!conversation) {
        co_return MessageBodyPtr();
    }
    conversation->isGroup = true;
    conversation->groupVoice = group.isVoice != 2;
    conversation->groupAvatar = group.groupAvatar;
    conversation->memberAvatars = memberAvatars(group);
    conversation->nickName = group.chatGroupName ? *group.chatGroupName : group.defaultGroupName();
    co_return conversation;
}

QCoro::Task<MessageBodyPtr> MessageManagementService::createServiceMessageBody(QString channel,
                                                                               ServiceModel service) {
    auto building = createMessageBody(channel);
    MessageBodyPtr conversation = co_await building;
    if (!conversation) {
        co_return MessageBodyPtr();
    }
    if (!m_contacts.serviceByChannel(textOr(service.chatChannelName))) {
        m_contacts.services.push_back(service);
    }
    conversation->uuid = textOr(service.serviceUuid);
    conversation->avatar = service.serviceAvatar;
    conversation->nickName = service.serviceName;
    conversation->serviceId = service.id;
    conversation->serviceRandomNo = service.randomNo;
    conversation->isServiceNumber = true;
    co_return conversation;
}

void MessageManagementService::updateChatListSort() {
    // Pinned first, then the latest activity (a draft counts from its time) first; equal keys keep their
    // order. The keys are read once, and a list already in order, or with one conversation out of place (a
    // new message), is put right without a sort: that one moves to its place.
    struct Key {
        bool pinned;
        qint64 activity;
    };
    const auto before = [](const Key& left, const Key& right) {
        if (left.pinned != right.pinned) {
            return left.pinned;
        }
        return left.activity > right.activity;
    };
    std::vector<Key> keys;
    keys.reserve(messageBodyList.size());
    for (const MessageBodyPtr& conversation : messageBodyList) {
        const qint64 updated = conversation->updateTime().value_or(0);
        const qint64 drafted = conversation->draft.isEmpty() ? 0 : conversation->draftTime * 10000;
        keys.push_back(Key{conversation->isTop, std::max(updated, drafted)});
    }
    const auto out = std::is_sorted_until(keys.begin(), keys.end(), before);
    if (out == keys.end()) {
        return;
    }
    // One conversation that moved up: it is the first out of order, and the rest are in order without it.
    const auto rest = std::next(out);
    const bool oneMovedUp =
        std::is_sorted(rest, keys.end(), before) && (rest == keys.end() || !before(*rest, *std::prev(out)));
    if (oneMovedUp) {
        const auto place = std::upper_bound(keys.begin(), out, *out, before);
        moveConversationUp(std::size_t(out - keys.begin()), std::size_t(place - keys.begin()));
        return;
    }
    std::vector<std::size_t> order(keys.size());
    for (std::size_t index = 0; index < order.size(); ++index) {
        order[index] = index;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t left, std::size_t right) { return before(keys[left], keys[right]); });
    std::vector<MessageBodyPtr> sorted;
    sorted.reserve(order.size());
    for (const std::size_t index : order) {
        sorted.push_back(std::move(messageBodyList[index]));
    }
    messageBodyList = std::move(sorted);
    reindexConversations();
}

int MessageManagementService::unreadTotal() const {
    int total = 0;
    for (MessageBody* conversation : MessageBody::withUnread()) {
        const int unread = conversation->unReadNumber.value();
        if (unread == 0 || !conversation->messages.isNotEmpty() ||
            conversationOf(conversation->sendChannel).get() != conversation) {
            continue;
        }
        if (!conversation->lastMessageIsEmpty()) {
            total += unread;
        }
    }
    return total;
}

QCoro::Task<> MessageManagementService::topMessageListOperation(MessageBodyPtr conversation) {
    if (!conversation) {
        co_return;
    }
    operationTopMessageMethod(conversation);
    conversation->isTop = !conversation->isTop;
    if (conversation->isTop) {
        topList.removeAll(conversation->sendChannel);
        topList.prepend(conversation->sendChannel);
    } else {
        topList.removeAll(conversation->sendChannel);
    }
    updateChatListSort();
    saveTopList();
    co_return;
}

void MessageManagementService::operationTopMessageMethod(const MessageBodyPtr& conversation) {
    try {
        const int chatType = conversation->isGroup ? 2 : conversation->isServiceConversation() ? 3 : 1;
        const int doType = conversation->isTop ? 2 : 1;
        framework::startTask(withoutResult(repository().operationToMessageList(
                                 conversation->sendChannel, chatType, doType, user().userId())),
                             QStringLiteral("operationToMessageList"));
        MessageMap message = MessageMap::object();
        message["mType"] = "extension";
        message["text"] = "topMessageChange";
        message["channel"] = conversation->sendChannel.toStdString();
        message["doType"] = doType;
        message["device"] = device;
        startControl(user().userChannel(), std::move(message), QStringLiteral("topMessageChange"));
    } catch (const std::exception&) {
        // Pins are reported on a best-effort basis: the list is stored locally either way.
    }
}

void MessageManagementService::saveTopList() {
    nlohmann::ordered_json stored = nlohmann::ordered_json::array();
    for (const QString& channel : topList) {
        stored.push_back(channel.toStdString());
    }
    m_services.documents().put(QStringLiteral("IMTopList") + user().uuid(), stored);
}

QCoro::Task<> MessageManagementService::getTopMessageListMethod() {
    const QString key = QStringLiteral("IMTopList") + user().uuid();
    if (const std::optional<nlohmann::ordered_json> stored = m_services.documents().get(key);
        stored && stored->is_array()) {
        QStringList channels;
        for (const auto& item : *stored) {
            channels.append(item.is_string() ? QString::fromStdString(item.get<std::string>()) : QString());
        }
        topList = channels;
    }
    try {
        auto asking = repository().getToMessageList(user().userId());
        const TopMessageListModel answer = co_await asking;
        QStringList channels;
        nlohmann::ordered_json stored = nlohmann::ordered_json::array();
        for (const TopMessageModel& entry : answer.list.value_or(std::vector<TopMessageModel>{})) {
            channels.append(textOr(entry.chatChannelName));
            stored.push_back(textOr(entry.chatChannelName).toStdString());
        }
        topList = channels;
        m_services.documents().put(key, stored);
        for (const MessageBodyPtr& conversation : messageBodyList) {
            conversation->isTop = topList.contains(conversation->sendChannel);
        }
    } catch (const std::exception&) {
        // The local list stays.
    }
}

std::optional<QString> MessageManagementService::getDraft(const QString& channel) const {
    const MessageBodyPtr conversation = conversationOf(channel);
    return conversation ? std::optional<QString>(conversation->draft) : std::nullopt;
}

QCoro::Task<> MessageManagementService::clearMessages(MessageBodyPtr conversation) {
    if (!conversation) {
        co_return;
    }
    try {
        framework::startTask(database().clearAllMessage(conversation->sendChannel),
                             QStringLiteral("clearAllMessage"));
        UserNotices::dismiss();
        if (const ChatMessagePtr newest = MessageModelExt::firstChatMessage(*conversation)) {
            const MessageMap& map = *newest->map;
            const auto uuid = map.find("uuid");
            const auto id = map.find("messageId");
            const auto sender = map.find("device");
            auto deleting = repository().deleteMessageId(
                conversation->isGroup ? 2 : 1, conversation->sendChannel,
                uuid != map.end() && uuid->is_string() ? QString::fromStdString(uuid->get<std::string>())
                                                       : QString(),
                5, QString::number(id != map.end() && id->is_number_integer() ? id->get<qint64>() : 0),
                sender != map.end() && sender->is_number_integer()
                    ? std::optional<qint64>(sender->get<qint64>())
                    : std::nullopt,
                QString::number(newest->timetoken));
            co_await deleting;
        }
        MessageModelExt::messagesClear(*conversation);
        if (conversation->sendChannel == currentChannelId) {
            if (leaveRoom) {
                leaveRoom();
            } else {
                currentChannelId.clear();
            }
        }
        UserNotices::toastTextCenter(framework::translate(QStringLiteral("clear_chat_history_complete")));
        refreshChatList();
    } catch (const std::exception&) {
        // A failed request ends the clearing without a word, as the server still has the history.
    }
}

QCoro::Task<MessageBodyPtr> MessageManagementService::addGroupModel(GroupModel group) {
    auto storing = m_contacts.updataOrAddGroup(group);
    co_await storing;
    auto building = getOrCreateMessageBody(textOr(group.groupChannelName));
    co_return co_await building;
}

QCoro::Task<> MessageManagementService::updateGroup(qint64 groupId, qint64 timeToken) {
    const std::optional<GroupModel> group = m_contacts.groups.getByKey(groupId);
    if (!group) {
        co_return;
    }
    try {
        auto finding = getOrCreateMessageBody(textOr(group->groupChannelName));
        MessageBodyPtr conversation = co_await finding;
        if (!conversation) {
            co_return;
        }
        conversation->setUpdateTime(timeToken);
        auto asking = repository().getGroupInfo(user().userId(), QString::number(groupId));
        const GroupModel answer = co_await asking;
        if (!conversation->guard()) {
            co_return;
        }
        m_contacts.updateGroup(answer);
        // The stored record, which keeps its name when the answer has none.
        const GroupModel stored = m_contacts.groups.getByKey(groupId).value_or(answer);
        conversation->memberAvatars = memberAvatars(answer);
        QStringList names;
        for (const Members& member : answer.list.value_or(std::vector<Members>{})) {
            names.append(textOr(member.nickName));
        }
        conversation->nickName =
            stored.chatGroupName ? *stored.chatGroupName : names.join(QStringLiteral("、"));
        refreshChatList();
        if (conversation->sendChannel == currentChannelId && refreshOpenGroup) {
            refreshOpenGroup(conversation->sendChannel);
        }
    } catch (const std::exception&) {
        // The repository itself removes a group the server reports as gone.
    }
}

void MessageManagementService::dropConversation(const MessageBodyPtr& conversation) {
    const int unread = conversation->unReadNumber.value();
    allUnReadNumber.setValue(std::max(0, allUnReadNumber.value() - unread));
    conversation->unReadNumber.setValue(0);
    messageBodyList.erase(std::remove(messageBodyList.begin(), messageBodyList.end(), conversation),
                          messageBodyList.end());
    conversation->close();
}

QCoro::Task<> MessageManagementService::removeGroupById(qint64 groupId) {
    auto removing = m_contacts.removeGroupById(groupId);
    const std::optional<GroupModel> group = co_await removing;
    if (group) {
        removeGroup(*group);
    }
}

void MessageManagementService::removeGroup(const GroupModel& group) {
    const QString channel = textOr(group.groupChannelName);
    if (channel.isEmpty()) {
        return;
    }
    const MessageBodyPtr conversation = conversationOf(channel);
    if (!conversation) {
        return;
    }
    dropConversation(conversation);
    if (currentChannelId == channel) {
        currentChannelId.clear();
    }
    if (refreshChatArea) {
        refreshChatArea();
    }
    unsubscribe(channel);
    framework::startTask(database().deleteTable(channel), QStringLiteral("deleteTable"));
}

QCoro::Task<> MessageManagementService::deleteGroupAndSendMessage(qint64 groupId, MessageMap message) {
    auto removing = m_contacts.removeGroupById(groupId);
    const std::optional<GroupModel> group = co_await removing;
    const QString channel = group ? textOr(group->groupChannelName) : QString();
    if (channel.isEmpty()) {
        co_return;
    }
    startControl(channel, std::move(message), QStringLiteral("deleteGroup"));
    if (const MessageBodyPtr conversation = conversationOf(channel)) {
        MessageModelExt::messagesClear(*conversation);
        framework::startTask(database().clearAllMessage(channel), QStringLiteral("clearAllMessage"));
    }
}

QCoro::Task<MessageBodyPtr> MessageManagementService::addFriendAndCreateMessageBody(QString uuid,
                                                                                    bool isTemp) {
    try {
        auto asking = repository().getFriedInfo(user().userId(), uuid);
        const std::optional<FriendList> contact = co_await asking;
        if (!contact) {
            co_return MessageBodyPtr();
        }
        if (isTemp) {
            auto adding = m_contacts.addTempFriend(*contact);
            co_await adding;
        } else {
            auto adding = m_contacts.updataOrAddFriend(*contact);
            co_await adding;
        }
        if (!contact->chatChannelName) {
            co_return MessageBodyPtr();
        }
        auto building = getOrCreateMessageBody(*contact->chatChannelName);
        co_return co_await building;
    } catch (const std::exception&) {
        co_return MessageBodyPtr();
    }
}

QCoro::Task<> MessageManagementService::notificationAddFriendAndCreateMessageBody(FriendList contact) {
    framework::startTask(m_contacts.updataOrAddFriend(contact), QStringLiteral("updataOrAddFriend"));
    MessageMap message = MessageMap::object();
    message["mType"] = "notification";
    message["text"] = "agreeApply";
    message["uuid"] = user().uuid().toStdString();
    message["nickName"] = user().nickName().toStdString();
    const QString name = contact.friendRemark && !contact.friendRemark->isEmpty() ? *contact.friendRemark
                                                                                  : textOr(contact.nickName);
    message["groupName"] = name.toStdString();
    auto sending = sendControl(textOr(contact.chatChannelName), std::move(message));
    co_await sending;
}

QCoro::Task<> MessageManagementService::deleteFriend(qint64 userId) {
    auto removing = m_contacts.removeFriendByUserId(userId);
    const std::optional<FriendList> contact = co_await removing;
    if (!contact) {
        co_return;
    }
    const QString channel = textOr(contact->chatChannelName);
    std::vector<MessageBodyPtr> leaving;
    for (const MessageBodyPtr& conversation : messageBodyList) {
        if (conversation->sendChannel == channel) {
            leaving.push_back(conversation);
        }
    }
    for (const MessageBodyPtr& conversation : leaving) {
        dropConversation(conversation);
    }
    if (!channel.isEmpty()) {
        unsubscribe(channel);
        framework::startTask(database().deleteTable(channel), QStringLiteral("deleteTable"));
    }
    ContactsEvent changed;
    changed.type = ContactsEventType::updateFrientData;
    IMEventBus::instance().fire(std::move(changed));
    refreshChatList();
}

void MessageManagementService::sendDeleteMessageBody(const QString& channel, qint64 friendUserId,
                                                     qint64 ownUserId, const QString& friendChannel) {
    MessageMap toFriend = MessageMap::object();
    toFriend["mType"] = "extension";
    toFriend["text"] = "delete_friend";
    toFriend["userId"] = friendUserId;
    toFriend["myUserId"] = ownUserId;
    toFriend["device"] = device;
    toFriend["sendChannel"] = channel.toStdString();
    MessageMap toMine = MessageMap::object();
    toMine["mType"] = "extension";
    toMine["text"] = "delete_friend";
    toMine["myUserId"] = friendUserId;
    toMine["device"] = device;
    toMine["sendChannel"] = channel.toStdString();
    const QString ownChannel = user().userChannel();
    // In this order: the friend hears of it first.
    framework::startTask(
        [](MessageManagementService* store, QString first, MessageMap one, QString second, MessageMap two,
           qint64 removed) -> QCoro::Task<> {
            auto sendingOne = store->sendControl(first, std::move(one));
            co_await sendingOne;
            auto sendingTwo = store->sendControl(second, std::move(two));
            co_await sendingTwo;
            framework::startTask(store->deleteFriend(removed), QStringLiteral("deleteFriend"));
        }(this, friendChannel, std::move(toFriend), ownChannel, std::move(toMine), friendUserId),
        QStringLiteral("delete_friend"));
}

std::optional<FriendList> MessageManagementService::getfriendByUuid(const QString& uuid) const {
    return m_contacts.getfriendByUuid(uuid);
}

void MessageManagementService::sendUpdataUserDataMessage() {
    MessageMap message = MessageMap::object();
    message["mType"] = "extension";
    message["text"] = "updataUserData";
    message["uuid"] = user().uuid().toStdString();
    message["nickName"] = user().nickName().toStdString();
    startControl(user().userChannel(), std::move(message), QStringLiteral("updataUserData"));
}

QString MessageManagementService::tokenDigest(const QString& token) {
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QCoro::Task<> MessageManagementService::singleLoginMessage() {
    // The digest, not the token: every installation holds the payload key, so the token itself must not
    // travel. The other desktops compare it with the digest of their own token.
    MessageMap message = MessageMap::object();
    message["mType"] = "extension";
    message["text"] = "single_login";
    message["token"] = tokenDigest(user().token()).toStdString();
    message["device"] = "window";
    message["deviceId"] = (m_pub ? m_pub->deviceId : QString()).toStdString();
    auto sending = sendControl(user().userChannel(), std::move(message));
    co_await sending;
}

QCoro::Task<> MessageManagementService::requestPushConfig() {
    try {
        auto asking = repository().getPushConfig();
        const nlohmann::ordered_json data = co_await asking;
        const nlohmann::ordered_json* entries = &data;
        if (data.is_object() && data.contains("list")) {
            entries = &data.at("list");
        }
        if (!entries->is_array()) {
            co_return;
        }
        for (const auto& entry : *entries) {
            if (entry.is_object() && entry.value("config_type", nlohmann::ordered_json()) == 1) {
                user().setNotificationDisplayDetail(entry.value("config_value", nlohmann::ordered_json()) ==
                                                    1);
            }
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << "requestPushConfig" << QString::fromUtf8(error.what());
    }
}

QCoro::Task<> MessageManagementService::requestUserInfo() {
    try {
        auto asking = repository().getUserInfo();
        const ApiResponse reply = co_await asking;
        LoginModel record = LoginModel::fromJson(reply.data);
        record.token = user().token();
        user().saveLoginModelData(record, user().areaCode());
        IMEventBus::instance().fire(ChangeUserDataEvent{});
    } catch (const std::exception&) {
        // The profile shown stays as it was.
    }
}

QCoro::Task<> MessageManagementService::logout(QString device, bool offLogin) {
    if (isLoggingOut) {
        co_return;
    }
    isLoggingOut = true;
    if (clearUploads) {
        clearUploads();
    }
    if (m_pub) {
        // Closed, not restarted: a restart would subscribe the signed-out user's channel again and upload his
        // push token once more. The next sign-in starts the client anew.
        auto closing = m_pub->closeWithinLimit(false);
        const QString failure = co_await closing;
        if (!failure.isEmpty()) {
            FileUtils::writeToLogFile(QStringLiteral("logout: closing the real-time client failed: ") +
                                      failure);
        }
        m_pub->clearSubscribedChannels();
    }
    ConcurrentPool::instance().clear();
    auto closingDatabase = database().closeDataBase();
    co_await closingDatabase;
    reset();
    user().setToken(std::nullopt);
    PreferencesStore::instance().remove(QString::fromLatin1(prefs::kToken));
    if (deleteSignedInControllers) {
        deleteSignedInControllers();
    }
    QVariantMap arguments;
    arguments.insert(QStringLiteral("offLogin"), offLogin);
    arguments.insert(QStringLiteral("device"), device);
    m_services.replacePage(QStringLiteral("/scanlogin"), arguments);
}

void MessageManagementService::addMessageForChannel(const ChatMessagePtr& message, const QString& channel) {
    if (receiveMessage) {
        receiveMessage(message, channel);
    }
}

void MessageManagementService::uploadPushToken(const QString& pushToken,
                                               const std::optional<QString>& voipToken) {
    if (isLoggingOut) {
        return;
    }
    framework::startTask(withoutResult(repository().uploadPushToken(pushToken, voipToken)),
                         QStringLiteral("uploadPushToken"));
}

LinkStatus MessageManagementService::networkStatus() const {
    return networkCheck ? networkCheck() : LinkStatus::connected;
}

QList<std::pair<QString, QList<ChatMessagePtr>>> MessageManagementService::conversationMessages() const {
    QList<std::pair<QString, QList<ChatMessagePtr>>> walk;
    for (const MessageBodyPtr& conversation : messageBodyList) {
        QList<ChatMessagePtr> messages;
        for (const ChatMessagePtr& message : conversation->messages.toList()) {
            messages.append(message);
        }
        walk.append({conversation->sendChannel, messages});
    }
    return walk;
}

void MessageManagementService::sendUnsendMessage(const QString& channel, const ChatMessagePtr& message) {
    const MessageBodyPtr conversation = conversationOf(channel);
    if (conversation && message && sendUnsend) {
        sendUnsend(conversation, message);
    }
}

QCoro::Task<> MessageManagementService::sendControl(QString channel, MessageMap message) {
    SendPathLink* sender = messagingParts().sender;
    if (!sender) {
        FileUtils::writeToLogFile(QStringLiteral("no send path: a control message is dropped"));
        co_return;
    }
    auto sending = sender->sendControlMessage(channel, std::move(message));
    co_await sending;
}

void MessageManagementService::startControl(const QString& channel, MessageMap message, const QString& what) {
    framework::startTask(sendControl(channel, std::move(message)), what);
}

void MessageManagementService::subscribe(const QString& channel) {
    if (m_pub) {
        m_pub->addNewSubscribe(QStringList{channel});
    }
}

void MessageManagementService::unsubscribe(const QString& channel) {
    if (m_pub) {
        m_pub->removeSubscribe(channel);
    }
}

namespace MsgBodyUtil {

std::optional<FriendList> findFriendByChannel(const QString& channel) {
    return ContactManageSevice::instance().friendByChannel(channel);
}

std::optional<FriendList> findFriendByUserId(qint64 userId) {
    return ContactManageSevice::instance().friends.getByKey(userId);
}

} // namespace MsgBodyUtil

} // namespace app
