#include "tests/fakes/fake_realtime_server.h"

#include <QDateTime>
#include <QSet>
#include <QUrl>

#include <climits>

#include <zlib.h>

namespace fakes {

namespace {
constexpr qsizetype kMaxUrlLength = 32768;
constexpr int kRegion = 4;
constexpr size_t kMaxPerPoll = 100;
// A compressed body that inflates beyond this is refused; a message is at most 32 KiB.
constexpr qsizetype kMaxInflated = qsizetype(1) << 20;

QByteArray dumped(const nlohmann::ordered_json& value) { return QByteArray::fromStdString(value.dump()); }

QByteArray forbidden()
{
    return dumped({{"status", 403}, {"error", true}, {"service", "Access Manager"}, {"message", "Forbidden"}});
}

QStringList channelList(const QString& segment)
{
    QStringList channels;
    for (const QString& part : segment.split(QLatin1Char(','))) {
        if (!part.isEmpty()) {
            channels.append(part);
        }
    }
    return channels;
}

bool isTrue(const QMap<QString, QString>& query, const char* name)
{
    const QString value = query.value(QString::fromLatin1(name));
    return value == QLatin1String("true") || value == QLatin1String("1");
}

// A POST body as its "Content-Encoding" says: "deflate" is the zlib form (some clients send the bare stream
// under that name, which is taken too), "gzip" the gzip form. None when it does not inflate.
std::optional<QByteArray> inflated(const QByteArray& body, const QByteArray& encoding)
{
    const QByteArray name = encoding.trimmed().toLower();
    if (name.isEmpty() || name == "identity") {
        return body;
    }
    std::vector<int> windows;
    if (name == "gzip") {
        windows = {MAX_WBITS + 16};
    } else if (name == "deflate") {
        windows = {MAX_WBITS + 32, -MAX_WBITS};
    }
    for (const int window : windows) {
        z_stream stream{};
        if (inflateInit2(&stream, window) != Z_OK) {
            continue;
        }
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.constData()));
        stream.avail_in = uInt(body.size());
        QByteArray out;
        char chunk[16384];
        int status = Z_OK;
        while (status == Z_OK) {
            stream.next_out = reinterpret_cast<Bytef*>(chunk);
            stream.avail_out = sizeof chunk;
            status = inflate(&stream, Z_NO_FLUSH);
            out.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
            if (out.size() > kMaxInflated) {
                status = Z_DATA_ERROR;
            }
        }
        inflateEnd(&stream);
        if (status == Z_STREAM_END) {
            return out;
        }
    }
    return std::nullopt;
}

// Channel lists arrive as encoded names joined by ","; each name is decoded on its own.
QStringList decodedList(const QByteArray& encoded)
{
    QStringList channels;
    for (const QByteArray& part : encoded.split(',')) {
        if (!part.isEmpty()) {
            channels.append(QUrl::fromPercentEncoding(part));
        }
    }
    return channels;
}
} // namespace

FakeRealtimeServer::FakeRealtimeServer(QString subscribeKey, QString publishKey, QObject* parent)
    : HttpsServer(TlsIdentity::forThisRun(), parent)
    , m_subscribeKey(std::move(subscribeKey))
    , m_publishKey(std::move(publishKey))
{
}

FakeRealtimeServer::~FakeRealtimeServer()
{
    for (auto& poll : m_polls) {
        poll->reply->drop();
    }
    for (auto& held : m_held) {
        held.reply->drop();
    }
}

void FakeRealtimeServer::failNext(Endpoint endpoint, int count, Fault fault)
{
    for (int index = 0; index < count; ++index) {
        m_faults[endpoint].push_back(fault);
    }
}

std::optional<FakeRealtimeServer::Fault> FakeRealtimeServer::takeFault(Endpoint endpoint,
                                                                       const HttpRequest& request)
{
    auto& queue = m_faults[endpoint];
    if (queue.empty()) {
        return m_chooser ? m_chooser(endpoint, request) : std::nullopt;
    }
    Fault fault = queue.front();
    queue.pop_front();
    return fault;
}

void FakeRealtimeServer::releaseHeld()
{
    auto held = std::exchange(m_held, {});
    for (auto& item : held) {
        if (item.stored) {
            item.reply->respond(200, dumped({1, "Sent", std::to_string(item.timetoken)}));
        } else {
            item.reply->drop();
        }
    }
}

void FakeRealtimeServer::cutSubscriptions()
{
    for (auto& poll : m_polls) {
        poll->reply->drop();
    }
    m_polls.clear();
}

int FakeRealtimeServer::heldPublishes() const
{
    int open = 0;
    for (const auto& item : m_held) {
        open += item.reply->isOpen() ? 1 : 0;
    }
    return open;
}

int FakeRealtimeServer::heldSubscribes() const
{
    int open = 0;
    for (const auto& poll : m_polls) {
        open += poll->reply->isOpen() ? 1 : 0;
    }
    return open;
}

qint64 FakeRealtimeServer::nowTimetoken() const
{
    return m_clock ? m_clock->nowUs() * 10 : QDateTime::currentMSecsSinceEpoch() * 10000;
}

qint64 FakeRealtimeServer::currentTimetoken() const { return std::max(nowTimetoken(), m_lastTimetoken); }

qint64 FakeRealtimeServer::nextTimetoken()
{
    // Microseconds times 10, never twice the same: a burst within one microsecond still gets rising tokens.
    m_lastTimetoken = std::max(nowTimetoken(), m_lastTimetoken + 1);
    return m_lastTimetoken;
}

qint64 FakeRealtimeServer::seedHistory(const QString& channel, const Json& payload, const QString& publisher)
{
    Entry entry{channel, publisher, payload, nextTimetoken(), true};
    m_log.push_back(std::move(entry));
    return m_log.back().timetoken;
}

std::vector<FakeRealtimeServer::Entry> FakeRealtimeServer::published(const QString& channel) const
{
    std::vector<Entry> entries;
    for (const Entry& entry : m_log) {
        if (entry.channel == channel && !entry.seeded) {
            entries.push_back(entry);
        }
    }
    return entries;
}

std::vector<const FakeRealtimeServer::Entry*> FakeRealtimeServer::entriesFor(const QStringList& channels,
                                                                            qint64 after) const
{
    const QSet<QString> wanted(channels.begin(), channels.end());
    std::vector<const Entry*> entries;
    for (const Entry& entry : m_log) {
        if (!entry.seeded && entry.timetoken > after && wanted.contains(entry.channel)) {
            entries.push_back(&entry);
            if (entries.size() == kMaxPerPoll) {
                break;
            }
        }
    }
    return entries;
}

void FakeRealtimeServer::answerPoll(Poll& poll, const std::vector<const Entry*>& entries)
{
    Json messages = Json::array();
    qint64 cursor = entries.empty() ? currentTimetoken() : poll.cursor;
    for (const Entry* entry : entries) {
        messages.push_back({{"a", "1"},
                            {"f", 514},
                            {"i", entry->publisher.toStdString()},
                            {"p", {{"t", std::to_string(entry->timetoken)}, {"r", kRegion}}},
                            {"k", m_subscribeKey.toStdString()},
                            {"c", entry->channel.toStdString()},
                            {"d", entry->payload},
                            {"b", entry->channel.toStdString()}});
        cursor = std::max(cursor, entry->timetoken);
    }
    const Json body = {{"t", {{"t", std::to_string(cursor)}, {"r", kRegion}}}, {"m", messages}};
    poll.reply->respond(200, dumped(body));
}

void FakeRealtimeServer::append(Entry entry)
{
    m_log.push_back(std::move(entry));
    const Entry& added = m_log.back();
    for (auto& poll : m_polls) {
        if (poll->reply->isOpen() && poll->channels.contains(added.channel)) {
            answerPoll(*poll, entriesFor(poll->channels, poll->cursor));
        }
    }
    std::erase_if(m_polls, [](const auto& poll) { return !poll->reply->isOpen(); });
}

void FakeRealtimeServer::handle(const HttpRequest& request, HttpReplyPtr reply)
{
    ++m_requests;
    if (request.target.size() > kMaxUrlLength) {
        reply->respond(414, dumped({{"status", 414}, {"error", true}, {"message", "URI Too Long"}}));
        return;
    }
    const QList<QString>& path = request.segments;
    if (path.value(0) == QLatin1String("time")) {
        onTime(request, reply);
    } else if (path.value(0) == QLatin1String("publish")) {
        onPublish(request, reply);
    } else if (path.value(0) == QLatin1String("v2") && path.value(1) == QLatin1String("subscribe")) {
        onSubscribe(request, reply);
    } else if (path.value(0) == QLatin1String("v2") && path.value(1) == QLatin1String("presence") &&
               path.value(path.size() - 1) == QLatin1String("leave")) {
        onLeave(request, reply);
    } else if (path.value(0) == QLatin1String("v2") && path.value(1) == QLatin1String("presence") &&
               path.value(path.size() - 1) == QLatin1String("heartbeat")) {
        onHeartbeat(request, reply);
    } else if (path.value(0) == QLatin1String("v3") && path.value(1) == QLatin1String("history")) {
        onHistory(request, reply);
    } else if (path.value(0) == QLatin1String("v2") && path.value(1) == QLatin1String("history")) {
        onHistoryV2(request, reply);
    } else {
        reply->respond(404, dumped({{"status", 404}, {"error", true}, {"message", "Not Found"}}));
    }
}

namespace {
// Common faults; true when the request is answered by one.
bool applyFault(std::optional<FakeRealtimeServer::Fault> fault, const HttpReplyPtr& reply)
{
    if (!fault) {
        return false;
    }
    switch (*fault) {
    case FakeRealtimeServer::Fault::serverError:
        reply->respond(500, "Internal Server Error", "text/plain");
        return true;
    case FakeRealtimeServer::Fault::dropConnection:
        reply->drop();
        return true;
    default:
        return false;
    }
}
} // namespace

void FakeRealtimeServer::onTime(const HttpRequest& request, const HttpReplyPtr& reply)
{
    if (applyFault(takeFault(Endpoint::time, request), reply)) {
        return;
    }
    reply->respond(200, dumped(Json::array({currentTimetoken()})));
}

void FakeRealtimeServer::onPublish(const HttpRequest& request, const HttpReplyPtr& reply)
{
    // /publish/{pub}/{sub}/0/{channel}/{callback}[/{payload}]
    ++m_publishRequests;
    const auto fault = takeFault(Endpoint::publish, request);
    if (applyFault(fault, reply)) {
        return;
    }
    if (request.segments.size() < 6) {
        reply->respond(400, dumped({0, "Invalid Arguments"}));
        return;
    }
    if (request.segments.at(1) != m_publishKey || request.segments.at(2) != m_subscribeKey) {
        reply->respond(403, forbidden());
        return;
    }
    const QString channel = request.segments.at(4);
    QByteArray text = request.segments.value(6).toUtf8();
    if (request.method == "POST") {
        // The service's own libraries compress every POST publish.
        const std::optional<QByteArray> body = inflated(request.body, request.headers.value("content-encoding"));
        if (!body) {
            reply->respond(400, dumped({0, "Invalid Arguments"}));
            return;
        }
        text = *body;
    }
    Json payload = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (payload.is_discarded()) {
        reply->respond(400, dumped({0, "Invalid JSON"}));
        return;
    }
    if (fault == Fault::errorAnswer) {
        reply->respond(400, dumped({0, "Error", std::to_string(currentTimetoken())}));
        return;
    }
    if (fault == Fault::holdUnstored) {
        m_held.push_back(Held{reply, 0, false});
        return;
    }
    const qint64 timetoken = nextTimetoken();
    append(Entry{channel, request.query.value(QStringLiteral("uuid")), std::move(payload), timetoken, false});
    Q_EMIT publishReceived(channel);
    if (fault == Fault::holdStored && m_heldAnswerDelay) {
        QTimer::singleShot(*m_heldAnswerDelay, this, [reply, timetoken] {
            reply->respond(200, dumped({1, "Sent", std::to_string(timetoken)}));
        });
        return;
    }
    if (fault == Fault::holdStored) {
        m_held.push_back(Held{reply, timetoken, true});
        return;
    }
    reply->respond(200, dumped({1, "Sent", std::to_string(timetoken)}));
}

void FakeRealtimeServer::onSubscribe(const HttpRequest& request, const HttpReplyPtr& reply)
{
    // /v2/subscribe/{sub}/{channels}/{callback}
    SubscribeCall call;
    call.channels = decodedList(request.encodedSegments.value(3));
    call.timetoken = request.query.value(QStringLiteral("tt"), QStringLiteral("0")).toLongLong();
    if (request.query.contains(QStringLiteral("tr"))) {
        call.region = request.query.value(QStringLiteral("tr")).toInt();
    }
    call.userId = request.query.value(QStringLiteral("uuid"));
    m_subscribeCalls.append(call);
    if (applyFault(takeFault(Endpoint::subscribe, request), reply)) {
        return;
    }
    if (request.segments.value(2) != m_subscribeKey) {
        reply->respond(403, forbidden());
        return;
    }
    if (call.userId.isEmpty()) {
        reply->respond(400, dumped({{"status", 400}, {"error", true}, {"message", "Invalid UUID"}}));
        return;
    }
    auto poll = std::make_unique<Poll>();
    poll->channels = call.channels;
    poll->cursor = call.timetoken;
    poll->reply = reply;
    if (call.timetoken == 0) {
        // Handshake: the cursor only. A presence subscriber announces itself on the presence channels.
        poll->cursor = currentTimetoken();
        answerPoll(*poll, {});
        for (const QString& channel : call.channels) {
            if (channel.endsWith(QLatin1String("-pnpres"))) {
                append(Entry{channel, QString(),
                             Json{{"action", "join"},
                                  {"uuid", call.userId.toStdString()},
                                  {"timestamp", nowTimetoken() / 10000000},
                                  {"occupancy", 1}},
                             nextTimetoken(), false});
            }
        }
        return;
    }
    const auto entries = entriesFor(poll->channels, poll->cursor);
    if (!entries.empty()) {
        answerPoll(*poll, entries);
        return;
    }
    poll->timer = std::make_unique<QTimer>();
    poll->timer->setSingleShot(true);
    Poll* raw = poll.get();
    QObject::connect(poll->timer.get(), &QTimer::timeout, this, [this, raw] {
        if (raw->reply->isOpen()) {
            answerPoll(*raw, {});
        }
    });
    poll->timer->start(m_hold);
    m_polls.push_back(std::move(poll));
}

void FakeRealtimeServer::announce(const QString& channel, const QString& userId, const char* action)
{
    append(Entry{channel + QStringLiteral("-pnpres"), QString(),
                 Json{{"action", action},
                      {"uuid", userId.toStdString()},
                      {"timestamp", nowTimetoken() / 10000000},
                      {"occupancy", m_present[channel].size()}},
                 nextTimetoken(), false});
}

void FakeRealtimeServer::onHeartbeat(const HttpRequest& request, const HttpReplyPtr& reply)
{
    // /v2/presence/sub-key/{sub}/channel/{channels}/heartbeat: the user is still there; one not seen before
    // joins the channels.
    HeartbeatCall call{decodedList(request.encodedSegments.value(5)), request.query.value(QStringLiteral("uuid")),
                       std::nullopt};
    if (request.query.contains(QStringLiteral("heartbeat"))) {
        call.timeout = request.query.value(QStringLiteral("heartbeat")).toInt();
    }
    m_heartbeatCalls.append(call);
    if (applyFault(takeFault(Endpoint::heartbeat, request), reply)) {
        return;
    }
    if (request.segments.value(3) != m_subscribeKey) {
        reply->respond(403, forbidden());
        return;
    }
    if (call.userId.isEmpty()) {
        reply->respond(400, dumped({{"status", 400}, {"error", true}, {"message", "Invalid UUID"}}));
        return;
    }
    for (const QString& channel : call.channels) {
        if (!channel.endsWith(QLatin1String("-pnpres")) && !m_present[channel].contains(call.userId)) {
            m_present[channel].insert(call.userId);
            announce(channel, call.userId, "join");
        }
    }
    reply->respond(200, dumped({{"status", 200}, {"message", "OK"}, {"service", "Presence"}}));
}

void FakeRealtimeServer::onLeave(const HttpRequest& request, const HttpReplyPtr& reply)
{
    // /v2/presence/sub-key/{sub}/channel/{channels}/leave
    LeaveCall call{decodedList(request.encodedSegments.value(5)), request.query.value(QStringLiteral("uuid"))};
    m_leaveCalls.append(call);
    if (applyFault(takeFault(Endpoint::leave, request), reply)) {
        return;
    }
    if (request.segments.value(3) != m_subscribeKey) {
        reply->respond(403, forbidden());
        return;
    }
    for (const QString& channel : call.channels) {
        if (m_present[channel].remove(call.userId)) {
            announce(channel, call.userId, "leave");
        }
    }
    reply->respond(200, dumped({{"status", 200}, {"message", "OK"}, {"action", "leave"}, {"service", "Presence"}}));
}

void FakeRealtimeServer::onHistory(const HttpRequest& request, const HttpReplyPtr& reply)
{
    // /v3/history/sub-key/{sub}/channel/{channel}
    if (applyFault(takeFault(Endpoint::history, request), reply)) {
        return;
    }
    if (request.segments.value(3) != m_subscribeKey) {
        reply->respond(403, forbidden());
        return;
    }
    const QStringList channels = channelList(request.segments.value(5));
    const int limit = channels.size() > 1 ? 25 : 100;
    const int max = std::clamp(request.query.value(QStringLiteral("max"), QString::number(limit)).toInt(), 1, limit);
    // Absent bounds are open ends.
    const qint64 start = request.query.value(QStringLiteral("start"), QString::number(LLONG_MAX)).toLongLong();
    const qint64 end = request.query.value(QStringLiteral("end"), QStringLiteral("0")).toLongLong();
    const bool withUuid = isTrue(request.query, "include_uuid");
    const bool withMessageType = isTrue(request.query, "include_message_type");
    const bool encodeNames = request.query.value(QStringLiteral("encode_channels")) != QLatin1String("false");
    Json byChannel = Json::object();
    for (const QString& channel : channels) {
        std::vector<const Entry*> matching;
        for (const Entry& entry : m_log) {
            if (entry.channel == channel && entry.timetoken < start && entry.timetoken >= end) {
                matching.push_back(&entry);
            }
        }
        // The newest ones within the range, oldest first.
        if (matching.size() > size_t(max)) {
            matching.erase(matching.begin(), matching.end() - max);
        }
        if (matching.empty()) {
            continue;
        }
        Json items = Json::array();
        for (const Entry* entry : matching) {
            Json item = {{"message", entry->payload}, {"timetoken", std::to_string(entry->timetoken)}};
            if (withUuid) {
                item["uuid"] = entry->publisher.toStdString();
            }
            if (withMessageType) {
                // Only plain messages are kept here; the service gives them no type (files would be 4).
                item["message_type"] = nullptr;
            }
            items.push_back(std::move(item));
        }
        // The names are percent-encoded unless the caller asks for them as they are.
        const QString key = encodeNames ? QString::fromLatin1(QUrl::toPercentEncoding(channel)) : channel;
        byChannel[key.toStdString()] = std::move(items);
    }
    reply->respond(200, dumped({{"status", 200}, {"error", false}, {"error_message", ""}, {"channels", byChannel}}));
}

void FakeRealtimeServer::onHistoryV2(const HttpRequest& request, const HttpReplyPtr& reply)
{
    // /v2/history/sub-key/{sub}/channel/{channel}: one channel, [[items], oldest token, newest token].
    if (applyFault(takeFault(Endpoint::history, request), reply)) {
        return;
    }
    if (request.segments.value(3) != m_subscribeKey) {
        reply->respond(403, forbidden());
        return;
    }
    const QString channel = request.segments.value(5);
    const int count = std::clamp(request.query.value(QStringLiteral("count"), QStringLiteral("100")).toInt(), 1, 100);
    const qint64 start = request.query.value(QStringLiteral("start"), QString::number(LLONG_MAX)).toLongLong();
    const qint64 end = request.query.value(QStringLiteral("end"), QStringLiteral("0")).toLongLong();
    std::vector<const Entry*> matching;
    for (const Entry& entry : m_log) {
        if (entry.channel == channel && entry.timetoken < start && entry.timetoken >= end) {
            matching.push_back(&entry);
        }
    }
    // The page is taken from the newest end of the range, or from the oldest with "reverse"; either way its
    // items are oldest first.
    if (matching.size() > size_t(count)) {
        if (isTrue(request.query, "reverse")) {
            matching.erase(matching.begin() + count, matching.end());
        } else {
            matching.erase(matching.begin(), matching.end() - count);
        }
    }
    const bool withToken = isTrue(request.query, "include_token");
    const bool tokenAsText = isTrue(request.query, "string_message_token");
    Json items = Json::array();
    for (const Entry* entry : matching) {
        if (!withToken) {
            items.push_back(entry->payload);
            continue;
        }
        Json item = {{"message", entry->payload}};
        item["timetoken"] = tokenAsText ? Json(std::to_string(entry->timetoken)) : Json(entry->timetoken);
        items.push_back(std::move(item));
    }
    const qint64 oldest = matching.empty() ? 0 : matching.front()->timetoken;
    const qint64 newest = matching.empty() ? 0 : matching.back()->timetoken;
    const bool boundsAsText = isTrue(request.query, "stringtoken");
    const auto bound = [boundsAsText](qint64 token) {
        return boundsAsText ? Json(std::to_string(token)) : Json(token);
    };
    reply->respond(200, dumped(Json::array({items, bound(oldest), bound(newest)})));
}

} // namespace fakes
