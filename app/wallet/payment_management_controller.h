#pragma once

#include "app/service/records/wallet_records.h"
#include "framework/controller.h"
#include "framework/rx.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace app {

// What the payment-method form asks to be saved: a method of one payment type, new or an edit of a saved id.
struct PaymentMethodSave {
    int paymentType = 0;
    std::optional<qint64> editedId;
    QString name;
    QString bankName;
    QString bankBranch;
    QString number;
    friend bool operator==(const PaymentMethodSave&, const PaymentMethodSave&) = default;
};

// The saved payment methods' form state: its four inputs, the method being edited, whether the form edits
// a saved method or adds a new one, the wallet pane its back action returns to, and per input whether it
// still holds the edited method's value.
class PaymentManagementController final : public framework::Controller {
    Q_OBJECT
public:
    framework::Rx<bool> isEdit{false};
    framework::Rx<int> returnPane{0};
    framework::Rx<QString> nameInput{QString()};
    framework::Rx<QString> bankNameInput{QString()};
    framework::Rx<QString> bankBranchInput{QString()};
    framework::Rx<QString> numberInput{QString()};
    // The saved method under edit; no id while a new one is entered.
    framework::Rx<PaymentListElement> editedMethod{PaymentListElement{}};
    framework::Rx<bool> nameUnchanged{false};
    framework::Rx<bool> bankNameUnchanged{false};
    framework::Rx<bool> bankBranchUnchanged{false};
    framework::Rx<bool> numberUnchanged{false};

    // Saving goes through here; until the saving itself is built the request is only kept.
    std::function<void(const PaymentMethodSave&)> saver;
    QList<PaymentMethodSave> recordedSaves;

    // A new method, not an edit, returning to the given pane.
    void prepareNewMethod(int backPane)
    {
        isEdit.setValue(false);
        returnPane.setValue(backPane);
        editedMethod.setValue(PaymentListElement{});
    }

    [[nodiscard]] bool editsStoredMethod() const { return editedMethod.value().id.has_value(); }
    [[nodiscard]] bool allUnchanged() const
    {
        return nameUnchanged.value() && bankNameUnchanged.value() && bankBranchUnchanged.value()
            && numberUnchanged.value();
    }

    void validateEditName(const QString& typed) { nameUnchanged.setValue(typed == editedMethod.value().realName.value_or(QString())); }
    void validateEditBankName(const QString& typed)
    {
        bankNameUnchanged.setValue(typed == editedMethod.value().bankName.value_or(QString()));
    }
    void validateEditBankBranch(const QString& typed)
    {
        bankBranchUnchanged.setValue(typed == editedMethod.value().bankAddress.value_or(QString()));
    }
    void validateEditNumber(const QString& typed)
    {
        numberUnchanged.setValue(typed == editedMethod.value().payNumber.value_or(QString()));
    }

    // Asks for a method of paymentType to be saved: an edit of the edited method's id in edit mode, else new.
    void addPaymentMethod(int paymentType)
    {
        PaymentMethodSave save{paymentType, std::nullopt, nameInput.value(), bankNameInput.value(),
                               bankBranchInput.value(), numberInput.value()};
        if (isEdit.value()) {
            save.editedId = editedMethod.value().id;
        }
        if (saver) {
            saver(save);
        } else {
            recordedSaves.append(save);
        }
    }
};

// The registered controller, registered first when there is none.
PaymentManagementController& paymentManagementController();

} // namespace app
