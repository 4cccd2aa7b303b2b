/*
 * Holds the state of the sell form from the page's opening to the password check. On opening it
 * reads the balance and starts separate requests, whose answers land in observable fields that the
 * page follows. The coroutines take a life guard before their first wait and test it before they
 * touch members again, since the controller can be gone by then. The security check reads those
 * fields in a fixed order and opens the PIN sheet, which leads to the password request. A
 * confirmed answer switches the desktop wallet's pane and then emits the hand-over signal.
 */
#include "app/wallet/sell_coins_controller.h"

#include "app/core/file_utils.h"
#include "app/core/translation_service.h"
#include "app/core/user_notices.h"
#include "app/service/http/apis.h"
#include "app/service/http/repository_impl.h"
#include "app/settings/settings_controllers.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/format_utils.h"
#include "app/ui_kit/kit_notices.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/password_inputs.h"
#include "app/ui_kit/payment_sheet.h"
#include "app/wallet/payment_management_controller.h"
#include "app/wallet/pc_wallet_controller.h"
#include "app/wallet/pc_wallet_view.h"
#include "app/wallet/wallet_controller.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QApplication>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

// The first two go with the range request, the third with the fee request.
constexpr qint64 kSellTransactionType = 2;
constexpr qint64 kSellTradeType = 3;
constexpr qint64 kSellFeeType = 2;

// The coin type of the shared balance record: the limits, fees and channels are asked for it.
qint64 sellGoldType()
{
    // This is not the goldType of the route, which decides in onInit whether the channels are
    // loaded. With no wallet controller registered the requests go out with type 0.
    if (auto* wallet = framework::Registry::instance().tryFind<WalletController>()) {
        return wallet->wallet.value().goldType;
    }
    return 0;
}

void sellToast(const char* key) { UserNotices::toastTextCenter(text(key)); }

// A text that is no number counts as nothing typed, for the checks as for the fee card.
Money sellAmountOf(const QString& typed)
{
    if (typed.trimmed().isEmpty()) {
        return Money();
    }
    // Digits beyond the hundredths are cut, not rounded: 12.349 counts as 12.34.
    return Money::parse(typed, Money::ExtraDigits::truncate).value_or(Money());
}

constexpr int kSellSellDirection = 2;

QVariant sellRouteArguments()
{
    framework::Navigator* navigator = framework::Navigator::instance();
    // Without a navigator an invalid value goes on to SellCoinsArguments::from, which then returns
    // the defaults.
    return navigator ? navigator->arguments() : QVariant();
}

} // namespace

SellCoinsArguments SellCoinsArguments::from(const QVariant& value)
{
    // A value that holds no map turns into an empty one here, so both fields keep their defaults.
    const QVariantMap map = value.toMap();
    SellCoinsArguments read;
    const QVariant opened = map.value(QStringLiteral("bool"));
    read.openedFromWallet = opened.isValid() && opened.toBool();
    const QVariant gold = map.value(QStringLiteral("gold_type"));
    bool ok = false;
    const qint64 type = gold.toLongLong(&ok);
    // The text "6" is read as 6, while "abc" fails the conversion and leaves goldType empty
    // instead of 0.
    if (gold.isValid() && ok) {
        read.goldType = type;
    }
    return read;
}

// The route is read during construction and the two fields it fills are const, so the controller
// has to be created while its page's route is the current one.
SellCoinsController::SellCoinsController()
    : SellCoinsController(SellCoinsArguments::from(sellRouteArguments()))
{
}

SellCoinsController::SellCoinsController(SellCoinsArguments arguments)
    : openedFromWallet(arguments.openedFromWallet)
    , goldType(arguments.goldType)
{
}

// The given repository serves the calls made through repository(). The channel list is asked for
// through Apis and does not pass through it.
SellCoinsController::SellCoinsController(RepositoryImpl& repository, SellCoinsArguments arguments)
    : BaseController(repository)
    , openedFromWallet(arguments.openedFromWallet)
    , goldType(arguments.goldType)
{
}

void SellCoinsController::onInit()
{
    // The listener and the balance are in place before any request starts.
    initPage();
    // The requests do not wait for one another, so their answers can land in any order; each
    // writes fields of its own.
    framework::startTask(getPaymentRange(), QStringLiteral("sell range"));
    framework::startTask(checkPasswordPayment(), QStringLiteral("sell password state"));
    framework::startTask(getChargeFees(), QStringLiteral("sell fees"));
    // An absent goldType compares unequal to 6, so no channels are loaded for it.
    if (goldType == kChannelGoldType) {
        framework::startTask(getPayments(), QStringLiteral("sell channels"));
    }
    BaseController::onInit();
}

void SellCoinsController::initPage()
{
    // A second call would otherwise add a second listener. The balance below is read anew on every
    // call.
    if (!m_listening) {
        m_listening = true;
        amountText.listen(this, [this](const QString& typed) {
            // Cleared text sets the amount to 0, while text that is no number leaves amount at its
            // last value, from which plus and minus go on. typedAmount reads that same text as 0.
            if (typed.isEmpty()) {
                amount.setValue(Money());
                return;
            }
            if (const std::optional<Money> read = Money::parse(typed, Money::ExtraDigits::truncate)) {
                amount.setValue(*read);
            }
        });
    }
    // The desktop frame keeps its own copy of the balance; the newer layout has only the shared one.
    framework::Registry& registry = framework::Registry::instance();
    // Stays zero when neither wallet controller is registered.
    Money balance;
    if (auto* desktop = registry.tryFind<PcWalletController>()) {
        balance = desktop->wallet.value().gold;
    } else if (auto* shared = registry.tryFind<WalletController>()) {
        balance = shared->wallet.value().gold;
    }
    sellableBalanceText.setValue(balance.toShortText());
}

QCoro::Task<> SellCoinsController::getPaymentRange()
{
    const framework::LifeGuard alive = guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    CallOptions<std::optional<ApiResponse>> options;
    options.showLoad = false;
    auto request = repository().paymentRange(sellGoldType(), kSellTransactionType, kSellTradeType);
    auto call = callDataService<std::optional<ApiResponse>>(std::move(request), nullptr, std::move(options));
    const std::optional<std::optional<ApiResponse>> reply = co_await std::move(call);
    // Closed before the guard is tested, so the loading box does not stay on screen when the page
    // went away during the wait.
    closeWalletOverlay(box);
    if (!alive) {
        co_return;
    }
    // The outer optional is empty when the call itself failed, which is told to the user. An empty
    // or unsuccessful response inside it ends quietly and leaves both limits as they were.
    if (!reply) {
        sellToast("something_went_wrong");
        co_return;
    }
    if (!*reply || !(*reply)->isSuccess()) {
        co_return;
    }
    // The limits stay in hundredths: rounding them to whole units would refuse or admit amounts the server
    // does not.
    const Json data = (*reply)->data.is_object() ? (*reply)->data : Json::object();
    // A limit that is absent or cannot be read becomes zero.
    const auto limit = [&data](const char* key) {
        const auto found = data.find(key);
        return found == data.end() ? Money() : Money::fromWire(*found).value_or(Money());
    };
    maxAmount.setValue(limit("man_amount"));
    minAmount.setValue(limit("min_amount"));
}

QCoro::Task<> SellCoinsController::checkPasswordPayment()
{
    const framework::LifeGuard alive = guard();
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    auto call = callDataService<ApiResponse>(repository().checkPasswordPayment(), nullptr, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive) {
        co_return;
    }
    if (!reply) {
        sellToast("something_went_wrong");
        co_return;
    }
    // An answer that cannot be read leaves passwordExists as it was. It starts as false, and then
    // securityCheck shows the prompt to set a password.
    if (const std::optional<bool> exists = RepositoryImpl::paymentPasswordExists(reply->data)) {
        passwordExists.setValue(*exists);
    }
}

QCoro::Task<> SellCoinsController::getChargeFees()
{
    const framework::LifeGuard alive = guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    auto call = callDataService<ApiResponse>(repository().getFeesCharge(kSellFeeType, sellGoldType()), nullptr,
                                             std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    closeWalletOverlay(box);
    if (!alive) {
        co_return;
    }
    if (!reply) {
        sellToast("something_went_wrong");
        co_return;
    }
    // The model is parsed before setValue runs, so a parse error is logged and the earlier fees
    // stay. Data that is no object stores an empty model, for which no fee card is built.
    try {
        feeConfig.setValue(reply->data.is_object() ? FeeChargeModel::fromJson(reply->data) : FeeChargeModel{});
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("sell fees: %1").arg(QString::fromUtf8(error.what())));
    }
}

QCoro::Task<> SellCoinsController::getPayments()
{
    const framework::LifeGuard alive = guard();
    std::optional<Json> reply;
    try {
        // The await sits inside the try because a failed request throws here. The handler only
        // logs and touches no member, so it needs no guard test.
        auto request = Apis::getPayments(sellGoldType());
        reply = co_await std::move(request);
    } catch (const std::exception& error) {
        // No connection: nothing further happens.
        FileUtils::writeToLogFile(QStringLiteral("sell channels: %1").arg(QString::fromUtf8(error.what())));
        co_return;
    }
    if (!alive) {
        co_return;
    }
    if (!reply) {
        sellToast("error in get payments");
        co_return;
    }
    // Parsed into a local first: channels that cannot be read end the task before paymentChannels
    // changes.
    DataPayment channels;
    try {
        channels = DataPayment::fromJson(*reply);
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("sell channels: %1").arg(QString::fromUtf8(error.what())));
        co_return;
    }
    paymentChannels.setValue(channels);
    // An empty list has already been published, so the channel row shows it, but there is no
    // channel whose methods could be loaded.
    if (!channels.list || channels.list->empty()) {
        co_return;
    }
    // Set before the fetch, which reads the kind from this field when it builds its request. A
    // channel without a kind counts as 0.
    selectedPaymentType.setValue(static_cast<int>(channels.list->front().paymentType.value_or(0)));
    co_await fetchPaymentMethods();
}

void SellCoinsController::takeAccounts(const Json& data)
{
    // Data that yields no method list leaves the methods on screen untouched.
    std::optional<PaymentData> read = paymentMethodsInUse(data);
    if (!read) {
        return;
    }
    // The stored copy and the server's answer land here alike; the second one is final.
    activePaymentAccounts.setValue(*read);
    // The copy for activePaymentAccounts has to come first, because the move empties read.
    paymentAccounts.setValue(std::move(*read));
}

QCoro::Task<> SellCoinsController::fetchPaymentMethods()
{
    const framework::LifeGuard alive = guard();
    // The cache callback is handed to the repository, so it holds the controller weakly and does
    // nothing once that is gone.
    QPointer<SellCoinsController> self(this);
    RepositoryImpl::CacheCallback stored = [self](const Json& cached) {
        if (self) {
            // The stored copy is the whole answer, so the methods are under its "data" key. The
            // fresh reply further down has its data unwrapped already.
            self->takeAccounts(cached.is_object() ? cached.value("data", Json()) : Json());
        }
    };
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    options.onError = [](const BaseException&) {
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismiss();
        }
    };
    auto request = repository().paymentMethods(std::move(stored), selectedPaymentType.value());
    auto call = callDataService<ApiResponse>(std::move(request), nullptr, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    // After a failed call nothing is replaced, so methods taken from the stored copy stay on
    // screen.
    if (alive && reply) {
        takeAccounts(reply->data);
    }
}

void SellCoinsController::onClose()
{
    // Clears the typed PIN along with the sheet before the base class closes.
    closeSheet();
    BaseController::onClose();
}

// ---- The amount ----

void SellCoinsController::increaseAmount()
{
    // One unit is 100 hundredths, so 12.34 becomes 13.34. The text is set first because its
    // listener reads amount back from it; setting amount afterwards leaves the exact value in
    // place.
    const Money next = Money::fromHundredths(amount.value().hundredths() + 100);
    amountText.setValue(next.toShortText());
    amount.setValue(next);
    amountRefresh.setValue(amountRefresh.value() + 1);
}

void SellCoinsController::decreaseAmount()
{
    if (amount.value().hundredths() <= 0) {
        return;
    }
    const Money next = Money::fromHundredths(amount.value().hundredths() - 100);
    amountText.setValue(next.toShortText());
    amount.setValue(next);
    amountRefresh.setValue(amountRefresh.value() + 1);
}

void SellCoinsController::amountEdited(const QString& typed)
{
    // amount is not set here: the listener from initPage derives it from the text. The counter is
    // raised after the text because the fee card follows the counter and then reads the new text.
    amountText.setValue(typed);
    amountRefresh.setValue(amountRefresh.value() + 1);
}

Money SellCoinsController::typedAmount() const { return sellAmountOf(amountText.value()); }

ServiceFee SellCoinsController::calculateFeeService() const
{
    const std::optional<FeeData>& fee = feeConfig.value().feeData;
    // With a rate of 5 per mille, 250.00 gives 250 x 5 / 1000 = 1.25. Until the fees have arrived
    // the result is an empty fee.
    return fee ? ServiceFee::of(typedAmount(), fee->serviceRatePerMille) : ServiceFee();
}

// ---- Channels and methods ----

void SellCoinsController::tapChannel(int paymentType)
{
    // The choice is cleared first, so a method of the previous channel does not stay chosen. The
    // new kind must be stored before the task starts, since the fetch reads it from
    // selectedPaymentType.
    unselectAllCards();
    channelRefresh.setValue(channelRefresh.value() + 1);
    selectedPaymentType.setValue(paymentType);
    framework::startTask(fetchPaymentMethods(), QStringLiteral("sell accounts"));
}

void SellCoinsController::selectCard(const PaymentListElement& method, int index)
{
    Q_UNUSED(index);
    // The tapped method is looked up again by its id in the current list. One that is no longer
    // there changes nothing, and neither does one without an id: two absent ids compare equal,
    // hence the extra test on found.
    const std::vector<PaymentListElement> methods = paymentAccounts.value().list.value_or(std::vector<PaymentListElement>());
    const auto found = std::find_if(methods.begin(), methods.end(),
                                    [&method](const PaymentListElement& entry) { return entry.id == method.id; });
    if (found == methods.end() || !found->id) {
        return;
    }
    const qint64 id = *found->id;
    const qint64 kind = found->paymentType.value_or(0);
    QList<qint64> ids = selectedAccountIds.value();
    QList<qint64> kinds = selectedPaymentTypes.value();
    // The two lists move together, one holding the id and the other the kind of the same method.
    // With 7 chosen, a tap on 9 gives {9}, and a second tap on 9 gives an empty list.
    if (!ids.contains(id)) {
        // The newly chosen method is the only one.
        ids = {id};
        kinds = {kind};
    } else {
        ids.removeOne(id);
        kinds.removeOne(kind);
    }
    // Both lists are written before the counter is raised, so the panel that follows the counter
    // is rebuilt from the finished choice.
    selectedAccountIds.setValue(ids);
    selectedPaymentTypes.setValue(kinds);
    accountsRefresh.setValue(accountsRefresh.value() + 1);
}

void SellCoinsController::unselectOtherCards(const PaymentListElement& method)
{
    QList<qint64> ids = selectedAccountIds.value();
    // A method without an id matches none of the chosen ones, so all are removed.
    ids.removeIf([&method](qint64 id) { return !method.id || id != *method.id; });
    selectedAccountIds.setValue(ids);
    accountsRefresh.setValue(accountsRefresh.value() + 1);
}

void SellCoinsController::unselectAllCards()
{
    selectedAccountIds.setValue({});
    selectedPaymentTypes.setValue({});
    accountsRefresh.setValue(accountsRefresh.value() + 1);
}

void SellCoinsController::addPaymentMethod()
{
    findOrCreatePcWalletController().paneIndex.setValue(static_cast<int>(WalletPane::cardsList));
    paymentManagementController().prepareNewMethod(PaymentManagementController::kSellReturnPane);
}

// ---- The checks and the payment password ----

void SellCoinsController::securityCheck()
{
    // The amount comes from the text rather than from amount, so the checks below all judge the
    // same reading.
    const Money typed = typedAmount();
    if (!checkRange(minAmount.value(), maxAmount.value(), typed)) {
        return;
    }
    // An empty balance text reads as 0, which refuses amounts above 0. Selling the whole balance
    // is allowed: with 100.00 available, 100.00 passes and 100.01 does not.
    const Money balance = sellAmountOf(sellableBalanceText.value());
    if (balance.hundredths() < typed.hundredths()) {
        UserNotices::toastTextCenter(text("The amount is bigger than your balance"));
        return;
    }
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    if (!sellCoinsValidation(typed)) {
        return;
    }
    // The prompt ends this attempt; once a password is set the user has to start the sale again.
    // Where the settings controller is registered its pane is switched, otherwise the password
    // route is opened.
    if (!passwordExists.value()) {
        showCheckPasswordSetting([] {
            if (auto* me = framework::Registry::instance().tryFind<MeController>()) {
                me->paymentPasswordPaneIndex.setValue(1);
            } else if (framework::Navigator* navigator = framework::Navigator::instance()) {
                navigator->tryOpen(QStringLiteral("/payment_password"));
            }
        });
        return;
    }
    PasswordInputBottomSheetOptions options;
    options.amountText = amountText.value();
    options.kind = 1;
    options.showDetails = false;
    options.confirmLook = false;
    QVariantList kinds;
    for (qint64 kind : selectedPaymentTypes.value()) {
        kinds.append(kind);
    }
    options.paymentTypes = kinds;
    // However the sheet closes, the typed PIN goes with it.
    m_sheet.openFor(*this, {pinText, pinComplete}, std::move(options), false, [this] {
        framework::startTask(verifyCurrentPassword(), QStringLiteral("sell payment password"));
    });
}

// The amount is tested before the method, so one message appears at a time. The list of kinds
// stands for the choice: a method without a kind is stored there as 0, so the list is still not
// empty.
bool SellCoinsController::sellCoinsValidation(Money typed)
{
    if (typed.hundredths() == 0) {
        sellToast("enter_the_amount_please");
        return false;
    }
    if (selectedPaymentTypes.value().isEmpty()) {
        sellToast("select_payment_method");
        return false;
    }
    return true;
}

bool SellCoinsController::sheetOpen() const { return m_sheet.isOpen(); }

// The PIN fields are cleared even when no sheet is open, so callers need not test for that.
void SellCoinsController::closeSheet()
{
    m_sheet.close();
    pinText.setValue(QString());
    pinComplete.setValue(false);
}

// Callers that have already closed their loading box pass 0.
void SellCoinsController::passwordFailed(std::uint64_t box)
{
    closeWalletOverlay(box);
    sellToast("something_went_wrong");
}

QCoro::Task<> SellCoinsController::verifyCurrentPassword()
{
    const framework::LifeGuard alive = guard();
    // The sheet goes first and takes the typed password with it: nothing is left to confirm later.
    const QString pin = pinText.value();
    // Closing clears pinText, so the PIN has to be copied before this call.
    closeSheet();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    QPointer<SellCoinsController> self(this);
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    // On a failed request this handler closes the loading box and shows the message, so the empty
    // reply below can end the task without a second one.
    options.onError = [self, box](const BaseException&) {
        if (self) {
            self->passwordFailed(box);
        }
    };
    auto call = callDataService<ApiResponse>(repository().checkCurrentPaymentPassword(pin), nullptr, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive || !reply) {
        co_return;
    }
    pinText.setValue(QString());
    closeWalletOverlay(box);
    const Json& data = reply->data;
    // Empty data ends quietly, whereas fields of the wrong kind further down show the general
    // error.
    if (!data.is_object() || data.empty()) {
        co_return;
    }
    // The type is tested first because reading a bool from any other JSON type throws. A plain
    // false ends without a hand-over.
    const auto verified = data.find("is_verify");
    if (verified == data.end() || !verified->is_boolean()) {
        passwordFailed(0);
        co_return;
    }
    if (!verified->get<bool>()) {
        co_return;
    }
    // A confirmed answer must also carry a text under check_random before the hand-over goes
    // ahead.
    const auto token = data.find("check_random");
    if (token == data.end() || !token->is_string()) {
        passwordFailed(0);
        co_return;
    }
    PcWalletController& desktop = findOrCreatePcWalletController();
    // Pane and direction are set before the signal, so whoever receives handedOver finds the
    // wallet already switched.
    desktop.paneIndex.setValue(static_cast<int>(WalletPane::transaction));
    desktop.direction.setValue(kSellSellDirection);
    framework::startTask(desktop.getTradingMarketList(), QStringLiteral("sell hand-over market"));
    Q_EMIT handedOver();
}

} // namespace app
