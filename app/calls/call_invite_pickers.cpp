/*
 * Lets the user choose whom to bring into a call, from friends, from a group's members or from
 * both merged. A logic loads the candidates, marks those who are already in the call or are the
 * user, and keeps them in an observable list beside the chosen people and the search matches. A
 * tap changes the candidates and the chosen together and empties the search text; the final choice
 * is turned into ChatUserModel records. The room page's logic reads friends from the contact
 * store, while the desktop friend picker asks the main window for its people and has its page
 * here, redrawn from the observables.
 */
#include "app/calls/call_invite_pickers.h"

#include "app/calls/call_preferences.h"
#include "app/calls/people_picker_parts.h"
#include "app/calls/window/select_chips.h"
#include "app/core/console_log.h"
#include "app/core/json_variant.h"
#include "app/core/text_utils.h"
#include "app/messaging/contact_manage_service.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preference_keys.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"
#include "platform/multi_window.h"
#include "app/service/files/image_utils.h"

#include <QCoroFuture>

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace app {

namespace {
QString pickerText(const char* key) { return framework::translate(QString::fromLatin1(key)); }

// The user id decides when both records carry one; the uuid is compared only when at least one of
// them lacks it. So records with ids 7 and 7 match even if just one of them has a uuid.
bool sameFriend(const FriendList& a, const FriendList& b)
{
    if (a.userId && b.userId) {
        return *a.userId == *b.userId;
    }
    return a.userUUid == b.userUUid;
}

// An empty remark counts as no remark, so the nickname is shown instead of a blank name.
QString pickerDisplayName(const FriendList& candidate)
{
    if (candidate.friendRemark && !candidate.friendRemark->isEmpty()) {
        return *candidate.friendRemark;
    }
    return candidate.nickName.value_or(QString());
}

// Flips the candidate's selection in the chosen list and its flag among the candidates; answers whether it is
// now chosen.
void toggleChosen(const FriendList& candidate, framework::RxList<FriendList>& friends,
                  framework::RxList<FriendList>& selected)
{
    // The new state is derived from the record handed in, not from the list, so the caller must
    // pass a record whose tick is up to date.
    const bool nowSelected = !candidate.isSelected.value_or(false);
    friends.update([&](QList<FriendList>& list) {
        for (FriendList& entry : list) {
            if (sameFriend(entry, candidate)) {
                entry.isSelected = nowSelected;
            }
        }
    });
    selected.update([&](QList<FriendList>& list) {
        // Removing first serves both directions: it is the whole work of an unpick, and for a pick
        // it rules out a double entry before the person is added at the end. With A and B chosen,
        // picking C gives A, B, C and unpicking A then gives B, C.
        list.removeIf([&](const FriendList& entry) { return sameFriend(entry, candidate); });
        if (nowSelected) {
            FriendList chosen = candidate;
            chosen.isSelected = true;
            list.append(chosen);
        }
    });
}

// A chip's removal in the desktop pickers: the person leaves the chosen, its tick among the people clears and
// the search starts again empty. The copy is taken first, as the person may be an entry of either list.
template <typename Person, typename Same>
void unpick(const Person& removed, framework::RxList<Person>& people, framework::RxList<Person>& chosen,
            framework::Rx<QString>& searchText, Same same)
{
    const Person person = removed;
    chosen.update([&](QList<Person>& list) { list.removeIf([&](const Person& entry) { return same(entry, person); }); });
    people.update([&](QList<Person>& list) {
        for (Person& entry : list) {
            if (same(entry, person)) {
                entry.isSelected = false;
            }
        }
    });
    searchText.setValue(QString());
}

// A label of fixed size for a tick picture. A picture that cannot be loaded leaves the label empty
// but of the same size, so the row keeps its layout. The asset name is kept as a property because
// the pixmap does not tell which picture is shown, and mouse events pass through so that a click
// on the tick reaches the row below it.
QLabel* pickerPicture(const QString& asset, QSize size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("tick"));
    label->setFixedSize(size);
    const QPixmap picture(ImageUtils::assetFile(asset));
    if (!picture.isNull()) {
        label->setPixmap(picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    label->setProperty("asset", asset);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

// Compares by uuid alone. A candidate without a uuid is never in the call, even if a member's uuid
// is empty too.
bool isInCall(const FriendList& candidate, const QList<ChatUserModel>& members)
{
    const QString uuid = candidate.userUUid.value_or(QString());
    return std::any_of(members.begin(), members.end(),
                       [&](const ChatUserModel& member) { return !uuid.isEmpty() && member.uuid == uuid; });
}

namespace call_people {

// The key under which the merge below recognises one person in two lists; it is empty for a record
// without a uuid.
QString keyOf(const FriendList& person) { return person.userUUid.value_or(QString()); }

namespace {
// Finds the people whose name contains the text, ignoring case and surrounding spaces: " AN "
// finds both "Anna" and "Joan". A blank text finds nobody rather than everybody, because the
// callers show the full list themselves when there is no search. The results are copies, so later
// ticks in the searched list do not reach them.
template <typename Person> QList<Person> matchingPeople(const QList<Person>& people, const QString& text)
{
    const QString wanted = text.trimmed().toLower();
    QList<Person> found;
    if (wanted.isEmpty()) {
        return found;
    }
    for (const Person& person : people) {
        if (person.name().toLower().contains(wanted)) {
            found.append(person);
        }
    }
    return found;
}

// Sorts by index letter and flags the entries that open a new letter section. The sort is stable,
// so people under one letter keep their earlier order. For example the letters B, #, A, A become
// A, A, B, #, with the flags true, false, true, true.
template <typename Person> void sortPeopleByLetter(QList<Person>& people)
{
    if (people.isEmpty()) {
        return;
    }
    // "#" would sort before the letters by its code, so it is ranked as 0x7f, which lies after "Z"
    // and "z" and puts that section last.
    const auto rank = [](const QString& letter) { return letter == QLatin1String("#") ? QStringLiteral("\x7f") : letter; };
    std::stable_sort(people.begin(), people.end(), [&](const Person& a, const Person& b) {
        return rank(letterOf(a)) < rank(letterOf(b));
    });
    // The flags depend on the neighbours and must be set after the sort. They are written for each
    // entry, false included, so that flags from an earlier order do not remain.
    QString previous;
    for (qsizetype index = 0; index < people.size(); ++index) {
        const QString letter = letterOf(people[index]);
        people[index].setShowSuspension(index == 0 || letter != previous);
        previous = letter;
    }
}

QString letterOrHash(const QString& letter) { return letter.isEmpty() ? QStringLiteral("#") : letter; }
} // namespace

QList<FriendList> matching(const QList<FriendList>& people, const QString& text) { return matchingPeople(people, text); }
QList<Members> matching(const QList<Members>& people, const QString& text) { return matchingPeople(people, text); }

// A friend's letter is worked out from the trimmed name, while a member record brings its own tag.
// In both cases an empty letter becomes "#", so each person belongs to a section.
QString letterOf(const FriendList& person) { return letterOrHash(indexLetterOf(person.name().trimmed())); }
QString letterOf(const Members& person) { return letterOrHash(person.getSuspensionTag()); }

void sortByLetter(QList<FriendList>& people) { sortPeopleByLetter(people); }
void sortByLetter(QList<Members>& people) { sortPeopleByLetter(people); }

// Joins group members and friends into one candidate list without the user. Members come first in
// their order, then the friends who are not members. With own uuid A, members A, B and friends B,
// C, the result is B, C: B is marked as a group member and C is not. People already in the call
// are ticked here, but this does not put them among the chosen, so they are not invited again.
QList<FriendList> mergeAndDeduplicate(const QList<FriendList>& groupMembers, const QList<FriendList>& friends,
                                      const QString& ownUuid, const QList<ChatUserModel>& participants)
{
    // The hash has no order of its own, so the keys are listed separately in the order they are
    // first met.
    QStringList order;
    QHash<QString, FriendList> stored;
    for (const FriendList& member : groupMembers) {
        const QString key = keyOf(member);
        // An empty own uuid excludes nobody; without this check it would drop the records whose
        // key is empty.
        if (!ownUuid.isEmpty() && key == ownUuid) {
            continue;
        }
        FriendList entry = member;
        entry.isGroupMember = true;
        if (!stored.contains(key)) {
            order.append(key);
        }
        // A member listed twice keeps the first position but takes the later record's data.
        stored.insert(key, entry);
    }
    for (const FriendList& person : friends) {
        const QString key = keyOf(person);
        // The member's record wins over the friend's, so the group mark is kept for someone who is
        // both.
        if ((!ownUuid.isEmpty() && key == ownUuid) || stored.contains(key)) {
            continue;
        }
        FriendList entry = person;
        entry.isGroupMember = false;
        order.append(key);
        stored.insert(key, entry);
    }
    QList<FriendList> candidates;
    for (const QString& key : order) {
        FriendList entry = stored.value(key);
        entry.isSelected = std::any_of(participants.begin(), participants.end(),
                                       [&](const ChatUserModel& participant) { return participant.uuid == key; });
        // Cancelled accounts are dropped only after the merge. A cancelled member's key therefore
        // still holds back a friend record with the same uuid, which would otherwise bring the
        // person back.
        if (!entry.isCancelAccount) {
            candidates.append(entry);
        }
    }
    return candidates;
}

} // namespace call_people

namespace {
// Accepts the participants in the forms a route argument can have: a typed list, or a generic list
// whose entries are models or JSON-like maps. An entry of another type is skipped silently and an
// unreadable map is logged and skipped, so one bad entry does not lose the others. A value that is
// no list gives an empty result.
QList<ChatUserModel> pickerParticipantsOf(const QVariant& value)
{
    QList<ChatUserModel> people;
    if (value.canConvert<QList<ChatUserModel>>()) {
        return value.value<QList<ChatUserModel>>();
    }
    for (const QVariant& entry : value.toList()) {
        if (entry.canConvert<ChatUserModel>()) {
            people.append(entry.value<ChatUserModel>());
        } else if (entry.typeId() == QMetaType::QVariantMap) {
            try {
                people.append(ChatUserModel::fromJson(jsonOfVariant(entry)));
            } catch (const std::exception& error) {
                ConsoleLog::write(QStringLiteral("a participant of the picker's arguments is unreadable: ") +
                                      QString::fromUtf8(error.what()),
                                  true);
            }
        }
    }
    return people;
}

QString pickerOwnUuid() { return userPreferenceText(prefs::kUuid); }

// Without a stored own uuid nobody counts as the user, not even a record whose uuid is empty.
bool pickerIsOwn(const std::optional<QString>& uuid)
{
    const QString own = pickerOwnUuid();
    return uuid && !own.isEmpty() && *uuid == own;
}

const QString kPickerCombineFailure = QStringLiteral("Error occurred while combining friend and group members: ");
} // namespace

// The room page's picker.

FriendListLogic::FriendListLogic() = default;

FriendListLogic::FriendListLogic(RepositoryImpl& repository)
    : BaseController(repository)
{
}

void FriendListLogic::onInit()
{
    BaseController::onInit();
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        // The arguments must be read before the load starts, because it uses the group flag, the
        // group id and the participants from them.
        readArguments(navigator->arguments());
    }
    state.searchText.listen(this, [this](const QString& text) { searchFriend(text); });
    framework::startTask(getCombinedFriendAndGroupMembers(), QStringLiteral("invite candidates"));
}

void FriendListLogic::readArguments(const QVariant& arguments)
{
    // Arguments of another type leave the state as it is, which by default or by the caller's
    // choice already describes the page.
    if (arguments.typeId() != QMetaType::QVariantMap) {
        return;
    }
    const QVariantMap map = arguments.toMap();
    state.isGroup = map.value(QStringLiteral("isGroup")).toBool();
    state.groupId = map.value(QStringLiteral("groupId")).toString();
    state.userList = pickerParticipantsOf(map.value(QStringLiteral("userList")));
}

// Loads the candidates, merges them and sorts them by letter. Friends are read from the contact
// store at once, so only the group case has to wait. If the member request fails, the friends
// already read are not shown either: the error is logged, the loading mark goes off and the list
// stays as it was.
QCoro::Task<> FriendListLogic::getCombinedFriendAndGroupMembers()
{
    const framework::LifeGuard alive = guard();
    loading.setValue(true);
    try {
        QList<FriendList> groupMembers;
        if (state.isGroup) {
            // The member request runs while the friends are read.
            auto members = getFriendListFromServer();
            const QList<FriendList> friends = getFriendList();
            groupMembers = co_await std::move(members);
            // The page may have closed during the wait. From here on the controller's members are
            // used, so the guard has to be asked first; the error path below does the same.
            if (!alive) {
                co_return;
            }
            loading.setValue(false);
            mergeAndDeduplicateFriends(groupMembers, friends);
        } else {
            const QList<FriendList> friends = getFriendList();
            loading.setValue(false);
            mergeAndDeduplicateFriends({}, friends);
        }
        handleList();
    } catch (const std::exception& error) {
        if (!alive) {
            co_return;
        }
        loading.setValue(false);
        ConsoleLog::write(kPickerCombineFailure + QString::fromUtf8(error.what()), true);
    }
}

// Asks for one page of up to 50 members and turns them into friend records, so that they can be
// merged with the friends. A reply without a list counts as an empty group, and a failed request
// throws to the caller.
QCoro::Task<QList<FriendList>> FriendListLogic::getFriendListFromServer()
{
    RepositoryImpl::GroupMemberQuery query;
    query.pageNum = 0;
    query.pageSize = 50;
    auto request = repository().getGroupMember(userPreferenceText(prefs::kUserId), state.groupId, std::move(query));
    const GroupMembersModel page = co_await std::move(request);
    QList<FriendList> members;
    for (const Members& member : page.list.value_or(std::vector<Members>())) {
        members.append(FriendList::fromMember(member));
    }
    co_return members;
}

// Copies the contact store's friends without cancelled accounts and ticks those in the call. The
// ticks go onto the copies; the shared records stay unmarked for other users of the store.
QList<FriendList> FriendListLogic::getFriendList() const
{
    QList<FriendList> friends;
    for (const FriendList& stored : ContactManageSevice::instance().friends.toList()) {
        if (stored.isCancelAccount) {
            continue;
        }
        FriendList entry = stored;
        entry.isSelected = isInCall(entry, state.userList);
        friends.append(entry);
    }
    return friends;
}

void FriendListLogic::mergeAndDeduplicateFriends(const QList<FriendList>& groupMembers, const QList<FriendList>& friends)
{
    state.friends.assign(call_people::mergeAndDeduplicate(groupMembers, friends, pickerOwnUuid(), state.userList));
}

void FriendListLogic::handleList()
{
    state.friends.update([](QList<FriendList>& list) { call_people::sortByLetter(list); });
}

void FriendListLogic::searchFriend(const QString& text)
{
    state.searchResults.assign(call_people::matching(state.friends.value(), text));
}

qreal FriendListLogic::getOpacity(const FriendList& candidate) const
{
    return isInCall(candidate, state.userList) ? kInRoomOpacity : 1.0;
}

// Converts the chosen people in the order they were picked. Candidates ticked because they are in
// the call are not in the chosen list and so are not returned.
QList<ChatUserModel> FriendListLogic::inviteFriend()
{
    QList<ChatUserModel> participants;
    for (const FriendList& picked : state.selected.value()) {
        participants.append(ChatUserModel::fromFriendListItem(picked, QString()));
    }
    return participants;
}

void FriendListLogic::onClose()
{
    // The candidates are copies of the contact store's records, so no tick or mark outlives the page.
    state.friends.clear();
    state.selected.clear();
    BaseController::onClose();
}

void FriendListLogic::selectFriend(const FriendList& tapped)
{
    // A copy: the tapped record may be an entry of the lists changed below.
    const FriendList candidate = tapped;
    // Someone in the call is ticked from the start and cannot be unticked or invited a second
    // time.
    if (isInCall(candidate, state.userList)) {
        return;
    }
    toggleChosen(candidate, state.friends, state.selected);
    scrollToMax();
    state.friends.refresh();
    // Emptying the text also empties the search results through the listener set in onInit, which
    // takes the page back to the full list.
    state.searchText.setValue(QString());
}

// Scrolls the strip of chosen people to its end after a pick. The wait gives the view time to add
// the new chip, and the bar's maximum is read only after it; read at once, it would be the end of
// the strip without that chip.
void FriendListLogic::scrollToMax()
{
    const QPointer<QScrollArea> scroll = state.selectedScroll;
    // The timer is tied to the controller and is dropped with it, while the scroll area belongs to
    // the page and can vanish sooner, hence the guarded pointer. The animation is a child of the
    // bar it moves, so it cannot outlive it.
    QTimer::singleShot(kScrollDelayMs, this, [scroll] {
        if (!scroll) {
            return;
        }
        QScrollBar* bar = scroll->horizontalScrollBar();
        auto* run = new QPropertyAnimation(bar, "value", bar);
        run->setDuration(kScrollMs);
        run->setEasingCurve(QEasingCurve::Linear);
        run->setEndValue(bar->maximum());
        run->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

// The bindings: each registers its logic with a new state on first use.

void FriendListBinding::dependencies()
{
    framework::Registry& registry = framework::Registry::instance();
    // An existing registration is kept, as replacing it would lose the state the page may already
    // have filled. The logic itself is created only when it is first asked for.
    if (!registry.isRegistered<FriendListLogic>()) {
        registry.lazyPut<FriendListLogic>([] { return std::make_unique<FriendListLogic>(); });
    }
}

void SelectFriendBinding::dependencies()
{
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<SelectFriendLogic>()) {
        registry.lazyPut<SelectFriendLogic>([] { return std::make_unique<SelectFriendLogic>(); });
    }
}

// The group page.

GroupListLogic::GroupListLogic() = default;

GroupListLogic::GroupListLogic(RepositoryImpl& repository)
    : BaseController(repository)
{
}

void GroupListLogic::onInit()
{
    BaseController::onInit();
    // The listener is set before the early return below, so the search also works on a page whose
    // state was handed over.
    state.searchText.listen(this, [this](const QString& text) { searchFriend(text); });
    // A state handed over with its group already holds what the page shows.
    if (!state.groupChannel.isEmpty()) {
        return;
    }
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        readArguments(navigator->arguments());
    }
    framework::startTask(getServerGroupMembers(), QStringLiteral("group member invitations"));
}

void GroupListLogic::readArguments(const QVariant& arguments)
{
    // A group channel that is already set marks a handed-over state, which the route's arguments
    // must not overwrite.
    if (!state.groupChannel.isEmpty() || arguments.typeId() != QMetaType::QVariantMap) {
        return;
    }
    const QVariantMap map = arguments.toMap();
    state.groupId = map.value(QStringLiteral("groupId")).toString();
    state.groupChannel = map.value(QStringLiteral("groupChannel")).toString();
}

// Loads the group's members, showing a cached copy if one arrives before the reply. The loading
// mark is cleared on three paths: by the cached copy, by the error handler and by the reply.
// Errors are reported with a toast here, so the service call's own loading and error displays are
// switched off.
QCoro::Task<> GroupListLogic::getServerGroupMembers()
{
    const framework::LifeGuard alive = guard();
    QPointer<GroupListLogic> self(this);
    loading.setValue(true);
    RepositoryImpl::GroupMemberQuery query;
    query.pageNum = 0;
    query.pageSize = 50;
    query.cacheCallback = [self](const RepositoryImpl::Json& cached) {
        // The callback can run when the logic is deleted or closed but not yet deleted, so both
        // are checked before the cached data is read.
        if (!self || self->isClosed() || !cached.is_object() || !cached.contains("data")) {
            return;
        }
        const GroupMembersModel page = GroupMembersModel::fromJson(cached["data"]);
        const std::vector<Members> members = page.list.value_or(std::vector<Members>());
        self->m_filledFromCache = true;
        self->loading.setValue(false);
        self->fill(QList<Members>(members.begin(), members.end()));
    };
    CallOptions<GroupMembersModel> options;
    options.showLoad = false;
    options.showError = false;
    options.onError = [self](const BaseException&) {
        if (self) {
            self->loading.setValue(false);
            showToastTextCenter(pickerText("Failed to load group members"));
        }
    };
    auto request = callDataService<GroupMembersModel>(
        repository().getGroupMember(userPreferenceText(prefs::kUserId), state.groupId, std::move(query)), {},
        std::move(options));
    const std::optional<GroupMembersModel> page = co_await std::move(request);
    // No page means the call failed; onError has then already cleared the loading mark and shown
    // the toast.
    if (!alive || !page) {
        co_return;
    }
    loading.setValue(false);
    // This check matters for the choice as well as for the screen: fill appends the user's own
    // record to the chosen, so a second fill would add it twice and would also reset the ticks
    // made in the meantime.
    if (m_filledFromCache) {
        // The cached copy is on screen already; the reply is not shown over it.
        co_return;
    }
    const std::vector<Members> members = page->list.value_or(std::vector<Members>());
    fill(QList<Members>(members.begin(), members.end()));
}

// Shows the members and picks the user from the start, since the one who starts the group call
// takes part in it. Ticks brought along by the records are overwritten, so nobody else begins as
// chosen. An empty list changes nothing.
void GroupListLogic::fill(const QList<Members>& members)
{
    if (members.isEmpty()) {
        return;
    }
    QList<Members> listed = members;
    for (Members& member : listed) {
        member.isSelected = pickerIsOwn(member.userUUid);
        if (*member.isSelected) {
            state.selected.append(member);
        }
    }
    call_people::sortByLetter(listed);
    state.members.assign(listed);
}

void GroupListLogic::searchFriend(const QString& text)
{
    state.searchResults.assign(call_people::matching(state.members.value(), text));
}

void GroupListLogic::selectFriend(const Members& tapped)
{
    const Members member = tapped;
    // The user cannot be unpicked and stays a participant whatever is tapped.
    if (pickerIsOwn(member.userUUid)) {
        return;
    }
    // Both ids must agree here, unlike sameFriend, which is content with equal user ids.
    const auto same = [&](const Members& entry) { return entry.userUUid == member.userUUid && entry.userId == member.userId; };
    const bool nowSelected = !member.isSelected.value_or(false);
    state.members.update([&](QList<Members>& list) {
        for (Members& entry : list) {
            if (same(entry)) {
                entry.isSelected = nowSelected;
            }
        }
    });
    state.selected.update([&](QList<Members>& list) {
        list.removeIf(same);
        if (nowSelected) {
            Members picked = member;
            picked.isSelected = true;
            list.append(picked);
        }
    });
    scrollToMax();
    state.searchText.setValue(QString());
}

void GroupListLogic::scrollToMax()
{
    const QPointer<QScrollArea> scroll = state.selectedScroll;
    QTimer::singleShot(FriendListLogic::kScrollDelayMs, this, [scroll] {
        if (!scroll) {
            return;
        }
        QScrollBar* bar = scroll->horizontalScrollBar();
        auto* run = new QPropertyAnimation(bar, "value", bar);
        run->setDuration(FriendListLogic::kScrollMs);
        run->setEasingCurve(QEasingCurve::Linear);
        run->setEndValue(bar->maximum());
        run->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

// Puts the user first and keeps the others in the order they were picked: B, user, C becomes user,
// B, C. The partition works on a copy, so the chips on the page do not move. Each participant is
// built with the user's own channel and the group's channel.
QList<ChatUserModel> GroupListLogic::inviteFriend() const
{
    QList<Members> picked = state.selected.value();
    std::stable_partition(picked.begin(), picked.end(), [](const Members& member) { return pickerIsOwn(member.userUUid); });
    const QString senderChannel = userPreferenceText(prefs::kChannel);
    QList<ChatUserModel> participants;
    for (const Members& member : picked) {
        participants.append(ChatUserModel::fromMember(member, senderChannel, state.groupChannel));
    }
    return participants;
}

void GroupListBinding::dependencies()
{
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<GroupListLogic>()) {
        registry.lazyPut<GroupListLogic>([] { return std::make_unique<GroupListLogic>(); });
    }
    // The group page's binding also registers the friend selection logic, so both are available
    // once this page is opened.
    SelectFriendBinding().dependencies();
}

// The desktop picker's logic.

void PcFriendListLogic::selectFriend(const FriendList& tapped)
{
    const FriendList candidate = tapped;
    if (isInCall(candidate, state.roomMembers)) {
        return;
    }
    // The tick is taken from the record passed in. The page looks up the current record among the
    // friends before it hands one over, so a tap on a search result toggles correctly too.
    toggleChosen(candidate, state.friends, state.selected);
    state.friends.refresh();
    state.searchText.setValue(QString());
}

void PcFriendListLogic::deleteSelectedFriend(const FriendList& removed)
{
    unpick(removed, state.friends, state.selected, state.searchText, sameFriend);
}

qreal PcFriendListLogic::getOpacity(const FriendList& candidate) const
{
    return isInCall(candidate, state.roomMembers) ? kInCallOpacity : 1.0;
}

void PcFriendListLogic::searchFriend(const QString& text)
{
    state.searchResults.assign(call_people::matching(state.friends.value(), text));
}

// The desktop form of the load: both lists come from the main window through asynchronous calls.
// The merged list is not sorted by letter, so it stays in the merge's order, members before
// friends. If either call fails, nothing is assigned and the error is logged.
QCoro::Task<> PcFriendListLogic::getCombinedFriendAndGroupMembers()
{
    const framework::LifeGuard alive = guard();
    loading.setValue(true);
    try {
        QList<FriendList> groupMembers;
        QList<FriendList> friends;
        if (state.isGroup) {
            // Both questions go out before either answer is awaited.
            auto members = getFriendListFromServer();
            auto stored = getFriendList();
            groupMembers = co_await std::move(members);
            friends = co_await std::move(stored);
        } else {
            auto stored = getFriendList();
            friends = co_await std::move(stored);
        }
        // One check after the last wait is enough, because nothing of the controller is changed
        // between the two awaits.
        if (!alive) {
            co_return;
        }
        loading.setValue(false);
        mergeAndDeduplicateFriends(groupMembers, friends);
    } catch (const std::exception& error) {
        if (!alive) {
            co_return;
        }
        loading.setValue(false);
        ConsoleLog::write(kPickerCombineFailure + QString::fromUtf8(error.what()), true);
    }
}

namespace {
// The "friendList" entries of a main-window answer; throws on an answer that is not a JSON object text.
QList<FriendList> pickerFriendsOfAnswer(const QVariant& answer)
{
    if (answer.typeId() != QMetaType::QString) {
        throw std::runtime_error("the main window's answer is no text");
    }
    // The parse is told not to throw and gives a discarded value on bad text, so that bad text and
    // a valid non-object end in the same error below. An object without a "friendList" array is
    // accepted and gives an empty list.
    const records::Json map = records::Json::parse(answer.toString().toStdString(), nullptr, false);
    if (map.is_discarded() || !map.is_object()) {
        throw std::runtime_error("the main window's answer is no JSON object");
    }
    QList<FriendList> people;
    if (map.contains("friendList") && map["friendList"].is_array()) {
        for (const records::Json& entry : map["friendList"]) {
            people.append(FriendList::fromJson(entry));
        }
    }
    return people;
}

// A method call to the main window, started at once: the call is sent before the caller awaits it.
QFuture<QVariant> pickerAskMain(qint64 windowId, const QString& method, const QVariant& argument)
{
    // The promise is shared because the coroutine goes on after this function has returned. It is
    // finished on success and on failure alike; otherwise a caller awaiting the future would wait
    // forever.
    auto answer = std::make_shared<QPromise<QVariant>>();
    answer->start();
    // The lambda captures nothing and takes its arguments by value. It is a local that is gone
    // when this function returns, so captures would dangle after the first suspension, while
    // parameters live in the coroutine's own frame.
    auto ask = [](qint64 from, QString name, QVariant value, std::shared_ptr<QPromise<QVariant>> promise) -> QCoro::Task<> {
        try {
            auto call = platform::MultiWindow::instance().invokeMethod(from, platform::MultiWindow::kMainWindowId,
                                                                       std::move(name), std::move(value));
            promise->addResult(co_await std::move(call));
        } catch (...) {
            // The error is stored in the future and thrown again where the caller takes the
            // result, which brings it to the catch in getCombinedFriendAndGroupMembers.
            promise->setException(std::current_exception());
        }
        promise->finish();
    };
    framework::startTask(ask(windowId, method, argument, answer), method);
    return answer->future();
}
} // namespace

// Takes the friends from the main window's answer, ticks those in the call and leaves out
// cancelled accounts. A failed call or an unreadable answer throws to the caller.
QCoro::Task<QList<FriendList>> PcFriendListLogic::getFriendList()
{
    QFuture<QVariant> asked = pickerAskMain(windowId, QStringLiteral("getFriendList"), {});
    co_await asked;
    const QList<FriendList> friends = pickerFriendsOfAnswer(asked.result());
    QList<FriendList> kept;
    for (FriendList entry : friends) {
        entry.isSelected = isInCall(entry, state.roomMembers);
        if (!entry.isCancelAccount) {
            kept.append(entry);
        }
    }
    co_return kept;
}

QCoro::Task<QList<FriendList>> PcFriendListLogic::getFriendListFromServer()
{
    QFuture<QVariant> asked = pickerAskMain(windowId, QStringLiteral("getFriendListFromServer"), state.groupId);
    co_await asked;
    co_return pickerFriendsOfAnswer(asked.result());
}

void PcFriendListLogic::mergeAndDeduplicateFriends(const QList<FriendList>& groupMembers, const QList<FriendList>& friends)
{
    state.friends.assign(call_people::mergeAndDeduplicate(groupMembers, friends, pickerOwnUuid(), state.roomMembers));
}

// The desktop group-member picker.

PcSelectMemberLogic::PcSelectMemberLogic() = default;

PcSelectMemberLogic::PcSelectMemberLogic(RepositoryImpl& repository)
    : BaseController(repository)
{
}

void PcSelectMemberLogic::onReady()
{
    BaseController::onReady();
    ready();
}

// Takes over the arguments and starts the load. It may be called again with new arguments: the
// members are then requested once more, but the search listener is added a single time, as a
// second one would run each search twice.
void PcSelectMemberLogic::ready()
{
    if (arguments) {
        state.groupId = arguments->value(QStringLiteral("groupId")).toString();
        state.groupChannel = arguments->value(QStringLiteral("groupChannel")).toString();
        // "chatRoomList" is accepted and not used.
        framework::startTask(getServerGroupMembers(), QStringLiteral("getServerGroupMembers"));
    }
    if (!m_listening) {
        m_listening = true;
        state.searchText.listen(this, [this](const QString& text) { searchFriend(text); });
    }
}

// Loads the members, moves the user to the front and picks them. The members B, user, C become
// user, B, C with the user as the first chosen; the others keep the server's order. A failed call
// or an empty page leaves the lists as they are.
QCoro::Task<> PcSelectMemberLogic::getServerGroupMembers()
{
    const framework::LifeGuard alive = guard();
    RepositoryImpl::GroupMemberQuery query;
    query.pageNum = 0;
    query.pageSize = kPageSize;
    CallOptions<GroupMembersModel> options;
    options.showLoad = false;
    options.showError = false;
    options.onError = [](const BaseException&) { showToastTextCenter(pickerText("Failed to load group members")); };
    auto request = callDataService<GroupMembersModel>(
        repository().getGroupMember(userPreferenceText(prefs::kUserId), state.groupId, std::move(query)), {},
        std::move(options));
    const std::optional<GroupMembersModel> page = co_await std::move(request);
    if (!alive || !page) {
        co_return;
    }
    QList<Members> members;
    for (const Members& member : page->list.value_or(std::vector<Members>())) {
        members.append(member);
    }
    if (members.isEmpty()) {
        co_return;
    }
    for (Members& member : members) {
        member.isSelected = pickerIsOwn(member.userUUid);
    }
    const auto own = std::find_if(members.begin(), members.end(), [](const Members& member) { return pickerIsOwn(member.userUUid); });
    if (own != members.end()) {
        // Copied before the erase, which invalidates the iterator and the record it points to.
        const Members first = *own;
        members.erase(own);
        members.prepend(first);
        state.selected.append(first);
    }
    state.members.assign(members);
}

// A blank text clears the results without searching or writing a log line.
void PcSelectMemberLogic::searchFriend(const QString& text)
{
    if (text.trimmed().isEmpty()) {
        state.searchResults.clear();
        return;
    }
    state.searchResults.assign(call_people::matching(state.members.value(), text));
    LogUtil::d(QStringLiteral("搜索结果：") + QString::number(state.searchResults.size()));
}

namespace {
bool pickerSameMember(const Members& a, const Members& b) { return a.userUUid == b.userUUid && a.userId == b.userId; }
} // namespace

void PcSelectMemberLogic::selectFriend(const Members& tapped)
{
    const Members member = tapped;
    if (pickerIsOwn(member.userUUid)) {
        return;
    }
    bool nowSelected = !member.isSelected.value_or(false);
    // The tapped record may be an older copy, such as a search result, so the tick in the member
    // list decides. If the copy says unticked while the list says ticked, the tap unpicks the
    // member. The copy's own flag counts only for someone not in the list.
    for (const Members& entry : state.members.value()) {
        if (pickerSameMember(entry, member)) {
            nowSelected = !entry.isSelected.value_or(false);
        }
    }
    state.members.update([&](QList<Members>& list) {
        for (Members& entry : list) {
            if (pickerSameMember(entry, member)) {
                entry.isSelected = nowSelected;
            }
        }
    });
    state.selected.update([&](QList<Members>& list) {
        list.removeIf([&](const Members& entry) { return pickerSameMember(entry, member); });
        if (nowSelected) {
            Members picked = member;
            picked.isSelected = true;
            list.append(picked);
        }
    });
    state.searchText.setValue(QString());
}

void PcSelectMemberLogic::deleteSelectedFriend(const Members& removed)
{
    unpick(removed, state.members, state.selected, state.searchText, pickerSameMember);
}

void PcSelectMemberLogic::finish()
{
    const QString senderChannel = userPreferenceText(prefs::kChannel);
    QList<ChatUserModel> participants;
    for (const Members& member : state.selected.value()) {
        participants.append(ChatUserModel::fromMember(member, senderChannel, state.groupChannel));
    }
    // The callback is copied out first because the member goes away with the controller. The
    // participants are also a local by now, so the dialog can be closed after the removal without
    // touching the controller.
    const auto close = closeDialog;
    // Removing the controller deletes it: nothing of it is touched afterwards.
    framework::Registry::instance().remove<PcSelectMemberLogic>();
    if (close) {
        close(participants);
    }
}

// The desktop friend picker's page.

namespace {
// The sizes, names and fonts of the desktop friend picker in one place. The panels, the rows, the
// empty search note and the grid of chosen people all take them from here, so a change reaches
// them together.
PeoplePickerLook friendPickerLook()
{
    PeoplePickerLook look;
    look.listPanelName = QStringLiteral("candidatePanel");
    look.listMargins = QMargins(16, 16, 8, 16);
    look.listName = QStringLiteral("candidates");
    look.chosenPanelName = QStringLiteral("chosenPanel");
    look.chosenMargins = QMargins(12, 16, 16, 16);
    look.chosenSpacing = 10;
    look.titleFont = uiFont(14, 500);
    look.countFont = uiFont(12);
    look.row.name = QStringLiteral("candidateRow");
    look.row.height = 44;
    look.row.avatarSide = 32;
    look.row.avatarRadius = 8;
    look.row.nameSize = 13;
    look.chipsPerRow = 4;
    return look;
}
} // namespace

const QString PcFriendListPage::kLogicTag = QStringLiteral("callWindowInvite");

// Builds the card around a logic registered under a fixed tag, so one page at a time can own it; a
// logic left under that tag is removed first and the page starts with a fresh state. Given
// candidates are shown as they are, without a load. Otherwise the candidates are requested from
// the main window.
PcFriendListPage::PcFriendListPage(PcFriendListArguments arguments, std::optional<QList<FriendList>> candidates,
                                   QWidget* parent)
    : QWidget(parent)
    , m_arguments(std::move(arguments))
{
    setObjectName(QStringLiteral("pcFriendListPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#pcFriendListPage { background: white; border-radius: 12px; }"));
    setFixedSize(560, 420);
    framework::Registry& registry = framework::Registry::instance();
    registry.remove<PcFriendListLogic>(kLogicTag, true);
    m_logic = &registry.put(std::make_unique<PcFriendListLogic>(), kLogicTag);
    PcFriendListState& state = m_logic->state;
    // The state and the window id must be set before the load is started, because the load reads
    // them at once.
    state.roomMembers = m_arguments.roomMembers;
    state.userId = m_arguments.userId;
    state.isGroup = m_arguments.isGroup;
    state.groupId = m_arguments.groupId;
    m_logic->windowId = m_arguments.windowId;
    if (candidates) {
        state.friends.assign(*candidates);
    } else {
        framework::startTask(m_logic->getCombinedFriendAndGroupMembers(), QStringLiteral("call window candidates"));
    }

    const PeoplePickerPanels panels = buildPeoplePickerPanels(this, friendPickerLook(), [this](QWidget* panel) {
        m_search = new QLineEdit(panel);
        m_search->setObjectName(QStringLiteral("friendSearch"));
        m_search->setPlaceholderText(pickerText("search"));
        m_search->setStyleSheet(QStringLiteral("QLineEdit { background: #F5F5F7; border: none; border-radius: 6px; "
                                               "padding: 6px 10px; color: #262626; }"));
        return m_search;
    });
    m_candidates = panels.list;
    m_chosen = panels.chosen;
    m_count = panels.count;
    QWidget* right = panels.chosenPanel;
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto* cancelWords = makePlainLabel(pickerText("cancel"), uiFont(14), QColor(0x6715FF), Qt::AlignCenter, nullptr);
    auto* cancelButton = new ThrottleButton([this] { cancel(); }, cancelWords, right);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAttribute(Qt::WA_StyledBackground);
    cancelButton->setStyleSheet(QStringLiteral("#cancelButton { background: #F1EBFF; border-radius: 8px; }"));
    cancelButton->setFixedHeight(36);
    buttons->addWidget(cancelButton);
    auto* finishWords = makePlainLabel(pickerText("finished"), uiFont(14), Qt::white, Qt::AlignCenter, nullptr);
    finishWords->setObjectName(QStringLiteral("finishText"));
    m_finish = new ThrottleButton([this] { finish(); }, finishWords, right);
    m_finish->setObjectName(QStringLiteral("finishButton"));
    m_finish->setAttribute(Qt::WA_StyledBackground);
    m_finish->setFixedHeight(36);
    buttons->addWidget(m_finish);
    panels.chosenColumn->addLayout(buttons);

    // The field and searchText follow each other. Typing sets the observable, searches and
    // redraws, in that order, as the redraw reads both the text and the results. When a pick
    // empties searchText, the listener below empties the field, which comes back through this
    // handler and restores the full list.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_logic->state.searchText.setValue(text);
        m_logic->searchFriend(text);
        rebuildCandidates();
    });
    state.searchText.listen(this, [this](const QString& text) {
        // The comparison ends the circle between field and observable: once both hold the same
        // text, the field is not set again.
        if (m_search->text() != text) {
            m_search->setText(text);
        }
    });
    state.friends.listen(this, [this](const QList<FriendList>&) { rebuildCandidates(); });
    state.selected.listen(this, [this](const QList<FriendList>&) { rebuildChosen(); });
    // The loading box over the card while the candidates load.
    auto* loadingBox = new LoadingBox(QString(), this);
    loadingBox->setFixedSize(96, 96);
    loadingBox->move((width() - loadingBox->width()) / 2, (height() - loadingBox->height()) / 2);
    loadingBox->setVisible(m_logic->loading.value());
    // The listener is bound to the box itself and so ends with it. Raising the box keeps it above
    // the card's panels.
    m_logic->loading.listen(loadingBox, [loadingBox](bool on) {
        loadingBox->setVisible(on);
        loadingBox->raise();
    });
    // Draws what was set before the listeners were attached, such as candidates given to the
    // constructor, and gives the finish button its first look.
    rebuildCandidates();
    rebuildChosen();
}

PcFriendListPage::~PcFriendListPage()
{
    framework::Registry::instance().remove<PcFriendListLogic>(kLogicTag, true);
}

// Draws the list anew, from the search results while there is a search text and from the friends
// otherwise. A search without results shows a note instead of rows.
void PcFriendListPage::rebuildCandidates()
{
    auto* column = static_cast<QVBoxLayout*>(m_candidates->layout());
    clearLayout(column);
    const PcFriendListState& state = m_logic->state;
    const bool searching = !state.searchText.value().isEmpty();
    if (searching && state.searchResults.isEmpty()) {
        showNoSearchResult(friendPickerLook(), column, m_candidates);
        return;
    }
    const QList<FriendList> shown = searching ? state.searchResults.value() : state.friends.value();
    // The rows' callbacks hold a guarded pointer, because the logic can be removed from the
    // registry while rows still exist.
    const QPointer<PcFriendListLogic> logic = m_logic;
    const PeoplePickerLook look = friendPickerLook();
    for (const FriendList& candidate : shown) {
        // Search results are copies from the time of the search. The current record is looked up
        // among the friends, so that the tick shown and the record handed to selectFriend are up
        // to date.
        FriendList current = candidate;
        for (const FriendList& entry : state.friends.value()) {
            if (sameFriend(entry, candidate)) {
                current = entry;
            }
        }
        QLabel* tick = pickerPicture(current.isSelected.value_or(false) ? QStringLiteral("assets/images/chat/pitch_on.png")
                                                                       : QStringLiteral("assets/images/chat/pitch_off.png"),
                                     QSize(18, 18), nullptr);
        auto* faded = new QGraphicsOpacityEffect(tick);
        // People already in the call get a fainter tick. Their rows can still be tapped, but
        // selectFriend ignores it.
        faded->setOpacity(m_logic->getOpacity(current));
        tick->setGraphicsEffect(faded);
        tick->setProperty("opacity", m_logic->getOpacity(current));
        column->addWidget(peopleRow(
            look.row, tick, current.avatar.value_or(QString()), pickerDisplayName(current),
            [logic, current] {
                if (logic) {
                    logic->selectFriend(current);
                }
            },
            m_candidates));
    }
    column->addStretch();
}

// Draws the chosen people anew with their count. A tile's removal goes to the logic, whose change
// of the chosen list leads back here, so the tiles are not edited by hand.
void PcFriendListPage::rebuildChosen()
{
    auto* grid = static_cast<QGridLayout*>(m_chosen->layout());
    clearLayout(grid);
    const QList<FriendList> chosen = m_logic->state.selected.value();
    const QPointer<PcFriendListLogic> logic = m_logic;
    QList<QWidget*> tiles;
    for (const FriendList& person : chosen) {
        auto* tile = new FriendSelectWidget(
            person,
            [logic](const FriendList& entry) {
                if (logic) {
                    logic->deleteSelectedFriend(entry);
                }
            },
            m_chosen);
        tile->setObjectName(QStringLiteral("chosenFriend"));
        tiles.append(tile);
    }
    fillChosenGrid(friendPickerLook(), grid, tiles);
    m_count->setText(chosenCountText(chosen.size()));
    const bool any = !chosen.isEmpty();
    // This changes the look alone; the button still takes presses, and finish() ignores them while
    // nobody is chosen.
    m_finish->setProperty("enabledLook", any);
    m_finish->setStyleSheet(any ? QStringLiteral("#finishButton { background: #6715FF; border-radius: 8px; } "
                                                 "QLabel { color: white; }")
                                : QStringLiteral("#finishButton { background: #E6DDFB; border-radius: 8px; } "
                                                 "QLabel { color: #C4C4CC; }"));
}

void PcFriendListPage::cancel()
{
    if (onClose) {
        // The callback is copied so that it stays alive while it runs, even if it destroys this
        // page. It receives no list on a cancel, which tells it apart from a finished choice.
        const auto close = onClose;
        close(std::nullopt);
    }
}

// Hands over the chosen people as participants on the channel from the page's arguments. With
// nobody chosen the page stays open, so the callback gets at least one participant whenever it
// gets a list.
void PcFriendListPage::finish()
{
    const QList<FriendList> chosen = m_logic->state.selected.value();
    if (chosen.isEmpty()) {
        return;
    }
    QList<ChatUserModel> participants;
    for (const FriendList& entry : chosen) {
        participants.append(ChatUserModel::fromFriendListItem(entry, m_arguments.channelName));
    }
    if (onClose) {
        const auto close = onClose;
        close(participants);
    }
}

} // namespace app
