#pragma once

#include "app/contacts/contacts_grouping.h"
#include "app/core/im_event_bus.h"
#include "app/service/records/contact_records.h"
#include "app/service/records/service_records.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace app {

// Fired when the server's count of pending friend requests arrives; the main page shows it on the contacts
// badge (while its controller is registered).
struct NewFriendCountEvent : IMEvent {
    int count = 0;
};

// The request count of a reply the cache kept: the data's "count" as an integer (0 when it reads as none);
// none when the reply is no success with data.
[[nodiscard]] std::optional<int> countOfCachedReply(const nlohmann::ordered_json& reply);

// The contacts page: the pending friend requests and their count, the groups, the followed service accounts
// and the friends under their index letters, with the sections' expansion and selection. Registered by the
// main page from start to sign-out, it also holds the app-wide friend list in display order, in which the
// message views and the request pages look friends up by uuid.
class ContactsNewController final : public ContactsGrouping {
    Q_OBJECT
public:
    using ContactsGrouping::ContactsGrouping;

    // The update id under which the views around the search head rebuild when a forward screen closed.
    static constexpr char kSearchBarUpdateId[] = "getRefreshKeyContactsWithSearchBar";
    // The sections of the page, as changeExpand names them.
    enum Section { requests = 0, groups = 1, services = 2, friends = 3 };

    QString userId;
    QString ownUuid;

    framework::Rx<bool> expandNewFriends{false};
    framework::Rx<bool> expandGroups{false};
    framework::Rx<bool> expandServices{false};
    framework::Rx<bool> expandContacts{true};
    framework::Rx<FriendList> selectedContact{FriendList{}};
    framework::Rx<FriendList> selectedNewFriend{FriendList{}};
    // The friend whose request the user has just accepted here; addFriendData consumes it.
    std::optional<QString> agreedFriendUuid;
    // All friends, in display order: by index letter, then by name.
    framework::RxList<FriendList> friendsList;
    // The first page of pending friend requests.
    framework::RxList<FriendList> newFriendsList;
    framework::Rx<QList<ContactLetterGroup>> groupedContacts;
    // Pending requests as the server counts them.
    framework::Rx<int> newFriendsCount{0};
    // Raised on every reload; the section views rebuild on it.
    framework::Rx<int> refreshKey{0};
    framework::Rx<bool> isSearching{false};

    // Rebuilds friendsList and groupedContacts from the contact store's friends.
    void loadData();
    // Groups the list into groupedContacts and friendsList and raises refreshKey.
    void refreshContacts(QList<FriendList> friends);
    // The first friend with this uuid; none for an unknown one.
    [[nodiscard]] std::optional<FriendList> getFriend(const QString& uuid) const;
    // Reloads the request list and then the request count.
    QCoro::Task<> loopNewFriends();
    // The follow-up of an accepted request: reloads, and the accepted friend's detail panel when he is
    // stored.
    void addFriendData();
    // Opens the add-friend page in the left column, or calls onLimit when the friend limit is reached.
    void addFriends(const std::function<void()>& onLimit);
    // The server's search of friends, groups and service accounts; none for an empty text or a failure.
    QCoro::Task<std::optional<FriendsAndGroupModel>> searchContactsAndGroupChatFromNet(QString text);

    // What the section views call.
    void changeExpand(int section, bool expanded);
    // A friend row was tapped: its detail panel.
    void changeCurrentUserInfo(const FriendList& contact);
    // A group row was tapped: its conversation, on the conversations destination.
    QCoro::Task<> gotoGroupChat(GroupModel group);
    void updateServiceInfo(const ServiceModel& service);
    // A request row was tapped: its review panel.
    void goAudit(const FriendList& request);
    [[nodiscard]] std::vector<GroupModel> groupsModel() const;
    [[nodiscard]] std::vector<ServiceModel> servicesModel() const;
    // The contact store's followed service accounts gain one or lose the one with the id; the page's
    // sections rebuild while a contacts controller is registered.
    static void addFollowedService(const ServiceModel& service);
    static void removeFollowedService(qint64 serviceId);

signals:
    // The views registered under the id rebuild.
    void updateViews(const QString& id);

protected:
    void onInit() override;
    void onReady() override;
    void onClose() override;

private:
    QCoro::Task<> getNewFriendsCount(QString forUser);
    void applyCachedCount(const nlohmann::ordered_json& reply);
    void setCount(int count);

    IMEventSubscription m_changeRemarkSubscription;
    IMEventSubscription m_contactsSubscription;
    bool m_subscribed = false;
};

} // namespace app
