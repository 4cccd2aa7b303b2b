#pragma once

#include "app/service/money.h"
#include "app/service/records/contact_records.h"
#include "app/service/records/top_up_members.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace app {

// The amount page of a club top-up or withdraw: the direction, the typed amount with the fees and the range
// the server allows for it, and the pre-pay order that a request message then announces in the
// conversation with the club account. Amounts are held in hundredths throughout.
class TopUpInputCostController final : public BaseController {
    Q_OBJECT
public:
    explicit TopUpInputCostController(QVariantMap arguments = {});
    TopUpInputCostController(RepositoryImpl& repository, QVariantMap arguments);

    // The fee query's kinds and the order's trade types of the two directions.
    static constexpr qint64 kTopUpFeeType = 10;
    static constexpr qint64 kWithdrawFeeType = 11;
    // The range query's trade type of club orders.
    static constexpr qint64 kClubTradeType = 2;

    bool isTopUp = true;
    int typeIndex = 0;
    std::optional<FriendList> friendModel;
    std::optional<QList<ClubMemberModel>> selectMemberList;
    std::optional<HandlingFeeModel> topUpFeeConfig;
    std::optional<HandlingFeeModel> withdrawFeeConfig;
    QString clubName;
    std::optional<qint64> clubId;
    TextInput amountController{QString()};
    framework::Rx<QString> serviceFeeLabel;
    framework::Rx<QString> handlingFeeLabel;
    framework::Rx<QString> serviceFeeText{QStringLiteral("0")};
    framework::Rx<QString> handlingFeeText{QStringLiteral("0")};
    // The bounds of the amount as the server sent them, in hundredths.
    framework::Rx<Money> maxAmount{Money()};
    framework::Rx<Money> minAmount{Money()};
    // Raised whenever the page must be drawn again.
    framework::Rx<int> updates{0};

    [[nodiscard]] QString titleString() const;
    [[nodiscard]] QString inputPlaceholderString() const;
    [[nodiscard]] QString numberTitleString() const;
    // The range label's text: both bounds in formatNumber's form, "10-5000".
    [[nodiscard]] QString rangeText() const;
    [[nodiscard]] TransactionType transactionType() const
    {
        return isTopUp ? TransactionType::topup : TransactionType::withdraw;
    }

    // Loads the fee configuration of the current direction once.
    QCoro::Task<> requestFeeConfig();
    // Loads the amount range of the current direction under the loading box; an answer for a direction no
    // longer chosen is dropped.
    QCoro::Task<> getPaymentRange();
    void computeHandlingFee();
    void onSelectTypeIndex(int index);

    // The confirmation's send: the needed route arguments first (the centred toast "request_param_error"),
    // then requestSubmitSend.
    void onSendUserSure(std::function<void()> onInsufficientBalance);
    // Checks the amount and creates the order; a second call while one runs does nothing. An amount that
    // does not read, is 0 or less, or lies outside the range is refused before any request.
    QCoro::Task<> requestSubmitSend(std::function<void()> onInsufficientBalance);
    // Publishes the request message into the open conversation with the club account.
    void handleSendTransaction(qint64 transactionId, Money amount);
    void toSubmitSuccessPage(qint64 transactionId);
    void toOrderRecordList();

    // The typed amount in hundredths, rounded to the nearest; none when the text is no number.
    [[nodiscard]] std::optional<Money> typedAmount() const;
    [[nodiscard]] bool isSubmitting() const { return m_submitting; }

protected:
    void onInit() override;

private:
    [[nodiscard]] const std::optional<HandlingFeeModel>& currentFeeConfig() const
    {
        return isTopUp ? topUpFeeConfig : withdrawFeeConfig;
    }
    void redraw() { updates.setValue(updates.value() + 1); }

    QVariantMap m_arguments;
    bool m_feeLoading[2] = {false, false};
    bool m_submitting = false;
};

// The wallet's coin type as the shared balance holds it; 0 before the balance is known.
[[nodiscard]] qint64 topUpGoldType();

} // namespace app
