/*
 * Covers the configuration, service account and notice requests of the repository, the records of
 * the server lines, and the controller that lists those lines. The requests are compared with a
 * table of paths and JSON bodies, as for the accounts. The controller tests follow a line list
 * from the server into the stored copy and back: a fresh controller shows the stored list first,
 * replaces it when the network answers, and keeps what it has when the request fails. Each
 * controller needs its user id source set before it queries.
 */
#include "operations_fixture.h"

#include "app/service/server_lines.h"
#include "app/settings/switch_line_controller.h"

namespace {

using namespace operations_one;

class ConfigOperations : public OperationsTest {};

TEST_F(ConfigOperations, SendEveryConfigurationServiceAndNoticeRequest)
{
    auto& r = *repository;
    // Ids given as text go out as numbers, such as "7" for the lines and "31" and "2" for a
    // notice. settingPushConfig() takes only the value and adds config_type 1 itself, while
    // getAppVersionInfo() sends the caller's object as it is.
    const std::vector<WireCase> cases = {
        {"lines", op([&] { return r.queryPubNetworkLinks("7"); }), "manage/config/networklink", R"({"userId":7})"},
        {"languages", op([&] { return r.getSupportLanguages("en"); }), "manage/config/app/language",
         R"({"language":"en"})"},
        {"version: the caller's body",
         op([&] { return r.getAppVersionInfo(Json{{"app_env", 1}, {"device_type", 4}}); }),
         "manage/config/app/version", R"({"app_env":1,"device_type":4})"},
        {"push settings keep the API's spelling", op([&] { return r.getPushConfig(); }),
         "manage/config/chat/push/config/list", R"({"pageNum":1,"pangeSize":10})"},
        {"push setting save", op([&] { return r.settingPushConfig(2); }), "manage/config/chat/push/config/save",
         R"({"config_type":1,"config_value":2})"},
        {"customer service", op([&] { return r.getCustomerServiceList(); }), "manage/config/chat/customer/list",
         R"({"pageNum":0,"pageSize":10})"},
        {"service accounts with an empty search", op([&] { return r.getServiceList("7", 2); }),
         "seracc/service/list", R"({"userId":7,"search":"","pageNum":2,"pageSize":100})"},
        {"service account", op([&] { return r.getServiceDetail(55); }), "seracc/service/info/randomid",
         R"({"user_id":7,"service_id":55})"},
        {"follow", op([&] { return r.followServiceMethod(55, "1"); }), "seracc/service/follow",
         R"({"user_id":7,"service_id":55,"status":1})"},
        {"notice count in the current locale", op([&] { return r.queryExpandMessageUnreadCount(); }),
         "expand/message/unread/count", R"({"lang":"en_US"})"},
        {"notice groups", op([&] { return r.queryExpandMessageGroupMsgList(); }), "expand/message/group/msg/list",
         R"({"lang":"en_US"})"},
        {"notice processing", op([&] { return r.expandMessageProcess("31", "2"); }), "expand/message/process",
         R"({"message_id":31,"process":2})"},
    };
    // One answer serves all rows; it holds unread_count because the notice count raises an
    // exception without it.
    server.setFallback([](const fakes::ApiRequest&) { return ApiAnswer::success(Json{{"unread_count", 3}}); });
    expectWire(cases);
}

TEST_F(ConfigOperations, NoticeCountNeedsAnIntegerInAMap)
{
    struct Case {
        const char* name;
        Json data;
        // No value means that the call must throw for this data.
        std::optional<qint64> count;
    };
    // The text "12" is refused rather than converted. A list, which cannot be read by key, and
    // absent data must also end in an AppException instead of a JSON library error.
    const Case cases[] = {
        {"integer", Json{{"unread_count", 12}}, 12},
        {"text", Json{{"unread_count", "12"}}, std::nullopt},
        {"missing key", Json::object(), std::nullopt},
        {"no data", Json(), std::nullopt},
        {"list", Json::array({1}), std::nullopt},
    };
    for (const Case& c : cases) {
        server.setFallback([&](const fakes::ApiRequest&) { return ApiAnswer::success(c.data); });
        if (c.count) {
            EXPECT_EQ(run(repository->queryExpandMessageUnreadCount()), *c.count) << c.name;
        } else {
            EXPECT_THROW(run(repository->queryExpandMessageUnreadCount()), app::AppException) << c.name;
        }
    }
}

TEST(ServerLineRecords, ReadSnakeCaseAndWriteCamelCase)
{
    const Json line = Json::parse(R"({"id":3,"name":"Line B","api_url":"a.example","custom_origin":"rt.example",)"
                                  R"("open_ssl":true,"status":1,"create_time":"c","update_time":"u",)"
                                  R"("description":"d","sort":"2","opId":[1]})");
    const app::Networklink record = app::Networklink::fromJson(line);
    EXPECT_EQ(record.customOrigin, QStringLiteral("rt.example"));
    EXPECT_EQ(record.sort, std::nullopt) << "a sort given as text is not an integer";
    // Writing is not the mirror of reading: the keys change to camelCase, so this output is not in
    // the form the API sends. The unreadable sort is written as null rather than left out, and
    // opId keeps its array unchanged.
    EXPECT_EQ(record.toJson().dump(),
              R"({"id":3,"name":"Line B","apiUrl":"a.example","customOrigin":"rt.example","openSsl":true,)"
              R"("status":1,"createTime":"c","updateTime":"u","description":"d","sort":null,"opId":[1]})");

    // A reply without the key leaves the list absent, which is different from an empty list.
    EXPECT_FALSE(app::NetworkLinkModel::fromJson(Json{{"other", 1}}).networklink.has_value());
    // The second entry has nothing but a name, so missing fields must not stop a line from being
    // read.
    const app::NetworkLinkModel model =
        app::NetworkLinkModel::fromJson(Json{{"networklink", Json::array({line, Json{{"name", "Line C"}}})}});
    ASSERT_TRUE(model.networklink);
    ASSERT_EQ(model.networklink->size(), 2);
    EXPECT_EQ(model.networklink->at(1).name, QStringLiteral("Line C"));
}

class SwitchLines : public OperationsTest {
protected:
    static Json linesData(std::initializer_list<const char*> names)
    {
        Json list = Json::array();
        for (const char* name : names) {
            // The origin is derived from the name, so line "A" gets "A.rt".
            list.push_back(Json{{"name", name}, {"custom_origin", std::string(name) + ".rt"}});
        }
        return Json{{"networklink", list}};
    }
    static QStringList names(const app::SwitchLineController& controller)
    {
        QStringList out;
        for (const app::Networklink& line : controller.lines().value()) {
            // A line without a name becomes an empty string, so the result still has one entry per
            // line.
            out << line.name.value_or(QString());
        }
        return out;
    }
};

TEST_F(SwitchLines, StoredLinesFirstThenTheNetworksAndFailuresKeepTheList)
{
    app::SwitchLineController controller(*repository);
    controller.setUserIdSource([] { return QStringLiteral("7"); });

    server.on("manage/config/networklink", ApiAnswer::success(linesData({"A", "B"})));
    // Besides filling this controller, the query leaves the stored copy that the second controller
    // relies on.
    run(controller.queryNetworkLinks());
    EXPECT_EQ(names(controller), (QStringList{"A", "B"}));

    // The stored copy reaches the page while the network request is still out.
    server.on("manage/config/networklink", ApiAnswer::hold());
    // A new controller starts with no lines, so whatever it shows while the request is held can
    // only come from the stored copy.
    app::SwitchLineController second(*repository);
    second.setUserIdSource([] { return QStringLiteral("7"); });
    auto pending = second.queryNetworkLinks();
    // Waiting for both conditions proves that the two stored lines appeared while the request was
    // still unanswered.
    ASSERT_TRUE(testing_support::waitUntil([&] { return second.lines().size() == 2 && server.heldCount() == 1; }));
    EXPECT_EQ(names(second), (QStringList{"A", "B"}));
    server.releaseHeld(ApiAnswer::success(linesData({"C"})));
    run(std::move(pending));
    // The network's list replaces the stored one; A and B are not merged with C.
    EXPECT_EQ(names(second), (QStringList{"C"}));

    // Four ways to get no list: a failure status, a success without the networklink key, an HTTP
    // error and a dropped connection. None may empty the page or let an exception out of the
    // query.
    for (const ApiAnswer& answer : {ApiAnswer::failure(90001, "no"), ApiAnswer::success(Json{{"x", 1}}),
                                    ApiAnswer::http(500), ApiAnswer::drop()}) {
        server.on("manage/config/networklink", answer);
        run(second.queryNetworkLinks());
        EXPECT_EQ(names(second), (QStringList{"C"}));
    }

    userId = QStringLiteral("7");
    // An id that is not a number leaves the list alone as well, even though the fixture's own user
    // id is valid.
    second.setUserIdSource([] { return QStringLiteral("not a number"); });
    run(second.queryNetworkLinks());
    EXPECT_EQ(names(second), (QStringList{"C"}));
}

TEST_F(SwitchLines, OfflineTheStoredListAnswers)
{
    server.on("manage/config/networklink", ApiAnswer::success(linesData({"A"})));
    app::SwitchLineController controller(*repository);
    controller.setUserIdSource([] { return QStringLiteral("7"); });
    run(controller.queryNetworkLinks());

    // Both the reported network state and the server's answer rule out a live reply, so the list
    // of the new controller must come from what the first one stored.
    network = app::NetworkStatus::notConnect;
    server.on("manage/config/networklink", ApiAnswer::drop());
    app::SwitchLineController offline(*repository);
    offline.setUserIdSource([] { return QStringLiteral("7"); });
    run(offline.queryNetworkLinks());
    EXPECT_EQ(names(offline), (QStringList{"A"}));
}

} // namespace
