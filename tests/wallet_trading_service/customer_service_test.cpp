/*
 * Runs the customer-service flow through the trading controller's customerService member rather
 * than a bare contact. getFriendDetail reads the agent's record; a contact opens in the chat, and
 * a stranger is first made a temporary contact, notified and read again. Two fake servers are at
 * work: one takes the plain requests the trading controller sends when it starts, the fixture's
 * takes the records and creations. The chat hook collects what was opened in a vector, and the
 * tests count requests to prove which steps ran.
 */
#include "tests/contact_details/details_fixture.h"

#include "app/core/config.h"
#include "app/messaging/chat_pane_link.h"
#include "app/messaging/message_controller.h"
#include "app/service/http/check_net_work.h"
#include "app/service/http/plain_http.h"
#include "app/wallet/transaction_controller.h"

#include <QUrl>

namespace {

using namespace details_test;

const QString kAgentsPath = QStringLiteral("manage/config/chat/customer/list");
const QString kStrangerPath = QStringLiteral("manage/friend/stranger/create");

// The trading controller's start on the plain path reaches one server for the whole program.
fakes::FakeApiServer& tradingPlainServer()
{
    // Allocated once and not deleted, so the address stays the same across tests and no destructor
    // runs at program exit.
    static auto* shared = new fakes::FakeApiServer();
    return *shared;
}

// The customer-service road over the real stores, the API fake and the real-time fake: the agent's record
// by uuid, the temporary contact and its control message, and the chat it opens in.
class CustomerServiceTest : public DetailsTest {
protected:
    // The authority is the host and port without the scheme, and it is set before the first
    // trading controller is built.
    static void SetUpTestSuite() { app::Config::setSelectedDomain(QUrl(tradingPlainServer().baseUrl()).authority()); }

    void SetUp() override
    {
        DetailsTest::SetUp();
        app::HttpOptions options;
        // The client takes the TLS settings that belong to this fake server, so that it can
        // connect to it.
        options.sslConfiguration = tradingPlainServer().clientConfiguration();
        app::Http::install(std::make_unique<app::Http>(options));
        tradingPlainServer().setFallback([](const fakes::ApiRequest&) { return ApiAnswer::success(Json::object()); });
        api.setFallback([](const fakes::ApiRequest&) { return ApiAnswer::success(Json::object()); });
        app::CheckNetWork::instance().status.setValue(app::NetworkStatus::connected);
        opened.clear();
        app::chatAreaHooks().updateChat = [this](const app::MessageBodyPtr& conversation,
                                                 QMap<QString, QString> parameters) {
            opened.push_back({conversation, std::move(parameters)});
        };
        app::MessageController::Options controllerOptions;
        controllerOptions.store = store.get();
        framework::Registry::instance().put<app::MessageController>(
            std::make_unique<app::MessageController>(*repository, controllerOptions));
        // Created last, because its start already sends requests and needs the HTTP client, the
        // fallbacks and the connected state. The drain below lets that start finish before a test
        // begins counting.
        trading = &framework::Registry::instance().put<app::TransactionController>(
            std::make_unique<app::TransactionController>(*repository, app::TradingRouteArguments{}));
        drain();
    }

    // The hook goes first because it captures this object. The HTTP client is taken away only
    // after the controllers are removed and the queue is drained, so work still pending finds it
    // installed.
    void TearDown() override
    {
        app::chatAreaHooks().updateChat = nullptr;
        framework::Registry& registry = framework::Registry::instance();
        registry.remove<app::TransactionController>({}, true);
        registry.remove<app::MessageController>({}, true);
        drain();
        app::Http::install(nullptr);
        DetailsTest::TearDown();
    }

    struct Opened {
        app::MessageBodyPtr conversation;
        QMap<QString, QString> parameters;
    };
    std::vector<Opened> opened;
    // Owned by the registry; not to be used after TearDown has removed the controller.
    app::TransactionController* trading = nullptr;
};

TEST_F(CustomerServiceTest, AnAgentWhoIsAContactOpensInTheChat)
{
    storeBob();
    api.on(kFriendInfoPath, ApiAnswer::success(bobMap(1)));
    testing_support::await(trading->customerService.getFriendDetail(QStringLiteral("bob-uuid")));
    drain();
    ASSERT_EQ(opened.size(), 1u);
    // The whole map is compared, so an extra parameter would fail the test as well.
    EXPECT_EQ(opened.front().parameters,
              (QMap<QString, QString>{{QStringLiteral("uid"), QStringLiteral("bob-uuid")},
                                      {QStringLiteral("fname"), QStringLiteral("Bob")}}));
    EXPECT_EQ(conversations->openChannel(), kBobChannel);
    EXPECT_TRUE(api.requestsTo(kStrangerPath).isEmpty());
    EXPECT_EQ(bodiesTo(kFriendInfoPath).front(), (Json{{"uuid", "bob-uuid"}, {"userId", 1001}}));
}

TEST_F(CustomerServiceTest, AStrangerIsMadeATemporaryContactOnceNotifiedAndOpened)
{
    api.on(kFriendInfoPath, [](const fakes::ApiRequest&) { return ApiAnswer::success(bobMap(0)); });
    // The creation itself switches the record to relation 2. A read made before it sees 0, so the
    // chat can open only if the flow reads the record again afterwards.
    api.on(kStrangerPath, [this](const fakes::ApiRequest&) {
        api.on(kFriendInfoPath, ApiAnswer::success(bobMap(2)));
        return ApiAnswer::success(Json{{"stranger_user_id", 12}});
    });
    testing_support::await(trading->customerService.getFriendDetail(QStringLiteral("bob-uuid")));
    drain();
    ASSERT_EQ(bodiesTo(kStrangerPath).size(), 1u);
    EXPECT_EQ(bodiesTo(kStrangerPath).front(), (Json{{"stranger_user_id", 12}}));
    // The notice may go out after the awaited call has returned, so the test waits for it before
    // counting.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !publishedWord(kBobOwnChannel, "addTempFriend").empty(); }));
    const std::vector<Json> notices = publishedWord(kBobOwnChannel, "addTempFriend");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices.front().value("mType", std::string()), "extension");
    // The notice names the channel it is published on, which is the agent's own, and carries the
    // sender in uuid and the receiver in toUuid.
    EXPECT_EQ(notices.front().value("userChannel", std::string()), kBobOwnChannel.toStdString());
    EXPECT_EQ(notices.front().value("device", 0), 3);
    EXPECT_EQ(notices.front().value("uuid", std::string()), kOwnUuid.toStdString());
    EXPECT_EQ(notices.front().value("toUuid", std::string()), "bob-uuid");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front().parameters.value(QStringLiteral("uid")), QStringLiteral("bob-uuid"));
    EXPECT_TRUE(contacts().tempFriends.containsKey(12));
}

TEST_F(CustomerServiceTest, ARefreshedRecordStillNoContactEndsWithoutASecondCreation)
{
    api.on(kFriendInfoPath, ApiAnswer::success(bobMap(0)));
    api.on(kStrangerPath, ApiAnswer::success(Json{{"stranger_user_id", 12}}));
    testing_support::await(trading->customerService.getFriendDetail(QStringLiteral("bob-uuid")));
    drain();
    // The record stays at 0, so a flow that simply started over would create contacts without end.
    // One creation and two reads show that it stops after the second read.
    EXPECT_EQ(bodiesTo(kStrangerPath).size(), 1u);
    EXPECT_EQ(bodiesTo(kFriendInfoPath).size(), 2u);
    EXPECT_TRUE(opened.empty());
}

TEST_F(CustomerServiceTest, NoRecordEndsTheFlow)
{
    // A success without data leaves agent unset and opens no chat.
    api.on(kFriendInfoPath, ApiAnswer::success());
    testing_support::await(trading->customerService.getFriendDetail(QStringLiteral("nobody")));
    drain();
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(trading->customerService.agent.has_value());
}

} // namespace
