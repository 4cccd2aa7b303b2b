/*
 * Runs the wallet and transfer operations of the repository against the fake server and checks
 * their requests, replies and failure texts. As with the contacts, tables of operations go through
 * checkOperations, which looks at repeats, exact bodies and offline behaviour. The remaining tests
 * set one answer per path and then examine the result, the message of the failure or the log.
 * Amounts enter as Money and leave as whole hundredths, so the numbers in the bodies are 100 times
 * the amount.
 */
#include "operations_fixture.h"

namespace {

using namespace operations_two;
using app::Money;
using http_tests::run;

class WalletOperations : public OperationsFixture {};
class TransferOperations : public OperationsFixture {};

// Entries marked false, false as the last two flags, such as addNewCard, deleteCard and
// createPaymentPassword, must be sent once even when the reply is a 500. Those that leave the
// flags out are repeated, but are not answered from the store when offline.
TEST_F(WalletOperations, SendTheirBodiesWithTheirCacheAndRepeatRules) {
    // Used by the entries for the transaction history, which read their reply as a page; the
    // others get an empty object unless they name their own data.
    const Json page = {{"pageNum", 0}, {"pageSize", 20}, {"total", 0}, {"list", Json::array()}};
    using Query = app::RepositoryImpl::TransactionsQuery;
    // An operation without parameters can send either an empty body, as getVerifyWallet does, or
    // an empty object, as getPayment does. The comparison is byte for byte, so the two cannot be
    // swapped. First pages differ too: fetchWalletMessages starts at page 1, fetchBankCards at
    // page 0.
    checkOperations({
        {"fetchWallet", [&] { return discard(repository->fetchWallet(kUser7)); },
         "payment/wallet/wallet_info", R"({"user_id":7})"},
        {"fetchWalletMessages", [&] { return discard(repository->fetchWalletMessages(kUser7)); },
         "payment/msg/message_list", R"({"user_id":7,"message_type":0,"pageNum":1,"pageSize":20})"},
        {"fetchUnreadCount", [&] { return discard(repository->fetchUnreadCount(kUser7)); },
         "payment/msg/message_noread_count", R"({"user_id":7,"message_type":1})"},
        {"readMessage", [&] { return discard(repository->readMessage(kUser7, 55)); },
         "payment/msg/make_read_message", R"({"user_id":7,"id":55})"},
        {"fetchBankCards", [&] { return discard(repository->fetchBankCards(kUser7)); },
         "payment/bank/bank_list", R"({"user_id":7,"pageNum":0,"pageSize":20})"},
        {"addNewCard",
         [&] {
             // The arguments are real name, card number, bank code and address, but the body has
             // the code before the number. Both are text, so a swap would compile and only this
             // comparison would show it. bank_type is always 1 here and is not an argument. The
             // card number stays text, unlike the ids, which become integers.
             return discard(repository->addNewCard(kUser7, QStringLiteral("Li"), QStringLiteral("6222"),
                                                   QStringLiteral("ICBC"), QStringLiteral("Main St 1")));
         },
         "payment/bank/add_bank",
         R"({"user_id":7,"real_name":"Li","bank_type":1,"bank_code":"ICBC","bank_number":"6222","bank_address":"Main St 1"})",
         false, false},
        {"paymentMethods", [&] { return discard(repository->paymentMethods({}, 2)); },
         "payment/pay/pay_info_list", R"({"user_id":7,"payment_type":2,"pageNum":0,"pageSize":20})", true},
        {"deleteCard", [&] { return discard(repository->deleteCard(kUser7, 41)); },
         "payment/pay/del_pay_info", R"({"user_id":7,"pay_info_id":41})", false, false},
        {"getTransactionsHistoryList without status",
         [&] {
             // The query is filled by position: status, trade type, transaction type, start time,
             // end time and page. Without a status the body has the time range and no status key.
             // The page 9 given here is not used, and pageNum goes out as 0.
             return discard(repository->getTransactionsHistoryList(kUser7, Query{{}, 1, 4, 100, 200, 9}));
         },
         "payment/exchange/transaction_list",
         R"({"user_id":7,"trade_type":1,"start_time":100,"end_time":200,"transaction_type":4,"pageNum":0,"pageSize":20})",
         false, true, page},
        {"getTransactionsHistoryList with nothing named",
         [&] { return discard(repository->getTransactionsHistoryList(kUser7)); },
         "payment/exchange/transaction_list",
         R"({"user_id":7,"trade_type":null,"start_time":0,"end_time":0,"transaction_type":null,"pageNum":0,"pageSize":20})",
         false, true, page},
        {"getTransactionsHistoryList with status",
         [&] {
             // A status switches to another body: the times 100 and 200 are left out, trade_type
             // is 3 although the query says 1, and the page 6 is sent. Code that builds the two
             // bodies in one way would break one of these entries.
             return discard(repository->getTransactionsHistoryList(kUser7, Query{2, 1, 4, 100, 200, 6}));
         },
         "payment/exchange/transaction_list",
         R"({"user_id":7,"status":2,"trade_type":3,"transaction_type":4,"pageNum":6,"pageSize":20})", false,
         true, page},
        {"getTransactionsHistoryList with status and no page",
         [&] {
             // With a status but no page, pageNum falls back to 0. The trade type is left out here
             // and is still sent as 3, so that value does not come from the query.
             return discard(repository->getTransactionsHistoryList(kUser7, Query{2, {}, 4, {}, {}, {}}));
         },
         "payment/exchange/transaction_list",
         R"({"user_id":7,"status":2,"trade_type":3,"transaction_type":4,"pageNum":0,"pageSize":20})", false,
         true, page},
        {"getTransactionDetail", [&] { return discard(repository->getTransactionDetail(kUser7, 99)); },
         "payment/exchange/transaction_detail", R"({"user_id":7,"transaction_id":99})", false, true,
         {{"create_time", "2024-05-01 13:45:10"}, {"update_time", "2024-05-01 13:45:10"}}},
        {"getVerifyWallet", [&] { return discard(repository->getVerifyWallet()); },
         "payment/user/get_verification", ""},
        {"checkPasswordPayment", [&] { return discard(repository->checkPasswordPayment()); },
         "payment/wallet/check/passwd_exist", ""},
        {"passwordExist", [&] { return discard(repository->passwordExist()); },
         "payment/wallet/check/passwd_exist", ""},
        {"checkCurrentPaymentPassword",
         [&] { return discard(repository->checkCurrentPaymentPassword(QStringLiteral("258036"))); },
         "payment/wallet/check/password", R"({"wallet_password":"258036"})"},
        {"createPaymentPassword",
         [&] {
             // The password is sent together with the check value, both as text. Its reply may be
             // lost after the server has acted, and the flags of this entry rule out a second try.
             return discard(
                 repository->createPaymentPassword(QStringLiteral("258036"), QStringLiteral("ck-1")));
         },
         "payment/wallet/setting/trade/password", R"({"wallet_password":"258036","check_random":"ck-1"})",
         false, false},
        {"getPayment", [&] { return discard(repository->getPayment({})); }, "payment/channel/payment_list",
         "{}", true},
        {"getPaymentList",
         [&] { return discard(repository->getPaymentList(Money::fromHundredths(12345), 1, 2)); },
         "payment/channel/link/payment_list", R"({"amount":12345,"transaction_type":1,"trade_type":2})",
         true},
        {"paymentRange", [&] { return discard(repository->paymentRange(3, 1, 2)); },
         "payment/channel/link/amount/limit", R"({"transaction_type":1,"trade_type":2,"gold_type":3})", true},
        {"getFeesCharge", [&] { return discard(repository->getFeesCharge(1, 3)); },
         "payment/trade/query/fee/config", R"({"fee_type":1,"gold_type":3})"},
        {"queryFeeConfig", [&] { return discard(repository->queryFeeConfig(2, 3)); },
         "payment/trade/query/fee/config", R"({"fee_type":2,"gold_type":3})"},
    });
}

// Goes through the replies that are not plain data: failures with a text of their own, successes
// without data, and records that keep only some of the keys.
TEST_F(WalletOperations, DedicatedTextsEmptyDataAndRecords) {
    server.on(QStringLiteral("payment/exchange/transaction_detail"), ApiAnswer::failure(90001, "x"));
    EXPECT_EQ(failureMessage(repository->getTransactionDetail(kUser7, 1)),
              tr("error_contact_customer_service"));
    // Status 90001 gets a different text here than for the transaction detail above, because each
    // operation chooses its own. A status without such a text, like 90003, gets the general
    // message for it.
    server.on(QStringLiteral("payment/wallet/check/password"), ApiAnswer::failure(90001, "x"));
    EXPECT_EQ(failureMessage(repository->checkCurrentPaymentPassword(QStringLiteral("1"))),
              tr("Wrong password, please re-enter"));
    server.on(QStringLiteral("payment/wallet/check/password"), ApiAnswer::failure(90003, "x"));
    EXPECT_EQ(failureMessage(repository->checkCurrentPaymentPassword(QStringLiteral("1"))),
              tr("request_param_error"));

    // A success without data is no error for these two operations. They return an empty optional,
    // so callers have to check it before reading limits or payment lists.
    server.on(QStringLiteral("payment/channel/link/payment_list"), ApiAnswer::success());
    EXPECT_FALSE(run(repository->getPaymentList(Money::fromHundredths(1), 1, 1)).has_value());
    server.on(QStringLiteral("payment/channel/link/amount/limit"), ApiAnswer::success());
    EXPECT_FALSE(run(repository->paymentRange(1, 1, 1)).has_value());
    // The reply is handed over with the server's own key names, so man_amount must be read with
    // exactly this spelling. The value is in hundredths: 500000 is 5000.00.
    server.on(QStringLiteral("payment/channel/link/amount/limit"),
              ApiAnswer::success({{"min_amount", 100}, {"man_amount", 500000}}));
    const std::optional<app::ApiResponse> range = run(repository->paymentRange(1, 1, 1));
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(Money::fromWire(range->data["man_amount"]), Money::fromHundredths(500000));

    // The two times accompany the reply of this operation here and in the table above.
    server.on(QStringLiteral("payment/exchange/transaction_detail"),
              ApiAnswer::success({{"id", 5}, {"transaction_amount", 123456}, {"fee_amount", 250}, {"unknown", 1},
                                  {"create_time", "2024-05-01 13:45:10"}, {"update_time", "2024-05-01 13:45:10"}}));
    const app::TransactionData detail = run(repository->getTransactionDetail(kUser7, 5));
    // Amounts are read by key and are already in hundredths, so 123456 shows as 1234.56 and 250 as
    // 2.50. The optional is dereferenced directly, which relies on the key being in the reply.
    EXPECT_EQ(detail.amount("transaction_amount")->toText(), QStringLiteral("1234.56"));
    EXPECT_EQ(detail.amount("fee_amount")->toText(), QStringLiteral("2.50"));
    // A known amount that the reply lacks is unset and not 0. A key the record does not know, like
    // the one set to 1 above, is dropped when it is written back.
    EXPECT_FALSE(detail.amount("service_amount").has_value());
    EXPECT_FALSE(detail.toJson().contains("unknown"));

    // The status says success, but this value for user_verification cannot be used, and the call
    // fails as it would for a refusal.
    server.on(QStringLiteral("payment/user/get_verification"),
              ApiAnswer::success({{"user_verification", 3}}));
    EXPECT_THROW(run(repository->getVerifyWallet()), app::AppException);
}

// The flag of the password check's answer, as every page that asks reads it over the wire.
TEST_F(WalletOperations, ThePasswordCheckAnswersItsFlagOnlyWhenItIsABoolean) {
    struct Case {
        const char* name;
        Json data;
        std::optional<bool> exists;
    };
    const Case cases[] = {
        {"true", {{"passwd_exist", true}}, true},
        {"false", {{"passwd_exist", false}}, false},
        {"a text", {{"passwd_exist", "true"}}, std::nullopt},
        {"a number", {{"passwd_exist", 1}}, std::nullopt},
        {"missing", Json::object(), std::nullopt},
        {"no object", Json::array({true}), std::nullopt},
    };
    // The path keeps a single answer at a time, so each case replaces the one before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.on(QStringLiteral("payment/wallet/check/passwd_exist"), ApiAnswer::success(c.data));
        const app::ApiResponse reply = run(repository->checkPasswordPayment());
        EXPECT_EQ(app::RepositoryImpl::paymentPasswordExists(reply.data), c.exists);
    }
}

// Both calls are made to fail in different ways, one by a status of the API and one by HTTP 500,
// because failures write to the log and could carry the request body with them.
TEST_F(WalletOperations, ThePaymentPasswordAndCheckTokenReachNoLog) {
    server.on(QStringLiteral("payment/wallet/check/password"), ApiAnswer::failure(90001, "x"));
    server.on(QStringLiteral("payment/wallet/setting/trade/password"), ApiAnswer::http(500, "down"));
    (void)failureOf(repository->checkCurrentPaymentPassword(QStringLiteral("975310")));
    (void)failureOf(
        repository->createPaymentPassword(QStringLiteral("975310"), QStringLiteral("ticket-4242")));
    // Without this check the two below would also pass if nothing had been logged at all.
    EXPECT_FALSE(log.all().isEmpty());
    EXPECT_FALSE(log.anyContains(QStringLiteral("975310")));
    EXPECT_FALSE(log.anyContains(QStringLiteral("ticket-4242")));
}

// Creating and confirming orders must be sent once even after a failed reply, since a second
// request could act twice. Reading details and lists may be repeated. None of these entries is
// cache first, so each still sends its request when the network is reported as missing.
TEST_F(TransferOperations, SendTheirBodiesWithTheirCacheAndRepeatRules) {
    const Json page = {{"pageNum", 0}, {"pageSize", 20}, {"total", 0}, {"list", Json::array()}};
    checkOperations({
        {"transferGold",
         [&] {
             // The arguments are channel, check value, receiver and amount. The first three are
             // all text, so only the body shows whether they landed under the right keys. The
             // receiver "9" becomes the integer 9, and 1050 hundredths, or 10.50, goes out as
             // 1050. Chat type, trade type and remark are fixed by the operation.
             return discard(repository->transferGold(QStringLiteral("ch7_9"), QStringLiteral("ck"),
                                                     QStringLiteral("9"), Money::fromHundredths(1050)));
         },
         "payment/trade/chat/create/order",
         R"({"chat_channel_name":"ch7_9","chat_type":1,"trade_type":0,"trade_amount":1050,"remark":"test","receive_user_id":9,"check_random":"ck"})",
         false, false},
        {"collectionGold", [&] { return discard(repository->collectionGold(QStringLiteral("ch7_9"), 77)); },
         "payment/trade/chat/confirm/order",
         R"({"pre_trade_id":77,"chat_channel_name":"ch7_9","chat_type":1,"status":2})", false, false},
        {"getOrderCollectionDetail", [&] { return discard(repository->getOrderCollectionDetail(77)); },
         "payment/trade/chat/order_detail", R"({"pre_trade_id":77})"},
        {"getOrderCmsDetail", [&] { return discard(repository->getOrderCmsDetail(78)); },
         "payment/trade/cms/order_detail", R"({"transaction_id":78})"},
        {"requestCreatePayOrder",
         [&] {
             // The club id 501 and the user ids 11 and 12 come early in the call but last in the
             // body. The 1 after the amount is the goods unit; chat_type and trade_type are also 1
             // but are not passed in. The channel stays text, and the receiver becomes an integer.
             return discard(repository->requestCreatePayOrder(QStringLiteral("ch7_9"), 501, {11, 12},
                                                              Money::fromHundredths(20000), 1,
                                                              QStringLiteral("9")));
         },
         "payment/trade/chat/create/pre_pay_order",
         R"({"receive_user_id":9,"chat_channel_name":"ch7_9","chat_type":1,"trade_type":1,"trade_amount":20000,"goods_unit":1,"th_club_random_id":501,"th_user_ids":[11,12]})",
         false, false},
        {"requestConfirmPayOrder",
         [&] { return discard(repository->requestConfirmPayOrder(QStringLiteral("ch7_9"), 41, 77)); },
         "payment/trade/chat/confirm/pre_pay_order",
         R"({"chat_channel_name":"ch7_9","chat_type":1,"pre_trade_id":77,"pay_info_id":41,"status":2})",
         false, false},
        {"getClubTopUpOrderDetail", [&] { return discard(repository->getClubTopUpOrderDetail(77)); },
         "payment/trade/chat/pre_pay_order/detail", R"({"pre_trade_id":77})"},
        {"getClubTopUpOrderList", [&] { return discard(repository->getClubTopUpOrderList(2, kUser7)); },
         "payment/trade/chat/pre_pay_order/list", R"({"user_id":7,"pageNum":2,"pageSize":20})", false, true,
         page},
        {"checkTradeRecharge",
         [&] { return discard(repository->checkTradeRecharge(7, Money::fromHundredths(300))); },
         "payment/trade/order/check/recharge",
         R"({"user_id":7,"market_order_id":0,"amount":300,"payment_type":0,"payment_type_id":0})"},
        {"confirmReceiveAmount", [&] { return discard(repository->confirmReceiveAmount(88, 2)); },
         "payment/trade/order/confirm/receive/amount", R"({"order_id":88,"confirm_pay":3,"source_type":2})",
         false, false},
        {"requestPayUserDisable", [&] { return discard(repository->requestPayUserDisable(2, 501, 601, 9)); },
         "payment/pre/pay/handle/user",
         R"({"friend_user_id":9,"th_user_random_id":601,"th_club_random_id":501,"state":2})"},
        {"requestPayInfoList without a payment type",
         [&] {
             // A missing payment type is sent as 0, not as null and not left out. The entry after
             // this one passes 3 and is otherwise the same, so payment_type is the only difference
             // between the two bodies.
             return discard(repository->requestPayInfoList(1, std::nullopt, QStringLiteral("Bo"), 601, 9));
         },
         "payment/pre/pay/pay_info_list",
         R"({"friend_user_id":9,"payment_type":0,"th_user_random_id":601,"th_user_name":"Bo","gold_type":1,"pageNum":0,"pageSize":100})"},
        {"requestPayInfoList with a payment type",
         [&] { return discard(repository->requestPayInfoList(1, 3, QStringLiteral("Bo"), 601, 9)); },
         "payment/pre/pay/pay_info_list",
         R"({"friend_user_id":9,"payment_type":3,"th_user_random_id":601,"th_user_name":"Bo","gold_type":1,"pageNum":0,"pageSize":100})"},
        {"queryPayUserList", [&] { return discard(repository->queryPayUserList(QStringLiteral("b"), 9)); },
         "payment/pre/pay/user_list", R"({"friend_user_id":9,"search":"b","pageNum":0,"pageSize":20})"},
        {"requestAddBankCard",
         [&] {
             // Fields are set by name because most are text and easily confused in a long argument
             // list. Nothing set here supplies bank_ibam or image_url, yet both keys are in the
             // body, the first as an empty text and the second as null. The order of the
             // assignments has no effect on the order of the keys.
             app::RepositoryImpl::CounterpartyCard card;
             card.bankAddress = QStringLiteral("Main St");
             card.bankCode = QStringLiteral("BC");
             card.bankName = QStringLiteral("Bank");
             card.bankNumber = QStringLiteral("6222");
             card.contactInfo = QStringLiteral("tel");
             card.goldType = 1;
             card.paymentType = 2;
             card.realName = QStringLiteral("Li");
             card.clubRandomId = 501;
             card.userName = QStringLiteral("Bo");
             card.userRandomId = 601;
             card.friendUserId = 9;
             return discard(repository->requestAddBankCard(card));
         },
         "payment/pre/pay/add_pay_info",
         R"({"friend_user_id":9,"th_user_random_id":601,"th_user_name":"Bo","th_club_random_id":501,"real_name":"Li","bank_ibam":"","bank_number":"6222","bank_address":"Main St","bank_name":"Bank","bank_code":"BC","contact_info":"tel","image_url":null,"payment_type":2,"gold_type":1})",
         false, false},
    });
}

// The same status can mean different things for different operations, so the table names path,
// status and call together. In none of these cases does the message come from the text the server
// sends.
TEST_F(TransferOperations, OrderFailuresKeepTheirOwnTexts) {
    const QString create = QStringLiteral("payment/trade/chat/create/pre_pay_order");
    const QString confirm = QStringLiteral("payment/trade/chat/confirm/pre_pay_order");
    const QString recharge = QStringLiteral("payment/trade/order/check/recharge");
    // The empty list of user ids and the other small values only have to form a valid request, as
    // the answer is a failure in any case.
    const auto createOrder = [&] {
        return failureMessage(repository->requestCreatePayOrder(
            QStringLiteral("c"), 1, {}, Money::fromHundredths(1), 1, QStringLiteral("9")));
    };
    struct Case {
        QString path;
        qint64 status;
        // A function and not a ready task, so that the call is made after the loop has set the
        // answer for its path. Inside the loop c.run() means this member, not the free function
        // run used further down.
        std::function<QString()> run;
        QString message;
    };
    const Case cases[] = {
        {create, 20004, createOrder, QStringLiteral("20004")},
        {create, 90007, createOrder, tr("current_time_disable")},
        {create, 90001, createOrder, tr("operation_error")},
        {confirm, 20004,
         [&] { return failureMessage(repository->requestConfirmPayOrder(QStringLiteral("c"), 1, 2)); },
         QStringLiteral("20004")},
        {confirm, 90007,
         [&] { return failureMessage(repository->requestConfirmPayOrder(QStringLiteral("c"), 1, 2)); },
         tr("request_suspend")},
        {recharge, 90016,
         [&] { return failureMessage(repository->checkTradeRecharge(7, Money::fromHundredths(1))); },
         tr("user have same amount order in progress,cant submit again")},
    };
    for (const Case& c : cases) {
        server.on(c.path, ApiAnswer::failure(c.status, "server text"));
        EXPECT_EQ(c.run(), c.message) << c.path.toStdString() << " " << c.status;
    }

    // Replaces the failure the table left on this path. A success without data gives an empty
    // optional, which differs from the exception of status 90016.
    server.on(recharge, ApiAnswer::success());
    EXPECT_FALSE(run(repository->checkTradeRecharge(7, Money::fromHundredths(1))).has_value());

    // The order is nested under pre_trade, while status and msg stand beside it. A null msg has to
    // be read as unset, and the amount of 20000 hundredths as Money worth 200.00.
    server.on(QStringLiteral("payment/trade/chat/pre_pay_order/detail"),
              ApiAnswer::success(
                  {{"pre_trade", {{"id", 77}, {"trade_amount", 20000}}}, {"status", 1}, {"msg", nullptr}}));
    const app::OrderInfo order = run(repository->getClubTopUpOrderDetail(77));
    // Stops the test before the lines below read through the optional.
    ASSERT_TRUE(order.preTrade.has_value());
    EXPECT_EQ(order.preTrade->id, 77);
    EXPECT_EQ(order.preTrade->tradeAmount, Money::fromHundredths(20000));
    EXPECT_EQ(order.status, 1);
    EXPECT_FALSE(order.msg.has_value());
}

} // namespace
