// The real program (bin/Murvel with its app code) started the way scripts/run starts it, in a profile of
// its own, against the fake API or the development server.

#include "app/service/http/check_net_work.h"
#include "tests/dev_server/program_runs.h"
#include "tests/fakes/fake_api_server.h"
#include "tests/fakes/tls_certificate.h"
#include "tests/support/test_support.h"
#include "tools/dev_server/dev_world.h"

#include <QFile>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <optional>

namespace {

using fakes::ApiAnswer;
using Json = nlohmann::ordered_json;
using program_runs::DevServerProcess;
using program_runs::Profile;
using program_runs::ProgramProcess;

constexpr auto kStartLimit = std::chrono::seconds(90);

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QString diagnostics(const ProgramProcess& program)
{
    return QStringLiteral("--- program output ---\n") + program.output() + program.errors();
}

// A stored reply of the user's request cache whose request went to path, with the row's user id; none
// while the file, the table or such a row is missing. It reads the running program's own file: the journal
// is a write-ahead log, so a reader neither waits for the program nor holds it up, and sees every
// committed row.
std::optional<std::pair<Json, std::string>> storedReply(const QString& databaseFile, const std::string& path) {
    if (!QFileInfo::exists(databaseFile)) {
        return std::nullopt;
    }
    try {
        SQLite::Database file(databaseFile.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement rows(file, "SELECT cacheKey, userId, responseString FROM request_cache");
        while (rows.executeStep()) {
            Json stored = Json::parse(rows.getColumn(2).getString(), nullptr, false);
            if (!rows.getColumn(0).getString().empty() && stored.is_object() &&
                stored["requestOptions"]["path"] == path) {
                return std::make_pair(stored, rows.getColumn(1).getString());
            }
        }
    } catch (const std::exception&) {
        // Not there yet: the next poll reads again.
    }
    return std::nullopt;
}

// Points the profile's deployment settings at the fake API, whose certificate the client then trusts.
bool useFakeApi(const Profile& profile, const fakes::FakeApiServer& api)
{
    const QString certificate = profile.path(QStringLiteral("server/certificate.pem"));
    if (!writeFile(certificate, fakes::TlsIdentity::forThisRun().certificate.toPem())) {
        return false;
    }
    Json deployment = Json::object();
    deployment["api_host"] = api.origin().toStdString();
    deployment["web_service_host"] = api.origin().toStdString();
    deployment["realtime_origin"] = api.origin().toStdString();
    deployment["trusted_certificate_file"] = certificate.toStdString();
    return writeFile(profile.deploymentFile(), QByteArray::fromStdString(deployment.dump(2)));
}

// Without a token the start road opens the QR login and asks the server for the newest desktop version.
TEST(ProgramRun, FreshProfileAsksForTheNewestVersion)
{
    Profile profile;
    ASSERT_TRUE(profile.isValid());
    fakes::FakeApiServer api;
    api.setFallback([](const fakes::ApiRequest&) { return ApiAnswer::success(); });
    ASSERT_TRUE(useFakeApi(profile, api));

    ProgramProcess program(profile, QStringLiteral("Murvel"), QStringLiteral("murvel"));
    ASSERT_TRUE(program.start());
    const QString version = QStringLiteral("manage/config/app/version");
    const bool asked = testing_support::waitUntil(
        [&] { return !api.requestsTo(version).isEmpty() || !program.isRunning(); }, kStartLimit);
    ASSERT_TRUE(asked && !api.requestsTo(version).isEmpty()) << diagnostics(program).toStdString();

    const fakes::ApiRequest request = api.requestsTo(version).first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.json(), (Json{{"app_env", 1}, {"device_type", 4}}));
    EXPECT_TRUE(api.requestsTo(QStringLiteral("usercenter/user/auto_login")).isEmpty())
        << "no token to renew";
    EXPECT_TRUE(program.isRunning()) << diagnostics(program).toStdString();
}

// Signed in through the development profile helper, the start road renews the token, opens the user's
// database and the main page; the cache-first count of friend requests is then kept in that database.
TEST(ProgramRun, SignedInStartKeepsCacheFirstRepliesInTheUsersDatabase)
{
    // The program counts only a running network interface besides loopback as a connection; without one
    // it starts offline by design and asks the server nothing.
    if (!app::CheckNetWork::countsAsConnection(app::SystemConnectivity::currentKinds())) {
        GTEST_SKIP() << "this machine has no network interface the program counts as a connection";
    }
    Profile profile;
    ASSERT_TRUE(profile.isValid());
    DevServerProcess server(profile);
    ASSERT_TRUE(server.start(profile.deploymentFile())) << server.errors().toStdString();
    const QString signInErrors = program_runs::signIn(profile);
    ASSERT_TRUE(signInErrors.isEmpty()) << signInErrors.toStdString();

    ProgramProcess program(profile, QStringLiteral("Murvel"), QStringLiteral("murvel"));
    QProcessEnvironment development;
    development.insert(QStringLiteral("MURVEL_DEVELOPMENT"),
                       QStringLiteral("1")); // the app log on the console
    ASSERT_TRUE(program.start({}, development));

    // The seed's signed-in account: channel "dev_user_10001", two friend requests waiting.
    const QString database = profile.databasesFolder() + QStringLiteral("/dev_user_10001.db");
    std::optional<std::pair<Json, std::string>> row;
    const bool stored = testing_support::waitUntil(
        [&] {
            row = storedReply(database, "manage/friend/apply_count");
            return row.has_value() || !program.isRunning();
        },
        kStartLimit);
    ASSERT_TRUE(stored && row) << diagnostics(program).toStdString() << server.errors().toStdString();
    EXPECT_EQ(row->second, "10001") << "the row belongs to the signed-in user";
    EXPECT_EQ(row->first["data"]["status"], 0);
    EXPECT_EQ(row->first["data"]["data"]["count"], 2);
    EXPECT_FALSE(row->first["requestOptions"]["headers"].contains("Authorization"))
        << "no token in the cache";

    // The conversation store starts the real-time client on the way in.
    EXPECT_EQ(program.errors().count(QStringLiteral("nothing provides startRealtime yet")), 0)
        << diagnostics(program).toStdString();
    EXPECT_TRUE(testing_support::waitUntil(
        [&] { return program.errors().contains(QStringLiteral("addSubscriptionListen  init()")); },
        kStartLimit))
        << diagnostics(program).toStdString();
}

// The text of a row of a conversation's table in the user's database; none while it is not there. Read
// from the running program's own file, as storedReply does.
bool holdsMessage(const QString& databaseFile, const std::string& table, const std::string& text) {
    if (!QFileInfo::exists(databaseFile)) {
        return false;
    }
    try {
        SQLite::Database file(databaseFile.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement rows(file, "SELECT text, position FROM \"" + table + "\"");
        while (rows.executeStep()) {
            if (rows.getColumn(0).getString() == text && rows.getColumn(1).getString() != "1") {
                return true;
            }
        }
    } catch (const std::exception&) {
        // Not there yet.
    }
    return false;
}

// A friend of the seed's signed-in account speaks through the development server: the text reaches the
// running client over the real-time service and lands in their conversation's table.
TEST(ProgramRun, AFriendsTextFromTheDevelopmentServerReachesTheRunningClient)
{
    if (!app::CheckNetWork::countsAsConnection(app::SystemConnectivity::currentKinds())) {
        GTEST_SKIP() << "this machine has no network interface the program counts as a connection";
    }
    Profile profile;
    ASSERT_TRUE(profile.isValid());
    DevServerProcess server(profile);
    const QString text = QStringLiteral("Hello Ada, from the development server");
    ASSERT_TRUE(server.start(profile.deploymentFile(), {QStringLiteral("--say"), text, QStringLiteral("--say-after"),
                                                        QStringLiteral("1")}))
        << server.errors().toStdString();
    const QString signInErrors = program_runs::signIn(profile);
    ASSERT_TRUE(signInErrors.isEmpty()) << signInErrors.toStdString();
    ProgramProcess program(profile, QStringLiteral("Murvel"), QStringLiteral("murvel"));
    ASSERT_TRUE(program.start());

    // Ada (10001) and her first friend Grace (10002).
    const QString database = profile.databasesFolder() + QStringLiteral("/dev_user_10001.db");
    const std::string table = devserver::oneToOneChannel(10001, 10002).toStdString();
    const bool arrived = testing_support::waitUntil(
        [&] { return holdsMessage(database, table, text.toStdString()) || !program.isRunning(); }, kStartLimit);
    EXPECT_TRUE(arrived && program.isRunning()) << diagnostics(program).toStdString() << server.errors().toStdString();
    EXPECT_TRUE(holdsMessage(database, table, text.toStdString()));
    EXPECT_TRUE(server.errors().contains(QStringLiteral("said a text on ") + QString::fromStdString(table) +
                                         QStringLiteral(": sent")))
        << server.errors().toStdString();
}

// The development opener: a fresh start with "--open /zavezozor-login" replaces the QR login by the password
// login, whose controller then asks the seeded world for its languages.
TEST(ProgramRun, TheDevelopmentOpenerReachesThePasswordLogin)
{
    Profile profile;
    ASSERT_TRUE(profile.isValid());
    fakes::FakeApiServer api;
    const devserver::DevWorld world =
        devserver::DevWorld::fromFile(testing_support::sourceDir() + QStringLiteral("/tools/dev_server/seed.json"));
    world.install(api);
    ASSERT_TRUE(useFakeApi(profile, api));

    ProgramProcess program(profile, QStringLiteral("Murvel"), QStringLiteral("murvel"));
    QProcessEnvironment development;
    development.insert(QStringLiteral("MURVEL_DEVELOPMENT"), QStringLiteral("1"));
    ASSERT_TRUE(program.start({QStringLiteral("--open"), QStringLiteral("/zavezozor-login")}, development));
    const QString languages = QStringLiteral("manage/config/app/language");
    const bool reached = testing_support::waitUntil(
        [&] { return !api.requestsTo(languages).isEmpty() || !program.isRunning(); }, kStartLimit);
    ASSERT_TRUE(reached && !api.requestsTo(languages).isEmpty()) << diagnostics(program).toStdString();
    EXPECT_TRUE(program.output().contains(QStringLiteral("--open: /zavezozor-login")) ||
                program.errors().contains(QStringLiteral("--open: /zavezozor-login")))
        << diagnostics(program).toStdString();
    EXPECT_TRUE(program.isRunning());
}

// What the start-up leaves unmapped until a page needs it: the browser with Qt Quick, Qt PDF, Qt Multimedia,
// the OpenGL driver (with a software renderer, its compiler), the HEIF decoder, the phone-number rules, the
// QR code reader and the calls' media engine with GStreamer.
const char* const kHeavyLibraries[] = {"libQt6WebEngineCore.so", "libQt6Quick.so", "libQt6Pdf.so",
                                       "libQt6Multimedia.so", "libGLX_mesa.so", "swrast_dri.so", "libLLVM",
                                       "libheif.so", "libphonenumber.so", "libZXing.so", "app_rtc.so",
                                       "libgstreamer-1.0.so"};

// The heavy libraries that the process has mapped; empty when none (or when its mappings cannot be read).
QStringList heavyLibrariesOf(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read the mappings of process " << pid;
        return {};
    }
    const QByteArray mapped = maps.readAll();
    QStringList found;
    for (const char* library : kHeavyLibraries) {
        if (mapped.contains(QByteArray("/") + library)) {
            found.append(QString::fromLatin1(library));
        }
    }
    return found;
}

// On a real display (Xvfb), a fresh profile's sign-in page and the signed-in main page show without any of
// the heavy libraries: they come with the first web page, PDF preview, sound or video.
TEST(ProgramRun, ThePagesOfTheStartMapNoHeavyLibraryOnARealDisplay)
{
    if (!program_runs::VirtualDisplay::isAvailable()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    program_runs::VirtualDisplay display;
    if (!display.start()) {
        GTEST_SKIP() << "Xvfb does not start here: " << display.errors().toStdString();
    }
    // What a page loads on its own after it shows is loaded within this time.
    constexpr auto kSettle = std::chrono::seconds(3);

    {
        SCOPED_TRACE("sign-in page of a fresh profile");
        Profile profile;
        ASSERT_TRUE(profile.isValid());
        fakes::FakeApiServer api;
        api.setFallback([](const fakes::ApiRequest&) { return ApiAnswer::success(); });
        ASSERT_TRUE(useFakeApi(profile, api));
        ProgramProcess program(profile, QStringLiteral("Murvel"), QStringLiteral("murvel"));
        ASSERT_TRUE(program.start({}, display.environment()));
        const QString version = QStringLiteral("manage/config/app/version");
        const bool shown = testing_support::waitUntil(
            [&] { return !api.requestsTo(version).isEmpty() || !program.isRunning(); }, kStartLimit);
        ASSERT_TRUE(shown && program.isRunning()) << diagnostics(program).toStdString();
        testing_support::spin(kSettle);
        const QStringList mapped = heavyLibrariesOf(program.processId());
        EXPECT_TRUE(mapped.isEmpty()) << "mapped: " << mapped.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(program.isRunning()) << diagnostics(program).toStdString();
    }

    if (!app::CheckNetWork::countsAsConnection(app::SystemConnectivity::currentKinds())) {
        GTEST_SKIP() << "no network interface the program counts as a connection: the main page stays "
                        "offline";
    }
    SCOPED_TRACE("main page of the signed-in profile");
    Profile profile;
    ASSERT_TRUE(profile.isValid());
    DevServerProcess server(profile);
    ASSERT_TRUE(server.start(profile.deploymentFile())) << server.errors().toStdString();
    const QString signInErrors = program_runs::signIn(profile);
    ASSERT_TRUE(signInErrors.isEmpty()) << signInErrors.toStdString();
    ProgramProcess program(profile, QStringLiteral("Murvel"), QStringLiteral("murvel"));
    ASSERT_TRUE(program.start({}, display.environment()));
    // The main page asks for the friend-request count and keeps the reply in the user's database.
    const QString database = profile.databasesFolder() + QStringLiteral("/dev_user_10001.db");
    const bool shown = testing_support::waitUntil(
        [&] { return storedReply(database, "manage/friend/apply_count") || !program.isRunning(); },
        kStartLimit);
    ASSERT_TRUE(shown && program.isRunning()) << diagnostics(program).toStdString();
    testing_support::spin(kSettle);
    const QStringList mapped = heavyLibrariesOf(program.processId());
    EXPECT_TRUE(mapped.isEmpty()) << "mapped: " << mapped.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(program.isRunning()) << diagnostics(program).toStdString();
}

} // namespace
