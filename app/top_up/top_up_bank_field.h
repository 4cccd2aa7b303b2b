#pragma once

class QWidget;

namespace app {

class TopUpAddCardController;

// The bank field of the add-account page's bank form, kept in step with the controller's banks: a pick goes
// to selectBankCard, every change of the list is shown.
[[nodiscard]] QWidget* topUpBankField(TopUpAddCardController& controller, QWidget* parent);

} // namespace app
