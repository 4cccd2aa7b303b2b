#pragma once

#include "app/service/records/top_up_members.h"
#include "app/ui_kit/base_controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace app {

class MyButton;
class RoutePane;

// ---- Submit success ----

// The page after a request was sent to a club account.
class TopUpSubmitSuccessController final : public BaseController {
    Q_OBJECT
public:
    explicit TopUpSubmitSuccessController(QVariantMap arguments = {});
    TopUpSubmitSuccessController(RepositoryImpl& repository, QVariantMap arguments);

    bool isTopUp = false;
    QString clubName;
    std::optional<qint64> transactionId;
    TransactionType transactionType = TransactionType::topup;

    [[nodiscard]] QString submitSuccessTip() const;
    void onViewOrderDetail();
    void toOrderRecordList();

protected:
    void onInit() override;

private:
    QVariantMap m_arguments;
};

class TopUpSubmitSuccessPage final : public QWidget {
    Q_OBJECT
public:
    explicit TopUpSubmitSuccessPage(QWidget* parent = nullptr);
    ~TopUpSubmitSuccessPage() override;
    [[nodiscard]] TopUpSubmitSuccessController& controller() const { return *m_controller; }
    [[nodiscard]] QLabel* tipLabel() const { return m_tip; }
    [[nodiscard]] MyButton* detailButton() const { return m_detail; }
    [[nodiscard]] QWidget* recordButton() const { return m_record; }

private:
    QPointer<TopUpSubmitSuccessController> m_controller;
    std::unique_ptr<TopUpSubmitSuccessController> m_fallback;
    QLabel* m_tip = nullptr;
    MyButton* m_detail = nullptr;
    QWidget* m_record = nullptr;
};

// ---- Handle success ----

// What the handle-success page shows for an order's status (0 when absent), its review amount in hundredths
// (0 when absent) and the direction.
struct HandleSuccessLook {
    QString image;     // "ic_payment_ok" or "failed_status"
    QString resultKey; // the result text's key
    bool changedAmount = false; // the "change_amount_text" line
    bool accountCard = false;
    int gap = 0;
    bool receiptButton = false; // "withdrawal_completed_button" with its reminder
    friend bool operator==(const HandleSuccessLook&, const HandleSuccessLook&) = default;
};
[[nodiscard]] HandleSuccessLook handleSuccessLook(qint64 status, qint64 review, bool topUp);

// The texts of the account card's rows for an order (none: every field absent).
struct HandleSuccessAccount {
    QString orderNumber;
    bool accountRow = false; // not for coin type 6
    QString accountLabelKey; // "payment_account" or "receiver_account"
    QString accountValue;    // real name, two blanks, the first four characters of the account in brackets
    QString paymentTypeKey;  // "bank_card", "wechat" or "alipay"
};
[[nodiscard]] HandleSuccessAccount handleSuccessAccount(const std::optional<OrderItem>& order);

// The page after the club side confirmed a member's payment: the order of "transactionId", loaded from the
// server (never taken from a message), and its result.
class TopUpHandleSuccessController final : public BaseController {
    Q_OBJECT
public:
    // The source of a receipt confirmation from this page.
    static constexpr qint64 kReceiptSourceType = 7;

    explicit TopUpHandleSuccessController(QVariantMap arguments = {});
    TopUpHandleSuccessController(RepositoryImpl& repository, QVariantMap arguments);

    bool isTopUp = false;
    std::optional<OrderItem> order;
    std::optional<QString> paymentImage;
    std::optional<qint64> transactionId;
    framework::Rx<int> viewCounter{0};
    // No source for the reminder's seconds is known: they stay 0.
    framework::Rx<int> reminderSeconds{0};
    framework::Rx<QString> titleText{QString()};

    [[nodiscard]] static QString formatSecondsToMMSS(int seconds);
    // Loads the order of the transaction id; each answer raises the view counter.
    QCoro::Task<> loadOrder();
    QCoro::Task<> refreshOrderDetails() { return loadOrder(); }
    // Confirms that a withdrawal arrived; sent at most once while one runs.
    QCoro::Task<> confirmReceiveAmount();
    [[nodiscard]] HandleSuccessLook look() const;

protected:
    void onInit() override;

private:
    QVariantMap m_arguments;
    bool m_confirming = false;
};

class TopUpHandleSuccessPage final : public QWidget {
    Q_OBJECT
public:
    explicit TopUpHandleSuccessPage(QWidget* parent = nullptr);
    ~TopUpHandleSuccessPage() override;

    [[nodiscard]] TopUpHandleSuccessController* controller() const { return m_controller; }
    // Shows the picture of the address over the window; a tap closes it.
    static void getPaymentInfo(const QString& address);

    // The texts on the page now, top to bottom (tests).
    [[nodiscard]] QStringList shownTexts() const;
    [[nodiscard]] QString shownImage() const { return m_imageName; }
    [[nodiscard]] QWidget* backButton() const { return m_back; }
    [[nodiscard]] QWidget* copyButton() const { return m_copy; }
    [[nodiscard]] MyButton* receiptButton() const { return m_receipt; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void bind();
    void rebuild();
    void back();
    QWidget* accountCard(QWidget* parent);

    QPointer<TopUpHandleSuccessController> m_controller;
    std::unique_ptr<TopUpHandleSuccessController> m_fallback;
    RoutePane* m_routePane = nullptr;
    QVBoxLayout* m_body = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_back = nullptr;
    QWidget* m_copy = nullptr;
    MyButton* m_receipt = nullptr;
    QString m_imageName;
};

// ---- The result page (opened by nothing) ----

class TopUpResultController final : public BaseController {
    Q_OBJECT
public:
    explicit TopUpResultController(QVariantMap = {}) {}
};

class TopUpResultPage final : public QWidget {
    Q_OBJECT
public:
    explicit TopUpResultPage(QWidget* parent = nullptr);
};

} // namespace app
