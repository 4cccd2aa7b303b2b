#pragma once

#include "app/service/records/wallet_records.h"
#include "app/ui_kit/base_controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace app {

// The saved methods of a reply's data that are in use (status 1), in the server's order; nothing when the
// data is no record of saved methods.
[[nodiscard]] std::optional<PaymentData> paymentMethodsInUse(const records::Json& data);

// The user's saved payment methods: the payment types the server offers, the methods in use of the selected
// type, the bank list, and the one form that adds a method or edits a stored one (bank cards: holder, bank,
// branch and number; the other types: name, number and, for type 4, a payment-code picture).
//
// Pages that lead to the desktop wallet's method list prepare the form first (prepareNewMethod with the
// pane to come back to); after a stored method the desktop wallet shows that pane, and pane 10 (the sell
// page) reloads the sell page's methods.
class PaymentManagementController final : public BaseController {
    Q_OBJECT
public:
    PaymentManagementController();
    explicit PaymentManagementController(RepositoryImpl& repository);

    // The sell and buy pages' pane, to which a stored method returns.
    static constexpr int kSellReturnPane = 10;
    // The type whose form has a payment-code picture.
    static constexpr int kPictureType = 4;

    framework::Rx<int> selectedType{1};
    // Raised on every type selection, so that the type row redraws.
    framework::Rx<int> selectionCounter{1};
    framework::Rx<DataPayment> paymentTypes{DataPayment{}};
    framework::Rx<PaymentData> paymentMethods{PaymentData{}};
    // The list being filtered; after a load it holds what paymentMethods holds.
    framework::Rx<PaymentData> workingMethods{PaymentData{}};
    // The picker marks the picked entry (BankCard::selected).
    framework::Rx<QList<BankCard>> bankList{QList<BankCard>()};
    framework::Rx<BankCard> selectedBank{BankCard{}};

    // The bank-card form (type 1): holder, bank name, branch; the account number serves every type.
    framework::Rx<QString> nameInput{QString()};
    framework::Rx<QString> bankNameInput{QString()};
    framework::Rx<QString> bankBranchInput{QString()};
    framework::Rx<QString> numberInput{QString()};
    // The account holder of the other types.
    framework::Rx<QString> accountNameInput{QString()};
    // The uploaded payment-code picture of a type-4 method.
    framework::Rx<QString> imageUrl{QString()};

    framework::Rx<bool> isEdit{false};
    // The stored method loaded into the form; no id while a new one is entered.
    framework::Rx<PaymentListElement> editedMethod{PaymentListElement{}};
    // Whether holder, number, bank name and branch still equal the stored method's.
    framework::Rx<bool> nameUnchanged{true};
    framework::Rx<bool> numberUnchanged{true};
    framework::Rx<bool> bankNameUnchanged{true};
    framework::Rx<bool> bankBranchUnchanged{true};
    // The desktop wallet pane to show after leaving; 0 for none.
    framework::Rx<int> returnPane{0};
    // The server's complaint about the holder name, shown under the holder field.
    framework::Rx<QString> nameError{QString()};

    // A new method, not an edit, coming back to backPane (kSellReturnPane from the sell and buy pages).
    void prepareNewMethod(int backPane);

    // Payment types, methods and banks, side by side.
    void loadAll();
    // The page shows: the lists loaded when the controller was made serve its first showing, later ones
    // load them again (the controller outlives the page).
    void pageOpened();
    QCoro::Task<> getPayments();
    QCoro::Task<> fetchPaymentMethods();
    QCoro::Task<> fetchBankCards();
    // The type row's tap: the counter raised, the type selected and its methods loaded.
    void selectType(int paymentType);
    // The bank picker's pick: bank index marked (every other one not), made the selected bank and its name
    // put into the bank-name field.
    void selectBankCard(int index);

    // False after the toast that names what is missing.
    bool validateAddPayment();
    // Sends the form as a method of paymentType (an edit of id when given). The stored method clears the
    // form, moves the desktop wallet to the return pane (pane 1 without one) and reloads the lists.
    QCoro::Task<> addPaymentMethod(int paymentType, std::optional<qint64> id = std::nullopt);
    // The id to send with the form: the stored method's while editing.
    [[nodiscard]] std::optional<qint64> formId() const;
    void clearControllers();
    // Loads a stored method into the form for editing.
    void fillParams(const PaymentListElement& method);
    void validateEditName(const QString& typed);
    void validateEditNumber(const QString& typed);
    void validateEditBankName(const QString& typed);
    void validateEditBankBranch(const QString& typed);
    // Sends the deletion; the loading indicator closes at once. Success: "card_successfully_deleted" and the
    // methods again; a failure shows its message.
    QCoro::Task<> deleteCard(qint64 id);
    // Picks the payment-code picture and uploads it; its address becomes imageUrl.
    QCoro::Task<> pickPaymentCode(QWidget* parent = nullptr);

    [[nodiscard]] bool editsStoredMethod() const { return editedMethod.value().id.has_value(); }
    [[nodiscard]] bool allUnchanged() const
    {
        return nameUnchanged.value() && bankNameUnchanged.value() && bankBranchUnchanged.value()
            && numberUnchanged.value();
    }

signals:
    // A method was stored (after the form was cleared): a form shown as a page of its own closes.
    void methodStored();

protected:
    void onInit() override;

private:
    void takePaymentTypes(const records::Json& data);
    void takePaymentMethods(const records::Json& data);
    void storedMethod();

    int m_pagesOpened = 0;
};

// The registered controller, registered first when there is none.
PaymentManagementController& paymentManagementController();

} // namespace app
