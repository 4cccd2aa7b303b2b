#pragma once

#include "app/messaging/message_body.h"
#include "app/service/money.h"
#include "app/service/records/contact_records.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/payment_sheet.h"
#include "app/ui_kit/text_inputs.h"
#include "app/wallet/trading_records.h"
#include "app/wallet/wallet_pin_sheet.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>

namespace app {

// The figures of the transfer page, from the typed amount in hundredths, the handling fee and the service
// rate in parts per thousand. The service fee is shown exactly; the total with two decimals, halves away
// from zero.
struct TransferAmounts {
    // The typed text read exactly as a decimal number of wallet units, times 100 rounded to the nearest
    // hundredth; an empty text is 0; none for a text that does not read as a number.
    [[nodiscard]] static std::optional<Money> typed(const QString& text);
    // amount × rate / 1000, exact, in its shortest form with at least one decimal ("0.00145", "5.0").
    [[nodiscard]] static QString serviceFeeText(Money amount, qint64 ratePerMille);
    // The rate as a whole percent, halves away from zero (5 per mille is 1, 15 is 2).
    [[nodiscard]] static qint64 percent(qint64 ratePerMille);
    // 0.00 for an amount of 0; else amount plus (direction 1) or minus (any other) the handling fee and the
    // service fee, with two decimals; negative when the fees exceed the amount.
    [[nodiscard]] static QString totalText(Money amount, Money handlingFee, qint64 ratePerMille, int direction);
};

// The transfer page of a one-to-one conversation: send money to the partner (direction 1) or ask the
// partner to pay (direction 2). It shows the partner and the fees of the typed amount, asks for the
// payment password, creates the chat order and posts the transfer message; the chat area then shows the
// result. The PIN is never logged and is emptied whenever its sheet closes.
class TransferDetailsController final : public BaseController {
    Q_OBJECT
public:
    // From the route's arguments: "msgBody" (the conversation) and "type" (the direction).
    TransferDetailsController();
    TransferDetailsController(MessageBodyPtr conversation, int direction);
    TransferDetailsController(RepositoryImpl& repository, MessageBodyPtr conversation, int direction);
    ~TransferDetailsController() override;

    MessageBodyPtr conversation;
    int direction = 1;
    // The partner's contact record ("friend"): its userId, randomNo and open_wallet.
    framework::Rx<FriendList> partner{FriendList{}};
    TextInput amountText{QString()};
    TextInput pinText{QString()};
    framework::Rx<bool> hasPaymentPassword{false};
    framework::Rx<bool> pinComplete{false};
    framework::Rx<FeeChargeModel> feeCharge{FeeChargeModel{}};
    framework::Rx<int> feeRefresh{0};
    // Raised when the amount field should take the focus.
    framework::Rx<int> amountFocus{0};
    QString verifyTicket;
    QString createdOrderId;

    // What follows from the direction.
    [[nodiscard]] qint64 feeType() const { return direction == 1 ? 3 : 4; }
    [[nodiscard]] const char* headingKey() const { return direction == 1 ? "transfer_to" : "receive_from"; }
    [[nodiscard]] const char* amountLabelKey() const
    {
        return direction == 1 ? "transfer_amount" : "collection_amount";
    }
    [[nodiscard]] const char* totalLabelKey() const { return direction == 1 ? "payment_amount" : "received_amount"; }

    // The typed amount, 0 for a text that does not read (as the fee card counts it).
    [[nodiscard]] Money typedAmount() const;
    [[nodiscard]] QString serviceFeeText() const;
    [[nodiscard]] QString totalText() const;
    // The typed text raises the fee card's counter.
    void amountEdited(const QString& text);

    QCoro::Task<> getFriendDetail();
    QCoro::Task<> checkPasswordPayment();
    QCoro::Task<> getChargeFees();
    // The page's button: the partner's wallet, the amount, then the PIN sheet or the set-password prompt.
    void securityCheck();
    QCoro::Task<> verifyCurrentPassword();
    QCoro::Task<> transferGold();

    [[nodiscard]] bool sheetOpen() const;
    [[nodiscard]] PasswordInputSheetContent* sheetContent() const { return m_sheet.content(); }

protected:
    void onInit() override;
    void onClose() override;

private:
    void closeSheet();
    QCoro::Task<> goSetting();

    WalletPinSheet m_sheet;
};

} // namespace app
