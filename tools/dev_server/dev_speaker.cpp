#include "tools/dev_server/dev_speaker.h"

#include "realtime/types.h"

#include <exception>

namespace devserver {

namespace {

std::string textAt(const Json& record, const char* key) {
    const auto found = record.find(key);
    return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

DevSpeaker::DevSpeaker(const SpeakerService& service, QString uuid, realtime::Scheduler& scheduler)
    : m_uuid(std::move(uuid))
    , m_keyset(realtime::Keyset(service.subscribeKey, service.publishKey, m_uuid)
                   .withCipherKey(service.cipherKeyBase64)
                   .value_or(realtime::Keyset(service.subscribeKey, service.publishKey, m_uuid))) {
    realtime::ClientConfiguration configuration;
    configuration.origin = service.origin;
    configuration.tls = true;
    configuration.sslConfiguration = service.sslConfiguration;
    m_client = std::make_unique<realtime::Client>(configuration, m_keyset, scheduler);
}

DevSpeaker::~DevSpeaker() = default;

QCoro::Task<bool> DevSpeaker::publish(QString channel, Json message) {
    auto publishing = publishForTimeToken(std::move(channel), std::move(message));
    const std::optional<qint64> timeToken = co_await publishing;
    co_return timeToken.has_value();
}

QCoro::Task<std::optional<qint64>> DevSpeaker::publishForTimeToken(QString channel, Json message) {
    try {
        auto publishing = m_client->publish(std::move(channel), std::move(message), m_keyset);
        const realtime::PublishResult result = co_await publishing;
        co_return result.isSuccess() ? std::optional<qint64>(result.timetoken) : std::nullopt;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

Json DevSpeaker::textMessage(const DevWorld& world, const DevWorld::Account& sender, const QString& origin,
                             const QString& text, qint64 timeToken) {
    const Json login = world.loginRecord(sender, origin);
    Json message = Json::object();
    message["mType"] = "text";
    message["text"] = text.toStdString();
    message["channel"] = textAt(login, "channelName");
    message["avatar"] = textAt(login, "avatar");
    message["nickName"] = textAt(login, "nickName");
    message["uuid"] = textAt(login, "userUUid");
    message["device"] = 1;
    message["sendTimeToken"] = std::to_string(timeToken);
    message["messageId"] = timeToken;
    return message;
}

Json DevSpeaker::scanFinished(const DevWorld& world, const DevWorld::Account& scanner,
                              const QString& origin) {
    const Json login = world.loginRecord(scanner, origin);
    Json message = Json::object();
    message["mType"] = "extension";
    message["text"] = "appScanFinish";
    message["appChannel"] = textAt(login, "channelName");
    message["avatar"] = textAt(login, "avatar");
    return message;
}

} // namespace devserver
