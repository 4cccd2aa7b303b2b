// The fake service answers the requests that the service's own libraries make, as the service documents
// them, so that a peer written with one of those libraries works against the development server too.
#include "realtime/types.h"
#include "tests/fakes/fake_realtime_server.h"
#include "tests/fakes/random_keys.h"
#include "tests/support/test_support.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

using fakes::FakeRealtimeServer;
using realtime::Json;
using testing_support::waitUntil;

struct Answer {
    int status = 0;
    Json body;
};

enum class Packing { none, zlib, raw, gzip };

// The body compressed the way a client may send it.
QByteArray packed(const QByteArray& plain, Packing packing) {
    if (packing == Packing::none) {
        return plain;
    }
    const int window = packing == Packing::zlib  ? MAX_WBITS
                       : packing == Packing::raw ? -MAX_WBITS
                                                 : MAX_WBITS + 16;
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, window, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray out(int(deflateBound(&stream, uLong(plain.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

class FakeServiceFormsTest : public ::testing::Test {
protected:
    FakeServiceFormsTest()
        : keys(fakes::RandomKeys::make())
        , server(keys.subscribeKey, keys.publishKey) {}

    Answer request(const QByteArray& method, const QString& pathAndQuery, const QByteArray& body = {},
                   const QByteArray& encoding = {}) {
        QNetworkRequest outgoing(QUrl(QStringLiteral("https://") + server.origin() + pathAndQuery));
        outgoing.setSslConfiguration(fakes::TlsIdentity::forThisRun().clientConfiguration());
        if (method == "POST") {
            outgoing.setHeader(QNetworkRequest::ContentTypeHeader,
                               QByteArrayLiteral("application/json; charset=UTF-8"));
        }
        if (!encoding.isEmpty()) {
            outgoing.setRawHeader("Content-Encoding", encoding);
        }
        QNetworkReply* reply = network.sendCustomRequest(outgoing, method, body);
        EXPECT_TRUE(waitUntil([reply] { return reply->isFinished(); }));
        Answer answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray text = reply->readAll();
        answer.body = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
        reply->deleteLater();
        return answer;
    }
    QString publishPath(const QString& channel) const {
        return QStringLiteral("/publish/%1/%2/0/%3/0?uuid=peer")
            .arg(keys.publishKey, keys.subscribeKey, channel);
    }
    QString subKeyPath(const QString& rest) const {
        return QStringLiteral("/sub-key/") + keys.subscribeKey + QStringLiteral("/channel/") + rest;
    }

    fakes::RandomKeys keys;
    FakeRealtimeServer server;
    QNetworkAccessManager network;
};

TEST_F(FakeServiceFormsTest, APostPublishIsTakenPlainOrCompressed) {
    struct Case {
        const char* name;
        Packing packing;
        QByteArray encoding;
        int status;
    };
    const Case cases[] = {
        {"plain", Packing::none, {}, 200},
        {"deflate, zlib form", Packing::zlib, "deflate", 200},
        {"deflate, bare stream", Packing::raw, "deflate", 200},
        {"gzip", Packing::gzip, "gzip", 200},
        {"said deflate, sent plain", Packing::none, "deflate", 400},
        {"an encoding the service does not know", Packing::zlib, "br", 400},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const QString channel = QStringLiteral("post-") + QString::number(int(&item - cases));
        const Json payload = {{"text", item.name}, {"n", 12345678901234567}};
        const Answer answer =
            request("POST", publishPath(channel),
                    packed(QByteArray::fromStdString(payload.dump()), item.packing), item.encoding);
        EXPECT_EQ(answer.status, item.status);
        const auto stored = server.published(channel);
        if (item.status != 200) {
            EXPECT_TRUE(stored.empty());
            continue;
        }
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].payload, payload);
        EXPECT_EQ(stored[0].publisher, QStringLiteral("peer"));
        ASSERT_TRUE(answer.body.is_array());
        EXPECT_EQ(answer.body[0], 1);
        EXPECT_EQ(answer.body[2], std::to_string(stored[0].timetoken));
    }
}

TEST_F(FakeServiceFormsTest, HistoryV2PagesOneChannel) {
    std::vector<qint64> tokens;
    for (int index = 0; index < 3; ++index) {
        tokens.push_back(
            server.seedHistory(QStringLiteral("v2ch"), Json{{"n", index}}, QStringLiteral("peer")));
    }
    const QString path = QStringLiteral("/v2/history") + subKeyPath(QStringLiteral("v2ch"));

    // The newest page, oldest first, with the time tokens of its ends as numbers.
    Answer answer = request("GET", path + QStringLiteral("?uuid=me&count=2&include_token=true"));
    ASSERT_EQ(answer.status, 200);
    ASSERT_TRUE(answer.body.is_array() && answer.body.size() == 3) << answer.body.dump();
    ASSERT_EQ(answer.body[0].size(), 2u);
    EXPECT_EQ(answer.body[0][0], (Json{{"message", {{"n", 1}}}, {"timetoken", tokens[1]}}));
    EXPECT_EQ(answer.body[0][1]["timetoken"], tokens[2]);
    EXPECT_EQ(answer.body[1], tokens[1]);
    EXPECT_EQ(answer.body[2], tokens[2]);

    // Further back from the page's oldest; the bare payloads without include_token.
    answer = request("GET", path + QStringLiteral("?uuid=me&count=2&start=") + QString::number(tokens[1]));
    EXPECT_EQ(answer.body, (Json::array({Json::array({Json{{"n", 0}}}), tokens[0], tokens[0]})));

    // From the oldest end, with the time tokens as texts.
    answer = request("GET", path + QStringLiteral("?uuid=me&count=1&reverse=true&include_token=true"
                                                  "&stringtoken=true&string_message_token=true"));
    EXPECT_EQ(answer.body[0][0]["timetoken"], std::to_string(tokens[0]));
    EXPECT_EQ(answer.body[1], std::to_string(tokens[0]));

    // The end bound is inclusive.
    answer = request("GET", path + QStringLiteral("?uuid=me&end=") + QString::number(tokens[2]));
    EXPECT_EQ(answer.body[0], Json::array({Json{{"n", 2}}}));

    answer = request("GET", QStringLiteral("/v2/history") + subKeyPath(QStringLiteral("empty")));
    EXPECT_EQ(answer.body, (Json::array({Json::array(), 0, 0})));
    answer = request("GET", QStringLiteral("/v2/history/sub-key/sub-c-other/channel/v2ch?uuid=me"));
    EXPECT_EQ(answer.status, 403);
}

TEST_F(FakeServiceFormsTest, APresenceHeartbeatIsAnsweredAndJoinsOnce) {
    const QString path = QStringLiteral("/v2/presence") + subKeyPath(QStringLiteral("room,hall/heartbeat"));
    for (int beat = 0; beat < 2; ++beat) {
        const Answer answer = request("GET", path + QStringLiteral("?uuid=peer&heartbeat=300&state=%7B%7D"));
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, (Json{{"status", 200}, {"message", "OK"}, {"service", "Presence"}}));
    }
    ASSERT_EQ(server.heartbeatCalls().size(), 2);
    EXPECT_EQ(server.heartbeatCalls()[0].channels,
              (QStringList{QStringLiteral("room"), QStringLiteral("hall")}));
    EXPECT_EQ(server.heartbeatCalls()[0].timeout, 300);
    const auto joins = server.published(QStringLiteral("room-pnpres"));
    ASSERT_EQ(joins.size(), 1u) << "a user already there does not join again";
    EXPECT_EQ(joins[0].payload["action"], "join");
    EXPECT_EQ(joins[0].payload["uuid"], "peer");
    EXPECT_EQ(joins[0].payload["occupancy"], 1);

    // Leaving ends the presence; without a user id the heartbeat is refused.
    request("GET", QStringLiteral("/v2/presence") + subKeyPath(QStringLiteral("room/leave?uuid=peer")));
    const auto events = server.published(QStringLiteral("room-pnpres"));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].payload["action"], "leave");
    EXPECT_EQ(request("GET", path).status, 400);
}

TEST_F(FakeServiceFormsTest, HistoryV3IncludesWhatIsAskedFor) {
    server.seedHistory(QStringLiteral("a b"), Json{{"n", 1}}, QStringLiteral("peer"));
    const QString path = QStringLiteral("/v3/history") + subKeyPath(QStringLiteral("a%20b"));
    struct Case {
        const char* name;
        QString query;
        const char* key;
        bool uuid;
        bool messageType;
    };
    const Case cases[] = {
        {"defaults", QStringLiteral("?uuid=me"), "a%20b", false, false},
        {"message type", QStringLiteral("?uuid=me&include_message_type=true"), "a%20b", false, true},
        {"all, names as they are",
         QStringLiteral("?uuid=me&include_uuid=true&include_message_type=true&encode_channels=false"), "a b",
         true, true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const Answer answer = request("GET", path + item.query);
        ASSERT_EQ(answer.status, 200);
        ASSERT_TRUE(answer.body["channels"].contains(item.key)) << answer.body.dump();
        const Json& entry = answer.body["channels"][item.key][0];
        EXPECT_EQ(entry["message"], (Json{{"n", 1}}));
        EXPECT_EQ(entry.contains("uuid"), item.uuid);
        if (item.uuid) {
            EXPECT_EQ(entry["uuid"], "peer");
        }
        ASSERT_EQ(entry.contains("message_type"), item.messageType);
        if (item.messageType) {
            EXPECT_TRUE(entry["message_type"].is_null()) << "a plain message";
        }
    }
}

} // namespace
