#include "operations_fixture.h"

#include "app/service/usage_tracking.h"
#include "framework/registry.h"

#include <QCoreApplication>

namespace {

using namespace operations_one;

class UsageTracking : public OperationsTest {
protected:
    void SetUp() override
    {
        OperationsTest::SetUp();
        QCoreApplication::setApplicationVersion(QStringLiteral("2.9.9"));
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
    EXPECT_EQ(app::usageTimeText(at, 0), QStringLiteral("2024-12-31 23:59:58.007"));
    EXPECT_EQ(app::usageTimeText(at, 42), QStringLiteral("2024-12-31 23:59:58.007042"));

    for (const char* good : {"aao***001", "aeo***0010", "aeo***0012", "afo***007"}) {
        EXPECT_TRUE(app::isUsageCode(QString::fromLatin1(good))) << good;
    }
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
    app::reportUsage(QStringLiteral("aan***001"), &registry);
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requests().size() == 1; }));
    EXPECT_EQ(server.requests().first().json()["current_spstring"], "aan***001");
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

} // namespace
