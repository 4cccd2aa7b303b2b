// The service-account and finance bodies: the dispatch by the carried kind, the four finance cards' texts,
// rows and buttons, their times in fixed time zones, and the rows that show them (newer and desktop).
#include "newer_rows_fixture.h"

#include "app/chat_screen/chat_message_list.h"
#include "app/chat_screen/newer_service_bodies.h"
#include "app/core/translation_service.h"

#include <QTimeZone>

namespace {

using namespace newer_rows_test;
using Body = newer::ChatBodyItem::Body;
using newer::FinanceCard;

// The default token is 1.6e16. Tokens count tenths of a microsecond, as the minutes test builds
// them from seconds times 10,000,000, so the default stands for second 1,600,000,000. Tests that
// depend on the message's own time pass a token of their own.
ChatMessagePtr serviceMessage(Json map, qint64 token = 16'000'000'000'000'000LL, bool own = false) {
    app::ChatMessage::Options options;
    options.position = own;
    return std::make_shared<ChatMessage>(token, std::make_shared<Json>(std::move(map)), QString(),
                                         QStringLiteral("Ann"), static_cast<int>(SendType::sendSuccess),
                                         options);
}

// The cards read extraInfo as JSON text inside the message map. An object is therefore dumped to a
// string first, while a string goes in untouched, which lets a test hand over text that is not
// valid JSON.
ChatMessagePtr finance(const char* kind, Json extraInfo) {
    return serviceMessage(
        Json{{"mType", kind}, {"extraInfo", extraInfo.is_string() ? extraInfo : Json(extraInfo.dump())}});
}

// Looks a row up by its translated title and returns the first match. The marker value keeps a
// missing row apart from a row whose value is empty, so a test can prove that a row was left out.
QString rowValue(const FinanceCard& card, const QString& title) {
    for (const newer::FinanceRow& row : card.rows) {
        if (row.title == title) {
            return row.value;
        }
    }
    return QStringLiteral("<no row>");
}

// Runs a check with the process in a time zone, the earlier zone restored after.
template <typename F> void inZone(const char* zone, F&& check) {
    // TZ belongs to the whole process, so the check has to finish its time conversions before it
    // returns. Work it leaves for later would run in the restored zone.
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", zone);
    // The C library keeps the zone it has already read, so it must be told to read TZ again after
    // each change, here and after the restore.
    tzset();
    check();
    qputenv("TZ", before);
    tzset();
}

// Each case gives the map without its outer kind, the inner kind expected from it, and the body
// that the rows should pick. An empty inner kind goes together with the fallback body.
TEST(NewerServiceBody, TheCarriedKindPicksTheBodyUnderEitherSpellingAndUnknownKindsFallBack) {
    struct Case {
        Json map;
        std::optional<QString> inner;
        Body body;
    };
    // Text is reached from both "text" and "service", and the four file-like kinds share the media
    // body while keeping their own inner names. "card", "burning" and a map with no kind at all
    // end in the fallback.
    const Case cases[] = {
        {{{"service_type", "text"}, {"text", "hi"}}, QStringLiteral("text"), Body::text},
        {{{"service_type", "service"}, {"text", "hi"}}, QStringLiteral("text"), Body::text},
        {{{"service_type", "@"}}, QStringLiteral("@"), Body::mention},
        {{{"service_type", "image"}}, QStringLiteral("image"), Body::media},
        {{{"service_type", "file"}}, QStringLiteral("file"), Body::media},
        {{{"service_type", "video"}}, QStringLiteral("video"), Body::media},
        {{{"service_type", "voice"}}, QStringLiteral("voice"), Body::media},
        {{{"service_type", "link"}}, QStringLiteral("link"), Body::link},
        {{{"service_type", "reply"}}, QStringLiteral("reply"), Body::reply},
        {{{"service_type", "html5"}}, QStringLiteral("html5"), Body::page},
        // This client's own follow message spells the key so.
        {{{"serviceType", "text"}, {"text", "/init_follow"}}, QStringLiteral("text"), Body::text},
        // The wire spelling wins when both are there.
        {{{"service_type", "image"}, {"serviceType", "text"}}, QStringLiteral("image"), Body::media},
        {{{"service_type", "card"}}, std::nullopt, Body::serviceFallback},
        {{{"service_type", "burning"}}, std::nullopt, Body::serviceFallback},
        {{{"text", "bare"}}, std::nullopt, Body::serviceFallback},
    };
    for (const Case& c : cases) {
        Json map = c.map;
        // The outer kind is added here so that bodyFor goes through the carried kind. The failure
        // text prints the map without it.
        map["mType"] = "service";
        const ChatMessagePtr made = serviceMessage(map);
        EXPECT_EQ(newer::ChatServiceBody::innerKind(*made), c.inner) << c.map.dump();
        EXPECT_EQ(newer::ChatBodyItem::bodyFor(*made), c.body) << c.map.dump();
    }
    // The fallback wording is put together from two translated words, so the expectation is built
    // the same way and holds in whatever language is loaded.
    EXPECT_EQ(newer::ChatServiceBody::fallbackText(),
              app::text("unknown") + QStringLiteral(" ") + app::text("message"));
    // With neither spelling of the key present the type reads as "none", which is a real string
    // and not an empty one.
    EXPECT_EQ(newer::ChatServiceBody::serviceType(*serviceMessage({{"mType", "service"}})),
              QStringLiteral("none"));
}

// Order text arrives in a near-JSON form and must be repaired before it is parsed. The test then
// walks the source and currency codes, and checks that the time ignores the local zone.
TEST(NewerFinanceOrder, RepairsTheTextAndNamesPartiesCurrenciesAndTheTimeInUtc) {
    // The order system writes "=" for ":" and "};" between objects.
    const char* repaired =
        R"({"source_type"=1,"tribe_name"="Wolves","tribe_random_id"="77","gold_type"=1,)"
        R"("order_no"="NO-1","order_gold"=25,"exchange_rate"="0.5","amount"=12.5,)"
        R"("wallet_address"="https://w.example/?a=b","create_time"=0,"extra"={"k"=1};"z"=2})";
    // Passed as a JSON string, so finance() does not dump it again and the unrepaired text reaches
    // the card. After the repair its tail reads "extra":{"k":1},"z":2.
    const ChatMessagePtr order = finance("financeOrder", Json(repaired));
    const FinanceCard card = newer::ServiceNotificationBody::card(*order);
    // Source type 1 gives the alliance as the buyer and gold type 1 gives the coin name. That coin
    // name is a fixed literal here, while the other currencies below come from the translations.
    EXPECT_EQ(card.heading,
              framework::translateArgs(QStringLiteral("finance_order_buy_remind"),
                                       {app::text("Alliance"), QStringLiteral("Alliance Coin")}));
    EXPECT_EQ(rowValue(card, app::text("order_id")), QStringLiteral("NO-1"));
    EXPECT_EQ(rowValue(card, app::text("order_buy_num")), QStringLiteral("25"));
    // The rate comes in as the string "0.5" and is shown as written. There is no space between the
    // 1 and the currency name.
    EXPECT_EQ(rowValue(card, app::text("order_rate")), QStringLiteral("1Alliance Coin = 0.5 USDT"));
    // The order amount is already in whole units and is shown with two decimals, so 12.5 becomes
    // 12.50. The other finance cards divide their amounts by 100.
    EXPECT_EQ(rowValue(card, app::text("amount")), QStringLiteral("12.50"));
    // "=" in a value turns into ":" as well.
    EXPECT_EQ(rowValue(card, app::text("order_wallet_id")), QStringLiteral("https://w.example/?a:b"));
    // A create time of 0 is formatted as the epoch and not left blank. The time is the last row.
    EXPECT_EQ(card.rows.back().value, QStringLiteral("1970-01-01 00:00:00"));
    // The later checks address rows by position: 2 is the rate, 5 the party and 6 the time. A row
    // added or moved in the card has to be followed here and in the fallback test.
    ASSERT_EQ(card.rows.size(), 7U);
    EXPECT_TRUE(card.windowWide);

    struct Party {
        Json info;
        QString kind;
        QString party;
        QString currency;
    };
    // The key "tribe_anme" is really read, and it wins over "tribe_name" when both are there,
    // hence "First". A missing name or id becomes "-". Source type 2 means a player, and so does a
    // missing source type.
    const Party parties[] = {
        {{{"source_type", 1}, {"tribe_anme", "First"}, {"tribe_name", "Second"}, {"gold_type", 4}},
         app::text("Alliance"),
         QStringLiteral("First (ID:-)"),
         app::text("Diamond")},
        {{{"source_type", 1}, {"gold_type", 3}},
         app::text("Alliance"),
         QStringLiteral("- (ID:-)"),
         app::text("Scoreboards")},
        {{{"source_type", 2}, {"user_nickname", "Kim"}, {"user_random_id", 5}, {"gold_type", 2}},
         app::text("Player"),
         QStringLiteral("Kim (ID:5)"),
         app::text("USDT")},
        {{{"gold_type", 5}}, app::text("Player"), QStringLiteral("- (ID:-)"), app::text("colored_Diamond")},
    };
    for (const Party& p : parties) {
        const FinanceCard shown = newer::ServiceNotificationBody::card(*finance("financeOrder", p.info));
        // The party row's title carries the translated kind of the buyer, so it changes with the
        // source type just as the value does.
        EXPECT_EQ(shown.rows[5].title, framework::translateParams(QStringLiteral("order_tribe_info"),
                                                                  {{QStringLiteral("name"), p.kind}}))
            << p.info.dump();
        EXPECT_EQ(shown.rows[5].value, p.party) << p.info.dump();
        // These infos have no exchange rate, so the check looks for the currency name inside the
        // rate row and leaves the rest of its text open.
        EXPECT_TRUE(shown.rows[2].value.contains(p.currency)) << p.info.dump();
    }
    // The time is UTC whatever the local zone.
    inZone("Pacific/Kiritimati", [] {
        // Second 1709640000 is 12:00 UTC on 5 March. At +14 the local clock shows 02:00 on 6
        // March, so a local conversion would change both the hour and the date.
        const FinanceCard late =
            newer::ServiceNotificationBody::card(*finance("financeOrder", Json{{"create_time", 1709640000}}));
        EXPECT_EQ(late.rows.back().value, QStringLiteral("2024-03-05 12:00:00"));
    });
}

// The order type picks the top-up or withdrawal wording and the order status picks the heading,
// the text and the button. The second half checks the rows of a full order and the local launch
// time.
TEST(NewerFinanceNotify, TextsRowsAndTheCustomerServiceButtonFollowTheOrder) {
    struct Case {
        const char* name;
        Json info;
        QString heading;
        QString text;
        bool button;
    };
    // Statuses 1 and 4 share the success heading, 2 is a failed match and 3 a late payment. For
    // status 3, is_hide_Customer_button keeps the button when it is 1 and removes it when it is 0.
    // A title and message of the order's own replace both texts, but status 2 still brings the
    // button.
    const Case cases[] = {
        {"top-up done",
         {{"order_type", 1}, {"order_status", 4}, {"amount", 1250}},
         app::text("match_order_success"),
         framework::translateParams(QStringLiteral("you_have_successfully_recharged"),
                                    {{QStringLiteral("amount"), QStringLiteral("12.5")}}),
         false},
        {"withdraw waiting",
         {{"order_type", 2}, {"order_status", 1}},
         app::text("match_order_success"),
         app::text("waiting_payment_text_withdrawal"),
         false},
        {"failed",
         {{"order_type", 1}, {"order_status", 2}},
         app::text("Matching Failed"),
         app::text("The_match_failed_text"),
         true},
        {"late, button kept",
         {{"order_type", 2}, {"order_status", 3}, {"is_hide_Customer_button", 1}},
         app::text("Reminder_Notification"),
         app::text("your_recharge_not arrived_15_minutes_withdrawal"),
         true},
        {"late, button hidden",
         {{"order_type", 1}, {"order_status", 3}, {"is_hide_Customer_button", 0}},
         app::text("Reminder_Notification"),
         app::text("your_recharge_not arrived_15_minutes"),
         false},
        {"own texts",
         {{"order_status", 2}, {"title", "Heads up"}, {"message", "Call us"}},
         QStringLiteral("Heads up"),
         QStringLiteral("Call us"),
         true},
        {"other state",
         {{"order_status", 9}},
         app::text("Reminder_Notification"),
         app::text("Reminder_Notification"),
         false},
    };
    for (const Case& c : cases) {
        const FinanceCard card =
            newer::ServiceNotificationBodyNotify::card(*finance("financeNotify", c.info));
        EXPECT_EQ(card.heading, c.heading) << c.name;
        EXPECT_EQ(card.text, c.text) << c.name;
        // Compares with the customer service button, so a false expectation would also accept a
        // card with some other button.
        EXPECT_EQ(card.button == FinanceCard::Button::customerService, c.button) << c.name;
    }
    // Fills every field the rows can show, with the channel id left empty on purpose. The three
    // money fields have different sizes to pin down the number format.
    const FinanceCard full = newer::ServiceNotificationBodyNotify::card(
        *finance("financeNotify", Json{{"order_type", 1},
                                       {"order_status", 4},
                                       {"amount", 1250},
                                       {"fee_amount", 10000},
                                       {"service_fee", 5},
                                       {"order_no", 99},
                                       {"payment_type", 2},
                                       {"transaction_channel", "Bank A"},
                                       {"transaction_channel_id", ""},
                                       {"create_time", 1709654400}}));
    // Amounts are in hundredths and keep at least one decimal without padding to two: 1250 gives
    // 12.5, 10000 gives 100.0 and 5 gives 0.05.
    EXPECT_EQ(rowValue(full, app::text("recharge_amount")), QStringLiteral("12.5"));
    EXPECT_EQ(rowValue(full, app::text("handling_fee")), QStringLiteral("100.0"));
    EXPECT_EQ(rowValue(full, app::text("service_fee")), QStringLiteral("0.05"));
    // Status 4 and payment type 2 are shown as translated words, not as their numbers, while the
    // order number 99 is shown as it came.
    EXPECT_EQ(rowValue(full, app::text("status")), app::text("transaction_completed"));
    EXPECT_EQ(rowValue(full, app::text("order_no")), QStringLiteral("99"));
    EXPECT_EQ(rowValue(full, app::text("payment_method")), app::text("wechat"));
    EXPECT_EQ(rowValue(full, app::text("transaction_channel")), QStringLiteral("Bank A"));
    // An empty channel id has no row.
    EXPECT_EQ(rowValue(full, app::text("transaction_channel_id")), QStringLiteral("<no row>"));
    // Eight rows: three amounts, status, order number, payment method, channel and launch time.
    // The count would reach nine if the empty channel id were given a row.
    EXPECT_EQ(full.rows.size(), 8U);
    // 2024-03-05 16:00 UTC is 17:00 in Berlin and 06:00 of the next day at +14: 12-hour hours, no marker.
    inZone("Europe/Berlin", [&] {
        // The card is built inside the zone because its text is formatted while it is built. A
        // card made earlier would keep the time of the earlier zone.
        const FinanceCard again = newer::ServiceNotificationBodyNotify::card(
            *finance("financeNotify", Json{{"create_time", 1709654400}}));
        EXPECT_EQ(rowValue(again, app::text("launch_time")), QStringLiteral("2024/03/05/05:00"));
    });
    inZone("Pacific/Kiritimati", [&] {
        const FinanceCard again = newer::ServiceNotificationBodyNotify::card(
            *finance("financeNotify", Json{{"create_time", 1709654400}}));
        EXPECT_EQ(rowValue(again, app::text("launch_time")), QStringLiteral("2024/03/06/06:00"));
    });
    // Order type 2 renames the first row to the withdrawal amount. With no payment type in the
    // info the method falls back to alipay.
    const FinanceCard withdraw =
        newer::ServiceNotificationBodyNotify::card(*finance("financeNotify", Json{{"order_type", 2}}));
    EXPECT_EQ(withdraw.rows.front().title, app::text("withdrawal_amount"));
    EXPECT_EQ(rowValue(withdraw, app::text("payment_method")), app::text("alipay"));
}

// The review card either reports a changed amount or an abnormal order. Both forms are checked for
// their texts, and for the detail kind and order id that the card carries along.
TEST(NewerFinanceReview, AmountsInTheirNumberFormAndTheAbnormalForm) {
    // Amounts are in hundredths here too, but whole numbers drop the decimal: 10000 becomes "100"
    // where the notify card shows "100.0", and 9950 becomes "99.5".
    const FinanceCard changed = newer::ServiceNotificationBodyReview::card(
        *finance("financeReview", Json{{"amount", 10000}, {"review_amount", 9950}, {"order_id", 31}}));
    EXPECT_EQ(changed.heading, app::text("order_amount_change_notification"));
    EXPECT_EQ(changed.text, framework::translateParams(QStringLiteral("change_amount_text"),
                                                       {{QStringLiteral("amount"), QStringLiteral("100")},
                                                        {QStringLiteral("review"), QStringLiteral("99.5")}}));
    // This card is sized by its content and not by the window. The row test further down compares
    // its width with that of the notify card.
    EXPECT_FALSE(changed.windowWide);
    EXPECT_EQ(changed.orderId, 31);
    EXPECT_EQ(changed.detail, FinanceCard::Detail::order);
    // The abnormal form points at the handling detail, while the changed amount above points at
    // the order detail. An order id that cannot be read as an integer must not stop the card from
    // being built.
    const FinanceCard abnormal = newer::ServiceNotificationBodyReview::card(
        *finance("financeReview", Json{{"order_status", 2}, {"source_type", 7}, {"order_id", "x"}}));
    EXPECT_EQ(abnormal.heading, app::text("abormal_order"));
    EXPECT_EQ(abnormal.text, app::text("abormal_order_message"));
    EXPECT_EQ(abnormal.detail, FinanceCard::Detail::handling);
    EXPECT_EQ(abnormal.orderId, 0) << "an order id that is no integer";
}

// The remaining time is the create time plus the expiry in minutes, less the message's own time.
// Using the token and not the current clock keeps the text of an old message the same whenever it
// is drawn.
TEST(NewerFinanceFn, CountsMinutesFromTheMessagesOwnTimeTowardsZero) {
    const qint64 messageSeconds = 1709640000;
    const qint64 token = messageSeconds * 10'000'000LL;
    struct Case {
        qint64 createOffset;
        qint64 expire;
        qint64 minutes;
    };
    // The seconds are added up before the division. An offset of -1859 s with 60 minutes leaves
    // 1741 s, shown as 29; taking whole elapsed minutes first would give 30. An offset of -5430 s
    // leaves -1830 s, or -30.5 minutes, shown as -30 where rounding down would give -31.
    const Case cases[] = {{-30 * 60, 60, 30}, {0, 0, 0}, {-30 * 60 - 59, 60, 29}, {-90 * 60 - 30, 60, -30}};
    for (const Case& c : cases) {
        const ChatMessagePtr made =
            serviceMessage(Json{{"mType", "financeFn"},
                                {"extraInfo", Json{{"create_time", messageSeconds + c.createOffset},
                                                   {"expire_time", c.expire},
                                                   {"amount", 1250}}
                                                  .dump()}},
                           token);
        const FinanceCard card = newer::ServiceNotificationBodyFn::card(*made);
        EXPECT_EQ(card.text, framework::translateParams(
                                 QStringLiteral("withdrawal_arrival_content"),
                                 {{QStringLiteral("amount"), QStringLiteral("12.5")},
                                  {QStringLiteral("time"),
                                   QString::number(c.minutes) + QStringLiteral(" ") + app::text("minutes")}}))
            << c.createOffset;
        // The detail button stays whether the time left is positive, zero or negative.
        EXPECT_EQ(card.button, FinanceCard::Button::detail);
    }
}

TEST(NewerFinanceCards, AnAbsentOrNonObjectExtraInfoShowsTheFallbacks) {
    // The four inputs are no extraInfo at all, text that does not parse, text that parses to an
    // array, and a bare number in place of text.
    for (const Json& extra : {Json(), Json("not json"), Json("[1,2]"), Json(12)}) {
        for (const char* kind : {"financeOrder", "financeNotify", "financeReview", "financeFn"}) {
            Json map{{"mType", kind}};
            if (!extra.is_null()) {
                // Set directly and not through finance(), which would turn the number 12 into the
                // string "12" and lose that case.
                map["extraInfo"] = extra;
            }
            const std::optional<FinanceCard> card = newer::financeCardOf(*serviceMessage(map));
            ASSERT_TRUE(card) << kind << extra.dump();
            EXPECT_FALSE(card->heading.isEmpty()) << kind << extra.dump();
        }
        Json map{{"mType", "financeOrder"}};
        if (!extra.is_null()) {
            map["extraInfo"] = extra;
        }
        // The dereference relies on the loop above, which has already asserted that a financeOrder
        // with this same extraInfo yields a card.
        const FinanceCard order = *newer::financeCardOf(*serviceMessage(map));
        EXPECT_EQ(order.rows[0].value, QStringLiteral("-"));
        EXPECT_EQ(order.rows[1].value, QStringLiteral("0"));
        EXPECT_EQ(order.rows[3].value, QStringLiteral("0.00"));
        EXPECT_EQ(order.rows[5].value, QStringLiteral("- (ID:-)"));
        EXPECT_EQ(order.rows[6].value, QStringLiteral("1970-01-01 00:00:00"));
    }
    // A kind outside the finance family gives no card at all, which is how callers tell the two
    // apart.
    EXPECT_FALSE(newer::financeCardOf(*serviceMessage({{"mType", "text"}})));
}

// The same cards are now checked as rows of the newer chat screen: their layout first, then what a
// click on a button or on the fallback text does.
TEST_F(NewerRowsTest, FinanceCardsStandAloneAndTheirButtonsToastOrCallTheCustomerService) {
    // Order status 2 is chosen because it brings the customer service button that is clicked
    // below.
    const ChatMessagePtr notify =
        add(Json{{"mType", "financeNotify"}, {"extraInfo", Json{{"order_status", 2}}.dump()}});
    const ChatMessagePtr review = add(Json{{"mType", "financeReview"}, {"extraInfo", "{}"}});
    const ChatMessagePtr service = add(Json{{"mType", "service"}, {"service_type", "card"}});
    show();
    const auto notifyRow = layoutOf(notify);
    ASSERT_TRUE(notifyRow && notifyRow->finance);
    EXPECT_EQ(notifyRow->kind, newer::RowKind::bareCard);
    EXPECT_TRUE(notifyRow->avatar.isEmpty());
    // Window wide, but the review card fits its content.
    EXPECT_NEAR(notifyRow->finance->frame.width(), 420 - 2 * newer::row_metrics::kSideGap, 1);
    EXPECT_LT(layoutOf(review)->finance->frame.width(), notifyRow->finance->frame.width());
    click(notify, notifyRow->finance->button.center());
    EXPECT_TRUE(toasts.contains(app::text("Please use mobile to contact customer service")));
    // Moves the timers past the click throttle, so the press on the second card is not taken for a
    // repeat of the first.
    timers.advance(newer::RowsView::kThrottleMs);
    click(review, layoutOf(review)->finance->button.center());
    EXPECT_TRUE(toasts.contains(app::text("mobile_view_detail")));
    // The fallback of a service kind without a body names the kind in its toast.
    const auto fallback = layoutOf(service);
    ASSERT_EQ(fallback->body, Body::serviceFallback);
    click(service, fallback->text->bounds().center());
    EXPECT_TRUE(toasts.contains(QStringLiteral("card")));
}

// The desktop rows come from a separate layout function, app::layoutRow, but must reach the same
// cards, carried kinds and fallback text as the newer rows.
TEST_F(NewerRowsTest, TheDesktopRowsShowTheFinanceCardsAndServiceMessagesAsTheirCarriedKind) {
    // The "=" form is used again, so the desktop path has to go through the text repair as well.
    const ChatMessagePtr order = add(Json{{"mType", "financeOrder"}, {"extraInfo", "{\"order_no\"=\"N\"}"}});
    const ChatMessagePtr fn = add(Json{{"mType", "financeFn"}, {"extraInfo", "{}"}});
    const ChatMessagePtr service =
        add(Json{{"mType", "service"}, {"service_type", "image"}, {"path", "https://h.example/p.png"}});
    app::RowContext context;
    context.channel = chat->messageBody->sendChannel;
    for (const ChatMessagePtr& card : {order, fn}) {
        const app::RowLayout row = app::layoutRow(*card, 600, context);
        EXPECT_EQ(row.kind, app::RowKind::standalone);
        ASSERT_TRUE(row.finance);
        EXPECT_TRUE(row.pillText.isEmpty()) << "no placeholder";
        // The card alone decides the row height. Any extra the row added would make the list and
        // the card disagree on where the next row starts.
        EXPECT_EQ(row.height, row.finance->rowHeight);
    }
    // The hit test answers with the finance area even at the centre of the button, so telling the
    // button from the rest of the card is left to whoever handles the area.
    EXPECT_EQ(
        app::layoutRow(*fn, 600, context).areaAt(app::layoutRow(*fn, 600, context).finance->button.center()),
        app::RowArea::finance);
    // A service message that carries an image is laid out with the ordinary image body and gets a
    // media rectangle, with nothing left of its service wrapping.
    const app::RowLayout image = app::layoutRow(*service, 600, context);
    EXPECT_EQ(image.body, app::BodyKind::image);
    EXPECT_FALSE(image.media.isEmpty());
    // A page card, and the fallback whose tap names the kind.
    const ChatMessagePtr page = add(Json{{"mType", "service"},
                                         {"service_type", "html5"},
                                         {"fileName", "News"},
                                         {"url", "https://news.example/1"}});
    const app::RowLayout pageRow = app::layoutRow(*page, 600, context);
    ASSERT_TRUE(pageRow.page);
    // The page card lies inside the bubble, so a tap on it falls within both. The next check makes
    // sure that the page area is the one reported.
    EXPECT_TRUE(pageRow.bubble.contains(pageRow.page->box));
    EXPECT_EQ(pageRow.areaAt(pageRow.page->box.center()), app::RowArea::page);
    const ChatMessagePtr unknown = add(Json{{"mType", "service"}, {"service_type", "vote"}});
    const app::RowLayout fallbackRow = app::layoutRow(*unknown, 600, context);
    ASSERT_TRUE(fallbackRow.text);
    // Compared through the shared function, so both row styles keep one wording for kinds they
    // cannot show.
    EXPECT_EQ(fallbackRow.text->text, newer::ChatServiceBody::fallbackText());
    EXPECT_EQ(fallbackRow.areaAt(fallbackRow.text->bounds().center()), app::RowArea::serviceFallback);
}

} // namespace
