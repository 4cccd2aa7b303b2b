#include "app/groups/group_managers_picking.h"

#include "app/contacts/contacts_grouping.h"
#include "app/core/file_utils.h"
#include "app/core/translation_service.h"
#include "app/messaging/group_picker_steps.h"
#include "app/messaging/message_management_service.h"
#include "app/service/http/repository_impl.h"

#include <algorithm>

namespace app {

namespace {

constexpr double kStripCell = 33.3;
constexpr int kStripCells = 5;
constexpr double kStripFull = 200;
constexpr int kStripVisiblePicks = 7;
constexpr double kStripStep = 40;

QString memberUuid(const Members& member) {
    return member.userUUid.value_or(QString());
}

} // namespace

GroupManagersPicking::Entry GroupManagersPicking::entryAt(int index, int administrators) {
    if (index > administrators + 1) {
        return Entry::none;
    }
    if ((administrators == 0 && index == 0) || (administrators > 0 && index == administrators)) {
        return Entry::add;
    }
    if (administrators > 0 && index == administrators + 1) {
        return Entry::remove;
    }
    return Entry::none;
}

bool GroupManagersPicking::markMatch(Members& member, const QString& key) {
    const QString folded = key.toCaseFolded();
    member.isFriendRemarkMatched = nameContainsFolded(member.friendRemark, folded);
    member.isNickNameMatched = nameContainsFolded(member.nickName, folded);
    return member.isFriendRemarkMatched || member.isNickNameMatched;
}

QList<Members> GroupManagersPicking::matching(const QList<Members>& list, const QString& key) {
    QList<Members> found;
    for (Members member : list) {
        if (markMatch(member, key)) {
            found.append(member);
        }
    }
    return found;
}

void GroupManagersPicking::sortByLetter(QList<Members>& list) {
    std::stable_sort(list.begin(), list.end(), [](const Members& a, const Members& b) {
        return indexLetterBefore(a.getSuspensionTag(), b.getSuspensionTag());
    });
}

QString GroupManagersPicking::rowName(const Members& member) {
    if (member.isNickNameMatched && member.isContainRemarkName() && !member.isFriendRemarkMatched) {
        return *member.friendRemark + QLatin1Char('\n') + text("info_name") + QLatin1Char(':') +
               member.nickName.value_or(QString());
    }
    return member.name();
}

void GroupManagersPicking::onReady() {
    BaseController::onReady();
    connect(&searchField, &InputTextSpanController::committed, this, &GroupManagersPicking::applySearch);
}

void GroupManagersPicking::addOrRemoveCheckItem(const QString& uuid, qint64 userId) {
    const bool value = !getCheckStatus(uuid);
    if (value) {
        checkMap.insert(uuid, true);
    } else {
        checkMap.remove(uuid);
    }
    addCheckValue(uuid, userId, value);
    picksChanged();
    clearSearch();
}

void GroupManagersPicking::addCheckValue(const QString& uuid, qint64 userId, bool value) {
    if (value) {
        const QList<Members>& shown = shownList();
        const auto found =
            std::find_if(shown.begin(), shown.end(), [&uuid](const Members& member) { return memberUuid(member) == uuid; });
        if (found != shown.end()) {
            pickedList.append(*found);
            pickedIds.append(userId);
        }
        return;
    }
    pickedList.update([&uuid](QList<Members>& picked) {
        picked.removeIf([&uuid](const Members& one) { return memberUuid(one) == uuid; });
    });
    pickedIds.update([userId](QList<qint64>& ids) { ids.removeAll(userId); });
}

void GroupManagersPicking::applySearch(const QString& text) {
    if (text == searchKey.value()) {
        return;
    }
    searchResults.clear();
    searchKey.setValue(text);
    if (text.isEmpty() || !operationFlag) {
        return;
    }
    searchResults.assign(matching(shownList(), text));
}

void GroupManagersPicking::clearSearch() {
    searchResults.clear();
    searchKey.setValue(QString());
    searchFieldClears.setValue(searchFieldClears.value() + 1);
}

void GroupManagersPicking::operationDataClear() {
    clearSearch();
    operationFlag = false;
    pickedList.clear();
    checkMap.clear();
    pickedIds.clear();
    refreshCounter.setValue(refreshCounter.value() + 1);
}

QStringList GroupManagersPicking::pickedTexts(const std::function<QString(const Members&)>& of) const {
    QStringList texts;
    for (const Members& member : pickedList.value()) {
        texts.append(of(member));
    }
    return texts;
}

QCoro::Task<bool> GroupManagersPicking::requestManagerOperation(QString userId, QString groupId, QList<qint64> ids,
                                                                int operationMode) {
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    auto request = callDataService<ApiResponse>(
        repository().groupManagerOperation(std::move(userId), std::move(groupId), std::move(ids), operationMode), {},
        std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(request);
    co_return reply.has_value();
}

QString GroupManagersPicking::groupChannelFor(const std::optional<GroupModel>& record, const QString& groupId) {
    if (record && record->groupChannelName && !record->groupChannelName->isEmpty()) {
        return *record->groupChannelName;
    }
    bool parsed = false;
    const qint64 id = groupId.toLongLong(&parsed);
    return parsed ? GroupPickerSteps::groupChannelOf(MessageManagementService::instance(), id) : QString();
}

void GroupManagersPicking::sendManagersNotice(const QString& channel, MessageMap notice) const {
    const QString word = QString::fromStdString(notice.value("text", std::string()));
    if (channel.isEmpty()) {
        FileUtils::writeToLogFile(QStringLiteral("no group channel for ") + word);
        return;
    }
    GroupPickerSteps::startPublishing(channel, std::move(notice), word);
    FileUtils::writeToLogFile(QStringLiteral("给群发送") + word + QStringLiteral("消息 channel为") + channel);
}

namespace ManagersStrip {

double width(int picks) {
    if (picks <= 0) {
        return 0;
    }
    return picks <= kStripCells ? picks * kStripCell : kStripFull;
}

double scrollTarget(int picks) {
    return picks > kStripVisiblePicks ? (picks - kStripVisiblePicks) * kStripStep : 0;
}

} // namespace ManagersStrip

} // namespace app
