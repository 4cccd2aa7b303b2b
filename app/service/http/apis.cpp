/*
 * Sends the wallet screens' requests by three routes and turns each reply into data, a yes or no,
 * or an envelope. The plain route runs through plainCall and, for lists, plainData, which compare
 * the status as text and toast a fixed translated message on failure. The HttpUtils route gets a
 * parsed ApiResponse and toasts the server's own msg instead. The multipart route hands the
 * envelope back without a toast, so its callers must check it. Toasts, console output and the
 * loading overlay raised here go through plainHttpHooks().
 */
#include "app/service/http/apis.h"

#include "app/core/config.h"
#include "app/service/http/repository_impl.h"
#include "framework/translations.h"

namespace app {

namespace {
using Json = nlohmann::ordered_json;

void toastKey(const char* key) { plainHttpHooks().toast(framework::translate(QString::fromLatin1(key))); }

// A failed envelope without a msg toasts the empty text.
void toastMessage(const ApiResponse& envelope) { plainHttpHooks().toast(envelope.msg.value_or(QString())); }

// Makes the number 0 and the string "0" compare alike: both give "0". A null status gives "null",
// and a missing one or a body that is no object gives the empty text, so none of these passes as
// success.
QString statusText(const Json& body)
{
    if (!body.is_object()) {
        return QString();
    }
    const auto status = body.find("status");
    if (status == body.end()) {
        return QString();
    }
    return status->is_string() ? QString::fromStdString(status->get<std::string>())
                               : QString::fromStdString(status->dump());
}

// The plain way's outcome: the reply body when HTTP 200 came back (whatever its envelope), nothing
// otherwise, the status reason printed.
QCoro::Task<std::optional<Json>> plainCall(QString path, Json body, bool idempotent = true)
{
    Http::PlainReply reply =
        co_await Http::instance().plainPost(Apis::defaultUrl() + path, std::move(body), idempotent);
    // Only the HTTP status is judged here; a 200 reply with a failed envelope still goes back to
    // the caller.
    if (reply.statusCode != 200) {
        plainHttpHooks().console(reply.reason);
        co_return std::nullopt;
    }
    co_return std::move(reply.body);
}

// The reply's data on status "0"; otherwise the failure toast and nothing.
QCoro::Task<std::optional<Json>> plainData(QString path, Json body)
{
    std::optional<Json> reply = co_await plainCall(std::move(path), std::move(body));
    if (!reply) {
        co_return std::nullopt;
    }
    // A body that is no object has the empty status text and stops here, which matters because
    // value() below throws on anything but an object.
    if (statusText(*reply) != QLatin1String("0")) {
        toastKey("operation_failure");
        co_return std::nullopt;
    }
    // A success without a data key gives an optional holding JSON null, not an empty optional, so
    // callers have to tell the two apart.
    co_return reply->value("data", Json());
}

// Reads the envelope whatever the HTTP status, so a non-200 reply can still pass on the server's
// msg. A body that is no object gives an envelope without a status, which counts as a failure.
ApiResponse readUpload(const RawResponse& reply)
{
    if (reply.statusCode == 200) {
        plainHttpHooks().console(QStringLiteral("Response body: ") + QString::fromStdString(reply.body.dump()));
    } else {
        plainHttpHooks().console(QStringLiteral("Upload failed"));
    }
    return ApiResponse::fromJson(reply.body);
}
} // namespace

// Asks Config on each call, while Apis::api() keeps its first answer, so the two can differ if the
// configured host changes while the app runs.
QString ApisPath::defaultUrl() { return Config::defaultUrl(); }

QString Apis::api()
{
    // Set once, at the first call; a host configured after that does not reach the requests built
    // here.
    static const QString fixed = Config::apiBase();
    return fixed;
}

QString Apis::defaultUrl() { return QStringLiteral("https://") + api(); }

QCoro::Task<std::optional<Json>> Apis::getPayments(qint64 goldType)
{
    Json body = Json::object();
    body["gold_type"] = goldType;
    co_return co_await plainData(QStringLiteral("payment/channel/payment_list"), std::move(body));
}

// The Json filters go into the body as given: one left null is sent as a null value under its key,
// not dropped.
QCoro::Task<std::optional<Json>> Apis::getTradingMarketList(Json startPrice, Json endPrice, Json isSplit,
                                                            Json paymentType, qint64 pageNum)
{
    Json body = Json::object();
    body["start_price"] = std::move(startPrice);
    body["end_price"] = std::move(endPrice);
    body["is_split"] = std::move(isSplit);
    body["payment_type"] = std::move(paymentType);
    body["pageNum"] = pageNum;
    body["pageSize"] = 20;
    co_return co_await plainData(QStringLiteral("payment/market/order/list"), std::move(body));
}

QCoro::Task<bool> Apis::verifyAccount(QString userId, QString realName)
{
    Json body = Json::object();
    // The body is complete before showLoading() runs, so an id that fails to convert throws
    // without leaving the overlay open.
    body["user_id"] = RepositoryImpl::idValue(userId);
    body["real_name"] = realName.toStdString();
    body["card_number"] = "";
    body["image_url_array"] = Json::array();
    plainHttpHooks().showLoading();
    std::optional<Json> reply;
    // The exception is held, not passed straight on, so that one dismissDialog() call serves both
    // outcomes and comes before any toast or rethrow.
    std::exception_ptr failure;
    try {
        reply = co_await plainCall(QStringLiteral("payment/user/add_verification"), std::move(body), false);
    } catch (...) {
        failure = std::current_exception();
    }
    // The loading overlay goes away however the request ended.
    plainHttpHooks().dismissDialog();
    if (failure) {
        std::rethrow_exception(failure);
    }
    // No HTTP 200 came back: plainCall has printed the reason and no toast is shown, so the caller
    // only sees false.
    if (!reply) {
        co_return false;
    }
    const QString status = statusText(*reply);
    if (status == QLatin1String("0")) {
        co_return true;
    }
    // Status "90008" toasts the pending-order text; any other failure, such as "90001" or a
    // missing status, toasts the general one.
    toastKey(status == QLatin1String("90008") ? "you_have_pending_order" : "operation_failure");
    co_return false;
}

QCoro::Task<std::optional<Json>> Apis::getChangeLogList(QString userId, qint64 pageNum,
                                                        Http::DataCallback cacheCallback)
{
    Json body = Json::object();
    body["user_id"] = RepositoryImpl::idValue(userId);
    body["pageNum"] = pageNum;
    body["pageSize"] = 20;
    HttpUtilsOptions options;
    options.showDialog = false;
    options.cachePolicy = RequestCachePolicy::ReturnCacheDataAndLoadData;
    options.cacheCallback = std::move(cacheCallback);
    const ApiResponse envelope =
        co_await HttpUtils::post(defaultUrl() + QStringLiteral("payment/wallet/wallet_change_log"), std::move(body),
                                 std::move(options));
    // The toast does not end the method, unlike in the methods below that return on a failed
    // envelope.
    if (!envelope.isSuccess()) {
        toastMessage(envelope);
    }
    // A failed envelope still hands on whatever page it carries; none when it carries none.
    if (envelope.data.is_null()) {
        co_return std::nullopt;
    }
    co_return envelope.data;
}

QCoro::Task<std::optional<Json>> Apis::paymentMethods(QString userId, qint64 paymentType)
{
    Json body = Json::object();
    body["user_id"] = RepositoryImpl::idValue(userId);
    body["payment_type"] = paymentType;
    body["gold_type"] = 1;
    body["pageNum"] = 0;
    body["status"] = 1;
    body["pageSize"] = 20;
    const ApiResponse envelope =
        co_await HttpUtils::post(defaultUrl() + QStringLiteral("payment/pay/pay_info_list"), std::move(body));
    if (!envelope.isSuccess()) {
        toastMessage(envelope);
        co_return std::nullopt;
    }
    // Null data on a success comes back as an optional holding JSON null, whereas getChangeLogList
    // turns it into an empty optional.
    co_return envelope.data;
}

QCoro::Task<bool> Apis::confirmRejectTransaction(QString userId, QString transactionId, qint64 confirmPay,
                                                 Json filePath, QString remark)
{
    Json body = Json::object();
    body["user_id"] = RepositoryImpl::idValue(userId);
    body["transaction_id"] = RepositoryImpl::idValue(transactionId);
    body["confirm_pay"] = confirmPay;
    body["file_path"] = std::move(filePath);
    body["remark"] = remark.toStdString();
    HttpUtilsOptions options;
    // Keeps the request from being repeated: if only the reply was lost, a second send could
    // confirm or reject the same payment twice.
    options.idempotent = false;
    const ApiResponse envelope =
        co_await HttpUtils::post(defaultUrl() + QStringLiteral("payment/trade/order/confirm_pay"),
                                 std::move(body), std::move(options));
    if (!envelope.isSuccess()) {
        toastMessage(envelope);
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> Apis::confirmMatching(QString userId, QString transactionId)
{
    Json body = Json::object();
    body["user_id"] = RepositoryImpl::idValue(userId);
    body["transaction_id"] = RepositoryImpl::idValue(transactionId);
    // Fixed at 1, so this method can only confirm; it takes no choice from the caller as
    // confirmRejectTransaction does with confirm_pay.
    body["confirm_match"] = 1;
    body["remark"] = "";
    HttpUtilsOptions options;
    // Sent at most once, for the same reason as the payment confirmation above.
    options.idempotent = false;
    const ApiResponse envelope =
        co_await HttpUtils::post(defaultUrl() + QStringLiteral("payment/trade/order/confirm_match"),
                                 std::move(body), std::move(options));
    if (!envelope.isSuccess()) {
        toastMessage(envelope);
        co_return false;
    }
    co_return true;
}

QCoro::Task<ApiResponse> Apis::addPaymentMethod(PaymentMethodForm form)
{
    MultipartForm multipart;
    // Form fields are text, so numbers are written out as decimals. The user id goes through
    // idValue first, so a text it rejects fails before anything is sent.
    multipart.fields = {
        {QStringLiteral("user_id"), QString::number(RepositoryImpl::idValue(form.userId))},
        {QStringLiteral("payment_type"), QString::number(form.paymentType)},
        {QStringLiteral("real_name"), form.realName},
        {QStringLiteral("bank_name"), form.bankName},
        {QStringLiteral("bank_code"), form.bankCode},
        {QStringLiteral("bank_address"), form.bankAddress},
        {QStringLiteral("pay_number"), form.payNumber},
        {QStringLiteral("image_url"), form.imageUrl},
        {QStringLiteral("id"), form.id},
        {QStringLiteral("gold_type"), QString::number(form.goldType)},
    };
    // Adds a payment method (or edits one): not to be done twice.
    const RawResponse reply = co_await Http::instance().multipartPost(defaultUrl() + addPaymentMethodPath,
                                                                      std::move(multipart), false);
    co_return readUpload(reply);
}

QCoro::Task<ApiResponse> Apis::uploadImagesWallet(QString userId, QString filePath)
{
    MultipartForm multipart;
    MultipartForm::File file;
    file.field = QStringLiteral("file");
    // The server is given the name made by safeFileName, while path keeps the full local path for
    // reading the file.
    file.fileName = MultipartForm::safeFileName(filePath);
    file.path = filePath;
    multipart.files.push_back(std::move(file));
    multipart.fields = {
        {QStringLiteral("userId"), QString::number(RepositoryImpl::idValue(userId))},
        {QStringLiteral("channelName"), QStringLiteral("wallet")},
        {QStringLiteral("fileType"), QStringLiteral("1")},
        {QStringLiteral("upload_type"), QStringLiteral("2")},
    };
    const RawResponse reply =
        co_await Http::instance().multipartPost(defaultUrl() + uploadImagePath, std::move(multipart));
    co_return readUpload(reply);
}

} // namespace app
