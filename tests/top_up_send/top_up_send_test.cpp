// The flow's two ends in an open conversation: the conversation's top-up action opens the member picker for
// its partner, and a confirmed order publishes the request message into the conversation and leaves it
// under the submit-success page.
#include "tests/open_chat/open_chat_fixture.h"

#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "app/top_up/top_up_input_cost_controller.h"
#include "app/top_up/top_up_routes.h"
#include "app/top_up/top_up_select_member_controller.h"
#include "app/ui_kit/maintenance_gate.h"
#include "app/ui_kit/page_sources.h"
#include "framework/navigator.h"

#include <QLabel>

namespace {

using namespace open_chat_test;

// Covers the way into the top-up flow and the way out of it, with the conversation page as the
// fixed point beneath both. The first test goes through the maintenance gate and opens the real
// picker page, so it needs the gate's repository, a registered API facade and the server status
// set beforehand. The second fills an amount controller by hand, submits it and follows the new
// order's id into the published message and the success page's arguments. Gate, navigator and
// registry are shared by the whole process, so whatever a test puts there has to be taken out
// again.
const QString kCreateRoute = QStringLiteral("payment/trade/chat/create/pre_pay_order");
const QString kMaintenanceRoute = QStringLiteral("usercenter/user/maintenance/detail");

class TopUpSendTest : public OpenChatTest {
protected:
    void TearDown() override
    {
        // Navigator and gate hold plain pointers to objects that end with the test, so both are
        // cleared first. The picker goes before the facade it looked up in the registry, and the
        // base fixture comes last.
        framework::Navigator::setInstance(nullptr);
        app::MaintenanceGate::setRepository(nullptr);
        framework::Registry::instance().remove<app::TopUpSelectMemberController>({}, true);
        framework::Registry::instance().remove<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag), true);
        OpenChatTest::TearDown();
    }

    // Plain pages under the given names, and the registered page and binding of each flow route named.
    static QList<framework::RoutePage> routes(const QStringList& plain, const QStringList& registered)
    {
        QList<framework::RoutePage> pages;
        for (const QString& name : plain) {
            pages.append({name, [name] { return new QLabel(name); }});
        }
        for (const QString& name : registered) {
            // Page and binding both come from the registered source, so opening the route brings
            // up the real picker, whose controller the test then looks up in the registry.
            const app::PageSources::PageSource source = app::PageSources::find(name);
            pages.append({name, source.page, source.binding});
        }
        return pages;
    }
};

TEST_F(TopUpSendTest, TheConversationsActionOpensThePickerForItsPartnerUnlessStillInMaintenance)
{
    // The server goes on reporting maintenance for the whole test, so the second attempt can open
    // the picker only because of the local server status.
    server.on(kMaintenanceRoute, ApiAnswer::success(Json{{"maintenance_status", 1}, {"start_time", "01:00"},
                                                         {"end_time", "02:00"}}));
    app::MaintenanceGate::setRepository(repository.get());
    // The picker's controller finds the API facade in the registry, as every page controller does.
    framework::Registry::instance().put<app::RepositoryImpl>(
        std::make_unique<app::RepositoryImpl>(*client, [] { return app::HttpSession{}; }),
        QString::fromLatin1(app::Repository::kTag));
    framework::Navigator navigator(routes({QStringLiteral("/chat-new")},
                                          {QString::fromLatin1(app::topup_routes::kSelectMember)}));
    framework::Navigator::setInstance(&navigator);
    navigator.open(QStringLiteral("/chat-new"));
    app::FriendList partner;
    partner.userId = 12;
    partner.chatChannelName = kPeerChannel;
    controller->friendInfo = partner;

    app::UserData::instance().setServerStatus(1);
    controller->onTopUpWithdraw();
    // Seeing the request is not enough: its answer must also be handled before "nothing opened"
    // means anything, hence the drain after the wait.
    ASSERT_TRUE(waitUntil([&] { return !server.requestsTo(kMaintenanceRoute).isEmpty(); }));
    drain();
    EXPECT_EQ(navigator.currentName(), QStringLiteral("/chat-new")) << "still in maintenance: nothing opens";

    app::UserData::instance().setServerStatus(0);
    controller->onTopUpWithdraw();
    // Checked without waiting, since with status 0 the picker opens within the call itself.
    ASSERT_EQ(navigator.currentName(), QString::fromLatin1(app::topup_routes::kSelectMember));
    auto* picker = framework::Registry::instance().tryFind<app::TopUpSelectMemberController>();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->friendModel.has_value());
    EXPECT_EQ(picker->friendModel->userId, 12);
    ASSERT_TRUE(waitUntil([&] { return !server.requestsTo(QStringLiteral("payment/pre/pay/user_list")).isEmpty(); }));
    // The default of 0 makes a missing `friend_user_id` fail the comparison. The 12 is the
    // partner's `userId`, carried from the conversation through the picker into its first list
    // request.
    EXPECT_EQ(server.requestsTo(QStringLiteral("payment/pre/pay/user_list")).last().json().value("friend_user_id", 0), 12);
}

TEST_F(TopUpSendTest, AConfirmedOrderIsAnnouncedInTheConversationUnderTheSuccessPage)
{
    // The order id 88 is followed to two places below: as the string "88" in the message and as a
    // number in the success page's arguments.
    server.on(kCreateRoute, ApiAnswer::success(Json{{"transaction_id", 88}}));
    framework::Navigator navigator(
        routes({QStringLiteral("/pcmain"), QStringLiteral("/chat-new"), QStringLiteral("/TopUpSelectMember"),
                QStringLiteral("/TopUpInputCost"), QString::fromLatin1(app::topup_routes::kSubmitSuccess)},
               {}));
    framework::Navigator::setInstance(&navigator);
    for (const char* name : {"/pcmain", "/chat-new", "/TopUpSelectMember", "/TopUpInputCost"}) {
        navigator.open(QString::fromLatin1(name));
    }
    // The open conversation is found in the registry, as the amount page finds it.
    auto& chat = framework::Registry::instance().put<ChatNewController>(std::move(controller));

    // Created with empty arguments and not by its page, so the fields that the earlier steps of
    // the flow would supply are set by hand below.
    app::TopUpInputCostController cost(*repository, {});
    app::FriendList club;
    club.userId = 12;
    club.chatChannelName = kPeerChannel;
    cost.friendModel = club;
    app::ClubMemberModel member;
    // Two different ids on purpose: the message must name the member by `thUserRandomId`,
    // 70000601, and not by `thUserId`, 601.
    member.thUserId = 601;
    member.thUserRandomId = 70000601;
    member.thUserName = QStringLiteral("Marco");
    cost.selectMemberList = QList<app::ClubMemberModel>{member};
    cost.clubId = 77501;
    cost.clubName = QStringLiteral("Harbour Club");
    // Makes this a withdrawal, which shows up later as `isIncrease` 2 and as the withdraw text in
    // the page arguments.
    cost.isTopUp = false;
    // The limit is 5000.00, given in hundredths. The entered "12.5" is 1250 hundredths, well below
    // it, and 1250 is the amount the message has to carry.
    cost.maxAmount.setValue(app::Money::fromHundredths(500000));
    cost.amountController.setValue(QStringLiteral("12.5"));
    testing_support::await(cost.requestSubmitSend({}));
    ASSERT_EQ(server.requestsTo(kCreateRoute).size(), 1);

    const std::vector<Json> sent = published(kPeerChannel, 1);
    ASSERT_EQ(sent.size(), 1u);
    const Json& request = sent.back();
    std::vector<std::string> keys;
    // Collects the keys in the order they were written and stops at "channel", so that key and
    // whatever follows it are left out of the comparison. The expected order is not alphabetical,
    // so the check relies on Json keeping insertion order.
    for (auto it = request.begin(); it != request.end() && it.key() != "channel"; ++it) {
        keys.push_back(it.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"mType", "text", "amountTrensfered", "transactionID", "isIncrease",
                                              "trade_status"}));
    EXPECT_EQ(request.at("amountTrensfered"), 1250);
    EXPECT_EQ(request.at("transactionID"), "88");
    EXPECT_EQ(request.at("isIncrease"), 2);
    const Json text = Json::parse(request.at("text").get<std::string>());
    EXPECT_EQ(text.at("clubId"), 77501) << "the club's id goes out as an integer";
    EXPECT_EQ(text.at("members").at(0).at("user_id"), "70000601");

    // Picker and amount page have both left the stack, so going back from the success page lands
    // in the conversation and not in a form that was already submitted.
    EXPECT_EQ(navigator.stackNames(), (QStringList{QStringLiteral("/pcmain"), QStringLiteral("/chat-new"),
                                                   QString::fromLatin1(app::topup_routes::kSubmitSuccess)}));
    const QVariantMap arguments = navigator.arguments().toMap();
    EXPECT_EQ(arguments.value(QStringLiteral("transactionId")).toLongLong(), 88);
    EXPECT_EQ(arguments.value(QStringLiteral("transactionType")).toString(),
              app::transactionTypeText(app::TransactionType::withdraw));
    navigator.back();
    EXPECT_EQ(navigator.currentName(), QStringLiteral("/chat-new"));

    // The fixture's conversation controller goes with the registry.
    framework::Registry::instance().remove<ChatNewController>({}, true);
    (void)chat;
}

} // namespace
