/*
 * Checks the transfer card and the top-up card from the message's JSON through facts and layout to
 * painting and taps. Most tests build a message with moneyMessage() and call the card functions
 * directly; those on MoneyRowsTest also use the row delegate, the registry or a scripted server.
 * The members of a top-up card are JSON encoded as text inside the message, and the decoded form
 * stays on the message in textJson. Code that changes the text or state has to reset textJson for
 * the card to follow.
 */
#include "app/core/translation_service.h"
#include "views_fixture.h"

#include "app/chat_screen/chat_row_delegate.h"
#include "app/chat_screen/chat_row_layout.h"
#include "app/chat_screen/money_bodies.h"
#include "app/conversation/chat_message_actions.h"
#include "app/conversation/chat_side_controllers.h"
#include "app/service/user_data.h"
#include "app/top_up/collection_details_controller.h"
#include "app/top_up/transfer_collection_entry.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/maintenance_gate.h"
#include "framework/translations.h"

#include <QFontMetricsF>
#include <QPainter>

namespace views_test {
namespace {

using app::TopUpMark;

app::ChatMessagePtr moneyMessage(Json map, bool own) {
    auto message = std::make_shared<app::ChatMessage>(17'000'000'000'000'000LL, std::make_shared<Json>(std::move(map)),
                                                      QString(), QStringLiteral("Grace"), 0);
    // This flag carries the side: true makes the message one's own, which decides direction,
    // placement and whether a top-up can be acted on.
    message->position = own;
    return message;
}

// Keys in extra replace the defaults. A call with {} passes a null value and not an empty object,
// and update() throws on that, hence the test for an object.
Json transfer(Json extra) {
    Json map{{"mType", "transfer"}, {"uuid", "peer-uuid"}};
    if (extra.is_object()) {
        map.update(extra);
    }
    return map;
}

// Returns the members as a dumped string, because the card expects its "text" to be encoded JSON
// and not a nested object.
std::string membersText(const Json& members) { return Json{{"gold_type", 1}, {"members", members}}.dump(); }

Json member(const char* name, Json status) {
    Json entry{{"avatar", ""}, {"nick_name", name}, {"user_id", "9001"}, {"trade_status", 1}};
    // A null status leaves the key out altogether, which is a different input from a key holding
    // null.
    if (!status.is_null()) {
        entry["handle_status"] = status;
    }
    return entry;
}

// Direction, look and caption by side and "is_increase".
TEST(TransferCard, DirectionLookAndCaptionBySideAndKind) {
    struct Case {
        bool own;
        Json increase;
        bool incoming;
        const char* caption;
    };
    // Kind 1 is incoming for the receiver, kind 2 for the sender. The kind may come as text, so
    // "1" counts as 1. An unknown 7 or a null falls back to an outgoing payment, whichever side it
    // is on.
    const Case cases[] = {
        {true, 1, false, "transfer"},
        {false, 1, true, "please_collect_receive_message"},
        {true, 2, true, "receive"},
        {false, 2, false, "payment"},
        {true, "1", false, "transfer"},
        {true, 7, false, "payment"},
        {false, nullptr, false, "payment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.increase.dump() + (c.own ? " own" : " received"));
        const app::TransferFacts facts =
            app::transferFacts(*moneyMessage(transfer({{"is_increase", c.increase}, {"trade_status", 1}}), c.own));
        EXPECT_EQ(facts.incoming, c.incoming);
        EXPECT_EQ(facts.caption, app::text(c.caption));
        EXPECT_EQ(facts.icon, c.incoming ? QStringLiteral("ic_collect") : QStringLiteral("ic_transfer"));
        EXPECT_EQ(facts.background, c.incoming ? QStringLiteral("receive_background")
                                               : QStringLiteral("background_transfer_message"));
        // Compares the colour without its alpha, since the dimming has a test of its own.
        EXPECT_EQ(facts.gradientStart.rgb(), c.incoming ? QColor(0xFF489C6D).rgb() : QColor(0xFFD31D3B).rgb());
    }
}

// Bright while open, grey once edited (collected), the direction's colour at 30 % otherwise.
TEST(TransferCard, DimmingByEditAndTradeStatus) {
    struct Case {
        Json status;
        Json edit;
        QRgb colour;
        double alpha;
    };
    // The edit mark outranks the trade status: the last row is open (1) and edited, and is still
    // grey at full strength. Without an edit, only status 1 is bright; 2 and a missing status both
    // give 30 %.
    const Case cases[] = {
        {1, nullptr, 0xFFD31D3B, 1.0},
        {2, 1, 0xFF898EB0, 1.0},
        {2, nullptr, 0xFFD31D3B, 0.3},
        {nullptr, nullptr, 0xFFD31D3B, 0.3},
        {1, 1, 0xFF898EB0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.dump() + "/" + c.edit.dump());
        const app::TransferFacts facts = app::transferFacts(
            *moneyMessage(transfer({{"is_increase", 1}, {"trade_status", c.status}, {"isEdit", c.edit}}), true));
        for (const QColor& end : {facts.gradientStart, facts.gradientEnd}) {
            EXPECT_EQ(end.rgb(), QColor(c.colour).rgb());
            // QColor keeps alpha as a 16-bit integer, so 0.3 does not come back exactly and needs
            // a tolerance.
            EXPECT_NEAR(end.alphaF(), c.alpha, 0.01);
        }
    }
}

// The amount in its shortest form with at least one decimal, never through a floating value.
TEST(TransferCard, AmountsInTheirShortestForm) {
    // Amounts are whole hundredths: 1250 is 12.5 and 1 is 0.01. Digits sent as text are accepted,
    // but a fraction such as 12.5, an exponent such as "1e3" and null all give 0.0 and are not
    // rounded or parsed in part.
    const std::pair<Json, const char*> cases[] = {
        {1, "0.01"},      {1250, "12.5"},  {10000, "100.0"}, {100000, "1000.0"}, {"1250", "12.5"},
        {nullptr, "0.0"}, {12.5, "0.0"},   {"1e3", "0.0"},   {0, "0.0"},
    };
    for (const auto& [amount, shown] : cases) {
        SCOPED_TRACE(amount.dump());
        const app::TransferFacts facts =
            app::transferFacts(*moneyMessage(transfer({{"amount_trensfered", amount}}), false));
        EXPECT_EQ(facts.amount, QString::fromLatin1(shown));
    }
}

TEST(TransferCard, StandsAtItsSideInARowOf100) {
    // The body may use the span from 60 to 700. One's own card is 250 wide and ends at 700, so it
    // starts at 450; the partner's starts at 60 and ends at 310.
    const app::MoneyBodyPlace place{60, 700, 6, true};
    const auto own = app::TransferBody::layout(*moneyMessage(transfer({}), true), place);
    EXPECT_EQ(own.card.size(), QSizeF(250, 86));
    EXPECT_DOUBLE_EQ(own.card.right(), 700);
    EXPECT_EQ(own.rowHeight, 106);
    const auto theirs = app::TransferBody::layout(*moneyMessage(transfer({}), false), {60, 700, 6, false});
    EXPECT_DOUBLE_EQ(theirs.card.left(), 60);
}

// The top-up amount through the kit's amount formatter, in English formatting.
TEST(TopUpCard, AmountsThroughTheFormatter) {
    // Hundredths again, but shown differently from the transfer card: whole amounts lose their
    // decimals (100 is "1UC") and the rest keep two, so 250 is "2.50UC" and not "2.5UC". The
    // amount's key also differs from the transfer's, in its capital letter instead of an
    // underscore.
    const std::pair<Json, const char*> cases[] = {
        {123456, "1,234.56UC"}, {100, "1UC"}, {5, "0.05UC"}, {0, "0UC"}, {nullptr, "0UC"}, {"250", "2.50UC"}};
    for (const auto& [amount, shown] : cases) {
        SCOPED_TRACE(amount.dump());
        EXPECT_EQ(app::amountString(*moneyMessage({{"mType", "topUpWithdraw"}, {"amountTrensfered", amount}}, false)),
                  QString::fromLatin1(shown));
    }
}

// The state mark by "handle_status" and side.
TEST(TopUpCard, MemberMarksByStatusAndSide) {
    struct Case {
        int status;
        bool actionable;
        bool topup;
        TopUpMark::Kind kind;
        const char* text;
    };
    // Only status 0 depends on the side: a button for the partner, a waiting text for the sender.
    // Statuses 1 and 2 read the same on both sides, and an unknown or absent status shows nothing.
    // The kind of request changes the button's caption and nothing else.
    const Case cases[] = {
        {0, true, true, TopUpMark::Kind::button, "top_up_text"},
        {0, true, false, TopUpMark::Kind::button, "withdraw_text"},
        {0, false, true, TopUpMark::Kind::text, "not_yet_processed"},
        {1, true, true, TopUpMark::Kind::text, "over_sure"},
        {1, false, false, TopUpMark::Kind::text, "over_sure"},
        {2, true, true, TopUpMark::Kind::text, "expiration"},
        {2, false, true, TopUpMark::Kind::text, "expiration"},
        {5, true, true, TopUpMark::Kind::none, ""},
        {app::ClubMemberMessageModel::kNoStatus, false, true, TopUpMark::Kind::none, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + (c.actionable ? " partner" : " sender"));
        app::ClubMemberMessageModel one;
        one.handleStatus = c.status;
        const TopUpMark mark = app::topUpMark(one, c.actionable, c.topup);
        EXPECT_EQ(mark.kind, c.kind);
        // An empty caption in the table means that no text is expected, so the translation is not
        // asked for an empty key.
        EXPECT_EQ(mark.text, *c.text ? app::text(c.text) : QString());
    }
}

// One member: no mark in the row, and the full-width button while the request is open on the partner's
// side; two members: each mark in its row and no button.
TEST(TopUpCard, OneAndTwoMembers) {
    const app::MoneyBodyPlace place{60, 700, 6, false};
    const Json one = Json::array({member("Ann", 0)});
    // The wide button needs all of this together: a single member with status 0, an open request
    // (trade_status 1) and a message from the partner.
    auto open = moneyMessage({{"mType", "topUpWithdraw"}, {"isIncrease", 1}, {"trade_status", 1},
                              {"text", membersText(one)}},
                             false);
    app::TopUpBodyLayout card = app::ChatGameTopUpBody::layout(*open, place);
    EXPECT_EQ(card.title, app::text("chat_top_up_text"));
    EXPECT_EQ(card.costLabel, app::text("top_up_cost"));
    ASSERT_EQ(card.items.size(), 1u);
    EXPECT_EQ(card.items[0].mark.kind, TopUpMark::Kind::none);
    EXPECT_FALSE(card.items[0].wideButton.isEmpty());
    EXPECT_EQ(card.items[0].wideButtonText, app::text("top_up_text"));
    EXPECT_DOUBLE_EQ(card.items[0].wideButton.height(), 30);
    EXPECT_EQ(card.items[0].nameText, QStringLiteral("Ann"));
    EXPECT_EQ(card.items[0].idText, QStringLiteral("ID:9001"));
    EXPECT_NEAR(card.card.width(), 286.67, 0.01);
    // The button lies inside the card, so the hit test has to prefer it; a point on the title
    // falls through to the card.
    EXPECT_EQ(app::ChatGameTopUpBody::hitAt(card, card.items[0].wideButton.center()), app::TopUpHit::button);
    EXPECT_EQ(app::ChatGameTopUpBody::hitAt(card, card.titleBox.center()), app::TopUpHit::card);

    // The sender's own card: no button, and the frame is dimmed once handled.
    auto own = moneyMessage({{"mType", "topUpWithdraw"}, {"isIncrease", 2}, {"trade_status", 2},
                             {"text", membersText(one)}},
                            true);
    // Two things differ from the card above: the side, which takes the button away and moves the
    // card to the right edge at 700, and trade_status 2, which lowers the frame's alpha to 0.6.
    card = app::ChatGameTopUpBody::layout(*own, {60, 700, 6, true});
    EXPECT_EQ(card.title, app::text("chat_withdraw_text"));
    EXPECT_TRUE(card.items[0].wideButton.isEmpty());
    EXPECT_NEAR(card.frame.alphaF(), 0.6, 0.01);
    EXPECT_DOUBLE_EQ(card.card.right(), 700);

    // One open and one expired member, so the rows must be marked separately: Ann gets a button
    // and Bob a text, although they share one request.
    const Json two = Json::array({member("Ann", 0), member("Bob", 2)});
    auto both = moneyMessage({{"mType", "topUpWithdraw"}, {"isIncrease", 1}, {"trade_status", 1},
                              {"text", membersText(two)}},
                             false);
    card = app::ChatGameTopUpBody::layout(*both, place);
    ASSERT_EQ(card.items.size(), 2u);
    EXPECT_EQ(card.items[0].mark.kind, TopUpMark::Kind::button);
    EXPECT_EQ(card.items[1].mark.text, app::text("expiration"));
    for (const app::ChatTopUpItem& item : card.items) {
        EXPECT_TRUE(item.wideButton.isEmpty());
    }
}

// A status read on the sender's own card keeps its words whole: "Not processed yet" is wider than a button.
TEST(TopUpCard, AStatusTextIsNotCutToTheButtonsWidth) {
    // On the sender's side statuses 0 and 1 both give a text mark, so each row has words to
    // measure.
    const Json two = Json::array({member("Ann", 0), member("Bob", 1)});
    auto own = moneyMessage({{"mType", "topUpWithdraw"}, {"isIncrease", 2}, {"trade_status", 1},
                             {"text", membersText(two)}},
                            true);
    const app::TopUpBodyLayout card = app::ChatGameTopUpBody::layout(*own, {60, 700, 6, true});
    ASSERT_EQ(card.items.size(), 2u);
    QFont font;
    font.setPixelSize(12);
    for (const app::ChatTopUpItem& item : card.items) {
        SCOPED_TRACE(item.mark.text.toStdString());
        ASSERT_EQ(item.mark.kind, TopUpMark::Kind::text);
        // Measures the words here at 12 pixels, independently of the layout. The two checks after
        // it make sure the wider mark neither runs into the name nor leaves the card on the left.
        EXPECT_GE(item.markBox.width(), QFontMetricsF(font).horizontalAdvance(item.mark.text));
        EXPECT_LE(item.name.right(), item.markBox.left());
        EXPECT_GE(item.markBox.left(), card.card.left());
    }
    EXPECT_EQ(card.items[0].mark.text, app::text("not_yet_processed"));
}

// A text that is absent, no JSON object or without a members array gives the card without items; the
// decoded text is kept on the message and decoded again once the messaging core dropped it.
TEST(TopUpCard, BadTextGivesNoItemsAndTheCacheIsRefilledAfterItWasDropped) {
    // In order: an absent key, text that is no JSON, members that are no array, JSON that is no
    // object, a number in place of text, and an object without members. Each must still give a
    // card with a title and must not throw.
    const Json texts[] = {nullptr, "not json", "{\"members\": 3}", "[1,2]", 12, "{\"gold_type\":1}"};
    for (const Json& text : texts) {
        SCOPED_TRACE(text.dump());
        Json map{{"mType", "topUpWithdraw"}, {"trade_status", 1}};
        if (!text.is_null()) {
            map["text"] = text;
        }
        auto message = moneyMessage(map, false);
        const app::TopUpBodyLayout card = app::ChatGameTopUpBody::layout(*message, {0, 400, 0, false});
        EXPECT_TRUE(card.items.empty());
        EXPECT_FALSE(card.title.isEmpty());
    }

    auto message = moneyMessage({{"mType", "topUpWithdraw"}, {"text", membersText(Json::array({member("Ann", 0)}))}},
                                false);
    (void)app::configData(*message);
    // The call to configData() matters for what it leaves on the message and not for its return
    // value, which is why the result is dropped. It has to run before cachedMembers() is read.
    ASSERT_TRUE(message->textJson.has_value());
    ASSERT_EQ(app::cachedMembers(*message).size(), 1);
    // The text changes under a kept cache: the card keeps what it decoded.
    (*message->map)["text"] = membersText(Json::array({member("Ann", 1), member("Bob", 1)}));
    (void)app::configData(*message);
    EXPECT_EQ(app::cachedMembers(*message).size(), 1);
    // A handling message dropped the cache: decoded again.
    message->textJson.reset();
    (void)app::configData(*message);
    // Two members and Ann's new status 1 can only come from the changed text, so the reset made
    // configData() decode again.
    const QList<app::ClubMemberMessageModel> members = app::cachedMembers(*message);
    ASSERT_EQ(members.size(), 2);
    EXPECT_EQ(members[0].handleStatus, 1);
}

TEST(TopUpCard, MembersReadFromTheWireLeniently) {
    // Covers loose types: a number as avatar becomes empty, the number 42 as id becomes "42", and
    // the text "2" as status becomes 2. An entry that is no object is skipped, which leaves two
    // members out of three entries.
    const Json list = Json::array({Json{{"avatar", 5}, {"nick_name", "Ann"}, {"user_id", 42}, {"handle_status", "2"}},
                                   "stray", Json{{"nick_name", "Bob"}}});
    const QList<app::ClubMemberMessageModel> members = app::clubMemberFromJson(list);
    ASSERT_EQ(members.size(), 2);
    EXPECT_EQ(members[0].avatar, QString());
    EXPECT_EQ(members[0].userId, QStringLiteral("42"));
    EXPECT_EQ(members[0].handleStatus, 2);
    EXPECT_EQ(members[1].userId, QString()) << "an absent id shows as empty";
    EXPECT_EQ(members[1].handleStatus, app::ClubMemberMessageModel::kNoStatus);
    EXPECT_TRUE(app::clubMemberFromJson(Json::object()).isEmpty());
}

// Adds nothing to the base fixture; it gives these tests their own suite name, apart from the card
// tests that run without a fixture.
class MoneyRowsTest : public ViewsTest {};

// The desktop rows lay both cards out as bare bodies and draw them.
TEST_F(MoneyRowsTest, TheDesktopRowsDrawTheCards) {
    app::RowContext context;
    context.ownUuid = kOwnUuid;
    auto sent = moneyMessage(transfer({{"is_increase", 1}, {"trade_status", 1}, {"amount_trensfered", 1250}}), true);
    auto topUp = moneyMessage({{"mType", "topUpWithdraw"}, {"isIncrease", 1}, {"trade_status", 1},
                               {"text", membersText(Json::array({member("Ann", 0), member("Bob", 1)}))}},
                              false);
    app::ChatRowDelegate delegate;
    const auto transferRow = delegate.layout(*sent, 800, context);
    EXPECT_EQ(transferRow->body, app::BodyKind::money);
    // Stops here if the row carries no transfer layout, because the next checks and the painting
    // below dereference it.
    ASSERT_TRUE(transferRow->transfer);
    EXPECT_FALSE(transferRow->bubbleFilled);
    EXPECT_TRUE(transferRow->timeText.isEmpty()) << "no status line";
    EXPECT_EQ(transferRow->areaAt(transferRow->transfer->card.center()), app::RowArea::money);
    const auto topUpRow = delegate.layout(*topUp, 800, context);
    ASSERT_TRUE(topUpRow->topUp);
    EXPECT_EQ(topUpRow->topUp->items.size(), 2u);

    // Both rows are painted onto this one image, one over the other, so it takes the height of the
    // taller.
    QImage image(800, std::max(transferRow->height, topUpRow->height), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paint(painter, *sent, *transferRow, {});
    // Sampled between the two paints, before the top-up row covers the same place. The white fill
    // makes a card that was not drawn show up as white.
    const QPointF inside = transferRow->transfer->card.topLeft() + QPointF(4, 4);
    EXPECT_NE(image.pixelColor(inside.toPoint()), QColor(Qt::white)) << "the card is painted";
    delegate.paint(painter, *topUp, *topUpRow, {});
    painter.end();

    // A handling message changes the state: the row is laid out again.
    (*topUp->map)["trade_status"] = 2;
    topUp->textJson.reset();
    // Compares the layout objects and not their contents: a row served from the delegate's cache
    // would be the same object. The old layout is still held here, so a new one cannot take its
    // address.
    EXPECT_NE(delegate.layout(*topUp, 800, context), topUpRow);
}

// A tap on any transfer card registers the collection's controller, shows the collection pane and asks the
// server once for the order; the pane shows the server's answer, not the card's amount or state.
TEST_F(MoneyRowsTest, ATransferTapLoadsTheOrderFromTheServer) {
    // The answer is prepared before the tap, as the tap itself starts the request. Its status 4
    // differs on purpose from the card's trade_status 1, so the pane's headline shows which of the
    // two was used.
    server.on(QStringLiteral("payment/trade/chat/order_detail"),
              fakes::ApiAnswer::success(Json{{"pre_trade", {{"id", 881}, {"info_no", "T-881"}, {"status", 4}}}}));
    app::installUiKitStrategies();
    // The services are global, so the ones in place are kept here and put back at the end of the
    // test.
    const app::MessageActionServices before = app::messageActionServices();
    app::installTransferCollection();
    framework::Registry& registry = framework::Registry::instance();
    auto& area = registry.put(std::make_unique<app::PcMainChatController>());
    // Drops whatever was asked during the setup, so that the count of one further down covers only
    // the tap.
    server.clearRequests();
    auto card = moneyMessage(transfer({{"is_increase", 1}, {"trade_status", 1}, {"transaction_id", "881"}}), false);
    app::TransferBody::tap(card);
    auto* details = registry.tryFind<app::CollectionDetailsController>();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(area.rightPaneMode.value(), 3);
    EXPECT_EQ(details->orderId, QStringLiteral("881"));
    EXPECT_EQ(details->message, card);
    // The answer arrives later than the tap returns. The pane is built only after it, or the
    // headline would be read before the order is known.
    ASSERT_TRUE(testing_support::waitUntil([&] { return details->order.value().has_value(); }));
    // Once for the order (the controller also asks, once, whether a payment password exists).
    const QList<fakes::ApiRequest> asked = server.requestsTo(QStringLiteral("payment/trade/chat/order_detail"));
    ASSERT_EQ(asked.size(), 1);
    // The card holds the id as the text "881", and the controller keeps it as text, but the
    // request carries the number 881.
    EXPECT_EQ(asked.front().json().value("pre_trade_id", Json()), Json(881));

    app::CollectMoneyDetails pane;
    EXPECT_EQ(pane.headlineText(), app::text("please_collect_payment_page_paid"))
        << "the server's settled state, not the card's open one";
    EXPECT_EQ(pane.actionButton(), nullptr);

    // An order id that is no number is never sent.
    server.clearRequests();
    app::TransferBody::tap(moneyMessage(transfer({{"transaction_id", "1; drop"}}), true));
    // Gives a request the time to go out; without it the empty list would prove nothing. The order
    // loaded by the first tap must be gone too, so that an old order is not shown for a new card.
    settle();
    EXPECT_TRUE(server.requestsTo(QStringLiteral("payment/trade/chat/order_detail")).isEmpty());
    EXPECT_FALSE(details->order.value().has_value());
    registry.remove<app::CollectionDetailsController>({}, true);
    registry.remove<app::PcMainChatController>({}, true);
    app::setMessageActionServices(before);
}

// The member buttons check the maintenance state again only while the stored state is 1.
TEST_F(MoneyRowsTest, MemberButtonsAskTheMaintenanceStateOnlyDuringMaintenance) {
    // The gate keeps this pointer beyond the test, but the repository belongs to the fixture, so
    // it is set back to null at the end.
    app::MaintenanceGate::setRepository(repository.get());
    server.clearRequests();
    app::UserData::instance().setServerStatus(0);
    // False means that the tap was not held up: the stored state 0 is taken as it is and the
    // server is not asked. With state 1 the tap returns true and a request follows.
    EXPECT_FALSE(app::ChatGameTopUpBody::buttonTap());
    settle();
    EXPECT_TRUE(server.requests().isEmpty());
    app::UserData::instance().setServerStatus(1);
    EXPECT_TRUE(app::ChatGameTopUpBody::buttonTap());
    EXPECT_TRUE(testing_support::waitUntil([&] { return !server.requests().isEmpty(); }));
    // The stored state belongs to a shared instance, so it is put back to 0 for the tests that run
    // afterwards.
    app::UserData::instance().setServerStatus(0);
    app::MaintenanceGate::setRepository(nullptr);
}

} // namespace
} // namespace views_test

namespace views_test {
namespace {

// A top-up message from the server's history keeps its amount and kind under the keys the card reads.
TEST(TopUpCard, TheServersCopyKeepsAmountAndKind) {
    // The server writes its keys with underscores ("amount_trensfered", "is_increase"), while the
    // top-up card reads "amountTrensfered" and "isIncrease". The conversion has to carry the
    // values across, or the card would fall back to "0UC".
    const Json entry{{"time_token", "17000000000000001"},
                     {"m_type", "topUpWithdraw"},
                     {"text", membersText(Json::array({member("Ann", 0)}))},
                     {"amount_trensfered", 123456},
                     {"is_increase", 2},
                     {"transaction_id", 5},
                     {"trade_status", 1},
                     {"uuid", "peer-uuid"},
                     {"nick_name", "Grace"},
                     {"avatar", ""},
                     {"channel", "chpeer0001"}};
    const app::ChatMessagePtr message = app::ChatMessage::fromNetJson(entry, QStringLiteral("own-uuid"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(app::amountString(*message), QStringLiteral("1,234.56UC"));
    // Kind 2 is a withdrawal, which the title confirms below. The members text must survive the
    // conversion as well, so that the card still finds its one item.
    EXPECT_FALSE(app::isTopup(*message));
    const app::TopUpBodyLayout card = app::ChatGameTopUpBody::layout(*message, {0, 400, 0, false});
    EXPECT_EQ(card.title, app::text("chat_withdraw_text"));
    EXPECT_EQ(card.items.size(), 1u);
}

} // namespace
} // namespace views_test
