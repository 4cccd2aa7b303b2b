/*
 * Runs the form that adds a payment account for a club member, from the page arguments to the
 * request that stores it. onInit reads the arguments, which settle whether the bank or the
 * e-wallet form applies, and then listens to that form's inputs. Edits, bank picks and picture
 * changes all end in checkSubmitStatus, which sets canSubmit. onSure checks the input and starts
 * requestAddCard, which copies the fields into one card, sends it and leaves the page when the
 * call returns normally. The coroutines that call the server take a LifeGuard before they wait and
 * touch the controller's fields afterwards only while it holds.
 */
#include "app/top_up/top_up_add_card_controller.h"

#include "app/core/file_utils.h"
#include "app/core/text_utils.h"
#include "app/service/files/up_file_data.h"
#include "app/service/http/apis.h"
#include "app/service/http/app_exception.h"
#include "app/service/http/repository_impl.h"
#include "app/service/local_files.h"
#include "app/top_up/top_up_input_cost_controller.h"
#include "app/top_up/top_up_routes.h"
#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/toasts.h"
#include "app/wallet/wallet_controller.h"
#include "framework/task.h"
#include "framework/translations.h"


namespace app {

namespace {
void addCardLog(const QString& line)
{
    FileUtils::writeToLogFile(QStringLiteral("club account add: ") + line);
}

} // namespace

TopUpAddCardController::TopUpAddCardController(QVariantMap arguments)
    : m_arguments(std::move(arguments))
{
    setClosesLoadingFirst(true);
}

// The given repository serves the bank list and the add request; the picture upload goes through
// Apis and does not use it.
TopUpAddCardController::TopUpAddCardController(RepositoryImpl& repository, QVariantMap arguments)
    : BaseController(repository)
    , m_arguments(std::move(arguments))
{
    setClosesLoadingFirst(true);
}

void TopUpAddCardController::onInit()
{
    friendModel = topUpFriendArgument(m_arguments, QStringLiteral("friendModel"));
    selectMember = topUpMemberArgument(m_arguments, QStringLiteral("selectMember"));
    clubId = topUpIntegerArgument(m_arguments, QStringLiteral("clubId"));
    goldType = topUpIntegerArgument(m_arguments, QStringLiteral("goldType")).value_or(0);
    paymentType = topUpIntegerArgument(m_arguments, QStringLiteral("payment_type")).value_or(0);
    framework::startTask(fetchBankCards(), QStringLiteral("club account banks"));
    // Must follow the reads of goldType and paymentType: isBankForm() uses them to choose which
    // inputs are listened to.
    listenTextField();
    BaseController::onInit();
}

QString TopUpAddCardController::titleKey() const
{
    // The bank form wins over the payment type: gold type 6 with payment_type 2 still gives
    // "add_bank_card".
    if (isBankForm()) {
        return QStringLiteral("add_bank_card");
    }
    return paymentType == 2 ? QStringLiteral("add_weechat") : QStringLiteral("add_alipay");
}

QString TopUpAddCardController::nameLabelKey() const
{
    return paymentType == 3 ? QStringLiteral("card_name_ali_pay") : QStringLiteral("card_name_weechat");
}

QString TopUpAddCardController::numberLabelKey() const
{
    return paymentType == 3 ? QStringLiteral("card_number_ali_pay") : QStringLiteral("card_number_weechat");
}

QString TopUpAddCardController::noticeKey() const
{
    if (paymentType == 3) {
        return QStringLiteral("Please fill in the same Alipay information");
    }
    return paymentType == 2 ? QStringLiteral("Please fill in the same Weechat information")
                            : QStringLiteral("Please fill in the same BankCard information");
}

bool TopUpAddCardController::walletNeedsEnglishName()
{
    // Asks about the signed-in wallet, not about this account's goldType. The two can differ:
    // onSure uses this one, the typing filter uses goldType.
    return topUpGoldType() == 6;
}

// Drops what it does not keep, without a replacement: "José-2" becomes "JOS-2". Running it on its
// own result changes nothing, and the name listener relies on that to stop after one rewrite.
QString TopUpAddCardController::filterHolderName(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z')) {
            kept.append(QChar(u - 'a' + 'A'));
        } else if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == ' ') {
            kept.append(c);
        }
    }
    return kept;
}

void TopUpAddCardController::listenTextField()
{
    const auto recheck = [this](const QString&) { checkSubmitStatus(); };
    if (isBankForm()) {
        cardNameController.listen(this, [this](const QString& typed) {
            if (goldType == 6) {
                const QString kept = filterHolderName(typed);
                if (kept != typed) {
                    // Writing the kept text tells the watchers again, and that run checks the button.
                    cardNameController.setValue(kept);
                    return;
                }
            }
            checkSubmitStatus();
        });
        // Address and contact are watched as well, though checkSubmitStatus does not read them:
        // both may stay empty.
        for (TextInput* input : {&bankNameController, &cardNumberController, &addressController, &contactController}) {
            input->listen(this, recheck);
        }
    } else {
        aliNameController.listen(this, recheck);
        aliNumberController.listen(this, recheck);
    }
}

// Works out canSubmit afresh from the current values, so it can be called after any change and in
// any order.
void TopUpAddCardController::checkSubmitStatus()
{
    bool filled = false;
    if (isBankForm()) {
        // A typed bank name alone sends no bank: the account could not be paid into.
        filled = !cardNameController.value().isEmpty() && !bankNameController.value().isEmpty() &&
                 !cardNumberController.value().isEmpty() && bankPicked;
    } else {
        filled = !aliNameController.value().isEmpty() && !aliNumberController.value().isEmpty() &&
                 (!asksPaymentCode() || !imageUrl.value().isEmpty());
    }
    canSubmit.setValue(filled);
}

QCoro::Task<> TopUpAddCardController::fetchBankCards()
{
    const framework::LifeGuard alive = guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    auto call = callDataService<ApiResponse>(repository().fetchBankCards(preferredUserId()), nullptr, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    // Closed before the checks below, so the box also goes away when no reply came or the
    // controller is gone.
    closeWalletOverlay(box);
    if (!alive || !reply) {
        co_return;
    }
    // Entries are gathered in a local list: if one fails to read, the catch leaves bankList as it
    // was instead of half filled. A reply without a "list" publishes an empty list.
    QList<BankCard> read;
    try {
        if (const records::Json* list = reply->data.is_object() ? records::listAt(reply->data, "list") : nullptr) {
            for (const records::Json& entry : *list) {
                read.append(BankCard::fromJson(entry));
            }
        }
    } catch (const std::exception& error) {
        addCardLog(QStringLiteral("the bank list does not read: %1").arg(QString::fromUtf8(error.what())));
        co_return;
    }
    bankList.setValue(read);
}

// The index is a position in bankList. With three banks, index 1 gives the selected flags false,
// true, false; an index outside the list changes nothing.
void TopUpAddCardController::selectBankCard(int index)
{
    QList<BankCard> banks = bankList.value();
    if (index < 0 || index >= banks.size()) {
        return;
    }
    for (int i = 0; i < banks.size(); ++i) {
        banks[i].selected = i == index;
    }
    selectedBank.setValue(banks.at(index));
    // Set before the name is written below, because the name's listener runs checkSubmitStatus,
    // which must already see the pick.
    bankPicked = true;
    bankList.update([&banks](QList<BankCard>& held) { held = banks; });
    // The name goes into the input, whose change checks the button; the same name checks it here.
    if (bankNameController.value() == banks.at(index).bankName) {
        checkSubmitStatus();
    }
    bankNameController.setValue(banks.at(index).bankName);
}

QCoro::Task<> TopUpAddCardController::pickImage()
{
    const std::optional<QString> path = PickerUtilities::pickSingleImageFromGallery();
    if (!path || path->isEmpty()) {
        co_return;
    }
    co_await uploadImages(*path);
}

QCoro::Task<> TopUpAddCardController::uploadImages(QString path)
{
    const framework::LifeGuard alive = guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    // Stays empty after an exception, an unsuccessful reply or a missing URL; each of these ends
    // at the check below with the old picture kept.
    std::optional<QString> uploaded;
    try {
        auto request = Apis::uploadImagesWallet(preferredUserId(), path);
        const ApiResponse reply = co_await std::move(request);
        if (reply.isSuccess() && reply.data.is_object()) {
            const UpFileData file = UpFileData::fromJson(reply.data);
            if (file.fileUrl && !file.fileUrl->isEmpty()) {
                uploaded = file.fileUrl;
            }
        }
    } catch (const std::exception& error) {
        // The previous picture stays; the user may pick again.
        addCardLog(QStringLiteral("the payment code did not upload: %1").arg(QString::fromUtf8(error.what())));
    }
    closeWalletOverlay(box);
    if (!alive || !uploaded) {
        co_return;
    }
    imageUrl.setValue(*uploaded);
    // listenTextField does not watch imageUrl, so the button has to be checked by hand here and in
    // cancelImage.
    checkSubmitStatus();
}

void TopUpAddCardController::cancelImage()
{
    imageUrl.setValue(QString());
    checkSubmitStatus();
}

void TopUpAddCardController::onSure()
{
    // Comes before the canSubmit check, so a wrong name is explained even while other fields are
    // still empty.
    if (isBankForm() && walletNeedsEnglishName() && !isEnglishText(cardNameController.value())) {
        showToastTextCenter(framework::translate(QStringLiteral("Account name support only English characters")));
        return;
    }
    if (!canSubmit.value()) {
        return;
    }
    if (!friendModel || !selectMember || !clubId) {
        showToastTextCenter(framework::translate(QStringLiteral("request_param_error")));
        return;
    }
    framework::startTask(requestAddCard(), QStringLiteral("club account add"));
}

QCoro::Task<> TopUpAddCardController::requestAddCard()
{
    // A second call during a running request ends here. Nothing waits between this test and
    // setting m_sending, so two calls on the same thread cannot both get through.
    if (m_sending) {
        co_return;
    }
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    if (!friendModel || !friendModel->userId || !selectMember || selectMember->userId.isEmpty() ||
        selectMember->nickName.isEmpty()) {
        closeWalletOverlay(box);
        co_return;
    }
    // An id of " 1024 " is sent as 1024; one that is not a whole number, or does not fit 64 bits,
    // is sent as 0.
    bool numeric = false;
    const qint64 memberId = selectMember->userId.trimmed().toLongLong(&numeric);
    RepositoryImpl::CounterpartyCard card;
    card.friendUserId = *friendModel->userId;
    card.userRandomId = numeric ? memberId : 0;
    card.userName = selectMember->nickName;
    card.clubRandomId = clubId.value_or(0);
    card.paymentType = paymentType;
    card.goldType = goldType;
    if (isBankForm()) {
        card.realName = cardNameController.value();
        card.bankNumber = cardNumberController.value();
        card.bankAddress = addressController.value();
        // Name and code both come from the picked bank, so they stay a pair even if the name input
        // was edited after the pick.
        card.bankName = selectedBank.value().bankName;
        card.bankCode = selectedBank.value().bankCode;
        card.contactInfo = contactController.value();
    } else {
        card.realName = aliNameController.value();
        card.bankNumber = aliNumberController.value();
        if (asksPaymentCode() && !imageUrl.value().isEmpty()) {
            card.imageUrl = imageUrl.value();
        }
    }
    const framework::LifeGuard alive = guard();
    m_sending = true;
    try {
        auto request = repository().requestAddBankCard(std::move(card));
        (void)co_await std::move(request);
        closeWalletOverlay(box);
        // With the controller gone, m_sending no longer exists, and navigateBack could leave a
        // different page than this one.
        if (!alive) {
            co_return;
        }
        m_sending = false;
    } catch (const AppException& error) {
        closeWalletOverlay(box);
        if (alive) {
            m_sending = false;
            // An AppException's message is shown to the user, while other standard exceptions only
            // reach the log. Both leave the page open with m_sending cleared, so another try is
            // possible.
            showToastTextCenter(error.message());
        }
        co_return;
    } catch (const std::exception& error) {
        closeWalletOverlay(box);
        if (alive) {
            m_sending = false;
            addCardLog(QStringLiteral("the answer does not read: %1").arg(QString::fromUtf8(error.what())));
        }
        co_return;
    }
    navigateBack();
}

} // namespace app
