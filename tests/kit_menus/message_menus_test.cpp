#include "app/service/user_data.h"
#include "app/ui_kit/message_menus.h"
#include "framework/navigator.h"
#include "tests/kit_menus/kit_menus_fixture.h"

#include <QPushButton>

namespace {

using app::ChatMenu;
using app::PCChatMenuView;
using kit_menus_test::KitMenusTest;

TEST_F(KitMenusTest, LabelsMapBackToTheFirstActionOfTheirText) {
    EXPECT_EQ(PCChatMenuView::menuFromName(PCChatMenuView::menuName(ChatMenu::showInFinder)),
              ChatMenu::findFileLocation);
    EXPECT_EQ(PCChatMenuView::menuFromName(QStringLiteral("no such label")), std::nullopt);
    for (const ChatMenu menu : app::allChatMenus()) {
        const std::optional<ChatMenu> found = PCChatMenuView::menuFromName(PCChatMenuView::menuName(menu));
        ASSERT_TRUE(found.has_value());
        EXPECT_LE(static_cast<int>(*found), static_cast<int>(menu)) << "the first action of the label wins";
        EXPECT_EQ(PCChatMenuView::menuName(*found), PCChatMenuView::menuName(menu));
    }
    struct Case {
        ChatMenu menu;
        const char* grid;
        const char* list;
        const char* icon;
    };
    const Case cases[] = {
        {ChatMenu::edit, "Edit", "", "Edit"},
        {ChatMenu::reply, "Quote", "", "Quote"},
        {ChatMenu::multiple, "Select", "multiple select", "select"},
        {ChatMenu::copyImage, "Copy \nimage", "Copy \nimage", "copy_image"},
        {ChatMenu::inTop, "Unpin", "Unpin", "Pin"},
        {ChatMenu::showInFinder, "Show in folder", "", "pop_show_in_finder"},
        {ChatMenu::msgKeepCancel, "Unsaved", "Unsaved", "Save"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PCChatMenuView::menuName(c.menu), QString::fromUtf8(c.grid));
        EXPECT_EQ(PCChatMenuView::listName(c.menu), QString::fromUtf8(c.list));
        EXPECT_EQ(PCChatMenuView::iconName(c.menu), QString::fromUtf8(c.icon));
    }
    EXPECT_EQ(app::allChatMenus().size(), 16);
    EXPECT_EQ(app::allChatMenus().front(), ChatMenu::edit);
    EXPECT_EQ(app::allChatMenus().back(), ChatMenu::msgKeepCancel);
}

TEST_F(KitMenusTest, ListAndGridSizesFollowTheNumberOfActions) {
    const QList<ChatMenu> pool{ChatMenu::copy,    ChatMenu::locate, ChatMenu::saveToOther,
                               ChatMenu::delete_, ChatMenu::reSend, ChatMenu::multiple};
    struct Case {
        int count;
        int listHeight;
        bool listScrolls;
        int gridWidth;
        int gridCap;
    };
    const Case cases[] = {
        {1, 55, false, 100, 70},
        {3, 129, false, 340, 70},
        {5, 202, false, 340, 70},
        {6, 202, true, 340, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const QList<ChatMenu> actions = pool.mid(0, c.count);
        std::unique_ptr<PCChatMenuView> list(PCChatMenuView::list(actions, {}, window.get()));
        list->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(list->width(), 157);
        EXPECT_EQ(list->height(), c.listHeight);
        EXPECT_EQ(list->entries().size(), c.count);
        EXPECT_EQ(list->lineCount(), c.count - 1) << "a line under every row but the last";
        EXPECT_EQ(list->scrolls(), c.listScrolls);

        std::unique_ptr<PCChatMenuView> grid(PCChatMenuView::grid(actions, {}, 20.0 / 3, window.get()));
        grid->show();
        EXPECT_EQ(grid->width(), c.gridWidth);
        EXPECT_LE(grid->height(), c.gridCap);
        EXPECT_EQ(grid->entries().size(), c.count);
        if (c.count > 5) {
            EXPECT_GT(grid->height(), 70) << "a second row of cells";
            EXPECT_GT(grid->entries().at(5)->geometry().top(), grid->entries().at(0)->geometry().top());
        }
    }
}

TEST_F(KitMenusTest, APressReportsItsActionAndTheMenuStaysOpen) {
    QList<ChatMenu> chosen;
    std::unique_ptr<PCChatMenuView> list(PCChatMenuView::list(
        {ChatMenu::top, ChatMenu::delete_}, [&](ChatMenu menu) { chosen << menu; }, window.get()));
    list->show();
    QCoreApplication::processEvents();
    auto* row = qobject_cast<app::ChatMenuListRow*>(list->entries().at(1));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->label(), QStringLiteral("Delete"));
    QTest::mousePress(row, Qt::LeftButton);
    std::unique_ptr<PCChatMenuView> grid(PCChatMenuView::grid(
        {ChatMenu::copy, ChatMenu::reply, ChatMenu::edit}, [&](ChatMenu menu) { chosen << menu; }, 20.0 / 3,
        window.get()));
    grid->show();
    QCoreApplication::processEvents();
    QTest::mouseClick(grid->entries().at(1), Qt::LeftButton);
    EXPECT_EQ(chosen, (QList<ChatMenu>{ChatMenu::delete_, ChatMenu::reply}));
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(grid->isVisible());
}

TEST_F(KitMenusTest, AFloatingPanelOpensAtThePointInsideTheWindowAndAPressBesideClosesIt) {
    app::FloatingPanelController panel;
    auto* content = new QWidget;
    content->setFixedSize(200, 120);
    panel.show(content, window->mapToGlobal(QPoint(100, 80)));
    ASSERT_TRUE(panel.isShowing());
    EXPECT_EQ(panel.content(), content);
    EXPECT_EQ(content->mapTo(window.get(), QPoint(0, 0)), QPoint(100, 80));

    auto* corner = new QWidget;
    corner->setFixedSize(200, 120);
    panel.show(corner, window->mapToGlobal(QPoint(1000, 740)));
    EXPECT_EQ(host->overlayCount(), 1) << "a new show replaces the open panel";
    EXPECT_EQ(corner->mapTo(window.get(), QPoint(0, 0)), QPoint(1066 - 200, 772 - 120));

    QWidget* layer = corner->parentWidget();
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(panel.isShowing());
}

TEST_F(KitMenusTest, TheSendMenuShowsTheSenderChoiceAndStoresIt) {
    QPushButton target(QStringLiteral("Send"), window.get());
    target.setGeometry(500, 600, 80, 30);
    target.show();
    app::TransmitSendMenu* menu = app::showTransmitPopDialog(&target);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(app::TransmitSendMenu::isChosen(menu->showSenderRow()))
        << "never set: forwards show the sender";
    EXPECT_FALSE(app::TransmitSendMenu::isChosen(menu->hideSenderRow()));
    const QPoint topLeft = menu->mapTo(window.get(), QPoint(0, 0));
    EXPECT_EQ(topLeft.y() + menu->height(), 600) << "above the target";
    EXPECT_NEAR(topLeft.x() + menu->width() / 2, 540, 1) << "centred on it";

    QTest::mouseClick(menu->hideSenderRow(), Qt::LeftButton);
    EXPECT_FALSE(app::UserData::instance().transmitMessageShowFrom());
    EXPECT_EQ(host->overlayCount(), 0) << "the choice closes the menu";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    menu = app::showTransmitPopDialog(&target);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(app::TransmitSendMenu::isChosen(menu->hideSenderRow()));
    EXPECT_FALSE(app::TransmitSendMenu::isChosen(menu->showSenderRow()));
    advance(400);
    QTest::mouseClick(menu->showSenderRow(), Qt::LeftButton);
    EXPECT_TRUE(app::UserData::instance().transmitMessageShowFrom());
    EXPECT_EQ(host->overlayCount(), 0);
}

TEST_F(KitMenusTest, SendActsByTheCurrentRoute) {
    int openConversation = 0;
    int forwardPage = 0;
    app::installTransmitSendActions({[&] { ++openConversation; }, [&] { ++forwardPage; }});
    QList<framework::RoutePage> pages;
    for (const char* name : {"/chat-new", "/transpond", "/pcmain"}) {
        framework::RoutePage page;
        page.name = QString::fromLatin1(name);
        page.page = [] { return new QWidget; };
        pages.append(page);
    }
    framework::Navigator navigator(pages);
    framework::Navigator::setInstance(&navigator);
    QPushButton target(QStringLiteral("Send"), window.get());
    target.setGeometry(500, 600, 80, 30);
    target.show();
    struct Case {
        const char* route;
        int openConversation;
        int forwardPage;
    };
    const Case cases[] = {{"/chat-new", 1, 0}, {"/transpond", 1, 1}, {"/pcmain", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        navigator.open(QString::fromLatin1(c.route));
        app::TransmitSendMenu* menu = app::showTransmitPopDialog(&target);
        ASSERT_NE(menu, nullptr);
        advance(400);
        QTest::mouseClick(menu->sendRow(), Qt::LeftButton);
        EXPECT_EQ(openConversation, c.openConversation);
        EXPECT_EQ(forwardPage, c.forwardPage);
        EXPECT_EQ(host->overlayCount(), 0) << "send closes the menu on every route";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    framework::Navigator::setInstance(nullptr);
    app::installTransmitSendActions({});
}

} // namespace
