#include "app/shell/development_opener.h"

#include "app/conversation/chat_message_actions.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_side_controllers.h"
#include "app/core/console_log.h"
#include "app/messaging/message_management_service.h"
#include "app/service/json_readers.h"
#include "app/settings/pc_settings_view.h"
#include "app/shell/call_window_wiring.h"
#include "app/shell/sub_window.h"
#include "app/settings/settings_controllers.h"
#include "app/ui_kit/main_destination.h"
#include "app/ui_kit/open_arguments.h"
#include "app/wallet/pc_wallet_controller.h"
#include "app/wallet/pc_wallet_view.h"
#include "app/web/web_view_util.h"
#include "framework/navigator.h"
#include "framework/registry.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>
#include <optional>

namespace app {

namespace {
// The settings home makes its frame show no pane once it is ready; the pane is chosen after that.
constexpr int kPaneChoiceDelayMs = 500;

struct FramePane {
    bool wallet = false;
    int pane = -1;
};

// "settings:N" (a pane of the settings frame) or "wallet:N" (a pane of the wallet frame); none for any other
// text, a number that is not one, or a pane the frame does not have.
std::optional<FramePane> framePaneOf(const QString& target)
{
    const QString settings = QStringLiteral("settings:");
    const QString wallet = QStringLiteral("wallet:");
    const bool isWallet = target.startsWith(wallet);
    if (!isWallet && !target.startsWith(settings)) {
        return std::nullopt;
    }
    bool number = false;
    const int pane = target.mid((isWallet ? wallet : settings).size()).toInt(&number);
    const bool inFrame = isWallet ? isWalletPane(pane) : isSettingsPane(pane);
    if (!number || !inFrame) {
        return std::nullopt;
    }
    return FramePane{isWallet, pane};
}

bool isFramePaneTarget(const QString& target)
{
    return target.startsWith(QLatin1String("settings:")) || target.startsWith(QLatin1String("wallet:"));
}

// "transfer:<channel>": the conversation of the channel opened in the chat area, then its transfer page, as
// the conversation's money cell opens it (the argument "type" 2 asks the partner to pay). The conversation
// is waited for until the store has read it, for at most a minute.
void openConversationTransfer(const QString& channel, const QString& argument)
{
    const auto object = nlohmann::ordered_json::parse(argument.toStdString(), nullptr, false);
    const int type = static_cast<int>(jsonIntegerAt(object, "type").value_or(1));
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(100);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, channel, type, tries] {
        MessageBodyPtr conversation = MessageManagementService::instance().conversationOf(channel);
        if (!conversation) {
            if (++*tries > 600) {
                LogUtil::e(QStringLiteral("--open: no conversation ") + channel);
                poll->deleteLater();
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        framework::Registry& registry = framework::Registry::instance();
        PcMainChatController* area = registry.tryFind<PcMainChatController>();
        if (!area) {
            area = &registry.put(std::make_unique<PcMainChatController>());
        }
        area->updateChat(conversation, {});
        if (ChatNewController* chat = registry.tryFind<ChatNewController>()) {
            LogUtil::d(QStringLiteral("--open: the transfer page of ") + channel);
            if (type == 2) {
                ChatMessageActions::jumpToReceive(*chat);
            } else {
                ChatMessageActions::jumpToTransfer(*chat);
            }
        }
    });
    poll->start();
}

void openFramePane(const FramePane& target)
{
    selectMainDestination(MainDestination::settings);
    QTimer::singleShot(kPaneChoiceDelayMs, QCoreApplication::instance(), [target] {
        framework::Registry& registry = framework::Registry::instance();
        MeController* me = registry.tryFind<MeController>();
        if (!me) {
            LogUtil::e(QStringLiteral("--open: the settings frame is not there"));
            return;
        }
        if (target.wallet) {
            findOrCreatePcWalletController().paneIndex.setValue(target.pane);
            me->settingsPageIndex.setValue(static_cast<int>(SettingsPane::wallet));
            return;
        }
        me->settingsPageIndex.setValue(target.pane);
    });
}
} // namespace

void openRouteOnStartPage(const QString& route, const QString& argument)
{
    if (route.isEmpty() || !ConsoleLog::isDevelopmentBuild()) {
        return;
    }
    // Looks for the start page on the event loop's turns until it shows, for at most a minute.
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(100);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, route, argument, tries] {
        framework::Navigator* navigator = framework::Navigator::instance();
        const QString current = navigator ? navigator->currentName() : QString();
        const bool onStartPage = current == QLatin1String("/scanlogin") || current == QLatin1String("/pcmain");
        if (!onStartPage) {
            if (++*tries > 600) {
                poll->deleteLater();
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        // "window:<type>": a secondary window of that type over the main page.
        if (route.startsWith(QLatin1String("window:"))) {
            const QString type = route.mid(7);
            LogUtil::d(QStringLiteral("--open: ") + route);
            openDevelopmentWindow(SubWindow::pageKind(type), argument);
            return;
        }
        // "web:<path>": the web-service page at that path in a web-view window over the main page.
        if (route.startsWith(QLatin1String("web:"))) {
            LogUtil::d(QStringLiteral("--open: web page"));
            WebViewUtil& web = WebViewUtil::instance();
            web.openWebView(QStringLiteral("https://") + web.webServiceHost() + route.mid(4));
            return;
        }
        if (route.startsWith(QLatin1String("transfer:"))) {
            openConversationTransfer(route.mid(9), argument);
            return;
        }
        if (isFramePaneTarget(route)) {
            const std::optional<FramePane> target = framePaneOf(route);
            if (!target || current != QLatin1String("/pcmain")) {
                LogUtil::e(QStringLiteral("--open: no such pane: ") + route);
                return;
            }
            LogUtil::d(QStringLiteral("--open: ") + route);
            openFramePane(*target);
            return;
        }
        if (!navigator->findPage(route)) {
            LogUtil::e(QStringLiteral("--open: no such route: ") + route);
            return;
        }
        LogUtil::d(QStringLiteral("--open: ") + route);
        // The QR login gives way to the route; the signed-in main page stays beneath it, since its start loads
        // the user's conversations and contacts.
        if (argument.isEmpty() && current == QLatin1String("/scanlogin")) {
            navigator->replace(route);
            return;
        }
        const OpenArguments opened = openArgumentsOf(route, argument);
        navigator->tryOpen(route, opened.arguments, opened.parameters);
    });
    poll->start();
}

} // namespace app
