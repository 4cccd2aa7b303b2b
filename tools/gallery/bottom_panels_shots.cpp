// The panels under the input bar of a one-to-one conversation: the tools panel in normal and in burn mode,
// with every switch of the user on, and the common-phrases panel with phrases and empty.
#include "app/chat_screen/pc_input_view.h"
#include "app/conversation/chat_input_controller.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/useful_expressions.h"
#include "app/message_views/bottom_panels.h"
#include "app/messaging/message_management_service.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/registry.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <functional>

namespace {

using Capture = std::function<bool(QWidget*, const QString&, int)>;
using Json = nlohmann::ordered_json;

std::vector<app::UsefulExpressionsModel> samplePhrases() {
    const char* texts[] = {"On my way!", "Call me when you are free.", "Thanks, that helps a lot.",
                           "Let us meet at ten tomorrow.", "I will look into it and get back to you."};
    std::vector<app::UsefulExpressionsModel> phrases;
    int id = 1;
    for (const char* text : texts) {
        phrases.push_back(
            app::UsefulExpressionsModel::fromJson(Json{{"id", id++}, {"often_messsage", text}}));
    }
    return phrases;
}

// The input bar of the conversation over the panel the slot makes.
class PanelWindow {
public:
    PanelWindow(const app::MessageBodyPtr& conversation, app::ChatNewController& chat,
                QWidget* (*make)(app::ChatNewController&, QWidget*)) {
        window.resize(560, 0);
        app::fillBackground(&window, QColor(0xFFF5F5F9));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addStretch(1);
        layout->addWidget(new app::ChatPCInputView(conversation, std::nullopt, &window));
        layout->addWidget(make(chat, &window));
        window.resize(560, 300 + app::kBottomPanelHeight);
        app::OverlayHost::install(&window);
    }
    QWidget window;
};

} // namespace

bool captureBottomPanels(const QDir& out, const Capture& capture) {
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag))) {
        app::RepositoryImpl::registerInstance(registry);
    }
    QTemporaryDir folder;
    app::PreferencesStore::instance().load(QDir(folder.path()).filePath(QStringLiteral("prefs.json")));
    app::UserData& user = app::UserData::instance();
    user.setOpenVideo(QStringLiteral("2"));
    user.setOpenWallet(QStringLiteral("2"));
    user.setUserType(2);

    app::MessageBodyPtr grace = app::MessageBody::create(0, QStringLiteral("chdev_10001_10002"));
    grace->nickName = QStringLiteral("Grace Hopper");
    app::MessageManagementService::instance().messageBodyList.push_back(grace);
    // A conversation controller left by an earlier scene would answer for another conversation.
    registry.remove<app::ChatNewController>({}, true);
    auto& chat = registry.put(std::make_unique<app::ChatNewController>());
    chat.openConversation(grace, {{QStringLiteral("uid"), QStringLiteral("grace-uuid")}});
    bool ok = true;
    {
        PanelWindow tools(grace, chat, app::makeToolsPanel);
        ok &= capture(&tools.window, out.filePath(QStringLiteral("bottom_tools_panel.png")), 400);
        chat.isBurning.setValue(true);
        ok &= capture(&tools.window, out.filePath(QStringLiteral("bottom_tools_panel_burning.png")), 300);
        chat.isBurning.setValue(false);
    }
    {
        chat.usefulExpressionsController->setList(samplePhrases());
        PanelWindow phrases(grace, chat, app::makePhrasesPanel);
        ok &= capture(&phrases.window, out.filePath(QStringLiteral("bottom_phrases_panel.png")), 400);
        chat.usefulExpressionsController->setList({});
        ok &= capture(&phrases.window, out.filePath(QStringLiteral("bottom_phrases_panel_empty.png")), 300);
    }
    registry.remove<app::ChatNewController>({}, true);
    registry.remove<app::ChatInputController>({}, true);
    registry.remove<app::ChatUsefulExpressionsController>({}, true);
    app::MessageManagementService::instance().messageBodyList.clear();
    user.setOpenVideo(QString());
    user.setOpenWallet(QString());
    user.setUserType(std::nullopt);
    app::PreferencesStore::instance().unload();
    return ok;
}
