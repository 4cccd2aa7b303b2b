// After a send the newer conversation page shows the new message whole: the list goes to its newest row,
// and the tab of the messages unread at the opening, which stands over the bottom of the list, goes away.
#include "newer_chat_page_fixture.h"

#include "app/chat_screen/chat_title_jumps.h"
#include "app/chat_screen/pc_input_view.h"
#include "app/ui_kit/mention_input.h"

#include <QScrollBar>

namespace {

using namespace newer_chat_page_test;

class NewerSendScrollTest : public NewerChatPageTest {
protected:
    void typeAndPressEnter(const QString& text) {
        QWidget* box = body()->inputView()->form()->textBox();
        window.activateWindow();
        box->setFocus();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    // The newest row's rectangle in the list's viewport.
    QRectF newestRow() const {
        const app::newer::RowsView* list = body()->list();
        return list->rowRect(list->model()->rowCount() - 1);
    }
};

TEST_F(NewerSendScrollTest, SendingShowsTheNewMessageWholeAndPutsTheUnreadTabAway) {
    addTexts(40, QStringLiteral("an older line"));
    makePage();
    body()->rebuild();
    auto* tab = page->findChild<app::ChatJumpToUnread*>();
    ASSERT_NE(tab, nullptr);
    QScrollBar* bar = body()->list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 600) << "the conversation is taller than the list";

    struct Case {
        const char* name;
        // How far the user had scrolled up from the newest message before sending.
        int scrolledUp;
    };
    int sent = 0;
    for (const Case& c : {Case{"at the newest message", 0}, Case{"further up the conversation", 600}}) {
        SCOPED_TRACE(c.name);
        // Many messages were unread at the opening: the tab is out.
        chat->unreadAtOpen = 41;
        chat->unreadButtonCount.setValue(41);
        EXPECT_EQ(tab->targetOffset(), 0);
        bar->setValue(bar->maximum() - c.scrolledUp);
        QCoreApplication::processEvents();

        typeAndPressEnter(QStringLiteral("reply %1").arg(++sent));
        published(kPeerChannel, std::size_t(sent));
        EXPECT_EQ(tab->targetOffset(), app::ChatJumpToUnread::kHiddenOffset) << "the send put the tab away";
        EXPECT_EQ(chat->unreadButtonCount.value(), 0);
        timers.advance(50);
        ASSERT_TRUE(waitUntil([&] { return bar->value() == bar->maximum(); }))
            << "the list went to its newest row";
        timers.advance(200);
        EXPECT_FALSE(chat->isScrollingToNewest.value());
        ASSERT_TRUE(waitUntil([&] { return !tab->isVisible(); }));
        drain();

        const QRectF row = newestRow();
        const ChatMessagePtr newest =
            body()->list()->model()->messageAtRow(body()->list()->model()->rowCount() - 1);
        ASSERT_NE(newest, nullptr);
        EXPECT_TRUE(newest->position) << "the user's message is the newest row";
        EXPECT_GE(row.top(), 0);
        EXPECT_LE(row.bottom(), body()->list()->viewport()->height())
            << "whole, not cut by the list's bottom";
        timers.advance(100);
        EXPECT_EQ(chat->unreadAtOpen, 0);
    }
}

} // namespace
