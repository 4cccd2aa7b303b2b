// After a send the desktop conversation page shows the new message whole: the list goes to its newest
// row, and the tab of the messages unread at the opening, which stands over the bottom of the list, goes
// away.
#include "chat_area_fixture.h"

#include "app/chat_screen/chat_message_list.h"
#include "app/chat_screen/chat_title_jumps.h"
#include "app/messaging/message_model_ext.h"

namespace {

using namespace chat_area_test;

class DesktopSendScrollTest : public ChatAreaTest {};

TEST_F(DesktopSendScrollTest, SendingShowsTheNewMessageWholeAndPutsTheUnreadTabAway) {
    qint64 token = 17'000'000'000'000'000;
    for (int i = 0; i < 40; ++i) {
        token += 600'000'000;
        addReadPeerMessage(token, Json{{"mType", "text"}, {"text", "an older line"}});
    }
    page->bind();
    drain();
    app::ChatMessageList* list = page->list();
    auto* tab = page->findChild<app::ChatJumpToUnread*>();
    ASSERT_NE(tab, nullptr);
    list->model()->sync();
    ASSERT_GT(list->contentHeight(), list->viewport()->height() + 600.0) << "taller than the list";

    struct Case {
        const char* name;
        // The user had scrolled up from the newest message before sending.
        bool scrolledUp;
    };
    QStringList sent;
    for (const Case& c : {Case{"at the newest message", false}, Case{"further up the conversation", true}}) {
        SCOPED_TRACE(c.name);
        // Many messages were unread at the opening: the tab is out.
        chat->unreadAtOpen = 41;
        chat->unreadButtonCount.setValue(41);
        EXPECT_EQ(tab->targetOffset(), 0);
        if (c.scrolledUp) {
            list->scrollTo(8, 0);
            ASSERT_GT(list->fromBottom(), 0);
        }

        sent << QStringLiteral("reply %1").arg(sent.size() + 1);
        typeText(sent.back());
        QTest::keyClick(box(), Qt::Key_Return);
        published(kPeerChannel, std::size_t(sent.size()));
        EXPECT_EQ(tab->targetOffset(), app::ChatJumpToUnread::kHiddenOffset) << "the send put the tab away";
        EXPECT_EQ(chat->unreadButtonCount.value(), 0);
        timers.advance(50);
        ASSERT_TRUE(waitUntil([&] { return list->fromBottom() == 0; })) << "the list went to its newest row";
        timers.advance(200);
        EXPECT_FALSE(chat->isScrollingToNewest.value());
        ASSERT_TRUE(waitUntil([&] { return !tab->isVisible(); }));
        drain();

        const ChatMessagePtr newest = app::MessageModelExt::getChatMessageByIndex(*peer, 0);
        ASSERT_NE(newest, nullptr);
        EXPECT_TRUE(newest->position) << "the user's message is the newest entry";
        const QRectF row = list->itemRect(0);
        EXPECT_GE(row.top(), 0);
        EXPECT_LE(row.bottom(), list->viewport()->height()) << "whole, not cut by the list's bottom";
        timers.advance(100);
        EXPECT_EQ(chat->unreadAtOpen, 0);
    }
    QStringList texts;
    for (const Json& map : publishedOn(kPeerChannel)) {
        if (map.value("mType", std::string()) == "text") {
            texts << QString::fromStdString(map.value("text", std::string()));
        }
    }
    EXPECT_EQ(texts, sent);
}

} // namespace
