/*
 * Builds service requests and awaits them: an operation puts a path and a JSON body into a Call,
 * then moves it into call(). What comes back is either the whole ApiResponse, the data map taken
 * out by dataMap(), or one checked integer. The parameters are taken by value because these are
 * coroutines: the frame keeps its own copies, while a reference could dangle once a co_await has
 * suspended.
 */
#include "app/service/http/repository_impl.h"

#include "framework/translations.h"

// Configuration ("manage/config/"), service-account ("seracc/service/") and notice ("expand/message/")
// operations. The line list itself (manage/config/networklink) is defined with the facade.
namespace app {

namespace {
// The translation service's locale as language, "_" and country, read when the operation is called.
std::string currentLocale()
{
    // Language "en" with country "US" gives "en_US". The underscore is added unconditionally, so
    // an empty country gives "en_".
    const auto& translations = framework::Translations::instance();
    return (translations.language() + QLatin1Char('_') + translations.country()).toStdString();
}
} // namespace

QCoro::Task<ApiResponse> RepositoryImpl::getSupportLanguages(QString language) const
{
    Call request{QStringLiteral("manage/config/app/language")};
    request.body["language"] = language.toStdString();
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::getAppVersionInfo(Json body) const
{
    Call request{QStringLiteral("manage/config/app/version")};
    // Only an object replaces the body. With null, an array or a plain value the request still
    // goes out, carrying whatever body Call starts with.
    if (body.is_object()) {
        request.body = std::move(body);
    }
    co_return co_await call(std::move(request));
}

QCoro::Task<RepositoryImpl::Json> RepositoryImpl::getPushConfig() const
{
    Call request{QStringLiteral("manage/config/chat/push/config/list")};
    request.body["pageNum"] = 1;
    request.body["pangeSize"] = 10; // the API spells the page size so
    // Bypassing the cache here keeps a read that follows settingPushConfig() from being answered
    // with a reply stored before the save.
    request.cachePolicy = RequestCachePolicy::NoCachePolicy;
    const ApiResponse reply = co_await call(std::move(request));
    co_return dataMap(reply);
}

QCoro::Task<ApiResponse> RepositoryImpl::settingPushConfig(qint64 value) const
{
    Call request{QStringLiteral("manage/config/chat/push/config/save")};
    request.body["config_type"] = 1;
    request.body["config_value"] = value;
    request.cachePolicy = RequestCachePolicy::NoCachePolicy;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::getCustomerServiceList() const
{
    Call request{QStringLiteral("manage/config/chat/customer/list")};
    request.body["pageNum"] = 0;
    request.body["pageSize"] = 10;
    co_return co_await call(std::move(request));
}

QCoro::Task<RepositoryImpl::Json> RepositoryImpl::getServiceList(QString userId, qint64 pageNum) const
{
    Call request{QStringLiteral("seracc/service/list")};
    request.body["userId"] = idValue(userId);
    request.body["search"] = "";
    // The page size is fixed at 100, so a caller that needs more entries has to ask again with
    // another pageNum.
    request.body["pageNum"] = pageNum;
    request.body["pageSize"] = 100;
    const ApiResponse reply = co_await call(std::move(request));
    co_return dataMap(reply);
}

QCoro::Task<RepositoryImpl::Json> RepositoryImpl::getServiceDetail(qint64 serviceId) const
{
    Call request{QStringLiteral("seracc/service/info/randomid")};
    request.body["user_id"] = ownUserId();
    request.body["service_id"] = serviceId;
    const ApiResponse reply = co_await call(std::move(request));
    co_return dataMap(reply);
}

QCoro::Task<ApiResponse> RepositoryImpl::followServiceMethod(qint64 serviceId, QString status) const
{
    Call request{QStringLiteral("seracc/service/follow")};
    request.body["user_id"] = ownUserId();
    request.body["service_id"] = serviceId;
    // The status arrives as text and goes through idValue() like an id, whereas service_id is
    // already a number and is stored directly.
    request.body["status"] = idValue(status);
    co_return co_await call(std::move(request));
}

QCoro::Task<qint64> RepositoryImpl::queryExpandMessageUnreadCount() const
{
    Call request{QStringLiteral("expand/message/unread/count")};
    request.body["lang"] = currentLocale();
    const ApiResponse reply = co_await call(std::move(request));
    // The reply stays in a named local because data may refer into it.
    const Json& data = dataMap(reply);
    const auto count = data.find("unread_count");
    // The end test has to come first, as the iterator may not be dereferenced when the key is
    // missing. An unread_count of 3 passes, while null, "3" and 3.0 all throw; without the type
    // test, 3.7 would be cut to 3 by get().
    if (count == data.end() || !count->is_number_integer()) {
        throw AppException(-1, QStringLiteral("type error: the reply's unread_count is not an integer"));
    }
    co_return count->get<qint64>();
}

QCoro::Task<RepositoryImpl::Json> RepositoryImpl::queryExpandMessageGroupMsgList() const
{
    Call request{QStringLiteral("expand/message/group/msg/list")};
    request.body["lang"] = currentLocale();
    const ApiResponse reply = co_await call(std::move(request));
    co_return dataMap(reply);
}

QCoro::Task<ApiResponse> RepositoryImpl::expandMessageProcess(QString messageId, QString process) const
{
    Call request{QStringLiteral("expand/message/process")};
    request.body["message_id"] = idValue(messageId);
    request.body["process"] = idValue(process);
    co_return co_await call(std::move(request));
}

} // namespace app
