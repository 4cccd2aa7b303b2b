/*
 * Checks how usage codes are reported and how the program's own log is uploaded, with the real
 * client, repository and reporter talking to a fake server. The usage tests compare whole bodies
 * byte for byte, which needs a fixed time and application version. The log tests take the reporter
 * alone first and then close the loop: a line goes through FileUtils to the store and the remote
 * log, from there to the server, and a failure there writes further lines. In that loop time is
 * virtual while the network is real, so a test advances the clock and then waits for the replies.
 */
#include "operations_fixture.h"

#include "app/core/file_utils.h"
#include "app/core/lifecycle_timer.h"
#include "app/service/document_store_manager.h"
#include "app/service/log_report_utils.h"
#include "app/service/preference_keys.h"
#include "app/service/usage_tracking.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "tests/fakes/manual_scheduler.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

using namespace operations_one;

class UsageTracking : public OperationsTest {
protected:
    void SetUp() override
    {
        OperationsTest::SetUp();
        QCoreApplication::setApplicationVersion(QStringLiteral("2.9.9"));
        // The session callbacks read token and userId when they are called, so a test can change
        // userId between two calls without building the source again. The fixed moment has 45 ms
        // and a second part of 0, which the bodies show as 07:08:09.045.
        remote = std::make_unique<app::RemoteDataSourceImpl>(
            *client, [this] { return app::HttpSession{[this] { return token; }, [this] { return userId; }}; },
            [] {
                return app::RemoteDataSourceImpl::Moment{
                    QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 45)), 0};
            },
            [this](const QString& text) { log.appLog.append(text); });
    }

    std::unique_ptr<app::RemoteDataSourceImpl> remote;
};

TEST_F(UsageTracking, ReportsTheCodeWithTheKeysTheServerGroupsBy)
{
    struct Case {
        const char* name;
        QString userId;
        QByteArray body;
    };
    // The order of the keys counts, and so does the space at the end of the key "uuid ". The id is
    // stored as text but leaves as a number: "7" becomes 7, while an empty text and "7x" become
    // null and the report is sent all the same.
    const Case cases[] = {
        {"signed in", "7",
         R"({"user_id":7,"uuid ":"uuid-1","version_number":"2.9.9","device_type":"windows",)"
         R"("current_time":"2024-05-06 07:08:09.045","current_spstring":"aao***001"})"},
        {"before sign-in the id is null", "",
         R"({"user_id":null,"uuid ":"uuid-1","version_number":"2.9.9","device_type":"windows",)"
         R"("current_time":"2024-05-06 07:08:09.045","current_spstring":"aao***001"})"},
        {"a malformed id is null too", "7x",
         R"({"user_id":null,"uuid ":"uuid-1","version_number":"2.9.9","device_type":"windows",)"
         R"("current_time":"2024-05-06 07:08:09.045","current_spstring":"aao***001"})"},
    };
    for (const Case& c : cases) {
        userId = c.userId;
        server.clearRequests();
        run(remote->addGoLangLog(QStringLiteral("aao***001")));
        ASSERT_EQ(server.requests().size(), 1) << c.name;
        EXPECT_EQ(server.requests().first().path, QStringLiteral("manage/config/app/operate/log")) << c.name;
        EXPECT_EQ(server.requests().first().body, c.body) << c.name;
    }
}

TEST(UsageCodes, TimeTextAndCodeForm)
{
    const QDateTime at(QDate(2024, 12, 31), QTime(23, 59, 58, 7));
    // The milliseconds are padded to three digits, 7 giving 007. A second argument of 0 adds
    // nothing, and 42 adds three more digits, 042, so the fraction reads 007042.
    EXPECT_EQ(app::usageTimeText(at, 0), QStringLiteral("2024-12-31 23:59:58.007"));
    EXPECT_EQ(app::usageTimeText(at, 42), QStringLiteral("2024-12-31 23:59:58.007042"));

    for (const char* good : {"aao***001", "aeo***0010", "aeo***0012", "afo***007"}) {
        EXPECT_TRUE(app::isUsageCode(QString::fromLatin1(good))) << good;
    }
    // Each sample breaks the form in one place: capitals, two asterisks, two digits, five digits,
    // two letters, and a space at the end, which shows that the whole text has to match.
    for (const char* bad : {"AAO***001", "aao**001", "aao***01", "aao***00100", "aa***001", "aao***001 "}) {
        EXPECT_FALSE(app::isUsageCode(QString::fromLatin1(bad))) << bad;
    }
}

TEST_F(UsageTracking, ReportUsageGoesThroughTheRegisteredSourceWithoutWaiting)
{
    framework::Registry registry;
    app::reportUsage(QStringLiteral("aan***001"), &registry); // none registered: nothing happens
    registry.put<app::RemoteDataSource>(std::move(remote), QString::fromLatin1(app::RemoteDataSource::kTag));
    server.on("manage/config/app/operate/log", ApiAnswer::failure(90001, "refused"));
    QStringList unhandled;
    framework::setErrorSink([&unhandled](const QString& error) { unhandled.append(error); });
    app::reportUsage(QStringLiteral("aan***001"), &registry);
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requests().size() == 1; }));
    EXPECT_EQ(server.requests().first().json()["current_spstring"], "aan***001");
    // The failure is in the log once, from the reply parser, not again as an unhandled task error.
    ASSERT_TRUE(testing_support::waitUntil([&] { return log.appLogCount(QStringLiteral("Throwing error from repository")) == 1; }));
    // An unhandled error could reach the sink later than the log line, so some time passes before
    // the check; looking at once might find the list empty because it was too early.
    testing_support::spin(std::chrono::milliseconds(50));
    framework::setErrorSink({});
    EXPECT_TRUE(unhandled.isEmpty()) << unhandled.join(QLatin1Char('\n')).toStdString();
}

class LogReport : public OperationsTest {};

TEST_F(LogReport, UploadsTheBatchAndAFailedUploadNeverSignsOut)
{
    int signOuts = 0;
    app::setReplyActions({[] { return QStringLiteral("/pcmain"); },
                          [&signOuts](std::optional<QString>) { ++signOuts; }, {}});

    framework::Registry registry;
    app::LogReporter& reporter = app::registerLogReporter(registry, *repository);
    EXPECT_EQ(registry.tryFind<app::LogReporter>(QStringLiteral("Repository")), &reporter);

    const Json batch = Json::array({Json{{"log_type", "log"}, {"log_content", "a"}, {"time_stamp", 5}}});
    EXPECT_TRUE(run(reporter.reportLog(batch)));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().path, QStringLiteral("manage/chatfile/app/report_detail"));
    EXPECT_EQ(server.requests().first().body, QByteArray(R"({"logs_data":[{"log_type":"log","log_content":"a","time_stamp":5}]})"));

    // Status 2005 with old_device 1 is the answer that makes user_info sign out further down. Here
    // the caller still gets an AppException, but the counter has to stay at 0.
    server.on("manage/chatfile/app/report_detail", ApiAnswer::failure(2005, "elsewhere", Json{{"old_device", 1}}));
    EXPECT_THROW(run(reporter.reportLog(batch)), app::AppException);
    EXPECT_EQ(signOuts, 0);

    // A failed upload stays out of the application log, which is what gets uploaded: refused or not
    // answered at all, it would otherwise be uploaded again and fail again.
    log.appLog.clear();
    server.on("manage/chatfile/app/report_detail", ApiAnswer::http(500, "down"));
    EXPECT_ANY_THROW(run(reporter.reportLog(batch)));
    server.on("manage/chatfile/app/report_detail", ApiAnswer::close());
    EXPECT_ANY_THROW(run(reporter.reportLog(batch)));
    EXPECT_TRUE(log.appLog.isEmpty()) << log.appLog.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(log.error.isEmpty());

    // Another operation with the same status does sign out: the exemption is the upload's alone.
    server.on("usercenter/user/user_info", ApiAnswer::failure(2005, "elsewhere", Json{{"old_device", 1}}));
    EXPECT_THROW(run(repository->getUserInfo()), app::AppException);
    EXPECT_EQ(signOuts, 1);
    app::setReplyActions({{}, [](std::optional<QString>) {}, {}});
}


// The application log as the program runs it: the real client and repository write their lines through
// FileUtils into the log store and the remote log, which uploads through the registered repository
// reporter to the fake API. Every failure the client reports on the console becomes an error detail
// too, the upload's own included: the worst a crash handler could do.
class LogUploadRoad : public OperationsTest {
protected:
    // Watches the real reporter: how many uploads are under way at once and which batches were taken.
    class WatchedReporter final : public app::LogReporter {
    public:
        explicit WatchedReporter(app::LogReporter& inner)
            : m_inner(inner)
        {
        }
        QCoro::Task<bool> reportLog(Json records) override
        {
            // The counters go up before the wait, so tries includes failed uploads. inFlight comes
            // down on both ways out, by return and by exception; a missed decrement would keep
            // tick() and TearDown() waiting for an upload that has ended.
            ++tries;
            ++inFlight;
            maxInFlight = std::max(maxInFlight, inFlight);
            bool taken = false;
            try {
                taken = co_await m_inner.reportLog(records);
            } catch (...) {
                --inFlight;
                throw;
            }
            --inFlight;
            if (taken) {
                accepted.push_back(records);
            }
            co_return taken;
        }
        int tries = 0;
        int inFlight = 0;
        int maxInFlight = 0;
        std::vector<Json> accepted;

    private:
        app::LogReporter& m_inner;
    };

    void SetUp() override
    {
        app::setAppScheduler(&virtualClock);
        OperationsTest::SetUp();
        token = QStringLiteral("tok-log-1");
        app::UserData::instance().setToken(token);
        stores().setFolder(folder.filePath(QStringLiteral("databases")));
        stores().openDataBase();

        app::ApiClientOptions options;
        options.baseUrl = server.baseUrl();
        options.sslConfiguration = server.clientConfiguration();
        options.timeout = timeout;
        options.uploadTimeout = timeout;
        // Without retries one try of the reporter is one request, which lets the test compare the
        // two counts.
        options.retries = 0;
        options.cache = cache.get();
        options.token = [this] { return token; };
        options.country = [this] { return country; };
        options.clock = [this] { return virtualClock.nowMs(); }; // slow replies are measured on it
        // Here the loop closes. The client's lines go to the log that is uploaded, and its errors
        // become error details, so a failing upload would feed the next one if its own lines were
        // not held back.
        options.log.appLog = [](const QString& text) { app::FileUtils::writeToLogFile(text); };
        options.log.debug = [this](const QString& text) { log.debug.append(text); };
        options.log.error = [](const QString& text) { app::FileUtils::saveOnErrorDetailLog(text); };
        auto logged = std::make_unique<app::ApiClientProvider>(options);
        // The new repository replaces the old one while the old client still exists, and the
        // client is replaced after that. Moving the pointer leaves the provider at its address, so
        // the reference given to the repository stays valid.
        repository = std::make_unique<app::RepositoryImpl>(
            *logged, [this] { return app::HttpSession{[this] { return token; }, [this] { return userId; }}; },
            [](const QString& text) { app::FileUtils::writeToLogFile(text); });
        client = std::move(logged);

        inner = &app::registerLogReporter(registry, *repository);
        watched = std::make_unique<WatchedReporter>(*inner);
        app::LogReportUtils::instance().reset();
        // The lookup puts the watched reporter in front of the registered one, so an upload passes
        // the counters on its way to the repository. The singleton outlives the fixture, hence the
        // empty lookup in TearDown().
        app::LogReportUtils::instance().setReporterLookup([this]() -> app::LogReporter* { return watched.get(); });
    }

    void TearDown() override
    {
        // Coroutines under way use this fixture and its reporter, so they have to finish before
        // the parts are taken down.
        testing_support::waitUntil([this] { return watched->inFlight == 0 && pollsUnderWay == 0; });
        app::LogReportUtils::instance().setReporterLookup({});
        app::LogReportUtils::instance().reset();
        app::UserData::instance().setToken(std::nullopt);
        stores().close();
        stores().setFolder({});
        OperationsTest::TearDown();
        app::setAppScheduler(nullptr);
    }

    static app::DocumentStoreManager& stores() { return app::DocumentStoreManager::instance(); }

    // One call of the kind the client makes all the time; its failure also goes to the error hooks.
    void poll()
    {
        ++pollsUnderWay;
        // The fixture is a parameter and not a capture: parameters are copied into the coroutine's
        // frame, whereas captures live in the lambda object, which is gone when poll() returns
        // with the request still open.
        auto call = [](LogUploadRoad* test) -> QCoro::Task<> {
            try {
                (void)co_await test->repository->getUserInfo();
            } catch (const std::exception& error) {
                app::FileUtils::saveOnErrorDetailLog(QString::fromUtf8(error.what()));
            }
            --test->pollsUnderWay;
        };
        framework::startTask(call(this));
    }

    // Moves the virtual clock on by one second and lets the requests it started come back.
    void tick()
    {
        // Pauses pass in virtual seconds, requests take real time. Waiting for both counters to
        // reach 0 has the replies dealt with before the clock moves again.
        virtualClock.advance(std::chrono::seconds(1));
        ASSERT_TRUE(testing_support::waitUntil([this] { return watched->inFlight == 0 && pollsUnderWay == 0; }));
    }

    // The stored entries of one kind, as the upload records them.
    QStringList stored(bool errors) const
    {
        QStringList kept;
        for (const QString& record : stores().logRecords()) {
            // Lines that name the upload's path are skipped because the uploads must not carry
            // them; with them the two lists could not match.
            if (record.startsWith(QLatin1String("log-version=")) ||
                record.contains(QLatin1String("chatfile/app/report_detail"))) {
                continue;
            }
            if (record.startsWith(QLatin1String("IMErrorDetail")) == errors) {
                kept.append(record);
            }
        }
        return kept;
    }

    // The records the server took, of one type, in the form the log store keeps them.
    QStringList uploaded(const char* logType) const
    {
        QStringList taken;
        for (const Json& batch : watched->accepted) {
            for (const Json& record : batch) {
                if (record["log_type"] == logType) {
                    // A record holds text and time apart, while the store holds one line.
                    // Rebuilding a LogEntry and taking its text() gives the stored form, so the
                    // lists can be compared directly.
                    const app::LogEntry entry{QString::fromStdString(record["log_content"].get<std::string>()),
                                              QDateTime::fromMSecsSinceEpoch(record["time_stamp"].get<qint64>())};
                    taken.append(entry.text());
                }
            }
        }
        return taken;
    }

    fakes::ManualScheduler virtualClock;
    framework::Registry registry;
    app::LogReporter* inner = nullptr;
    std::unique_ptr<WatchedReporter> watched;
    int pollsUnderWay = 0;
};

TEST_F(LogUploadRoad, AMinuteOfFailingRequestsMakesAFewUploadsOneAtATimeAndLosesNoBatch)
{
    struct Case {
        const char* name;
        ApiAnswer failing;
    };
    const Case cases[] = {{"HTTP 500", ApiAnswer::http(500, "down")},
                          {"refused", ApiAnswer::failure(90002, "unknown")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reporter and store are emptied together, since the checks below match the store with the
        // list of uploads and lines of the case before would upset them.
        app::LogReportUtils::instance().reset();
        stores().deleteLog();
        watched->tries = 0;
        watched->maxInFlight = 0;
        watched->accepted.clear();
        server.clearRequests();
        const ApiAnswer failing = c.failing;
        server.setFallback([failing](const fakes::ApiRequest&) { return failing; });

        // A minute of a call every second, every request failing, the uploads' own included.
        for (int second = 0; second < 60; ++second) {
            poll();
            tick();
        }
        const int triesInTheMinute = watched->tries;
        RecordProperty(std::string(c.name) + " uploads in the failing minute", triesInTheMinute);
        // Tries after 0, 5, 15 and 35 s of pauses; an upload per entry would have grown without end.
        EXPECT_GE(triesInTheMinute, 2);
        EXPECT_LE(triesInTheMinute, 5);
        EXPECT_EQ(server.requestsTo(QStringLiteral("manage/chatfile/app/report_detail")).size(), triesInTheMinute);
        EXPECT_TRUE(watched->accepted.empty());
        EXPECT_GT(app::LogReportUtils::instance().queuedBatchCount(), 2);

        // The API answers again: what the batches hold arrives, in order, each entry once.
        server.setFallback([](const fakes::ApiRequest&) { return ApiAnswer::success(); });
        // The limit of 600 virtual seconds ends the loop if a batch never leaves, and the check
        // after it then fails.
        for (int second = 0; second < 600 && app::LogReportUtils::instance().queuedBatchCount() > 0; ++second) {
            tick();
        }
        EXPECT_EQ(app::LogReportUtils::instance().queuedBatchCount(), 0);
        EXPECT_EQ(watched->maxInFlight, 1);
        RecordProperty(std::string(c.name) + " most uploads at once", watched->maxInFlight);
        RecordProperty(std::string(c.name) + " batches taken after it", int(watched->accepted.size()));

        const QStringList ordinary = stored(false);
        // Entries that do not fill a batch yet are pending, so they are taken off the end: with
        // 124 stored and 4 pending, the first 120 are compared. Equal lists show that nothing is
        // lost, doubled or out of order.
        const qsizetype batched = ordinary.size() - app::LogReportUtils::instance().pendingCount();
        EXPECT_GT(batched, 100);
        EXPECT_EQ(uploaded("log"), ordinary.first(batched));
        // Error details: the first of the minute up to its limit.
        const QStringList errors = stored(true);
        // More errors than the limit must be stored, or the comparison below would pass without
        // the limit coming into play.
        ASSERT_GT(errors.size(), app::LogReportUtils::kErrorsPerMinute);
        EXPECT_EQ(uploaded("error"), errors.first(app::LogReportUtils::kErrorsPerMinute));
        for (const Json& batch : watched->accepted) {
            EXPECT_EQ(batch.dump().find("report_detail"), std::string::npos);
        }
        // The preference has to hold the time of the last record in the last accepted batch.
        EXPECT_EQ(app::PreferencesStore::instance().getInt(QString::fromLatin1(app::prefs::kReportLogCompleteDate)),
                  watched->accepted.back().back()["time_stamp"].get<qint64>());
    }
}

TEST_F(LogUploadRoad, OnTheNormalRoadBatchesGoAtOnceAndTheUploadsOwnLinesStayLocal)
{
    for (int i = 1; i <= 25; ++i) {
        app::FileUtils::writeToLogFile(QStringLiteral("entry %1").arg(i));
    }
    // The clock stands still here: ten entries make a batch that leaves at once, so 25 entries
    // give two uploads, 1 to 10 and 11 to 20, and leave 21 to 25 pending.
    ASSERT_TRUE(testing_support::waitUntil([this] { return watched->accepted.size() == 2; }));
    const QList<fakes::ApiRequest> uploads = server.requestsTo(QStringLiteral("manage/chatfile/app/report_detail"));
    ASSERT_EQ(uploads.size(), 2);
    const Json first = uploads.first().json();
    ASSERT_EQ(first["logs_data"].size(), 10u);
    const Json& record = first["logs_data"][0];
    std::vector<std::string> keys;
    for (const auto& [key, value] : record.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"log_type", "log_content", "device_info", "time_stamp"}));
    EXPECT_EQ(record["log_type"], "log");
    EXPECT_EQ(record["log_content"], "entry 1");
    EXPECT_EQ(uploads.last().json()["logs_data"].back()["log_content"], "entry 20");

    app::FileUtils::saveOnErrorDetailLog(QStringLiteral("widget failed"));
    // An error does not join the pending entries; it goes in a batch of its own after a delay, so
    // the clock has to move on first.
    virtualClock.advance(app::LogReportUtils::kErrorDelay);
    ASSERT_TRUE(testing_support::waitUntil([this] { return watched->accepted.size() == 3; }));
    // The time stamp cannot be known beforehand and is taken from the record itself. The rest must
    // match, including the prefix and line end put around the text.
    EXPECT_EQ(watched->accepted.back(),
              (Json::array({Json{{"log_type", "error"},
                                 {"log_content", "IMErrorDetail:widget failed \n"},
                                 {"device_info", app::LogReportUtils::instance().deviceInfo().toStdString()},
                                 {"time_stamp", watched->accepted.back()[0]["time_stamp"]}}})));

    // An upload that takes 4 s is noted as slow, in the local log only.
    server.on(QStringLiteral("manage/chatfile/app/report_detail"), ApiAnswer::hold());
    for (int i = 26; i <= 30; ++i) {
        app::FileUtils::writeToLogFile(QStringLiteral("entry %1").arg(i));
    }
    // The request must have arrived before the clock moves, or the 4 s would not fall between its
    // start and its answer.
    ASSERT_TRUE(testing_support::waitUntil([this] { return server.heldCount() == 1; }));
    virtualClock.advance(std::chrono::seconds(4));
    server.releaseHeld(ApiAnswer::success());
    ASSERT_TRUE(testing_support::waitUntil([this] { return watched->accepted.size() == 4; }));
    EXPECT_TRUE(stores().findLog().contains(QStringLiteral("网络请求慢：manage/chatfile/app/report_detail")));
    // Entries 21 to 30 left together as one batch, so a count of 0 also shows that the note about
    // the slow upload was not queued.
    EXPECT_EQ(app::LogReportUtils::instance().pendingCount(), 0);
    EXPECT_EQ(watched->maxInFlight, 1);
}

} // namespace
