#pragma once

#include "app/service/http/api_response.h"
#include "app/service/http/plain_http.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

// The current API host's base, for the older client's cache keys.
class ApisPath final {
public:
    // "https://" + API host + "/api/".
    [[nodiscard]] static QString defaultUrl();
};

// The wallet screens' operations on the older request paths. None of them throws for a failed envelope:
// they toast and give nothing or false. Ids given as text are sent as integers. The confirmations and
// creations (verifyAccount, confirmRejectTransaction, confirmMatching, addPaymentMethod) reach the server
// at most once.
class Apis final {
public:
    using Json = nlohmann::ordered_json;

    // API host + "/api/", fixed at its first use.
    [[nodiscard]] static QString api();
    // "https://" + api().
    [[nodiscard]] static QString defaultUrl();

    // The paths that have no operation table entry of their own.
    static inline QString addPaymentMethodPath = QStringLiteral("payment/pay/add_pay_info");
    static inline QString uploadImagePath = QStringLiteral("imoss/upload/image");

    // Plain way: the reply's data; nothing on a failed envelope or a non-200 status.
    static QCoro::Task<std::optional<Json>> getPayments(qint64 goldType);
    static QCoro::Task<std::optional<Json>> getTradingMarketList(Json startPrice, Json endPrice, Json isSplit,
                                                                 Json paymentType, qint64 pageNum);
    // Plain way with the loading overlay closed at its end; status 90008 is a pending order.
    static QCoro::Task<bool> verifyAccount(QString userId, QString realName);

    // HttpUtils way.
    static QCoro::Task<std::optional<Json>> getChangeLogList(QString userId, qint64 pageNum,
                                                             Http::DataCallback cacheCallback);
    static QCoro::Task<std::optional<Json>> paymentMethods(QString userId, qint64 paymentType);
    static QCoro::Task<bool> confirmRejectTransaction(QString userId, QString transactionId, qint64 confirmPay,
                                                      Json filePath, QString remark);
    static QCoro::Task<bool> confirmMatching(QString userId, QString transactionId);

    // Multipart way: the envelope whatever its status.
    struct PaymentMethodForm {
        QString userId;
        qint64 paymentType = 0;
        QString realName;
        QString bankName;
        QString bankCode;
        QString bankAddress;
        QString payNumber;
        QString imageUrl;
        QString id; // the empty text for a new method
        qint64 goldType = 0;
    };
    static QCoro::Task<ApiResponse> addPaymentMethod(PaymentMethodForm form);
    static QCoro::Task<ApiResponse> uploadImagesWallet(QString userId, QString filePath);
};

} // namespace app
