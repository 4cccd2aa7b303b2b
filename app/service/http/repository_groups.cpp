/*
 * Builds group requests for the shared call() and turns the replies into records or envelopes.
 * Most operations only fill a path and body; getGroupInfo also watches for the status that says
 * the group is gone and then runs a removal hook before passing the failure on. That hook is one
 * function-local static shared by all repository instances, replaced through setRemoveGroupById,
 * and until then it only logs a warning.
 */
#include "app/service/http/repository_impl.h"
#include "app/service/http/repository_records.h"

#include <QDebug>

// Group operations under "manage/group/".

namespace app {

namespace {

// The status that makes getGroupInfo drop the group locally; other failures leave local data
// alone.
constexpr qint64 kGroupGone = 90004;

// Returns the hook by reference so that setRemoveGroupById can replace it. The static starts with
// a working default, so getGroupInfo can call it without testing it first.
std::function<void(qint64)>& groupRemoval() {
    static std::function<void(qint64)> removal = [](qint64 groupId) {
        qWarning() << "group" << groupId << "is gone on the server, but no conversation store removes it";
    };
    return removal;
}

// The set's members as a list: the order given, each id once.
QList<qint64> distinctIds(const QList<qint64>& ids) {
    // Keeps the first occurrence: 5, 3, 5, 8 becomes 5, 3, 8. Each id is searched for in the list
    // built so far, so the cost grows with the square of the length, which suits a member
    // selection but not very long lists.
    QList<qint64> distinct;
    for (const qint64 id : ids) {
        if (!distinct.contains(id)) {
            distinct.append(id);
        }
    }
    return distinct;
}

} // namespace

void RepositoryImpl::setRemoveGroupById(std::function<void(qint64 groupId)> removeGroupById) {
    // An empty function is ignored, which keeps the stored hook callable at all times. It follows
    // that passing one does not uninstall the current hook.
    if (removeGroupById) {
        groupRemoval() = std::move(removeGroupById);
    }
}

QCoro::Task<GroupsModel> RepositoryImpl::getAlreadyAddGroups(QString userId, qint64 pageNum,
                                                             std::optional<qint64> changeTime) const {
    Call request{QStringLiteral("manage/group/group_list")};
    request.body["userId"] = idValue(userId);
    request.body["pageNum"] = pageNum;
    request.body["pageSize"] = 150;
    // Without a change time the key is left out altogether; it is not sent as null or 0.
    if (changeTime) {
        request.body["change_time"] = *changeTime;
    }
    request.cachePolicy = kCacheFirstPolicy;
    const ApiResponse reply = co_await call(std::move(request));
    co_return recordFrom<GroupsModel>(reply);
}

// On success this is a plain cache-first read. On failure with kGroupGone the local removal runs
// first and the caller still gets the exception, so callers must handle a missing group
// themselves.
QCoro::Task<GroupModel> RepositoryImpl::getGroupInfo(QString userId, QString groupId,
                                                     CacheCallback cacheCallback) const {
    Call request{QStringLiteral("manage/group/info_detail")};
    request.body["userId"] = idValue(userId);
    // Kept as a number of its own because the request, body included, is moved into call() before
    // the catch block needs the id.
    const qint64 group = idValue(groupId);
    request.body["groupId"] = group;
    request.cachePolicy = kCacheFirstPolicy;
    request.cacheCallback = std::move(cacheCallback);
    // Declared outside the try so that it outlives it, and optional so that no placeholder reply
    // has to be built.
    std::optional<ApiResponse> reply;
    try {
        reply = co_await call(std::move(request));
    } catch (const AppException& failure) {
        if (failure.status() == kGroupGone) {
            log(QStringLiteral("repository_impl getGroupInfo:userId:") + userId +
                QStringLiteral(" groupId:") + groupId +
                QStringLiteral(" 不存在或者不是群成员，移除群信息和订阅"));
            // The removal runs on its own; the failure goes on at once.
            groupRemoval()(group);
        }
        // Rethrows the original exception with its type and status. The hook above should not
        // throw, or its exception would reach the caller in place of this one.
        throw;
    }
    // The reply is certainly set here: the catch block always rethrows, and exceptions of other
    // types are not caught at all.
    co_return recordFrom<GroupModel>(*reply);
}

QCoro::Task<GroupMembersModel> RepositoryImpl::getGroupMember(QString userId, QString groupId,
                                                              GroupMemberQuery query) const {
    Call request{QStringLiteral("manage/group/member_list")};
    request.body["userId"] = idValue(userId);
    request.body["groupId"] = idValue(groupId);
    request.body["pageNum"] = query.pageNum;
    request.body["pageSize"] = query.pageSize;
    // The search and the query type are always sent. When absent, the search goes as an empty
    // QString put through wireText and the type as 0, so leaving the type out and passing 0 give
    // the same request.
    request.body["search"] = wireText(query.search.value_or(QString()));
    request.body["query_type"] = query.queryType.value_or(0);
    request.cachePolicy = kCacheFirstPolicy;
    request.cacheCallback = std::move(query.cacheCallback);
    const ApiResponse reply = co_await call(std::move(request));
    co_return recordFrom<GroupMembersModel>(reply);
}

// Delegates with the defaults of GroupMemberQuery: page 0, 50 members, no callback. A larger group
// needs the other overload and further pages.
QCoro::Task<GroupMembersModel> RepositoryImpl::getGroupMember(QString userId, QString groupId) const {
    GroupMemberQuery defaults;
    co_return co_await getGroupMember(std::move(userId), std::move(groupId), std::move(defaults));
}

QCoro::Task<GroupModel> RepositoryImpl::createGroup(QString userId, QList<qint64> memberUserIds) const {
    Call request{QStringLiteral("manage/group/create_group")};
    request.body["userId"] = idValue(userId);
    // Duplicates are dropped here only. addFriendToGroup and kickOutGroupsMember send their list
    // as given, so 7, 7 would go out twice there and once here.
    request.body["userIdArray"] = idList(distinctIds(memberUserIds));
    request.idempotent = false;
    const ApiResponse reply = co_await call(std::move(request));
    co_return recordFrom<GroupModel>(reply);
}

QCoro::Task<ApiResponse> RepositoryImpl::addFriendToGroup(QString userId, QString groupId,
                                                          QList<qint64> userIds) const {
    Call request{QStringLiteral("manage/group/join_in_groups")};
    request.body["userId"] = idValue(userId);
    request.body["groupId"] = idValue(groupId);
    request.body["userIdArray"] = idList(userIds);
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::kickOutGroupsMember(QString userId, QString groupId,
                                                             QList<qint64> userIds) const {
    Call request{QStringLiteral("manage/group/kick_out_groups")};
    request.body["userId"] = idValue(userId);
    request.body["groupId"] = idValue(groupId);
    request.body["userIdArray"] = idList(userIds);
    // Unlike addFriendToGroup, which keeps the default of true, a removal is flagged as not
    // idempotent.
    request.idempotent = false;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::groupManagerOperation(QString userId, QString groupId,
                                                               QList<qint64> userIds, int kind) const {
    // The kind chooses the path and is not part of the body, so both directions send the same
    // three keys.
    Call request{kind == 0 ? QStringLiteral("manage/group/add/manager")
                           : QStringLiteral("manage/group/remove/manager")};
    request.body["userId"] = idValue(userId);
    request.body["groupId"] = idValue(groupId);
    request.body["userIdArray"] = idList(userIds);
    co_return co_await call(std::move(request));
}

// Posts to "quit_groups" for the given user; the name suggests deletion, but the request carries
// just that user and the group.
QCoro::Task<ApiResponse> RepositoryImpl::deleteGroup(QString userId, QString groupId) const {
    Call request{QStringLiteral("manage/group/quit_groups")};
    request.body["userId"] = idValue(userId);
    request.body["groupId"] = idValue(groupId);
    request.idempotent = false;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::modifyGroupInfo(Json body) const {
    Call request{QStringLiteral("manage/group/update_group")};
    request.body = std::move(body);
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::operationToMessageList(QString channelName, int chatType,
                                                                int operation, QString userId) const {
    Call request{QStringLiteral("manage/group/add_top")};
    // The keys here are "user_id" and "channel_name", not the "userId" of the neighbouring group
    // operations. Keep the spelling per path.
    request.body["user_id"] = idValue(userId);
    request.body["do_type"] = operation;
    request.body["channel_name"] = wireText(channelName);
    request.body["chat_type"] = chatType;
    co_return co_await call(std::move(request));
}

// Sets no cache policy, so the optional in Call stays empty and the choice is left to the client.
QCoro::Task<TopMessageListModel> RepositoryImpl::getToMessageList(QString userId) const {
    Call request{QStringLiteral("manage/group/get_top_list")};
    request.body["user_id"] = idValue(userId);
    const ApiResponse reply = co_await call(std::move(request));
    co_return recordFrom<TopMessageListModel>(reply);
}

} // namespace app
