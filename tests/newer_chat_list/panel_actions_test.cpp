#include "newer_list_fixture.h"
#include "app/core/translation_service.h"

#include "app/ui_kit/common_button.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/throttle_button.h"

namespace newer_list_test {
namespace {

using app::ChatListItem;

class PanelActionsTest : public NewerListTest {
protected:
    ChatListItem* firstRow() {
        page = page ? page : showPage();
        return page->rows().isEmpty() ? nullptr : page->rows().at(0);
    }

    // Opens the row's panel and presses its delete half, then the pop-up's "delete".
    void confirmDelete(ChatListItem* row) {
        drag(row, {-50, -50});
        runSlides();
        ASSERT_EQ(row->slide()->offset(), 160);
        QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
        auto* box = qobject_cast<app::MyPopUpBox*>(app::OverlayHost::current()->topContent());
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box->okButton(), Qt::LeftButton);
        clock.advance(400);
    }

    app::ChatListPage* page = nullptr;
};

TEST_F(PanelActionsTest, AGroupIsOnlyToldThatItsMessagesStay) {
    listed(kGroupChannel, 0, {QStringLiteral("group words")}, true);
    ChatListItem* row = firstRow();
    ASSERT_NE(row, nullptr);
    confirmDelete(row);
    EXPECT_EQ(toasts, QStringList{app::text("group_chat_msg_not_be_delete")});
    EXPECT_EQ(row->conversation()->messages.length(), 1);
    EXPECT_TRUE(server.requestsTo(kDeletePath).isEmpty());
}

TEST_F(PanelActionsTest, AOneToOneConversationIsDeletedOnBothSidesAndTheListRefreshes) {
    MessageBodyPtr chat = listed(kPeerChannel, 0, {QStringLiteral("one"), QStringLiteral("two")});
    ChatListItem* row = firstRow();
    ASSERT_NE(row, nullptr);
    const int refreshes = controller->refreshCount.value();
    confirmDelete(row);
    ASSERT_TRUE(waitUntil([&] {
        scheduler.advance(std::chrono::milliseconds(100));
        return server.requestsTo(kDeletePath).size() == 1;
    }));
    const std::vector<Json> published = publishedOn(kPeerChannel);
    EXPECT_TRUE(std::any_of(published.begin(), published.end(), [](const Json& map) {
        return map.value("text", std::string()) == "delete_all";
    }));
    ASSERT_TRUE(waitUntil([&] {
        clock.advance(200);
        return controller->refreshCount.value() > refreshes;
    }));
}

TEST_F(PanelActionsTest, AFailingDeletionIsLoggedAndKeepsTheRow) {
    listed(kPeerChannel, 0, {QStringLiteral("one")});
    ChatListItem* row = firstRow();
    ASSERT_NE(row, nullptr);
    row->setDeleteAll([](MessageBodyPtr) -> QCoro::Task<> {
        throw std::runtime_error("the store is gone");
        co_return;
    });
    confirmDelete(row);
    ASSERT_TRUE(
        waitUntil([&] { return appLog.join(QLatin1Char('\n')).contains(QStringLiteral("删除消息失败")); }));
    EXPECT_EQ(row->slide()->offset(), 160);
    EXPECT_EQ(row->conversation()->messages.length(), 1);
}

TEST_F(PanelActionsTest, PinningTellsTheServerFirstPutsTheChannelFirstOnceAndStoresTheList) {
    listed(QStringLiteral("chnewer"), 0, {QStringLiteral("newer")})->setUpdateTime(200);
    MessageBodyPtr older = listed(QStringLiteral("cholder"), 0, {QStringLiteral("older")});
    older->setUpdateTime(100);
    conversations->topList = {QStringLiteral("chother")};
    conversations->updateChatListSort();
    page = showPage();
    ASSERT_EQ(page->rows().size(), 2);
    ChatListItem* row = page->rows().at(1);
    ASSERT_EQ(row->conversation(), older);
    EXPECT_EQ(row->pinText(), app::text("in_top"));
    drag(row, {-50, -50});
    runSlides();
    QTest::mouseClick(row->pinButton(), Qt::LeftButton);
    EXPECT_TRUE(older->isTop);
    EXPECT_EQ(row->pinText(), app::text("cancel_top"));
    EXPECT_EQ(row->pinIcon(), QStringLiteral("unpin_ic"));
    EXPECT_EQ(conversations->topList, (QStringList{QStringLiteral("cholder"), QStringLiteral("chother")}));
    EXPECT_EQ(conversations->messageBodyList.front(), older);
    EXPECT_EQ(documents.get(QStringLiteral("IMTopList") + kOwnUuid), Json::array({"cholder", "chother"}));
    runSlides();
    EXPECT_EQ(row->slide()->offset(), 0);

    // The server and the other clients hear of it with the flag as it was (1: pin).
    ASSERT_TRUE(
        waitUntil([&] { return server.requestsTo(QStringLiteral("manage/group/add_top")).size() == 1; }));
    EXPECT_EQ(server.requestsTo(QStringLiteral("manage/group/add_top"))[0].json()["do_type"], 1);
    ASSERT_TRUE(waitUntil([&] {
        for (const Json& map : publishedOn(kOwnChannel)) {
            if (map.value("text", std::string()) == "topMessageChange") {
                return map["doType"] == 1 && map["channel"] == "cholder";
            }
        }
        return false;
    }));

    // Unpinning takes it out wherever it stands.
    conversations->topList = {QStringLiteral("chother"), QStringLiteral("cholder")};
    drag(row, {-50, -50});
    runSlides();
    QTest::mouseClick(row->pinButton(), Qt::LeftButton);
    EXPECT_FALSE(older->isTop);
    EXPECT_EQ(conversations->topList, QStringList{QStringLiteral("chother")});
    EXPECT_EQ(documents.get(QStringLiteral("IMTopList") + kOwnUuid), Json::array({"chother"}));
}

} // namespace
} // namespace newer_list_test
