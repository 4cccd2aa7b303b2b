#include "app/service/user_data.h"
#include "app/ui_kit/format_utils.h"
#include "tests/kit_services/kit_fixture.h"

#include <QLabel>

namespace {

using namespace kit_tests;
using app::UserData;

const QString kPath = QStringLiteral("usercenter/user/maintenance/detail");

class MaintenanceGate : public KitTest {
protected:
    int opened = 0;
    std::function<void()> open()
    {
        return [this] { ++opened; };
    }
};

TEST_F(MaintenanceGate, OffRunsTheActionAndStoresZero)
{
    UserData::instance().setServerStatus(1);
    server.on(kPath, ApiAnswer::success(Json{{"maintenance_status", 0}}));
    run(app::MaintenanceGate::checkService(open()));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(UserData::instance().serverStatus(), 0);
    EXPECT_EQ(host->overlayCount(), 0);
    ASSERT_EQ(server.requestsTo(kPath).size(), 1);
    EXPECT_EQ(server.requestsTo(kPath).first().body, QByteArray("{}"));
}

TEST_F(MaintenanceGate, OnShowsTheWindowInTwentyFourHourTimesAndTwoClosesFollowKnown)
{
    // 15:00 to 17:30 on 3 March 2025 in the test's zone.
    const qint64 start = QDateTime(QDate(2025, 3, 3), QTime(15, 0)).toSecsSinceEpoch();
    const qint64 end = QDateTime(QDate(2025, 3, 3), QTime(17, 30)).toSecsSinceEpoch();
    server.on(kPath,
              ApiAnswer::success(Json{{"maintenance_status", 1}, {"start_time", start}, {"end_time", end}}));
    // Something already open below the notice.
    host->showOverlay(new QLabel(QStringLiteral("below")));
    run(app::MaintenanceGate::checkService(open()));
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(UserData::instance().serverStatus(), 1);
    auto* alert = top<app::ServiceStopAlert>();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(
        alert->message().contains(QStringLiteral("Our App will Undergo maintenance on 2025/03/03/15:00 - "
                                                 "2025/03/03/17:30, During")))
        << alert->message().toStdString();
    EXPECT_TRUE(alert->message().startsWith(QStringLiteral("Dear Users :\n")));
    EXPECT_EQ(alert->knownButton()->text(), QString::fromUtf8("\xD0\x9E"
                                                              "k"))
        << "the Cyrillic О";
    EXPECT_NE(alert->findChild<QLabel*>(QStringLiteral("brand")), nullptr);

    pressBeside();
    EXPECT_EQ(top<app::ServiceStopAlert>(), alert) << "a press beside it does not close it";

    click(alert->knownButton());
    EXPECT_EQ(host->overlayCount(), 0) << "the acknowledgement and the button each close one overlay";
    EXPECT_EQ(opened, 0);
}

TEST_F(MaintenanceGate, RefusedOrFailedRequestsDoNothingAndKeepTheStoredState)
{
    struct Case {
        const char* name;
        ApiAnswer answer;
    };
    const std::vector<Case> cases = {
        {"non-zero envelope status", ApiAnswer::failure(500, QStringLiteral("bad input"))},
        {"HTTP failure", ApiAnswer::http(502)},
        {"broken connection", ApiAnswer::drop()},
    };
    for (const Case& c : cases) {
        UserData::instance().setServerStatus(1);
        server.on(kPath, c.answer);
        run(app::MaintenanceGate::checkService(open()));
        EXPECT_EQ(opened, 0) << c.name;
        EXPECT_EQ(host->overlayCount(), 0) << c.name;
        EXPECT_EQ(UserData::instance().serverStatus(), 1) << c.name;
        run(app::MaintenanceGate::checkServiceApi());
        EXPECT_EQ(UserData::instance().serverStatus(), 1) << c.name << ": the start refresh keeps it too";
    }
}

TEST_F(MaintenanceGate, StartRefreshStoresAnyStatusAndCallersAskOnlyAtOne)
{
    server.on(kPath, ApiAnswer::success(Json{{"maintenance_status", 7}}));
    run(app::MaintenanceGate::checkServiceApi());
    EXPECT_EQ(UserData::instance().serverStatus(), 7);
    EXPECT_EQ(host->overlayCount(), 0);

    // 7 is no maintenance: the function opens without asking.
    server.clearRequests();
    app::MaintenanceGate::openUnlessMaintenance(open());
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(server.requestsTo(kPath).isEmpty());

    // 1 asks first; the server now says 0.
    UserData::instance().setServerStatus(1);
    server.on(kPath, ApiAnswer::success(Json{{"maintenance_status", 0}}));
    app::MaintenanceGate::openUnlessMaintenance(open());
    EXPECT_EQ(opened, 1) << "not before the answer";
    ASSERT_TRUE(testing_support::waitUntil([&] { return opened == 2; }));
    EXPECT_EQ(UserData::instance().serverStatus(), 0);
}

} // namespace
