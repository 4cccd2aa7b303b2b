/*
 * Runs the development server against the app's real HTTP client, repository and real-time client,
 * and checks its seeded answers. The fixture's tests share one server process, started once, whose
 * deployment file gives addresses and keys; the account that asks is chosen by setting the token
 * before a call. That process keeps its changes between tests, so tests that change something use
 * an account or room of their own, undo the change or measure differences. The QR sign-in tests
 * install the seeded world in a fake server with a clock they move, and the call tests start
 * servers of their own.
 */
#include "app/calls/call_signals.h"
#include "app/core/deployment_settings.h"
#include "app/core/im_event_bus.h"
#include "app/service/http/api_client_provider.h"
#include "app/service/http/app_exception.h"
#include "app/service/http/check_net_work.h"
#include "app/service/http/repository_impl.h"
#include "app/service/http/response_cache.h"
#include "app/service/login_model.h"
#include "app/service/preferences_store.h"
#include "app/service/server_lines.h"
#include "app/service/user_data.h"
#include "realtime/client.h"
#include "realtime/keyset.h"
#include "rtc/loopback/loopback_rtc_engine.h"
#include "tests/dev_server/program_runs.h"
#include "tests/fakes/fake_api_server.h"
#include "tests/http/http_fixture.h"
#include "tests/support/test_support.h"
#include "tools/dev_server/dev_world.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace {

using Json = nlohmann::ordered_json;
using http_tests::run;

// The token belongs to account 10001. The other accounts follow the same pattern, dev-token- and
// the user id, and the tests write those out.
const QString kSeededToken = QStringLiteral("dev-token-10001");

// The token is taken by value because a coroutine keeps its own copy of such a parameter. The
// repository is held by reference and has to outlive the task, which it does as the callers run
// the task to its end at once. A refused token leaves the function as an exception from co_await.
QCoro::Task<app::LoginModel> autoLogin(const app::RepositoryImpl& repository, QString token)
{
    app::RepositoryImpl::Call request{QStringLiteral("usercenter/user/auto_login")};
    request.body["token"] = token.toStdString();
    const app::ApiResponse reply = co_await repository.call(std::move(request));
    co_return app::LoginModel::fromJson(app::RepositoryImpl::dataMap(reply));
}

// The app's real client and repository, with its response cache in a temporary SQLite file.
struct Client {
    // Each part is handed to the next: the cache asks for the database, the client holds a plain
    // pointer to the cache, and the repository refers to the client. Several callbacks capture
    // this, so the object must stay where it was built. An empty tls leaves the client with the
    // process's default TLS settings.
    Client(const QString& baseUrl, std::optional<QSslConfiguration> tls)
    {
        EXPECT_TRUE(cacheFolder.isValid());
        // The folder is new and empty, so the create flag is needed; opening for reading and
        // writing alone would fail on the missing file.
        database = std::make_unique<SQLite::Database>(cacheFolder.filePath(QStringLiteral("user.db")).toStdString(),
                                                      SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        cache = std::make_unique<app::CacheRequestManager>(
            app::CacheRequestDataBaseManager([this] { return database.get(); }, [] { return QStringLiteral("10001"); }),
            [] { return app::NetworkStatus::connected; }, [](const QString&) {});
        cache->initCacheRequestManager();
        app::ApiClientOptions options;
        options.baseUrl = baseUrl;
        options.sslConfiguration = std::move(tls);
        // Without retries, a failing call is reported after its first attempt.
        options.retries = 0;
        options.cache = cache.get();
        // The callback reads the field when it is called, so a test changes the calling account
        // simply by assigning token before its next request.
        options.token = [this] { return token; };
        options.country = [] { return QStringLiteral("US"); };
        options.log.appLog = [](const QString&) {};
        options.log.debug = [](const QString&) {};
        options.log.error = [](const QString&) {};
        client = std::make_unique<app::ApiClientProvider>(options);
        // The session names user 10001 whatever the token says. Tests that sign in as another
        // account still get that account's answers, because the server goes by the token.
        repository = std::make_unique<app::RepositoryImpl>(
            *client, [this] { return app::HttpSession{[this] { return token; }, [] { return QStringLiteral("10001"); }}; },
            [](const QString&) {});
    }

    // Members are destroyed from the last to the first, so the repository goes before the client,
    // the client before the cache, the cache before the database, and the folder with the file
    // last. Changing the order of declaration would leave a part pointing to one already gone.
    QTemporaryDir cacheFolder;
    std::unique_ptr<SQLite::Database> database;
    std::unique_ptr<app::CacheRequestManager> cache;
    std::unique_ptr<app::ApiClientProvider> client;
    std::unique_ptr<app::RepositoryImpl> repository;
    QString token;
};

// The development server program on ports of its own, and the app's real client configured through the
// deployment file the server writes, trusting its certificate the way the client does.
class DevServerTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The server has to be started first, as it
    // writes the deployment file that load reads; the certificate to trust is named in those
    // settings. If the profile is not valid, the function ends early and server stays null.
    static void SetUpTestSuite()
    {
        profile = new program_runs::Profile;
        ASSERT_TRUE(profile->isValid());
        server = new program_runs::DevServerProcess(*profile);
        const QString deployment = profile->path(QStringLiteral("server/deployment.json"));
        ASSERT_TRUE(server->start(deployment)) << server->errors().toStdString();
        apiLine = server->apiLine();
        settings = app::DeploymentSettings::load(deployment, {});
        // The certificate joins the authorities of the whole process. That is why the fixture's
        // client and the plain network managers in these tests reach the server without a TLS
        // configuration of their own.
        ASSERT_TRUE(app::DeploymentSettings::trustCertificateFile(settings.trustedCertificateFile));
    }

    static void TearDownTestSuite()
    {
        // The server goes first because it was started on the profile's folder. Deleting a pointer
        // that is still null after a failed start-up does nothing.
        delete server;
        delete profile;
    }

    static inline program_runs::Profile* profile = nullptr;
    static inline program_runs::DevServerProcess* server = nullptr;
    static inline QString apiLine;
    // It is filled before the first fixture object exists, which the client's initialiser below
    // relies on when it builds its address from apiHost.
    static inline app::DeploymentSettings settings;

    // No TLS configuration of its own: the client relies on the process's trusted authorities.
    Client client{QStringLiteral("https://") + settings.apiHost + QStringLiteral("/api/"), std::nullopt};
    // Both members are short ways into client and must be declared after it, since they are
    // initialised from it. token is a reference, not a copy: assigning to it changes the caller
    // for the requests that follow.
    app::RepositoryImpl* repository = client.repository.get();
    QString& token = client.token;
};

TEST_F(DevServerTest, WritesDeploymentForLoopbackOnly)
{
    EXPECT_TRUE(settings.apiHost.startsWith(QLatin1String("127.0.0.1:"))) << settings.apiHost.toStdString();
    EXPECT_TRUE(settings.realtimeOrigin.startsWith(QLatin1String("127.0.0.1:")));
    // The two services share the loopback address, so different strings mean different ports.
    EXPECT_NE(settings.apiHost, settings.realtimeOrigin);
    EXPECT_FALSE(settings.realtimeSubscribeKey.isEmpty());
    EXPECT_FALSE(settings.realtimePublishKey.isEmpty());
    EXPECT_FALSE(settings.realtimeCipherKey.isEmpty());
    EXPECT_EQ(apiLine, QStringLiteral("api https://") + settings.apiHost + QStringLiteral("/api/"));
    EXPECT_FALSE(settings.callSignalPublisher.isEmpty());
    // The server names a call-signal publisher of its own and must not fall back on the one built
    // into the app.
    EXPECT_NE(settings.callSignalPublisher, app::DeploymentSettings::builtIn().callSignalPublisher);
    EXPECT_EQ(QUrl(settings.mediaServer).host(), QStringLiteral("127.0.0.1")) << "calls reach no outside host";
    // The engines accept the RTC app id, so a call started against the server gets as far as joining.
    rtc::LoopbackHub hub;
    // The hub is made before the engine that refers to it and so outlives it. An answer of 0 from
    // initialize is the success that the test expects.
    rtc::LoopbackRtcEngine engine(hub);
    rtc::RtcEngineContext context;
    context.appId = settings.rtcAppId;
    EXPECT_EQ(testing_support::await(engine.initialize(context)), 0) << settings.rtcAppId.toStdString();
}

TEST_F(DevServerTest, AutoLoginAnswersTheSeededAccountAndRefusesOtherTokens)
{
    const app::LoginModel record = run(autoLogin(*repository, kSeededToken));
    EXPECT_EQ(record.userId, 10001);
    EXPECT_EQ(record.nickName, QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(record.channelName, QStringLiteral("dev_user_10001"));
    EXPECT_EQ(record.token, kSeededToken);
    EXPECT_NE(record.retpwd, QStringLiteral("2")) << "no forced password reset";
    ASSERT_TRUE(record.avatar);
    EXPECT_TRUE(record.avatar->startsWith(QStringLiteral("https://") + settings.apiHost));

    // The three wrong tokens are an empty one, one cut short by its last digit and one in
    // capitals. A token must therefore match whole and in its exact letter case.
    for (const QString& wrong : {QString(), QStringLiteral("dev-token-1000"), QStringLiteral("DEV-TOKEN-10001")}) {
        SCOPED_TRACE(wrong.toStdString());
        EXPECT_THROW(run(autoLogin(*repository, wrong)), app::BaseException);
    }
}

TEST_F(DevServerTest, ListsAnswerForTheCallerOfTheToken)
{
    // The token has to be set first; the user id in the call alone does not say who is asking.
    token = kSeededToken;
    const app::FriendsModel friends = run(repository->getFriendList(QStringLiteral("10001"), 0, 20));
    ASSERT_TRUE(friends.list);
    // The seed's two friends, then the contacts page's five.
    ASSERT_EQ(friends.list->size(), 7u);
    EXPECT_EQ(friends.list->at(0).nickName, QStringLiteral("Grace Hopper"));
    EXPECT_EQ(friends.list->at(1).nickName, QStringLiteral("Alan Turing"));
    EXPECT_EQ(friends.list->at(0).chatChannelName, QStringLiteral("chdev_10001_10002"));
    EXPECT_EQ(friends.list->at(6).friendRemark, QStringLiteral("Spanning Tree"));

    const app::FriendsApplyModel pending = run(repository->getNewFriendsNum(QStringLiteral("10001"), {}));
    EXPECT_EQ(pending.count, 2);

    const app::GroupsModel groups = run(repository->getAlreadyAddGroups(QStringLiteral("10001"), 0, std::nullopt));
    ASSERT_TRUE(groups.list);
    ASSERT_EQ(groups.list->size(), 3u);
    // The group list gives the number of members as stored with their records: 8 for the first
    // group, 8 + 6 = 14 for the second and 5 + 110 = 115 for the third.
    EXPECT_EQ(groups.list->at(0).memberCount, 8);
    // The second lists six member records without accounts after its eight seeded members.
    EXPECT_EQ(groups.list->at(1).memberCount, 14);
    EXPECT_EQ(groups.list->at(1).isAllowInvite, 1);
    // The third, the large one, 110 of them after its five.
    EXPECT_EQ(groups.list->at(2).memberCount, 115);

    // Another account's token sees that account's world.
    token = QStringLiteral("dev-token-10004");
    const app::FriendsModel none = run(repository->getFriendList(QStringLiteral("10004"), 0, 20));
    // An account without friends may answer with no list or with an empty one; both count as none.
    EXPECT_TRUE(!none.list || none.list->empty());
}

TEST_F(DevServerTest, TheSeededHistoryGivesUnreadCountsAndLatestMessagesToItsMembers)
{
    // The exact numbers below hold only while no earlier test of the suite has saved a message in
    // these conversations, since the server process is shared. A change to the seed has to be
    // carried into them.
    token = kSeededToken;
    // The third channel belongs to the accounts 10002 and 10003. It is asked for on purpose and
    // must not turn up among the counts.
    const Json asked{{"user_id", 10001},
                     {"chat_channel_name", Json::array({"chdev_10001_10002", "chgpdev501", "chdev_10002_10003"})},
                     {"self_channel_name", "dev_user_10001"}};
    const app::ApiResponse unread = run(repository->getUnReadCount(asked, nullptr));
    ASSERT_TRUE(unread.isSuccess());
    std::map<std::string, qint64> counts;
    for (const Json& entry : unread.data["list"]) {
        counts[entry["chat_channel_name"].get<std::string>()] = entry["unread"].get<qint64>();
        EXPECT_FALSE(entry.contains("latest_message"));
    }
    // The seed holds 17 texts and notices of the pair (12 of them Grace's) and 7 of the group (one of them
    // Ada's), the media messages 19 more of the pair (13 Grace's) and 3 notifications and a picture of the
    // group, and the pinned and quoted messages a picture of Grace's and two replies of Ada's in the pair and
    // three mentions of the group, the money messages five transfers and top-ups of Grace's and two of Ada's,
    // the newer bodies' replies, burn frame and finance cards 17 more of the pair (12 Grace's), and the newer
    // page's four messages of the group (its three pins among them); the older months 11 more of the pair (6
    // Grace's) and 4 of the group (one of them Ada's); and Grace's two club requests to Ada (a top-up and a
    // withdraw).
    EXPECT_EQ(counts, (std::map<std::string, qint64>{{"chdev_10001_10002", 51}, {"chgpdev501", 20}}))
        << "the caller's own message is not unread, and another pair's conversation is not his";

    const app::ApiResponse latest = run(repository->latestOneMessageCurt(asked, nullptr));
    ASSERT_TRUE(latest.isSuccess());
    ASSERT_EQ(latest.data["list"].size(), 2u);
    const Json& messages = latest.data["list"][0]["latest_message"];
    // The latest messages are those of both sides, so the number is larger than the unread count:
    // 17 + 19 + 3 + 7 + 17 + 11 + 2 = 76.
    ASSERT_EQ(messages.size(), 76u);
    // The tokens are compared as text, which agrees with their order as numbers only while they
    // have the same number of digits.
    EXPECT_LT(messages.front()["time_token"].get<std::string>(), messages.back()["time_token"].get<std::string>())
        << "oldest first, the newest last";
    EXPECT_EQ(messages.back()["text"], "That picture is the front card.");
    EXPECT_TRUE(latest.data["self_list"].is_array());
}

TEST_F(DevServerTest, PasswordLoginAnswersSeededAccountsByNameOrPhone)
{
    // A case signs in either by account name or by area and phone, and leaves the fields of the
    // other way empty.
    struct Case {
        const char* name;
        QString area;
        QString phone;
        QString password;
        QString account;
        qint64 userId; // 0: refused
    };
    const Case cases[] = {
        {"account name", {}, {}, QStringLiteral("dev-password-ada"), QStringLiteral("ada"), 10001},
        {"area and phone", QStringLiteral("1"), QStringLiteral("2025550102"), QStringLiteral("dev-password-grace"), {},
         10002},
        {"wrong password", {}, {}, QStringLiteral("dev-password-grace"), QStringLiteral("ada"), 0},
        {"unknown account", {}, {}, QStringLiteral("dev-password-ada"), QStringLiteral("nobody"), 0},
        {"phone with the wrong area", QStringLiteral("44"), QStringLiteral("2025550102"),
         QStringLiteral("dev-password-grace"), {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.userId == 0) {
            EXPECT_THROW(run(repository->login(c.area, c.phone, c.password, c.account)), app::BaseException);
            // A refused login gives no record, so the checks below apply to accepted ones only.
            continue;
        }
        const app::LoginModel record = run(repository->login(c.area, c.phone, c.password, c.account));
        EXPECT_EQ(record.userId, c.userId);
        // The token is derived from the account: user 10002 gets dev-token-10002, the same text
        // that the other tests set by hand.
        EXPECT_EQ(record.token, QStringLiteral("dev-token-%1").arg(c.userId));
        EXPECT_EQ(record.openVoice, QStringLiteral("2")) << "the reply's own key";
        EXPECT_EQ(record.resinfo, 1);
        EXPECT_EQ(record.screenTime, 0);
        // The seeded password must not come back with the login record.
        EXPECT_FALSE(record.toJson().contains("password"));
    }
}

TEST_F(DevServerTest, ListsTheBuiltInLanguagesWithTheSettingsCasesAndServesTheAgreements)
{
    const app::ApiResponse reply = run(repository->getSupportLanguages(QStringLiteral("en_US")));
    const Json& list = app::RepositoryImpl::dataMap(reply)["language_list"];
    ASSERT_EQ(list.size(), 6u);
    // The keys go into a vector and not a set, because order counts here and en_US appears twice.
    std::vector<std::string> keys;
    for (const Json& entry : list) {
        keys.push_back(entry.value("languageKey", ""));
    }
    // The four built-in tables, Korean without one, and English once more without its codes.
    EXPECT_EQ(keys, (std::vector<std::string>{"en_US", "zh_TW", "ru_RU", "vi_VN", "ko_KR", "en_US"}));
    EXPECT_EQ(list[1].value("languageLabel", ""), "Traditional Chinese");
    EXPECT_FALSE(list[5].contains("languageCode"));
    EXPECT_FALSE(list[5].contains("countryCode"));

    const QString address = devserver::agreementAddress(settings.apiHost);
    QNetworkAccessManager manager;
    // A plain network manager fetches the page outside the repository and relies on the
    // certificate trusted for the whole process in SetUpTestSuite. The answer is a pair of HTTP
    // status and body.
    const auto fetch = [&](const QString& name) {
        QNetworkReply* answer = manager.get(QNetworkRequest(QUrl(address + QLatin1Char('/') + name)));
        EXPECT_TRUE(testing_support::waitUntil([answer] { return answer->isFinished(); }));
        const auto result = std::make_pair(answer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                                           answer->readAll());
        // The caller owns a reply from QNetworkAccessManager. The body has been read by now, so
        // the reply can go once control is back in the event loop.
        answer->deleteLater();
        return result;
    };
    const auto [status, page] = fetch(QStringLiteral("privacy_en.html"));
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(page.contains("Privacy Policy"));
    EXPECT_EQ(fetch(QStringLiteral("user_ru.html")).first, 200);
    // There are no agreements under the German name, and a path that climbs out of the folder
    // finds nothing either; both get a plain 404.
    EXPECT_EQ(fetch(QStringLiteral("user_de.html")).first, 404);
    EXPECT_EQ(fetch(QStringLiteral("../../etc/passwd")).first, 404);
}

TEST_F(DevServerTest, ServesAvatarPictures)
{
    QNetworkAccessManager manager;
    const auto fetch = [&](const QString& path) {
        QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(QStringLiteral("https://") + settings.apiHost + path)));
        EXPECT_TRUE(testing_support::waitUntil([reply] { return reply->isFinished(); }));
        const auto result = std::make_pair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                                           reply->readAll());
        reply->deleteLater();
        return result;
    };
    const auto [status, body] = fetch(QStringLiteral("/dev/avatar/10002.svg"));
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(body.contains("<svg")) << body.toStdString();
    // The picture shows the initials of the account named in the path: 10002 is Grace Hopper, so
    // GH. The angle brackets make sure that they are the whole text of an element.
    EXPECT_TRUE(body.contains(">GH<"));
    EXPECT_EQ(fetch(QStringLiteral("/dev/avatar/99999.svg")).first, 404);
}

// A trusted-certificate setting that names no readable certificate adds no authority.
TEST(TrustedCertificateSettingTest, RefusesFilesWithoutACertificate)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile notPem(folder.filePath(QStringLiteral("not.pem")));
    ASSERT_TRUE(notPem.open(QIODevice::WriteOnly));
    // The markers are those of a real PEM file but the content between them is not a certificate,
    // so looking for the markers is not enough.
    notPem.write("-----BEGIN CERTIFICATE-----\nnot base64 at all\n-----END CERTIFICATE-----\n");
    notPem.close();
    // The number of authorities is taken before the attempts because the configuration belongs to
    // the whole process and may already hold a certificate trusted by another suite.
    const auto authorities = QSslConfiguration::defaultConfiguration().caCertificates().size();
    // The four names stand for a missing file, a broken one, a folder and a wildcard. The pattern
    // would match not.pem, but it has to be taken as a file name and refused.
    for (const QString& file : {folder.filePath(QStringLiteral("missing.pem")), notPem.fileName(), folder.path(),
                                folder.filePath(QStringLiteral("*.pem"))}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_FALSE(app::DeploymentSettings::trustCertificateFile(file));
    }
    EXPECT_EQ(QSslConfiguration::defaultConfiguration().caCertificates().size(), authorities);
}

// The QR sign-in of the desktop: nothing is decided until a seeded account's client confirms the temporary
// login (or the delay of the automatic approval passes); the poll then answers that account's token once.
TEST(DevScanLoginTest, PollAnswersTheApprovingAccountOnce)
{
    const devserver::DevWorld world =
        devserver::DevWorld::fromFile(testing_support::sourceDir() + QStringLiteral("/tools/dev_server/seed.json"));
    // The server's clock reads this variable through the callback below, so adding to it lets time
    // pass at once, without waiting.
    qint64 now = 1'000'000;
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "automatic approval" : "confirmed by a client");
        fakes::FakeApiServer server;
        devserver::DevWorld::ScanLoginOptions options;
        // A delay of 0 switches the automatic approval off; it does not mean approval at once. In
        // that round the phone has to confirm.
        options.autoApproveAfter = automatic ? std::chrono::milliseconds(5000) : std::chrono::milliseconds(0);
        options.nowMs = [&now] { return now; };
        world.install(server, {}, options);
        // The fake server gives each client its TLS configuration directly, unlike the fixture,
        // whose client uses the process's trusted authorities.
        Client desktop(server.baseUrl(), server.clientConfiguration());
        Client phone(server.baseUrl(), server.clientConfiguration());

        const Json temporary = run(desktop.repository->getPCTemplateChannelAndUUID(0));
        const QString channel = QString::fromStdString(temporary.value("channel", std::string()));
        const QString uuid = QString::fromStdString(temporary.value("uuid", std::string()));
        ASSERT_FALSE(channel.isEmpty());
        ASSERT_FALSE(uuid.isEmpty());
        EXPECT_FALSE(run(desktop.repository->rollPolingPcLoginState(channel))) << "nothing decided yet";

        qint64 expectedUser = 10001;
        if (automatic) {
            // Exactly 5000 ms after the code was issued is already late enough, and the account
            // approving by itself is 10001.
            now += 5000;
        } else {
            // The phone signs in as Grace, so a result of 10002 shows that the approving account
            // is taken from the phone's token and not from the default.
            phone.token = QStringLiteral("dev-token-10002");
            const QString phoneUuid = QStringLiteral("d3f1a001-0000-4000-8000-000000010002");
            // The two refused attempts come before the right one and must leave the code
            // undecided. The first sends the uuid that came with the code, the second a channel
            // that was never issued.
            EXPECT_THROW(run(phone.repository->appAuthorPCLogin(channel, uuid, QStringLiteral("1"))),
                         app::BaseException)
                << "the phone names itself, not the code's uuid";
            EXPECT_THROW(run(phone.repository->appAuthorPCLogin(QStringLiteral("dev_pc_login_none"), phoneUuid,
                                                                QStringLiteral("1"))),
                         app::BaseException)
                << "an unknown code settles nothing";
            (void)run(phone.repository->appAuthorPCLogin(channel, phoneUuid, QStringLiteral("1")));
            expectedUser = 10002;
        }
        // An empty optional means that the code is still undecided, a value carries the account.
        // Reading the answer uses it up, so the poll at the end of the round finds nothing again.
        const std::optional<Json> decided = run(desktop.repository->rollPolingPcLoginState(channel));
        ASSERT_TRUE(decided);
        EXPECT_EQ(decided->value("userId", qint64(0)), expectedUser);
        EXPECT_EQ(decided->value("token", std::string()), "dev-token-" + std::to_string(expectedUser));
        EXPECT_FALSE(run(desktop.repository->rollPolingPcLoginState(channel))) << "used up";
    }
}

// The automatic approval of a QR sign-in first scans (once), and approves only the given time later.
TEST(DevScanLoginTest, TheAutomaticApprovalScansFirstAndApprovesLater) {
    const devserver::DevWorld world =
        devserver::DevWorld::fromFile(testing_support::sourceDir() + QStringLiteral("/tools/dev_server/seed.json"));
    qint64 now = 1'000'000;
    fakes::FakeApiServer server;
    std::vector<std::pair<QString, qint64>> scans;
    devserver::DevWorld::ScanLoginOptions options;
    options.autoApproveAfter = std::chrono::milliseconds(5000);
    // The two delays follow each other: the scan comes 5000 ms after the code was issued and the
    // approval 3000 ms after the scan, that is at 8000 ms.
    options.approveAfterScan = std::chrono::milliseconds(3000);
    options.nowMs = [&now] { return now; };
    options.scanned = [&scans](const QString& channel, qint64 approver) { scans.emplace_back(channel, approver); };
    world.install(server, {}, options);

    Client desktop(server.baseUrl(), server.clientConfiguration());
    const Json temporary = run(desktop.repository->getPCTemplateChannelAndUUID(0));
    const QString channel = QString::fromStdString(temporary.value("channel", std::string()));
    ASSERT_FALSE(channel.isEmpty());

    struct Poll {
        qint64 at;
        std::size_t scans;
        bool decided;
    };
    // The polls stand just before and exactly on each limit: 4999 nothing, 5000 scanned, 7999
    // scanned but undecided, 8000 decided. The scan count stays at 1 through the last three, so a
    // repeated poll does not scan again.
    const Poll polls[] = {{4999, 0, false}, {5000, 1, false}, {7999, 1, false}, {8000, 1, true}};
    for (const Poll& poll : polls) {
        SCOPED_TRACE(poll.at);
        // The clock is set from the moment the code was issued, not moved on from the poll before:
        // 4999 gives 1,004,999 and 8000 gives 1,008,000.
        now = 1'000'000 + poll.at;
        const std::optional<Json> decided = run(desktop.repository->rollPolingPcLoginState(channel));
        EXPECT_EQ(decided.has_value(), poll.decided);
        EXPECT_EQ(scans.size(), poll.scans);
        if (decided) {
            EXPECT_EQ(decided->value("userId", qint64(0)), 10001);
        }
    }
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_EQ(scans.front(), std::make_pair(channel, qint64(10001)));
}

// The profile helper stores the login through the app's own preferences: the token reads back, but the
// file never holds it in the clear.
TEST(DevProfileTest, SignsTheProfileInWithASealedToken)
{
    program_runs::Profile profile;
    ASSERT_TRUE(profile.isValid());
    // signIn answers with the text of what went wrong, so an empty string means that the login was
    // stored.
    const QString errors = program_runs::signIn(profile);
    ASSERT_TRUE(errors.isEmpty()) << errors.toStdString();

    const QString file = profile.path(QStringLiteral("data/Murvel/preferences.json"));
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray content = raw.readAll();
    EXPECT_FALSE(content.contains(kSeededToken.toUtf8()));
    // The nickname is expected in plain text. Finding it shows that the login really was written
    // to the file, so the missing token above is not just the result of an empty file.
    EXPECT_TRUE(content.contains("Ada Lovelace"));

    // A new store loads the file from disk, so the token must be recoverable from what was written
    // and not from values still held in memory.
    app::PreferencesStore store;
    ASSERT_TRUE(store.load(file));
    app::UserData user(&store);
    EXPECT_EQ(user.token(), kSeededToken);
    EXPECT_EQ(user.userId(), QStringLiteral("10001"));
    EXPECT_EQ(user.userChannel(), QStringLiteral("dev_user_10001"));
}

// The server is told of reads as the client tells it, through the copy of a read receipt: the reader's unread
// count of that conversation falls and the messages up to the receipt come back read; the other side's count
// stays. Grace reads here, so the seeded account's own count stays as the other tests find it.
TEST_F(DevServerTest, AReadReceiptsCopyLowersTheReadersUnreadCount)
{
    const QString grace = QStringLiteral("dev-token-10002");
    const Json asked{{"user_id", 10002}, {"chat_channel_name", Json::array({"chdev_10001_10002"})}};
    // The function also switches the token to the caller it asks for. Code that follows has to set
    // token again before asking as someone else. The user id in asked stays 10002, also when Ada
    // asks, as the server goes by the token.
    const auto unreadOf = [&](const QString& caller) {
        token = caller;
        const app::ApiResponse reply = run(repository->getUnReadCount(asked, nullptr));
        EXPECT_TRUE(reply.isSuccess());
        return reply.data["list"][0]["unread"].get<qint64>();
    };
    const qint64 adasBefore = unreadOf(kSeededToken);
    // At least two unread messages are needed, one to be covered by the receipt and the newest one
    // to be left.
    ASSERT_GT(unreadOf(grace), 1);

    // Up to the second newest of Ada's messages.
    token = grace;
    const Json before = run(repository->latestOneMessage(asked)).data["list"][0]["latest_message"];
    std::vector<Json> adas;
    for (const Json& entry : before) {
        // Among Grace's messages 1 marks those still unread; the last loop of the test expects 2
        // once they are read.
        if (entry.value("is_read", 0) == 1) {
            adas.push_back(entry);
        }
    }
    ASSERT_GE(adas.size(), 2u);
    // The messages come oldest first, so the last element is the newest and the one before it is
    // where the receipt ends. With five collected messages that is index 3, and one stays unread.
    const std::string upTo = adas[adas.size() - 2]["time_token"].get<std::string>();
    // The receipt is itself a message: fName carries the token up to which Grace has read, size
    // the number of collected messages up to there, and its own timeToken lies just behind the
    // message it names.
    const Json copy{{"mType", "extension"},
                    {"text", "read"},
                    {"uuid", "grace"},
                    {"fName", upTo},
                    {"size", int(adas.size()) - 1},
                    {"timeToken", std::stoll(upTo) + 10},
                    {"chatChannelName", "chdev_10001_10002"}};
    // withCipherKey gives an optional, so a key that cannot be used shows up as an empty keyset.
    // The cipher key has to be the one from the deployment file, because the server must be able
    // to open the sealed copy.
    const std::optional<realtime::Keyset> keys =
        realtime::Keyset(settings.realtimeSubscribeKey, settings.realtimePublishKey, QStringLiteral("test"))
            .withCipherKey(settings.realtimeCipherKey);
    ASSERT_TRUE(keys && keys->cryptor());
    const QString sealed = keys->cryptor()->encryptText(QString::fromStdString(copy.dump()));
    ASSERT_TRUE(run(repository->asyncMessageSave(Json{{"text", sealed.toStdString()}})).isSuccess());

    EXPECT_EQ(unreadOf(grace), 1) << "the newest stays unread";
    EXPECT_EQ(unreadOf(kSeededToken), adasBefore) << "the other side's count is its own";
    // The last call of unreadOf left Ada's token in place, and the is_read values looked at below
    // are those that Grace sees.
    token = grace;
    for (const Json& entry : run(repository->latestOneMessage(asked)).data["list"][0]["latest_message"]) {
        // Messages newer than the receipt are left out, and so are those of the kind extension, to
        // which the receipt's own copy belongs.
        if (entry.value("m_type", std::string()) != "extension" &&
            entry["time_token"].get<std::string>() <= upTo) {
            EXPECT_EQ(entry.value("is_read", 0), 2) << entry["time_token"].get<std::string>();
        }
    }
}

// A pin names its message as the conversation holds it: one sent during the run (its copy saved), a seeded
// one, and a token the conversation never held, which gives a record without kind or text.
TEST_F(DevServerTest, PinsAnswerTheirMessagesAsStoredSentInTheRunOrSeeded) {
    token = kSeededToken;
    const QString channel = QStringLiteral("chdev_10001_10002");
    // Older than every seed, so the history pages the other cases read keep their newest messages.
    const qint64 sent = 10'000'000'000'000LL + 12345;
    const Json copy{{"mType", "text"},
                    {"text", "pinned in this run"},
                    {"uuid", "ada"},
                    {"timeToken", sent},
                    {"chatChannelName", channel.toStdString()},
                    {"chat_type", 1}};
    const std::optional<realtime::Keyset> keys =
        realtime::Keyset(settings.realtimeSubscribeKey, settings.realtimePublishKey, QStringLiteral("test"))
            .withCipherKey(settings.realtimeCipherKey);
    ASSERT_TRUE(keys && keys->cryptor());
    const QString sealed = keys->cryptor()->encryptText(QString::fromStdString(copy.dump()));
    ASSERT_TRUE(run(repository->asyncMessageSave(Json{{"text", sealed.toStdString()}})).isSuccess());
    // One more than the sent message's token, a value under which no message was saved.
    const qint64 gone = sent + 1;
    for (const qint64 pinned : {gone, sent}) {
        ASSERT_TRUE(run(repository->inTopMessage(channel, QStringLiteral("1"), QString::number(pinned),
                                                 QStringLiteral("10001")))
                        .isSuccess());
    }

    const Json pins =
        run(repository->getTopMessages(channel, QStringLiteral("1"), 100, QStringLiteral("10001")));
    // The pins are looked up by token, so the test does not depend on the order in which the
    // server lists them.
    std::map<qint64, Json> byToken;
    for (const Json& pin : pins["list"]) {
        byToken[pin["time_token"].get<qint64>()] = pin;
    }
    ASSERT_EQ(byToken.size(), 5u) << "three seeded pins and two new ones";
    EXPECT_EQ(byToken[sent].value("text", std::string()), "pinned in this run");
    EXPECT_EQ(byToken[sent].value("m_type", std::string()), "text");
    EXPECT_EQ(byToken[sent].value("nick_name", std::string()), "Ada Lovelace");
    // A pin on an unknown message is kept as a record, but the fields of the message are left out
    // entirely and not sent empty.
    EXPECT_FALSE(byToken[gone].contains("m_type"));
    EXPECT_FALSE(byToken[gone].contains("text"));
    for (const auto& [pinned, pin] : byToken) {
        if (pinned != sent && pinned != gone) {
            EXPECT_FALSE(pin.value("text", std::string()).empty()) << pin.dump();
            EXPECT_EQ(pin.value("nick_name", std::string()), "Grace Hopper") << pin.dump();
        }
    }
    // The server is shared by the suite, so both pins are taken off again and the conversation is
    // back at its three seeded ones. The saved message itself stays.
    for (const qint64 pinned : {gone, sent}) {
        ASSERT_TRUE(run(repository->cancelTopMessage(channel, QStringLiteral("1"), QString::number(pinned),
                                                     QStringLiteral("10001")))
                        .isSuccess());
    }
}

} // namespace

TEST_F(DevServerTest, TheHistoryPagesGoBeyondTheirTimeToken)
{
    token = kSeededToken;
    // The start token marks a place in the history: "down" gives the messages before it, newest
    // first, and "up" the ones after it, oldest first. The message at the token itself is not part
    // of the page.
    const auto page = [&](qint64 start, const char* direction, int size) {
        const Json body{{"user_id", 10001},           {"chat_channel_name", "chdev_10001_10002"},
                        {"start_time", start},        {"up_down", direction},
                        {"pageSize", size},           {"chat_type", 1}};
        const app::ApiResponse reply = run(repository->getHistoryMessage(body));
        EXPECT_TRUE(reply.isSuccess());
        return reply.data["list"];
    };
    // The largest possible start value lies behind each message, so the page begins with the
    // newest one.
    const Json newest = page(std::numeric_limits<qint64>::max(), "down", 5);
    ASSERT_EQ(newest.size(), 5u);
    EXPECT_EQ(newest[0]["text"], "That picture is the front card.") << "older pages newest first";
    // The page runs from new to old, so index 4 is the oldest of the five. Four messages are newer
    // than it, and the request upwards below takes two of them.
    const qint64 fifth = std::stoll(newest[4]["time_token"].get<std::string>());
    const Json older = page(fifth, "down", 20);
    EXPECT_EQ(older.size(), 20u) << "a full page of the 36 older ones";
    const Json newer = page(fifth, "up", 2);
    ASSERT_EQ(newer.size(), 2u);
    EXPECT_LT(newer[0]["time_token"].get<std::string>(), newer[1]["time_token"].get<std::string>());
    // Every kind is in the server copy's form the client reads.
    bool mention = false;
    bool forwarded = false;
    // A page of 100 is larger than the 76 seeded messages of the pair, so one request covers them
    // all. A forwarded message is recognised by the value 2 in is_edit.
    for (const Json& entry : page(std::numeric_limits<qint64>::max(), "down", 100)) {
        forwarded = forwarded || entry.value("is_edit", 0) == 2;
        mention = mention || entry.value("m_type", std::string()) == "@";
    }
    EXPECT_TRUE(forwarded);
    EXPECT_FALSE(mention) << "the mentions are the group's";
}

// The room list of the one-to-one room speaks in the server's own keys: the caller waits in the room with
// the microphone open, the signed-in account was invited by the caller and has not joined.
TEST_F(DevServerTest, TheRoomListNamesItsMembersInTheServersKeys)
{
    token = kSeededToken;
    const app::ApiResponse reply =
        run(repository->getVideoRoomUserList(QStringLiteral("dev_call_chdev_10001_10002")));
    ASSERT_TRUE(reply.isSuccess());
    ASSERT_TRUE(reply.data["list"].is_array());
    QList<app::ChatUserModel> members;
    for (const Json& entry : reply.data["list"]) {
        // fromServer is the conversion under test: it must find the server's own keys, or the
        // fields checked below would keep their defaults.
        members.append(app::ChatUserModel::fromServer(entry));
    }
    ASSERT_EQ(members.size(), 2);
    const app::ChatUserModel& grace = members.at(0);
    EXPECT_EQ(grace.nickName, QStringLiteral("Grace Hopper"));
    EXPECT_EQ(grace.userId, QStringLiteral("10002"));
    // The room uid belongs to the account: 10010002 for user 10002, the same number with which the
    // next test invites her.
    EXPECT_EQ(grace.randomUid, 10010002) << "8 digits, as a share uid is told apart";
    EXPECT_EQ(grace.toChannelName, QStringLiteral("dev_user_10002"));
    EXPECT_TRUE(grace.isJoin);
    EXPECT_FALSE(grace.isMute);
    const app::ChatUserModel& ada = members.at(1);
    EXPECT_EQ(ada.userId, QStringLiteral("10001"));
    EXPECT_EQ(ada.fromChannelName, QStringLiteral("dev_user_10002"));
    EXPECT_FALSE(ada.isJoin);
    EXPECT_TRUE(ada.isMute);
    EXPECT_FALSE(grace.isGroupMember || ada.isGroupMember);

    // An unknown room is not an error. It answers with an empty list.
    EXPECT_TRUE(run(repository->getVideoRoomUserList(QStringLiteral("dev_call_elsewhere"))).data["list"].empty());
}

// The rooms of the run: fresh tokens with an 8-digit random id, and a member list that follows creating,
// inviting, sharing and leaving.
TEST_F(DevServerTest, TheRoomsFollowTheirOperations)
{
    token = kSeededToken;
    // The channel is used by this test alone, so the seeded room that the test before reads is
    // left untouched.
    const QString channel = QStringLiteral("chdev_rooms_test");
    const app::AgoraToken first = run(repository->getAgoraToken(channel, true));
    const app::AgoraToken second = run(repository->getAgoraToken(channel, true));
    EXPECT_NE(first.token, second.token) << "a fresh token for every request";
    EXPECT_NE(first.token, first.shareToken);
    // A missing id becomes 0, whose text has one digit, so it fails the length check like any
    // other wrong id.
    EXPECT_EQ(QString::number(first.userRandomId.value_or(0)).size(), 8);

    // The list is asked for anew on each call, so it shows the room after the operation just made.
    const auto members = [&] {
        QList<app::ChatUserModel> listed;
        const app::ApiResponse reply = run(repository->getVideoRoomUserList(channel));
        for (const Json& entry : reply.data["list"]) {
            listed.append(app::ChatUserModel::fromServer(entry));
        }
        return listed;
    };
    ASSERT_TRUE(run(repository->createVideoRoom(channel, 1, QStringLiteral("0"), QStringLiteral("Grace"))).isSuccess());
    // An array with one object: Grace with the uid she will have in the room.
    const Json invitees = Json::array({{{"user_id", 10002}, {"user_random_uid", 10010002}, {"is_stranger", 2}}});
    ASSERT_TRUE(run(repository->inviteMemberJoinRoom(channel, 2, invitees)).isSuccess());
    QList<app::ChatUserModel> listed = members();
    ASSERT_EQ(listed.size(), 2);
    // Creating the room puts the caller in it as joined. An invited member is listed behind him
    // with isJoin false and with the inviter's channel as fromChannelName.
    EXPECT_EQ(listed.at(0).userId, QStringLiteral("10001"));
    EXPECT_TRUE(listed.at(0).isJoin);
    EXPECT_EQ(listed.at(1).userId, QStringLiteral("10002"));
    EXPECT_FALSE(listed.at(1).isJoin);
    EXPECT_EQ(listed.at(1).fromChannelName, QStringLiteral("dev_user_10001"));

    // Success of a share request is read from the field "bol" in the data; a missing field counts
    // as false and fails.
    EXPECT_EQ(run(repository->applyShareScreen(channel)).data.value("bol", false), true);
    EXPECT_EQ(run(repository->stopShareScreen(channel)).data.value("bol", false), true);
    ASSERT_TRUE(run(repository->openMicrophoneStatus(channel)).isSuccess());
    EXPECT_FALSE(members().at(0).isMute);

    // Grace was invited but never joined, so she does not hold the room open: when the caller
    // leaves, her entry goes as well.
    ASSERT_TRUE(run(repository->leaveVideoRoom(channel)).isSuccess());
    EXPECT_TRUE(members().isEmpty()) << "nobody is left in the room, so it closed";
}

namespace {

// The first message the development server, started with arguments, publishes on channel, with the
// deployment settings it wrote.
struct PublishedCall {
    app::DeploymentSettings settings;
    // Stays empty when nothing arrived in time or the server did not start; the callers check it
    // first and print failure.
    std::optional<realtime::Envelope> invitation;
    QString failure;
};

// The server runs only for the length of this function. The profile is declared before it and so
// destroyed after it. What the caller needs later, the settings and the received message, goes
// into the returned value.
PublishedCall firstCallSignal(const QStringList& arguments, const QString& channel)
{
    PublishedCall published;
    program_runs::Profile profile;
    EXPECT_TRUE(profile.isValid());
    program_runs::DevServerProcess server(profile);
    const QString deployment = profile.path(QStringLiteral("server/deployment.json"));
    if (!server.start(deployment, arguments)) {
        published.failure = server.errors();
        return published;
    }
    published.settings = app::DeploymentSettings::load(deployment, {});
    const app::DeploymentSettings& settings = published.settings;
    const std::optional<realtime::Keyset> keyset =
        realtime::Keyset(settings.realtimeSubscribeKey, settings.realtimePublishKey, QStringLiteral("ada-client"))
            .withCipherKey(settings.realtimeCipherKey);
    if (!keyset) {
        published.failure = QStringLiteral("no keyset");
        return published;
    }
    realtime::ClientConfiguration configuration;
    configuration.origin = settings.realtimeOrigin;
    // This server's certificate alone: the suite's other server made one of the same name.
    QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
    // setCaCertificates replaces the whole list and does not add to it, so the suite's certificate
    // that the process trusts plays no part in this connection.
    trust.setCaCertificates(QSslCertificate::fromPath(settings.trustedCertificateFile, QSsl::Pem));
    configuration.sslConfiguration = trust;
    realtime::Client client(configuration, *keyset);
    const std::shared_ptr<realtime::Subscription> subscription = client.subscribe({channel}, false, *keyset);
    // Both handlers are connected before start, so neither an early message nor an early failure
    // is missed. They write into published by reference and must not run after the function has
    // returned.
    QObject::connect(subscription.get(), &realtime::Subscription::envelopeReceived, subscription.get(),
                     [&published](const realtime::Envelope& envelope) { published.invitation = envelope; });
    QObject::connect(subscription.get(), &realtime::Subscription::failed, subscription.get(),
                     [&published](const QString& reason) { published.failure = reason; });
    subscription->start();
    // A message or a reported failure ends the wait, at the latest 20 seconds do. After a timeout
    // invitation is still empty, and the server's own error output is added to the reason.
    testing_support::waitUntil([&] { return published.invitation.has_value() || !published.failure.isEmpty(); },
                               std::chrono::seconds(20));
    if (!published.invitation) {
        published.failure += server.errors();
    }
    // Waiting for the cancellation ends the subscription while published, the client and the
    // server still exist.
    testing_support::await(subscription->cancel());
    return published;
}

} // namespace

// "--call-after": the friend's invitation arrives on the one-to-one channel as the server publishes it,
// under the call-signal publisher that the deployment names, and rings the client that trusts it.
TEST(DevCallsTest, TheCallAfterInvitationComesUnderTheServersCallSignalPublisher)
{
    const PublishedCall published =
        firstCallSignal({QStringLiteral("--call-after"), QStringLiteral("0")}, QStringLiteral("chdev_10001_10002"));
    ASSERT_TRUE(published.invitation) << published.failure.toStdString();
    const app::DeploymentSettings& settings = published.settings;
    const std::optional<realtime::Envelope>& invitation = published.invitation;
    // The publisher in the envelope is compared with the one from the same server's deployment
    // file, since that is what the client goes by when it decides whether to ring.
    EXPECT_EQ(invitation->publisher, settings.callSignalPublisher);
    const app::ChatMessageModel signal = app::ChatMessageModel::fromJson(invitation->payload);
    EXPECT_EQ(signal.messageType, QStringLiteral("invite"));
    EXPECT_EQ(signal.nickName, QStringLiteral("Grace Hopper"));
    EXPECT_EQ(signal.engineChannel, QStringLiteral("dev_call_chdev_10001_10002"));
    EXPECT_EQ(signal.fromChannelName, QStringLiteral("dev_user_10002"));

    // The client of these settings takes it as the server's.
    const app::DeploymentSettings before = app::DeploymentSettings::current();
    app::DeploymentSettings::setCurrent(settings);
    std::vector<app::SignalingEventType> fired;
    // The subscription has to be kept in a variable until the event has come.
    app::IMEventSubscription listening = app::IMEventBus::instance().on<app::SignalingEvent>(
        [&fired](const app::SignalingEvent& event) { fired.push_back(event.type); });
    app::ChatSignalManager::callMessage(app::ChatMessage::fromEnvelope(*invitation, QStringLiteral("ada-uuid")));
    testing_support::waitUntil([&] { return !fired.empty(); }, std::chrono::seconds(2));
    app::DeploymentSettings::setCurrent(before);
    // The whole vector is compared, so no event within two seconds and more than one event both
    // fail the test.
    EXPECT_EQ(fired, std::vector<app::SignalingEventType>{app::SignalingEventType::incomingCall});
}

// "--group-call-after": the first group's first other member calls on the group's channel; the room lists
// him and the next member in it.
TEST(DevCallsTest, TheGroupCallComesFromTheFirstGroupsFirstOtherMember)
{
    const PublishedCall published =
        firstCallSignal({QStringLiteral("--group-call-after"), QStringLiteral("0")}, QStringLiteral("chgpdev501"));
    ASSERT_TRUE(published.invitation) << published.failure.toStdString();
    EXPECT_EQ(published.invitation->publisher, published.settings.callSignalPublisher);
    const app::ChatMessageModel signal = app::ChatMessageModel::fromJson(published.invitation->payload);
    EXPECT_EQ(signal.messageType, QStringLiteral("invite"));
    EXPECT_EQ(signal.nickName, QStringLiteral("Grace Hopper"));
    // The field is optional, and comparing it with an optional true tells a group call from a
    // message that leaves the field out.
    EXPECT_EQ(signal.isGroup, std::optional<bool>(true));
    EXPECT_EQ(signal.groupName, QStringLiteral("Analytical Engine"));
    EXPECT_EQ(signal.groupId, QStringLiteral("501"));
    EXPECT_EQ(signal.chatChannel, QStringLiteral("chgpdev501"));
    // The room is named after the conversation, dev_call_ and then the channel, as in the
    // one-to-one call.
    EXPECT_EQ(signal.engineChannel, QStringLiteral("dev_call_chgpdev501"));
}

namespace {

TEST_F(DevServerTest, TheNotificationPagesGetTheirGroupsDecisionsAndPushOption)
{
    token = kSeededToken;
    const Json groups = run(repository->queryExpandMessageGroupMsgList());
    ASSERT_TRUE(groups.contains("list"));
    std::set<int> kinds;
    bool emptyGroup = false;
    for (const Json& group : groups["list"]) {
        // A group without a kind would enter the set as 0 and make the comparison below fail.
        kinds.insert(group.value("message_templte", 0));
        emptyGroup |= group.value("messageg_info", Json::array()).empty();
    }
    EXPECT_EQ(kinds, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 42})) << "every known kind and one unknown";
    EXPECT_TRUE(emptyGroup);

    // A decision takes the request off the list and the unread count with it.
    const qint64 before = run(repository->queryExpandMessageUnreadCount());
    EXPECT_TRUE(run(repository->expandMessageProcess(QStringLiteral("101"), QStringLiteral("3"))).isSuccess());
    EXPECT_EQ(run(repository->queryExpandMessageUnreadCount()), before - 1);
    EXPECT_THROW(run(repository->expandMessageProcess(QStringLiteral("101"), QStringLiteral("3"))), app::BaseException)
        << "a request is decided once";

    // The display-details option keeps what was saved.
    EXPECT_TRUE(run(repository->settingPushConfig(2)).isSuccess());
    const Json push = run(repository->getPushConfig());
    ASSERT_EQ(push["list"].size(), 1u);
    EXPECT_EQ(push["list"][0].value("config_value", 0), 2);
    // The option is put back to 1, because the shared server would otherwise keep the 2.
    EXPECT_TRUE(run(repository->settingPushConfig(1)).isSuccess());
}

} // namespace
// The profile changes of an account stay for the run: the nickname, the IM number (refused while another
// account holds it) and the uploaded avatar, all in the own profile's reply.
TEST_F(DevServerTest, TheProfileChangesStayAndATakenIMNumberIsRefused)
{
    // The changes are made to account 10045, so the profiles of Ada and Grace that other tests
    // check stay as seeded.
    token = QStringLiteral("dev-token-10045");
    // The profile is fetched again on each call, so the checks see what the server stored and not
    // what a change request answered.
    const auto own = [&] { return app::RepositoryImpl::dataMap(run(repository->getUserInfo())); };
    run(repository->updateUserInfo(QStringLiteral("10045"), QStringLiteral("Maggie"), QString()));
    EXPECT_EQ(own()["nickName"], "Maggie");
    // A plain check for an exception would not reach its status and text, hence the try block.
    // ADD_FAILURE is reached only if the server accepted the number.
    try {
        run(repository->updateUserInfo(QStringLiteral("10045"), QString(), QStringLiteral("100001")));
        ADD_FAILURE() << "Ada's IM number was given away";
    } catch (const app::AppException& refused) {
        EXPECT_NE(refused.status(), 0);
        EXPECT_EQ(refused.message(), QStringLiteral("This IM number is already taken"));
    }
    // The value is searched in its JSON text, which works whether the number is sent as a number
    // or as a string.
    EXPECT_NE(own()["randomNo"].dump().find("100045"), std::string::npos) << "the refusal changed nothing";
    // An empty argument means no change: the call before left out the nickname in the same way,
    // and here the nickname Maggie must survive.
    run(repository->updateUserInfo(QStringLiteral("10045"), QString(), QStringLiteral("apollo11")));
    EXPECT_EQ(own()["randomNo"], "apollo11");
    EXPECT_EQ(own()["nickName"], "Maggie") << "an empty nickname keeps the one before";
    run(repository->updateUserPopMark(QStringLiteral("10045")));

    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("me.png"));
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The bytes begin like a PNG but hold no picture, so the upload has to take them without
    // decoding. The escape ends after 89 because P is not a hexadecimal digit.
    file.write(QByteArrayLiteral("\x89PNG picture"));
    file.close();
    const app::ApiResponse uploaded =
        run(repository->uploadAvatar(QStringLiteral("10045"), picture, QStringLiteral("me.png")));
    const std::string address = app::RepositoryImpl::dataMap(uploaded).value("smfileUrl", std::string());
    ASSERT_FALSE(address.empty());
    // The upload itself changes the profile: no further call stores the address, yet the own
    // profile names it.
    EXPECT_EQ(own()["avatar"], address);
}

// The settings' lines all lead to the server's own real-time service, and a feedback report is taken.
TEST_F(DevServerTest, ListsLinesToItsRealtimeServerAndTakesFeedbackReports)
{
    token = kSeededToken;
    // The line list is a cached request, which asks the network only while the app counts as connected.
    app::CheckNetWork::instance().status.setValue(app::NetworkStatus::connected);
    const app::ApiResponse lines = run(repository->queryPubNetworkLinks(QStringLiteral("10001")));
    const app::NetworkLinkModel model = app::NetworkLinkModel::fromJson(lines.data);
    ASSERT_TRUE(model.networklink);
    ASSERT_GE(model.networklink->size(), 2);
    for (const app::Networklink& line : *model.networklink) {
        // A line without an origin turns into an empty string and fails, as the real-time address
        // is never empty here.
        EXPECT_EQ(line.customOrigin.value_or(QString()), settings.realtimeOrigin);
        EXPECT_FALSE(line.name.value_or(QString()).isEmpty());
    }
    const app::ApiResponse report = run(repository->feedback(QStringLiteral("\nan entry"), QStringLiteral("a problem"),
                                                             QStringLiteral("10001")));
    EXPECT_TRUE(report.isSuccess());
}

namespace {

// The member pages by query type and the owner's administrator operations in the seeded group 501.
TEST_F(DevServerTest, TheMemberPagesFollowTheQueryTypeAndTheOwnerChangesTheAdministrators)
{
    token = kSeededToken;
    // The query type picks the members: 0 gives all eight, 3 the administrators and 2 the ordinary
    // members, 8 - 1 owner - 1 administrator = 6.
    const auto page = [this](qint64 queryType) {
        app::RepositoryImpl::GroupMemberQuery query;
        query.queryType = queryType;
        std::vector<qint64> ids;
        // A missing list counts as empty. value_or hands the loop a vector of its own, which lasts
        // for the whole loop, while the reply it came from is already gone.
        for (const app::Members& member :
             run(repository->getGroupMember(QStringLiteral("10001"), QStringLiteral("501"), std::move(query)))
                 .list.value_or(std::vector<app::Members>())) {
            ids.push_back(member.userId.value_or(0));
        }
        return ids;
    };
    EXPECT_EQ(page(3), (std::vector<qint64>{10002}));
    EXPECT_EQ(page(0).size(), 8u);
    EXPECT_EQ(page(2).size(), 6u) << "everyone but the owner and the administrator";

    // The last argument is the direction: 0 appoints the members as administrators and 1 takes the
    // right away. The second call below leaves the shared group as it was.
    EXPECT_TRUE(run(repository->groupManagerOperation(QStringLiteral("10001"), QStringLiteral("501"), {10003}, 0))
                    .isSuccess());
    EXPECT_EQ(page(3), (std::vector<qint64>{10002, 10003}));
    EXPECT_TRUE(run(repository->groupManagerOperation(QStringLiteral("10001"), QStringLiteral("501"), {10003}, 1))
                    .isSuccess());
    EXPECT_EQ(page(3), (std::vector<qint64>{10002}));
    // In the group 502 the signed-in user is an ordinary member: the server refuses him.
    EXPECT_THROW(run(repository->groupManagerOperation(QStringLiteral("10001"), QStringLiteral("502"), {10004}, 0)),
                 app::BaseException);
}

// The large seeded group 503 answers its members page by page from "pageNum" as an offset, with "search"
// keeping the matching names.
TEST_F(DevServerTest, TheLargeGroupsMemberPagesStartAtTheOffsetAndFilterBySearch)
{
    token = kSeededToken;
    // Despite its name, pageNum is sent as the number of members to skip, not as the number of a
    // page.
    const auto page = [this](qint64 offset, const QString& search) {
        app::RepositoryImpl::GroupMemberQuery query;
        query.pageNum = offset;
        query.pageSize = 50;
        query.queryType = 0;
        query.search = search;
        return run(repository->getGroupMember(QStringLiteral("10001"), QStringLiteral("503"), std::move(query)));
    };
    const app::GroupMembersModel first = page(0, QString());
    EXPECT_EQ(first.total, 115);
    ASSERT_EQ(first.list->size(), 50u);
    EXPECT_EQ(first.list->front().memberType, 1) << "the owner first";
    // Skipping 100 of 115 members leaves 15, less than a full page of 50, and the last of them is
    // the last member of the group.
    const app::GroupMembersModel third = page(100, QString());
    EXPECT_EQ(third.list->size(), 15u);
    EXPECT_EQ(third.list->back().nickName, QStringLiteral("Pioneer 110"));
    // The search is written in small letters and still matches, so letter case does not count.
    // total is the number of matches and not the size of the group. A name "Pioneer 10" without
    // leading zeros would match as well and make it 11.
    const app::GroupMembersModel found = page(0, QStringLiteral("pioneer 10"));
    EXPECT_EQ(found.total, 10) << "Pioneer 100 to 109";
}

} // namespace

// A chat transfer moves its amount from the sender's balance at the order and into the partner's at the
// collection, and both list it first among their bills.
TEST_F(DevServerTest, AChatTransferMovesTheBalancesAndJoinsBothBills)
{
    const QString grace = QStringLiteral("dev-token-10002");
    // Sends a body to any path as the given caller. It leaves that caller's token in place, so the
    // order of the calls decides who is asking; the two helpers below go through it too.
    const auto ask = [&](const QString& caller, const char* path, Json body) {
        token = caller;
        app::RepositoryImpl::Call request{QString::fromLatin1(path)};
        request.body = std::move(body);
        return run(repository->call(std::move(request)));
    };
    const auto balanceOf = [&](const QString& caller) {
        return ask(caller, "payment/wallet/wallet_info", Json::object()).data.value("gold", qint64(0));
    };
    const auto newestBill = [&](const QString& caller) {
        const Json list = ask(caller, "payment/exchange/transaction_list", Json::object()).data["list"];
        return list.empty() ? Json() : list.front();
    };
    // Both balances are taken before the transfer and later compared as differences, because the
    // shared server may already have moved money.
    const qint64 adasBefore = balanceOf(kSeededToken);
    const qint64 gracesBefore = balanceOf(grace);

    // Grace pays with her payment password; Ada collects.
    const Json checked = ask(grace, "payment/wallet/check/password", Json{{"wallet_password", "123456"}}).data;
    const app::ApiResponse created = ask(grace, "payment/trade/chat/create/order",
                                         Json{{"chat_channel_name", "chdev_10001_10002"}, {"trade_amount", 2500},
                                              {"receive_user_id", 10001},
                                              {"check_random", checked.value("check_random", Json())}});
    ASSERT_TRUE(created.isSuccess());
    const qint64 order = created.data.value("transaction_id", qint64(0));
    // The amount leaves the sender when the order is made: 2500 less for Grace at once, while Ada
    // still has what she had.
    EXPECT_EQ(balanceOf(grace), gracesBefore - 2500);
    EXPECT_EQ(balanceOf(kSeededToken), adasBefore) << "nothing arrives before the collection";
    // The order's id comes back as transaction_id and is found in the bills, and in the request to
    // collect, under pre_trade_id.
    EXPECT_EQ(newestBill(grace).value("pre_trade_id", qint64(0)), order);
    EXPECT_EQ(newestBill(grace).value("transaction_type", 0), 2) << "sent";

    // The status 2 in the request stands for collecting, and both bills show the same value
    // afterwards.
    ASSERT_TRUE(ask(kSeededToken, "payment/trade/chat/confirm/order",
                    Json{{"pre_trade_id", order}, {"chat_channel_name", "chdev_10001_10002"}, {"status", 2}})
                    .isSuccess());
    EXPECT_EQ(balanceOf(kSeededToken), adasBefore + 2500);
    // The collection must not charge the sender a second time.
    EXPECT_EQ(balanceOf(grace), gracesBefore - 2500);
    // Both sides list the same order and amount but with opposite directions, 1 for the receiver
    // and 2 for the sender.
    for (const auto& [caller, direction] : {std::pair{kSeededToken, 1}, std::pair{grace, 2}}) {
        const Json bill = newestBill(caller);
        EXPECT_EQ(bill.value("pre_trade_id", qint64(0)), order) << caller.toStdString();
        EXPECT_EQ(bill.value("transaction_type", 0), direction) << caller.toStdString();
        EXPECT_EQ(bill.value("status", 0), 2) << caller.toStdString() << ": collected";
        EXPECT_EQ(bill.value("original_amount", qint64(0)), 2500) << caller.toStdString();
    }
}

// A copy whose fields came as null (a money card's edit carries a null text) is taken without its text, and
// the server goes on answering.
TEST_F(DevServerTest, ACopyWithNullFieldsIsTakenAndTheServerGoesOn)
{
    const std::optional<realtime::Keyset> keys =
        realtime::Keyset(settings.realtimeSubscribeKey, settings.realtimePublishKey, QStringLiteral("test"))
            .withCipherKey(settings.realtimeCipherKey);
    ASSERT_TRUE(keys && keys->cryptor());
    token = kSeededToken;
    // In nlohmann's JSON a default given to value() replaces a missing key, not a null one; asking
    // for text then throws. A field that is present but null is therefore a case of its own, tried
    // here for the text, the kind and the channel.
    for (const Json& copy : {Json{{"mType", "collectGold"}, {"text", nullptr}, {"timeToken", 17974656990000000},
                                  {"chatChannelName", "chdev_10001_10002"}},
                             Json{{"mType", nullptr}, {"text", "x"}, {"timeToken", 17974656990000001},
                                  {"chatChannelName", nullptr}}}) {
        const QString sealed = keys->cryptor()->encryptText(QString::fromStdString(copy.dump()));
        EXPECT_TRUE(run(repository->asyncMessageSave(Json{{"text", sealed.toStdString()}})).isSuccess())
            << copy.dump();
    }
    // Here the outer request carries the null, so there is no sealed text to open at all, and the
    // answer must still be a success.
    EXPECT_TRUE(run(repository->asyncMessageSave(Json{{"text", nullptr}})).isSuccess());
    // An ordinary request afterwards shows that none of the three copies stopped the server
    // process.
    app::RepositoryImpl::Call request{QStringLiteral("payment/wallet/wallet_info")};
    request.body = Json::object();
    EXPECT_TRUE(run(repository->call(std::move(request))).isSuccess()) << "the server still answers";
}
