/*
 * Runs the message copy and the version check against a scripted server and compares the requests
 * and side effects with tables of expected results. The fixture registers the repository and a set
 * of callbacks as app-wide services before each test, and clears them afterwards. The callbacks
 * either encrypt with a cipher the test can reverse or append to lists, so log lines, dialogs and
 * marks can be counted after a call. The version order, download address and installer name checks
 * call their functions directly and need no fixture.
 */
#include "operations_fixture.h"

#include "app/service/files/network_tool.h"
#include "app/service/version_check.h"
#include "realtime/cryptor.h"

namespace {

using namespace operations_one;

// The record gets its own copy of the map, so two records built from the same JSON do not share
// it. The send state is set after construction and defaults to a successful send; rows that need
// another state pass it in.
app::ChatMessagePtr message(Json map, app::SendType state = app::SendType::sendSuccess)
{
    auto record = std::make_shared<app::ChatMessage>(17000000000000001, std::make_shared<Json>(std::move(map)),
                                                      QString(), QString(), 0);
    record->sendType.setValue(state);
    return record;
}

// The server copy of the message with its conversation's name and kind.
Json copyIn(const app::ChatMessagePtr& record, const char* channel, int chatType,
            std::optional<int> groupId = {})
{
    // Starts from the record's own network form and adds the keys expected in the copy. In the
    // table below chat_type is 1 for one-to-one, 2 for a group and 3 for a service account.
    // Without an id the group_id key is absent rather than null, which the comparison of whole
    // bodies would notice.
    Json body = record->toNetJson();
    body["chatChannelName"] = channel;
    body["chat_type"] = chatType;
    if (groupId) {
        body["group_id"] = *groupId;
    }
    return body;
}

// The copy and the version check over the real repository, the copy encrypted with the real-time
// service's own cipher so that the server side can read it back.
class CopyAndVersion : public OperationsTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, so the repository pointer registered next is taken after it
        // has run.
        OperationsTest::SetUp();
        app::setNetworkToolRepository(repository.get());
        // The callbacks capture this fixture, so they must not stay registered once the test
        // object is gone. The encrypting one uses the same cryptor member that the test later
        // decrypts with.
        app::setMessageCopyServices({[this](const Json& body) {
                                         return cryptor.encryptText(QString::fromStdString(body.dump()));
                                     },
                                     [](const QString& channel) -> std::optional<Json> {
                                         // Just one channel resolves to an id: chgp77 gives 77,
                                         // while chgp9 gives nothing and its copy is expected
                                         // without group_id.
                                         if (channel == QLatin1String("chgp77")) {
                                             return Json(77);
                                         }
                                         return std::nullopt;
                                     }});
        app::setVersionCheckServices({[] { return QStringLiteral("2.9.9.15"); },
                                      [this](const QString& line) { versionLog.append(line); },
                                      [this](const Json& version) { dialogs.append(version); },
                                      [this](const QString& server) { marked.append(server); }});
    }
    void TearDown() override
    {
        // Everything registered in SetUp is withdrawn before the base class tears down, because
        // the services hold a raw repository pointer and callbacks into this object.
        app::setNetworkToolRepository(nullptr);
        app::setMessageCopyServices({});
        app::setVersionCheckServices({});
        OperationsTest::TearDown();
    }

    realtime::LegacyCryptor cryptor{QByteArrayLiteral("copy-test-cipher-key")};
    QStringList versionLog;
    QList<Json> dialogs;
    QStringList marked;
};

TEST_F(CopyAndVersion, SentMessagesAreCopiedEncryptedWithTheirConversationKind)
{
    struct Case {
        const char* name;
        app::ChatMessagePtr message;
        QString channel;
        std::optional<Json> saved; // the decrypted body, none when nothing is sent
    };
    const Json text{{"mType", "text"}, {"text", "hi"}};
    // These two records are kept in variables because a row needs the same record twice: once as
    // the message to send and once to compute the expected body.
    const auto chat = message(text);
    const auto control = message(Json{{"mType", "extension"}, {"text", "deleteFriend"}});
    // Both the send state and the command decide whether a copy goes out. An extension message is
    // not dropped as such: deleteFriend is copied, while single_login and appScanFinish are not. A
    // plain text is copied only in the successful state, not while sending or after a failure.
    const Case cases[] = {
        {"one-to-one", chat, "ch1_2", copyIn(chat, "ch1_2", 1)},
        {"service account without a group id", chat, "chsn5", copyIn(chat, "chsn5", 3)},
        {"group with its id", chat, "chgp77", copyIn(chat, "chgp77", 2, 77)},
        {"group not in the contact store", chat, "chgp9", copyIn(chat, "chgp9", 2)},
        {"another control command is kept", control, "ch1", copyIn(control, "ch1", 1)},
        {"sign-in command", message(Json{{"mType", "extension"}, {"text", "single_login"}}), "ch1", std::nullopt},
        {"QR hand-over", message(Json{{"mType", "extension"}, {"text", "appScanFinish"}}), "ch1", std::nullopt},
        {"still sending", message(text, app::SendType::sending), "ch1", std::nullopt},
        {"failed", message(text, app::SendType::sendFailed), "ch1", std::nullopt},
    };
    for (const Case& c : cases) {
        // Requests pile up across rows, so without this the count of exactly one below would fail
        // from the second row on.
        server.clearRequests();
        run(app::NetworkTool::asyncMessageSave(c.message, c.channel));
        if (!c.saved) {
            EXPECT_TRUE(server.requests().isEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(server.requests().size(), 1) << c.name;
        EXPECT_EQ(server.requests().first().path, QStringLiteral("manage/chatfile/save/message")) << c.name;
        const Json sent = server.requests().first().json();
        // The outer body may hold nothing but the encrypted text; a second key would mean that
        // part of the message travels beside it unencrypted.
        ASSERT_EQ(sent.size(), 1u) << c.name;
        const std::optional<QString> plain = cryptor.decryptText(QString::fromStdString(sent["text"].get<std::string>()));
        ASSERT_TRUE(plain) << c.name;
        EXPECT_EQ(Json::parse(plain->toStdString()), *c.saved) << c.name;
    }

    // A failed copy is swallowed: no failure, no retry.
    server.clearRequests();
    server.on("manage/chatfile/save/message", ApiAnswer::http(500));
    run(app::NetworkTool::asyncMessageSave(message(text), QStringLiteral("ch1")));
    EXPECT_EQ(server.requests().size(), 1);

    // Without the messaging core's cipher nothing is sent in the clear.
    app::setMessageCopyServices({});
    server.clearRequests();
    run(app::NetworkTool::asyncMessageSave(message(text), QStringLiteral("ch1")));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(CopyAndVersion, ANewerVersionIsAnnouncedOnlyFromASuccessfulReply)
{
    // The key app_version occurs twice: the outer one holds the record and the inner one the
    // version string. The row with no version record leaves out the outer key.
    const auto version = [](const char* text, const char* url) {
        return Json{{"app_version", Json{{"app_version", text}, {"download_url", url}, {"is_must_update", "1"}}}};
    };
    struct Case {
        const char* name;
        ApiAnswer answer;
        int logLines;
        bool dialog;
        bool marked;
    };
    const Case cases[] = {
        {"newer", ApiAnswer::success(version("2.9.10", "https://dl.example/r.exe")), 2, true, true},
        {"same", ApiAnswer::success(version("2.9.9.15", "https://dl.example/r.exe")), 1, false, false},
        {"older", ApiAnswer::success(version("2.9.9", "https://dl.example/r.exe")), 1, false, false},
        {"newer over plain http", ApiAnswer::success(version("3.0", "http://dl.example/r.exe")), 3, false, true},
        {"refused", ApiAnswer::failure(90001, "no"), 0, false, false},
        {"no data", ApiAnswer::success(), 0, false, false},
        {"no version record", ApiAnswer::success(Json{{"other", 1}}), 1, false, false},
        {"broken connection", ApiAnswer::drop(), 0, false, false},
    };
    for (const Case& c : cases) {
        versionLog.clear();
        dialogs.clear();
        marked.clear();
        server.clearRequests();
        server.on("manage/config/app/version", c.answer);
        run(app::NetworkTool::getAppVersionInfo());
        ASSERT_FALSE(server.requests().isEmpty()) << c.name; // a broken connection may be tried again
        // Compared as raw bytes, so the order of the keys and the number types are fixed as well.
        EXPECT_EQ(server.requests().first().body, QByteArray(R"({"app_env":1,"device_type":4})")) << c.name;
        EXPECT_EQ(versionLog.size(), c.logLines) << c.name;
        EXPECT_EQ(dialogs.size(), c.dialog ? 1 : 0) << c.name;
        EXPECT_EQ(marked.size(), c.marked ? 1 : 0) << c.name;
    }
    server.on("manage/config/app/version", ApiAnswer::success(version("2.9.10", "https://dl.example/r.exe")));
    versionLog.clear();
    run(app::NetworkTool::getAppVersionInfo());
    // Fatal on purpose, since first() and last() below need a list that is not empty.
    ASSERT_EQ(versionLog.size(), 2);
    EXPECT_TRUE(versionLog.first().startsWith(QStringLiteral("Obtain the interface version information  {")));
    EXPECT_TRUE(versionLog.first().endsWith(QStringLiteral(" \n Local version number: 2.9.9.15  ")));
    EXPECT_EQ(versionLog.last(), QStringLiteral("Enter the version upgrade pop-up window."));
}

TEST(VersionOrder, PartByPartAsNumbers)
{
    struct Case {
        const char* server;
        const char* local;
        bool newer;
    };
    // The first differing part decides: 2.10 wins on 10 over 9 and 1.99 loses on 1 against 2.
    // Equal leading parts with fewer of them, as in 2.9.9, do not count as newer, and neither does
    // an empty text or one with a part that is no number.
    const Case cases[] = {
        {"2.9.10", "2.9.9.15", true}, {"2.10", "2.9.9.15", true},  {"2.9.9.16", "2.9.9.15", true},
        {"2.9.9", "2.9.9.15", false}, {"2.9.9.15", "2.9.9.15", false}, {"1.99", "2.9.9.15", false},
        {"2.9.x", "2.9.9.15", false}, {"", "2.9.9.15", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::isNewerVersion(QString::fromLatin1(c.server), QString::fromLatin1(c.local)), c.newer)
            << c.server << " vs " << c.local;
    }
    EXPECT_TRUE(app::isAcceptableDownloadUrl(QStringLiteral("https://dl.example/release.exe")));
    // The last entry has the right scheme but no host, so checking the scheme alone would not be
    // enough.
    for (const char* refused : {"http://dl.example/r.exe", "file:///tmp/r.exe", "ftp://dl.example/r", "", "https://"}) {
        EXPECT_FALSE(app::isAcceptableDownloadUrl(QString::fromLatin1(refused))) << refused;
    }
    // The hour is written on a twelve-hour clock with two digits: 15 becomes 03, and midnight in
    // the next check becomes 12 rather than 00.
    EXPECT_EQ(app::installerFileName(QDateTime(QDate(2025, 3, 3), QTime(15, 4, 5))),
              QStringLiteral("release-2025-03-03-03-04-05.exe"));
    EXPECT_EQ(app::installerFileName(QDateTime(QDate(2025, 3, 3), QTime(0, 4, 5))),
              QStringLiteral("release-2025-03-03-12-04-05.exe"));
}

} // namespace
