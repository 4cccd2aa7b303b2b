/*
 * Opens the transfer page for a partner and follows it from the typed amount to the closed route.
 * The page asks for the fee, the friend and the payment password state; the typed amount fills the
 * fee card, and sending leads through the PIN sheet to the order, the chat message and the result
 * pane. Direction 1 sends money and direction 2 requests it, which changes the labels and whether
 * fees are added or taken off. The amount arithmetic is also tested alone, without a page.
 */
#include "tests/chat_transfer/chat_transfer_fixture.h"

#include "app/ui_kit/kit_notices.h"
#include "app/wallet/transfer_detail.h"
#include "app/wallet/transfer_details_controller.h"

namespace {

using namespace chat_transfer_test;
using app::TransferDetail;

// The id may be text or a number, and both are brought to text for comparing. A missing id arrives
// as null, on which get throws and the test fails.
QString idText(const Json& id) {
    return id.is_string() ? QString::fromStdString(id.get<std::string>()) : QString::number(id.get<qint64>());
}

class TransferPageTest : public ChatTransferTest {
protected:
    // Returns the page once its three opening requests are out and their answers have landed. The
    // wait looks at requests since the last clearRequests, so a loop that opens several pages
    // clears them in between.
    TransferDetail* openTransfer(int direction) {
        QVariantMap arguments;
        arguments.insert(QStringLiteral("msgBody"), QVariant::fromValue(peer));
        arguments.insert(QStringLiteral("type"), direction);
        routes->open(QStringLiteral("/transfer_money"), arguments);
        EXPECT_TRUE(waitUntil([&] {
            return !server.requestsTo(kFeeRoute).isEmpty() && !server.requestsTo(kFriendRoute).isEmpty() &&
                   !server.requestsTo(kPasswordExistRoute).isEmpty();
        }));
        drain();
        return routes->view()->findChild<TransferDetail*>();
    }

    // Key events go into the text already there, so the field is emptied first; an empty amount
    // just leaves it empty.
    void typeAmount(TransferDetail* page, const QString& amount) {
        page->amountField()->clear();
        QTest::keyClicks(page->amountField(), amount);
    }

    // Looked up on each call because the controller goes away with a finished transfer; the result
    // is then null.
    app::TransferDetailsController* transfer() const {
        return framework::Registry::instance().tryFind<app::TransferDetailsController>();
    }
};

TEST(TransferAmounts, FeesAndTotalsFollowTheTypedHundredths) {
    using app::Money;
    struct Case {
        const char* typed;
        qint64 hundredths;
    };
    // 0.29 is the case that catches floating point: 0.29 * 100 is slightly under 29 in a double
    // and would be cut to 28. Empty text counts as zero, and blanks around the number are dropped.
    for (const Case& c : {Case{"0.29", 29}, Case{"12", 1200}, Case{"", 0}, Case{" 7.5 ", 750}}) {
        EXPECT_EQ(app::TransferAmounts::typed(QString::fromLatin1(c.typed)), Money::fromHundredths(c.hundredths)) << c.typed;
    }
    // Text that is no number gives no value, which is different from the zero of an empty field.
    EXPECT_FALSE(app::TransferAmounts::typed(QStringLiteral("abc")).has_value());
    // Rates are in tenths of a percent and the shown percentage is rounded to a whole one: 5 is
    // 0.5 % and shows 1, 15 is 1.5 % and shows 2.
    EXPECT_EQ(app::TransferAmounts::percent(5), 1);
    EXPECT_EQ(app::TransferAmounts::percent(15), 2);
    EXPECT_EQ(app::TransferAmounts::percent(20), 2);
    // The fee uses the exact rate and keeps its small decimals: 12.50 * 0.005 = 0.0625.
    EXPECT_EQ(app::TransferAmounts::serviceFeeText(Money::fromHundredths(1250), 5), QStringLiteral("0.0625"));
    EXPECT_EQ(app::TransferAmounts::serviceFeeText(Money::fromHundredths(100000), 5), QStringLiteral("5.0"));
    struct Total {
        qint64 amount;
        qint64 fee;
        qint64 rate;
        int direction;
        const char* shown;
    };
    // Direction 1 adds the fees and direction 2 takes them off, rounded at the end: 12.50 + 1.00 +
    // 0.0625 = 13.5625 gives 13.56, and 12.50 - 1.00 - 0.0625 = 11.4375 gives 11.44. A zero amount
    // stays 0.00 without any fee, while 0.50 less a fee of 1.00 goes below zero.
    for (const Total& t : {Total{0, 100, 5, 1, "0.00"}, Total{50, 100, 0, 2, "-0.50"}, Total{1250, 100, 5, 1, "13.56"},
                           Total{1250, 100, 5, 2, "11.44"}, Total{1200, 0, 0, 1, "12.00"}}) {
        EXPECT_EQ(app::TransferAmounts::totalText(Money::fromHundredths(t.amount), Money::fromHundredths(t.fee), t.rate,
                                                  t.direction),
                  QString::fromLatin1(t.shown))
            << t.amount << " " << t.direction;
    }
}

// Both directions: the fee kind asked, the labels, the fee card, the order's body, the transfer message with
// its direction, the result pane and the route closed.
TEST_F(TransferPageTest, ATransferCreatesTheOrderPostsTheMessageAndShowsTheResult) {
    struct Case {
        int direction;
        qint64 feeType;
        const char* heading;
        const char* amountLabel;
        const char* totalLabel;
        const char* total;
    };
    // Each round gets its own order id, so a message left from the first round cannot pass for the
    // second.
    qint64 order = 9001;
    for (const Case& c : {Case{1, 3, "transfer_to", "transfer_amount", "payment_amount", "13.56"},
                          Case{2, 4, "receive_from", "collection_amount", "received_amount", "11.44"}}) {
        SCOPED_TRACE(c.direction);
        server.on(kCreateOrderRoute, ApiAnswer::success(Json{{"transaction_id", order}}));
        TransferDetail* page = openTransfer(c.direction);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(lastBody(kFeeRoute).value("fee_type", Json()), Json(c.feeType));
        EXPECT_EQ(page->headingText(), app::text(c.heading) + QStringLiteral(" Ada"));
        EXPECT_EQ(page->imText(), QStringLiteral("IM: IM-0008"));
        EXPECT_TRUE(page->amountField()->hasFocus());
        typeAmount(page, QStringLiteral("12.5"));
        ASSERT_TRUE(page->feeCardShown());
        EXPECT_EQ(page->feeCardText(QStringLiteral("amountLabel")), app::text(c.amountLabel));
        EXPECT_EQ(page->feeCardText(QStringLiteral("amount")), QStringLiteral("12.5"));
        EXPECT_EQ(page->feeCardText(QStringLiteral("handling")), QStringLiteral("1.0"));
        // The label shows the rounded 1 %, although the fee in the next row is worked out with 0.5
        // %.
        EXPECT_EQ(page->feeCardText(QStringLiteral("serviceLabel")), app::text("service_fee") + QStringLiteral(" 1%"));
        EXPECT_EQ(page->feeCardText(QStringLiteral("service")), QStringLiteral("0.0625"));
        EXPECT_EQ(page->feeCardText(QStringLiteral("totalLabel")), app::text(c.totalLabel));
        EXPECT_EQ(page->feeCardText(QStringLiteral("total")), QString::fromLatin1(c.total));

        press(page->sendButton());
        ASSERT_NE(sheet(), nullptr) << "the PIN sheet";
        // The sheet has to repeat the total of the fee card, so the user confirms the sum already
        // seen.
        EXPECT_EQ(sheet()->shown(QStringLiteral("totalValue")), QString::fromLatin1(c.total));
        EXPECT_EQ(sheet()->shown(QStringLiteral("amountLabel")), app::text(c.amountLabel));
        typePin(kPin);
        press(sheet()->okButton());
        ASSERT_TRUE(waitUntil([&] { return !server.requestsTo(kCreateOrderRoute).isEmpty(); }));
        EXPECT_EQ(lastBody(kPinCheckRoute), (Json{{"wallet_password", kPin.toStdString()}}));
        const Json body = lastBody(kCreateOrderRoute);
        EXPECT_EQ(body.value("chat_channel_name", Json()), Json(kPeerChannel.toStdString()));
        EXPECT_EQ(body.value("trade_amount", Json()), Json(1250));
        // The token comes from the answer to the PIN check and ties the order to that check.
        EXPECT_EQ(body.value("check_random", Json()), Json("tok-check-5"));
        // Both directions send 0 here; the direction is checked below in the message's
        // is_increase.
        EXPECT_EQ(body.value("trade_type", Json()), Json(0));

        const std::vector<Json> sent = published(kPeerChannel, 1);
        std::vector<Json> transfers = publishedOfKind("transfer");
        ASSERT_FALSE(transfers.empty());
        const Json& message = transfers.back();
        // The key is spelled this way in the cards too; another spelling would not be found.
        EXPECT_EQ(message.value("amount_trensfered", Json()), Json(1250));
        EXPECT_EQ(message.value("is_increase", Json()), Json(c.direction));
        EXPECT_EQ(message.value("trade_status", Json()), Json(1));
        EXPECT_EQ(idText(message.value("transaction_id", Json())),
                  QString::number(order));
        EXPECT_EQ(app::ChatAreaPanes::mode(), app::kChatAreaTransferResult);
        auto* result = framework::Registry::instance().tryFind<app::SuccessTransferController>();
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->resultTitle, app::text("waiting_for") + QStringLiteral(" Ada ") + app::text("to_confirm_the_payment"));
        EXPECT_EQ(result->amountText, QStringLiteral("12.5"));
        EXPECT_EQ(transfer(), nullptr) << "the page's controller is removed";
        drain();
        EXPECT_EQ(routes->currentName(), QStringLiteral("/main")) << "the route closes with its controller";
        EXPECT_FALSE(loggedAny(kPin));
        EXPECT_FALSE(loggedAny(QStringLiteral("tok-check-5")));
        // Without this the next round's waits would be met at once by the requests of this one.
        server.clearRequests();
        ++order;
    }
}

// Amounts that would make an order no message announces are refused before any sheet, as is a partner
// without a wallet.
TEST_F(TransferPageTest, BadAmountsAndAPartnerWithoutAWalletOpenNoSheet) {
    TransferDetail* page = openTransfer(1);
    ASSERT_NE(page, nullptr);
    for (const char* amount : {"", "0", "-5", "abc", "0.00"}) {
        typeAmount(page, QString::fromLatin1(amount));
        // Emptied for each amount, so the toast found below belongs to this press.
        toasts.clear();
        press(page->sendButton());
        EXPECT_EQ(sheet(), nullptr) << amount;
        EXPECT_TRUE(toasts.contains(app::text("send_collection"))) << amount;
        EXPECT_TRUE(page->feeCardShown()) << "the card never fails on it";
    }
    // Nothing was cleared since the page opened, so this covers all five amounts.
    EXPECT_TRUE(server.requestsTo(kCreateOrderRoute).isEmpty());
    EXPECT_TRUE(server.requestsTo(kPinCheckRoute).isEmpty());
    routes->back();
    drain();

    // In this answer open_wallet 1 stands for a partner without a wallet. The amount typed next is
    // a good one, so the wallet is what stops the sheet.
    server.on(kFriendRoute, ApiAnswer::success(Json{{"userId", 8}, {"randomNo", "IM-0008"}, {"open_wallet", 1}}));
    page = openTransfer(1);
    ASSERT_NE(page, nullptr);
    typeAmount(page, QStringLiteral("5"));
    toasts.clear();
    press(page->sendButton());
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_TRUE(toasts.contains(app::text("friend_not_open_wallet")));
}

// Without a payment password the button offers the setting; after "/payment_password" closes the state is
// asked again and the next press opens the sheet. A wrong PIN keeps the sheet; closing it empties the PIN.
TEST_F(TransferPageTest, WithoutAPasswordThePromptLeadsToTheSettingAndBack) {
    server.on(kPasswordExistRoute, ApiAnswer::success(Json{{"passwd_exist", false}}));
    TransferDetail* page = openTransfer(1);
    ASSERT_NE(page, nullptr);
    typeAmount(page, QStringLiteral("3"));
    press(page->sendButton());
    EXPECT_EQ(sheet(), nullptr);
    auto* prompt = window->findChild<app::CheckPasswordSetting*>();
    ASSERT_NE(prompt, nullptr);
    // The new state is ready before the setting opens, and the requests are cleared so that the
    // next one seen must come from the page's return.
    server.on(kPasswordExistRoute, ApiAnswer::success(Json{{"passwd_exist", true}}));
    server.clearRequests();
    press(prompt->goSettingButton());
    // Lets anything the press put on the timers run before the route is read.
    timers.advance(400);
    drain();
    ASSERT_EQ(routes->currentName(), QStringLiteral("/payment_password"));
    EXPECT_TRUE(server.requestsTo(kPasswordExistRoute).isEmpty()) << "asked only once the page closes";
    routes->back();
    ASSERT_TRUE(waitUntil([&] { return !server.requestsTo(kPasswordExistRoute).isEmpty(); }));
    drain();
    ASSERT_EQ(routes->currentName(), QStringLiteral("/transfer_money"));
    // The page stayed open beneath the setting, so the same pointer and the typed amount are used
    // again.
    press(page->sendButton());
    ASSERT_NE(sheet(), nullptr);

    server.on(kPinCheckRoute, ApiAnswer::failure(90001, QStringLiteral("Wrong password, please re-enter")));
    typePin(QStringLiteral("111111"));
    press(sheet()->okButton());
    ASSERT_NE(sheet(), nullptr) << "a wrong PIN keeps the sheet";
    EXPECT_TRUE(server.requestsTo(kCreateOrderRoute).isEmpty());
    app::OverlayHost::current()->dismissAll();
    drain();
    EXPECT_EQ(sheet(), nullptr);
    // The controller lives as long as the page, so closing the sheet must empty the PIN in it.
    ASSERT_NE(transfer(), nullptr);
    EXPECT_TRUE(transfer()->pinText.value().isEmpty()) << "the PIN goes with its sheet";
    EXPECT_FALSE(transfer()->pinComplete.value());
    EXPECT_FALSE(loggedAny(QStringLiteral("111111")));

    // The back arrow shows the conversation and closes the route.
    app::ChatAreaPanes::setMode(app::kChatAreaTransfer);
    // The mode was just set to the transfer pane, so the conversation seen below is the work of
    // back().
    page->back();
    drain();
    EXPECT_EQ(app::ChatAreaPanes::mode(), app::kChatAreaConversation);
    EXPECT_EQ(routes->currentName(), QStringLiteral("/main"));
}

} // namespace
