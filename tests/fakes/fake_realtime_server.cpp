#include "tests/fakes/fake_realtime_server.h"

#include <QDateTime>
#include <QSet>
#include <QUrl>

#include <climits>

namespace fakes {

namespace {
constexpr qsizetype kMaxUrlLength = 32768;
constexpr int kRegion = 4;
constexpr size_t kMaxPerPoll = 100;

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
    } else if (path.value(0) == QLatin1String("v3") && path.value(1) == QLatin1String("history")) {
        onHistory(request, reply);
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
    const QByteArray text = request.method == "POST" ? request.body : request.segments.value(6).toUtf8();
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
            items.push_back({{"message", entry->payload},
                             {"timetoken", std::to_string(entry->timetoken)},
                             {"uuid", entry->publisher.toStdString()}});
        }
        byChannel[channel.toStdString()] = std::move(items);
    }
    reply->respond(200, dumped({{"status", 200}, {"error", false}, {"error_message", ""}, {"channels", byChannel}}));
}

} // namespace fakes
