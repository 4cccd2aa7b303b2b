#pragma once

#include "framework/controller.h"
#include "framework/rx.h"

namespace app {

// The saved payment methods' form state as far as the buy page prepares it: whether the form edits a saved
// method or adds a new one, and the wallet pane its back action returns to.
class PaymentManagementController final : public framework::Controller {
    Q_OBJECT
public:
    framework::Rx<bool> isEdit{false};
    framework::Rx<int> returnPane{0};

    // A new method, not an edit, returning to the given pane.
    void prepareNewMethod(int backPane)
    {
        isEdit.setValue(false);
        returnPane.setValue(backPane);
    }
};

// The registered controller, registered first when there is none.
PaymentManagementController& paymentManagementController();

} // namespace app
