#pragma once

#include "app/service/records/contact_records.h"
#include "app/service/records/top_up_members.h"
#include "app/service/records/wallet_account_records.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace app {

// Records a new payment account of a club order's member: a bank card or IBAN account with its bank, or an
// e-wallet account, the WeChat one with its uploaded payment code. Closes its page once the server took it.
class TopUpAddCardController final : public BaseController {
    Q_OBJECT
public:
    explicit TopUpAddCardController(QVariantMap arguments = {});
    TopUpAddCardController(RepositoryImpl& repository, QVariantMap arguments);

    std::optional<FriendList> friendModel;
    std::optional<ClubMemberMessageModel> selectMember;
    std::optional<qint64> clubId;
    qint64 goldType = 0;
    qint64 paymentType = 0;

    framework::Rx<QList<BankCard>> bankList{QList<BankCard>()};
    framework::Rx<BankCard> selectedBank{BankCard{}};
    // Whether a bank was picked from the list (a typed bank name alone names no bank).
    bool bankPicked = false;
    framework::Rx<QString> imageUrl{QString()};
    framework::Rx<bool> canSubmit{false};

    // The bank form.
    TextInput cardNameController{QString()};
    TextInput bankNameController{QString()};
    TextInput cardNumberController{QString()};
    TextInput addressController{QString()};
    TextInput contactController{QString()};
    // The e-wallet form.
    TextInput aliNameController{QString()};
    TextInput aliNumberController{QString()};

    [[nodiscard]] bool isBankForm() const { return goldType == 6 || paymentType == 1; }
    [[nodiscard]] bool asksPaymentCode() const { return !isBankForm() && paymentType == 2; }
    [[nodiscard]] QString titleKey() const;
    [[nodiscard]] QString nameLabelKey() const;
    [[nodiscard]] QString numberLabelKey() const;
    [[nodiscard]] QString noticeKey() const;
    // The signed-in user's wallet holds gold type 6: holder names must be English text.
    [[nodiscard]] static bool walletNeedsEnglishName();
    // What a holder name of gold type 6 keeps of a typed text: A to Z (upper-cased), digits, "-" and spaces.
    [[nodiscard]] static QString filterHolderName(const QString& text);

    QCoro::Task<> fetchBankCards();
    void checkSubmitStatus();
    void selectBankCard(int index);
    // Chooses and uploads the payment-code image; a cancelled choice does nothing.
    QCoro::Task<> pickImage();
    QCoro::Task<> uploadImages(QString path);
    void cancelImage();
    void onSure();
    QCoro::Task<> requestAddCard();
    [[nodiscard]] bool isSending() const { return m_sending; }

protected:
    void onInit() override;

private:
    void listenTextField();

    QVariantMap m_arguments;
    bool m_sending = false;
};

} // namespace app
