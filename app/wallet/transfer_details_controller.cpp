/*
 * Carries a transfer from the typed amount to a created order. Opening the page starts three
 * requests: the partner's record, whether a payment password exists, and the fees. securityCheck()
 * tests their results and the amount, then opens the PIN sheet; the sheet's callback runs
 * verifyCurrentPassword(), which passes its ticket to transferGold() through verifyTicket. A
 * created order starts the chat message, fills the result controller, switches the chat area to
 * the result and removes this controller. Amounts are kept as whole hundredths and rates per
 * mille, so the totals need no floating point.
 */
#include "app/wallet/transfer_details_controller.h"

#include "app/conversation/chat_new_controller.h"
#include "app/core/console_log.h"
#include "app/core/translation_service.h"
#include "app/core/user_notices.h"
#include "app/messaging/message_controller.h"
#include "app/service/http/api_response.h"
#include "app/service/http/repository_impl.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/chat_area_panes.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/kit_notices.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/password_inputs.h"
#include "app/ui_kit/payment_sheet.h"
#include "app/wallet/transfer_success.h"
#include "app/wallet/wallet_controller.h"
#include "framework/navigator.h"
#include "framework/nested_navigation.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QApplication>
#include <QWidget>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

constexpr char kTransferPaymentPasswordRoute[] = "/payment_password";

void transferToast(const char* key) { UserNotices::toastTextCenter(text(key)); }

void transferClearFocus() {
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
}

// The partner's record from a cached answer: the envelope's data, or the map itself.
std::optional<FriendList> transferPartnerOf(const Json& cached) {
    const Json data = cached.is_object() && cached.contains("data") ? cached.at("data") : cached;
    if (!data.is_object()) {
        return std::nullopt;
    }
    // A record that cannot be read counts as no record; the partner then waits for the service's
    // reply.
    try {
        return FriendList::fromJson(data);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Without a navigator or a "msgBody" entry this returns a null pointer. getFriendDetail() and
// transferGold() both test for that and do nothing.
MessageBodyPtr transferConversationArgument() {
    framework::Navigator* navigator = framework::Navigator::instance();
    const QVariantMap arguments = navigator ? navigator->arguments().toMap() : QVariantMap();
    return arguments.value(QStringLiteral("msgBody")).value<MessageBodyPtr>();
}

int transferDirectionArgument() {
    framework::Navigator* navigator = framework::Navigator::instance();
    const QVariantMap arguments = navigator ? navigator->arguments().toMap() : QVariantMap();
    bool ok = false;
    const int type = arguments.value(QStringLiteral("type")).toInt(&ok);
    // A missing or non-numeric type becomes 1, the direction in which totalText() adds the fees to
    // the amount.
    return ok ? type : 1;
}

// The transfer message of a created order, posted by the open conversation; the list is redrawn after. It
// runs on its own: the page's controller is gone by then.
QCoro::Task<> sendTransferGoldMessage(MessageBodyPtr conversation, Money amount, QString orderId, int direction) {
    // The parameters are taken by value so that the coroutine owns them: its caller removes the
    // controller right after starting it.
    if (auto* chat = framework::Registry::instance().tryFind<ChatNewController>()) {
        auto sending = chat->sendGoldMessageToPubnub(std::move(conversation), amount, std::move(orderId), direction);
        co_await std::move(sending);
    } else {
        ConsoleLog::write(QStringLiteral("transfer: no open conversation posts the transfer message"), true);
    }
    // Looked up after the wait, not before, because the registry may have changed in the meantime.
    if (auto* list = framework::Registry::instance().tryFind<MessageController>()) {
        list->refreshCount += 1;
    }
}

} // namespace

// ---- The figures ----

std::optional<Money> TransferAmounts::typed(const QString& text) {
    // Blank text is a zero amount, while unreadable text gives no value. typedAmount() shows both
    // as zero, and the order path refuses both. Extra decimals are rounded, so 12.349 becomes
    // 12.35.
    if (text.trimmed().isEmpty()) {
        return Money();
    }
    return Money::parse(text, Money::ExtraDigits::round);
}

QString TransferAmounts::serviceFeeText(Money amount, qint64 ratePerMille) {
    return ServiceFee::of(amount, ratePerMille).toShortText();
}

qint64 TransferAmounts::percent(qint64 ratePerMille) { return PerMille::percentRounded(ratePerMille); }

QString TransferAmounts::totalText(Money amount, Money handlingFee, qint64 ratePerMille, int direction) {
    const qint64 a = amount.hundredths();
    // A zero amount gives a zero total; otherwise an empty field would show the bare handling fee,
    // or its negative.
    if (a == 0) {
        return Money().toText();
    }
    // In thousandths of a hundredth, then halves away from zero to a hundredth.
    const qint64 fees = 1000 * handlingFee.hundredths() + a * ratePerMille;
    // Direction 1 adds the fees and any other value subtracts them. For 10.10 with a 0.50 handling
    // fee and 25 per mille, a = 1010 and fees = 50000 + 25250 = 75250. Direction 1 gives 1085250,
    // rounded to 1085, or 10.85; the other gives 934750, rounded to 935, or 9.35.
    const qint64 total = 1000 * a + (direction == 1 ? fees : -fees);
    // Integer division cuts toward zero, so a negative total is negated, rounded and negated back.
    // It occurs when subtracted fees exceed the amount: 0.20 less a 0.50 fee is -30000, which
    // gives -30, or -0.30.
    const qint64 rounded = total >= 0 ? (total + 500) / 1000 : -((-total + 500) / 1000);
    return Money::fromHundredths(rounded).toText();
}

// ---- The controller ----

TransferDetailsController::TransferDetailsController()
    : conversation(transferConversationArgument())
    , direction(transferDirectionArgument()) {
    // The conversation and direction were just read from the navigator, so this constructor must
    // run while the route's arguments are in place. The other constructors take both as
    // parameters.
    setClosesLoadingFirst(true);
}

TransferDetailsController::TransferDetailsController(MessageBodyPtr conversation, int direction)
    : conversation(std::move(conversation))
    , direction(direction) {
    setClosesLoadingFirst(true);
}

TransferDetailsController::TransferDetailsController(RepositoryImpl& repository, MessageBodyPtr conversation,
                                                     int direction)
    : BaseController(repository)
    , conversation(std::move(conversation))
    , direction(direction) {
    setClosesLoadingFirst(true);
}

// onClose() closes the sheet too; this covers a controller destroyed without it.
TransferDetailsController::~TransferDetailsController() { closeSheet(); }

// The three requests run side by side and may finish in any order or fail. Nothing here waits for
// them, so securityCheck() tests each result again.
void TransferDetailsController::onInit() {
    BaseController::onInit();
    framework::startTask(getFriendDetail(), QStringLiteral("transfer partner"));
    framework::startTask(checkPasswordPayment(), QStringLiteral("transfer password state"));
    framework::startTask(getChargeFees(), QStringLiteral("transfer fees"));
    // A counter, not a flag: each request for focus is a new value, and a page that binds later
    // can still see that one was made.
    amountFocus.setValue(amountFocus.value() + 1);
}

void TransferDetailsController::onClose() {
    closeSheet();
    BaseController::onClose();
}

Money TransferDetailsController::typedAmount() const { return TransferAmounts::typed(amountText.value()).value_or(Money()); }

// Until the fees arrive the rate counts as zero; the page hides its fee card for that time.
QString TransferDetailsController::serviceFeeText() const {
    const std::optional<FeeData>& fee = feeCharge.value().feeData;
    return TransferAmounts::serviceFeeText(typedAmount(), fee ? fee->serviceRatePerMille : 0);
}

QString TransferDetailsController::totalText() const {
    const std::optional<FeeData>& fee = feeCharge.value().feeData;
    return TransferAmounts::totalText(typedAmount(), fee ? fee->feeAmount : Money(),
                                      fee ? fee->serviceRatePerMille : 0, direction);
}

// The text must be stored before the counter changes, because the listener rebuilds the fee card
// from amountText.
void TransferDetailsController::amountEdited(const QString& typed) {
    amountText.setValue(typed);
    feeRefresh.setValue(feeRefresh.value() + 1);
}

// The partner can be set twice: first from the cached answer, then from the service's reply.
QCoro::Task<> TransferDetailsController::getFriendDetail() {
    // The controller can be closed while the request is pending; the guard tells so after the
    // wait, before partner is written.
    const framework::LifeGuard alive = guard();
    if (!conversation) {
        co_return;
    }
    QPointer<TransferDetailsController> self(this);
    // The repository holds this callback and may call it late, so it keeps a QPointer and also
    // checks for a controller that is closed but not yet destroyed.
    RepositoryImpl::CacheCallback cached = [self](const Json& map) {
        if (self && !self->isClosed()) {
            if (std::optional<FriendList> record = transferPartnerOf(map)) {
                self->partner.setValue(std::move(*record));
            }
        }
    };
    CallOptions<std::optional<FriendList>> options;
    options.showLoad = false;
    auto call = callDataService<std::optional<FriendList>>(
        repository().getFriedInfo(preferredUserId(), conversation->uuid, std::move(cached)), nullptr,
        std::move(options));
    const std::optional<std::optional<FriendList>> reply = co_await std::move(call);
    // The outer optional is the outcome of the call, the inner one the record itself. If either is
    // empty, a partner set from the cache stays.
    if (!alive || !reply || !*reply) {
        co_return;
    }
    partner.setValue(**reply);
}

QCoro::Task<> TransferDetailsController::checkPasswordPayment() {
    const framework::LifeGuard alive = guard();
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    options.onError = [](const BaseException&) { transferToast("something_went_wrong"); };
    auto call = callDataService<ApiResponse>(repository().checkPasswordPayment(), nullptr, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive || !reply) {
        co_return;
    }
    // An answer that does not say whether a password exists leaves the flag as it was.
    if (const std::optional<bool> exists = RepositoryImpl::paymentPasswordExists(reply->data)) {
        hasPaymentPassword.setValue(*exists);
    }
}

QCoro::Task<> TransferDetailsController::getChargeFees() {
    const framework::LifeGuard alive = guard();
    const auto* wallet = framework::Registry::instance().tryFind<WalletController>();
    // Without a wallet controller the fees are asked for with gold type 0.
    const qint64 goldType = wallet ? wallet->wallet.value().goldType : 0;
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    CallOptions<ApiResponse> options;
    // The box is closed before the toast appears. The lambda captures only the box number, so it
    // does not depend on the controller.
    options.onError = [box](const BaseException&) {
        closeWalletOverlay(box);
        transferToast("something_went_wrong");
    };
    auto call = callDataService<ApiResponse>(repository().getFeesCharge(feeType(), goldType), nullptr,
                                             std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    // Closed before the guard is tested, so the loading box goes away even if the controller was
    // closed during the wait.
    closeWalletOverlay(box);
    if (!alive || !reply || !reply->data.is_object()) {
        co_return;
    }
    // If the answer cannot be read, feeCharge keeps its earlier value and the user gets a toast.
    try {
        feeCharge.setValue(FeeChargeModel::fromJson(reply->data));
    } catch (const std::exception&) {
        transferToast("something_went_wrong");
    }
}

// Runs the checks in a fixed order, each ending the attempt with its own response: payment
// password, partner's wallet, amount, fees. Passing them only opens the PIN sheet; no order is
// requested here.
void TransferDetailsController::securityCheck() {
    transferClearFocus();
    if (!hasPaymentPassword.value()) {
        // The dialog may be answered after the controller is gone, hence the QPointer.
        QPointer<TransferDetailsController> self(this);
        showCheckPasswordSetting([self] {
            if (self) {
                framework::startTask(self->goSetting(), QStringLiteral("payment password page"));
            }
        });
        return;
    }
    // Only 2 passes. A missing value, as before the partner's record arrives, counts as 0 and is
    // refused with the same toast.
    if (partner.value().openWallet.value_or(0) != 2) {
        transferToast("friend_not_open_wallet");
        return;
    }
    // An amount that does not read, or reads as nothing to move, would create an order that no message
    // announces: it is refused like an empty one.
    const std::optional<Money> amount = TransferAmounts::typed(amountText.value());
    // The test on hundredths also catches amounts that round away: 0.004 reads as 0 and is
    // refused.
    if (amountText.value().trimmed().isEmpty() || !amount || amount->hundredths() <= 0) {
        transferToast("send_collection");
        return;
    }
    const std::optional<FeeData>& fee = feeCharge.value().feeData;
    if (!fee) {
        // The sheet shows the fees: without them it waits for another answer.
        transferToast("something_went_wrong");
        framework::startTask(getChargeFees(), QStringLiteral("transfer fees"));
        return;
    }
    OverlayHost* host = OverlayHost::current();
    // Without a window to hold the sheet, the press has no effect.
    if (!host || !host->window()) {
        return;
    }
    PasswordInputBottomSheetOptions options;
    options.amountText = amountText.value();
    options.kind = direction;
    options.showDetails = true;
    // The sheet takes the handling fee in hundredths and the service rate per mille.
    options.feeModel = PaymentFeeModel{fee->feeAmount.hundredths(), fee->serviceRatePerMille};
    options.totalText = totalText();
    options.confirmLook = false;
    // However the sheet closes, the typed PIN goes with it.
    m_sheet.openFor(*this, {pinText, pinComplete}, std::move(options), true, [this] {
        // The callback holds a bare this; the sheet belongs to the controller, which closes it in
        // onClose() and again in its destructor.
        framework::startTask(verifyCurrentPassword(), QStringLiteral("transfer payment password"));
    });
}

bool TransferDetailsController::sheetOpen() const {
    return m_sheet.isOpen();
}

// Clears the PIN along with the sheet, so the next sheet starts with no digits and is not already
// complete.
void TransferDetailsController::closeSheet() {
    m_sheet.close();
    pinText.setValue(QString());
    pinComplete.setValue(false);
}

QCoro::Task<> TransferDetailsController::verifyCurrentPassword() {
    const framework::LifeGuard alive = guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    CallOptions<ApiResponse> options;
    options.onError = [box](const BaseException&) {
        closeWalletOverlay(box);
        transferToast("something_went_wrong");
    };
    // The PIN must be read before closeSheet(), which empties pinText.
    auto call = callDataService<ApiResponse>(repository().checkCurrentPaymentPassword(pinText.value()), nullptr,
                                             std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    closeWalletOverlay(box);
    if (!alive || !reply) {
        // The wrapper showed why; the digits stay in the sheet.
        co_return;
    }
    // Closed before the ticket is looked at: an answer without a ticket also ends the sheet and
    // clears its digits, and no order follows.
    closeSheet();
    const std::optional<QString> token = verifiedPinTicket(*reply);
    if (!token) {
        co_return;
    }
    verifyTicket = *token;
    auto ordering = transferGold();
    co_await std::move(ordering);
}

QCoro::Task<> TransferDetailsController::transferGold() {
    const framework::LifeGuard alive = guard();
    transferClearFocus();
    // securityCheck() hands no amount on, so the text is parsed again and the same limits are
    // applied before an order is requested.
    const std::optional<Money> amount = TransferAmounts::typed(amountText.value());
    if (!conversation || !amount || amount->hundredths() <= 0) {
        co_return;
    }
    // A partner without a user id is sent as an empty string.
    const std::optional<qint64> receiver = partner.value().userId;
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    CallOptions<ApiResponse> options;
    options.onError = [box](const BaseException&) { closeWalletOverlay(box); };
    auto call = callDataService<ApiResponse>(
        repository().transferGold(conversation->sendChannel, verifyTicket,
                                  receiver ? QString::number(*receiver) : QString(), *amount),
        nullptr, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    closeWalletOverlay(box);
    verifyTicket.clear();
    if (!alive || !reply || !reply->data.is_object()) {
        co_return;
    }
    // The id may arrive as a string or as another JSON value, which is turned into text.
    const Json id = message_values::valueAt(reply->data, "transaction_id");
    createdOrderId = id.is_string() ? QString::fromStdString(id.get<std::string>())
                                    : QString::fromStdString(message_values::toText(id));
    // Started without waiting, because this controller is removed below while the message is still
    // being sent.
    framework::startTask(sendTransferGoldMessage(conversation, *amount, createdOrderId, direction),
                         QStringLiteral("transfer message"));
    framework::Registry& registry = framework::Registry::instance();
    auto* result = registry.tryFind<SuccessTransferController>();
    if (!result) {
        // The result outlives the page that fills it first.
        result = &registry.put(std::make_unique<SuccessTransferController>(), QString(), true);
    }
    const QString nickname = conversation->nickName.value_or(QString());
    result->resultTitle = text("waiting_for") + QLatin1Char(' ') + nickname + QLatin1Char(' ') +
                          text("to_confirm_the_payment");
    result->amountText = amountText.value();
    // The result controller may be left from an earlier transfer, so its order is reset along with
    // the title and amount.
    result->order = PreTrade{};
    ChatAreaPanes::setMode(kChatAreaTransferResult);
    // Takes the running controller itself out of the registry, so it must stay the last step: no
    // member may be used after it.
    registry.remove<TransferDetailsController>();
}

QCoro::Task<> TransferDetailsController::goSetting() {
    const framework::LifeGuard alive = guard();
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator) {
        co_return;
    }
    // Waits until the password page is closed, then asks for the password state again, so that the
    // next press of the button can get past the first check.
    auto opened = framework::openAndWait(*navigator, QString::fromLatin1(kTransferPaymentPasswordRoute));
    co_await std::move(opened);
    if (!alive) {
        co_return;
    }
    auto asking = checkPasswordPayment();
    co_await std::move(asking);
}

} // namespace app
