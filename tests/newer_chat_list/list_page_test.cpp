#include "app/core/translation_service.h"
#include "newer_list_fixture.h"

#include "app/message_views/conversation_menu.h"
#include "app/ui_kit/message_menus.h"
#include "framework/navigator.h"

#include <QLabel>

namespace newer_list_test {
namespace {

using app::ChatListItem;

QStringList channelsOf(const app::ChatListPage* page) {
    QStringList channels;
    for (const ChatListItem* row : page->rows()) {
        channels << row->conversation()->sendChannel;
    }
    return channels;
}

TEST_F(NewerListTest, TheTitleSaysConnectingUntilConnectedAndSynced) {
    listed(QStringLiteral("chone"), 0, {QStringLiteral("hi")});
    connection.setConnected(false);
    app::ChatListPage* page = showPage();
    EXPECT_EQ(page->title()->text(), app::text("connecting"));
    connection.setConnected(true);
    EXPECT_EQ(page->title()->text(), app::text("connecting"));
    conversations->isConnected.setValue(true);
    EXPECT_EQ(page->title()->text(), app::text("message"));
    connection.setConnected(false);
    EXPECT_EQ(page->title()->text(), app::text("connecting"));
}

TEST_F(NewerListTest, ConversationsWithoutMessagesAreHiddenEvenWithUnreadOnes) {
    listed(QStringLiteral("chfirst"), 0, {QStringLiteral("one")});
    listed(QStringLiteral("chunread"), 4, {});
    listed(QStringLiteral("chthird"), 2, {QStringLiteral("three")});
    app::ChatListPage* page = showPage();
    EXPECT_EQ(channelsOf(page), (QStringList{QStringLiteral("chfirst"), QStringLiteral("chthird")}));
    EXPECT_NE(page->searchField(), nullptr);
    EXPECT_NE(page->banner(), nullptr);
}

TEST_F(NewerListTest, TheEmptyStateShowsOnlyOnceAllContactsAreLoaded) {
    listed(QStringLiteral("chunread"), 3, {});
    app::ChatListPage* page = showPage();
    EXPECT_EQ(page->emptyState(), nullptr);
    EXPECT_NE(page->searchField(), nullptr);
    EXPECT_TRUE(page->rows().isEmpty());

    allContactsLoaded();
    controller->refreshCount += 1;
    clock.advance(app::MessageController::kRefreshDelayMs);
    ASSERT_NE(page->emptyState(), nullptr);
    EXPECT_EQ(page->searchField(), nullptr);
    EXPECT_EQ(page->banner(), nullptr);
    auto* tip = page->emptyState()->findChild<QLabel*>(QStringLiteral("chatListEmptyTip"));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->text(), app::text("no_message_tip"));

    // A conversation that gets a message brings the list back on the next refresh.
    listed(QStringLiteral("chnew"), 0, {QStringLiteral("new")});
    controller->refreshCount += 1;
    clock.advance(app::MessageController::kRefreshDelayMs);
    EXPECT_EQ(page->emptyState(), nullptr);
    EXPECT_EQ(channelsOf(page), QStringList{QStringLiteral("chnew")});
}

TEST_F(NewerListTest, RowsShowTheirBadgeDraftAndMarks) {
    struct Case {
        const char* channel;
        int unread;
        bool pinned;
        bool mentioned;
        bool muted;
        QString draft;
        QString badge;
        bool pinMark;
    };
    const Case cases[] = {
        {"chzero", 0, false, false, false, {}, {}, false},
        {"chninetynine", 99, false, false, false, {}, QStringLiteral("99"), false},
        {"chhundred", 100, false, false, false, {}, QStringLiteral("..."), false},
        {"chpinned", 1, true, false, true, {}, QStringLiteral("1"), true},
        {"chpinnedat", 0, true, true, false, {}, {}, false},
        {"chdraft", 0, false, false, false, QStringLiteral("half a thought"), {}, false},
    };
    for (const Case& c : cases) {
        MessageBodyPtr made =
            listed(QString::fromLatin1(c.channel), c.unread, {QStringLiteral("last words")});
        made->isTop = c.pinned;
        made->hasAtMe = c.mentioned;
        made->groupVoice = !c.muted;
        made->draft = c.draft;
    }
    app::ChatListPage* page = showPage();
    ASSERT_EQ(page->rows().size(), int(std::size(cases)));
    for (int index = 0; index < page->rows().size(); ++index) {
        const Case& c = cases[index];
        SCOPED_TRACE(c.channel);
        ChatListItem* row = page->rows().at(index);
        const app::ChatListRowFacts facts = row->facts();
        EXPECT_EQ(facts.badge, c.badge);
        EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("chatListBadge"))->isVisible(), c.unread > 0);
        EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("chatListPin"))->isVisible(), c.pinMark);
        EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("chatListMention"))->isVisible(), c.mentioned);
        EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("chatListMute"))->isVisible(), c.muted);
        const QString text = row->findChild<QLabel*>(QStringLiteral("chatListText"))->text();
        if (c.draft.isEmpty()) {
            EXPECT_TRUE(facts.draftLabel.isEmpty());
            EXPECT_EQ(text, QStringLiteral("last words"));
        } else {
            EXPECT_EQ(facts.draftLabel, QStringLiteral("[") + app::text("Draft") + QStringLiteral("] "));
            EXPECT_TRUE(text.contains(QStringLiteral("#F03D3D"))) << text.toStdString();
            EXPECT_TRUE(text.contains(c.draft));
        }
    }
}

TEST_F(NewerListTest, TheContextMenuOffersUnpinOrPinThenDelete) {
    listed(QStringLiteral("chplain"), 0, {QStringLiteral("a")});
    listed(QStringLiteral("chtop"), 0, {QStringLiteral("b")})->isTop = true;
    app::ChatListPage* page = showPage();
    const QList<QList<app::ChatMenu>> expected{{app::ChatMenu::top, app::ChatMenu::delete_},
                                               {app::ChatMenu::inTop, app::ChatMenu::delete_}};
    for (int index = 0; index < 2; ++index) {
        ChatListItem* row = page->rows().at(index);
        const QPoint at(40, 20);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(row->mapToGlobal(at)),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(row, &press);
        auto* menu =
            qobject_cast<app::PCChatMenuView*>(app::MessageToolController::conversationMenuLayer().content());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->actions(), expected[index]);
        app::MessageToolController::conversationMenuLayer().hide();
    }
    EXPECT_EQ(app::PCChatMenuView::listName(app::ChatMenu::inTop), app::text("cancel_top"));
    EXPECT_EQ(app::PCChatMenuView::listName(app::ChatMenu::top), app::text("in_top"));
}

TEST_F(NewerListTest, ATapOpensTheConversationThroughTheController) {
    listed(QStringLiteral("chtapped"), 0, {QStringLiteral("a")});
    app::ChatListPage* page = showPage();
    ChatListItem* row = page->rows().at(0);
    send(row, QEvent::MouseButtonPress, QPoint(40, 20), Qt::LeftButton);
    send(row, QEvent::MouseButtonRelease, QPoint(40, 20), Qt::NoButton);
    ASSERT_TRUE(waitUntil([&] { return !pane.opened.isEmpty(); }));
    EXPECT_EQ(pane.opened, QStringList{QStringLiteral("chtapped")});
}

// The newer layout's main page has no desktop chat pane: a tap opens the conversation on its own page.
TEST_F(NewerListTest, WithoutTheDesktopPaneATapOpensTheConversationPage) {
    listed(QStringLiteral("chtapped"), 0, {QStringLiteral("a")});
    app::ChatListPage* page = showPage();
    QList<framework::RoutePage> routes;
    for (const char* name : {"/main", "/chat-new"}) {
        framework::RoutePage route;
        route.name = QString::fromLatin1(name);
        route.page = [] { return new QWidget; };
        routes.append(route);
    }
    framework::Navigator navigator(routes);
    framework::Navigator::setInstance(&navigator);
    navigator.open(QStringLiteral("/main"));
    app::setChatPane(nullptr);
    ChatListItem* row = page->rows().at(0);
    send(row, QEvent::MouseButtonPress, QPoint(40, 20), Qt::LeftButton);
    send(row, QEvent::MouseButtonRelease, QPoint(40, 20), Qt::NoButton);
    ASSERT_TRUE(navigator.currentName().startsWith(QStringLiteral("/chat-new")))
        << navigator.currentName().toStdString();
    EXPECT_TRUE(navigator.parameters().contains(QStringLiteral("uid")));
    const app::MessageBodyPtr opened = navigator.arguments().value<app::MessageBodyPtr>();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->sendChannel, QStringLiteral("chtapped"));
    app::setChatPane(&pane);
    framework::Navigator::setInstance(nullptr);
}

} // namespace
} // namespace newer_list_test
