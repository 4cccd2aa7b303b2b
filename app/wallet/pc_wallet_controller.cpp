#include "app/wallet/pc_wallet_controller.h"

#include "app/ui_kit/newer_app_bars.h"
#include "framework/registry.h"

namespace app {

namespace {
// The desktop wallet bar's default back shows the registered wallet's first pane.
const bool kInstalled = [] {
    setWalletPaneReset([] {
        if (auto* wallet = framework::Registry::instance().tryFind<PcWalletController>()) {
            wallet->paneIndex.setValue(0);
        }
    });
    return true;
}();
} // namespace

} // namespace app
