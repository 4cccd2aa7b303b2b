// The desktop chat area and its input bar: the conversations destination with an open conversation, the
// service number's menu, burn mode's toolbar and the emoji popup.
#include "app/chat_screen/chat_new_view.h"
#include "app/chat_screen/pc_input_view.h"
#include "app/chat_screen/pc_main_chat_page.h"
#include "app/conversation/chat_input_controller.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_side_controllers.h"
#include "app/message_views/message_pc_view.h"
#include "app/messaging/message_controller.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/message_notices.h"
#include "app/messaging/message_search_controller.h"
#include "app/messaging/message_sync.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "app/ui_kit/custom_popup_menu.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/registry.h"

#include <QDir>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace {

using Capture = std::function<bool(QWidget*, const QString&, int)>;
using Json = nlohmann::ordered_json;

app::MessageBodyPtr conversationWith(const QString& channel, const QString& name, const QStringList& texts) {
    app::MessageBodyPtr body = app::MessageBody::create(0, channel);
    body->nickName = name;
    // Dated by the UI kit's clock, which the list's time texts read.
    qint64 token = (app::uiTimers().nowMs() - 3600'000) * 10000;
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


app::ChatMessagePtr messageOf(qint64 token, Json map, bool own, const QString& name) {
    app::ChatMessage::Options options;
    options.position = own;
    options.isRead = own;
    auto message = std::make_shared<app::ChatMessage>(token, std::make_shared<Json>(std::move(map)), QString(),
                                                      name, int(app::SendType::sendSuccess), options);
    message->sendType.setValue(app::SendType::sendSuccess);
    return message;
}

std::string membersText(Json list) { return Json{{"gold_type", 1}, {"members", std::move(list)}}.dump(); }

Json member(const char* name, const char* id, int status) {
    return Json{{"avatar", ""}, {"nick_name", name}, {"user_id", id}, {"handle_status", status}};
}

// The pair's money messages after its texts: transfers of both sides, open and collected, and top-ups
// with one and with two members.
void addMoneyMessages(const app::MessageBodyPtr& body) {
    qint64 token = (app::uiTimers().nowMs() - 1800'000) * 10000;
    const auto add = [&](Json map, bool own) {
        body->messages.add(token, messageOf(token, std::move(map), own, QStringLiteral("Grace Hopper")),
                           app::Order::desc);
        token += 600'000'000LL;
    };
    add(Json{{"mType", "transfer"}, {"is_increase", 1}, {"amount_trensfered", 1250}, {"trade_status", 1},
             {"transaction_id", 880001}},
        true);
    add(Json{{"mType", "transfer"}, {"is_increase", 1}, {"amount_trensfered", 100000}, {"trade_status", 2},
             {"isEdit", 1}, {"transaction_id", 880002}, {"uuid", "grace-uuid"}},
        false);
    add(Json{{"mType", "topUpWithdraw"}, {"isIncrease", 1}, {"amountTrensfered", 123456}, {"trade_status", 1},
             {"uuid", "grace-uuid"}, {"text", membersText(Json::array({member("Ada Lovelace", "10001", 0)}))}},
        false);
    add(Json{{"mType", "topUpWithdraw"}, {"isIncrease", 2}, {"amountTrensfered", 50000}, {"trade_status", 1},
             {"text", membersText(Json::array({member("Grace Hopper", "10002", 0), member("Alan Turing", "10003", 1)}))}},
        true);
}


// The conversation list in its row states beside a conversation with money cards, and a search with
// results in the list's place.
bool captureChatAreaViews(const QDir& out, const Capture& capture) {
    framework::Registry& registry = framework::Registry::instance();
    app::MessageManagementService& store = app::MessageManagementService::instance();
    // The list's controller without the start-up sync (there is no server here).
    registry.lazyPut<app::MessageSync>([] { return std::unique_ptr<app::MessageSync>(); });
    auto& messages = registry.put(std::make_unique<app::MessageController>());
    // The previews of the rows.
    static app::MessageNotices notices;
    app::MessagingParts parts = app::messagingParts();
    app::MessageNoticesLink* previousNotices = parts.notices;
    parts.notices = &notices;
    app::installMessagingParts(parts);
    bool ok = true;

    app::MessageBodyPtr grace =
        conversationWith(QStringLiteral("chdev_10001_10002"), QStringLiteral("Grace Hopper"),
                         {QStringLiteral("Did you see the new loom cards?")});
    addMoneyMessages(grace);
    grace->draft = QStringLiteral("The carry table is next");
    grace->draftTime = app::uiTimers().nowMs();
    app::MessageBodyPtr team = conversationWith(QStringLiteral("chgpdev501"), QStringLiteral("Engine room"),
                                                {QStringLiteral("Alan: the cards arrived")});
    team->isGroup = true;
    team->isTop = true;
    team->hasAtMe = true;
    team->groupVoice = false;
    team->unReadNumber.setValue(3);
    app::MessageBodyPtr alan = conversationWith(QStringLiteral("chdev_10001_10003"), QStringLiteral("Alan Turing"),
                                                {QStringLiteral("See you at the lab")});
    (*alan->messages.first())->position = true;
    (*alan->messages.first())->isRead = true;
    app::MessageBodyPtr katherine = conversationWith(QStringLiteral("chdev_10001_10004"),
                                                     QStringLiteral("Katherine Johnson"),
                                                     {QStringLiteral("Could you check my orbit figures?")});
    katherine->isNotFriend = true;
    katherine->unReadNumber.setValue(120);
    app::MessageBodyPtr barbara = app::MessageBody::create(0, QStringLiteral("chdev_10001_10042"));
    barbara->nickName = QStringLiteral("Barbara Liskov");
    barbara->unReadNumber.setValue(2);
    app::MessageBodyPtr hidden = app::MessageBody::create(0, QStringLiteral("chdev_10001_10043"));
    hidden->nickName = QStringLiteral("Claude Shannon");
    store.messageBodyList = {team, grace, katherine, alan, barbara, hidden};
    {
        QWidget window;
        window.resize(1066 - 80, 772);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new app::PcMainChatPage(&window);
        layout->addWidget(page);
        app::OverlayHost::install(&window);
        page->controller().listWidth.setValue(340);
        page->controller().updateChat(grace, {{QStringLiteral("uid"), QStringLiteral("grace-uuid")}});
        store.currentChannelId = grace->sendChannel;
        messages.refreshCount += 1;
        ok &= capture(&window, out.filePath(QStringLiteral("chat_area_list.png")), 600);

        // A right press on a row: its border and the menu.
        auto* pcList = qobject_cast<app::MessagePcView*>(page->conversationList());
        if (auto* list = pcList ? pcList->conversations() : nullptr) {
            list->pressRowMenu(2, list->listView()->viewport()->mapToGlobal(list->rowRect(2).center()));
        }
        ok &= capture(&window, out.filePath(QStringLiteral("chat_area_list_menu.png")), 300);
        app::OverlayHost::current()->dismissAll();

        // A keyword that finds a friend and two messages.
        if (auto* search = registry.tryFind<app::MessageSearchController>()) {
            const auto hit = [&](const char* text) {
                return app::SearchChatMessage{grace, messageOf(1, Json{{"mType", "text"}, {"text", text}}, false,
                                                               QStringLiteral("Grace Hopper"))};
            };
            search->searchKey.setValue(QStringLiteral("card"));
            search->friendResultCount = 1;
            search->groupResultCount = 0;
            search->resultBodies.assign({grace});
            search->messageResults.assign({hit("Did you see the new loom cards?"), hit("The front card is done")});
            ok &= capture(&window, out.filePath(QStringLiteral("chat_area_search.png")), 300);
            search->resultBodies.assign({});
            search->messageResults.assign({});
        }
        page->hide();
    }
    store.currentChannelId.clear();
    parts = app::messagingParts();
    parts.notices = previousNotices;
    app::installMessagingParts(parts);
    registry.remove<app::MessageController>({}, true);
    registry.remove<app::MessageSync>({}, true);
    clearControllers();
    store.messageBodyList.clear();
    return ok;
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
    ok &= captureChatAreaViews(out, capture);
    app::UserData::instance().setOpenVoice(QString());
    return ok;
}
