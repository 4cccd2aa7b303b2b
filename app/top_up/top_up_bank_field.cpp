#include "app/top_up/top_up_bank_field.h"

#include "app/top_up/top_up_add_card_controller.h"
#include "app/ui_kit/ui_text.h"
#include "framework/translations.h"

#include <QLabel>

namespace app {

QWidget* topUpBankField(TopUpAddCardController& controller, QWidget* parent)
{
    auto* field = makePlainLabel(framework::translate(QStringLiteral("select_the_bank_card")), parent);
    field->setObjectName(QStringLiteral("bankPicker"));
    controller.selectedBank.listen(field, [field](const BankCard& bank) { field->setText(bank.bankName); });
    return field;
}

} // namespace app
