// Forwarding and search: the desktop forward dialog (recent chats; search results with three ticked
// targets), the one-message confirmation for a picture, the forward page in multi mode, the target search
// page on "all" and the conversation list showing its search results.
#include "app/chat_screen/pc_chat_search_widget.h"
#include "app/chat_screen/pc_main_chat_page.h"
#include "app/chat_screen/pc_transpond_view.h"
#include "app/chat_screen/transpond_pages.h"
#include "app/conversation/chat_input_controller.h"
#include "app/conversation/chat_side_controllers.h"
#include "app/conversation/transpond_controller.h"
#include "app/messaging/contact_manage_service.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/message_search_controller.h"
#include "app/service/http/repository_impl.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/registry.h"

#include <QDir>
#include <QLineEdit>
#include <QVBoxLayout>

#include <functional>

namespace {

using Capture = std::function<bool(QWidget*, const QString&, int)>;
using Json = nlohmann::ordered_json;

app::MessageBodyPtr conversationOf(const QString& channel, const QString& name, bool group = false) {
    app::MessageBodyPtr body = app::MessageBody::create(0, channel);
    body->nickName = name;
    body->isGroup = group;
    return body;
}

app::ChatMessagePtr textFrom(const QString& name, const QString& text, qint64 token) {
    auto message = std::make_shared<app::ChatMessage>(
        token,
        std::make_shared<Json>(Json{{"mType", "text"}, {"text", text.toStdString()}, {"uuid", "grace-uuid"}}),
        QString(), name, int(app::SendType::sendSuccess), app::ChatMessage::Options{});
    return message;
}

void seed() {
    app::MessageManagementService& store = app::MessageManagementService::instance();
    store.messageBodyList = {
        conversationOf(QStringLiteral("chdev_10001_10002"), QStringLiteral("Grace Hopper")),
        conversationOf(QStringLiteral("chgp_dev_1"), QStringLiteral("Compiler Guild"), true),
        conversationOf(QStringLiteral("chdev_10001_10003"), QStringLiteral("Alan Turing")),
        conversationOf(QStringLiteral("chdev_10001_10004"), QStringLiteral("Ada Lovelace")),
        conversationOf(QStringLiteral("chgp_dev_2"), QStringLiteral("Analytical Engine Club"), true),
        conversationOf(QStringLiteral("chdev_10001_10005"), QStringLiteral("Margaret Hamilton")),
    };
    const struct {
        qint64 id;
        const char* name;
        const char* channel;
    } friends[] = {{10002, "Grace Hopper", "chdev_10001_10002"},
                   {10003, "Alan Turing", "chdev_10001_10003"},
                   {10004, "Ada Lovelace", "chdev_10001_10004"},
                   {10006, "Adele Goldberg", "chdev_10001_10006"}};
    for (const auto& f : friends) {
        app::FriendList contact;
        contact.userId = f.id;
        contact.nickName = QString::fromLatin1(f.name);
        contact.chatChannelName = QString::fromLatin1(f.channel);
        store.contacts().friends.add(f.id, contact);
    }
}

void unseed() {
    framework::Registry& registry = framework::Registry::instance();
    registry.remove<app::PcForwardController>({}, true);
    registry.remove<app::TranspondController>({}, true);
    registry.remove<app::NavSearchController>({}, true);
    registry.remove<app::MessageSearchController>({}, true);
    registry.remove<app::PCChatFocusController>({}, true);
    registry.remove<app::ChatInputController>({}, true);
    registry.remove<app::PcMainChatController>({}, true);
    app::MessageManagementService::instance().messageBodyList.clear();
    app::MessageManagementService::instance().contacts().friends.clear();
}

QWidget* window(QWidget& frame, QSize size) {
    frame.resize(size);
    frame.setAutoFillBackground(true);
    QPalette palette = frame.palette();
    palette.setColor(QPalette::Window, QColor(0xFFEDEDF2));
    frame.setPalette(palette);
    app::OverlayHost::install(&frame);
    return &frame;
}

} // namespace

bool captureForwardViews(const QDir& out, const Capture& capture) {
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag))) {
        app::RepositoryImpl::registerInstance(registry);
    }
    seed();
    bool ok = true;
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 10000;
    {
        QWidget frame;
        window(frame, QSize(900, 620));
        frame.show();
        app::showPcForwardDialog(
            {textFrom(QStringLiteral("Grace Hopper"), QStringLiteral("The loom cards"), now)});
        auto* dialog = qobject_cast<app::PcTransPondView*>(app::OverlayHost::current()->topContent());
        ok &= dialog != nullptr && capture(&frame, out.filePath(QStringLiteral("forward_dialog.png")), 500);
        if (dialog) {
            dialog->tapCandidate(QStringLiteral("chdev_10001_10003"));
            dialog->tapCandidate(QStringLiteral("chgp_dev_1"));
            dialog->tapCandidate(QStringLiteral("chdev_10001_10005"));
            dialog->searchField()->setText(QStringLiteral("Ad"));
            dialog->runSearchNow();
            ok &= capture(&frame, out.filePath(QStringLiteral("forward_dialog_search.png")), 600);
        }
        app::OverlayHost::current()->dismissAll();
    }
    {
        QWidget frame;
        window(frame, QSize(700, 620));
        auto message = std::make_shared<app::ChatMessage>(
            now, std::make_shared<Json>(Json{{"mType", "image"}, {"path", ""}, {"uuid", "grace-uuid"}}),
            QString(), QStringLiteral("Grace Hopper"), int(app::SendType::sendSuccess),
            app::ChatMessage::Options{});
        auto* confirm = new app::TranspondWidget(
            {QString(), QString(), QString()}, message, [](const QString&) {}, [] {}, &frame);
        app::OverlayHost::current()->showOverlay(confirm);
        ok &= capture(&frame, out.filePath(QStringLiteral("transpond_widget_image.png")), 400);
        app::OverlayHost::current()->dismissAll();
    }
    {
        QWidget frame;
        window(frame, QSize(420, 780));
        auto* layout = new QVBoxLayout(&frame);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new app::ZavezozorTranspondView(&frame);
        layout->addWidget(page);
        page->controller().messageList.assign(
            {textFrom(QStringLiteral("Grace Hopper"), QStringLiteral("One"), now),
             textFrom(QStringLiteral("Grace Hopper"), QStringLiteral("Two"), now + 1)});
        page->tapSelect();
        page->tapCandidate(QStringLiteral("chdev_10001_10002"));
        page->tapCandidate(QStringLiteral("chgp_dev_1"));
        ok &= capture(&frame, out.filePath(QStringLiteral("transpond_page.png")), 500);

        QWidget searchFrame;
        window(searchFrame, QSize(420, 780));
        auto* searchLayout = new QVBoxLayout(&searchFrame);
        searchLayout->setContentsMargins(0, 0, 0, 0);
        auto* search = new app::ZavezozorSearchView(&searchFrame);
        searchLayout->addWidget(search);
        search->setSearchText(QStringLiteral("A"));
        ok &= capture(&searchFrame, out.filePath(QStringLiteral("contacts_search_all.png")), 600);
    }
    {
        registry.put(std::make_unique<app::MessageSearchController>());
        QWidget frame;
        frame.resize(986, 772);
        auto* layout = new QVBoxLayout(&frame);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new app::PcMainChatPage(&frame);
        layout->addWidget(page);
        app::OverlayHost::install(&frame);
        page->controller().listWidth.setValue(300);
        if (auto* box = page->findChild<app::PcChatSearchWidget*>()) {
            box->field()->setText(QStringLiteral("A"));
        }
        ok &= capture(&frame, out.filePath(QStringLiteral("chat_search_results.png")), 600);
    }
    unseed();
    return ok;
}
