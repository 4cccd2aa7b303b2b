// The development server's peer: a seeded account that joins the signed-in account's room a while after he
// does, through the program's engine inside the call network, so that a call on one machine connects. The
// server runs as a program inside this binary's call network (it finds itself there and stays).

#include "rtc/gst_rtc_engine.h"
#include "rtc/rtc_video_view.h"
#include "tests/dev_server/program_runs.h"
#include "tests/fakes/call_network.h"
#include "tests/fakes/media_server.h"
#include "tests/rtc_media/tone_analysis.h"
#include "tests/support/test_support.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

// (A named namespace: the build joins this binary's files into one unit.)
namespace dev_peer_tests {

using ApiJson = nlohmann::ordered_json;
using testing_support::await;
using testing_support::waitUntil;

constexpr std::chrono::seconds kMediaLimit{20};
constexpr qint64 kAda = 10001;
constexpr qint64 kPeer = 10002;       // Grace, invited below
constexpr qint64 kPeerShare = 10010002; // her 8-digit random id, the uid of her share

// The signed-in account's calls to the development server's API, as the client sends them.
class ApiCaller {
public:
    ApiCaller(QString baseUrl, const QString& certificateFile, qint64 account = kAda)
        : m_baseUrl(std::move(baseUrl)), m_authorization("dev-token-" + QByteArray::number(account))
    {
        m_tls = QSslConfiguration::defaultConfiguration();
        m_tls.setCaCertificates(QSslCertificate::fromPath(certificateFile, QSsl::Pem));
    }

    // The answer's "data", or null when the call failed.
    ApiJson call(const QString& path, const ApiJson& body)
    {
        QNetworkRequest request(QUrl(m_baseUrl + path));
        request.setSslConfiguration(m_tls);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setRawHeader("Authorization", m_authorization);
        QNetworkReply* reply = m_network.post(request, QByteArray::fromStdString(body.dump()));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
        const ApiJson answer = ApiJson::parse(reply->readAll().toStdString(), nullptr, false);
        if (reply->error() != QNetworkReply::NoError || !answer.is_object() || answer.value("status", -1) != 0) {
            return nullptr;
        }
        return answer.contains("data") && !answer["data"].is_null() ? answer["data"] : ApiJson::object();
    }

    // "status" of each member the room lists, by user id.
    std::map<qint64, int> members(const QString& channel)
    {
        std::map<qint64, int> listed;
        const ApiJson data = call(QStringLiteral("agora/v1/channel/room/user/list"),
                               {{"channel_name", channel.toStdString()}});
        for (const ApiJson& entry : data.is_object() ? data.value("list", ApiJson::array()) : ApiJson::array()) {
            listed[entry.value("user_id", qint64(0))] = entry.value("status", 0);
        }
        return listed;
    }

private:
    QString m_baseUrl;
    QByteArray m_authorization;
    QSslConfiguration m_tls;
    QNetworkAccessManager m_network;
};

struct Events final : rtc::IRtcEventHandler {
    std::vector<qint64> joined;
    std::vector<qint64> offline;
    std::vector<QList<rtc::AudioVolumeInfo>> volumes;

    void onUserJoined(const rtc::RtcConnection&, qint64 uid, int) override { joined.push_back(uid); }
    void onUserOffline(const rtc::RtcConnection&, qint64 uid, rtc::UserOfflineReasonType) override
    {
        offline.push_back(uid);
    }
    void onAudioVolumeIndication(const rtc::RtcConnection&, const QList<rtc::AudioVolumeInfo>& speakers, int,
                                 int) override
    {
        volumes.push_back(speakers);
    }
    [[nodiscard]] static bool has(const std::vector<qint64>& list, qint64 uid)
    {
        return std::find(list.begin(), list.end(), uid) != list.end();
    }
    [[nodiscard]] bool peerSpoke() const
    {
        return std::any_of(volumes.begin(), volumes.end(), [](const QList<rtc::AudioVolumeInfo>& report) {
            return std::any_of(report.begin(), report.end(), [](const rtc::AudioVolumeInfo& speaker) {
                return speaker.uid == kPeer && speaker.volume > 0;
            });
        });
    }
};

TEST(DevPeerTest, ThePeerJoinsAfterItsDelaySpeaksSharesAndLeavesWithTheLastMember)
{
    if (!fakes::CallNetwork::isReady()) {
        GTEST_SKIP() << "no call network: " << fakes::CallNetwork::whyNot().toStdString();
    }
    if (const QString why = fakes::MediaServer::unavailableReason(); !why.isEmpty()) {
        GTEST_SKIP() << "no media server: " << why.toStdString();
    }
    program_runs::Profile profile;
    ASSERT_TRUE(profile.isValid());
    program_runs::DevServerProcess server(profile);
    const QString deployment = profile.path(QStringLiteral("server/deployment.json"));
    ASSERT_TRUE(server.start(deployment, {QStringLiteral("--call-network"), QStringLiteral("--media-server"),
                                          QStringLiteral("--peer"), QString::number(kPeer),
                                          QStringLiteral("--peer-after"), QStringLiteral("2"),
                                          QStringLiteral("--peer-shares")}))
        << server.errors().toStdString();
    QFile file(deployment);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const ApiJson settings = ApiJson::parse(file.readAll().toStdString());
    EXPECT_EQ(settings.value("media_local_address", std::string()), fakes::CallNetwork::clientAddress);
    ApiCaller api(server.apiLine().section(QLatin1Char(' '), 1),
                  QString::fromStdString(settings.value("trusted_certificate_file", std::string())));

    const QString channel = QStringLiteral("dev_call_chdev_peer_test");
    const ApiJson token = api.call(QStringLiteral("agora/v2/agora/token"), {{"channel_name", channel.toStdString()}});
    ASSERT_TRUE(token.is_object());
    ASSERT_FALSE(api.call(QStringLiteral("agora/v1/channel/create/room"), {{"channel_name", channel.toStdString()}})
                     .is_null());
    ASSERT_FALSE(api.call(QStringLiteral("agora/v1/channel/invite/users"),
                          {{"channel_name", channel.toStdString()},
                           {"invite_user_list", ApiJson::array({{{"user_id", kPeer}}})}})
                     .is_null());
    EXPECT_EQ(api.members(channel), (std::map<qint64, int>{{kAda, 5}, {kPeer, 1}})) << "invited, not joined yet";

    rtc::GstEngineSettings engineSettings;
    engineSettings.server = QUrl(QString::fromStdString(settings.value("media_server", std::string())));
    engineSettings.localAddress = QString::fromLatin1(fakes::CallNetwork::clientAddress);
    engineSettings.ends.audioSource = QStringLiteral("audiotestsrc is-live=true wave=silence");
    auto heard = std::make_shared<QByteArray>();
    engineSettings.ends.audioRecorder = [heard](const rtc::RtcConnection&, qint64 uid, const QByteArray& samples) {
        if (uid == kPeer) {
            *heard += samples;
        }
    };
    engineSettings.statsInterval = std::chrono::milliseconds(1000);
    rtc::GstRtcEngine engine(std::move(engineSettings));
    Events events;
    rtc::RtcEngineContext context;
    context.appId = QStringLiteral("0123456789abcdef0123456789abcdef");
    ASSERT_EQ(await(engine.initialize(context)), 0);
    engine.registerEventHandler(&events);
    const rtc::RtcConnection own{channel, kAda};
    rtc::ChannelMediaOptions options;
    options.publishCameraTrack = false;
    options.publishMicrophoneTrack = true;
    options.autoSubscribeAudio = true;
    options.autoSubscribeVideo = true;
    options.clientRoleType = rtc::ClientRoleType::broadcaster;
    // The server lets the token into the media server's room a moment after it answers.
    const QString rtcToken = QString::fromStdString(token.value("token", std::string()));
    ASSERT_TRUE(waitUntil([&] { return await(engine.joinChannelEx(rtcToken, own, options)) == 0; }, kMediaLimit));
    ASSERT_EQ(await(engine.enableAudioVolumeIndicationEx(500, 3, true, own)), 0);
    rtc::RtcVideoView view;
    ASSERT_EQ(engine.setupRemoteVideoEx(
                  rtc::VideoCanvas{kPeerShare, rtc::VideoSourceType::remote, rtc::RenderModeType::fit, &view}, own),
              0);

    ASSERT_TRUE(waitUntil([&] { return Events::has(events.joined, kPeer); }, kMediaLimit))
        << server.errors().toStdString();
    EXPECT_EQ(api.members(channel), (std::map<qint64, int>{{kAda, 5}, {kPeer, 5}})) << "listed as joined";
    ASSERT_TRUE(waitUntil([&] { return heard->size() >= 4 * 48000; }, kMediaLimit)) << "heard " << heard->size();
    const auto samples = rtc_media::samplesOf(*heard);
    EXPECT_GT(rtc_media::rmsOf(samples), 0.05) << "the peer's voice is a tone";
    EXPECT_NEAR(rtc_media::dominantFrequency(samples), 330.0, 10.0);
    EXPECT_TRUE(waitUntil([&] { return events.peerSpoke(); }, kMediaLimit)) << "its speaking indication moves";

    EXPECT_TRUE(waitUntil([&] { return Events::has(events.joined, kPeerShare); }, kMediaLimit))
        << "the share joins under the 8-digit share uid";
    EXPECT_TRUE(waitUntil([&] { return !view.currentFrame().isNull(); }, kMediaLimit)) << "the picture arrives";

    // The last other member leaves: the peer goes too and the room closes.
    ASSERT_FALSE(api.call(QStringLiteral("agora/v1/channel/leave/room"), {{"channel_name", channel.toStdString()}})
                     .is_null());
    EXPECT_TRUE(api.members(channel).empty());
    EXPECT_TRUE(waitUntil([&] { return Events::has(events.offline, kPeer); }, kMediaLimit));
    (void)await(engine.release(true));
}

// A one-to-one room as the service keeps it: who leaves is no longer listed, and once one of the two has left
// the room is closed, so the other's list is empty (her client ends the call on it) until a call makes it
// again.
TEST(DevCallRoomsTest, AOneToOneRoomClosesWhenOneOfTheTwoLeaves) {
    program_runs::Profile profile;
    ASSERT_TRUE(profile.isValid());
    program_runs::DevServerProcess server(profile);
    const QString deployment = profile.path(QStringLiteral("server/deployment.json"));
    ASSERT_TRUE(server.start(deployment, {})) << server.errors().toStdString();
    QFile file(deployment);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const ApiJson settings = ApiJson::parse(file.readAll().toStdString());
    const QString base = server.apiLine().section(QLatin1Char(' '), 1);
    const QString certificate =
        QString::fromStdString(settings.value("trusted_certificate_file", std::string()));
    ApiCaller ada(base, certificate, kAda);
    ApiCaller grace(base, certificate, kPeer);

    const std::string channel = QStringLiteral("dev_call_chdev_%1_%2").arg(kAda).arg(kPeer).toStdString();
    ASSERT_FALSE(
        ada.call(QStringLiteral("agora/v1/channel/create/room"), {{"channel_name", channel}}).is_null());
    ASSERT_FALSE(
        grace.call(QStringLiteral("agora/v1/channel/join/room"), {{"channel_name", channel}}).is_null());
    const std::map<qint64, int> bothIn{{kAda, 5}, {kPeer, 5}};
    ASSERT_EQ(grace.members(QString::fromStdString(channel)), bothIn);

    ASSERT_FALSE(
        ada.call(QStringLiteral("agora/v1/channel/leave/room"), {{"channel_name", channel}}).is_null());
    EXPECT_TRUE(grace.members(QString::fromStdString(channel)).empty()) << "the room closed with Ada's leave";

    // The next call makes the room again.
    ASSERT_FALSE(
        ada.call(QStringLiteral("agora/v1/channel/create/room"), {{"channel_name", channel}}).is_null());
    EXPECT_EQ(grace.members(QString::fromStdString(channel)).count(kAda), 1u);
}

} // namespace dev_peer_tests
