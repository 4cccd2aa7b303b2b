/*
 * Holds the shared machinery behind the API operations and a few operations built on it. An
 * operation fills a Call, idValue and ownUserId turn ids into numbers while the body is built, and
 * call() moves everything into the client's post and awaits the parsed envelope. The session is
 * not stored but fetched through a function on each use, so a change of user is seen by the next
 * request.
 */
#include "app/service/http/repository_impl.h"

#include "app/service/http/api_client_provider.h"
#include "framework/registry.h"

#include <charconv>
#include <cmath>

namespace app {

// The client and the log sink go to the base class; only the session function is kept here.
RepositoryImpl::RepositoryImpl(ApiClientProvider& client, std::function<HttpSession()> session, LogSink appLog)
    : BaseRemoteSource(client, std::move(appLog))
    , m_session(std::move(session))
{
    // An empty function would throw when called, so it is replaced by one that asks httpSession()
    // each time. Passing a function of your own substitutes another session.
    if (!m_session) {
        m_session = [] { return httpSession(); };
    }
}

RepositoryImpl::RepositoryImpl()
    : RepositoryImpl(ApiClientProvider::instance())
{
}

RepositoryImpl& RepositoryImpl::registerInstance(framework::Registry& registry)
{
    // The registry takes ownership through the unique_ptr, and the returned reference refers to
    // the object it holds. The tag must stay kTag, because networkToolRepository looks the
    // instance up by it.
    return registry.put<RepositoryImpl>(std::make_unique<RepositoryImpl>(), QString::fromLatin1(kTag), true);
}

// Accepts a text only if all of it is one integer that fits in 64 bits. "42" gives 42, "-7" gives
// -7 and "007" gives 7; "", " 42", "+42" and "42a" throw, and so does 9223372036854775808, one
// above the maximum.
qint64 RepositoryImpl::idValue(const QString& text)
{
    const std::string digits = text.toStdString();
    qint64 value = 0;
    const char* begin = digits.data();
    const char* end = digits.data() + digits.size();
    // from_chars skips no blanks, ignores the locale and stops at the first character that does
    // not fit. For "42a" it reports success with value 42, and only the test of stop against end
    // rejects the text.
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (digits.empty() || error != std::errc() || stop != end) {
        throw IdFormatException(QStringLiteral("Invalid radix-10 number: \"%1\"").arg(text));
    }
    return value;
}

// When the session has no userId function, the empty text goes to idValue, which throws. So a
// missing user surfaces as IdFormatException, never as id 0.
qint64 RepositoryImpl::ownUserId() const { return idValue(m_session().userId ? m_session().userId() : QString()); }

// Looks at the prefix alone, so every channel that starts with neither text, even an empty one,
// counts as one-to-one. messageCopyBody uses the same prefixes and numbers; keep them in step.
int RepositoryImpl::chatTypeOf(const QString& channel)
{
    if (channel.startsWith(QLatin1String("chgp"))) {
        return 2;
    }
    if (channel.startsWith(QLatin1String("chsn"))) {
        return 3;
    }
    return 1;
}

// Returns a reference into the reply, not a copy, so the reply must outlive its use; do not pass a
// temporary and keep the result.
const RepositoryImpl::Json& RepositoryImpl::dataMap(const ApiResponse& reply)
{
    if (!reply.data.is_object()) {
        throw AppException(-1, QStringLiteral("type error: the reply's data is not a map"));
    }
    return reply.data;
}

// Takes the Call by value and empties it into the post options, which lets callers move their
// request in. The dedicated error texts go to the parser and not to the client, since they matter
// only once a reply is read.
QCoro::Task<ApiResponse> RepositoryImpl::call(Call call) const
{
    ApiClientProvider::PostOptions options;
    options.data = std::move(call.body);
    options.cachePolicy = call.cachePolicy;
    options.cacheCallback = std::move(call.cacheCallback);
    options.idempotent = call.idempotent;
    co_return co_await callApiWithErrorParser(client().post(std::move(call.path), std::move(options)),
                                              std::move(call.dedicatedError));
}

// ---- Operations ----
// Bodies are built completely before anything is sent, so a malformed id fails with nothing on the wire.

QCoro::Task<ApiResponse> RepositoryImpl::queryPubNetworkLinks(QString userId, CacheCallback cacheCallback) const
{
    Call request{QStringLiteral("manage/config/networklink")};
    request.body["userId"] = idValue(userId);
    request.cachePolicy = RequestCachePolicy::ReturnCacheDataAndLoadData;
    request.cacheCallback = std::move(cacheCallback);
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::inTopMessage(QString channel, QString chatType, QString timeToken,
                                                      QString userId) const
{
    Call request{QStringLiteral("manage/chatfile/save/top_message")};
    request.body["user_id"] = idValue(userId);
    // The chat type and time token arrive as text but are sent as integers, so either one can stop
    // the request with a format error.
    request.body["chat_type"] = idValue(chatType);
    request.body["time_token"] = idValue(timeToken);
    request.body["chat_channel_name"] = channel.toStdString();
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::requestAddUsefulExpressions(QString text) const
{
    Call request{QStringLiteral("manage/chat/add/often/message")};
    request.body["often_message"] = text.toStdString();
    request.idempotent = false;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::requestEditUsefulExpressions(QString oftenMessageId,
                                                                      std::optional<QString> oftenMessage,
                                                                      std::optional<QString> msgKeyboard,
                                                                      std::optional<double> sortTime) const
{
    Call request{QStringLiteral("manage/chat/update/often/message")};
    request.body["often_message_id"] = idValue(oftenMessageId);
    request.body["status"] = 1;
    // Absent values leave their keys out, so the body names only what changes. An empty text that
    // is present is still sent.
    if (oftenMessage) {
        request.body["often_message"] = oftenMessage->toStdString();
    }
    if (msgKeyboard) {
        request.body["msg_keyboard"] = msgKeyboard->toStdString();
    }
    if (sortTime) {
        // A whole sort time goes as an integer; the mean of two neighbours keeps its fraction.
        const double whole = std::floor(*sortTime);
        // 12.0 is sent as 12 and 12.5 stays 12.5. The bound lies just below 2 to the power 53,
        // about 9.007e15, up to which a double holds every integer exactly; it also keeps the cast
        // within qint64.
        if (whole == *sortTime && std::abs(whole) < 9.0e15) {
            request.body["sort_time"] = static_cast<qint64>(whole);
        } else {
            request.body["sort_time"] = *sortTime;
        }
    }
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::pushHeartbeatRecord(QString pushToken) const
{
    Call request{QStringLiteral("manage/heartbeat/record")};
    request.body["device_type"] = 3;
    request.body["push_token"] = pushToken.toStdString();
    request.body["user_id"] = ownUserId();
    // A heartbeat has to reach the server each time; a stored reply would stand in for a contact
    // that never took place.
    request.cachePolicy = RequestCachePolicy::NoCachePolicy;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::latestOneMessageCurt(Json params, CancelTokenPtr /*cancelToken*/) const
{
    // The parameters become the body unchanged. With the Call built inline, the remaining fields
    // keep their defaults: no cache policy, no callback, idempotent.
    co_return co_await call(Call{QStringLiteral("manage/chatfile/get/history/latest/one/message/v2"), std::move(params)});
}

QCoro::Task<ApiResponse> RepositoryImpl::getUnReadCount(Json params, CancelTokenPtr /*cancelToken*/) const
{
    co_return co_await call(Call{QStringLiteral("manage/chatfile/get/history/latest/unread/count/v2"), std::move(params)});
}

} // namespace app
