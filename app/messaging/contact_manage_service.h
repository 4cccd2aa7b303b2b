#pragma once

#include "app/messaging/im_list.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/records/contact_records.h"
#include "app/service/records/service_records.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace app {

// The entry of a keyed contact list that holds a channel, found without walking the list: the key of each
// channel, caught up with the entries added since the last look. A look-up that finds an entry no longer
// holding the channel, or misses after entries were replaced or removed (the list is public), reads the
// whole list again; the store's own updates, which keep the channel, tell it so it need not.
template <typename V> class ChannelIndex {
public:
    using List = IMList<qint64, V>;
    explicit ChannelIndex(std::optional<QString> V::*channel)
        : m_channel(channel) {}

    [[nodiscard]] std::optional<V> find(const List& list, const QString& channel) const {
        catchUp(list);
        if (std::optional<V> found = look(list, channel)) {
            return found;
        }
        if (list.dropCount() == m_drops) {
            return std::nullopt;
        }
        rebuild(list);
        return look(list, channel);
    }
    // The store replaced the value of key (one drop of the list) keeping or changing its channel.
    void updated(const List& list, qint64 key, const V& value) const {
        if (list.dropCount() != m_drops + 1) {
            return; // other changes came first: the next miss reads the list again
        }
        note(key, value);
        m_drops = list.dropCount();
    }

private:
    void note(qint64 key, const V& value) const {
        const std::optional<QString>& channel = value.*m_channel;
        if (!channel) {
            return;
        }
        // Of two entries of one channel, the one first in key order is the one found.
        const auto [at, added] = m_keys.try_emplace(*channel, key);
        if (!added && key < at->second) {
            at->second = key;
        }
    }
    void catchUp(const List& list) const {
        if (list.addedCount() == m_added) {
            return;
        }
        list.forEachAddedSince(m_added, [this](const qint64& key, const V& value) { note(key, value); });
        m_added = list.addedCount();
    }
    void rebuild(const List& list) const {
        m_keys.clear();
        list.forEachAdded([this](const qint64& key, const V& value) { note(key, value); });
        m_added = list.addedCount();
        m_drops = list.dropCount();
    }
    [[nodiscard]] std::optional<V> look(const List& list, const QString& channel) const {
        const auto found = m_keys.find(channel);
        if (found == m_keys.end()) {
            return std::nullopt;
        }
        std::optional<V> value = list.getByKey(found->second);
        if (!value || (*value).*m_channel != channel) {
            return std::nullopt;
        }
        return value;
    }

    std::optional<QString> V::*m_channel;
    mutable std::unordered_map<QString, qint64> m_keys;
    mutable std::uint64_t m_added = 0;
    mutable std::uint64_t m_drops = 0;
};

class DataBaseTool;
class DocumentStoreManager;
class MessageManagementService;
class RepositoryImpl;
class UserData;

// Which of the four server loads of the contact store reached their last page.
struct ContactLoaded {
    bool friendLoaded = false;
    bool groupLoaded = false;
    bool tempFriendLoaded = false;
    bool serviceLoaded = false;

    // Friends and groups; with the full app's functions also temporary contacts and service numbers.
    [[nodiscard]] bool allLoaded() const;
    void reset() { *this = ContactLoaded(); }
};

// What the two stores of the signed-in user reach outside themselves. Each part left empty takes the app's
// own (the registered repository, the per-user database, the document store, the user's preferences, the
// clock); tests hand theirs.
struct StoreServices {
    std::function<const RepositoryImpl&()> repository;
    std::function<DataBaseTool&()> database;
    std::function<DocumentStoreManager&()> documents;
    std::function<UserData&()> user;
    // Milliseconds since the epoch.
    std::function<qint64()> nowMs;
    // The wait between the local load and the server loads.
    std::chrono::milliseconds serverLoadDelay{1000};
    // Shows, respectively closes, the "init_loading" overlay; the UI kit's overlay when unset.
    std::function<void()> showContactsLoading;
    std::function<void()> dismissContactsLoading;
    // Opens a page in place of the current one; the app's navigator when unset.
    std::function<void(const QString& route, const QVariantMap& arguments)> replacePage;
};

// The signed-in user's contacts in memory: friends, groups, temporary contacts and followed service numbers.
// It fills itself from the two contact tables first (newest activity first, so the user sees his contacts at
// once) and then from the server (which holds the truth), keeps the tables in step with every change, and
// makes sure every contact has a conversation in the conversation store.
class ContactManageSevice final : public ContactStoreLink {
public:
    static constexpr int kFriendPageSize = 200;
    static constexpr int kGroupPageSize = 150;
    static constexpr int kTempPageSize = 100;
    static constexpr int kServicePageSize = 100;
    // A friend list older than this (seconds) is loaded under the overlay.
    static constexpr qint64 kSyncAge = 604800;
    // The local load reads the newest messages of this many conversations in one visit of the database.
    static constexpr int kPrefetchedConversations = 250;

    ContactManageSevice(MessageManagementService& conversations, const StoreServices& services);
    // Loads still under way stop at their next step.
    ~ContactManageSevice() override { *m_generation = false; }
    ContactManageSevice(const ContactManageSevice&) = delete;
    ContactManageSevice& operator=(const ContactManageSevice&) = delete;

    // The process-wide store: the one of MessageManagementService::instance().
    static ContactManageSevice& instance();

    IMList<qint64, FriendList> friends;
    IMList<qint64, GroupModel> groups;
    IMList<qint64, FriendList> tempFriends;
    std::vector<ServiceModel> services;
    ContactLoaded loaded;
    int friendCount = 0;

    // Document-store keys of the last complete friend and group loads (whole seconds as text).
    [[nodiscard]] QString updateFriendContactTime() const;
    [[nodiscard]] QString updateGroupContactTime() const;

    // The start-up load: the tables now, the server a moment later.
    QCoro::Task<> getAllContacts();
    QCoro::Task<> getLocalContact();
    QCoro::Task<> loopGetLocalFriends();
    QCoro::Task<> loopGetLocalGroups();
    QCoro::Task<> getFriendsCount();
    void showContactsLoading(qint64 friendSyncTime);
    // Shows the loading indicator again (on the page now shown) while the friend load that showed it runs.
    void showLoadingWhileFriendsLoad();
    void requestContacts(qint64 friendSyncTime);
    QCoro::Task<> getFriendContacts(qint64 pageNum = 0);
    QCoro::Task<> getGroupsContacts(qint64 pageNum = 0,
                                    std::optional<qint64> updateContactTime = std::nullopt);
    QCoro::Task<> getTempContacts(qint64 pageNum = 0);
    QCoro::Task<> getServiceContacts(qint64 pageNum = 0);

    // False, changing nothing, when the key is present.
    QCoro::Task<bool> addFriend(FriendList contact, bool insertDatabase = true);
    QCoro::Task<bool> addGroup(GroupModel group, bool insertDatabase = true);
    QCoro::Task<> addTempFriend(FriendList contact);
    QCoro::Task<> updataOrAddFriend(FriendList contact);
    QCoro::Task<> updataOrAddGroup(GroupModel group);
    void updateFriend(const FriendList& contact) override;
    void updateGroup(const GroupModel& group) override;
    QCoro::Task<std::optional<FriendList>> removeFriendByUserId(qint64 userId);
    QCoro::Task<std::optional<GroupModel>> removeGroupById(qint64 id);
    void updateModelLastTime(const MessageBodyPtr& conversation) override;
    void reset();

    // Look-ups by channel and by user: friends, then temporary contacts where said.
    [[nodiscard]] std::optional<FriendList> friendByChannel(const QString& channel) const;
    [[nodiscard]] std::optional<FriendList> tempFriendByChannel(const QString& channel) const;
    [[nodiscard]] std::optional<ServiceModel> serviceByChannel(const QString& channel) const;
    [[nodiscard]] std::optional<FriendList> getfriendByUuid(const QString& uuid) const override;
    [[nodiscard]] std::optional<GroupModel> groupByChannel(const QString& channel) const override;
    // What the control-message checks and handlers look up: the partner of a one-to-one channel (friends,
    // then temporary contacts), a friend or group by id, the members as the server lists them now, and
    // the blocked-by mark (in memory only).
    [[nodiscard]] std::optional<FriendList> findFriendByChannel(const QString& channel) const override;
    [[nodiscard]] std::optional<FriendList> friendByUserId(qint64 userId) const override;
    [[nodiscard]] std::optional<FriendList> friendByNickName(const QString& nickName) const override;
    [[nodiscard]] std::optional<GroupModel> groupById(qint64 groupId) const override;
    QCoro::Task<std::optional<GroupModel>> reloadGroupMembers(QString channel) override;
    void setBlackStatedBy(const QString& uuid, bool blocked) override;

    // The whole seconds under a sync-time key; absent or not a whole number reads as 0.
    [[nodiscard]] qint64 syncTime(const QString& key) const;

private:
    void setFriendLoaded();
    void setGroupLoaded();
    void dismissLoading();
    // The loading indicator was shown and the friend load has not ended.
    bool m_loadingShown = false;
    [[nodiscard]] qint64 nowSeconds() const;
    [[nodiscard]] const RepositoryImpl& repository() const;
    [[nodiscard]] DataBaseTool& database() const;
    [[nodiscard]] DocumentStoreManager& documents() const;
    [[nodiscard]] UserData& user() const;

    MessageManagementService& m_conversations;
    const StoreServices& m_services;
    // Writes the rows of the contacts whose last activity moved, once on the next turn of the event loop:
    // a burst of messages moves it with every one.
    void writeLastTimesSoon();

    // Renewed by reset: a chain or load of the signed-out user stops at its next step.
    std::shared_ptr<bool> m_generation = std::make_shared<bool>(true);
    std::set<qint64> m_friendTimesToWrite;
    std::set<qint64> m_groupTimesToWrite;
    ChannelIndex<FriendList> m_friendChannels{&FriendList::chatChannelName};
    ChannelIndex<FriendList> m_tempFriendChannels{&FriendList::chatChannelName};
    ChannelIndex<GroupModel> m_groupChannels{&GroupModel::groupChannelName};
};

} // namespace app
