/*
 * Turns cache policies into names and back, cleans upload file names, looks up headers regardless
 * of case and builds the text of transport failures. A policy travels by name in a request's
 * extras, and reading it back falls to NoCachePolicy for whatever is not recognised. Header
 * lookups and setHeader share one matching rule, so a name set in one spelling is found in
 * another.
 */
#include "app/service/http/http_types.h"

#include <algorithm>
#include <array>

namespace app {

namespace {
// Indexed by the enum's numeric value, so the order here must follow RequestCachePolicy.
constexpr std::array<const char*, 4> kPolicyNames = {"NoCachePolicy", "IgnoringLocalCacheData",
                                                     "ReturnCacheDataDontLoad", "ReturnCacheDataAndLoadData"};
} // namespace

QString cachePolicyName(RequestCachePolicy policy)
{
    return QString::fromLatin1(kPolicyNames.at(static_cast<std::size_t>(policy)));
}

bool isCacheFirst(std::optional<RequestCachePolicy> policy)
{
    // Comparing an empty optional with a value gives false, which covers the case of no policy.
    return policy == RequestCachePolicy::ReturnCacheDataDontLoad ||
           policy == RequestCachePolicy::ReturnCacheDataAndLoadData;
}

RequestCachePolicy cachePolicyFromName(const QString& name)
{
    for (std::size_t i = 0; i < kPolicyNames.size(); ++i) {
        if (name == QLatin1String(kPolicyNames.at(i))) {
            return static_cast<RequestCachePolicy>(i);
        }
    }
    return RequestCachePolicy::NoCachePolicy;
}

RequestCachePolicy cachePolicyOf(const nlohmann::ordered_json& extras)
{
    if (!extras.is_object()) {
        return RequestCachePolicy::NoCachePolicy;
    }
    const auto found = extras.find("cachePolicy");
    // A null entry, as Http::post writes for no policy, also ends here.
    if (found == extras.end() || !found->is_string()) {
        return RequestCachePolicy::NoCachePolicy;
    }
    return cachePolicyFromName(QString::fromStdString(found->get<std::string>()));
}

QString MultipartForm::safeFileName(const QString& name)
{
    // With no separator both searches give -1, so mid(0) keeps the whole name; "a/b\c.txt" has its
    // last separator at 3 and gives "c.txt".
    QString base =
        name.mid(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    base.remove(QLatin1Char('"'));
    base.remove(QLatin1Char('\r'));
    base.remove(QLatin1Char('\n'));
    return base.isEmpty() ? QStringLiteral("file") : base;
}

void CancelToken::cancel()
{
    if (m_cancelled) {
        return;
    }
    // Set before the signal, so a slot sees isCancelled() as true and a nested cancel() returns at
    // once.
    m_cancelled = true;
    Q_EMIT cancelled();
}

QByteArray RequestOptions::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    // Also what a header with an empty value looks like; hasHeader tells the two apart.
    return {};
}

bool RequestOptions::hasHeader(const QByteArray& name) const
{
    for (const auto& entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

void RequestOptions::setHeader(const QByteArray& name, const QByteArray& value)
{
    for (auto& entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            // Only the value changes: the entry keeps its place and the spelling it was first
            // added with.
            entry.second = value;
            return;
        }
    }
    headers.emplace_back(name, value);
}

bool RequestOptions::idempotent() const
{
    const auto found = extras.find("idempotent");
    // Only an explicit boolean false marks the request; a missing or non-boolean entry counts as
    // idempotent.
    return found == extras.end() || !found->is_boolean() || found->get<bool>();
}

QString transportErrorKindName(TransportErrorKind kind)
{
    switch (kind) {
    case TransportErrorKind::connectionTimeout:
        return QStringLiteral("connectionTimeout");
    case TransportErrorKind::sendTimeout:
        return QStringLiteral("sendTimeout");
    case TransportErrorKind::receiveTimeout:
        return QStringLiteral("receiveTimeout");
    case TransportErrorKind::badCertificate:
        return QStringLiteral("badCertificate");
    case TransportErrorKind::badResponse:
        return QStringLiteral("badResponse");
    case TransportErrorKind::cancel:
        return QStringLiteral("cancel");
    case TransportErrorKind::connectionError:
        return QStringLiteral("connectionError");
    case TransportErrorKind::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// m_what is built by text(), which reads m_kind and m_message, so it must stay declared after them
// in the class.
TransportError::TransportError(TransportErrorKind kind, QString message, RequestOptions request,
                               std::optional<RawResponse> response, bool certainlyNotSent)
    : m_kind(kind)
    , m_message(std::move(message))
    , m_request(std::move(request))
    , m_response(std::move(response))
    , m_certainlyNotSent(certainlyNotSent)
    , m_what(text().toStdString())
{
}

QString TransportError::text() const
{
    return QStringLiteral("HttpError [%1]: %2").arg(transportErrorKindName(m_kind), m_message);
}

} // namespace app
