/*
 * Taps transfer cards of a conversation and checks the pane that opens, the requests sent and what
 * is written back to the chat. A tap asks the fake server for the order, a controller in the
 * registry takes the answer, and the pane shows what that controller holds. The pane's button
 * leads through the PIN sheet to the confirmation, then to an edit of the card, a delayed
 * notification and the result pane. Answers have to be set on the server before the step that asks
 * for them, and delayed work waits until a test advances the timers.
 */
#include "tests/chat_transfer/chat_transfer_fixture.h"

#include "app/chat_screen/money_bodies.h"
#include "app/conversation/chat_message_actions.h"
#include "app/top_up/collection_details_controller.h"
#include "app/top_up/transfer_collection_entry.h"

namespace {

using namespace chat_transfer_test;

// A transfer card of the conversation as the partner's client wrote it.
ChatMessagePtr transferCard(Json fields, bool own, qint64 token = 17000000000000000) {
    // These two fields are defaults: update() overwrites equal keys, so a test can pass its own
    // trade_status.
    Json map{{"mType", "transfer"}, {"trade_status", 1}};
    map.update(fields);
    auto message = std::make_shared<ChatMessage>(token, std::make_shared<Json>(map), QString(), QString(), 0);
    message->position = own;
    return message;
}

// Amounts are in hundredths: 1250 shows as 12.5 in the pane and the final 1180 as 11.80 in the PIN
// sheet. The channel is the partner's, which makes the order belong to this conversation unless a
// test overrides it through more.
Json chatOrder(qint64 id, qint64 tradeType, qint64 status, Json more = Json::object()) {
    Json order{{"id", id},
               {"trade_type", tradeType},
               {"trade_amount", 1250},
               {"final_amount", 1180},
               {"status", status},
               {"fee_user_id", 7},
               {"chat_channel_name", kPeerChannel.toStdString()},
               {"create_time", "2026-12-17T07:30:05"}};
    order.update(more);
    return Json{{"pre_trade", order}};
}

class CollectionPaneTest : public ChatTransferTest {
protected:
    // The card's tap reaches the collection as the app wires it.
    void SetUp() override {
        ChatTransferTest::SetUp();
        app::installTransferCollection();
    }

    void TearDown() override {
        // The pane goes first, while its controller and its parent window still exist. Deleting a
        // child widget takes it out of its parent, so the window does not delete it again; a test
        // that built no pane deletes a null pointer, which does nothing.
        delete pane;
        // The registry is shared by the whole process, so a controller left here would be found by
        // the next test.
        framework::Registry::instance().remove<app::CollectionDetailsController>({}, true);
        app::setMessageActionServices(before);
        ChatTransferTest::TearDown();
    }

    // The tap on a card, its order answered as given.
    app::CollectionDetailsController& tapWith(const ChatMessagePtr& card, const Json& answer) {
        // Set before the tap because the tap sends the request. A request already held by the
        // server keeps waiting; this answer serves the later ones.
        server.on(kOrderDetailRoute, ApiAnswer::success(answer));
        app::TransferBody::tap(card);
        auto* details = framework::Registry::instance().tryFind<app::CollectionDetailsController>();
        // EXPECT and not ASSERT, since a fatal assertion needs a function that returns void.
        EXPECT_NE(details, nullptr);
        // This proves that some order is there, not which one; the drain afterwards lets queued
        // work finish before a test reads the pane.
        EXPECT_TRUE(waitUntil([&] { return details->order.value().has_value(); }));
        drain();
        // The chat area builds its pane once the controller is there.
        if (!pane) {
            // Later taps in the same test reuse this pane, so they also check that a pane already
            // on screen follows a new order.
            pane = new app::CollectMoneyDetails(window.get());
            pane->resize(600, 700);
            pane->show();
        }
        return *details;
    }

    // Null until the first tapWith; deleted in TearDown.
    app::CollectMoneyDetails* pane = nullptr;
    // Initialised while the fixture is constructed, which is before SetUp installs the collection,
    // so it holds the services to put back.
    const app::MessageActionServices before = app::messageActionServices();
};

// The headline and button of each look follow the server's order: a received transfer, a received request,
// an own message, an expired and a settled order.
TEST_F(CollectionPaneTest, TheHeadlineAndButtonFollowTheOrder) {
    struct Case {
        qint64 tradeType;
        qint64 status;
        bool own;
        Json more;
        const char* headline;
        const char* button; // "" for none
        const char* picture;
    };
    const Json settled{{"transfer_time", "2026-12-17T07:31:00"}};
    // The first and third rows have the same order, type 1 and status 1; the own message alone
    // takes away the button and changes the picture.
    for (const Case& c : {Case{1, 1, false, Json::object(), "please_collect_receive_page", "receive", "ic_sell_"},
                          Case{2, 1, false, Json::object(), "please_collect_payment_page", "pay", "ic_buy_"},
                          Case{1, 1, true, Json::object(), "Sent successfully, waiting for the other party's confirmation.", "", "ic_buy_"},
                          Case{1, 3, false, Json::object(), "expired_transfer", "", "ic_sell_"},
                          Case{1, 2, false, settled, "collection_successful", "", "ic_payment_ok"}}) {
        SCOPED_TRACE(c.headline);
        tapWith(transferCard({{"is_increase", 1}, {"transaction_id", "881"}, {"amount_trensfered", 1250}}, c.own),
                chatOrder(881, c.tradeType, c.status, c.more));
        EXPECT_EQ(pane->headlineText(), framework::translate(QString::fromLatin1(c.headline)));
        EXPECT_EQ(pane->amountText(), QStringLiteral("12.5"));
        EXPECT_EQ(pane->pictureAsset(), QString::fromLatin1(c.picture));
        // The names cross here: the pane's transfer_time row shows the order's create_time, while
        // its receive_time row is filled only when the order has a transfer_time.
        EXPECT_EQ(pane->timeShown(QStringLiteral("transfer_time")), QStringLiteral("2026-12-17 07:30:05"));
        EXPECT_EQ(pane->timeShown(QStringLiteral("receive_time")).isEmpty(), !c.more.contains("transfer_time"));
        // An empty string starts with the terminating zero, so this is false for the rows without
        // a button.
        if (*c.button) {
            ASSERT_NE(pane->actionButton(), nullptr);
            EXPECT_EQ(pane->actionButton()->text(), app::text(c.button));
        } else {
            EXPECT_EQ(pane->actionButton(), nullptr);
        }
    }
}

// Collecting: the PIN sheet with the fee rows, the confirmation, the edit at once, the notification a second
// later and the result pane with the server's amount.
TEST_F(CollectionPaneTest, CollectingEditsTheCardNotifiesAndShowsTheResult) {
    server.on(kConfirmOrderRoute, ApiAnswer::success(Json::object()));
    auto card = transferCard({{"is_increase", 1}, {"transaction_id", "881"}, {"amount_trensfered", 1250}}, false);
    auto& details = tapWith(card, chatOrder(881, 1, 1));
    ASSERT_NE(pane->actionButton(), nullptr);
    // Replaces the detail answer for the next request. The amount differs from the first 1250 on
    // purpose: 13.0 in the result can then come only from asking again after the confirmation.
    server.on(kOrderDetailRoute,
              ApiAnswer::success(chatOrder(881, 1, 2, {{"transfer_time", "2026-12-17T07:31:00"}, {"trade_amount", 1300}})));
    press(pane->actionButton());
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->shown(QStringLiteral("totalValue")), QStringLiteral("11.80"));
    typePin(kPin);
    press(sheet()->okButton());
    ASSERT_TRUE(waitUntil([&] { return !server.requestsTo(kConfirmOrderRoute).isEmpty(); }));
    // Compares the whole object, so an additional field fails as well as a missing one.
    EXPECT_EQ(lastBody(kConfirmOrderRoute),
              (Json{{"pre_trade_id", 881}, {"chat_channel_name", kPeerChannel.toStdString()}, {"chat_type", 1}, {"status", 2}}));
    ASSERT_TRUE(waitUntil([&] { return !publishedOfKind("edit").empty(); }));
    EXPECT_TRUE(publishedOfKind("notification").empty()) << "the notification waits a second";
    // The edit reaches the map of the tapped message itself, not just the published copy.
    EXPECT_EQ((*card->map).value("trade_status", Json()), Json(2));
    EXPECT_EQ((*card->map).value("isEdit", Json()), Json(1));
    timers.advance(app::CollectionDetailsController::kNotificationDelayMs);
    ASSERT_TRUE(waitUntil([&] { return !publishedOfKind("notification").empty(); }));
    const Json notice = publishedOfKind("notification").back();
    EXPECT_EQ(notice.value("text", Json()), Json("collectGold"));
    // The notification still carries the 1250 of the tapped card and first answer, not the 1300
    // read later.
    EXPECT_EQ(notice.value("trade_amount", Json()), Json(1250));
    ASSERT_TRUE(waitUntil([&] { return app::ChatAreaPanes::mode() == app::kChatAreaTransferResult; }));
    auto* result = framework::Registry::instance().tryFind<app::SuccessTransferController>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->resultTitle, app::text("collection_successful"));
    EXPECT_EQ(result->amountText, QStringLiteral("13.0")) << "the server's amount after the confirmation";
    EXPECT_TRUE(details.pinText.value().isEmpty());
    EXPECT_FALSE(loggedAny(kPin));
}

// A refused confirmation publishes nothing; a wrong PIN empties the field and keeps the sheet.
TEST_F(CollectionPaneTest, AWrongPinOrARefusedConfirmationChangesNothing) {
    auto card = transferCard({{"is_increase", 2}, {"transaction_id", "882"}, {"amount_trensfered", 1250}}, false);
    tapWith(card, chatOrder(882, 2, 1));
    server.on(kPinCheckRoute, ApiAnswer::failure(90001, QStringLiteral("Wrong password, please re-enter")));
    press(pane->actionButton());
    // Six digits, because a shorter PIN would not reach the check at all.
    typePin(QStringLiteral("222222"));
    press(sheet()->okButton());
    ASSERT_NE(sheet(), nullptr) << "the sheet stays";
    EXPECT_TRUE(sheet()->pinInput()->text().isEmpty());
    EXPECT_TRUE(server.requestsTo(kConfirmOrderRoute).isEmpty());

    // The sheet is still the first one: the PIN is typed again without another press on the pane's
    // button.
    server.on(kPinCheckRoute, ApiAnswer::success(Json{{"is_verify", true}, {"check_random", "tok-check-5"}}));
    server.on(kConfirmOrderRoute, ApiAnswer::failure(20004, QStringLiteral("refused")));
    typePin(kPin);
    press(sheet()->okButton());
    ASSERT_TRUE(waitUntil([&] { return !server.requestsTo(kConfirmOrderRoute).isEmpty(); }));
    // Goes past the notification's delay; without it, the empty list below could mean that the
    // notification was merely still waiting.
    timers.advance(2000);
    drain();
    EXPECT_TRUE(publishedOfKind("edit").empty());
    EXPECT_TRUE(publishedOfKind("notification").empty());
    EXPECT_EQ((*card->map).value("trade_status", Json()), Json(1));
    EXPECT_NE(app::ChatAreaPanes::mode(), app::kChatAreaTransferResult);
}

// OK asks for the check only with all six digits; however the sheet closes, the typed PIN goes with it.
TEST_F(CollectionPaneTest, AShortPinAsksNothingAndAClosedSheetForgetsThePin) {
    auto card =
        transferCard({{"is_increase", 2}, {"transaction_id", "883"}, {"amount_trensfered", 1250}}, false);
    app::CollectionDetailsController& details = tapWith(card, chatOrder(883, 2, 1));
    press(pane->actionButton());
    typePin(QStringLiteral("12345"));
    EXPECT_EQ(details.pinText.value(), QStringLiteral("12345"));
    EXPECT_FALSE(details.pinComplete.value());
    press(sheet()->okButton());
    // Gives a wrongly sent request the time to arrive before the list is checked for being empty.
    drain();
    EXPECT_TRUE(server.requestsTo(kPinCheckRoute).isEmpty());
    ASSERT_NE(sheet(), nullptr);
    EXPECT_TRUE(details.sheetOpen());

    // Closes the sheet from outside, without its own buttons, so the clearing has to follow from
    // the closing itself.
    app::OverlayHost::current()->dismissAll();
    drain();
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_FALSE(details.sheetOpen());
    EXPECT_TRUE(details.pinText.value().isEmpty());
    EXPECT_FALSE(details.pinComplete.value());
}

// The card is a claim: the pane shows the server's amount and direction, and no button for an order of
// another conversation.
TEST_F(CollectionPaneTest, TheOrderNotTheCardDecidesWhatShows) {
    // Card and order contradict each other twice: direction 2 against 1, and 9999.99 against
    // 12.50.
    tapWith(transferCard({{"is_increase", 2}, {"transaction_id", "883"}, {"amount_trensfered", 999999}}, false),
            chatOrder(883, 1, 1));
    EXPECT_EQ(pane->amountText(), QStringLiteral("12.5"));
    EXPECT_EQ(pane->amountLabelText(), app::text("receive_amount"));
    EXPECT_EQ(pane->headlineText(), app::text("please_collect_receive_page"));
    ASSERT_NE(pane->actionButton(), nullptr);
    EXPECT_TRUE(loggedAny(QStringLiteral("disagrees with order 883")));
    // The disagreement is logged with the order's id but without the amount the card claimed.
    EXPECT_FALSE(loggedAny(QStringLiteral("999999")));

    // Type, status and sender match an order that gets a button; the foreign channel is what
    // removes it, here from a pane that showed one a moment ago.
    tapWith(transferCard({{"is_increase", 1}, {"transaction_id", "884"}}, false),
            chatOrder(884, 1, 1, {{"chat_channel_name", "chsomeoneelse"}}));
    EXPECT_EQ(pane->actionButton(), nullptr);
}

// A second card tapped while the first card's answer is held shows only the second order.
TEST_F(CollectionPaneTest, AnEarlierAnswerNeverReplacesALaterCard) {
    server.on(kOrderDetailRoute, ApiAnswer::hold());
    app::TransferBody::tap(transferCard({{"is_increase", 1}, {"transaction_id", "901"}}, false));
    // The first request must be held before tapWith sets the next answer, or it would be answered
    // with order 902.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    auto& details = tapWith(transferCard({{"is_increase", 1}, {"transaction_id", "902"}}, false, 17000000000000001),
                            chatOrder(902, 1, 1, {{"trade_amount", 4400}}));
    // Order 901 arrives last, after 902 is shown. If it were taken, the pane would read 1.0
    // instead of 44.0.
    server.releaseHeld(ApiAnswer::success(chatOrder(901, 1, 1, {{"trade_amount", 100}})));
    drain();
    EXPECT_EQ(details.tradeOrderId, 902);
    EXPECT_EQ(pane->amountText(), QStringLiteral("44.0"));
}

} // namespace
