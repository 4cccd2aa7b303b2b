#pragma once

#include "app/service/records/wallet_records.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace app {

class FileManager;
class PasswordInputSheetContent;

// An order's fields as the details read them: absent integers count as 0, absent texts as empty.
struct OrderFacts {
    explicit OrderFacts(const TransactionData& order);
    [[nodiscard]] qint64 integer(const char* key) const;
    [[nodiscard]] QString textOf(const char* key) const;
    [[nodiscard]] bool has(const char* key) const;

    records::Json fields;
};

// The viewer's role in an order: user ids are compared as text.
struct OrderRoles {
    bool sender = false;
    bool receiver = false;
    [[nodiscard]] static OrderRoles of(const TransactionData& order, const QString& userId);
};

// The buttons and blocks the action area and the footer offer.
enum class OrderAction {
    reload,
    match,
    proof,
    paid,
    reject,
    refuse,
    agree,
    received,
    service,
    closePage,
    confirmPayment,
    receipt,
};

// A second-ticking count-down on the UI kit's timers (fake in tests): one ticker at a time.
class OrderTicker final {
public:
    OrderTicker() = default;
    OrderTicker(const OrderTicker&) = delete;
    OrderTicker& operator=(const OrderTicker&) = delete;
    ~OrderTicker() { cancel(); }
    // Cancels a running ticker, then calls tick every second until cancelled.
    void start(std::function<void()> tick, const QObject* context);
    void cancel();
    [[nodiscard]] bool running() const { return m_id != 0; }

private:
    void arm();
    std::function<void()> m_tick;
    const QObject* m_context = nullptr;
    UiTimers::TimerId m_id = 0;
};

// One order of the trading market followed through its states: loaded from the server, its two
// count-downs, proof pictures and remark, and the viewer's decisions, each checked by the payment password
// first and followed by a reload. Only the server moves the order on.
class TransactionDetailController final : public BaseController {
    Q_OBJECT
public:
    explicit TransactionDetailController(std::optional<qint64> idPc = std::nullopt);
    TransactionDetailController(RepositoryImpl& repository, std::optional<qint64> idPc);
    ~TransactionDetailController() override;

    std::optional<qint64> idPc;
    qint64 transactionId = 0;
    QString userId;
    framework::Rx<TransactionData> transactionData{TransactionData{}};
    framework::RxList<QString> pickedImages;
    // One entry per picked picture: its uploaded address, empty when that upload failed.
    framework::RxList<QString> uploadedImageUrls;
    framework::Rx<QString> remark{QString()};
    framework::Rx<int> remarkLength{0};
    framework::Rx<bool> passwordComplete{false};
    framework::Rx<int> expireCountdown{0};
    framework::Rx<int> matchCountdown{0};
    framework::Rx<QString> fromPage{QString()};
    // The route's "from" while the page was opened by route; read when a match is confirmed.
    QString routeFrom;
    OrderTicker matchTimer;
    OrderTicker expireTimer;
    // Picks an image file; the platform's picker unless a test installs its own.
    std::function<std::optional<QString>()> imagePicker;
    // The uploader; the shared one unless a test installs its own.
    FileManager* fileManager = nullptr;

    [[nodiscard]] OrderRoles roles() const { return OrderRoles::of(transactionData.value(), userId); }
    [[nodiscard]] bool hasOrder() const { return OrderFacts(transactionData.value()).has("id"); }

    QCoro::Task<> getTransactionDetails(std::optional<qint64> myTransactionId);
    QCoro::Task<> refreshTransactionDetails();
    void initTimer();
    void initExpireTimer();

    // type: 1 paid, 2 refuse or reject, 3 agree, received or confirm_payment.
    void confirmTransaction(int type);
    void securityCheck(int type);
    QCoro::Task<> verifyCurrentPassword(int type);
    QCoro::Task<> confirmMatching();
    QCoro::Task<> confirmReceiveAmount();
    // The typed payment password's changes, from the sheet.
    void passwordChanged(const QString& typed);
    [[nodiscard]] bool sheetOpen() const;
    // Closes the sheet; the typed password goes with it.
    void closeSheet();

    QCoro::Task<> selectFromGallery();
    QCoro::Task<> uploadImage(QString path);
    void deleteImage(int index);
    void setRemark(const QString& text);
    // Whether a picked picture's upload failed (its mark asks the user to remove it).
    [[nodiscard]] bool uploadFailed(int index) const;

    // Texts as data: translation keys and asset paths.
    [[nodiscard]] QString getStatusText() const;
    [[nodiscard]] QString getSubStatus() const;
    [[nodiscard]] QString getBackgroundColor() const;
    [[nodiscard]] static QString formatSecondsToMMSS(int seconds);
    [[nodiscard]] static QString statusTextOf(const TransactionData& order, OrderRoles roles);
    [[nodiscard]] static QList<OrderAction> actionAreaOf(const TransactionData& order, OrderRoles roles,
                                                         int matchCountdown);
    [[nodiscard]] static QList<OrderAction> footerActionsOf(const TransactionData& order, OrderRoles roles,
                                                            int expireCountdown);
    [[nodiscard]] static bool footerShown(const TransactionData& order);
    [[nodiscard]] QList<OrderAction> actionArea() const;
    [[nodiscard]] QList<OrderAction> footerActions() const;

    // Seconds from now to update_time (now when absent) + receive_expire_time minutes.
    [[nodiscard]] static int expireSecondsOf(const TransactionData& order, qint64 nowMs);
    // A date-time text: with a zone offset that instant, without one the local date-time as written.
    [[nodiscard]] static std::optional<qint64> instantMs(const QString& text);

    // "close_page": three pages back after a payment's success page, else one; nothing outside the order's
    // own route (the desktop pane has no page to leave).
    void closePage();

    // A side's payment account: its number for pay type 1, its receive-money picture otherwise.
    void getPaymentInfo(const QString& payNumber, const QString& imageUrl, qint64 payType);

protected:
    void onReady() override;
    void onClose() override;

private:
    QCoro::Task<> sendDecision(int type);
    void takeOrder(const TransactionData& order);

    std::uint64_t m_sheet = 0;
    QString m_typedPassword;
    int m_sheetType = 0;
    PasswordInputSheetContent* m_sheetContent = nullptr;
    framework::RxList<bool> m_failedUploads;
};

} // namespace app
