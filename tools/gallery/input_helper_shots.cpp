// The input helpers of a group conversation: the mention list, the phrase panel with its edit list and add
// panel, and the newer layout's phrase list page in sort mode.
#include "app/chat_screen/pc_main_chat_page.h"
#include "app/chat_screen/useful_expressions_views.h"
#include "app/conversation/chat_input_controller.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_side_controllers.h"
#include "app/conversation/member_list_select.h"
#include "app/conversation/useful_expressions.h"
#include "app/messaging/message_management_service.h"
#include "app/service/http/repository_impl.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/registry.h"

#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace {

using Capture = std::function<bool(QWidget*, const QString&, int)>;
using Json = nlohmann::ordered_json;

app::Members groupMember(qint64 userId, const char* nickName, const char* remark = nullptr) {
    app::Members member;
    member.userId = userId;
    member.groupId = 501;
    member.userUUid = QStringLiteral("uuid-%1").arg(userId);
    member.nickName = QString::fromUtf8(nickName);
    if (remark) {
        member.friendRemark = QString::fromUtf8(remark);
    }
    return member;
}

std::vector<app::UsefulExpressionsModel> shortcutPhrases() {
    const std::vector<std::tuple<int, const char*, const char*, double>> rows = {
        {1, "On my way!", "Ctrl+T", 6},
        {2, "Call me when you are free.", "Ctrl+Shift+K", 5},
        {3, "Thanks, that helps a lot.", "", 4},
        {4, "Let us meet at ten tomorrow.", "", 3},
        {5, "I will look into it and get back to you.", "", 2},
    };
    std::vector<app::UsefulExpressionsModel> phrases;
    for (const auto& [id, text, keys, sortTime] : rows) {
        phrases.push_back(app::UsefulExpressionsModel::fromJson(
            Json{{"id", id}, {"often_messsage", text}, {"msg_keyboard", keys}, {"sort_time", sortTime}}));
    }
    return phrases;
}

} // namespace

bool captureInputHelpers(const QDir& out, const Capture& capture) {
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag))) {
        app::RepositoryImpl::registerInstance(registry);
    }
    bool ok = true;
    app::MessageBodyPtr group = app::MessageBody::create(0, QStringLiteral("chgpdev501"));
    group->isGroup = true;
    group->nickName = QStringLiteral("Analytical Engine");
    app::MessageManagementService::instance().messageBodyList.push_back(group);

    QWidget window;
    window.resize(1066 - 80, 772);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new app::PcMainChatPage(&window);
    layout->addWidget(page);
    app::OverlayHost::install(&window);
    page->controller().listWidth.setValue(300);
    page->controller().updateChat(group, {{QStringLiteral("groupId"), QStringLiteral("501")}});
    app::ChatNewController* chat = registry.tryFind<app::ChatNewController>();
    if (!chat) {
        return false;
    }

    // The mention list after "@" in the group: remarks with their nicknames, the index-letter order.
    chat->iController().contentController.setValue(QStringLiteral("Please check this @"), 19);
    auto& members = registry.put(std::make_unique<app::MemberListSelectController>(QStringLiteral("501")));
    members.applyPage({groupMember(10002, "Grace Hopper", "Amazing Grace"), groupMember(10003, "Alan Turing"),
                       groupMember(10041, "李白"), groupMember(10042, "Barbara Liskov"),
                       groupMember(10043, "Claude Shannon"), groupMember(10044, "Donald Knuth")});
    members.hoverIndex.setValue(1);
    chat->isAtListVisible.setValue(true);
    ok &= capture(&window, out.filePath(QStringLiteral("chat_mention_list.png")), 400);
    chat->isAtListVisible.setValue(false);
    registry.remove<app::MemberListSelectController>({}, true);
    chat->iController().contentController.setValue(QString(), 0);

    // The phrase panel over the conversation.
    app::ChatUsefulExpressionsController* phrases = chat->usefulExpressionsController;
    phrases->setList(shortcutPhrases());
    phrases->showPcListView();
    ok &= capture(&window, out.filePath(QStringLiteral("chat_phrase_panel.png")), 600);

    // The edit list in shortcut mode, the second row's chip capturing: Ctrl is held.
    phrases->onEditListUsefulExpressions();
    QTest::qWait(50);
    if (auto* list = registry.tryFind<app::UsefulExpressionsListController>()) {
        list->phrases = shortcutPhrases();
        list->onPcEditKey();
        list->onTapEditKeyIndex(2);
        list->addLogicalKey(app::ShortcutKey::modifier(app::ShortcutKey::Kind::ControlLeft));
    }
    ok &= capture(&window, out.filePath(QStringLiteral("chat_phrase_shortcuts.png")), 600);

    // The add panel over the edit list with a phrase being typed.
    phrases->onAddUsefulExpressions();
    QTest::qWait(50);
    if (auto* add = registry.tryFind<app::UsefulExpressionsAddController>()) {
        add->textController.setValue(QStringLiteral("See you at the station"));
    }
    ok &= capture(&window, out.filePath(QStringLiteral("chat_phrase_add.png")), 600);
    phrases->hidePcListView();
    QTest::qWait(400);
    page->hide();

    // The newer layout's list page in sort mode, one phrase moved.
    if (auto* list = registry.tryFind<app::UsefulExpressionsListController>()) {
        list->onPcEditComplete();
        list->phrases = shortcutPhrases();
        app::UsefulExpressionsListPage listPage(*list);
        listPage.resize(390, 844);
        list->onSort();
        list->onReorder(4, 1);
        ok &= capture(&listPage, out.filePath(QStringLiteral("useful_expressions_list_sort.png")), 300);
    }

    registry.remove<app::UsefulExpressionsListController>({}, true);
    registry.remove<app::UsefulExpressionsAddController>({}, true);
    registry.remove<app::ChatNewController>({}, true);
    registry.remove<app::ChatInputController>({}, true);
    registry.remove<app::ChatUsefulExpressionsController>({}, true);
    registry.remove<app::PcMainChatController>({}, true);
    app::MessageManagementService::instance().messageBodyList.clear();
    return ok;
}
