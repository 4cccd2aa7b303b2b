// The desktop chat area and its input bar: the conversations destination with an open conversation, the
// service number's menu, burn mode's toolbar and the emoji popup.
#include "app/messaging/chat_input_controller.h"
#include "app/messaging/chat_new_controller.h"
#include "app/messaging/chat_new_view.h"
#include "app/messaging/chat_side_controllers.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/pc_input_view.h"
#include "app/messaging/pc_main_chat_page.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "app/ui_kit/custom_popup_menu.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/registry.h"

#include <QDir>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace {

using Capture = std::function<bool(QWidget*, const QString&, int)>;
using Json = app::MessageMap;

app::MessageBodyPtr conversationWith(const QString& channel, const QString& name, const QStringList& texts) {
    app::MessageBodyPtr body = app::MessageBody::create(0, channel);
    body->nickName = name;
    qint64 token = (QDateTime::currentMSecsSinceEpoch() - 3600'000) * 10000;
    for (const QString& text : texts) {
        auto message = std::make_shared<app::ChatMessage>(
            token,
            std::make_shared<Json>(
                Json{{"mType", "text"}, {"text", text.toStdString()}, {"uuid", "grace-uuid"}}),
            QString(), name, int(app::SendType::sendSuccess), app::ChatMessage::Options{});
        message->sendType.setValue(app::SendType::sendSuccess);
        body->messages.add(token, message, app::Order::desc);
        token += 600'000'000LL;
    }
    return body;
}

void clearControllers() {
    framework::Registry& registry = framework::Registry::instance();
    registry.remove<app::ChatNewController>({}, true);
    registry.remove<app::ChatInputController>({}, true);
    registry.remove<app::ChatUsefulExpressionsController>({}, true);
    registry.remove<app::PcMainChatController>({}, true);
}

} // namespace

bool captureChatArea(const QDir& out, const Capture& capture) {
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag))) {
        app::RepositoryImpl::registerInstance(registry);
    }
    app::UserData::instance().setOpenVoice(QStringLiteral("2"));
    bool ok = true;
    app::MessageBodyPtr grace =
        conversationWith(QStringLiteral("chdev_10001_10002"), QStringLiteral("Grace Hopper"),
                         {QStringLiteral("Did you see the new loom cards?"),
                          QStringLiteral("Here they are: twelve of them.")});
    app::MessageManagementService::instance().messageBodyList.push_back(grace);

    {
        // The conversations destination with the conversation open and a draft in the box.
        QWidget window;
        window.resize(1066 - 80, 772);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new app::PcMainChatPage(&window);
        layout->addWidget(page);
        app::OverlayHost::install(&window);
        page->controller().listWidth.setValue(300);
        page->controller().updateChat(grace, {{QStringLiteral("uid"), QStringLiteral("grace-uuid")}});
        app::ChatNewController* chat = registry.tryFind<app::ChatNewController>();
        chat->iController().contentController.setValue(QStringLiteral("Sending the last card now"), 25);
        ok &= capture(&window, out.filePath(QStringLiteral("chat_area.png")), 600);

        // Burn mode: the phrases button goes, the emoji and call icons turn red.
        chat->isBurning.setValue(true);
        ok &= capture(&window, out.filePath(QStringLiteral("chat_area_burning.png")), 300);
        chat->isBurning.setValue(false);

        // The emoji popup above its button.
        auto* popup = page->findChild<app::CustomPopupMenu*>(QStringLiteral("emojiPopup"));
        if (popup) {
            QTest::mouseClick(popup, Qt::LeftButton);
        }
        ok &= capture(&window, out.filePath(QStringLiteral("chat_area_emoji.png")), 600);
        app::OverlayHost::current()->dismissAll();

        // The drop hint over the conversation while files are dragged in.
        chat->dragState.setValue(1);
        ok &= capture(&window, out.filePath(QStringLiteral("chat_area_drop.png")), 300);
        chat->dragState.setValue(0);

        // A service number with a menu of three entries: the first and the last show.
        chat->serviceModel =
            Json{{"id", 301},
                 {"menu_list", Json::array({Json{{"menu_name", "Latest news"}, {"menu_code", "n"}},
                                            Json{{"menu_name", "Archive"}, {"menu_code", "a"}},
                                            Json{{"menu_name", "Contact us"}, {"menu_code", "c"}}})}};
        chat->iController().inputType.setValue(1);
        chat->serviceRefreshCounter.setValue(chat->serviceRefreshCounter.value() + 1);
        ok &= capture(&window, out.filePath(QStringLiteral("chat_area_service_menu.png")), 300);
        page->hide();
    }
    clearControllers();
    app::MessageManagementService::instance().messageBodyList.clear();
    app::UserData::instance().setOpenVoice(QString());
    return ok;
}
