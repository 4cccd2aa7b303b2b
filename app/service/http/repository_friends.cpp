/*
 * Turns friend-related calls into requests for the shared call() and its replies into records or
 * raw envelopes. Each operation fills a Call with a path, a JSON body and, where needed, a cache
 * policy, a callback or an error text, then awaits it; a failure leaves as an exception and skips
 * the conversion of the reply. Bodies are ordered JSON, so the order of the assignments is the
 * order of the keys sent. Ids held as text pass through idValue and go out as numbers.
 */
#include "app/service/http/repository_impl.h"
#include "app/service/http/repository_records.h"

#include "framework/translations.h"

// Friend operations under "manage/friend/". Bodies are complete before anything is sent, so a malformed id
// fails with nothing on the wire.

namespace app {

QCoro::Task<FriendsModel> RepositoryImpl::getFriendList(QString userId, qint64 pageNum,
                                                        qint64 pageSize) const {
    Call request{QStringLiteral("manage/friend/list")};
    request.body["userId"] = idValue(userId);
    request.body["pageNum"] = pageNum;
    request.body["pageSize"] = pageSize;
    // With this policy a stored reply can come first and the server's follow. No callback is set
    // here, so the caller sees only the one reply that call() returns.
    request.cachePolicy = kCacheFirstPolicy;
    const ApiResponse reply = co_await call(std::move(request));
    co_return recordFrom<FriendsModel>(reply);
}

// An empty callback is allowed and is the default. The result is optional because a reply without
// data is a normal answer here, unlike in getFriendList, which returns a plain record.
QCoro::Task<std::optional<FriendList>> RepositoryImpl::getFriedInfo(QString userId, QString uuid,
                                                                    CacheCallback cacheCallback) const {
    Call request{QStringLiteral("manage/friend/friend_info/uuid")};
    request.body["uuid"] = wireText(uuid);
    request.body["userId"] = idValue(userId);
    request.cachePolicy = kCacheFirstPolicy;
    request.cacheCallback = std::move(cacheCallback);
    const ApiResponse reply = co_await call(std::move(request));
    co_return optionalRecordFrom<FriendList>(reply);
}

// Sends the same request as getFriedInfo but hands back the whole envelope, for callers that read
// the data themselves. A change to the path or body of one belongs in the other as well.
QCoro::Task<ApiResponse> RepositoryImpl::getFriedInfo2(CacheCallback cacheCallback, QString userId,
                                                       QString uuid) const {
    Call request{QStringLiteral("manage/friend/friend_info/uuid")};
    request.body["uuid"] = wireText(uuid);
    request.body["userId"] = idValue(userId);
    request.cachePolicy = kCacheFirstPolicy;
    request.cacheCallback = std::move(cacheCallback);
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::searchFriendUserIM(QString userId, QString search) const {
    Call request{QStringLiteral("manage/friend/friend_info/randomid")};
    request.body["userId"] = idValue(userId);
    request.body["search"] = wireText(search);
    request.cachePolicy = kCacheFirstPolicy;
    co_return co_await call(std::move(request));
}

QCoro::Task<FriendsAndGroupModel> RepositoryImpl::getFriendAndGroupSearchList(QString userId,
                                                                              QString search) const {
    Call request{QStringLiteral("manage/friend/and/group/search")};
    request.body["userId"] = idValue(userId);
    request.body["search"] = wireText(search);
    // Page and size are fixed, so a search asks for one page of 100 and has no way to request the
    // next one.
    request.body["pageNum"] = 0;
    request.body["pageSize"] = 100;
    const ApiResponse reply = co_await call(std::move(request));
    co_return recordFrom<FriendsAndGroupModel>(reply);
}

// Both ids are parsed, sender first, so an id such as "12x" throws IdFormatException and no
// application is sent.
QCoro::Task<ApiResponse> RepositoryImpl::applyAddFriends(QString sendUserId, QString receiveUserId,
                                                         QString desc, QString remark) const {
    Call request{QStringLiteral("manage/friend/apply")};
    request.body["sendUserID"] = idValue(sendUserId);
    request.body["receiveUserID"] = idValue(receiveUserId);
    request.body["desc"] = wireText(desc);
    request.body["remark"] = remarkOrNull(remark);
    // Ties status 90005 to a translated text of its own, which call() passes on to the error
    // parser. The text is looked up when the request is built, so it follows the language in use
    // at that moment.
    request.dedicatedError.insert(90005, framework::translate(QStringLiteral("added_await_receiver_sure")));
    // Marks the post as one that must not be treated as harmless to repeat; the default in Call is
    // true, so leaving this line out would declare the opposite.
    request.idempotent = false;
    co_return co_await call(std::move(request));
}

QCoro::Task<FriendsModel> RepositoryImpl::getNewFriends(QString userId, NewFriendsQuery query) const {
    Call request{QStringLiteral("manage/friend/apply_list")};
    request.body["userId"] = idValue(userId);
    request.body["pageNum"] = 0;
    request.body["pageSize"] = 20;
    // Both filters are always present in the body. An absent one goes as JSON null, not as an
    // empty text: a query with type "all" and no search sends "query_type": "all" and "search":
    // null.
    request.body["query_type"] = query.type ? *query.type : Json();
    request.body["search"] = query.search ? Json(wireText(*query.search)) : Json();
    request.cachePolicy = kCacheFirstPolicy;
    // The query was taken by value, so its callback can be moved out. Do this after the filters
    // are read, and do not use the callback afterwards.
    request.cacheCallback = std::move(query.cacheCallback);
    const ApiResponse reply = co_await call(std::move(request));
    co_return recordFrom<FriendsModel>(reply);
}

// Returns the count as a FriendsApplyModel record; the callback is the way to receive a stored
// reply ahead of the server's.
QCoro::Task<FriendsApplyModel> RepositoryImpl::getNewFriendsNum(QString userId,
                                                                CacheCallback cacheCallback) const {
    Call request{QStringLiteral("manage/friend/apply_count")};
    request.body["userId"] = idValue(userId);
    request.cachePolicy = kCacheFirstPolicy;
    request.cacheCallback = std::move(cacheCallback);
    const ApiResponse reply = co_await call(std::move(request));
    co_return recordFrom<FriendsApplyModel>(reply);
}

QCoro::Task<ApiResponse> RepositoryImpl::setNewFriendsNumRead(QString userId,
                                                              CacheCallback cacheCallback) const {
    Call request{QStringLiteral("manage/friend/change/read/status")};
    request.body["userId"] = idValue(userId);
    // A write must reach the server: a stored earlier reply would report it done while offline. The
    // callback stays in the signature for its callers; without a stored reply it is never called.
    request.cachePolicy = RequestCachePolicy::NoCachePolicy;
    (void)cacheCallback;
    co_return co_await call(std::move(request));
}

// The status arrives as text but is sent as a number, so a word or an empty text fails in idValue
// before the post.
QCoro::Task<ApiResponse> RepositoryImpl::auditFriends(QString applyId, QString status, QString remark) const {
    Call request{QStringLiteral("manage/friend/audit")};
    request.body["applyId"] = idValue(applyId);
    request.body["status"] = idValue(status);
    request.body["remark"] = remarkOrNull(remark);
    co_return co_await call(std::move(request));
}

// Removes a friend despite its name: the path is "manage/friend/remove". The friend's id is
// already a number, so only the user's own id can fail to parse.
QCoro::Task<ApiResponse> RepositoryImpl::deleteChannel(QString userId, qint64 friendUserId) const {
    Call request{QStringLiteral("manage/friend/remove")};
    request.body["userId"] = idValue(userId);
    request.body["friendUserId"] = friendUserId;
    request.idempotent = false;
    co_return co_await call(std::move(request));
}

QCoro::Task<std::optional<ApiResponse>> RepositoryImpl::addTempFriend(qint64 strangerUserId) const {
    Call request{QStringLiteral("manage/friend/stranger/create")};
    request.body["stranger_user_id"] = strangerUserId;
    // Creates the relation on the server: never answered from a stored reply.
    request.cachePolicy = RequestCachePolicy::NoCachePolicy;
    request.idempotent = false;
    ApiResponse reply = co_await call(std::move(request));
    // The envelope is moved into the helper, so the reply must not be read after this line.
    co_return envelopeOrNothing(std::move(reply));
}

QCoro::Task<TempFriendsModel> RepositoryImpl::getTempFriendList(QString userId, qint64 pageNum) const {
    Call request{QStringLiteral("manage/friend/stranger/list")};
    request.body["userId"] = idValue(userId);
    request.body["pageNum"] = pageNum;
    // The page size is fixed at 100, so a caller that walks the pages must count in steps of 100.
    request.body["pageSize"] = 100;
    request.cachePolicy = kCacheFirstPolicy;
    const ApiResponse reply = co_await call(std::move(request));
    co_return recordFrom<TempFriendsModel>(reply);
}

// The body replaces the default empty object unchecked: no id is parsed here, so the caller must
// supply numbers where the server expects them.
QCoro::Task<bool> RepositoryImpl::updateFriendInfor(Json body) const {
    Call request{QStringLiteral("manage/friend/update/friend_info")};
    request.body = std::move(body);
    co_await call(std::move(request));
    // True means only that call() did not throw. There is no path that returns false; a failure
    // reaches the caller as an exception.
    co_return true;
}

// Posts to the same path as updateFriendInfor, but builds the body itself and changes just the
// remark.
QCoro::Task<bool> RepositoryImpl::updateFriendInfo(qint64 friendUserId, QString remark,
                                                   QString userId) const {
    Call request{QStringLiteral("manage/friend/update/friend_info")};
    request.body["friend_user_id"] = friendUserId;
    request.body["userId"] = idValue(userId);
    // Uses wireText, not remarkOrNull as applyAddFriends and auditFriends do, so an empty remark
    // is not handled by the same rule as there.
    request.body["friendRemark"] = wireText(remark);
    co_await call(std::move(request));
    co_return true;
}

// The acting user is read from the session when the body is built, not passed in. Without a
// signed-in id ownUserId throws and nothing is sent.
QCoro::Task<ApiResponse> RepositoryImpl::addUserToBlackList(QString blackUserId) const {
    Call request{QStringLiteral("manage/friend/add/black_list")};
    request.body["user_id"] = ownUserId();
    request.body["black_user_id"] = idValue(blackUserId);
    request.body["description"] = "";
    co_return co_await call(std::move(request));
}

// The counterpart of addUserToBlackList: the body has the same three keys and only the path
// differs, so the two should change together.
QCoro::Task<ApiResponse> RepositoryImpl::removeUserFromBlackList(QString blackUserId) const {
    Call request{QStringLiteral("manage/friend/del/black_list")};
    request.body["user_id"] = ownUserId();
    request.body["black_user_id"] = idValue(blackUserId);
    request.body["description"] = "";
    co_return co_await call(std::move(request));
}

} // namespace app
