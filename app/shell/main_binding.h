#pragma once

#include "framework/navigator.h"

namespace app {

// The binding of the main-page routes: the long-lived controllers of a signed-in user, linked to the main
// route being pushed. The conversation list, contacts, profile, contacts pane, wallet and polling executor
// are created and started at once, in that order; the main controller and the settings pages' controllers
// on first use.
class MainBinding final : public framework::Binding {
public:
    void dependencies() override;
};

} // namespace app
