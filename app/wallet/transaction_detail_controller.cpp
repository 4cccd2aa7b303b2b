#include "app/wallet/transaction_detail_controller.h"

#include "app/ui_kit/format_utils.h"

#include "app/core/translation_service.h"
#include "app/core/user_notices.h"
#include "app/service/files/file_manager.h"
#include "app/service/http/apis.h"
#include "app/service/http/repository_impl.h"
#include "app/service/records/record_json.h"
#include "app/service/local_files.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/password_inputs.h"
#include "app/ui_kit/payment_sheet.h"
#include "app/wallet/wallet_controller.h"
#include "framework/navigator.h"
#include "framework/task.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

constexpr int kMatchWindowSeconds = 900;
constexpr int kPasswordLength = 6;
constexpr int kOrderTickMs = 1000;
constexpr qint64 kMatchingChannel = 3;
constexpr qint64 kReceiptSource = 2;
constexpr qint64 kNoProofSource = 7;
constexpr char kOrderRoute[] = "/transaction_detail_page";

// The withdraw state in which the receipt may be confirmed.
bool awaitsReceipt(const OrderFacts& order)
{
    return order.integer("transaction_type") == 2 && order.integer("status") == 2 &&
           order.integer("receive_money_status") == 4;
}

QList<OrderAction> matchingChannelActions(const OrderFacts& o, OrderRoles roles, int matchCountdown)
{
    const qint64 status = o.integer("status");
    const qint64 send = o.integer("send_money_status");
    const qint64 receive = o.integer("receive_money_status");
    if (status == 3 || matchCountdown < 0) {
        return {};
    }
    if (!roles.sender && receive == 1) {
        return {OrderAction::match};
    }
    if (o.integer("transaction_type") == 1) {
        if (status != 1) {
            return {};
        }
        if (roles.sender && receive == 2 && send == 2 && o.integer("source_type") != kNoProofSource) {
            return {OrderAction::proof, OrderAction::reject, OrderAction::paid};
        }
        if (receive == 2 && send == 2) {
            return {};
        }
        if (roles.sender && send == 4 && receive == 4) {
            return {OrderAction::reload, OrderAction::service};
        }
        if ((send == 4 && receive != 2) || (send == 1 && receive == 1)) {
            return {OrderAction::reload};
        }
        return {};
    }
    if (send == 2) {
        return {};
    }
    if (roles.sender && receive == 2) {
        return send == 4 ? QList<OrderAction>{OrderAction::proof}
                         : QList<OrderAction>{OrderAction::proof, OrderAction::paid};
    }
    if (status == 1 && send == 4) {
        return {roles.sender ? OrderAction::reload : OrderAction::received};
    }
    if (status == 1) {
        return {OrderAction::reload};
    }
    return {};
}

QList<OrderAction> normalChannelActions(const OrderFacts& o, OrderRoles roles)
{
    const qint64 status = o.integer("status");
    const qint64 send = o.integer("send_money_status");
    const qint64 receive = o.integer("receive_money_status");
    if (o.integer("transaction_type") == 1) {
        if (status == 1) {
            if (roles.sender) {
                return {send == 4 ? OrderAction::reload : OrderAction::paid};
            }
            return send == 4 ? QList<OrderAction>{OrderAction::agree, OrderAction::refuse}
                             : QList<OrderAction>{OrderAction::reload};
        }
        if (send == 5 || receive == 5) {
            return {OrderAction::closePage, OrderAction::service};
        }
        return {};
    }
    if (status != 1) {
        return {};
    }
    if (roles.sender) {
        return receive != 4 ? QList<OrderAction>{OrderAction::agree, OrderAction::refuse}
                            : QList<OrderAction>{OrderAction::reload};
    }
    return {receive == 4 ? OrderAction::paid : OrderAction::reload};
}

} // namespace

// ---- Reading an order ----

OrderFacts::OrderFacts(const TransactionData& order)
    : order(order)
{
}

qint64 OrderFacts::integer(const char* key) const
{
    const auto found = order.fields.find(key);
    if (found == order.fields.end() || !found->is_number_integer()) {
        return 0;
    }
    return found->get<qint64>();
}

QString OrderFacts::textOf(const char* key) const
{
    const auto found = order.fields.find(key);
    if (found == order.fields.end() || found->is_null()) {
        return {};
    }
    if (found->is_string()) {
        return QString::fromStdString(found->get<std::string>());
    }
    return QString::fromStdString(found->dump());
}

bool OrderFacts::has(const char* key) const
{
    const auto found = order.fields.find(key);
    return found != order.fields.end() && !found->is_null();
}

OrderRoles OrderRoles::of(const TransactionData& order, const QString& userId)
{
    const OrderFacts facts(order);
    OrderRoles roles;
    roles.sender = facts.has("send_money_user_id") && facts.textOf("send_money_user_id") == userId;
    roles.receiver = facts.has("receive_money_user_id") && facts.textOf("receive_money_user_id") == userId;
    return roles;
}

// ---- Ticker ----

void OrderTicker::start(std::function<void()> tick, const QObject* context)
{
    cancel();
    m_tick = std::move(tick);
    m_context = context;
    arm();
}

void OrderTicker::arm()
{
    m_id = uiTimers().start(
        kOrderTickMs,
        [this] {
            m_id = 0;
            arm();
            // The tick may cancel the ticker it runs on.
            const std::function<void()> tick = m_tick;
            tick();
        },
        m_context);
}

void OrderTicker::cancel()
{
    if (m_id != 0) {
        uiTimers().cancel(m_id);
        m_id = 0;
    }
}

// ---- The controller ----

TransactionDetailController::TransactionDetailController(std::optional<qint64> idPc)
    : idPc(idPc)
    , transactionId(idPc.value_or(0))
    , userId(preferredUserId())
{
}

TransactionDetailController::TransactionDetailController(RepositoryImpl& repository, std::optional<qint64> idPc)
    : BaseController(repository)
    , idPc(idPc)
    , transactionId(idPc.value_or(0))
    , userId(preferredUserId())
{
}

TransactionDetailController::~TransactionDetailController()
{
    closeSheet();
}

void TransactionDetailController::onReady()
{
    BaseController::onReady();
    framework::startTask(getTransactionDetails(idPc.value_or(0)), QStringLiteral("order details"));
}

void TransactionDetailController::onClose()
{
    BaseController::onClose();
    matchTimer.cancel();
    expireTimer.cancel();
    closeSheet();
}

std::optional<qint64> TransactionDetailController::instantMs(const QString& text)
{
    const std::optional<QDateTime> parsed = records::serverDateTime(text);
    return parsed ? std::optional<qint64>(parsed->toMSecsSinceEpoch()) : std::nullopt;
}

int TransactionDetailController::expireSecondsOf(const TransactionData& order, qint64 nowMs)
{
    const OrderFacts facts(order);
    const qint64 start = instantMs(facts.textOf("update_time")).value_or(nowMs);
    const qint64 expiresMs = start + facts.integer("receive_expire_time") * 60 * 1000;
    return static_cast<int>((expiresMs - nowMs) / 1000);
}

void TransactionDetailController::takeOrder(const TransactionData& order)
{
    transactionData.setValue(order);
    transactionData.refresh();
    expireCountdown.setValue(expireSecondsOf(order, uiTimers().nowMs()));
}

QCoro::Task<> TransactionDetailController::getTransactionDetails(std::optional<qint64> myTransactionId)
{
    auto request = repository().getTransactionDetail(userId, myTransactionId.value_or(0));
    auto call = callDataService<TransactionData>(std::move(request), [this](const TransactionData& order) {
        takeOrder(order);
        initTimer();
        initExpireTimer();
    });
    co_await std::move(call);
}

QCoro::Task<> TransactionDetailController::refreshTransactionDetails()
{
    auto request = repository().getTransactionDetail(userId, transactionId);
    CallOptions<TransactionData> options;
    options.showLoad = false;
    auto call = callDataService<TransactionData>(
        std::move(request), [this](const TransactionData& order) { takeOrder(order); }, std::move(options));
    co_await std::move(call);
}

void TransactionDetailController::initTimer()
{
    const OrderFacts order(transactionData.value());
    if (roles().sender || order.integer("receive_money_status") != 1) {
        return;
    }
    const qint64 now = uiTimers().nowMs();
    const qint64 start = instantMs(order.textOf("update_time")).value_or(now);
    matchCountdown.setValue(kMatchWindowSeconds - static_cast<int>((now - start) / 1000));
    matchTimer.start(
        [this] {
            matchCountdown.setValue(matchCountdown.value() - 1);
            if (matchCountdown.value() <= 0) {
                matchTimer.cancel();
                framework::startTask(refreshTransactionDetails(), QStringLiteral("order details"));
            }
        },
        this);
}

void TransactionDetailController::initExpireTimer()
{
    expireTimer.cancel();
    if (!awaitsReceipt(OrderFacts(transactionData.value()))) {
        return;
    }
    expireTimer.start(
        [this] {
            if (awaitsReceipt(OrderFacts(transactionData.value())) || expireCountdown.value() > 0) {
                expireCountdown.setValue(expireCountdown.value() - 1);
                return;
            }
            expireTimer.cancel();
            framework::startTask(refreshTransactionDetails(), QStringLiteral("order details"));
        },
        this);
}

// ---- Decisions ----

void TransactionDetailController::confirmTransaction(int type)
{
    // Only uploaded pictures are sent: a decision with every upload failed would go out without its proof.
    const bool anyUploaded = std::any_of(uploadedImageUrls.value().cbegin(), uploadedImageUrls.value().cend(),
                                         [](const QString& url) { return !url.isEmpty(); });
    if (pickedImages.size() == 0 || !anyUploaded) {
        UserNotices::toastTextCenter(text("Please upload the payment screenshot before submitting the order"));
        return;
    }
    securityCheck(type);
}

void TransactionDetailController::securityCheck(int type)
{
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    OverlayHost* host = OverlayHost::current();
    if (!host || !host->window()) {
        return;
    }
    closeSheet();
    m_sheetType = type;
    m_typedPassword.clear();
    passwordComplete.setValue(false);
    PasswordInputBottomSheetOptions options;
    const std::optional<Money> amount = transactionData.value().amount("transaction_amount");
    options.amountText = amount.value_or(Money::fromHundredths(0)).toShortText();
    options.kind = static_cast<int>(OrderFacts(transactionData.value()).integer("transaction_type"));
    options.showDetails = false;
    options.confirmLook = false;
    QPointer<TransactionDetailController> self(this);
    options.onChanged = [self](const QString& typed) {
        if (self) {
            self->passwordChanged(typed);
        }
    };
    options.onConfirm = [self] {
        if (self && self->passwordComplete.value()) {
            framework::startTask(self->verifyCurrentPassword(self->m_sheetType), QStringLiteral("payment password"));
        }
    };
    auto* content = new PasswordInputSheetContent(std::move(options));
    m_sheetContent = content;
    auto* sheet = new PasswordInputBottomSheet(content, false);
    // The sheet centred in a layer filling the window; closing it in any way drops the typed password.
    m_sheet = host->showDialog(sheet, true, [self] {
        if (self) {
            self->m_sheet = 0;
            self->m_sheetContent = nullptr;
            self->m_typedPassword.clear();
            self->passwordComplete.setValue(false);
        }
    });
}

void TransactionDetailController::passwordChanged(const QString& typed)
{
    m_typedPassword = typed;
    passwordComplete.setValue(typed.size() == kPasswordLength);
    if (m_sheetContent && m_sheetContent->okButton()) {
        m_sheetContent->okButton()->setEnabledLook(passwordComplete.value());
    }
}

bool TransactionDetailController::sheetOpen() const
{
    OverlayHost* host = OverlayHost::current();
    return m_sheet != 0 && host && host->isOpen(m_sheet);
}

void TransactionDetailController::closeSheet()
{
    const std::uint64_t sheet = m_sheet;
    m_sheet = 0;
    m_sheetContent = nullptr;
    m_typedPassword.clear();
    passwordComplete.setValue(false);
    closeWalletOverlay(sheet);
}

QCoro::Task<> TransactionDetailController::verifyCurrentPassword(int type)
{
    const framework::LifeGuard alive = guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    auto call = callDataService<ApiResponse>(repository().checkCurrentPaymentPassword(m_typedPassword), nullptr,
                                             std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive) {
        co_return;
    }
    if (!reply) {
        closeWalletOverlay(box);
        UserNotices::toastTextCenter(text("something_went_wrong"));
        co_return;
    }
    closeSheet();
    const auto verified = reply->data.is_object() ? reply->data.find("is_verify") : reply->data.end();
    if (reply->data.is_object() && verified != reply->data.end() && verified->is_boolean() && verified->get<bool>()) {
        auto decision = sendDecision(type);
        co_await std::move(decision);
    }
    closeWalletOverlay(box);
}

QCoro::Task<> TransactionDetailController::sendDecision(int type)
{
    const framework::LifeGuard alive = guard();
    Json files = Json::array();
    for (const QString& url : uploadedImageUrls.value()) {
        if (!url.isEmpty()) {
            files.push_back(url.toStdString());
        }
    }
    const qint64 id = type == 3 ? transactionId : OrderFacts(transactionData.value()).integer("id");
    bool accepted = false;
    try {
        auto sending = Apis::confirmRejectTransaction(userId, QString::number(id), type, std::move(files),
                                                      remark.value());
        accepted = co_await std::move(sending);
    } catch (const std::exception&) {
        accepted = false;
    }
    if (!alive || !accepted) {
        co_return;
    }
    if (type == 3) {
        auto reload = refreshTransactionDetails();
        co_await std::move(reload);
    } else {
        auto reload = getTransactionDetails(id);
        co_await std::move(reload);
    }
}

QCoro::Task<> TransactionDetailController::confirmMatching()
{
    const framework::LifeGuard alive = guard();
    fromPage.setValue(routeFrom);
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    try {
        auto sending = Apis::confirmMatching(userId, QString::number(transactionId));
        co_await std::move(sending);
    } catch (const std::exception&) {
    }
    if (!alive) {
        co_return;
    }
    closeWalletOverlay(box);
    matchTimer.cancel();
    auto reload = refreshTransactionDetails();
    co_await std::move(reload);
}

QCoro::Task<> TransactionDetailController::confirmReceiveAmount()
{
    const framework::LifeGuard alive = guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    options.showError = false;
    auto call = callDataService<ApiResponse>(repository().confirmReceiveAmount(transactionId, kReceiptSource),
                                             nullptr, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive) {
        co_return;
    }
    closeWalletOverlay(box);
    if (!reply || !reply->isSuccess()) {
        UserNotices::toastTextCenter(text("something_went_wrong"));
        co_return;
    }
    auto reload = refreshTransactionDetails();
    co_await std::move(reload);
}

// ---- Proof pictures ----

QCoro::Task<> TransactionDetailController::selectFromGallery()
{
    const std::optional<QString> picked = imagePicker ? imagePicker() : PickerUtilities::pickSingleImageFromGallery();
    if (!picked || picked->isEmpty()) {
        co_return;
    }
    pickedImages.append(*picked);
    uploadedImageUrls.append(QString());
    auto upload = uploadImage(*picked);
    co_await std::move(upload);
}

QCoro::Task<> TransactionDetailController::uploadImage(QString path)
{
    const framework::LifeGuard alive = guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    std::optional<UpFileData> uploaded;
    try {
        FileManager& files = fileManager ? *fileManager : FileManager::instance();
        auto upload = files.uploadFile(userId, QStringLiteral("wallet"), path, 1, QString(), false);
        uploaded = co_await std::move(upload);
    } catch (const std::exception&) {
    }
    closeWalletOverlay(box);
    if (!alive) {
        co_return;
    }
    // The picture's entry is the one at its position now; a deletion meanwhile may have moved it.
    const int index = static_cast<int>(pickedImages.value().lastIndexOf(path));
    if (index < 0 || index >= uploadedImageUrls.size()) {
        co_return;
    }
    const QString url = uploaded && uploaded->fileUrl && *uploaded->fileUrl != QLatin1String(UpFileData::kErrorUrl)
                            ? *uploaded->fileUrl
                            : QString();
    uploadedImageUrls.update([&](QList<QString>& urls) { urls[index] = url; });
    m_failedUploads.update([&](QList<bool>& failed) {
        while (failed.size() <= index) {
            failed.append(false);
        }
        failed[index] = url.isEmpty();
    });
    pickedImages.refresh();
}

bool TransactionDetailController::uploadFailed(int index) const
{
    return index >= 0 && index < m_failedUploads.size() && m_failedUploads.value().at(index);
}

void TransactionDetailController::deleteImage(int index)
{
    if (index < 0 || index >= pickedImages.size()) {
        return;
    }
    uploadedImageUrls.update([index](QList<QString>& urls) {
        if (index < urls.size()) {
            urls.removeAt(index);
        }
    });
    m_failedUploads.update([index](QList<bool>& failed) {
        if (index < failed.size()) {
            failed.removeAt(index);
        }
    });
    pickedImages.update([index](QList<QString>& images) { images.removeAt(index); });
}

void TransactionDetailController::setRemark(const QString& typed)
{
    remark.setValue(typed);
    remarkLength.setValue(static_cast<int>(typed.size()));
}

// ---- Texts ----

QString TransactionDetailController::formatSecondsToMMSS(int seconds)
{
    return formatMinutesSeconds(seconds);
}

QString TransactionDetailController::statusTextOf(const TransactionData& order, OrderRoles roles)
{
    const OrderFacts o(order);
    const qint64 status = o.integer("status");
    const qint64 send = o.integer("send_money_status");
    const qint64 receive = o.integer("receive_money_status");
    const qint64 type = o.integer("transaction_type");
    const bool channel3 = o.integer("channel_type") == kMatchingChannel;
    const bool ownSide = (type == 2 && roles.sender) || (type == 1 && roles.receiver);
    if (status == 1 && (send == 3 || receive == 3)) {
        return QStringLiteral("Matching Failed");
    }
    if (status == 3) {
        return o.integer("review_amount") > 0 ? QStringLiteral("abormal_transact")
                                              : QStringLiteral("transaction_failure");
    }
    if (channel3) {
        if (type == 2 && (send == 1 || send == 2)) {
            return QStringLiteral("Matching ongoing...");
        }
        if (status == 2) {
            return QStringLiteral("order_completed");
        }
        if (status != 1) {
            return QStringLiteral("Matching Failed");
        }
        if ((receive == 2 || send == 2) && send != 4) {
            return roles.receiver ? QStringLiteral("Waiting to pay")
                                  : QStringLiteral("Successfully matched, please pay.");
        }
        if (receive == 2 && send == 4) {
            return roles.receiver ? QStringLiteral("Successfully matched, check account.")
                                  : QStringLiteral("Waiting for third party confirmation");
        }
        if (send != 4) {
            return QStringLiteral("Matching ongoing...");
        }
        return roles.receiver ? QStringLiteral(" ") : QStringLiteral("Waiting for third party confirmation");
    }
    if (status == 1) {
        if ((type == 2 && roles.sender) || send == 4) {
            return QStringLiteral("to_be_reviewed");
        }
        return roles.receiver ? QStringLiteral("wait_audit") : QStringLiteral("paying...");
    }
    if (status == 2) {
        if (ownSide) {
            return QStringLiteral("agree");
        }
        return type == 1 ? QStringLiteral("recharge_successful") : QStringLiteral("withdraw_successful");
    }
    if (ownSide) {
        return QStringLiteral("refused");
    }
    return type == 1 ? QStringLiteral("recharge_failed") : QStringLiteral("withdraw_failed");
}

QString TransactionDetailController::getStatusText() const
{
    return statusTextOf(transactionData.value(), roles());
}

QString TransactionDetailController::getSubStatus() const
{
    const OrderFacts o(transactionData.value());
    const qint64 status = o.integer("status");
    const qint64 review = o.integer("review_amount");
    if (status == 2) {
        return QStringLiteral("order_completed");
    }
    if (status == 3) {
        return review > 0 ? QStringLiteral("abormal_transact") : QStringLiteral("transaction_failure");
    }
    switch (o.integer("receive_money_status")) {
    case 1:
        return QStringLiteral("matching_order");
    case 2:
        return QStringLiteral("match_order_success");
    case 3:
        return QStringLiteral("match_order_fail");
    case 4:
        if (review == 0) {
            return QStringLiteral("confirm_pay_money");
        }
        break;
    case 5:
        return QStringLiteral("confirm_receiveMoney_money");
    default:
        break;
    }
    return QStringLiteral("reject_pay_money");
}

QString TransactionDetailController::getBackgroundColor() const
{
    const OrderFacts o(transactionData.value());
    const qint64 status = o.integer("status");
    const qint64 send = o.integer("send_money_status");
    const bool matched = o.integer("receive_money_status") == 2 || send == 2 || send == 4;
    if ((status == 1 && o.integer("channel_type") == kMatchingChannel && matched) || status == 2) {
        return QStringLiteral("assets/images/card_green.png");
    }
    if (status == 3) {
        return QStringLiteral("assets/images/card_red.png");
    }
    return QStringLiteral("assets/images/wallet_background.png");
}

QList<OrderAction> TransactionDetailController::actionAreaOf(const TransactionData& order, OrderRoles roles,
                                                             int matchCountdown)
{
    const OrderFacts o(order);
    return o.integer("channel_type") == kMatchingChannel ? matchingChannelActions(o, roles, matchCountdown)
                                                         : normalChannelActions(o, roles);
}

bool TransactionDetailController::footerShown(const TransactionData& order)
{
    const OrderFacts o(order);
    return (o.integer("status") == 2 && o.integer("channel_type") == kMatchingChannel) ||
           o.integer("send_money_status") == 4;
}

QList<OrderAction> TransactionDetailController::footerActionsOf(const TransactionData& order, OrderRoles roles,
                                                                int expireCountdown)
{
    if (!footerShown(order)) {
        return {};
    }
    const OrderFacts o(order);
    QList<OrderAction> actions;
    if (awaitsReceipt(o) && expireCountdown > 0) {
        actions.append(OrderAction::receipt);
    }
    if (o.integer("receive_money_status") == 2 && !roles.sender && o.integer("transaction_type") == 1 &&
        o.integer("send_money_status") == 4) {
        actions.append({OrderAction::closePage, OrderAction::confirmPayment});
    }
    return actions;
}

QList<OrderAction> TransactionDetailController::actionArea() const
{
    return actionAreaOf(transactionData.value(), roles(), matchCountdown.value());
}

QList<OrderAction> TransactionDetailController::footerActions() const
{
    return footerActionsOf(transactionData.value(), roles(), expireCountdown.value());
}

void TransactionDetailController::closePage()
{
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator || navigator->currentName() != QLatin1String(kOrderRoute)) {
        return;
    }
    const int pages = fromPage.value() == QLatin1String("successPage") ? 3 : 1;
    for (int closed = 0; closed < pages && navigator->depth() > 1; ++closed) {
        navigator->back();
    }
}

// ---- A side's payment account ----

void TransactionDetailController::getPaymentInfo(const QString& payNumber, const QString& imageUrl, qint64 payType)
{
    OverlayHost* host = OverlayHost::current();
    if (!host || !host->window()) {
        return;
    }
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("paymentInfo"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#paymentInfo { background: white; border-radius: 12px; }"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    auto* shown = new QLabel(card);
    shown->setObjectName(QStringLiteral("paymentInfoValue"));
    shown->setAlignment(Qt::AlignCenter);
    column->addWidget(shown);
    if (payType == 1) {
        shown->setText(payNumber);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        shown->setMinimumWidth(260);
    } else {
        shown->setFixedSize(240, 240);
        shown->setText(imageUrl.isEmpty() ? QString() : text("loading"));
        if (!imageUrl.isEmpty()) {
            QPointer<QLabel> target(shown);
            framework::startTask(
                [](QPointer<QLabel> label, QString url) -> QCoro::Task<> {
                    auto download = FileManager::instance().downloadFile(url, false);
                    const QString local = co_await std::move(download);
                    if (label) {
                        const QPixmap picture(local);
                        label->setPixmap(picture.isNull() ? QPixmap()
                                                          : picture.scaled(label->size(), Qt::KeepAspectRatio,
                                                                           Qt::SmoothTransformation));
                    }
                }(target, imageUrl),
                QStringLiteral("payment picture"));
        }
    }
    host->showDialog(card, true);
}

} // namespace app
