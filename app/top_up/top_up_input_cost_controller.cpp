/*
 * Drives the entry of one club order, from typed text to created order. onInit reads the route
 * arguments, ties the fee calculation to the text and starts two requests, for the fee
 * configuration and the amount range, both chosen by isTopUp; a change of direction starts them
 * again. Work resumed after a request touches members only while the life guard still holds. The
 * submit path checks the amount against the loaded range, lets topUpOrderAnswer await the order,
 * then sends the chat message and opens the success page.
 */
#include "app/top_up/top_up_input_cost_controller.h"

#include "app/conversation/chat_new_controller.h"
#include "app/core/file_utils.h"
#include "app/service/http/app_exception.h"
#include "app/service/http/repository_impl.h"
#include "app/top_up/top_up_order_answer.h"
#include "app/top_up/top_up_routes.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/format_utils.h"
#include "app/ui_kit/toasts.h"
#include "app/wallet/wallet_controller.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

namespace app {

namespace {
QString topUpCostText(const char* key)
{
    return framework::translate(QString::fromLatin1(key));
}

void topUpCostToast(const QString& text)
{
    showToastTextCenter(text);
}
} // namespace

// With no WalletController registered the type falls back to 0, so the fee and range requests can
// still be built.
qint64 topUpGoldType()
{
    if (auto* wallet = framework::Registry::instance().tryFind<WalletController>()) {
        return wallet->wallet.value().goldType;
    }
    return 0;
}

// The labels start without a rate; computeHandlingFee later rewrites the service label with the
// percentage. The second constructor differs only in handing a repository to BaseController.
TopUpInputCostController::TopUpInputCostController(QVariantMap arguments)
    : serviceFeeLabel(topUpCostText("service_fee"))
    , handlingFeeLabel(topUpCostText("Handling_fee"))
    , m_arguments(std::move(arguments))
{
    setClosesLoadingFirst(true);
}

TopUpInputCostController::TopUpInputCostController(RepositoryImpl& repository, QVariantMap arguments)
    : BaseController(repository)
    , serviceFeeLabel(topUpCostText("service_fee"))
    , handlingFeeLabel(topUpCostText("Handling_fee"))
    , m_arguments(std::move(arguments))
{
    setClosesLoadingFirst(true);
}

void TopUpInputCostController::onInit()
{
    friendModel = topUpFriendArgument(m_arguments, QStringLiteral("friendModel"));
    const auto members = m_arguments.constFind(QStringLiteral("selectMemberList"));
    // The variant must hold exactly this list type. Anything else leaves selectMemberList unset,
    // and onSendUserSure then refuses; an empty list of the right type passes.
    if (members != m_arguments.constEnd() && members->metaType() == QMetaType::fromType<QList<ClubMemberModel>>()) {
        selectMemberList = members->value<QList<ClubMemberModel>>();
    }
    clubName = topUpTextArgument(m_arguments, QStringLiteral("clubName"));
    clubId = topUpIntegerArgument(m_arguments, QStringLiteral("clubId"));
    // The fee follows the text from here on; until a configuration has arrived computeHandlingFee
    // returns at once.
    amountController.listen(this, [this](const QString&) { computeHandlingFee(); });
    // Neither request waits for the other, so fees and range may arrive in either order.
    framework::startTask(requestFeeConfig(), QStringLiteral("top-up fee configuration"));
    framework::startTask(getPaymentRange(), QStringLiteral("top-up range"));
    BaseController::onInit();
}

QString TopUpInputCostController::titleString() const
{
    return topUpCostText(isTopUp ? "top_up_text" : "withdraw_text");
}

QString TopUpInputCostController::inputPlaceholderString() const
{
    return topUpCostText(isTopUp ? "input_top_up_number" : "input_withdraw_number");
}

QString TopUpInputCostController::numberTitleString() const
{
    return topUpCostText(isTopUp ? "top_up_number" : "withdraw_number");
}

QString TopUpInputCostController::rangeText() const
{
    return formatNumber(minAmount.value()) + QLatin1Char('-') + formatNumber(maxAmount.value());
}

std::optional<Money> TopUpInputCostController::typedAmount() const
{
    return Money::parse(amountController.value(), Money::ExtraDigits::round);
}

// The direction is copied first because isTopUp can change while the request runs; the copy picks
// the query kind, the loading flag and the slot for the answer. With one flag per direction, the
// withdraw fees can load while the top-up fees are still on their way. A failure clears the flag
// and leaves the slot empty, so the next choice of that direction asks again.
QCoro::Task<> TopUpInputCostController::requestFeeConfig()
{
    const bool topUp = isTopUp;
    std::optional<HandlingFeeModel>& slot = topUp ? topUpFeeConfig : withdrawFeeConfig;
    bool& loading = m_feeLoading[topUp ? 0 : 1];
    // Held already or on its way: switching back and forth sends no second request for the same
    // direction.
    if (slot || loading) {
        co_return;
    }
    loading = true;
    const framework::LifeGuard alive = guard();
    std::optional<HandlingFeeModel> config;
    try {
        auto request = repository().queryFeeConfig(topUp ? kTopUpFeeType : kWithdrawFeeType, topUpGoldType());
        const ApiResponse reply = co_await std::move(request);
        // The controller may have gone during the wait, and its flags and slots with it, so
        // nothing below may be touched then.
        if (!alive) {
            co_return;
        }
        config = HandlingFeeModel::fromFeeConfig(reply.data);
    } catch (const AppException& error) {
        if (alive) {
            m_feeLoading[topUp ? 0 : 1] = false;
            topUpCostToast(error.message());
        }
        co_return;
    } catch (const std::exception& error) {
        if (alive) {
            m_feeLoading[topUp ? 0 : 1] = false;
            // Unlike an AppException, whose message is shown to the user, any other failure goes
            // to the log only.
            FileUtils::writeToLogFile(QStringLiteral("top-up fees: %1").arg(QString::fromUtf8(error.what())));
        }
        co_return;
    }
    // Stored for the direction it was asked for, whichever is chosen now.
    m_feeLoading[topUp ? 0 : 1] = false;
    (topUp ? topUpFeeConfig : withdrawFeeConfig) = config;
    redraw();
}

QCoro::Task<> TopUpInputCostController::getPaymentRange()
{
    const framework::LifeGuard alive = guard();
    const bool topUp = isTopUp;
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    CallOptions<std::optional<ApiResponse>> options;
    // The box opened above covers the wait, so the call is told not to show one of its own.
    options.showLoad = false;
    auto request = repository().paymentRange(topUpGoldType(), topUp ? 1 : 2, kClubTradeType);
    auto call = callDataService<std::optional<ApiResponse>>(std::move(request), nullptr, std::move(options));
    // Two layers of optional: an empty outer one is treated as a failed call and gives the toast,
    // an empty inner one as an answer without data, which gives zero bounds below.
    const std::optional<std::optional<ApiResponse>> reply = co_await std::move(call);
    // Closed before the life check; otherwise the box would stay on screen when the controller has
    // gone meanwhile.
    closeWalletOverlay(box);
    if (!alive) {
        co_return;
    }
    if (!reply) {
        topUpCostToast(topUpCostText("something_went_wrong"));
        co_return;
    }
    if (topUp != isTopUp) {
        // The other tab was chosen meanwhile: its own range request answers for it.
        co_return;
    }
    // The bounds stay in hundredths: rounding them to whole units would refuse or admit amounts the server
    // does not.
    const records::Json data = *reply && (*reply)->data.is_object() ? (*reply)->data : records::Json::object();
    // A missing key or a value that does not read becomes zero. A maximum of zero makes
    // requestSubmitSend refuse every amount.
    const auto limit = [&data](const char* key) {
        const auto found = data.find(key);
        return found == data.end() ? Money() : Money::fromWire(*found).value_or(Money());
    };
    maxAmount.setValue(limit("man_amount"));
    minAmount.setValue(limit("min_amount"));
    redraw();
}

void TopUpInputCostController::computeHandlingFee()
{
    const std::optional<HandlingFeeModel>& config = currentFeeConfig();
    if (!config) {
        return;
    }
    // Text that does not read counts as zero and shows the fee "0".
    const Money amount = typedAmount().value_or(Money());
    if (amount == Money()) {
        serviceFeeText.setValue(QStringLiteral("0"));
        return;
    }
    const Money feeAmount = config->feeAmount.value_or(Money());
    // The threshold only matters when a feeAmount is configured. With a feeAmount and a minAmount
    // of 50.00, typing 50.00 takes the flat minFeeAmount below, while 50.01 takes the rate.
    // Without a feeAmount the threshold is zero and any positive amount takes the rate.
    const Money threshold = feeAmount != Money() ? config->minAmount.value_or(Money()) : Money();
    if (amount > threshold) {
        // Despite its name, serviceAmount is used as a rate here: it goes into the percentage of
        // the label and into the fee of the amount.
        const qint64 rate = config->serviceAmount.value_or(0);
        serviceFeeLabel.setValue(topUpCostText("service_fee") + QStringLiteral(" (") + PerMille::percentShortText(rate) +
                                 QStringLiteral("%)"));
        handlingFeeLabel.setValue(topUpCostText("Handling_fee"));
        serviceFeeText.setValue(ServiceFee::of(amount, rate).toText());
        handlingFeeText.setValue(feeAmount.toShortText());
        return;
    }
    if (config->minFeeAmount) {
        serviceFeeText.setValue(config->minFeeAmount->toShortText());
    }
}

// Index 0 is the top-up, any other the withdraw. isTopUp must change before the tasks start, since
// both copy it to decide what to ask for. The fee task ends at once when that direction's
// configuration is held; the range is asked for at each change.
void TopUpInputCostController::onSelectTypeIndex(int index)
{
    if (index == typeIndex) {
        return;
    }
    typeIndex = index;
    isTopUp = index == 0;
    framework::startTask(requestFeeConfig(), QStringLiteral("top-up fee configuration"));
    framework::startTask(getPaymentRange(), QStringLiteral("top-up range"));
    redraw();
}

void TopUpInputCostController::onSendUserSure(std::function<void()> onInsufficientBalance)
{
    // Only the presence of the arguments is checked here; requestSubmitSend looks into the
    // friend's own fields. The callback travels on through topUpOrderAnswer to showTopUpRefusal.
    if (!friendModel || !selectMemberList || !clubId) {
        showToastTextCenter(topUpCostText("request_param_error"));
        return;
    }
    framework::startTask(requestSubmitSend(std::move(onInsufficientBalance)), QStringLiteral("top-up order"));
}

QCoro::Task<> TopUpInputCostController::requestSubmitSend(std::function<void()> onInsufficientBalance)
{
    if (m_submitting) {
        co_return;
    }
    // An amount that does not read, or of nothing, would create an order of nothing even where the range
    // starts at 0.
    const std::optional<Money> typed = typedAmount();
    // Both bounds are allowed values: with a range of 10.00 to 5000.00, 10.00 passes and 9.99 does
    // not. Until a range has arrived both bounds are zero, so every positive amount is above the
    // maximum and refused.
    if (!typed || *typed <= Money() || *typed < minAmount.value() || *typed > maxAmount.value()) {
        topUpCostToast(topUpCostText("The amount entered is out of range"));
        co_return;
    }
    const Money amount = *typed;
    QList<qint64> memberIds;
    for (const ClubMemberModel& member : selectMemberList.value_or(QList<ClubMemberModel>())) {
        memberIds.append(member.idString().toLongLong());
    }
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    // This method can be called without onSendUserSure, so the optionals dereferenced below are
    // checked here again. The loading box is already open and has to be closed on this way out.
    if (!friendModel || !friendModel->userId || !friendModel->chatChannelName || !clubId) {
        closeWalletOverlay(box);
        co_return;
    }
    const framework::LifeGuard alive = guard();
    // Raised after the last early return, so that none of them can leave it standing. From here
    // topUpOrderAnswer closes the box and clears the flag.
    m_submitting = true;
    auto answering = topUpOrderAnswer(
        repository().requestCreatePayOrder(*friendModel->chatChannelName, *clubId, memberIds, amount, isTopUp ? 1 : 2,
                                           QString::number(*friendModel->userId)),
        box, alive, m_submitting, std::move(onInsufficientBalance), QStringLiteral("top-up order: "));
    const std::optional<records::Json> data = co_await std::move(answering);
    // None also stands for a controller that has gone, so passing this check means the members
    // below may be used.
    if (!data) {
        co_return;
    }
    std::optional<qint64> transactionId;
    const auto found = data->find("transaction_id");
    // An id sent as text is not accepted. Without an integer the order is logged, and neither the
    // message nor the success page follows.
    if (found != data->end() && found->is_number_integer()) {
        transactionId = found->get<qint64>();
    }
    if (!transactionId) {
        FileUtils::writeToLogFile(QStringLiteral("top-up order: the answer names no transaction"));
        co_return;
    }
    // A missing conversation is only logged in there, so the success page opens either way.
    handleSendTransaction(*transactionId, amount);
    toSubmitSuccessPage(*transactionId);
}

void TopUpInputCostController::handleSendTransaction(qint64 transactionId, Money amount)
{
    auto* chat = framework::Registry::instance().tryFind<ChatNewController>();
    // The order exists by now, so a message that cannot be sent does not undo it; the log keeps
    // the transaction id.
    if (!chat || !chat->messageBody) {
        FileUtils::writeToLogFile(QStringLiteral("top-up order %1: no open conversation for its request message")
                                      .arg(transactionId));
        return;
    }
    chat->sendTopUpWithdrawMessage(amount, clubId, selectMemberList.value_or(QList<ClubMemberModel>()),
                                   chat->messageBody, QString::number(transactionId), transactionType());
}

void TopUpInputCostController::toSubmitSuccessPage(qint64 transactionId)
{
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator) {
        return;
    }
    QVariantMap arguments;
    arguments.insert(QStringLiteral("transactionType"), transactionTypeText(transactionType()));
    arguments.insert(QStringLiteral("transactionId"), QVariant::fromValue<qint64>(transactionId));
    arguments.insert(QStringLiteral("clubName"), clubName);
    openAboveConversation(*navigator, QString::fromLatin1(topup_routes::kSubmitSuccess), arguments);
}

void TopUpInputCostController::toOrderRecordList()
{
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->open(QString::fromLatin1(topup_routes::kOrderList));
    }
}

} // namespace app
