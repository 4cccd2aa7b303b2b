/*
 * Loads the received friend requests, splits them by age and runs the server search of the page's
 * header. A stored reply fills only the plain request list; a page from the server also rebuilds
 * the two groups, and the requests are then reported as read, which zeroes the count. In the
 * search, typed text goes into an observable whose settled value starts a task, and a reply counts
 * only while the text is unchanged. The binding registers the search first, then runs the steps
 * other code has added, and leaves the list controller to be created on demand.
 */
#include "app/contacts/new_friends_list_controller.h"

#include "app/contacts/contacts_new_controller.h"
#include "app/core/console_log.h"
#include "app/core/im_event_bus.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QPointer>

#include <vector>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

constexpr qint64 kMicrosecondsPerDay = 86'400'000'000LL;

// One override shared by the whole process, not one per controller. An empty function stands for
// the system clock, which is why currentTime tests it before calling.
std::function<QDateTime()>& clock() {
    static std::function<QDateTime()> now;
    return now;
}

QDateTime currentTime() {
    return clock() ? clock()() : QDateTime::currentDateTime();
}

// A missing list becomes an empty one, so callers can assign the result without a check of their
// own.
QList<FriendList> listOf(const std::optional<std::vector<FriendList>>& entries) {
    return entries ? QList<FriendList>(entries->begin(), entries->end()) : QList<FriendList>();
}

// Whole days from the request's time to now, truncated toward zero; a request without a time is new.
qint64 ageInDays(const FriendList& request, const QDateTime& now) {
    if (!request.createTime) {
        return 0;
    }
    // The time is held as milliseconds plus separate microseconds, so both are brought to
    // microseconds before dividing. A request 71 hours old gives 2 and is recent; at exactly 72
    // hours, 259,200,000,000 microseconds, it gives 3 and is older. A time ahead of the clock
    // gives zero or less and so also counts as recent.
    const qint64 micros = (now.toMSecsSinceEpoch() - request.createTime->time.toMSecsSinceEpoch()) * 1000 -
                          request.createTime->microseconds;
    return micros / kMicrosecondsPerDay;
}

// The new-friends count of the main page and the contacts badge.
void clearNewFriendsCount() {
    // The contacts controller may not be registered. The event is fired either way, so listeners
    // on the bus still learn of the zero.
    if (auto* contacts = framework::Registry::instance().tryFind<ContactsNewController>()) {
        contacts->newFriendsCount.setValue(0);
    }
    NewFriendCountEvent counted;
    counted.count = 0;
    IMEventBus::instance().fire(std::move(counted));
}

} // namespace

NewFriendsListController::NewFriendsListController(RepositoryImpl& repository)
    : BaseController(repository) {}

void NewFriendsListController::setClock(std::function<QDateTime()> now) {
    clock() = std::move(now);
}

void NewFriendsListController::onInit() {
    BaseController::onInit();
    // Kept here because the load started in onReady passes this id to the repository.
    userId = UserData::instance().userId();
    m_keywordListener =
        searchController.listen(this, [this](const QString& typed) { keyword.setValue(typed); });
}

void NewFriendsListController::onReady() {
    BaseController::onReady();
    framework::startTask(loopNewFriends(), QStringLiteral("NewFriendsListController.loopNewFriends"));
}

void NewFriendsListController::onClose() {
    // The listener goes before the input is closed, so nothing the input does while closing can
    // reach the keyword.
    disconnect(m_keywordListener);
    searchController.close();
    BaseController::onClose();
}

QCoro::Task<> NewFriendsListController::loopNewFriends() {
    // Tells after the co_await whether the controller still exists; no member may be touched there
    // before it has been checked.
    const framework::LifeGuard alive = guard();
    QPointer<NewFriendsListController> self(this);
    RepositoryImpl::NewFriendsQuery query;
    query.type = Json("");
    // The repository keeps this callback, so it holds the controller weakly. A reply that is not
    // an object leaves the list alone, while an object without a data object empties it. The
    // groups are not rebuilt here.
    query.cacheCallback = [self](const Json& stored) {
        if (!self || !stored.is_object()) {
            return;
        }
        const auto data = stored.find("data");
        if (data == stored.end() || !data->is_object()) {
            self->requests.clear();
            return;
        }
        // A stored copy that cannot be parsed throws before the assignment, so the list keeps what
        // it had and the load goes on.
        try {
            self->requests.assign(listOf(FriendsModel::fromJson(*data).list));
        } catch (...) {
            ConsoleLog::write(QStringLiteral("stored friend requests unreadable"));
        }
    };
    auto request = repository().getNewFriends(userId, std::move(query));
    bool loaded = false;
    // The flag lives in this coroutine's frame and is set through a reference. It stays false when
    // no page is delivered, and the requests are then not reported as read.
    const std::function<void(const FriendsModel&)> onPage = [this, &loaded](const FriendsModel& page) {
        requests.assign(listOf(page.list));
        _filterAndGroupFriends();
        loaded = true;
    };
    auto call = callDataService<FriendsModel>(std::move(request), onPage);
    co_await std::move(call);
    if (!alive || !loaded) {
        co_return;
    }
    co_await _setReadFriendsCount(userId);
}

void NewFriendsListController::_filterAndGroupFriends() {
    // The time is read once so that all requests are measured against the same moment, even if the
    // loop runs across a day's boundary.
    const QDateTime now = currentTime();
    // Both sides are lowered, so "ANN" finds "Joanna". An empty word lets all requests through.
    const QString word = keyword.value().toLower();
    recentRequests.clear();
    olderRequests.clear();
    for (const FriendList& request : requests.value()) {
        // A request without a nickname is matched by its description alone.
        if (!word.isEmpty() && !request.nickName.value_or(QString()).toLower().contains(word) &&
            !request.desc.toLower().contains(word)) {
            continue;
        }
        if (ageInDays(request, now) < kRecentDays) {
            recentRequests.append(request);
        } else {
            olderRequests.append(request);
        }
    }
}

// The count can be cleared from two places, the stored reply with status 0 and the server's reply.
// Both set it to zero, so running both has the same result as running one.
QCoro::Task<> NewFriendsListController::_setReadFriendsCount(QString forUser) {
    auto request = repository().setNewFriendsNumRead(forUser, [](const Json& stored) {
        // Anything but an object yields end(), which fails the test below and leads to the log.
        // The integer check must come before get, which throws on a value of another type such as
        // a string.
        const auto status = stored.is_object() ? stored.find("status") : stored.end();
        if (status != stored.end() && status->is_number_integer() && status->get<qint64>() == 0) {
            clearNewFriendsCount();
            return;
        }
        const auto msg = stored.is_object() ? stored.find("msg") : stored.end();
        ConsoleLog::write(msg != stored.end() && msg->is_string()
                              ? QString::fromStdString(msg->get<std::string>())
                              : QString());
    });
    const std::function<void(const ApiResponse&)> onRead = [](const ApiResponse&) { clearNewFriendsCount(); };
    auto call = callDataService<ApiResponse>(std::move(request), onRead);
    co_await std::move(call);
}

// ---- The header's search ----

NewFriendsSearchListController::NewFriendsSearchListController()
    : contactsNewController(framework::Registry::instance().tryFind<ContactsNewController>()) {}

NewFriendsSearchListController::~NewFriendsSearchListController() = default;

void NewFriendsSearchListController::onInit() {
    framework::Controller::onInit();
    m_listeners.push_back(focusNode.value()->hasFocus.listen(this, [this](bool focused) {
        // The controller was looked up once, on construction. If it was not registered then, focus
        // changes are not passed on and search returns at once.
        if (contactsNewController) {
            contactsNewController->isSearching.setValue(focused);
        }
    }));
    m_listeners.push_back(textController.listen(this, [this](const QString& typed) {
        searchText.setValue(typed);
        isEmpty.setValue(typed.isEmpty());
    }));
    // Watches searchText rather than the input, so it depends on the listener above to pass the
    // typing on. An emptied field starts no search.
    m_settled =
        std::make_unique<SettledValueAction<QString>>(searchText, kSearchDelay, [this](const QString& typed) {
            if (!typed.isEmpty()) {
                framework::startTask(search(typed), QStringLiteral("NewFriendsSearchListController.search"));
            }
        });
}

void NewFriendsSearchListController::onClose() {
    // The delayed action is dropped first, so that closing the input and clearing the lists cannot
    // set off another search.
    m_settled.reset();
    for (const QMetaObject::Connection& listener : m_listeners) {
        disconnect(listener);
    }
    m_listeners.clear();
    friendResults.clear();
    groupResults.clear();
    textController.close();
    framework::Controller::onClose();
}

// The text is taken by value because the coroutine outlives the callback's reference and compares
// it with the current text after the reply.
QCoro::Task<> NewFriendsSearchListController::search(QString text) {
    const framework::LifeGuard alive = guard();
    QPointer<ContactsNewController> contacts = contactsNewController;
    if (!contacts) {
        co_return;
    }
    auto searching = contacts->searchContactsAndGroupChatFromNet(text);
    const std::optional<FriendsAndGroupModel> found = co_await searching;
    // A reply for a text the user has since changed is not shown.
    if (!alive || !found || searchText.value() != text) {
        co_return;
    }
    // The friend list and the group list can each be missing on their own; a missing one is
    // treated as empty.
    const QList<FriendList> friends =
        found->friendList ? listOf(found->friendList->list) : QList<FriendList>();
    QList<GroupModel> groups;
    if (found->groupList && found->groupList->list) {
        groups = QList<GroupModel>(found->groupList->list->begin(), found->groupList->list->end());
    }
    if (friends.isEmpty() && groups.isEmpty()) {
        co_return;
    }
    friendResults.assign(friends);
    groupResults.assign(groups);
}

namespace {
// A static inside a function is built on first use, so steps can be added from static initializers
// in other source files, whose order is not defined.
std::vector<std::function<void()>>& addedDependencies() {
    static std::vector<std::function<void()>> steps;
    return steps;
}
} // namespace

// The constant true lets a caller make the registration by initializing a static bool with it.
bool NewFriendsListBinding::addDependencies(std::function<void()> step) {
    addedDependencies().push_back(std::move(step));
    return true;
}

void NewFriendsListBinding::dependencies() {
    framework::Registry& registry = framework::Registry::instance();
    // Must come before the loop, so that an added step can already look up the header's search.
    registry.put(std::make_unique<NewFriendsSearchListController>());
    for (const std::function<void()>& step : addedDependencies()) {
        step();
    }
    registry.lazyPut<NewFriendsListController>([] { return std::make_unique<NewFriendsListController>(); });
}

} // namespace app
