// The members a mention picks from: one page of the group's members, sorted by index letter, with the
// ticks, the search and the hovered row of the mention views.
#include "app/conversation/member_list_select.h"

#include "app/conversation/chat_input_controller.h"
#include "app/conversation/chat_new_controller.h"
#include "app/messaging/task_without_result.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QCollator>

#include <algorithm>

namespace app {

namespace {

const QString kSearchPageTag = QStringLiteral("_SearchChatPageTag");

// "#" sorts after Z; within a letter the shown names decide, so the order is the same on every load.
bool sortsBefore(const FriendList& a, const FriendList& b, const QCollator& names) {
    const QString left = a.getSuspensionTag();
    const QString right = b.getSuspensionTag();
    if (left != right) {
        if (left == QLatin1String("#") || right == QLatin1String("#")) {
            return right == QLatin1String("#");
        }
        return left < right;
    }
    return names.compare(a.name(), b.name()) < 0;
}

} // namespace

MemberListSelectController::MemberListSelectController(QString group)
    : groupId(std::move(group)) {}

MemberListSelectController::MemberListSelectController(RepositoryImpl& repository, QString group)
    : BaseController(repository)
    , groupId(std::move(group)) {}

void MemberListSelectController::onInit() {
    BaseController::onInit();
    userId = UserData::instance().userId();
    nickName = UserData::instance().nickName();
    getFriendsList();
}

void MemberListSelectController::onReady() {
    BaseController::onReady();
    connect(&searchTextController, &InputTextSpanController::committed, this,
            &MemberListSelectController::search);
}

void MemberListSelectController::getFriendsList() {
    QPointer<MemberListSelectController> self(this);
    RepositoryImpl::GroupMemberQuery query;
    query.queryType = 0;
    query.cacheCallback = [self](const RepositoryImpl::Json& cached) {
        if (self && cached.is_object() && cached.contains("data")) {
            self->applyPage(GroupMembersModel::fromJson(cached["data"]).list.value_or(std::vector<Members>()));
        }
    };
    auto request = repository().getGroupMember(userId, groupId, std::move(query));
    CallOptions<GroupMembersModel> options;
    options.showLoad = false;
    framework::startTask(withoutResult(callDataService<GroupMembersModel>(
                             std::move(request),
                             [self](const GroupMembersModel& page) {
                                 if (self) {
                                     self->applyPage(page.list.value_or(std::vector<Members>()));
                                 }
                             },
                             std::move(options))),
                         QStringLiteral("group members"));
}

void MemberListSelectController::applyPage(const std::vector<Members>& page) {
    if (page.empty()) {
        return;
    }
    QList<FriendList> members;
    for (const Members& member : page) {
        if (member.userId && QString::number(*member.userId) == userId) {
            continue;
        }
        members.append(FriendList::fromMember(member));
    }
    for (const FriendList& member : members) {
        tickMap.insert(member.userUUid.value_or(QString()), false);
    }
    QCollator names;
    names.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(members.begin(), members.end(),
                     [&names](const FriendList& a, const FriendList& b) { return sortsBefore(a, b, names); });
    memberList.assign(members);
}

bool MemberListSelectController::getCheckStatus(const QString& uuid) const {
    return tickMap.value().value(uuid, false);
}

void MemberListSelectController::addCheckItem(const QString& uuid) {
    const bool ticked = !getCheckStatus(uuid);
    tickMap.insert(uuid, ticked);
    addCheckValue(uuid, ticked);
}

void MemberListSelectController::addCheckValue(const QString& uuid, bool ticked) {
    if (ticked) {
        const QList<FriendList>& members = memberList.value();
        const auto found = std::find_if(members.begin(), members.end(), [&uuid](const FriendList& member) {
            return member.userUUid.value_or(QString()) == uuid;
        });
        if (found != members.end()) {
            selectedList.append(*found);
        }
    } else {
        QList<FriendList> kept = selectedList.value();
        kept.removeIf([&uuid](const FriendList& member) { return member.userUUid.value_or(QString()) == uuid; });
        selectedList.assign(kept);
    }
    const auto count = static_cast<int>(selectedList.value().size());
    selectedScrollOffset.setValue(count <= kStripVisible ? 0 : (count - kStripVisible) * kStripStep);
}

void MemberListSelectController::search(const QString& committed) {
    if (committed == searchKey.value()) {
        return;
    }
    searchResultList.clear();
    searchKey.setValue(committed);
    if (committed.isEmpty()) {
        return;
    }
    const QString wanted = committed.toLower();
    QList<FriendList> found;
    for (const FriendList& member : memberList.value()) {
        const bool byRemark = member.friendRemark && member.friendRemark->toLower().contains(wanted);
        if (byRemark || member.nickName.value_or(QString()).toLower().contains(wanted)) {
            found.append(member);
        }
    }
    searchResultList.assign(found);
}

FriendList MemberListSelectController::allMembersEntry() {
    FriendList all;
    all.userId = -1;
    all.nickName = framework::translate(QStringLiteral("all_persons")) + QLatin1Char(' ');
    return all;
}

void MemberListSelectController::selectedFinish() {
    dismissView();
    const QList<FriendList> picked = selectedList.value();
    if (ChatInputController* input = inputController()) {
        input->membersSelect(picked);
    }
    for (const FriendList& member : picked) {
        if (member.userUUid) {
            tickMap.insert(*member.userUUid, false);
        }
    }
    selectedList.clear();
}

void MemberListSelectController::selectedAllMember() {
    selectedList.append(allMembersEntry());
    selectedFinish();
}

void MemberListSelectController::tempAddItem(const FriendList& member) {
    selectedList.append(member);
    QPointer<MemberListSelectController> self(this);
    uiTimers().start(
        kTempFinishMs,
        [self] {
            if (self) {
                self->selectedFinish();
            }
        },
        this);
}

void MemberListSelectController::pcSelectedFinish(const FriendList& member) {
    dismissView();
    if (ChatInputController* input = inputController()) {
        input->pcMemberSelect(member);
    }
}

void MemberListSelectController::dismissView() {
    auto* chat = framework::Registry::instance().tryFind<ChatNewController>();
    if (!chat) {
        return;
    }
    chat->isAtListVisible.setValue(false);
    if (chat->iController().requestFocus) {
        chat->iController().requestFocus();
    }
}

void MemberListSelectController::messageSendFinish() {
    selectedList.clear();
    const QList<QString> ids = tickMap.value().keys();
    for (const QString& id : ids) {
        tickMap.insert(id, false);
    }
}

ChatInputController* MemberListSelectController::inputController() const {
    framework::Registry& registry = framework::Registry::instance();
    if (auto* searched = registry.tryFind<ChatInputController>(kSearchPageTag)) {
        return searched;
    }
    return registry.tryFind<ChatInputController>();
}

} // namespace app
