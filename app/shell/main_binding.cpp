/*
 * Fills the registry with the signed-in user's controllers and connects the UI kit's destination
 * switch and reader to MainController's selectedIndex. Through these two hooks other code can
 * change or read the main page without knowing the controller. Loading this code also registers
 * two panes of the settings frame.
 */
#include "app/shell/main_binding.h"

#include "app/account/change_pwd_controller.h"
#include "app/contacts/contacts_new_controller.h"
#include "app/contacts/contacts_search_controller.h"
#include "app/contacts/pc_main_contact_controller.h"
#include "app/messaging/init_app_execute_controller.h"
#include "app/messaging/message_controller.h"
#include "app/settings/pc_settings_view.h"
#include "app/settings/profile_controllers.h"
#include "app/settings/settings_controllers.h"
#include "app/settings/switch_line_controller.h"
#include "app/shell/main_controller.h"
#include "app/ui_kit/main_destination.h"
#include "app/wallet/pc_wallet_view.h"
#include "app/wallet/wallet_controller.h"
#include "framework/registry.h"

#include <memory>

namespace app {

namespace {
// Registers only a factory, so T is not constructed by this call.
template <typename T> void lazy(framework::Registry& registry)
{
    registry.lazyPut<T>([] { return std::make_unique<T>(); });
}
// Constructs T at once, so the order of the eager calls below is also the order of construction.
template <typename T> void eager(framework::Registry& registry)
{
    registry.put<T>(std::make_unique<T>());
}

// The settings frame's wallet and information panes are the wallet's own.
const bool kWalletPanesInstalled = [] {
    // Runs during static initialisation, not from dependencies(); the constant exists only to give
    // these calls a place to run.
    PCSettingsView::registerPane(SettingsPane::wallet, [] { return new PCWalletView; });
    PCSettingsView::registerPane(SettingsPane::information, [] { return new PcInformationView; });
    return true;
}();
} // namespace

void MainBinding::dependencies()
{
    framework::Registry& registry = framework::Registry::instance();
    lazy<MainController>(registry);
    eager<MessageController>(registry);
    eager<ContactsNewController>(registry);
    eager<MeController>(registry);
    lazy<ContactsSearchController>(registry);
    eager<PcMainContactController>(registry);
    eager<WalletController>(registry);
    eager<InitAppExecuteController>(registry);
    lazy<PersonalInforController>(registry);
    lazy<ChangePwdController>(registry);
    lazy<LanguageController>(registry);
    lazy<SwitchLineController>(registry);
    lazy<FeedbackController>(registry);
    installMainDestinationSwitch([](MainDestination destination) {
        // The registry is asked at each switch, so no controller pointer is kept. If none is
        // found, one is created so that the chosen destination is not lost.
        framework::Registry& current = framework::Registry::instance();
        MainController* main = current.tryFind<MainController>();
        if (!main) {
            main = &current.put<MainController>(std::make_unique<MainController>());
        }
        main->selectedIndex.setValue(static_cast<int>(destination));
    });
    // Reading creates nothing: without a controller the answer is the destination with value 0.
    installMainDestinationReader([] {
        auto* main = framework::Registry::instance().tryFind<MainController>();
        return static_cast<MainDestination>(main ? main->selectedIndex.value() : 0);
    });
}

} // namespace app
