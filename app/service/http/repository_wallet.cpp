/*
 * Builds the wallet endpoints' requests and passes each to call(), awaiting the reply. Small
 * helpers supply the common starting points, such as a body that already holds the user id or a
 * null body. A method then adds its fields and, where needed, sets the idempotent flag, cache
 * policy or an error text tied to a reply code. All of this has to happen before call(), because
 * the request is moved into it. The reply goes back as it came, as a typed record through
 * recordFrom, or as an optional through envelopeOrNothing.
 */
#include "app/service/http/repository_impl.h"
#include "app/service/http/repository_records.h"

#include "framework/translations.h"

// The wallet's account-side operations under "payment/". Amounts are whole hundredths on the wire. The
// payment password travels only as "wallet_password" in its own requests' bodies, and the web wallet's PIN
// only as "pass_word" in its two.

namespace app {

namespace {

// Returns the request by value, so the caller owns it and can keep adding keys to the same body.
// The path is read as Latin-1, so it must be a plain literal without other characters.
RepositoryImpl::Call userCall(const char* path, const QString& userId) {
    RepositoryImpl::Call request{QString::fromLatin1(path)};
    request.body["user_id"] = RepositoryImpl::idValue(userId);
    return request;
}

// Operations that send no body at all.
RepositoryImpl::Call bodilessCall(const char* path) {
    RepositoryImpl::Call request{QString::fromLatin1(path)};
    // Replaces the body with JSON null. Writing a key to it afterwards would silently turn it back
    // into an object, as nlohmann's operator[] does with null, so callers must add no fields.
    request.body = nullptr;
    return request;
}
} // namespace

// Parameters of these coroutines are taken by value, so the copies live in the coroutine frame and
// stay valid across a suspension even if the caller's strings are gone.
QCoro::Task<ApiResponse> RepositoryImpl::fetchWallet(QString userId) const {
    Call request = userCall("payment/wallet/wallet_info", userId);
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::fetchWalletMessages(QString userId) const {
    Call request = userCall("payment/msg/message_list", userId);
    request.body["message_type"] = 0;
    // Page number and size are fixed, so later pages can't be requested through this method.
    request.body["pageNum"] = 1;
    request.body["pageSize"] = 20;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::fetchUnreadCount(QString userId) const {
    Call request = userCall("payment/msg/message_noread_count", userId);
    request.body["message_type"] = 1;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::readMessage(QString userId, qint64 messageId) const {
    Call request = userCall("payment/msg/make_read_message", userId);
    request.body["id"] = messageId;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::fetchBankCards(QString userId) const {
    Call request = userCall("payment/bank/bank_list", userId);
    // This list is asked for from page 0, while the message list above sends page 1. Keep each
    // number with its own endpoint when code is shared between them.
    request.body["pageNum"] = 0;
    request.body["pageSize"] = 20;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::addNewCard(QString userId, QString realName, QString bankNumber,
                                                    QString bankCode, QString bankAddress) const {
    Call request = userCall("payment/bank/add_bank", userId);
    request.body["real_name"] = wireText(realName);
    request.body["bank_type"] = 1;
    request.body["bank_code"] = wireText(bankCode);
    request.body["bank_number"] = wireText(bankNumber);
    // The address the user typed travels with the card rather than being dropped.
    request.body["bank_address"] = wireText(bankAddress);
    // Marks the request as one that must not be repeated: sending it twice could add the same card
    // twice.
    request.idempotent = false;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::paymentMethods(CacheCallback cacheCallback,
                                                        qint64 paymentType) const {
    Call request{QStringLiteral("payment/pay/pay_info_list")};
    // The account is the repository's own user id, not one the caller supplies as in the methods
    // built on userCall.
    request.body["user_id"] = ownUserId();
    request.body["payment_type"] = paymentType;
    request.body["pageNum"] = 0;
    request.body["pageSize"] = 20;
    // The policy and the callback belong together here: the request may be answered from the
    // cache, and the callback travels inside the request because the local one is given up by the
    // move.
    request.cachePolicy = kCacheFirstPolicy;
    request.cacheCallback = std::move(cacheCallback);
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::deleteCard(QString userId, qint64 payInfoId) const {
    Call request = userCall("payment/pay/del_pay_info", userId);
    request.body["pay_info_id"] = payInfoId;
    // A repeated delete would target an entry that the first one may already have removed.
    request.idempotent = false;
    co_return co_await call(std::move(request));
}

// Sends one of two filter sets, chosen by whether the query carries a status, and converts the
// reply to a record. Fields of the query that belong to the other set are not sent.
QCoro::Task<TransactionHistoryData>
RepositoryImpl::getTransactionsHistoryList(QString userId, TransactionsQuery query) const {
    // An absent value becomes an explicit JSON null, so the key is still present in the body
    // rather than left out.
    const auto orNull = [](const std::optional<qint64>& value) { return value ? Json(*value) : Json(); };
    Call request = userCall("payment/exchange/transaction_list", userId);
    // Tests whether a status was given, not its value, so status 0 also takes this branch. With
    // status 2, page 3 and no transaction type, the body gets status 2, trade_type 3,
    // transaction_type null and pageNum 3.
    if (query.status) {
        request.body["status"] = *query.status;
        request.body["trade_type"] = 3;
        request.body["transaction_type"] = orNull(query.transactionType);
        request.body["pageNum"] = query.pageNumber.value_or(0);
    } else {
        // Without a status the list is filtered by trade type and time span. A missing start or
        // end date is sent as 0, unlike a missing type, which is sent as null. With tradeType 1
        // and no dates, the body gets trade_type 1, start_time 0 and end_time 0.
        request.body["trade_type"] = orNull(query.tradeType);
        request.body["start_time"] = query.startDate.value_or(0);
        request.body["end_time"] = query.endDate.value_or(0);
        request.body["transaction_type"] = orNull(query.transactionType);
        request.body["pageNum"] = 0;
    }
    request.body["pageSize"] = 20;
    const ApiResponse reply = co_await call(std::move(request));
    co_return recordFrom<TransactionHistoryData>(reply);
}

QCoro::Task<TransactionData> RepositoryImpl::getTransactionDetail(QString userId,
                                                                  qint64 transactionId) const {
    Call request = userCall("payment/exchange/transaction_detail", userId);
    request.body["transaction_id"] = transactionId;
    // Ties a text to one reply code for this request alone. The translation is looked up here,
    // before the call, not when the reply arrives.
    request.dedicatedError.insert(90001,
                                  framework::translate(QStringLiteral("error_contact_customer_service")));
    const ApiResponse reply = co_await call(std::move(request));
    co_return recordFrom<TransactionData>(reply);
}

QCoro::Task<VerifyData> RepositoryImpl::getVerifyWallet() const {
    Call request = bodilessCall("payment/user/get_verification");
    const ApiResponse reply = co_await call(std::move(request));
    co_return recordFrom<VerifyData>(reply);
}

QCoro::Task<ApiResponse> RepositoryImpl::checkPasswordPayment() const {
    Call request = bodilessCall("payment/wallet/check/passwd_exist");
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::passwordExist() const {
    Call request = bodilessCall("payment/wallet/check/passwd_exist");
    co_return co_await call(std::move(request));
}

// Separates "no" from "unknown". An object with passwd_exist false gives false, while a missing
// key, a value such as 0 or data that is no object gives nullopt. Callers must check that a value
// is present before reading it, since an optional holding false still tests as true.
std::optional<bool> RepositoryImpl::paymentPasswordExists(const nlohmann::ordered_json& data) {
    if (!data.is_object()) {
        return std::nullopt;
    }
    const auto exists = data.find("passwd_exist");
    if (exists == data.end() || !exists->is_boolean()) {
        return std::nullopt;
    }
    return exists->get<bool>();
}

QCoro::Task<ApiResponse> RepositoryImpl::checkCurrentPaymentPassword(QString walletPassword) const {
    Call request{QStringLiteral("payment/wallet/check/password")};
    request.body["wallet_password"] = wireText(walletPassword);
    // The same code gets a different text in getTransactionDetail, so the mapping has to be set
    // per request and can't be shared.
    request.dedicatedError.insert(90001,
                                  framework::translate(QStringLiteral("Wrong password, please re-enter")));
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::createPaymentPassword(QString walletPassword,
                                                               QString checkRandom) const {
    Call request{QStringLiteral("payment/wallet/setting/trade/password")};
    request.body["wallet_password"] = wireText(walletPassword);
    request.body["check_random"] = wireText(checkRandom);
    // Setting the password changes the account, so the request is marked as not repeatable, unlike
    // the check above, which leaves the flag at its default.
    request.idempotent = false;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::getPayment(CacheCallback cacheCallback) const {
    Call request{QStringLiteral("payment/channel/payment_list")};
    request.cachePolicy = kCacheFirstPolicy;
    request.cacheCallback = std::move(cacheCallback);
    co_return co_await call(std::move(request));
}

QCoro::Task<std::optional<ApiResponse>> RepositoryImpl::getPaymentList(Money amount, qint64 transactionType,
                                                                       qint64 tradeType) const {
    Call request{QStringLiteral("payment/channel/link/payment_list")};
    // The amount is converted by Money itself, which keeps the wire unit in one place. Don't send
    // a raw number here.
    request.body["amount"] = amount.toWire();
    request.body["transaction_type"] = transactionType;
    request.body["trade_type"] = tradeType;
    request.cachePolicy = kCacheFirstPolicy;
    ApiResponse reply = co_await call(std::move(request));
    // The result is optional, so callers must handle the empty case before they read the envelope.
    co_return envelopeOrNothing(std::move(reply));
}

QCoro::Task<std::optional<ApiResponse>> RepositoryImpl::paymentRange(qint64 goldType, qint64 transactionType,
                                                                     qint64 tradeType) const {
    Call request{QStringLiteral("payment/channel/link/amount/limit")};
    request.body["transaction_type"] = transactionType;
    request.body["trade_type"] = tradeType;
    request.body["gold_type"] = goldType;
    // Cache-first like getPaymentList, and also without a cacheCallback, so the awaited result is
    // the only thing the caller gets from this method.
    request.cachePolicy = kCacheFirstPolicy;
    ApiResponse reply = co_await call(std::move(request));
    co_return envelopeOrNothing(std::move(reply));
}

QCoro::Task<ApiResponse> RepositoryImpl::getFeesCharge(qint64 feeType, qint64 goldType) const {
    Call request{QStringLiteral("payment/trade/query/fee/config")};
    request.body["fee_type"] = feeType;
    request.body["gold_type"] = goldType;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::queryFeeConfig(qint64 feeType, qint64 goldType) const {
    Call request{QStringLiteral("payment/trade/query/fee/config")};
    request.body["fee_type"] = feeType;
    request.body["gold_type"] = goldType;
    co_return co_await call(std::move(request));
}

namespace {
// The web wallet's requests: the account, the PIN and the page's signed values, all as texts.
RepositoryImpl::Call webWalletCall(const char* path, const char* accountKey, const QString& account,
                                   const QString& passWord, const QString& storeId, const QString& ciphertext,
                                   const QString& sign) {
    RepositoryImpl::Call request{QString::fromLatin1(path)};
    // The account's key is the one body field whose name differs between the two callers:
    // "random_id" for binding and "send_uuid" for paying. The remaining names are shared, so a
    // change to them affects both requests.
    request.body[accountKey] = wireText(account);
    request.body["pass_word"] = wireText(passWord);
    request.body["store_id"] = wireText(storeId);
    request.body["ciphertext"] = wireText(ciphertext);
    request.body["sign"] = wireText(sign);
    // Binding and paying change the account; a repeat could pay twice.
    request.idempotent = false;
    return request;
}
} // namespace

QCoro::Task<ApiResponse> RepositoryImpl::innerBindWallet(QString randomId, QString passWord, QString storeId,
                                                         QString ciphertext, QString sign) const {
    Call request = webWalletCall("payment/trade/inner/bind/wallet", "random_id", randomId, passWord, storeId,
                                 ciphertext, sign);
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::innerTransaction(QString sendUuid, QString passWord, QString storeId,
                                                          QString ciphertext, QString sign) const {
    Call request = webWalletCall("payment/trade/inner/transaction", "send_uuid", sendUuid, passWord, storeId,
                                 ciphertext, sign);
    co_return co_await call(std::move(request));
}

} // namespace app
