#include "app/shell/service_wiring.h"

#include "app/account/sign_in_steps.h"
#include "app/core/common_dialog.h"
#include "app/core/im_event_bus.h"
#include "app/core/file_utils.h"
#include "app/service/database/database_tool.h"
#include "app/service/files/network_tool.h"
#include "app/service/http/api_client_provider.h"
#include "app/service/http/base_remote_source.h"
#include "app/service/http/response_cache.h"
#include "app/service/usage_tracking.h"
#include "app/messaging/messaging_events.h"
#include "app/shell/messaging_link.h"
#include "app/shell/startup.h"
#include "framework/navigator.h"
#include "framework/task.h"

namespace app {

void wireServices()
{
    startupServices().initApiClient = [](const QString& baseUrl) { ApiClientProvider::instance().init(baseUrl); };
    // The cache's statements run on the database's own thread, in turn with the others.
    CacheRequestManager::setDefaultConnectionSource([](const std::function<void(SQLite::Database&)>& work) {
        return DataBaseTool::instance().useConnectionAndWait(work);
    });
    // The cache takes the user when the user's database opens and lets go when it closes.
    CacheRequestManager::instance().followDatabase(DataBaseTool::instance());

    ReplyActions actions;
    actions.currentRoute = [] {
        auto* navigator = framework::Navigator::instance();
        return navigator ? navigator->currentName() : QString();
    };
    actions.showStopServiceAlertDialog = [](std::function<void()> onConfirm, QString timeWindow) {
        if (CommonDialog::instance().hasStrategy()) {
            CommonDialog::instance().showStopServiceAlertDialog(std::move(onConfirm), timeWindow);
        }
    };
    // Signing out belongs to the messaging core; until it is there the request is recorded.
    actions.logout = [](std::optional<QString> device) {
        FileUtils::writeToLogFile(QStringLiteral("signed in on another device: ") + device.value_or(QString()));
    };
    setReplyActions(std::move(actions));
    installMessagingHooks();
}

void installMessagingHooks()
{
    MessagingLink& link = MessagingLink::instance();
    link.checkAppVersion = [] {
        framework::startTask(NetworkTool::getAppVersionInfo(), QStringLiteral("version check"));
    };
    link.sendUsageCode = [](const QString& code) { reportUsage(code); };
    // startRealtime, singleLoginMessage, handleNewMessage and requestUserInfo belong to the conversation
    // store and its real-time client, which own the arriving messages; they are installed with it.
    installSignInHooks();
}

void installSignInHooks()
{
    // The sign-in pages reach the real-time client and the stores through the link, looked up at each
    // call; the store steps without a link hook yet are installed with the conversation and contact stores.
    SignInSteps steps;
    steps.startRealtime = [](bool /*isLogin*/) { return MessagingLink::instance().startRealtime(); };
    steps.singleLoginMessage = [] { return MessagingLink::instance().singleLoginMessage(); };
    steps.languageLabelChanged = [] {
        ChangeLanguageEvent event;
        event.changed = true;
        IMEventBus::instance().fire(std::move(event));
    };
    installSignInSteps(std::move(steps));
}

} // namespace app
