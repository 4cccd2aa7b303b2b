/*
 * Creates, confirms and looks up orders, and manages the payment details and users tied to them.
 * An operation fills a Call and awaits call(); most hand back the envelope, while the top-up
 * queries turn the data into typed records and the recharge check may return nothing. Some
 * requests also register dedicatedError texts for particular server codes, which lets callers tell
 * those failures apart. The code sets idempotent to false where a repeat could create or confirm
 * something twice, and leaves Call's default on lookups.
 */
#include "app/service/http/repository_impl.h"
#include "app/service/http/repository_records.h"

#include "framework/translations.h"

// The money-moving operations under "payment/trade/" and "payment/pre/pay/". Amounts are whole hundredths on
// the wire; every operation that names a chat sends chat_type 1. Orders, transfers and confirmations are
// never repeated by the client on their own.

namespace app {

namespace {

constexpr int kOneToOne = 1;
// The callers recognise this failure text and run their own follow-up.
const QString kDuplicateOrder = QStringLiteral("20004");

} // namespace

QCoro::Task<ApiResponse> RepositoryImpl::transferGold(QString channelName, QString checkRandom,
                                                      QString receiveUserId, Money amount) const {
    Call request{QStringLiteral("payment/trade/chat/create/order")};
    request.body["chat_channel_name"] = wireText(channelName);
    request.body["chat_type"] = kOneToOne;
    request.body["trade_type"] = 0;
    // Money is converted only at this point, by toWire(): 12.50 leaves as 1250. Putting a decimal
    // amount into the body directly would be off by a factor of one hundred.
    request.body["trade_amount"] = amount.toWire();
    request.body["remark"] = "test";
    request.body["receive_user_id"] = idValue(receiveUserId);
    request.body["check_random"] = wireText(checkRandom);
    // A timeout does not show whether the order was created, so resending could move the gold
    // twice. Trying again is left to the caller.
    request.idempotent = false;
    co_return co_await call(std::move(request));
}

// Confirms an order by its pre_trade_id with the same fixed status of 2 as
// requestConfirmPayOrder(). Unlike that operation it registers no text for code 20004, so a caller
// cannot count on the duplicate-order marker here.
QCoro::Task<ApiResponse> RepositoryImpl::collectionGold(QString channelName, qint64 preTradeId) const {
    Call request{QStringLiteral("payment/trade/chat/confirm/order")};
    request.body["pre_trade_id"] = preTradeId;
    request.body["chat_channel_name"] = wireText(channelName);
    request.body["chat_type"] = kOneToOne;
    request.body["status"] = 2;
    request.idempotent = false;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::getOrderCollectionDetail(qint64 preTradeId) const {
    Call request{QStringLiteral("payment/trade/chat/order_detail")};
    request.body["pre_trade_id"] = preTradeId;
    co_return co_await call(std::move(request));
}

// Looks up by transaction_id, whereas getOrderCollectionDetail() uses pre_trade_id. Both are plain
// qint64 values, so the compiler will not notice if one is passed for the other.
QCoro::Task<ApiResponse> RepositoryImpl::getOrderCmsDetail(qint64 transactionId) const {
    Call request{QStringLiteral("payment/trade/cms/order_detail")};
    request.body["transaction_id"] = transactionId;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::requestCreatePayOrder(QString channelName, qint64 clubRandomId,
                                                               QList<qint64> userIds, Money amount,
                                                               qint64 tradeType,
                                                               QString receiveUserId) const {
    Call request{QStringLiteral("payment/trade/chat/create/pre_pay_order")};
    request.body["receive_user_id"] = idValue(receiveUserId);
    request.body["chat_channel_name"] = wireText(channelName);
    request.body["chat_type"] = kOneToOne;
    request.body["trade_type"] = tradeType;
    request.body["trade_amount"] = amount.toWire();
    request.body["goods_unit"] = 1;
    request.body["th_club_random_id"] = clubRandomId;
    // idList() keeps order and duplicates: 7, 9, 7 goes out as [7,9,7]. No users gives [] rather
    // than null.
    request.body["th_user_ids"] = idList(userIds);
    // The text for 20004 is a marker compared by callers, so it must stay these bare digits and
    // must not be translated. The text for 90007 is meant for reading and is translated on each
    // call, so it follows the language in use then.
    request.dedicatedError.insert(20004, kDuplicateOrder);
    request.dedicatedError.insert(90007, framework::translate(QStringLiteral("current_time_disable")));
    request.idempotent = false;
    co_return co_await call(std::move(request));
}

// The pay info id comes before the trade id in the parameters, the reverse of the order in which
// the body is filled. Both are qint64, so swapped arguments would compile and confirm with the
// wrong ids.
QCoro::Task<ApiResponse> RepositoryImpl::requestConfirmPayOrder(QString channelName, qint64 payInfoId,
                                                                qint64 preTradeId) const {
    Call request{QStringLiteral("payment/trade/chat/confirm/pre_pay_order")};
    request.body["chat_channel_name"] = wireText(channelName);
    request.body["chat_type"] = kOneToOne;
    request.body["pre_trade_id"] = preTradeId;
    request.body["pay_info_id"] = payInfoId;
    request.body["status"] = 2;
    request.dedicatedError.insert(20004, kDuplicateOrder);
    request.idempotent = false;
    co_return co_await call(std::move(request));
}

QCoro::Task<OrderInfo> RepositoryImpl::getClubTopUpOrderDetail(qint64 preTradeId) const {
    Call request{QStringLiteral("payment/trade/chat/pre_pay_order/detail")};
    request.body["pre_trade_id"] = preTradeId;
    const ApiResponse reply = co_await call(std::move(request));
    // Data that is null, not a map or holds a value of the wrong kind ends in an AppException,
    // never in a half-filled OrderInfo. recordFrom() converts the record's own format error, so
    // callers need to handle only one exception type for a bad reply.
    co_return recordFrom<OrderInfo>(reply);
}

QCoro::Task<OrderListModel> RepositoryImpl::getClubTopUpOrderList(qint64 pageNum, QString userId) const {
    Call request{QStringLiteral("payment/trade/chat/pre_pay_order/list")};
    request.body["user_id"] = idValue(userId);
    request.body["pageNum"] = pageNum;
    // Pages hold 20 orders, and the caller moves through them by changing pageNum.
    request.body["pageSize"] = 20;
    const ApiResponse reply = co_await call(std::move(request));
    co_return recordFrom<OrderListModel>(reply);
}

QCoro::Task<std::optional<ApiResponse>> RepositoryImpl::checkTradeRecharge(qint64 userId,
                                                                           Money amount) const {
    Call request{QStringLiteral("payment/trade/order/check/recharge")};
    request.body["user_id"] = userId;
    request.body["market_order_id"] = 0;
    request.body["amount"] = amount.toWire();
    request.body["payment_type"] = 0;
    request.body["payment_type_id"] = 0;
    // A money check answered from an old stored reply could clear an order the server would refuse.
    request.cachePolicy = RequestCachePolicy::NoCachePolicy;
    // The sentence is itself the key for the translation lookup, so its wording and spacing must
    // match the translation entry exactly; tidying it here alone would lose the translation.
    request.dedicatedError.insert(90016, framework::translate(QStringLiteral(
                                             "user have same amount order in progress,cant submit again")));
    ApiResponse reply = co_await call(std::move(request));
    // Null data gives nullopt, which means the request succeeded but carried nothing. An empty
    // object is not null, so {} still returns the envelope. Failures raised by call() pass through
    // as exceptions and never appear as nullopt.
    co_return envelopeOrNothing(std::move(reply));
}

QCoro::Task<ApiResponse> RepositoryImpl::confirmReceiveAmount(qint64 orderId, qint64 sourceType) const {
    Call request{QStringLiteral("payment/trade/order/confirm/receive/amount")};
    request.body["order_id"] = orderId;
    request.body["confirm_pay"] = 3;
    request.body["source_type"] = sourceType;
    // Confirming receipt changes the state of an order, so a request whose outcome is unknown must
    // not be resent automatically.
    request.idempotent = false;
    co_return co_await call(std::move(request));
}

// All four parameters are qint64 and the body lists them in a different order, so match them by
// name when editing: a swap would compile and apply the state to another user or club.
QCoro::Task<ApiResponse> RepositoryImpl::requestPayUserDisable(qint64 state, qint64 clubRandomId,
                                                               qint64 userRandomId,
                                                               qint64 friendUserId) const {
    Call request{QStringLiteral("payment/pre/pay/handle/user")};
    request.body["friend_user_id"] = friendUserId;
    request.body["th_user_random_id"] = userRandomId;
    request.body["th_club_random_id"] = clubRandomId;
    request.body["state"] = state;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::requestPayInfoList(qint64 goldType,
                                                            std::optional<qint64> paymentType,
                                                            QString userName, qint64 userRandomId,
                                                            qint64 friendUserId) const {
    Call request{QStringLiteral("payment/pre/pay/pay_info_list")};
    request.body["friend_user_id"] = friendUserId;
    // No payment type is sent as 0, the same as an explicit 0.
    request.body["payment_type"] = paymentType.value_or(0);
    request.body["th_user_random_id"] = userRandomId;
    request.body["th_user_name"] = wireText(userName);
    request.body["gold_type"] = goldType;
    request.body["pageNum"] = 0;
    // Only page 0 is requested, so entries beyond the first 100 are not reachable through this
    // operation.
    request.body["pageSize"] = 100;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::queryPayUserList(QString search, qint64 friendUserId) const {
    Call request{QStringLiteral("payment/pre/pay/user_list")};
    request.body["friend_user_id"] = friendUserId;
    request.body["search"] = wireText(search);
    // The page is fixed here too, with 20 users; a narrower search text is the caller's only means
    // of reaching others.
    request.body["pageNum"] = 0;
    request.body["pageSize"] = 20;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::requestAddBankCard(CounterpartyCard card) const {
    Call request{QStringLiteral("payment/pre/pay/add_pay_info")};
    request.body["friend_user_id"] = card.friendUserId;
    request.body["th_user_random_id"] = card.userRandomId;
    request.body["th_user_name"] = wireText(card.userName);
    request.body["th_club_random_id"] = card.clubRandomId;
    request.body["real_name"] = wireText(card.realName);
    request.body["bank_ibam"] = "";
    request.body["bank_number"] = wireText(card.bankNumber);
    request.body["bank_address"] = wireText(card.bankAddress);
    request.body["bank_name"] = wireText(card.bankName);
    request.body["bank_code"] = wireText(card.bankCode);
    request.body["contact_info"] = wireText(card.contactInfo);
    // An absent image goes out as null, while a present but empty one goes out as "". Both
    // branches are spelled as Json so that the null stays a JSON null; a bare nullptr beside a
    // std::string would be converted to a string instead.
    request.body["image_url"] = card.imageUrl ? Json(wireText(*card.imageUrl)) : Json(nullptr);
    request.body["payment_type"] = card.paymentType;
    request.body["gold_type"] = card.goldType;
    // A repeat after a lost reply could add the same card a second time.
    request.idempotent = false;
    co_return co_await call(std::move(request));
}

} // namespace app
