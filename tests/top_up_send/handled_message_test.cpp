// The club side's confirmed order in the conversation: the handled member goes out through the open
// conversation, or straight on the partner's channel when none is open, and the handle-success page follows
// either way; a member list that does not read is not sent shortened.
#include "tests/open_chat/open_chat_fixture.h"

#include "app/service/http/repository_impl.h"
#include "app/top_up/top_up_routes.h"
#include "app/top_up/top_up_select_card_controller.h"
#include "framework/navigator.h"

#include <QLabel>

namespace {

using namespace open_chat_test;

// Plays the club's side of a top-up against a scripted server, then checks what was published on
// the partner's channel and which page ends on top. The fixture answers the four payment routes,
// `request` builds the incoming message, and `confirmWith` drives a card controller up to its
// confirm request. `handledMembers` then reduces the published text to short id and status pairs.
// The tests differ in whether a `ChatNewController` is in the registry and whether the member list
// can be read. Each one installs its navigator before confirming, because the confirmation changes
// the page.
const QString kDetailRoute = QStringLiteral("payment/trade/chat/pre_pay_order/detail");
const QString kChannelsRoute = QStringLiteral("payment/channel/link/payment_list");
const QString kAccountsRoute = QStringLiteral("payment/pre/pay/pay_info_list");
const QString kConfirmRoute = QStringLiteral("payment/trade/chat/confirm/pre_pay_order");
constexpr qint64 kOrderId = 7710;
// Time token of the incoming message. The answer has to carry it back as a decimal string under
// `timeToken`, so the value ties the two messages together.
constexpr qint64 kRequestToken = 17974656000000000;

// `handle_status` starts at 0, so a 1 in the published list can only have come from the
// confirmation.
Json member(const std::string& userId, const std::string& name)
{
    return Json{{"avatar", ""}, {"nick_name", name}, {"user_id", userId}, {"handle_status", 0}, {"trade_status", 1}};
}

// `members` is taken as raw Json rather than a typed list, which lets a test slip in an entry that
// is not an object.
app::ChatMessagePtr request(const Json& members)
{
    // `text` is itself JSON dumped to a string inside the outer map, so a reader has to parse it a
    // second time, as `handledMembers` does.
    auto map = std::make_shared<app::MessageMap>(
        Json{{"mType", "topUpWithdraw"},
             {"text", Json{{"gold_type", 1}, {"clubId", "77501"}, {"members", members}}.dump()},
             {"amountTrensfered", 250000},
             {"transactionID", std::to_string(kOrderId)}});
    return std::make_shared<app::ChatMessage>(kRequestToken, map, QString(), QStringLiteral("Harbour Club"), 0);
}

class HandledMessageTest : public OpenChatTest {
protected:
    void SetUp() override
    {
        OpenChatTest::SetUp();
        server.on(kDetailRoute, ApiAnswer::success(Json{{"pre_trade", Json{{"id", kOrderId}, {"trade_type", 1},
                                                                           {"trade_amount", 250000},
                                                                           {"gold_type", 0}}}}));
        // No channels and exactly one account: `confirmWith` waits for an account list of size 1
        // and then picks index 0.
        server.on(kChannelsRoute, ApiAnswer::success(Json{{"list", Json::array()}}));
        server.on(kAccountsRoute, ApiAnswer::success(
                                      Json{{"list", Json::array({Json{{"id", 501}, {"real_name", "Marco Rossi"},
                                                                      {"bank_number", "13800000001"}}})}}));
        server.on(kConfirmRoute, ApiAnswer::success(Json{{"transaction_id", 99001}, {"pre_trade_id", kOrderId}}));
    }

    void TearDown() override
    {
        // The card controller was built on the fixture's repository, so it is removed before the
        // base fixture is torn down. The navigator is a local of the test body and is already gone
        // here, so the global pointer to it has to be cleared too.
        framework::Registry::instance().remove<app::TopUpSelectCardController>({}, true);
        framework::Navigator::setInstance(nullptr);
        OpenChatTest::TearDown();
    }

    static QList<framework::RoutePage> plainRoutes(const QStringList& names)
    {
        QList<framework::RoutePage> pages;
        for (const QString& name : names) {
            // The name is captured by value because the builder runs when the route opens, after
            // the loop variable has gone. A bare label is enough, as the tests look at route names
            // and not at page content.
            pages.append({name, [name] { return new QLabel(name); }});
        }
        return pages;
    }

    // The card selection of the first member of the message, its account list loaded and its one account
    // chosen, confirmed with the server.
    void confirmWith(app::ChatMessagePtr message, const QString& memberId = QStringLiteral("70000601"))
    {
        app::FriendList club;
        club.userId = 12;
        club.chatChannelName = kPeerChannel;
        // The same values a route would hand to the page, keyed by name. The channel set on `club`
        // is the one the tests read from, whether or not a conversation is open.
        const QVariantMap arguments{
            {QStringLiteral("messageModel"), QVariant::fromValue(std::move(message))},
            {QStringLiteral("friendModel"), QVariant::fromValue(club)},
            {QStringLiteral("transactionType"), app::transactionTypeText(app::TransactionType::topup)},
            {QStringLiteral("selectMember"),
             QVariant::fromValue(app::ClubMemberMessageModel{QString(), QStringLiteral("Marco Rossi"), memberId, 0})},
            {QStringLiteral("transactionId"), QVariant::fromValue<qint64>(kOrderId)}};
        auto& card = framework::Registry::instance().put<app::TopUpSelectCardController>(
            std::make_unique<app::TopUpSelectCardController>(*repository, arguments));
        // Both loads have to finish first: the order is what gets confirmed, and index 0 exists
        // only once the account has arrived.
        ASSERT_TRUE(waitUntil([&] { return card.orderLoaded() && card.accountList.size() == 1; }));
        drain();
        card.onSelectByIndex(0);
        testing_support::await(card.requestSurePay({}));
        // Exactly one confirm request must have gone out. A failed ASSERT leaves only this helper,
        // not the calling test, so the checks after the call still run.
        ASSERT_EQ(server.requestsTo(kConfirmRoute).size(), 1);
    }

    // Gives one "user_id:handle_status" string per member in message order, such as "70000601:1".
    // A missing key makes `at` throw, so a malformed message fails the test instead of passing
    // unnoticed.
    std::vector<std::string> handledMembers(const Json& published)
    {
        std::vector<std::string> marked;
        const Json text = Json::parse(published.at("text").get<std::string>());
        for (const Json& entry : text.at("members")) {
            marked.push_back(entry.at("user_id").get<std::string>() + ":" +
                             std::to_string(entry.at("handle_status").get<int>()));
        }
        return marked;
    }
};

TEST_F(HandledMessageTest, TheOpenConversationMarksTheMemberHandledAndStaysUnderTheSuccessPage)
{
    framework::Navigator navigator(plainRoutes({QStringLiteral("/pcmain"), QStringLiteral("/chat-new"),
                                                QString::fromLatin1(app::topup_routes::kSelectCard),
                                                QString::fromLatin1(app::topup_routes::kHandleSuccess)}));
    framework::Navigator::setInstance(&navigator);
    // Builds the stack from the bottom up, with the card page on top, so that the final check can
    // tell which pages were removed and which were kept.
    for (const char* name : {"/pcmain", "/chat-new", "/TopUpSelectCard"}) {
        navigator.open(QString::fromLatin1(name));
    }
    // Moving the fixture's controller into the registry is what makes the conversation count as
    // open. `controller` is empty from here on.
    auto& chat = framework::Registry::instance().put<ChatNewController>(std::move(controller));
    confirmWith(request(Json::array({member("70000601", "Marco Rossi"), member("70000602", "Lena Fischer")})));

    const std::vector<Json> sent = published(kPeerChannel, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.back().at("mType"), "handleTransaction");
    EXPECT_EQ(sent.back().at("timeToken"), std::to_string(kRequestToken));
    EXPECT_EQ(sent.back().at("fUserId"), 70000601);
    // Only the chosen member turns to 1. The second one stays in the list with its 0, so the
    // message carries the full list and not just the change.
    EXPECT_EQ(handledMembers(sent.back()), (std::vector<std::string>{"70000601:1", "70000602:0"}));
    // The success page has taken the place of the card page, while the conversation stays directly
    // beneath it.
    EXPECT_EQ(navigator.stackNames(), (QStringList{QStringLiteral("/pcmain"), QStringLiteral("/chat-new"),
                                                   QString::fromLatin1(app::topup_routes::kHandleSuccess)}));
    EXPECT_EQ(navigator.arguments().toMap().value(QStringLiteral("transactionId")).toLongLong(), kOrderId);
    framework::Registry::instance().remove<ChatNewController>({}, true);
    (void)chat;
}

TEST_F(HandledMessageTest, WithoutAnOpenConversationTheMessageGoesOutOnThePartnersChannel)
{
    framework::Navigator navigator(plainRoutes({QStringLiteral("/pcmain"),
                                                QString::fromLatin1(app::topup_routes::kSelectCard),
                                                QString::fromLatin1(app::topup_routes::kHandleSuccess)}));
    framework::Navigator::setInstance(&navigator);
    navigator.open(QStringLiteral("/pcmain"));
    navigator.open(QString::fromLatin1(app::topup_routes::kSelectCard));
    // Precondition of this test: a conversation left in the registry would take the message and
    // hide the direct path.
    ASSERT_EQ(framework::Registry::instance().tryFind<ChatNewController>(), nullptr);
    // A member id that is no number goes out as 0.
    confirmWith(request(Json::array({member("M-601", "Marco Rossi")})), QStringLiteral("M-601"));

    const std::vector<Json> sent = published(kPeerChannel, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.back().at("mType"), "handleTransaction");
    EXPECT_EQ(sent.back().at("fUserId"), 0);
    // The list keeps the id as text and still marks it, so "M-601" is matched as a string. Only
    // the numeric `fUserId` falls back to 0.
    EXPECT_EQ(handledMembers(sent.back()), (std::vector<std::string>{"M-601:1"}));
    EXPECT_EQ(navigator.stackNames(), (QStringList{QStringLiteral("/pcmain"),
                                                   QString::fromLatin1(app::topup_routes::kHandleSuccess)}));
}

TEST_F(HandledMessageTest, AMemberListThatDoesNotReadIsNotSentShortenedAndThePageGoesOn)
{
    framework::Navigator navigator(plainRoutes({QStringLiteral("/pcmain"),
                                                QString::fromLatin1(app::topup_routes::kSelectCard),
                                                QString::fromLatin1(app::topup_routes::kHandleSuccess)}));
    framework::Navigator::setInstance(&navigator);
    navigator.open(QStringLiteral("/pcmain"));
    navigator.open(QString::fromLatin1(app::topup_routes::kSelectCard));
    // The 5 is not a member object. Dropping it would publish a list of one where the request had
    // two, so the whole message is held back, although the order itself has been confirmed.
    confirmWith(request(Json::array({member("70000601", "Marco Rossi"), 5})));
    // Pending work has to run before the channel is checked, otherwise an empty channel could just
    // mean that the message had not gone out yet.
    drain();
    EXPECT_TRUE(publishedOn(kPeerChannel).empty());
    EXPECT_EQ(navigator.currentName(), QString::fromLatin1(app::topup_routes::kHandleSuccess));
}

} // namespace
