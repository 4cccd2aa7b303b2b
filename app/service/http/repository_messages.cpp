/*
 * Sends the message operations as JSON requests, mostly through call(); feedback() instead goes to
 * the client's upload and wraps the result in callApiWithErrorParser() itself. Bodies that callers
 * supply whole pass through mapOrEmpty(), the others are filled key by key. Operations that save,
 * delete or report clear the idempotent flag, so that the client does not repeat them on its own.
 */
#include "app/service/http/repository_impl.h"

#include "app/service/http/api_client_provider.h"

// Message operations: the server's copy of the history, deletion, pins, complaints and feedback
// ("manage/chatfile/"), and the saved phrases ("manage/chat/").
namespace app {

namespace {
// Guarantees an object as the body: null, an array or a plain value becomes {}, so bad input is
// dropped without an error. An object is moved through unchanged.
RepositoryImpl::Json mapOrEmpty(RepositoryImpl::Json body)
{
    return body.is_object() ? std::move(body) : RepositoryImpl::Json::object();
}
} // namespace

QCoro::Task<ApiResponse> RepositoryImpl::getHistoryMessage(Json body) const
{
    Call request{QStringLiteral("manage/chatfile/get/history/message/list/by/time"), mapOrEmpty(std::move(body))};
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::latestOneMessage(Json body) const
{
    Call request{QStringLiteral("manage/chatfile/get/history/latest/one/message"), mapOrEmpty(std::move(body))};
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::asyncMessageSave(Json body) const
{
    Call request{QStringLiteral("manage/chatfile/save/message"), mapOrEmpty(std::move(body))};
    // After a lost reply nobody can tell whether the message was stored, so an automatic repeat
    // might save it twice.
    request.idempotent = false;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::deleteMessageId(qint64 chatType, QString channel, QString uuid,
                                                         qint64 deleteType, QString messageId,
                                                         std::optional<qint64> device,
                                                         std::optional<QString> timeToken,
                                                         std::optional<Json> timeTokenList) const
{
    Call request{QStringLiteral("manage/chatfile/delete/message")};
    request.body["user_id"] = ownUserId();
    request.body["description"] = "description";
    request.body["uuid"] = uuid.toStdString();
    request.body["chat_type"] = chatType;
    request.body["chat_channel_name"] = channel.toStdString();
    request.body["delete_type"] = deleteType;
    request.body["message_id"] = idValue(messageId);
    // An absent device is sent as 0, which makes it indistinguishable on the wire from a caller
    // passing 0.
    request.body["device"] = device.value_or(0);
    // Exactly one of the two keys is sent. A single timeToken wins, and a list given along with it
    // is ignored. With neither given, time_token_list is still present, as null, because a
    // default-made Json is null.
    if (timeToken) {
        request.body["time_token"] = idValue(*timeToken);
    } else {
        request.body["time_token_list"] = timeTokenList ? std::move(*timeTokenList) : Json();
    }
    request.idempotent = false;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::cancelTopMessage(QString channel, QString chatType, QString timeToken,
                                                          QString userId) const
{
    Call request{QStringLiteral("manage/chatfile/cancel/top_message")};
    request.body["user_id"] = idValue(userId);
    // The chat type is text here and in getTopMessages(), so it needs idValue(); deleteMessageId()
    // and accountComplaint() take it as a number and store it directly.
    request.body["chat_type"] = idValue(chatType);
    request.body["time_token"] = idValue(timeToken);
    request.body["chat_channel_name"] = channel.toStdString();
    co_return co_await call(std::move(request));
}

QCoro::Task<RepositoryImpl::Json> RepositoryImpl::getTopMessages(QString channel, QString chatType, qint64 pageSize,
                                                                 QString userId) const
{
    Call request{QStringLiteral("manage/chatfile/top_message_list")};
    request.body["user_id"] = idValue(userId);
    request.body["chat_type"] = idValue(chatType);
    request.body["chat_channel_name"] = channel.toStdString();
    // The page is fixed at 0, so pageSize alone decides how many pins a caller can get: 20 asks
    // for the first twenty and there is no way to ask for the next.
    request.body["pageNum"] = 0;
    request.body["pageSize"] = pageSize;
    const ApiResponse reply = co_await call(std::move(request));
    co_return dataMap(reply);
}

QCoro::Task<ApiResponse> RepositoryImpl::accountComplaint(QString description, QString channel, qint64 chatType,
                                                          QString plainUserId, Json plainType) const
{
    Call request{QStringLiteral("manage/chatfile/app/complaint")};
    request.body["user_id"] = ownUserId();
    request.body["plain_user_id"] = idValue(plainUserId);
    request.body["chat_type"] = chatType;
    request.body["channel_name"] = channel.toStdString();
    // Anything but an array becomes an empty list rather than being wrapped: [1,3] goes out as it
    // is, but a bare 3 goes out as [].
    request.body["plain_type"] = plainType.is_array() ? std::move(plainType) : Json::array();
    request.body["description"] = description.toStdString();
    request.idempotent = false;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::feedback(QString content, QString description, QString userId) const
{
    // The body is a plain Json instead of a Call because upload() takes path, body and options
    // separately. The idempotent flag therefore has to be set on the options.
    Json body = Json::object();
    body["user_id"] = idValue(userId);
    body["description"] = description.toStdString();
    body["log_url"] = "fileUrl";
    body["content"] = content.toStdString();
    // The upload path: its longer time limits suit a body that carries the app log.
    ApiClientProvider::UploadOptions options;
    options.idempotent = false;
    auto sent = client().upload(QStringLiteral("manage/chatfile/app/report"), std::move(body), std::move(options));
    co_return co_await callApiWithErrorParser(std::move(sent));
}

QCoro::Task<ApiResponse> RepositoryImpl::requestUsefulExpressionsList(qint64 pageNum, CacheCallback cacheCallback) const
{
    Call request{QStringLiteral("manage/chat/often/message/list")};
    request.body["pageNum"] = pageNum;
    request.body["pageSize"] = 50;
    // This policy allows a stored reply as well as a loaded one, but the task can return only one
    // ApiResponse. The callback gives the stored reply its own way to the caller, so policy and
    // callback belong together.
    request.cachePolicy = RequestCachePolicy::ReturnCacheDataAndLoadData;
    request.cacheCallback = std::move(cacheCallback);
    co_return co_await call(std::move(request));
}

} // namespace app
