// The media path beneath the engine: a webrtcbin publisher in the call network sends a tone to a room of
// the media server and a subscriber of that room hears it. This is what the engine's calls stand on: ICE
// between the clients' and the server's ends of the pair, DTLS, and the plug-in's forwarding.

#include "rtc/gst_janus_session.h"
#include "rtc/gst_peer.h"
#include "tests/fakes/call_network.h"
#include "tests/fakes/media_server.h"
#include "tests/rtc_media/media_environment.h"
#include "tests/rtc_media/tone_analysis.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

using Json = rtc::JanusSession::Json;
using testing_support::await;
using testing_support::waitUntil;

class MediaPath : public ::testing::Test {
protected:
    // A session with a VideoRoom handle.
    struct Client {
        std::unique_ptr<rtc::JanusSession> session = std::make_unique<rtc::JanusSession>();
        qint64 handle = 0;
    };
    Client connect()
    {
        Client client;
        EXPECT_TRUE(await(client.session->open(server.address())));
        const auto handle = await(client.session->attach(QStringLiteral("janus.plugin.videoroom")));
        EXPECT_TRUE(handle.has_value());
        client.handle = handle.value_or(0);
        return client;
    }

    fakes::MediaServer& server = rtc_media::mediaServer();
};

TEST_F(MediaPath, ToneFromAPublisherReachesASubscriberThroughTheRoom)
{
    const QString room = rtc_media::uniqueRoom(QStringLiteral("tone"));
    ASSERT_TRUE(await(server.createRoom(room, {QStringLiteral("token-a"), QStringLiteral("token-b")})));

    Client publisher = connect();
    bool publisherUp = false;
    publisher.session->setListener([&publisherUp](qint64, const Json& message) {
        publisherUp = publisherUp || message.value("janus", "") == "webrtcup";
    });
    const Json join{{"request", "join"},
                    {"ptype", "publisher"},
                    {"room", room.toStdString()},
                    {"id", "1001"},
                    {"token", "token-a"}};
    const auto joined = await(publisher.session->message(publisher.handle, join));
    ASSERT_TRUE(joined.ok) << joined.error.toStdString();
    EXPECT_EQ(joined.data.value("videoroom", ""), "joined");

    rtc::GstPeer::Publishing publishing;
    publishing.audioSource = QStringLiteral("audiotestsrc is-live=true wave=sine freq=880 volume=0.4");
    QString why;
    auto sender =
        rtc::GstPeer::makePublisher(publishing, QString::fromLatin1(fakes::CallNetwork::clientAddress), &why);
    ASSERT_TRUE(sender) << why.toStdString();
    const auto offer = await(sender->createOffer());
    ASSERT_TRUE(offer.has_value());
    EXPECT_TRUE(offer->contains(QStringLiteral("198.18.0.2"))) << offer->toStdString();
    EXPECT_FALSE(offer->contains(QStringLiteral("127.0.0.1")));
    const Json publish{{"request", "publish"}};
    const Json offerJsep{{"type", "offer"}, {"sdp", offer->toStdString()}, {"trickle", false}};
    const auto published = await(publisher.session->message(publisher.handle, publish, offerJsep));
    ASSERT_TRUE(published.ok) << published.error.toStdString();
    ASSERT_TRUE(published.jsep.is_object());
    const QString answer = QString::fromStdString(published.jsep.value("sdp", ""));
    EXPECT_TRUE(answer.contains(QStringLiteral("198.18.0.1"))) << answer.toStdString();
    ASSERT_TRUE(await(sender->acceptAnswer(answer)));
    // The feed can be subscribed to once its peer connection is up.
    ASSERT_TRUE(waitUntil([&publisherUp] { return publisherUp; }, std::chrono::seconds(15)))
        << server.output().toStdString();

    Client listener = connect();
    const Json subscribe{{"request", "join"},
                         {"ptype", "subscriber"},
                         {"room", room.toStdString()},
                         {"streams", Json::array({Json{{"feed", "1001"}}})},
                         {"token", "token-b"}};
    const auto attached = await(listener.session->message(listener.handle, subscribe));
    ASSERT_TRUE(attached.ok) << attached.error.toStdString();
    ASSERT_TRUE(attached.jsep.is_object());

    rtc::GstPeer::Receiving receiving;
    receiving.recordAudio = true;
    auto receiver =
        rtc::GstPeer::makeSubscriber(receiving, QString::fromLatin1(fakes::CallNetwork::clientAddress), &why);
    ASSERT_TRUE(receiver) << why.toStdString();
    QByteArray heard;
    QObject::connect(receiver.get(), &rtc::GstPeer::audioSamples,
                     [&heard](const QByteArray& samples) { heard += samples; });
    const auto answerSdp =
        await(receiver->answerOffer(QString::fromStdString(attached.jsep.value("sdp", ""))));
    ASSERT_TRUE(answerSdp.has_value());
    const Json start{{"request", "start"}};
    const Json answerJsep{{"type", "answer"}, {"sdp", answerSdp->toStdString()}, {"trickle", false}};
    const auto started = await(listener.session->message(listener.handle, start, answerJsep));
    ASSERT_TRUE(started.ok) << started.error.toStdString();

    // Two seconds of sound at 48 kHz in 16-bit samples.
    ASSERT_TRUE(waitUntil([&heard] { return heard.size() >= 2 * 48000 * 2; }, std::chrono::seconds(20)))
        << "received " << heard.size() << " bytes; server said:\n"
        << server.output().toStdString();
    const auto samples = rtc_media::samplesOf(heard);
    EXPECT_GT(rtc_media::rmsOf(samples), 0.05);
    EXPECT_NEAR(rtc_media::dominantFrequency(samples), 880.0, 10.0);
}

// The server carries other people's voices and screens: it is reached on 127.0.0.1 only, administration
// needs the run's key, rooms admit only the tokens allowed for them (a list only the run can extend), and
// its log keeps no token.
TEST_F(MediaPath, TheServerAdmitsOnlyWhatTheRunAllowsAndLogsNoToken)
{
    QTcpSocket outside;
    outside.connectToHost(QString::fromLatin1(fakes::CallNetwork::serverAddress), server.address().port());
    EXPECT_FALSE(outside.waitForConnected(1000)) << "the signalling port answers beside 127.0.0.1";
    QFile transport(server.runFolder() + QStringLiteral("/janus.transport.websockets.jcfg"));
    ASSERT_TRUE(transport.open(QIODevice::ReadOnly));
    EXPECT_TRUE(transport.readAll().contains("ws_ip = \"127.0.0.1\""));

    const QString room = rtc_media::uniqueRoom(QStringLiteral("guarded"));
    const auto keyless =
        await(server.videoRoomRequest(Json{{"request", "create"}, {"room", room.toStdString()}}));
    EXPECT_FALSE(keyless.ok);
    EXPECT_EQ(keyless.errorCode, 429);
    ASSERT_TRUE(await(server.createRoom(room, {QStringLiteral("first-token")})));
    // Without the room's secret nobody adds a token of his own.
    const auto smuggled = await(server.videoRoomRequest(Json{{"request", "allowed"},
                                                             {"room", room.toStdString()},
                                                             {"action", "add"},
                                                             {"allowed", Json::array({"mine"})}}));
    EXPECT_FALSE(smuggled.ok);

    struct Case {
        const char* what;
        QString token;
        bool admitted;
    };
    ASSERT_TRUE(await(server.allowTokens(room, {QStringLiteral("later-token")})));
    const Case cases[] = {
        {"a token of the list", QStringLiteral("first-token"), true},
        {"a token added later", QStringLiteral("later-token"), true},
        {"a token nobody allowed", QStringLiteral("mine"), false},
        {"no token", QString(), false},
    };
    int id = 500;
    for (const Case& c : cases) {
        Client client = connect();
        Json join{{"request", "join"},
                  {"ptype", "publisher"},
                  {"room", room.toStdString()},
                  {"id", std::to_string(++id)}};
        if (!c.token.isEmpty()) {
            join["token"] = c.token.toStdString();
        }
        const auto answer = await(client.session->message(client.handle, join));
        EXPECT_EQ(answer.ok, c.admitted) << c.what;
        if (!c.admitted) {
            EXPECT_EQ(answer.errorCode, 433) << c.what;
        }
    }
    EXPECT_FALSE(server.output().contains(QStringLiteral("first-token")));
    EXPECT_FALSE(server.output().contains(QStringLiteral("later-token")));
}

} // namespace
