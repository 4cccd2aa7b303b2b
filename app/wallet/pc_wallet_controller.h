#pragma once

#include "framework/controller.h"
#include "framework/rx.h"

namespace app {

// The desktop wallet's pane state: which pane of the wallet area shows (0 is the wallet's first pane).
// The desktop title bars of the wallet panes go back to the first pane through it.
class PcWalletController final : public framework::Controller {
    Q_OBJECT
public:
    framework::Rx<int> paneIndex{0};
};

} // namespace app
