/*
 * Keeps the user's saved payment methods and runs the form that adds or edits one. Payment types
 * and saved methods are taken from the stored copy first and then from the server, while the bank
 * list comes from one request under a loading box. A form goes through validateAddPayment,
 * addPaymentMethod and, on status 0, storedMethod, which empties the inputs, picks the next pane
 * and reloads the lists. selectedType steers all this: it decides which methods are fetched and
 * which inputs are checked, filled and sent, so it has to be set before those calls.
 */
#include "app/wallet/payment_management_controller.h"

#include "app/core/file_utils.h"
#include "app/core/translation_service.h"
#include "app/core/user_notices.h"
#include "app/service/files/up_file_data.h"
#include "app/service/http/apis.h"
#include "app/service/http/base_remote_source.h"
#include "app/service/http/repository_impl.h"
#include "app/service/local_files.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/wallet/bank_cards.h"
#include "app/wallet/pc_wallet_controller.h"
#include "app/wallet/sell_coins_controller.h"
#include "app/wallet/wallet_controller.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QPointer>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

// Statuses of the add request that get a message of their own; other non-zero ones share the
// general toast.
constexpr qint64 kInconsistentNameStatus = 90007;
constexpr qint64 kNotVerifiedStatus = 90010;
// The desktop wallet's list of saved methods, shown after a stored method when no return pane was set.
constexpr int kStoredMethodPane = 1;

// Gives 0 when no wallet controller is registered.
qint64 managementGoldType()
{
    if (auto* wallet = framework::Registry::instance().tryFind<WalletController>()) {
        return wallet->wallet.value().goldType;
    }
    return 0;
}

void managementToast(const char* key) { UserNotices::toastTextCenter(text(key)); }

// The plain-path answer of a request made under the loading box, or none with the failure's text (empty when
// the failure had none). The box closes however the request ends.
struct PlainAnswer {
    std::optional<ApiResponse> reply;
    QString failure;
};
// Turns exceptions into text, so that callers look at reply instead of catching. The transport
// handler stands first because its message comes from handleTransportError and not from what().
QCoro::Task<PlainAnswer> plainAnswerUnderLoading(QCoro::Task<ApiResponse> request)
{
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    PlainAnswer answer;
    try {
        answer.reply = co_await std::move(request);
    } catch (const TransportError& error) {
        answer.failure = BaseRemoteSource::handleTransportError(error).message;
    } catch (const std::exception& error) {
        answer.failure = QString::fromUtf8(error.what());
    }
    closeWalletOverlay(box);
    co_return answer;
}

} // namespace

// None means that the data could not be read, and the caller then keeps its list. A readable
// answer without usable methods gives an empty list instead, which does replace the old one.
std::optional<PaymentData> paymentMethodsInUse(const Json& data)
{
    if (!data.is_object()) {
        return std::nullopt;
    }
    PaymentData read;
    try {
        read = PaymentData::fromJson(data);
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("saved payment methods: %1").arg(QString::fromUtf8(error.what())));
        return std::nullopt;
    }
    std::vector<PaymentListElement> inUse;
    for (const PaymentListElement& method : read.list.value_or(std::vector<PaymentListElement>())) {
        // A missing status counts as 0: of methods with status 1, 0 and none, only the first is
        // kept.
        if (method.status.value_or(0) == 1) {
            inUse.push_back(method);
        }
    }
    read.list = std::move(inUse);
    return read;
}

PaymentManagementController::PaymentManagementController() { setClosesLoadingFirst(true); }

PaymentManagementController::PaymentManagementController(RepositoryImpl& repository)
    : BaseController(repository)
{
    setClosesLoadingFirst(true);
}

void PaymentManagementController::onInit()
{
    loadAll();
    BaseController::onInit();
}

// Starts three independent tasks without waiting, so a failure in one does not hold up the others.
void PaymentManagementController::loadAll()
{
    framework::startTask(getPayments(), QStringLiteral("payment types"));
    framework::startTask(fetchPaymentMethods(), QStringLiteral("saved payment methods"));
    framework::startTask(fetchBankCards(), QStringLiteral("payment bank list"));
}

void PaymentManagementController::pageOpened()
{
    // The first opening is only counted, because onInit has already loaded everything; from the
    // second one on the lists are loaded again.
    if (m_pagesOpened++ > 0) {
        loadAll();
    }
}

// With isEdit false, formId gives none and the form is sent as a new method. A backPane of 0 means
// no return pane, and storedMethod then shows the list of saved methods. The inputs are not
// emptied here.
void PaymentManagementController::prepareNewMethod(int backPane)
{
    isEdit.setValue(false);
    returnPane.setValue(backPane);
    editedMethod.setValue(PaymentListElement{});
}

// ---- Lists ----

void PaymentManagementController::takePaymentTypes(const Json& data)
{
    // Null or other data that is not an object leaves the types already shown.
    if (!data.is_object()) {
        return;
    }
    try {
        paymentTypes.setValue(DataPayment::fromJson(data));
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("payment types: %1").arg(QString::fromUtf8(error.what())));
    }
}

// Shared by the types and the saved methods: take can run twice, first with the stored copy and
// then with the server's data. When the request fails, what the stored copy brought stays on show.
QCoro::Task<> PaymentManagementController::loadStoredThenServer(
    std::function<QCoro::Task<ApiResponse>(std::function<void(const Json&)>)> request,
    void (PaymentManagementController::*take)(const Json&), std::function<void(const BaseException&)> onError)
{
    const framework::LifeGuard alive = guard();
    // The callback can outlive this controller, so it holds a guarded pointer instead of this.
    QPointer<PaymentManagementController> self(this);
    // The stored copy is the whole answer, while reply->data below is already its inner part. From
    // {"data":{"list":[]}} take gets {"list":[]}; without "data", or for a copy that is no object,
    // it gets null, which both takers ignore.
    RepositoryImpl::CacheCallback stored = [self, take](const Json& cached) {
        if (self) {
            (self.data()->*take)(cached.is_object() ? cached.value("data", Json()) : Json());
        }
    };
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    options.onError = std::move(onError);
    auto call = callDataService<ApiResponse>(request(std::move(stored)), nullptr, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (alive && reply) {
        (this->*take)(reply->data);
    }
}

QCoro::Task<> PaymentManagementController::getPayments()
{
    auto load = loadStoredThenServer(
        [this](RepositoryImpl::CacheCallback stored) { return repository().getPayment(std::move(stored)); },
        &PaymentManagementController::takePaymentTypes, {});
    co_await std::move(load);
}

void PaymentManagementController::takePaymentMethods(const Json& data)
{
    // Unreadable data leaves both lists as they were.
    std::optional<PaymentData> inUse = paymentMethodsInUse(data);
    if (!inUse) {
        return;
    }
    // Each delivery (the stored copy, then the server's) replaces the list as a whole and is told, also when
    // it equals the one before.
    workingMethods.update([&inUse](PaymentData& working) { working = *inUse; });
    paymentMethods.update([&inUse](PaymentData& shown) { shown = *inUse; });
}

QCoro::Task<> PaymentManagementController::fetchPaymentMethods()
{
    // Read once, when the fetch starts: a change of selectedType needs a fetch of its own, as
    // selectType makes.
    const int type = selectedType.value();
    auto load = loadStoredThenServer(
        [this, type](RepositoryImpl::CacheCallback stored) { return repository().paymentMethods(std::move(stored), type); },
        &PaymentManagementController::takePaymentMethods,
        [](const BaseException&) { UserNotices::dismissLoadingOrNewest(); });
    co_await std::move(load);
}

QCoro::Task<> PaymentManagementController::fetchBankCards()
{
    const framework::LifeGuard alive = guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    auto request = repository().fetchBankCards(preferredUserId());
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    auto call = callDataService<ApiResponse>(std::move(request), nullptr, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    // Closed before the checks, so the box also goes when the request failed or the page closed.
    closeWalletOverlay(box);
    if (!alive || !reply) {
        co_return;
    }
    // An answer without a readable bank list keeps the banks shown so far.
    if (std::optional<QList<BankCard>> banks = bankListOf(*reply)) {
        bankList.setValue(std::move(*banks));
    }
}

void PaymentManagementController::selectType(int paymentType)
{
    // Set before the fetch below, which reads it.
    selectedType.setValue(paymentType);
    // Rises also when the same type is chosen again, which the value of selectedType alone would
    // not show.
    selectionCounter.setValue(selectionCounter.value() + 1);
    framework::startTask(fetchPaymentMethods(), QStringLiteral("saved payment methods"));
}

void PaymentManagementController::selectBankCard(int index)
{
    // Works on a copy that is put back as a whole, so observers do not see a half-changed
    // selection.
    QList<BankCard> banks = bankList.value();
    if (index < 0 || index >= banks.size()) {
        return;
    }
    // Exactly one bank stays marked: index 2 of four gives false, false, true, false.
    for (qsizetype at = 0; at < banks.size(); ++at) {
        banks[at].selected = at == index;
    }
    // Copied before banks is moved away on the next line.
    const BankCard picked = banks.at(index);
    bankList.setValue(std::move(banks));
    selectedBank.setValue(picked);
    // Only the name goes into the form's input; addPaymentMethod takes the bank code from
    // selectedBank.
    bankNameInput.setValue(picked.bankName);
}

// ---- The form ----

bool PaymentManagementController::validateAddPayment()
{
    // Any character fills a field, a space too.
    const auto filled = [](const framework::Rx<QString>& field) { return !field.value().isEmpty(); };
    // Stays true for a type without a case below, so such a form passes unchecked.
    bool complete = true;
    switch (selectedType.value()) {
    case 1:
        complete = filled(nameInput) && filled(numberInput) && filled(bankNameInput) && filled(bankBranchInput);
        break;
    case 2:
    // These two types need the same two inputs and no picture.
    case 3:
        complete = filled(accountNameInput) && filled(numberInput);
        break;
    case kPictureType:
        complete = filled(accountNameInput) && filled(numberInput);
        // The picture is asked for only once both texts are filled. The direct return keeps the
        // general toast from following this one.
        if (complete && imageUrl.value().isEmpty()) {
            managementToast("please upload the payment code image");
            return false;
        }
        break;
    default:
        break;
    }
    if (!complete) {
        managementToast("please check all field and try again");
    }
    return complete;
}

// None for a new method, and also for an edited one whose record carries no id.
std::optional<qint64> PaymentManagementController::formId() const
{
    return isEdit.value() ? editedMethod.value().id : std::nullopt;
}

QCoro::Task<> PaymentManagementController::addPaymentMethod(int paymentType, std::optional<qint64> id)
{
    // Removes the message of an earlier attempt before anything is checked.
    nameError.setValue(QString());
    if (!validateAddPayment()) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    Apis::PaymentMethodForm form;
    form.userId = preferredUserId();
    form.paymentType = paymentType;
    // The person's name sits in a different input for type 1 than for the others, and fillParams
    // makes the same split.
    form.realName = selectedType.value() == 1 ? nameInput.value() : accountNameInput.value();
    form.bankName = bankNameInput.value();
    // Comes from the bank last picked in the list, not from the typed bank name.
    form.bankCode = selectedBank.value().bankCode;
    form.bankAddress = bankBranchInput.value();
    form.payNumber = numberInput.value();
    form.imageUrl = imageUrl.value();
    // An id of 42 is sent as "42"; a new method sends an empty text.
    form.id = id ? QString::number(*id) : QString();
    form.goldType = managementGoldType();
    auto adding = plainAnswerUnderLoading(Apis::addPaymentMethod(std::move(form)));
    const auto [reply, failure] = co_await std::move(adding);
    // The inputs belong to this controller, so none is touched once it is gone.
    if (!alive) {
        co_return;
    }
    if (!reply) {
        // No answer, or no answer of HTTP 200: the form keeps what was typed.
        UserNotices::toastTextCenter(failure.isEmpty() ? text("something_went_wrong") : failure);
        co_return;
    }
    // A missing status becomes -1 and so ends in the general toast; it is never taken for the
    // success value 0.
    const qint64 status = reply->status.value_or(-1);
    if (status == kInconsistentNameStatus) {
        // Shown at the name input instead of as a toast; the inputs keep their text, so the name
        // can be corrected and sent again.
        nameError.setValue(text("Inconsistent name re-enter please"));
        co_return;
    }
    if (status == kNotVerifiedStatus) {
        managementToast("User account not verified");
        co_return;
    }
    if (status != 0) {
        managementToast("something_went_wrong");
        co_return;
    }
    storedMethod();
}

// Chooses where to go after a stored method. A return pane other than 0 is opened and the list
// behind it reloaded: the sell controller's for kSellReturnPane, otherwise the desktop wallet's.
// With 0 the desktop goes to pane 1. Controllers that are not registered are passed over, and this
// controller's own list is reloaded in every case.
void PaymentManagementController::storedMethod()
{
    clearControllers();
    auto& registry = framework::Registry::instance();
    auto* desktop = registry.tryFind<PcWalletController>();
    const int back = returnPane.value();
    if (back != 0) {
        if (desktop) {
            desktop->paneIndex.setValue(back);
        }
        if (back == kSellReturnPane) {
            if (auto* sell = registry.tryFind<SellCoinsController>()) {
                framework::startTask(sell->fetchPaymentMethods(), QStringLiteral("sell payment methods"));
            }
        } else if (desktop) {
            // Type 1 is passed on as it is; for the others the desktop wallet's own current type
            // is used.
            const int type = selectedType.value() == 1 ? 1 : desktop->paymentMethodType.value();
            framework::startTask(desktop->fetchPaymentMethods(type), QStringLiteral("desktop payment methods"));
        }
    } else if (desktop) {
        desktop->paneIndex.setValue(kStoredMethodPane);
    }
    framework::startTask(fetchPaymentMethods(), QStringLiteral("saved payment methods"));
    // Sent right after the reloads are started, so a listener cannot count on the new lists being
    // there.
    emit methodStored();
}

// Leaves returnPane and selectedType alone, because storedMethod still reads both after this call.
void PaymentManagementController::clearControllers()
{
    nameInput.setValue(QString());
    bankNameInput.setValue(QString());
    bankBranchInput.setValue(QString());
    numberInput.setValue(QString());
    accountNameInput.setValue(QString());
    imageUrl.setValue(QString());
    editedMethod.setValue(PaymentListElement{});
}

// selectedType must already be that of the method, since it decides which inputs are filled.
void PaymentManagementController::fillParams(const PaymentListElement& method)
{
    editedMethod.setValue(method);
    isEdit.setValue(true);
    if (selectedType.value() == 1) {
        nameInput.setValue(method.realName.value_or(QString()));
        numberInput.setValue(method.payNumber.value_or(QString()));
        bankNameInput.setValue(method.bankName.value_or(QString()));
        bankBranchInput.setValue(method.bankAddress.value_or(QString()));
        // The inputs now equal the stored record, so each starts as unchanged; the validateEdit
        // methods update these flags as the user types.
        nameUnchanged.setValue(true);
        numberUnchanged.setValue(true);
        bankNameUnchanged.setValue(true);
        bankBranchUnchanged.setValue(true);
        return;
    }
    // Types other than 1 show the stored real name in the account name input and have no bank
    // fields to fill.
    accountNameInput.setValue(method.realName.value_or(QString()));
    numberInput.setValue(method.payNumber.value_or(QString()));
    imageUrl.setValue(method.imageUrl.value_or(QString()));
    nameUnchanged.setValue(true);
    numberUnchanged.setValue(true);
}

// Compares with the record that fillParams kept, so typing the old value back counts as unchanged
// again. A missing name equals an empty input. The three methods below do the same for their
// fields.
void PaymentManagementController::validateEditName(const QString& typed)
{
    nameUnchanged.setValue(typed == editedMethod.value().realName.value_or(QString()));
}

void PaymentManagementController::validateEditNumber(const QString& typed)
{
    numberUnchanged.setValue(typed == editedMethod.value().payNumber.value_or(QString()));
}

void PaymentManagementController::validateEditBankName(const QString& typed)
{
    bankNameUnchanged.setValue(typed == editedMethod.value().bankName.value_or(QString()));
}

void PaymentManagementController::validateEditBankBranch(const QString& typed)
{
    bankBranchUnchanged.setValue(typed == editedMethod.value().bankAddress.value_or(QString()));
}

QCoro::Task<> PaymentManagementController::deleteCard(qint64 id)
{
    const framework::LifeGuard alive = guard();
    // The indicator only marks the start: the reply is not waited for under it.
    closeWalletOverlay(showLoadingBox(QString(), std::nullopt));
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    auto request = repository().deleteCard(preferredUserId(), id);
    auto call = callDataService<ApiResponse>(std::move(request), nullptr, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    // A failed request leaves the list as it is and shows no success toast.
    if (!alive || !reply) {
        co_return;
    }
    managementToast("card_successfully_deleted");
    // The row is not removed by hand: the list is fetched again for the type selected now.
    auto reload = fetchPaymentMethods();
    co_await std::move(reload);
}

QCoro::Task<> PaymentManagementController::pickPaymentCode(QWidget* parent)
{
    const std::optional<QString> picked = PickerUtilities::pickSingleImageFromGallery(parent);
    // A cancelled choice changes nothing, and a picture uploaded earlier stays in the form.
    if (!picked || picked->isEmpty()) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    auto uploading = plainAnswerUnderLoading(Apis::uploadImagesWallet(preferredUserId(), *picked));
    const auto [reply, failure] = co_await std::move(uploading);
    if (!alive) {
        co_return;
    }
    // A missing reply, an unsuccessful one, data that is no object and a record without an address
    // all end as an empty text, so one check below covers them.
    const QString address = reply && reply->isSuccess() && reply->data.is_object()
        ? UpFileData::fromJson(reply->data).fileUrl.value_or(QString())
        : QString();
    if (address.isEmpty()) {
        // The most specific text wins: the request's own failure, then the server's message, then
        // the general one. With no failure and the message "too large", the toast says "too
        // large".
        UserNotices::toastTextCenter(!failure.isEmpty() ? failure
                                     : reply && reply->msg && !reply->msg->isEmpty() ? *reply->msg
                                                                                     : text("something_went_wrong"));
        co_return;
    }
    // This only fills the form: the address reaches the saved method when addPaymentMethod sends
    // it, and validateAddPayment demands it for kPictureType.
    imageUrl.setValue(address);
}

} // namespace app
