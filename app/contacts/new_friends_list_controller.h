#pragma once

#include "app/service/records/contact_records.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/focus_node.h"
#include "app/ui_kit/settled_value_action.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace app {

class ContactsNewController;

// The friend requests the user received, split into the last three days and older ones, with a keyword
// filter; a load tells the server they have been seen, which clears the new-friends count.
class NewFriendsListController final : public BaseController {
    Q_OBJECT
public:
    // Requests younger than this many whole days are recent.
    static constexpr qint64 kRecentDays = 3;

    NewFriendsListController() = default;
    explicit NewFriendsListController(RepositoryImpl& repository);

    // The requests of the last load.
    framework::RxList<FriendList> requests;
    framework::RxList<FriendList> recentRequests;
    framework::RxList<FriendList> olderRequests;
    TextInput searchController{QString()};
    // Filters the groups and is highlighted in the rows.
    framework::Rx<QString> keyword{QString()};
    QString userId;

    // The first page of requests: a stored copy fills the list, the server's reply fills it, groups it and
    // marks the requests read.
    QCoro::Task<> loopNewFriends();
    void _filterAndGroupFriends();
    QCoro::Task<> _setReadFriendsCount(QString forUser);

    // The clock the ages are counted on; the system clock unless set (null restores it).
    static void setClock(std::function<QDateTime()> now);

protected:
    void onInit() override;
    void onReady() override;
    void onClose() override;

private:
    QMetaObject::Connection m_keywordListener;
};

// The server search of the new-friends page's header: friends and groups matching the text, 800 ms after the
// text last changed. Its focus is the contacts page's search mode.
class NewFriendsSearchListController final : public framework::Controller {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSearchDelay{800};

    // Finds the contacts page's controller when it is registered.
    NewFriendsSearchListController();
    ~NewFriendsSearchListController() override;

    TextInput textController{QString()};
    framework::Rx<QString> searchText{QString()};
    QPointer<ContactsNewController> contactsNewController;
    framework::Rx<std::shared_ptr<FocusNode>> focusNode{std::make_shared<FocusNode>()};
    framework::Rx<bool> isEmpty{true};
    framework::RxList<FriendList> friendResults;
    framework::RxList<GroupModel> groupResults;

protected:
    void onInit() override;
    void onClose() override;

private:
    QCoro::Task<> search(QString text);

    std::unique_ptr<SettledValueAction<QString>> m_settled;
    std::vector<QMetaObject::Connection> m_listeners;
};

// "/new_friends_list": the header's search, what other subsystems add to the page (the group list and its
// search, from app/groups) and, lazily, the request list.
class NewFriendsListBinding final : public framework::Binding {
public:
    void dependencies() override;

    // Adds a step to every binding, run in the order added after the header's search is registered; called
    // from a static registration of the subsystem whose controllers the step registers.
    static bool addDependencies(std::function<void()> step);
};

} // namespace app
