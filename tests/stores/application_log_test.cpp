/*
 * Follows log lines from writing to upload: text enters through FileUtils, is kept by
 * DocumentStoreManager and gathered by LogReportUtils, and batches end at a recording reporter
 * that plays the server. Store, preferences and upload queue are singletons, so the fixture points
 * them at a temporary folder and a hand-moved clock in SetUp and lets go of them in TearDown.
 * Delays and retries run when a test advances that clock, while settle runs what waits on the
 * event loop. The last tests check text formats and dated version files without the fixture.
 */
#include "app/core/file_utils.h"
#include "app/core/lifecycle_timer.h"
#include "app/service/app_file_utils.h"
#include "app/service/document_store_manager.h"
#include "app/service/log_report_utils.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "tests/fakes/manual_scheduler.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

using app::DocumentStoreManager;
using app::FileUtils;
using app::LogReportUtils;
using namespace std::chrono_literals;

namespace {

// The API side of log uploads, as the repository will offer it. With a reply time the answer comes that
// much later on the virtual clock, so that batches formed meanwhile find an upload under way.
class RecordingReporter final : public app::LogReporter {
public:
    // Notes the try before anything can suspend, so a test sees an upload that still waits for its
    // reply. The outcome is decided after the sleep, so a flag changed while a reply is pending
    // changes that reply. The records are taken by value and so live on in the coroutine across
    // the co_await.
    QCoro::Task<bool> reportLog(nlohmann::ordered_json records) override
    {
        batches.push_back(records);
        attemptsAtMs.push_back(app::appScheduler().nowMs());
        ++inFlight;
        maxInFlight = std::max(maxInFlight, inFlight);
        if (replyTime.count() > 0) {
            co_await app::appScheduler().sleep(replyTime);
        }
        // Counted down before the throw, so a failed upload does not stay in the count.
        --inFlight;
        if (fail) {
            throw std::runtime_error("connection refused");
        }
        if (accept) {
            accepted.push_back(records);
        }
        co_return accept;
    }
    // One element per try, retries included, at the same index as attemptsAtMs; accepted holds
    // just the batches the server took.
    std::vector<nlohmann::ordered_json> batches;
    std::vector<nlohmann::ordered_json> accepted;
    std::vector<qint64> attemptsAtMs;
    int inFlight = 0;
    int maxInFlight = 0;
    std::chrono::milliseconds replyTime{0};
    // False plays a server that answers but refuses, while fail plays a broken connection and wins
    // when both are set.
    bool accept = true;
    bool fail = false;
};

// Fixture with a signed-in user, an open log store and a reporter that answers at once. Opening
// the store writes a header record, which the record counts in the tests have to include.
class ApplicationLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        app::setAppScheduler(&clock);
        ASSERT_TRUE(app::PreferencesStore::instance().load(dir.filePath(QStringLiteral("prefs/preferences.json"))));
        app::UserData::instance().setToken(QStringLiteral("tok-live-1"));
        stores().setFolder(dir.filePath(QStringLiteral("databases")));
        stores().openDataBase();
        LogReportUtils::instance().reset();
        // The reporter is looked up again on later tries, so a test can take it away and bring it
        // back through reporterRegistered.
        LogReportUtils::instance().setReporterLookup([this]() -> app::LogReporter* {
            return reporterRegistered ? &reporter : nullptr;
        });
    }
    void TearDown() override
    {
        // Queued work runs first, while the reporter and the stores are still in place. The lookup
        // captures this and the clock is a member, so both are taken out of the longer-lived
        // objects before the fixture is destroyed.
        settle();
        LogReportUtils::instance().setReporterLookup({});
        LogReportUtils::instance().reset();
        stores().close();
        stores().setFolder({});
        app::PreferencesStore::instance().unload();
        app::setAppScheduler(nullptr);
    }
    static DocumentStoreManager& stores() { return DocumentStoreManager::instance(); }
    static void settle() { testing_support::spin(); }
    void writeTexts(int count, const QString& prefix = QStringLiteral("entry "))
    {
        for (int i = 1; i <= count; ++i) {
            FileUtils::writeToLogFile(prefix + QString::number(i));
        }
        settle();
    }
    static std::vector<std::string> contents(const nlohmann::ordered_json& batch)
    {
        std::vector<std::string> result;
        for (const auto& record : batch) {
            result.push_back(record["log_content"].get<std::string>());
        }
        return result;
    }

    QTemporaryDir dir;
    fakes::ManualScheduler clock;
    RecordingReporter reporter;
    bool reporterRegistered = true;
};

} // namespace

// The tenth entry sends the batch without any move of the clock; nine are merely pending.
// Numbering restarts with each writeTexts call, so the tenth text is "last 1".
TEST_F(ApplicationLogTest, TenOrdinaryEntriesMakeOneUploadInOrder)
{
    writeTexts(9);
    EXPECT_TRUE(reporter.batches.empty());
    EXPECT_EQ(LogReportUtils::instance().pendingCount(), 9);
    writeTexts(1, QStringLiteral("last "));
    ASSERT_EQ(reporter.batches.size(), 1u);
    const auto& batch = reporter.batches.front();
    ASSERT_EQ(batch.size(), 10u);
    EXPECT_EQ(contents(batch).front(), "entry 1");
    EXPECT_EQ(contents(batch).back(), "last 1");
    for (const auto& record : batch) {
        EXPECT_EQ(record["log_type"], "log");
        EXPECT_TRUE(record["time_stamp"].is_number_integer());
        EXPECT_EQ(record["device_info"].get<std::string>().rfind("windows", 0), 0u);
    }
    EXPECT_EQ(LogReportUtils::instance().pendingCount(), 0);
    EXPECT_EQ(app::PreferencesStore::instance().getInt(QString::fromLatin1(app::prefs::kReportLogCompleteDate)),
              batch.back()["time_stamp"].get<qint64>());
}

// The wait runs from the first error and a later one does not restart it: with errors at 0 s and 1
// s nothing is sent at 1.999 s, and both go at 2 s. A restarted wait would have ended at 3 s.
TEST_F(ApplicationLogTest, ErrorDetailsGatherBrieflyIntoUploadsOfTheirOwn)
{
    writeTexts(3);
    FileUtils::saveOnErrorDetailLog(QStringLiteral("widget failed"));
    clock.advance(1s);
    FileUtils::saveOnErrorDetailLog(QStringLiteral("widget failed again"));
    clock.advance(999ms);
    EXPECT_TRUE(reporter.batches.empty());
    clock.advance(1ms);
    settle();
    ASSERT_EQ(reporter.batches.size(), 1u);
    const auto& batch = reporter.batches.front();
    EXPECT_EQ(contents(batch), (std::vector<std::string>{"IMErrorDetail:widget failed \n",
                                                         "IMErrorDetail:widget failed again \n"}));
    for (const auto& record : batch) {
        EXPECT_EQ(record["log_type"], "error");
    }
    EXPECT_EQ(LogReportUtils::instance().pendingCount(), 3); // not part of the batch of 10
    EXPECT_EQ(LogReportUtils::instance().pendingErrorCount(), 0);
}

// The cap limits what is uploaded, not what is stored. Of cap + 15 errors written at once the
// first cap are sent; the five at 59 s fall in the same minute and are left out too, while the
// three at 69 s count afresh.
TEST_F(ApplicationLogTest, ErrorDetailsAreCappedPerMinute)
{
    const int cap = LogReportUtils::kErrorsPerMinute;
    const auto written = [](int from, int count) {
        for (int i = from; i < from + count; ++i) {
            FileUtils::saveOnErrorDetailLog(QStringLiteral("e%1").arg(i));
        }
    };
    written(0, cap + 15); // a failure repeating fast: full batches go at once, the rest is over the cap
    settle();
    ASSERT_EQ(reporter.batches.size(), std::size_t(cap / LogReportUtils::kBatchSize));
    clock.advance(59s);
    written(100, 5);
    clock.advance(10s);
    // Ten seconds outlast the error delay, so a sum equal to the cap shows that the surplus was
    // dropped and is not merely late.
    std::size_t uploaded = 0;
    for (const auto& batch : reporter.batches) {
        uploaded += batch.size();
    }
    EXPECT_EQ(uploaded, std::size_t(cap));
    EXPECT_EQ(contents(reporter.batches.front()).front(), "IMErrorDetail:e0 \n");

    written(200, 3); // a new minute
    clock.advance(LogReportUtils::kErrorDelay);
    settle();
    ASSERT_EQ(reporter.batches.back().size(), 3u);
    EXPECT_EQ(contents(reporter.batches.back()).front(), "IMErrorDetail:e200 \n");
    // Everything stays in the local log: the header and every entry.
    EXPECT_EQ(stores().logRecords().size(), 1 + cap + 15 + 5 + 3);
}

// Uploading lines about an upload would create more lines to upload, without end. The samples
// share the report_detail path, and four rounds of three make 12 entries, enough to fill a batch
// of ten if they were counted.
TEST_F(ApplicationLogTest, EntriesAboutTheUploadsOwnRequestsStayLocal)
{
    const qsizetype before = stores().logRecords().size();
    const char* texts[] = {
        "request of api manage/chatfile/app/report_detail 2024-06-25 13:05:00",
        "2024-06-25 13:05:04.120--网络请求慢：manage/chatfile/app/report_detail--耗时：4120毫秒--数据大小：40",
        "IMErrorDetail:\n- URL:\nhttps://api.example/api/manage/chatfile/app/report_detail\n- ERRORTYPE: "
        "connectionTimeout",
    };
    for (int round = 0; round < 4; ++round) {
        for (const char* text : texts) {
            FileUtils::writeToLogFile(QString::fromUtf8(text));
        }
    }
    clock.advance(1min);
    settle();
    EXPECT_TRUE(reporter.batches.empty());
    EXPECT_EQ(LogReportUtils::instance().pendingCount(), 0);
    EXPECT_EQ(stores().logRecords().size(), before + 12); // kept locally
    // Other requests' lines go on as ever.
    writeTexts(10, QStringLiteral("request of api manage/heartbeat/record "));
    EXPECT_EQ(reporter.batches.size(), 1u);
}

// Ten texts would normally fill a batch and go at once. Without a token they are neither sent nor
// left pending, though the local log still takes them.
TEST_F(ApplicationLogTest, NothingIsSentWithoutALoginToken)
{
    app::UserData::instance().setToken(std::nullopt);
    writeTexts(10);
    FileUtils::saveOnErrorDetailLog(QStringLiteral("x"));
    settle();
    EXPECT_TRUE(reporter.batches.empty());
    EXPECT_EQ(LogReportUtils::instance().pendingCount(), 0);
    // Still kept locally: header plus the eleven entries.
    EXPECT_EQ(stores().logRecords().size(), 12);
}

// The try at 5 s finds no reporter. It appears just after that, and the try at 10 s sends the
// batch, which has waited in the queue meanwhile.
TEST_F(ApplicationLogTest, BatchWaitsForTheRepositoryAndRetriesEveryFiveSeconds)
{
    reporterRegistered = false;
    writeTexts(10);
    clock.advance(4999ms);
    EXPECT_TRUE(reporter.batches.empty());
    clock.advance(1ms);
    EXPECT_TRUE(reporter.batches.empty());
    reporterRegistered = true;
    clock.advance(5s);
    settle();
    ASSERT_EQ(reporter.batches.size(), 1u);
    EXPECT_EQ(reporter.batches.front().size(), 10u);
    clock.advance(10s);
    EXPECT_EQ(reporter.batches.size(), 1u); // sent once
}

// A refusal and an exception are handled alike: the first batch is tried again and holds back
// those behind it, which keeps the log in order. With a 1 s reply and doubling pauses the tries
// start at 0, 6, 17 and 38 s; the next would come at 79 s, after the minute.
TEST_F(ApplicationLogTest, FailedUploadsAreRetriedWithGrowingPausesOneAtATimeAndNothingIsLost)
{
    app::PreferencesStore::instance().setInt(QString::fromLatin1(app::prefs::kReportLogCompleteDate), 42);
    struct Case {
        const char* name;
        bool accept;
        bool fail;
    };
    for (const auto& c : {Case{"refused", false, false}, Case{"failed", true, true}}) {
        // Assigning a fresh value clears the records in place, so the pointer handed out by the
        // lookup stays valid.
        reporter = {};
        reporter.accept = c.accept;
        reporter.fail = c.fail;
        reporter.replyTime = 1s;
        const qint64 start = clock.nowMs();
        // A minute of four batches, written while uploads fail.
        for (int second = 0; second < 60; ++second) {
            if (second % 15 == 0) {
                writeTexts(10, QString::fromLatin1(c.name) + QStringLiteral(" %1.").arg(second));
            }
            clock.advance(1s);
        }
        // Both cases expect the same pauses, so the accepted uploads that end the first case must
        // have put the pause back to 5 s.
        std::vector<qint64> pauses;
        for (std::size_t i = 1; i < reporter.attemptsAtMs.size(); ++i) {
            pauses.push_back(reporter.attemptsAtMs[i] - reporter.attemptsAtMs[i - 1]);
        }
        // Each try takes the reply time of 1 s, then waits 5 s, 10 s, 20 s, ...: four tries in the minute,
        // all of the first batch.
        EXPECT_EQ(pauses, (std::vector<qint64>{6000, 11000, 21000})) << c.name;
        EXPECT_EQ(reporter.attemptsAtMs.front(), start) << c.name;
        EXPECT_EQ(reporter.maxInFlight, 1) << c.name;
        for (const auto& batch : reporter.batches) {
            EXPECT_EQ(batch, reporter.batches.front()) << c.name;
        }
        EXPECT_EQ(LogReportUtils::instance().queuedBatchCount(), 4) << c.name;
        EXPECT_EQ(app::PreferencesStore::instance().getInt(QString::fromLatin1(app::prefs::kReportLogCompleteDate)),
                  42)
            << c.name;

        // The server takes them again: the four go one after another, in order, each once.
        reporter.accept = true;
        reporter.fail = false;
        clock.advance(5min);
        ASSERT_EQ(reporter.accepted.size(), 4u) << c.name;
        for (std::size_t i = 0; i < 4; ++i) {
            // The number after the name is the second in which the batch was written: for i = 2 in
            // the first case the text is "refused 30.1".
            EXPECT_EQ(contents(reporter.accepted[i]).front(),
                      std::string(c.name) + " " + std::to_string(i * 15) + ".1")
                << c.name;
        }
        EXPECT_EQ(reporter.maxInFlight, 1) << c.name;
        EXPECT_EQ(LogReportUtils::instance().queuedBatchCount(), 0) << c.name;
        EXPECT_EQ(app::PreferencesStore::instance().getInt(QString::fromLatin1(app::prefs::kReportLogCompleteDate)),
                  reporter.accepted.back().back()["time_stamp"].get<qint64>())
            << c.name;
        app::PreferencesStore::instance().setInt(QString::fromLatin1(app::prefs::kReportLogCompleteDate), 42);
    }
}

// A batch gets kMaxAttempts tries and is then dropped, since one that is refused for good would
// block the queue. Two batches make twice that many tries, and the last try carries entries 11 to
// 20.
TEST_F(ApplicationLogTest, ABatchNeverTakenIsGivenUpSoTheNextOnesGo)
{
    reporter.accept = false;
    writeTexts(20);
    clock.advance(2h);
    EXPECT_EQ(reporter.batches.size(), std::size_t(2 * LogReportUtils::kMaxAttempts));
    EXPECT_EQ(contents(reporter.batches.back()).front(), "entry 11");
    EXPECT_EQ(LogReportUtils::instance().queuedBatchCount(), 0);
}

// Five batches more than the queue holds are written while the first upload waits for its reply.
// The surplus is dropped, so a long outage cannot make the queue grow without bound.
TEST_F(ApplicationLogTest, WaitingBatchesAreBoundedAndDroppedAtSignOut)
{
    reporter.fail = true;
    reporter.replyTime = 1s;
    writeTexts(10 * (LogReportUtils::kMaxQueuedBatches + 5));
    EXPECT_EQ(LogReportUtils::instance().queuedBatchCount(), LogReportUtils::kMaxQueuedBatches);
    EXPECT_EQ(reporter.inFlight, 1);
    // The reply must arrive before fail is cleared, as the reporter reads the flag after its
    // sleep. From then on a try would succeed, so an upload after the sign-out would show as a
    // second batch.
    clock.advance(1s);
    reporter.fail = false;
    app::UserData::instance().setToken(std::nullopt);
    clock.advance(10min);
    EXPECT_EQ(LogReportUtils::instance().queuedBatchCount(), 0);
    EXPECT_EQ(reporter.batches.size(), 1u); // the failed one; nothing after the sign-out
}

// These texts are filtered out ahead of the store, unlike the lines about uploads, which are kept
// locally.
TEST_F(ApplicationLogTest, PresenceAndTypingTextsAreDropped)
{
    const qsizetype before = stores().logRecords().size();
    for (const char* text : {"publish mobileCheckPCLive", "PCLive", "cmd input_status on chA"}) {
        FileUtils::writeToLogFile(QString::fromLatin1(text));
    }
    settle();
    EXPECT_EQ(stores().logRecords().size(), before);
    EXPECT_EQ(LogReportUtils::instance().pendingCount(), 0);
}

// Masking has to cover both the stored record and the uploaded one. The login reply is a lone
// ordinary entry and stays pending, so the single upload carries just the error detail.
TEST_F(ApplicationLogTest, SecretsNeverReachTheStoreOrTheUpload)
{
    FileUtils::writeToLogFile(QStringLiteral(R"(login reply {"token":"tok-live-1","userId":5})"));
    FileUtils::saveOnErrorDetailLog(QStringLiteral("POST /api/x?password=hunter2"));
    clock.advance(LogReportUtils::kErrorDelay);
    settle();
    for (const QString& record : stores().logRecords()) {
        EXPECT_FALSE(record.contains(QLatin1String("tok-live-1"))) << record.toStdString();
        EXPECT_FALSE(record.contains(QLatin1String("hunter2"))) << record.toStdString();
    }
    ASSERT_EQ(reporter.batches.size(), 1u);
    EXPECT_EQ(reporter.batches.front().dump().find("hunter2"), std::string::npos);
}

// The limit counts headers as well. The first header and 1005 texts make 1006 records, so the six
// oldest go and text 6 leads; the restart adds a header and one text, which push out texts 6 and
// 7.
TEST_F(ApplicationLogTest, StoreKeepsTheNewestThousandAcrossARestart)
{
    app::UserData::instance().setToken(std::nullopt); // keep the uploads out of this one
    for (int i = 1; i <= 1005; ++i) {
        stores().addLog(QStringLiteral("text %1").arg(i));
    }
    QStringList records = stores().logRecords();
    ASSERT_EQ(records.size(), 1000);
    EXPECT_TRUE(records.front().startsWith(QLatin1String("text 6 time="))) << records.front().toStdString();

    stores().close();
    stores().openDataBase(); // the next start adds its header
    FileUtils::writeToLogFile(QStringLiteral("after restart"));
    records = stores().logRecords();
    ASSERT_EQ(records.size(), 1000);
    EXPECT_TRUE(records.front().startsWith(QLatin1String("text 8 time="))) << records.front().toStdString();
    EXPECT_TRUE(records.at(998).startsWith(QLatin1String("log-version= 2024-06-25  Platform = windows")));
    EXPECT_TRUE(records.back().startsWith(QLatin1String("after restart time=")));
}

// Opening has to cope with a file that is no database and with one whose signature is right but
// whose pages are not. Both times a new log begins, holding just the header and the new entry.
TEST_F(ApplicationLogTest, CorruptLogStoreIsReplacedAndTheLogGoesOn)
{
    const QString path = dir.filePath(QStringLiteral("databases/log.db"));
    struct Case {
        const char* name;
        QByteArray content;
    };
    QByteArray header("SQLite format 3");
    // The SQLite signature ends in a zero byte, which QByteArray leaves out when it is built from
    // a literal.
    header.append('\0');
    const Case cases[] = {{"garbage", QByteArray("this is not a database at all").repeated(200)},
                          {"damaged pages", header + QByteArray(8192, '\x7f')}};
    for (const auto& c : cases) {
        stores().close();
        // A leftover write-ahead log could otherwise be applied to the planted file.
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        EXPECT_NO_THROW(stores().openDataBase()) << c.name;
        FileUtils::writeToLogFile(QStringLiteral("goes on"));
        const QStringList records = stores().logRecords();
        ASSERT_EQ(records.size(), 2) << c.name;
        EXPECT_TRUE(records.front().startsWith(QLatin1String("log-version= "))) << c.name;
        EXPECT_TRUE(records.back().startsWith(QLatin1String("goes on"))) << c.name;
    }
}

// findLog puts a line break before each record and ends with the platform and version line. That
// line is made while reading and is not a record, so it is all that an emptied log gives.
TEST_F(ApplicationLogTest, ReadingOutAndClearingTheLog)
{
    stores().deleteLog();
    EXPECT_EQ(stores().findLog(), QStringLiteral("\nPlatform = windows  app-version= 2.9.9"));
    FileUtils::writeToLogFile(QStringLiteral("one"));
    const QString out = stores().findLog();
    EXPECT_TRUE(out.startsWith(QLatin1String("\none time="))) << out.toStdString();
    EXPECT_TRUE(out.endsWith(QLatin1String("\nPlatform = windows  app-version= 2.9.9")));
    FileUtils::clearReportLogFile();
    EXPECT_TRUE(stores().logRecords().isEmpty());
}

// An unusable folder must not cost the caller its entry or raise an error: addLog still returns
// the entry, and put and get report the failure through their results.
TEST_F(ApplicationLogTest, UnopenedStoreHandsBackTheEntryUnsaved)
{
    stores().close();
    // A folder that cannot be made: a file stands where it should be.
    QFile blocker(dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    stores().setFolder(dir.filePath(QStringLiteral("blocked/databases")));
    const app::LogEntry entry = stores().addLog(QStringLiteral("kept in memory"));
    EXPECT_EQ(entry.content, QStringLiteral("kept in memory"));
    EXPECT_FALSE(stores().isLogOpen());
    EXPECT_EQ(stores().findLog(), QStringLiteral("日志数据库未初始化"));
    EXPECT_FALSE(stores().put(QStringLiteral("k"), "v"));
    EXPECT_EQ(stores().get(QStringLiteral("k")), std::nullopt);
}

// An unknown key reads as an empty JSON text, which the first get also stores. Arrays and objects
// come back equal, the array even after reopening; a number is accepted by put, yet get returns
// nothing for it.
TEST_F(ApplicationLogTest, KeyValueStoreReadsAndWrites)
{
    const QString key = QStringLiteral("IMTopListuuid-1");
    EXPECT_EQ(stores().get(key), nlohmann::ordered_json(""));
    EXPECT_EQ(stores().get(key), nlohmann::ordered_json("")); // stored now
    const auto list = nlohmann::ordered_json::array({"chA", "chgpB", "chsnC"});
    EXPECT_TRUE(stores().put(key, list));
    stores().close();
    stores().openDataBase();
    EXPECT_EQ(stores().get(key), list);
    EXPECT_TRUE(stores().put(QStringLiteral("map"), nlohmann::ordered_json{{"a", 1}}));
    EXPECT_EQ(stores().get(QStringLiteral("map")), (nlohmann::ordered_json{{"a", 1}}));
    EXPECT_TRUE(stores().put(QStringLiteral("number"), 5));
    EXPECT_EQ(stores().get(QStringLiteral("number")), std::nullopt);
}

TEST(LogEntryTest, TextFormShowsTheTimeToTheMillisecond)
{
    const app::LogEntry entry{QStringLiteral("hello"), QDateTime(QDate(2024, 6, 25), QTime(13, 45, 12, 123))};
    EXPECT_EQ(entry.text(), QStringLiteral("hello time=2024-06-25 13:45:12.123"));
}

// The line carries no morning or afternoon mark: 13:05 becomes 01:05, and the hours after midnight
// and noon both show as 12.
TEST(VersionLogTest, LinesUseTheTwelveHourClockAndDatedFiles)
{
    struct Case {
        QTime time;
        const char* expected;
    };
    const Case cases[] = {{QTime(13, 5), "2024-06-25-01:05 v2"},
                          {QTime(0, 30), "2024-06-25-12:30 v2"},
                          {QTime(12, 0), "2024-06-25-12:00 v2"},
                          {QTime(9, 59), "2024-06-25-09:59 v2"}};
    for (const auto& c : cases) {
        EXPECT_EQ(app::AppFileUtils::versionLogLine(QDateTime(QDate(2024, 6, 25), c.time), QStringLiteral("v2")),
                  QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(app::AppFileUtils::versionLogFileName(QDate(2024, 6, 25)), QStringLiteral("version_log_2024-06-25.txt"));

    QTemporaryDir dir;
    app::AppFileUtils::setLocalCachePath(dir.path());
    app::AppFileUtils::writeLogToFile(QStringLiteral("first"), QStringLiteral("version_log_2024-06-25.txt"));
    // Empty text adds nothing, not even a line break.
    app::AppFileUtils::writeLogToFile(QString(), QStringLiteral("version_log_2024-06-25.txt"));
    // The folders in the name are dropped, so the file lands in Log as escape.txt instead of
    // outside the cache path.
    app::AppFileUtils::writeLogToFile(QStringLiteral("sëcond"), QStringLiteral("../../escape.txt"));
    // The cache path is static state, so it is cleared before the temporary folder goes away.
    app::AppFileUtils::setLocalCachePath({});
    QFile file(dir.filePath(QStringLiteral("Log/version_log_2024-06-25.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("first\n"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Log/escape.txt"))));
}
