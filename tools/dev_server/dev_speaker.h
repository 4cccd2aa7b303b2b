#pragma once

#include "realtime/client.h"
#include "realtime/scheduler.h"
#include "tools/dev_server/dev_world.h"

#include <QCoroTask>
#include <QSslConfiguration>
#include <QString>

#include <memory>
#include <optional>

namespace devserver {

// Where a speaker publishes: the real-time service's origin, its keys and the trust for its certificate.
struct SpeakerService {
    QString origin;
    QString subscribeKey;
    QString publishKey;
    QString cipherKeyBase64;
    std::optional<QSslConfiguration> sslConfiguration;
};

// A seeded account speaking on the real-time service through the project's own client, configured with
// the account's uuid: what it publishes arrives with that account as its publisher, as a message from
// the account's own client would.
class DevSpeaker {
public:
    // uuid: the speaking account's "userUUid", or the server's own publisher id for the signals it sends
    // itself (callSignalPublisher()).
    DevSpeaker(const SpeakerService& service, QString uuid,
               realtime::Scheduler& scheduler = realtime::SystemScheduler::shared());
    ~DevSpeaker();
    DevSpeaker(const DevSpeaker&) = delete;
    DevSpeaker& operator=(const DevSpeaker&) = delete;

    [[nodiscard]] const QString& uuid() const { return m_uuid; }

    // Publishes the map on the channel with the message cipher; false when the service refused it or did
    // not answer.
    QCoro::Task<bool> publish(QString channel, Json message);
    // As publish; the service's time token of the message, none when it was refused or not answered.
    QCoro::Task<std::optional<qint64>> publishForTimeToken(QString channel, Json message);

    // A text message as a client of the account sends it: the sender block (its own channel, picture,
    // name, uuid, a phone's platform code 1, the send time token and the message id) and the text.
    [[nodiscard]] static Json textMessage(const DevWorld& world, const DevWorld::Account& sender,
                                          const QString& origin, const QString& text, qint64 timeToken);
    // The server's call invitation of a one-to-one room: the caller's frame and the "invite" signal of
    // the room of their conversation.
    [[nodiscard]] static Json callInvite(const DevWorld& world, const DevWorld::Account& caller,
                                         const DevWorld::Account& callee, const QString& origin);
    // The call invitation of a group room: the group's first member other than the callee calls, the next
    // one is in the room already. groupCaller is null for a group without such a member.
    [[nodiscard]] static const DevWorld::Account* groupCaller(const DevWorld& world, const DevWorld::Group& group,
                                                              const DevWorld::Account& callee);
    [[nodiscard]] static Json groupCallInvite(const DevWorld& world, const DevWorld::Group& group,
                                              const DevWorld::Account& caller, const DevWorld::Account& callee,
                                              const QString& origin);
    // "appScanFinish" on the temporary channel of a desktop QR sign-in: the scanning account's own
    // channel and picture.
    [[nodiscard]] static Json scanFinished(const DevWorld& world, const DevWorld::Account& scanner,
                                           const QString& origin);

private:
    QString m_uuid;
    realtime::Keyset m_keyset;
    std::unique_ptr<realtime::Client> m_client;
};

} // namespace devserver
