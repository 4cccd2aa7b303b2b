/*
 * Runs the development server's wallet against the client's repository and record types, so that
 * both sides are known to agree on routes and fields. The fixture loads the seed file into a
 * world, installs that on the test server and signs in as a seeded account. Tests then send
 * requests through ask, which turns an API failure into data, or await the repository directly
 * where a failure should end the test.
 */
#include "tests/wallet/wallet_fixture.h"

#include "app/service/http/repository_impl.h"
#include "tools/dev_server/dev_world.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

using namespace wallet_tests;

// The development server's wallet, asked through the client's own repository as the seeded account "ada".
class DevWalletTest : public WalletFixture {
protected:
    // The base setup comes first, since the world is installed on the fixture's server. Token and
    // user id must belong to the same seeded account, because the requests carry both.
    void SetUp() override
    {
        WalletFixture::SetUp();
        world = std::make_unique<devserver::DevWorld>(devserver::DevWorld::fromFile(
            testing_support::sourceDir() + QStringLiteral("/tools/dev_server/seed.json")));
        world->install(server);
        app::UserData::instance().setToken(QStringLiteral("dev-token-10001"));
        app::UserData::instance().setUserId(QStringLiteral("10001"));
    }

    app::RepositoryImpl& repository() { return framework::find<app::RepositoryImpl>(app::Repository::kTag); }

    // The reply's data, or the failure's message.
    Json ask(QCoro::Task<app::ApiResponse> request)
    {
        // A failure comes back as an object with the single key "failed", so a test can check for
        // either outcome without its own try block. Only BaseException is turned into data; other
        // exceptions pass through.
        try {
            return testing_support::await(std::move(request)).data;
        } catch (const app::BaseException& failure) {
            return Json{{"failed", failure.message().toStdString()}};
        }
    }

    // A failed request has no "no_read_count", so it gives -1, which no real count can equal.
    qint64 unread() { return ask(repository().fetchUnreadCount(QStringLiteral("10001"))).value("no_read_count", -1); }

    std::unique_ptr<devserver::DevWorld> world;
};

TEST_F(DevWalletTest, TheBalanceReadsAndTheUnreadCountFollowsTheReads)
{
    app::RepositoryImpl& repo = repository();
    const app::Wallet wallet = app::Wallet::fromJson(ask(repo.fetchWallet(QStringLiteral("10001"))));
    EXPECT_GT(wallet.gold.hundredths(), 0);
    EXPECT_GT(wallet.goldLock.hundredths(), 0);

    const Json page = ask(repo.fetchWalletMessages(QStringLiteral("10001")));
    QList<app::WalletMessage> notices;
    for (const Json& entry : page.at("list")) {
        notices.append(app::WalletMessage::fromJson(entry));
    }
    ASSERT_EQ(notices.size(), 4);
    bool recharge = false;
    bool withdraw = false;
    QSet<int> states;
    qint64 unreadSeen = 0;
    // Collects what the seed has to cover: both kinds of notice, the distinct processing states,
    // and the unread notices to hold against the server's own count.
    for (const app::WalletMessage& notice : notices) {
        (notice.recharge ? recharge : withdraw) = true;
        states.insert(static_cast<int>(notice.processing));
        unreadSeen += notice.read ? 0 : 1;
    }
    EXPECT_TRUE(recharge && withdraw);
    // The three states are none, notProcessed and processed, so the seed needs at least one notice
    // of each.
    EXPECT_EQ(states.size(), 3) << "with and without a processed state";
    EXPECT_EQ(unread(), unreadSeen);

    // Picks the first unread notice of the page, or -1 if there is none. The count is expected to
    // fall by exactly one after it is read.
    const qint64 firstUnread = [&] {
        for (const app::WalletMessage& notice : notices) {
            if (!notice.read) {
                return notice.id;
            }
        }
        return qint64(-1);
    }();
    EXPECT_FALSE(ask(repo.readMessage(QStringLiteral("10001"), firstUnread)).contains("failed"));
    EXPECT_EQ(unread(), unreadSeen - 1);
    // Reading the same notice again must succeed without lowering the count a second time.
    EXPECT_FALSE(ask(repo.readMessage(QStringLiteral("10001"), firstUnread)).contains("failed"));
    EXPECT_EQ(unread(), unreadSeen - 1) << "a second read changes nothing";
    EXPECT_TRUE(ask(repo.readMessage(QStringLiteral("10001"), 99)).contains("failed"));
}

TEST_F(DevWalletTest, EachNoticesOrderAnswersAndASecondVerificationWaitsForReview)
{
    app::RepositoryImpl& repo = repository();
    const Json page = ask(repo.fetchWalletMessages(QStringLiteral("10001")));
    ASSERT_TRUE(page.contains("list"));
    for (const Json& entry : page.at("list")) {
        const app::WalletMessage notice = app::WalletMessage::fromJson(entry);
        // A notice without an order has -1 here, so the lookup below would have nothing to ask
        // for.
        ASSERT_NE(notice.extraId, -1);
        // Awaited directly and not through ask, so a refused order throws and fails the test.
        const app::TransactionData order =
            testing_support::await(repo.getTransactionDetail(QStringLiteral("10001"), notice.extraId));
        EXPECT_EQ(order.id, std::optional<qint64>(notice.extraId)) << notice.id;
    }

    // The verification goes out on the client's plain path; here as the same plain request.
    QNetworkAccessManager manager;
    // Sends one verification and returns the "status" of the answer. Parsing is told not to throw,
    // so a body that is not a JSON object, or one without a status, gives -1 and fails the
    // comparison with a readable value.
    const auto submit = [&] {
        QNetworkRequest request(QUrl(server.baseUrl() + QStringLiteral("payment/user/add_verification")));
        request.setSslConfiguration(server.clientConfiguration());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setRawHeader("Authorization", "dev-token-10001");
        const Json body{{"user_id", 10001}, {"real_name", "Ada Lovelace"}, {"card_number", ""},
                        {"image_url_array", Json::array()}};
        QNetworkReply* reply = manager.post(request, QByteArray::fromStdString(body.dump()));
        // The wait keeps the event loop running, and the body is complete only once the reply has
        // finished.
        EXPECT_TRUE(testing_support::waitUntil([reply] { return reply->isFinished(); }));
        const Json answer = Json::parse(reply->readAll().toStdString(), nullptr, false);
        reply->deleteLater();
        return answer.is_object() ? answer.value("status", Json(-1)) : Json(-1);
    };
    // The two calls send the same body, so the different answers come from what the server
    // remembers: 0 for the first, 90008 while that one is pending.
    EXPECT_EQ(submit(), Json(0));
    EXPECT_EQ(submit(), Json(90008)) << "the first one waits for review";
}

} // namespace
