/*
 * Connects a bank picker to the controller both ways: picks go to selectBankCard, and list changes
 * come back to the picker.
 */
#include "app/top_up/top_up_bank_field.h"

#include "app/top_up/top_up_add_card_controller.h"
#include "app/wallet/bank_picker.h"

namespace app {

QWidget* topUpBankField(TopUpAddCardController& controller, QWidget* parent)
{
    QPointer<TopUpAddCardController> self(&controller);
    auto* picker = new BankPicker(defaultBankPickerTexts(), [self](int index) {
        if (self) {
            self->selectBankCard(index);
        }
    }, parent);
    picker->setObjectName(QStringLiteral("bankPicker"));
    // Shows the banks already loaded; a list that arrives later comes through the listener.
    picker->setBanks(controller.bankList.value());
    controller.bankList.listen(picker, [picker](const QList<BankCard>& banks) { picker->setBanks(banks); });
    return picker;
}

} // namespace app
