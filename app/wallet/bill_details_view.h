#pragma once

#include "app/service/records/wallet_records.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace app {

class BillDetailsController;

// What the bill details show of a transfer order. An absent amount reads as 0, an absent status or time as
// the empty text.
struct BillDetailTexts {
    // "transfer_to" for the sender (transaction type text "2"), else "receive_from".
    QString directionKey;
    QString nickname;
    // Signed, shortest form: "+123.45", "-5.0".
    QString amount;
    QColor amountColour;
    // The fee panel shows only to the user who pays the fees.
    bool showsFees = false;
    QString tradeAmountKey; // "transfer_amount" or "collection_amount"
    QString tradeAmount;
    QString handlingFee;
    // The rate in whole percent, halves away from zero: 15 tenths give "2%".
    QString serviceRate;
    // Exactly two decimals.
    QString serviceFee;
    // The service fee in hundredths, as its click shows it.
    QString serviceFeeToast;
    QString finalAmountKey; // "payment_amount" or "received_amount"
    QString finalAmount;
    // A translation key, or empty.
    QString statusKey;
    QString transferTime;
    // Empty when not collected yet.
    QString collectionTime;
    // "IM Wallet" for payment type 0, else "Wallet".
    QString paymentMethod;
    QString orderNo;

    [[nodiscard]] static BillDetailTexts of(const PreTrade& trade, const QString& transactionTypeText, qint64 userId);
};

// Pane 12 and the page of the bill details: the fixed header, then, once the detail has a transfer order,
// the summary, the fee panel for the paying user and the detail panel. Rebuilt on every change of the
// detail; until a next bill arrives it shows the previous one.
class BillDetailsView final : public QWidget {
    Q_OBJECT
public:
    explicit BillDetailsView(QWidget* parent = nullptr);
    [[nodiscard]] QWidget* backButton() const { return m_back; }
    // Null while nothing is shown.
    [[nodiscard]] QWidget* body() const { return m_body; }
    [[nodiscard]] QWidget* feePanel() const { return m_fees; }
    [[nodiscard]] QWidget* serviceFeeValue() const { return m_serviceFee; }
    // Every text the panels show, top to bottom.
    [[nodiscard]] QStringList shownTexts() const;
    [[nodiscard]] QColor amountColour() const;

private:
    void rebuild();
    QWidget* summaryPanel(const BillDetailTexts& texts, const PreTrade& trade);
    QWidget* feesPanel(const BillDetailTexts& texts, const Money& serviceAmount);
    QWidget* detailPanel(const BillDetailTexts& texts);

    QPointer<BillDetailsController> m_controller;
    QWidget* m_back = nullptr;
    QVBoxLayout* m_column = nullptr;
    QScrollArea* m_body = nullptr;
    QWidget* m_fees = nullptr;
    QWidget* m_serviceFee = nullptr;
    QLabel* m_amount = nullptr;
};

} // namespace app
