#include "chat_area_fixture.h"

#include "app/chat_screen/pc_main_chat_page.h"
#include "app/conversation/chat_side_controllers.h"
#include "app/messaging/message_controller.h"
#include "app/messaging/message_management_service.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "app/ui_kit/chat_area_panes.h"

#include <QListWidget>
#include <QStackedWidget>

namespace {

using namespace open_chat_test;

// The chat area with its own conversation controller, made by its first opening.
class ChatAreaPageTest : public OpenChatTest {
protected:
    void SetUp() override {
        OpenChatTest::SetUp();
        controller.reset();
        // The chat area makes its conversation controller over the registered repository.
        framework::Registry::instance().put<app::RepositoryImpl>(
            std::make_unique<app::RepositoryImpl>(*client,
                                                  [] {
                                                      return app::HttpSession{
                                                          [] { return app::UserData::instance().token(); },
                                                          [] { return app::UserData::instance().userId(); }};
                                                  }),
            QString::fromLatin1(app::Repository::kTag));
        window = std::make_unique<QWidget>();
        window->resize(1100, 772);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new app::PcMainChatPage(window.get());
        layout->addWidget(page);
        app::OverlayHost::install(window.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override {
        window.reset();
        drain();
        framework::Registry& registry = framework::Registry::instance();
        registry.remove<ChatNewController>({}, true);
        registry.remove<app::PcMainChatController>({}, true);
        registry.remove<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag), true);
        OpenChatTest::TearDown();
    }

    std::unique_ptr<QWidget> window;
    app::PcMainChatPage* page = nullptr;
};

TEST(ChatAreaDivider, AStepThatWouldCrossALimitIsIgnoredWhole) {
    struct Case {
        double start;
        double dx;
        double after;
    };
    for (const Case& c : {Case{400, 50, 450}, Case{450, 17, 450}, Case{450, 16, 466}, Case{300, -34, 266},
                          Case{300, -35, 300}, Case{266, 0, 266}, Case{480, 5, 480}, Case{480, -5, 475}}) {
        app::PcMainChatController area;
        area.listWidth.setValue(c.start);
        area.dragDivider(c.dx);
        EXPECT_EQ(area.listWidth.value(), c.after) << c.start << " " << c.dx;
    }
}

TEST_F(ChatAreaPageTest, TheDefaultViewShowsUntilAConversationIsOpened) {
    EXPECT_EQ(page->rightPane()->currentWidget(), page->defaultView());
    EXPECT_EQ(page->listBox()->width(), 400);
}

TEST_F(ChatAreaPageTest, DraggingTheDividerKeepsTheListWithinItsLimitsAndSetsTheWindowsLeastSize) {
    app::ChatAreaDivider* divider = page->divider();
    const QPoint middle(1, divider->height() / 2);
    QTest::mousePress(divider, Qt::LeftButton, {}, middle);
    for (int step = 0; step < 10; ++step) {
        QMouseEvent move(QEvent::MouseMove, QPointF(middle),
                         divider->mapToGlobal(QPointF(middle) + QPointF(20.0 * (step + 1), 0)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(divider, &move);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(page->controller().listWidth.value(), 460) << "the step past 466 was dropped";
    QTest::mouseRelease(divider, Qt::LeftButton, {}, middle);
    EXPECT_EQ(window->minimumSize(), QSize(460 + 80 + 520, 800));
    EXPECT_EQ(page->listBox()->width(), 460);
    page->controller().listWidth.setValue(400);
    QTest::mousePress(divider, Qt::LeftButton, {}, middle);
    QTest::mouseRelease(divider, Qt::LeftButton, {}, middle);
    EXPECT_EQ(window->minimumSize(), QSize(1000, 800));
}

TEST_F(ChatAreaPageTest, OpeningConversationsRepointsTheOneControllerAndMakesItTheOpenOne) {
    page->controller().updateChat(peer, {{QStringLiteral("uid"), QStringLiteral("peer-uuid")}});
    drain();
    framework::Registry& registry = framework::Registry::instance();
    ChatNewController* first = registry.tryFind<ChatNewController>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->messageBody, peer);
    EXPECT_EQ(app::messagingParts().openConversation, first);
    EXPECT_EQ(page->rightPane()->currentWidget(), page->conversationPage());
    ASSERT_NE(page->conversationPage()->inputView(), nullptr);
    EXPECT_EQ(page->controller().openChatCounter.value(), 1);

    page->controller().updateChat(group, {{QStringLiteral("groupId"), QStringLiteral("42")}});
    drain();
    EXPECT_EQ(registry.tryFind<ChatNewController>(), first) << "the same controller, pointed elsewhere";
    EXPECT_EQ(first->messageBody, group);
    EXPECT_EQ(page->controller().openChatCounter.value(), 2);

    // A conversation without a channel leaves the default view.
    auto empty = std::make_shared<app::MessageBody>(std::nullopt, QString());
    page->controller().updateChat(empty, {});
    drain();
    EXPECT_EQ(page->rightPane()->currentWidget(), page->defaultView());
    registry.remove<ChatNewController>({}, true);
    drain();
    EXPECT_EQ(app::messagingParts().openConversation, nullptr) << "no dangling open conversation";
}

TEST_F(ChatAreaPageTest, TheListOpensThroughTheConversationListSoTheShownOneIsTheCurrentOne) {
    framework::Registry& registry = framework::Registry::instance();
    auto& messages = registry.put(std::make_unique<app::MessageController>());
    app::MessageManagementService& store = app::MessageManagementService::instance();
    store.currentChannelId.clear();
    testing_support::await(messages.goChat(peer));
    drain();
    EXPECT_EQ(store.currentChannelId, kPeerChannel);
    ChatNewController* chat = registry.tryFind<ChatNewController>();
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->messageBody, peer);
    EXPECT_EQ(app::messagingParts().openConversation, chat);
    EXPECT_EQ(page->rightPane()->currentWidget(), page->conversationPage());

    // Leaving the open conversation (a group the user left) shows the default view, not a nameless chat;
    // the next opening shows its conversation again.
    messages.leaveRoom();
    drain();
    EXPECT_TRUE(store.currentChannelId.isEmpty());
    EXPECT_EQ(page->rightPane()->currentWidget(), page->defaultView());
    testing_support::await(messages.goChat(peer));
    drain();
    EXPECT_EQ(page->rightPane()->currentWidget(), page->conversationPage());
    store.currentChannelId.clear();
    registry.remove<app::MessageController>({}, true);
}

} // namespace

// The wallet modes show the page their subsystem registered, built once, while it is ready; a mode without
// a page, or whose page is not ready, shows the default view; mode 0 shows the conversation again.
TEST_F(ChatAreaPageTest, WalletModesShowTheirRegisteredPagesWhileReady) {
    page->controller().updateChat(peer, {{QStringLiteral("uid"), QStringLiteral("peer-uuid")}});
    drain();
    ASSERT_EQ(page->rightPane()->currentWidget(), page->conversationPage());
    const app::ChatAreaPaneSource kept = app::ChatAreaPanes::find(app::kChatAreaTopUpHandleSuccess);
    bool ready = false;
    int built = 0;
    app::ChatAreaPanes::registerPane(app::kChatAreaTopUpHandleSuccess,
                                     {[&built](QWidget* parent) {
                                          ++built;
                                          return new QLabel(QStringLiteral("handled"), parent);
                                      },
                                      [&ready] { return ready; }});
    app::ChatAreaPanes::setMode(app::kChatAreaTopUpHandleSuccess);
    EXPECT_EQ(app::ChatAreaPanes::mode(), 4);
    EXPECT_EQ(page->rightPane()->currentWidget(), page->defaultView()) << "not ready";
    ready = true;
    app::ChatAreaPanes::setMode(0);
    EXPECT_EQ(page->rightPane()->currentWidget(), page->conversationPage());
    app::ChatAreaPanes::setMode(app::kChatAreaTopUpHandleSuccess);
    ASSERT_NE(page->walletPane(4), nullptr);
    EXPECT_EQ(page->rightPane()->currentWidget(), page->walletPane(4));
    app::ChatAreaPanes::setMode(0);
    app::ChatAreaPanes::setMode(app::kChatAreaTopUpHandleSuccess);
    EXPECT_EQ(built, 1) << "built once";
    app::ChatAreaPanes::setMode(9);
    EXPECT_EQ(page->rightPane()->currentWidget(), page->defaultView());
    app::ChatAreaPanes::setMode(0);
    EXPECT_EQ(page->rightPane()->currentWidget(), page->conversationPage());
    app::ChatAreaPanes::registerPane(app::kChatAreaTopUpHandleSuccess, kept);
}
