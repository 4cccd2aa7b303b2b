/*
 * Loads and holds the user's friends, groups, temporary contacts and service accounts.
 * getAllContacts first rebuilds friends and groups, with their conversations, from the local
 * database; after serverLoadDelay, requestContacts pages through the server's lists and adds,
 * replaces or removes records. Lists change in memory first and database rows follow. The loading
 * coroutines copy m_generation before they wait, and reset turns the old flag false, so a reply
 * that arrives after a reset is dropped instead of landing in the next session's lists.
 */
#include "app/messaging/contact_manage_service.h"

#include "app/core/common_dialog.h"
#include "app/core/file_utils.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/task_without_result.h"
#include "app/service/database/database_tool.h"
#include "app/service/document_store_manager.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "framework/task.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

namespace app {

namespace {

QString errorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

void fireContactsChanged() {
    ContactsEvent event;
    event.type = ContactsEventType::updateFrientData;
    IMEventBus::instance().fire(std::move(event));
}

void fireChatListChanged() {
    IMEventBus::instance().fire(ChatListEvent{});
}

// The newest pages of a load's conversations, a batch a database visit, read one batch ahead: the database
// thread reads the next batch while the UI thread builds the conversations of this one.
class PagesAhead {
public:
    PagesAhead(MessageManagementService& store, QStringList channels)
        : m_store(store)
        , m_channels(std::move(channels)) {}

    // Before the conversation at index is built: at the start of a batch, its pages are waited for and the
    // next batch's read is started.
    QCoro::Task<> before(std::size_t index) {
        // Suppose the batch were 20 with 45 channels: index 0 reads 0 to 19 and starts 20 to 39,
        // index 20 waits for that read and starts 40 to 44, and index 40 waits for the last one
        // and starts nothing. The other indexes return at once.
        constexpr std::size_t batch = ContactManageSevice::kPrefetchedConversations;
        if (index % batch != 0) {
            co_return;
        }
        if (!m_ahead) {
            m_ahead.emplace(read(index));
        }
        // Taken out first, because m_ahead is about to hold the following batch. That read is
        // started before the wait below; QCoro tasks run as soon as they are created, so the two
        // overlap.
        QCoro::Task<> current = std::move(*m_ahead);
        m_ahead.reset();
        if (index + batch < std::size_t(m_channels.size())) {
            m_ahead.emplace(read(index + batch));
        }
        co_await current;
    }

private:
    QCoro::Task<> read(std::size_t from) {
        return m_store.prefetchNewestPages(
            m_channels.mid(qsizetype(from), ContactManageSevice::kPrefetchedConversations));
    }

    MessageManagementService& m_store;
    QStringList m_channels;
    // The next batch's read, on its way; a read dropped unfinished still ends on its own.
    std::optional<QCoro::Task<>> m_ahead;
};

} // namespace

bool ContactLoaded::allLoaded() const {
    const bool both = friendLoaded && groupLoaded;
    // When getAppState() is false, requestContacts asks for neither temporary contacts nor
    // services. Their flags would stay false, so they must not count here.
    if (!CommonFuncation::instance().getAppState()) {
        return both;
    }
    return both && tempFriendLoaded && serviceLoaded;
}

ContactManageSevice::ContactManageSevice(MessageManagementService& conversations,
                                         const StoreServices& services)
    : m_conversations(conversations)
    , m_services(services) {}

ContactManageSevice& ContactManageSevice::instance() {
    return MessageManagementService::instance().contacts();
}

const RepositoryImpl& ContactManageSevice::repository() const {
    return m_services.repository();
}

DataBaseTool& ContactManageSevice::database() const {
    return m_services.database();
}

DocumentStoreManager& ContactManageSevice::documents() const {
    return m_services.documents();
}

UserData& ContactManageSevice::user() const {
    return m_services.user();
}

qint64 ContactManageSevice::nowSeconds() const {
    return m_services.nowMs() / 1000;
}

QString ContactManageSevice::updateFriendContactTime() const {
    // The uuid is part of the key, so users who share one document store keep separate sync times.
    return QStringLiteral("IMUpdateFriendContactTime") + user().uuid();
}

QString ContactManageSevice::updateGroupContactTime() const {
    return QStringLiteral("IMUpdateGroupContactTime") + user().uuid();
}

qint64 ContactManageSevice::syncTime(const QString& key) const {
    // A missing entry, one that is not a string and one that is not a number all give 0, which
    // reads as never synced. "1700000000" gives 1700000000, "abc" gives 0.
    const std::optional<nlohmann::ordered_json> stored = documents().get(key);
    if (!stored || !stored->is_string()) {
        return 0;
    }
    bool isNumber = false;
    const qint64 seconds = QString::fromStdString(stored->get<std::string>()).toLongLong(&isNumber);
    return isNumber ? seconds : 0;
}

QCoro::Task<> ContactManageSevice::getAllContacts() {
    const qint64 friendSyncTime = syncTime(updateFriendContactTime());
    showContactsLoading(friendSyncTime);
    // Not waited for, so the local load starts without the network. The count it brings may arrive
    // before or after loopGetLocalFriends looks at friendCount.
    framework::startTask(getFriendsCount(), QStringLiteral("getFriendsCount"));
    const std::shared_ptr<bool> generation = m_generation;
    auto local = getLocalContact();
    co_await local;
    if (!*generation) {
        co_return;
    }
    QTimer::singleShot(m_services.serverLoadDelay, [this, generation, friendSyncTime] {
        // Checked a second time because a reset can also come during the delay, after the local
        // load has passed its own check.
        if (*generation) {
            requestContacts(friendSyncTime);
        }
    });
}

void ContactManageSevice::showContactsLoading(qint64 friendSyncTime) {
    // The overlay appears only when the last full friend load is at least kSyncAge old. If now
    // were 5000 and the age 600, a sync at 4400 shows it and one at 4401 does not; a sync time of
    // 0 shows it with any ordinary clock.
    if (nowSeconds() - kSyncAge >= friendSyncTime && m_services.showContactsLoading) {
        m_loadingShown = true;
        m_services.showContactsLoading();
    }
}

void ContactManageSevice::showLoadingWhileFriendsLoad() {
    // Shows the overlay again only while a load that raised it is still running; after
    // dismissLoading or reset this does nothing.
    if (m_loadingShown && m_services.showContactsLoading) {
        m_services.showContactsLoading();
    }
}

void ContactManageSevice::dismissLoading() {
    // Cleared even when no hook is set, so the state stays right without a page to draw it. The
    // hook itself is called whether or not the overlay was up.
    m_loadingShown = false;
    if (m_services.dismissContactsLoading) {
        m_services.dismissContactsLoading();
    }
}

QCoro::Task<> ContactManageSevice::getFriendsCount() {
    const std::shared_ptr<bool> generation = m_generation;
    try {
        // A page of one friend is enough, because only the total is read from the reply.
        auto asking = repository().getFriendList(user().userId(), 0, 1);
        const FriendsModel page = co_await asking;
        if (!*generation) {
            co_return;
        }
        friendCount = static_cast<int>(page.total.value_or(0));
        // An absent total also counts as 0. With no friends the state is set to connected from
        // here.
        if (friendCount == 0) {
            m_conversations.isConnected.setValue(true);
        }
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("getFriendsCount") + errorText(error));
    }
}

QCoro::Task<> ContactManageSevice::getLocalContact() {
    const std::shared_ptr<bool> generation = m_generation;
    // Friends are finished before groups start, so the two loops do not build conversations at the
    // same time.
    auto friendsRead = loopGetLocalFriends();
    co_await friendsRead;
    auto groupsRead = loopGetLocalGroups();
    co_await groupsRead;
    if (!*generation) {
        co_return;
    }
    // Both loops are over by now, so nothing here needs the prefetched pages any more. The sort
    // and the two events come once for the whole load, after the last conversation exists.
    m_conversations.dropPrefetchedPages();
    m_conversations.updateChatListSort();
    fireContactsChanged();
    fireChatListChanged();
}

QCoro::Task<> ContactManageSevice::loopGetLocalFriends() {
    const std::shared_ptr<bool> generation = m_generation;
    // Zero means that the server's count has not arrived, or was itself zero; the number of local
    // rows then stands in for it.
    if (friendCount == 0) {
        auto counting = database().getTableCount();
        const int count = co_await counting;
        if (!*generation) {
            co_return;
        }
        friendCount = count;
    }
    // One ordered read of the table rather than a page query (and sort) per ten rows, and the newest
    // messages of their conversations in one more per batch.
    auto reading = database().getAllContactRows(QString::fromLatin1(FriendRow::tableName));
    const Rows rows = co_await reading;
    std::vector<FriendList> read;
    QStringList channels;
    for (const Row& row : rows) {
        read.push_back(FriendList::fromJson(row));
        // A contact without a channel still adds an empty entry. The list must match read index by
        // index, or PagesAhead would fetch the pages of the wrong conversations.
        channels.append(read.back().chatChannelName.value_or(QString()));
    }
    PagesAhead pages(m_conversations, std::move(channels));
    for (std::size_t index = 0; index < read.size(); ++index) {
        // Tested on each turn, because a reset during an earlier wait has emptied the lists and
        // further adds would fill them with the old user's contacts.
        if (!*generation) {
            co_return;
        }
        auto paging = pages.before(index);
        co_await paging;
        // False, since the record has just come from the table and must not be inserted again.
        auto adding = addFriend(std::move(read[index]), false);
        co_await adding;
    }
}

QCoro::Task<> ContactManageSevice::loopGetLocalGroups() {
    const std::shared_ptr<bool> generation = m_generation;
    auto reading = database().getAllContactRows(QString::fromLatin1(GroupRow::tableName));
    const Rows rows = co_await reading;
    std::vector<GroupModel> read;
    QStringList channels;
    for (const Row& row : rows) {
        // A row that does not decode is skipped, and the rest still load.
        try {
            read.push_back(GroupModel::fromJson(row));
        } catch (const std::exception& error) {
            FileUtils::writeToLogFile(
                QStringLiteral("group_contacts: a row that does not decode is skipped: ") + errorText(error));
            // Leaves before the channel is appended, which keeps channels and read the same
            // length.
            continue;
        }
        channels.append(read.back().groupChannelName.value_or(QString()));
    }
    PagesAhead pages(m_conversations, std::move(channels));
    for (std::size_t index = 0; index < read.size(); ++index) {
        if (!*generation) {
            co_return;
        }
        auto paging = pages.before(index);
        co_await paging;
        auto adding = addGroup(std::move(read[index]), false);
        co_await adding;
    }
}

void ContactManageSevice::requestContacts(qint64 friendSyncTime) {
    (void)friendSyncTime; // the friend list is always fetched whole
    // The flags describe one server load, so they start again before any of its tasks can set
    // them.
    loaded.reset();
    // Read before the group load starts, because setGroupLoaded overwrites the stored time when
    // the last page arrives.
    const qint64 groupSyncTime = syncTime(updateGroupContactTime());
    framework::startTask(getFriendContacts(0), QStringLiteral("getFriendContacts"));
    framework::startTask(getGroupsContacts(0, groupSyncTime), QStringLiteral("getGroupsContacts"));
    if (CommonFuncation::instance().getAppState()) {
        framework::startTask(getTempContacts(0), QStringLiteral("getTempContacts"));
        framework::startTask(getServiceContacts(0), QStringLiteral("getServiceContacts"));
    }
}

namespace {
// The page after a full one, as the server counts its pages.
qint64 nextPageNum(const std::optional<qint64>& pageNum, const std::optional<qint64>& pageSize) {
    return pageNum.value_or(0) + pageSize.value_or(0) - 1;
}
} // namespace

void ContactManageSevice::setFriendLoaded() {
    loaded.friendLoaded = true;
    // Written as text in whole seconds, the form that syncTime reads back. It is reached only from
    // a last page, so a load that fails midway keeps the old time.
    documents().put(updateFriendContactTime(), QString::number(nowSeconds()).toStdString());
}

void ContactManageSevice::setGroupLoaded() {
    loaded.groupLoaded = true;
    documents().put(updateGroupContactTime(), QString::number(nowSeconds()).toStdString());
    qDebug().noquote() << "----- setGroupLoadedtrue";
}

QCoro::Task<> ContactManageSevice::getFriendContacts(qint64 pageNum) {
    const std::shared_ptr<bool> generation = m_generation;
    try {
        auto asking = repository().getFriendList(user().userId(), pageNum, kFriendPageSize);
        const FriendsModel page = co_await asking;
        if (!*generation) {
            co_return;
        }
        if (!page.list) {
            // Counted as a last page for the overlay only: it must not stay up for good.
            dismissLoading();
            FileUtils::writeToLogFile(
                QStringLiteral("getFriendContacts: a reply without a list ends the load"));
            co_return;
        }
        // A full page means there may be more, so the next request starts at once and the records
        // of this one are handled meanwhile. Any other size marks the end of the list, including
        // an empty page.
        if (static_cast<int>(page.list->size()) == kFriendPageSize) {
            framework::startTask(getFriendContacts(nextPageNum(page.pageNum, page.pageSize)),
                                 QStringLiteral("getFriendContacts"));
        } else {
            setFriendLoaded();
            dismissLoading();
        }
        for (const FriendList& contact : *page.list) {
            // A status other than 1, or none at all, removes the friend. Each record gets its own
            // task, so the events below can fire before the last of them has finished.
            if (contact.status == 1) {
                framework::startTask(updataOrAddFriend(contact), QStringLiteral("updataOrAddFriend"));
            } else {
                framework::startTask(m_conversations.deleteFriend(contact.userId.value_or(0)),
                                     QStringLiteral("deleteFriend"));
            }
        }
        fireContactsChanged();
        fireChatListChanged();
    } catch (const std::exception&) {
        // The overlay is taken down on failure too, but the friends are not marked as loaded and
        // no sync time is stored. After a reset it may belong to a new load, so it is left alone.
        if (*generation) {
            dismissLoading();
        }
    }
}

QCoro::Task<> ContactManageSevice::getGroupsContacts(qint64 pageNum,
                                                     std::optional<qint64> updateContactTime) {
    const std::shared_ptr<bool> generation = m_generation;
    try {
        auto asking = repository().getAlreadyAddGroups(user().userId(), pageNum, updateContactTime);
        const GroupsModel page = co_await asking;
        // A reply without a list ends the load without setting the flag, so allLoaded stays false.
        // That differs from an empty list, which counts as a last page.
        if (!*generation || !page.list) {
            co_return;
        }
        if (static_cast<int>(page.list->size()) == kGroupPageSize) {
            // Only the first page carries the sync time.
            framework::startTask(getGroupsContacts(nextPageNum(page.pageNum, page.pageSize)),
                                 QStringLiteral("getGroupsContacts"));
        } else {
            setGroupLoaded();
        }
        for (const GroupModel& group : *page.list) {
            // The same rule as for friends: only status 1 keeps a group, and an absent status
            // removes it.
            if (group.status == 1) {
                framework::startTask(updataOrAddGroup(group), QStringLiteral("updataOrAddGroup"));
            } else {
                framework::startTask(m_conversations.removeGroupById(group.id.value_or(0)),
                                     QStringLiteral("removeGroupById"));
            }
        }
        fireChatListChanged();
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("getGroupsContacts失败") + errorText(error));
    }
}

QCoro::Task<> ContactManageSevice::getTempContacts(qint64 pageNum) {
    const std::shared_ptr<bool> generation = m_generation;
    try {
        auto asking = repository().getTempFriendList(user().userId(), pageNum);
        const TempFriendsModel page = co_await asking;
        if (!*generation || !page.list) {
            co_return;
        }
        if (static_cast<int>(page.list->size()) == kTempPageSize) {
            framework::startTask(getTempContacts(nextPageNum(page.pageNum, page.pageSize)),
                                 QStringLiteral("getTempContacts"));
        } else {
            loaded.tempFriendLoaded = true;
        }
        for (const FriendList& contact : *page.list) {
            framework::startTask(addTempFriend(contact), QStringLiteral("addTempFriend"));
        }
        fireChatListChanged();
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("getTempContacts失败") + errorText(error));
    }
}

QCoro::Task<> ContactManageSevice::getServiceContacts(qint64 pageNum) {
    const std::shared_ptr<bool> generation = m_generation;
    try {
        auto asking = repository().getServiceList(user().userId(), pageNum);
        const nlohmann::ordered_json data = co_await asking;
        // Decoded inside the try, so a reply of an unexpected shape is logged like a failed
        // request.
        const ServiceNumberModel page = ServiceNumberModel::fromJson(data);
        if (!*generation || !page.list) {
            co_return;
        }
        if (static_cast<int>(page.list->size()) == kServicePageSize) {
            framework::startTask(getServiceContacts(nextPageNum(page.pageNum, page.pageSize)),
                                 QStringLiteral("getServiceContacts"));
        } else {
            loaded.serviceLoaded = true;
        }
        for (ServiceModel service : *page.list) {
            service.isFriend = 1;
            const QString channel = service.chatChannelName.value_or(QString());
            // A later load brings the same services again; those whose channel is already listed
            // are not added twice. The conversation is asked for in both cases.
            if (!serviceByChannel(channel)) {
                services.push_back(service);
            }
            framework::startTask(withoutResult(m_conversations.getOrCreateMessageBody(channel)),
                                 QStringLiteral("getOrCreateMessageBody"));
        }
        fireChatListChanged();
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("getServiceContacts失败") + errorText(error));
    }
}

QCoro::Task<bool> ContactManageSevice::addFriend(FriendList contact, bool insertDatabase) {
    // The record goes into the list before the conversation is asked for, because
    // getOrCreateMessageBody builds a missing conversation from the stored contact. A key already
    // present gives false and leaves the stored record as it was.
    if (!friends.add(contact.userId.value_or(0), contact, Order::asc)) {
        co_return false;
    }
    const std::shared_ptr<bool> generation = m_generation;
    auto building = m_conversations.getOrCreateMessageBody(contact.chatChannelName.value_or(QString()));
    co_await building;
    // A reset during the wait means the lists belong to another session, so the row is not
    // written, though the result is still true.
    if (insertDatabase && *generation) {
        framework::startTask(
            withoutResult(database().insertData(QString::fromLatin1(FriendRow::tableName), contact.toJson())),
            QStringLiteral("insert friend"));
    }
    co_return true;
}

QCoro::Task<bool> ContactManageSevice::addGroup(GroupModel group, bool insertDatabase) {
    // Works as addFriend does: in the list first, then the conversation, then the row. False tells
    // updataOrAddGroup to replace the stored group instead.
    if (!groups.add(group.id.value_or(0), group, Order::asc)) {
        co_return false;
    }
    const std::shared_ptr<bool> generation = m_generation;
    auto building = m_conversations.getOrCreateMessageBody(group.groupChannelName.value_or(QString()));
    co_await building;
    if (insertDatabase && *generation) {
        framework::startTask(withoutResult(database().insertData(QString::fromLatin1(GroupRow::tableName),
                                                                 group.toDatabaseJson())),
                             QStringLiteral("insert group"));
    }
    co_return true;
}

QCoro::Task<> ContactManageSevice::addTempFriend(FriendList contact) {
    // The answer is not used: a contact already there stays unchanged, and its conversation is
    // still made if missing. No database row is written for temporary contacts here.
    tempFriends.add(contact.userId.value_or(0), contact, Order::asc);
    auto building = m_conversations.getOrCreateMessageBody(contact.chatChannelName.value_or(QString()));
    co_await building;
}

QCoro::Task<> ContactManageSevice::updataOrAddFriend(FriendList contact) {
    auto adding = addFriend(contact);
    // False means the user id is already known, so the stored record and its row are replaced.
    // addFriend got its own copy, which leaves contact whole for this step.
    if (!co_await adding) {
        updateFriend(contact);
    }
}

QCoro::Task<> ContactManageSevice::updataOrAddGroup(GroupModel group) {
    auto adding = addGroup(group);
    if (!co_await adding) {
        updateGroup(group);
    }
}

void ContactManageSevice::updateFriend(const FriendList& contact) {
    const qint64 key = contact.userId.value_or(0);
    // The list is changed before the channel lookup is told, since the lookup is handed the list
    // as it now stands. The row follows in a task of its own, so callers see the new record at
    // once but not necessarily in the database.
    friends.update(key, contact);
    m_friendChannels.updated(friends, key, contact);
    framework::startTask(
        withoutResult(database().update(QString::fromLatin1(FriendRow::tableName), contact.toJson(),
                                        KeyCondition{FriendRow::keyColumn, Row(key)})),
        QStringLiteral("update friend"));
}

void ContactManageSevice::updateGroup(const GroupModel& record) {
    const qint64 key = record.id.value_or(0);
    // A group keeps its name unless a rename gives a new one: a record without one (a details answer) takes
    // the stored name.
    GroupModel group = record;
    // With "Team" stored and a record that has no name, both the list and the row keep "Team"; a
    // record named "Team 2" renames the group.
    if (!group.chatGroupName || group.chatGroupName->isEmpty()) {
        if (const std::optional<GroupModel> stored = groups.getByKey(key)) {
            group.chatGroupName = stored->chatGroupName;
        }
    }
    groups.update(key, group);
    m_groupChannels.updated(groups, key, group);
    framework::startTask(
        withoutResult(database().update(QString::fromLatin1(GroupRow::tableName), group.toDatabaseJson(),
                                        KeyCondition{GroupRow::keyColumn, Row(key)})),
        QStringLiteral("update group"));
}

QCoro::Task<std::optional<FriendList>> ContactManageSevice::removeFriendByUserId(qint64 userId) {
    // Memory comes first, so lookups stop finding the friend while the row is still being deleted.
    // An id that is not in the list touches no row and gives an empty result.
    std::optional<FriendList> removed = friends.remove(userId);
    if (removed) {
        auto deleting = database().deleteData(QString::fromLatin1(FriendRow::tableName),
                                              KeyCondition{FriendRow::keyColumn, Row(userId)});
        co_await deleting;
    }
    co_return removed;
}

QCoro::Task<std::optional<GroupModel>> ContactManageSevice::removeGroupById(qint64 id) {
    std::optional<GroupModel> removed = groups.remove(id);
    if (removed) {
        auto deleting = database().deleteData(QString::fromLatin1(GroupRow::tableName),
                                              KeyCondition{GroupRow::keyColumn, Row(id)});
        co_await deleting;
    }
    co_return removed;
}

void ContactManageSevice::updateModelLastTime(const MessageBodyPtr& conversation) {
    if (!conversation) {
        return;
    }
    // An optional, so a conversation without a time clears the stored one if there was any.
    const std::optional<qint64> last = conversation->updateTime();
    const QString channel = conversation->sendChannel;
    if (conversation->isGroup) {
        // A time the record already holds (the one a conversation was built with) is not written again.
        if (std::optional<GroupModel> group = groupByChannel(channel);
            group && group->latestTimeToken != last) {
            group->latestTimeToken = last;
            const qint64 key = group->id.value_or(0);
            groups.update(key, *group);
            m_groupChannels.updated(groups, key, *group);
            // The new time is visible in memory already; only the key is noted for the database.
            // Several changes of one group before the write therefore end in one row update with
            // the last value.
            m_groupTimesToWrite.insert(key);
            writeLastTimesSoon();
        }
        return;
    }
    if (std::optional<FriendList> contact = friendByChannel(channel);
        contact && contact->latestTimeToken != last) {
        contact->latestTimeToken = last;
        const qint64 key = contact->userId.value_or(0);
        friends.update(key, *contact);
        m_friendChannels.updated(friends, key, *contact);
        m_friendTimesToWrite.insert(key);
        writeLastTimesSoon();
    }
}

void ContactManageSevice::writeLastTimesSoon() {
    // Both sets together hold exactly one key right after the first change, and that call starts
    // the timer. Three conversations updated in a row give sizes 1, 2 and 3, so one timer writes
    // all three.
    if (m_friendTimesToWrite.size() + m_groupTimesToWrite.size() != 1) {
        return; // already asked for
    }
    // Held weakly, so the waiting timer does not keep the flag alive. If the flag is gone or
    // false, the callback returns before it touches any member.
    const std::weak_ptr<bool> generation = m_generation;
    // A delay of 0 runs the callback once control is back in the event loop, after the code that
    // is changing the times now. With the application object as context it runs on that object's
    // thread, and not at all once the object is destroyed.
    QTimer::singleShot(0, QCoreApplication::instance(), [this, generation] {
        if (const std::shared_ptr<bool> alive = generation.lock(); !alive || !*alive) {
            return;
        }
        // The set is emptied before the writes, so a change made later counts as a first one again
        // and starts its own timer.
        for (const qint64 key : std::exchange(m_friendTimesToWrite, {})) {
            // The record is read again by its key, which writes its newest state and skips a
            // friend removed since the change.
            if (const std::optional<FriendList> contact = friends.getByKey(key)) {
                updateFriend(*contact);
            }
        }
        for (const qint64 key : std::exchange(m_groupTimesToWrite, {})) {
            if (const std::optional<GroupModel> group = groups.getByKey(key)) {
                updateGroup(*group);
            }
        }
    });
}

// Ends the session in memory only: the database rows and the stored sync times stay for the next
// load. The old flag is turned false first, which stops the coroutines that still hold it.
void ContactManageSevice::reset() {
    *m_generation = false;
    // A new object rather than the old one set back to true; otherwise the coroutines of the ended
    // session would take themselves for current again.
    m_generation = std::make_shared<bool>(true);
    m_friendTimesToWrite.clear();
    m_groupTimesToWrite.clear();
    friends.clear();
    groups.clear();
    tempFriends.clear();
    services.clear();
    friendCount = 0;
    loaded = ContactLoaded();
    m_loadingShown = false;
}

std::optional<FriendList> ContactManageSevice::friendByChannel(const QString& channel) const {
    return m_friendChannels.find(friends, channel);
}

std::optional<FriendList> ContactManageSevice::tempFriendByChannel(const QString& channel) const {
    return m_tempFriendChannels.find(tempFriends, channel);
}

std::optional<ServiceModel> ContactManageSevice::serviceByChannel(const QString& channel) const {
    for (const ServiceModel& service : services) {
        // A service without a channel compares as an empty name, so asking for an empty channel
        // finds the first such service.
        if (service.chatChannelName.value_or(QString()) == channel) {
            return service;
        }
    }
    return std::nullopt;
}

std::optional<FriendList> ContactManageSevice::getfriendByUuid(const QString& uuid) const {
    // A friend without a uuid is never matched, not even by an empty one. This walks the list,
    // unlike friendByUserId, which goes by the key.
    return friends.firstWhereOrNull(
        [&](const FriendList& contact) { return contact.userUUid && *contact.userUUid == uuid; });
}

std::optional<GroupModel> ContactManageSevice::groupByChannel(const QString& channel) const {
    return m_groupChannels.find(groups, channel);
}

std::optional<FriendList> ContactManageSevice::findFriendByChannel(const QString& channel) const {
    // Friends come before temporary contacts, so a channel present in both lists gives the
    // friend's record.
    if (std::optional<FriendList> partner = friendByChannel(channel)) {
        return partner;
    }
    return tempFriendByChannel(channel);
}

std::optional<FriendList> ContactManageSevice::friendByUserId(qint64 userId) const {
    return friends.getByKey(userId);
}

std::optional<FriendList> ContactManageSevice::friendByNickName(const QString& nickName) const {
    return friends.firstWhereOrNull(
        [&](const FriendList& contact) { return contact.nickName && *contact.nickName == nickName; });
}

std::optional<GroupModel> ContactManageSevice::groupById(qint64 groupId) const {
    return groups.getByKey(groupId);
}

QCoro::Task<std::optional<GroupModel>> ContactManageSevice::reloadGroupMembers(QString channel) {
    std::optional<GroupModel> group = groupByChannel(channel);
    // The server is asked by group id, so a group that is unknown or has no id gives an empty
    // result without a request.
    if (!group || !group->id) {
        co_return std::nullopt;
    }
    try {
        RepositoryImpl::GroupMemberQuery query;
        // One page large enough for the groups of this system, so that a late member is found at once.
        query.pageSize = 500;
        auto asking = repository().getGroupMember(user().userId(), QString::number(*group->id), query);
        const GroupMembersModel members = co_await asking;
        // A reply without a list empties the members held so far; it does not keep the old ones.
        group->list = members.list.value_or(std::vector<Members>{});
        // The group may have been removed while the request was running, and it must not be
        // written back then. The caller still gets the record with its members.
        if (groups.containsKey(*group->id)) {
            updateGroup(*group);
        }
        co_return group;
    } catch (const std::exception&) {
        // A failed request leaves the stored group as it was, and the caller cannot tell it from
        // an unknown group.
        co_return std::nullopt;
    }
}

void ContactManageSevice::setBlackStatedBy(const QString& uuid, bool blocked) {
    std::optional<FriendList> partner = getfriendByUuid(uuid);
    if (!partner || !partner->userId) {
        return;
    }
    partner->isBlackStatedBy = blocked;
    // Changes the record in memory only; this method writes no database row. A uuid that matches
    // no friend, or a friend without a user id, changes nothing.
    friends.update(*partner->userId, *partner);
}

} // namespace app
