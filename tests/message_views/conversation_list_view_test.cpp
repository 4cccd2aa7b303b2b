/*
 * Drives the conversation list and the search results with records that listed() places in the
 * store, then checks what the model, the row facts and the widgets make of them. The records are
 * held by pointer, so a test can change a conversation after listing it and can see the store's
 * own changes through the same pointer. Refreshes go through a counter with a delay, and taps and
 * repeats run on a clock the tests advance by hand, so the order of change, advance and check
 * matters.
 */
#include "app/core/translation_service.h"
#include "views_fixture.h"

#include "app/chat_screen/pc_chat_search_widget.h"
#include "app/contacts/pc_main_contact_controller.h"
#include "app/message_views/conversation_menu.h"
#include "app/ui_kit/message_menus.h"
#include "framework/translations.h"

#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>

namespace views_test {
namespace {

using app::BuildMessageWidget;
using app::ConversationRowFacts;

class ConversationListViewTest : public ViewsTest {
protected:
    // Reads the model and not the painted rows, so the result has the model's order and does not
    // depend on what has been drawn yet.
    QStringList shownChannels(const BuildMessageWidget& list) const {
        QStringList channels;
        for (const MessageBodyPtr& conversation : list.model()->conversations()) {
            channels << conversation->sendChannel;
        }
        return channels;
    }

    // Sends a press without a release, because the menu opens on the press alone. The press goes
    // to the viewport, the widget that receives a list view's mouse events, and the pending events
    // run so that the menu is there when the caller looks for it.
    void pressRight(BuildMessageWidget& list, int row) {
        QTest::mousePress(list.listView()->viewport(), Qt::RightButton, {}, list.rowRect(row).center());
        QCoreApplication::processEvents();
    }

    // The cast gives null both when the layer holds nothing and when it holds some other widget,
    // so null stands for a closed menu. Callers assert on it before they use the pointer.
    app::PCChatMenuView* openMenu() const {
        return qobject_cast<app::PCChatMenuView*>(app::MessageToolController::conversationMenuLayer().content());
    }
};

// The list shows the store's conversations in its order, with those that hold no message but unread ones;
// those with neither are left out.
TEST_F(ConversationListViewTest, ShowsTheStoresConversationsInItsOrder) {
    listed(QStringLiteral("chfirst001"), 0, {QStringLiteral("hello")});
    // No message and no unread count: this is the one record of the four that must be left out.
    // The next one has no message either, but its 4 unread keep it in the list.
    listed(QStringLiteral("chempty002"), 0, {});
    listed(QStringLiteral("chunread03"), 4, {});
    listed(QStringLiteral("chthird004"), 1, {QStringLiteral("later")});
    auto* list = show(new BuildMessageWidget);
    EXPECT_EQ(shownChannels(*list), (QStringList{"chfirst001", "chunread03", "chthird004"}));
    EXPECT_TRUE(list->listView()->isVisible());
    EXPECT_FALSE(list->emptyText()->isVisible());

    // A refresh request reorders with the store, once the counter's delay has passed.
    std::swap(conversations->messageBodyList[0], conversations->messageBodyList[3]);
    // The swap leaves the store as chthird004, chempty002, chunread03, chfirst001. Swapping tells
    // the list nothing; raising the counter is the request, and until its delay has passed the
    // list keeps the old order, as the next check shows.
    messages->refreshCount += 1;
    EXPECT_EQ(shownChannels(*list).first(), QStringLiteral("chfirst001"));
    passRefresh();
    EXPECT_EQ(shownChannels(*list), (QStringList{"chthird004", "chunread03", "chfirst001"}));
}

// Needs no fixture, as the badge text depends on the number alone. 99 and 100 are the two sides of
// the limit: the first is still written out, the second becomes dots.
TEST(ConversationRowBadge, EmptyForNoneTheNumberUpTo99AndDotsAbove) {
    EXPECT_EQ(app::unreadBadgeText(0), QString());
    EXPECT_EQ(app::unreadBadgeText(1), QStringLiteral("1"));
    EXPECT_EQ(app::unreadBadgeText(99), QStringLiteral("99"));
    EXPECT_EQ(app::unreadBadgeText(100), QStringLiteral("..."));
}

// What each row shows, from real records of the store.
TEST_F(ConversationListViewTest, RowsShowTheirMarks) {
    const MessageBodyPtr plain = listed(QStringLiteral("chplain001"), 0, {QStringLiteral("from the partner")});
    const MessageBodyPtr own = listed(QStringLiteral("chownread2"), 0, {QStringLiteral("mine")});
    own->nickName = QStringLiteral("Ada");
    // Both names are set, so the name check below can tell which one wins; with only one of them
    // it would pass in either order.
    own->remarkName = QStringLiteral("Countess");
    (*own->messages.first())->position = true;
    (*own->messages.first())->isRead = true;
    const MessageBodyPtr pinned = listed(QStringLiteral("chpinned03"), 120, {QStringLiteral("pinned")});
    pinned->isTop = true;
    pinned->hasAtMe = true;
    // This is what gives the row its mute mark: the flag set to false means muted, not the other
    // way round.
    pinned->groupVoice = false;
    // 99 unread is the largest count shown as a number, while the pinned record's 120 is past the
    // limit and gives dots.
    const MessageBodyPtr stranger = listed(QStringLiteral("chstrange4"), 99, {QStringLiteral("who")});
    stranger->isNotFriend = true;
    const MessageBodyPtr drafted = listed(QStringLiteral("chdrafted5"), 0, {QStringLiteral("old text")});
    drafted->draft = QStringLiteral("still typing");
    // The draft time is in milliseconds. Ten in the morning UTC falls on 5 March in zones from
    // UTC-10 to just below UTC+14, so a conversion to local time would rarely move the expected
    // date.
    drafted->draftTime = QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();

    const QString open = QStringLiteral("chplain001");
    // The facts come from the record and the channel of the open conversation, with no widget
    // involved. Only this record matches the open channel, so its tint comes from being open,
    // while the pinned row further down is tinted without being open.
    const ConversationRowFacts plainRow = app::conversationRowFacts(*plain, open);
    EXPECT_TRUE(plainRow.tinted) << "the open conversation";
    EXPECT_EQ(plainRow.readMark, QStringLiteral("ic_markk")) << "the partner's newest message";
    EXPECT_EQ(plainRow.text, QStringLiteral("from the partner"));
    EXPECT_TRUE(plainRow.draftLabel.isEmpty());
    EXPECT_FALSE(plainRow.stranger || plainRow.mentioned || plainRow.pinned || plainRow.muted);
    EXPECT_EQ(plainRow.time, QStringLiteral("1/1/1970"));

    const ConversationRowFacts ownRow = app::conversationRowFacts(*own, open);
    EXPECT_FALSE(ownRow.tinted);
    EXPECT_EQ(ownRow.readMark, QStringLiteral("ic_seen"));
    EXPECT_EQ(ownRow.name, QStringLiteral("Countess")) << "the remark before the nickname";

    const ConversationRowFacts pinnedRow = app::conversationRowFacts(*pinned, open);
    EXPECT_TRUE(pinnedRow.tinted && pinnedRow.pinned && pinnedRow.mentioned && pinnedRow.muted)
        << "the pin and the mention side by side, and the mute mark";
    EXPECT_EQ(pinnedRow.badge, QStringLiteral("..."));
    const ConversationRowFacts pinnedAndOpen = app::conversationRowFacts(*pinned, QStringLiteral("chpinned03"));
    EXPECT_TRUE(pinnedAndOpen.tinted) << "open and pinned: the same tint";

    const ConversationRowFacts strangerRow = app::conversationRowFacts(*stranger, open);
    EXPECT_TRUE(strangerRow.stranger);
    EXPECT_EQ(strangerRow.badge, QStringLiteral("99"));

    // A draft replaces three things at once: a label goes in front, the typed text takes the place
    // of "old text", and the time becomes the draft's because it is later than the message's.
    const ConversationRowFacts draftRow = app::conversationRowFacts(*drafted, open);
    EXPECT_EQ(draftRow.draftLabel, QStringLiteral("[") + app::text("Draft") + QStringLiteral("] "));
    EXPECT_EQ(draftRow.text, QStringLiteral("still typing"));
    EXPECT_EQ(draftRow.time, QStringLiteral("5/3/2024")) << "the draft is newer than the last message";

    // The painter draws every row without a fault.
    auto* list = show(new BuildMessageWidget);
    // Each of the five records has a message, so none is left out. The assertion stops the test
    // before it asks for the rectangle of a row that might not exist.
    ASSERT_EQ(list->model()->rowCount(), 5);
    EXPECT_EQ(list->rowRect(0).height(), app::BuildMessageItemWidget::kRowHeight);
    // The image only gives the painter something to draw on. Its pixels are not compared, so this
    // covers the paint code running through for each kind of row and not how the rows look.
    QImage image(list->size(), QImage::Format_ARGB32);
    list->render(&image);
}

// The right press selects the row until its menu closes, by a choice or by a press beside it, and asks
// for a refresh at once and again 1.5 s later.
TEST_F(ConversationListViewTest, TheRightPressSelectsTheRowUntilTheMenuCloses) {
    listed(QStringLiteral("chfirst001"), 0, {QStringLiteral("hello")});
    const MessageBodyPtr pinned = listed(QStringLiteral("chpinned02"), 0, {QStringLiteral("top")});
    pinned->isTop = true;
    auto* list = show(new BuildMessageWidget);
    // The refresh checks below compare with this starting value, so requests counted before the
    // press do not disturb them.
    const int before = messages->refreshCount.value();

    pressRight(*list, 0);
    EXPECT_EQ(list->model()->selectedChannel(), QStringLiteral("chfirst001"));
    app::PCChatMenuView* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions(), (QList<app::ChatMenu>{app::ChatMenu::top, app::ChatMenu::delete_}));
    passRefresh();
    EXPECT_EQ(messages->refreshCount.value(), before + 1);
    // Stops 10 ms short of the second request: the time already spent on the first refresh delay
    // is taken off the 1.5 s. The next advance supplies the missing 10 ms, which pins the moment
    // from both sides.
    timers.advance(BuildMessageWidget::kSecondRefreshMs - app::MessageController::kRefreshDelayMs - 10);
    EXPECT_EQ(messages->refreshCount.value(), before + 1);
    timers.advance(10);
    passRefresh();
    EXPECT_EQ(messages->refreshCount.value(), before + 2);
    EXPECT_EQ(list->model()->selectedChannel(), QStringLiteral("chfirst001")) << "still open after a rebuild";

    // A press beside the menu closes it and clears the selection.
    QWidget* layer = menu->parentWidget();
    ASSERT_NE(layer, nullptr);
    // A point 2 pixels in from the layer's corner lies outside the menu, which opened by the
    // pressed row. The layer was fetched from the menu beforehand, since the menu is gone after
    // this press.
    QTest::mousePress(layer, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(layer, Qt::LeftButton, {}, QPoint(2, 2));
    QCoreApplication::processEvents();
    EXPECT_EQ(openMenu(), nullptr);
    EXPECT_TRUE(list->model()->selectedChannel().isEmpty());

    // The pinned row's menu offers the unpin; its choice closes the menu too.
    pressRight(*list, 1);
    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions(), (QList<app::ChatMenu>{app::ChatMenu::inTop, app::ChatMenu::delete_}));
    EXPECT_EQ(list->model()->selectedChannel(), QStringLiteral("chpinned02"));
    ASSERT_FALSE(menu->entries().isEmpty());
    // The entries follow the order of the actions, so the first one is the unpin checked just
    // above.
    QWidget* unpin = menu->entries().first();
    QTest::mousePress(unpin, Qt::LeftButton, {}, unpin->rect().center());
    QTest::mouseRelease(unpin, Qt::LeftButton, {}, unpin->rect().center());
    // No events are run between the release and this check, so the choice itself has to close the
    // menu and clear the selection, without waiting for the store.
    EXPECT_EQ(openMenu(), nullptr);
    EXPECT_TRUE(list->model()->selectedChannel().isEmpty());
    // The unpin reaches the record later than the menu closes, so it is waited for. The record is
    // the one the store holds, which is why the change shows here.
    EXPECT_TRUE(testing_support::waitUntil([&] { return !pinned->isTop; })) << "the store unpinned it";
}

// A tap opens the conversation, once per 300 ms, and never while another one is being opened.
TEST_F(ConversationListViewTest, ATapWhileAnotherOpenRunsDoesNothing) {
    listed(QStringLiteral("chfirst001"), 0, {QStringLiteral("hello")});
    auto* list = show(new BuildMessageWidget);
    // Set by hand to stand for an open that is still running. The tap must then be dropped without
    // being queued, or a second opening would turn up in the count below.
    messages->isGoingToChat = true;
    list->tapRow(0);
    settle();
    EXPECT_TRUE(pane.opened.empty());

    // 400 ms is past the 300 ms between taps, so the earlier, dropped tap cannot be what decides
    // the outcome of the click that follows.
    timers.advance(400);
    messages->isGoingToChat = false;
    QTest::mouseClick(list->listView()->viewport(), Qt::LeftButton, {}, list->rowRect(0).center());
    settle();
    ASSERT_EQ(pane.opened.size(), 1u);
    EXPECT_EQ(pane.opened.front().channel, QStringLiteral("chfirst001"));
}

// Without conversations the list says so; a tap on the text returns the contacts pane to its plain list.
TEST_F(ConversationListViewTest, TheEmptyListsTapResetsTheContactsPane) {
    // The store is not empty here: it holds one conversation without messages or unread ones. The
    // empty text must follow what the list shows and not the size of the store.
    listed(QStringLiteral("chempty001"), 0, {});
    app::PcMainContactController& contacts = app::pcMainContactController();
    // Both flags are raised first, so that the tap has something to reset and the two checks at
    // the end cannot pass by default.
    contacts.showContactDetail.setValue(true);
    contacts.showAddFriendList.setValue(true);
    auto* list = show(new BuildMessageWidget);
    EXPECT_FALSE(list->listView()->isVisible());
    ASSERT_TRUE(list->emptyText()->isVisible());
    EXPECT_EQ(list->emptyText()->text(), app::text("no_message"));
    EXPECT_EQ(list->emptyText()->mapTo(list, QPoint(0, 0)).y(), BuildMessageWidget::kEmptyTop);

    QTest::mouseClick(list->emptyText(), Qt::LeftButton);
    EXPECT_FALSE(contacts.showContactDetail.value());
    EXPECT_FALSE(contacts.showAddFriendList.value());
    // The registry outlives the test, so the controller is taken out again. The reference above
    // must not be used after this line.
    framework::Registry::instance().remove<app::PcMainContactController>({}, true);
}

// A keyword that matches one friend and two messages: the friends' header and row, the messages' header
// and two hits; the list comes back once the results are gone.
TEST_F(ConversationListViewTest, SearchResultsTakeTheListsPlaceWhileThereAreAny) {
    const MessageBodyPtr grace = listed(QStringLiteral("chgrace001"), 0, {QStringLiteral("hello there")});
    grace->nickName = QStringLiteral("Grace");
    auto* view = show(new app::MessagePcView);
    EXPECT_FALSE(view->showsResults());

    // Builds a hit as a pair: the conversation it belongs to, whose name starts the row, and a
    // message whose text ends it, as in "Grace: the end".
    const auto hit = [&](const char* text) {
        Json map{{"mType", "text"}, {"text", text}};
        return app::SearchChatMessage{
            grace, std::make_shared<ChatMessage>(1, std::make_shared<Json>(map), QString(), QString(), 0)};
    };
    app::MessageSearchController& found = search();
    found.searchKey.setValue(QStringLiteral("he"));
    // The results are filled in by hand and no search runs. The counts say how the single
    // resultBodies list divides into sections: with 1, 0, 0 its one entry is a friend, and with 0,
    // 1, 0 further down the entry is a group.
    found.friendResultCount = 1;
    found.groupResultCount = 0;
    found.serviceResultCount = 0;
    found.resultBodies.assign({grace});
    found.messageResults.assign({hit("hello there"), hit("the end")});
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->showsResults());
    EXPECT_EQ(view->searchResults()->rowTexts(),
              (QStringList{QStringLiteral("#") + app::text("my_friends"), QStringLiteral("Grace"),
                           QStringLiteral("#") + app::text("message"), QStringLiteral("Grace: hello there"),
                           QStringLiteral("Grace: the end")}));

    // A group section's header is one phrase ("My group chats"), not two words glued together.
    const MessageBodyPtr group = listed(QStringLiteral("chgp000042"), 0, {QStringLiteral("x")}, true);
    group->nickName = QStringLiteral("Team");
    found.friendResultCount = 0;
    found.groupResultCount = 1;
    // The old hits have to go as well, otherwise the message section would still follow the
    // group's row.
    found.messageResults.assign({});
    found.resultBodies.assign({group});
    EXPECT_EQ(view->searchResults()->rowTexts(),
              (QStringList{QStringLiteral("#") + app::text("my_group_chats"), QStringLiteral("Team")}));

    // The group count is still 1 here, so an empty list of bodies, with no message hits left, is
    // enough to bring the conversations back.
    found.resultBodies.assign({});
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->showsResults());
    EXPECT_EQ(view->searchResults()->rowTexts(), (QStringList{app::text("search_members")}));
}

// Hits arrive in batches while the user reads further down: the rows made for the first batch stay (the
// same widgets, so the hovered row too), the scroll position holds, and the new hits join in the search's
// order. A new keyword starts again from an empty list at the top.
TEST_F(ConversationListViewTest, SearchHitsArrivingInBatchesKeepTheRowsAndTheScroll) {
    QList<MessageBodyPtr> friendHits;
    // The number is padded to two digits, from chfriend00 to chfriend39, so that the channels all
    // have the same length. Forty rows make the results tall enough to scroll.
    for (int i = 0; i < 40; ++i) {
        const MessageBodyPtr body = listed(QStringLiteral("chfriend%1").arg(i, 2, 10, QLatin1Char('0')), 0,
                                           {QStringLiteral("hello")});
        body->nickName = QStringLiteral("Friend %1").arg(i);
        friendHits.append(body);
    }
    auto* view = show(new app::MessagePcView);
    app::ChatSearchListWidget* results = view->searchResults();
    auto* scroll = results->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // Collects the cells in child order and skips hidden ones. Cells scrolled out of sight still
    // count as visible in Qt, so all 40 friends are found and not just those in the viewport.
    const auto shownCells = [&] {
        QList<QWidget*> cells;
        for (auto* cell : results->findChildren<app::ChatSearchListCell*>()) {
            if (cell->isVisible()) {
                cells.append(cell);
            }
        }
        return cells;
    };
    // Hides the fixture's function of the same name for this test. Widgets released with
    // deleteLater() are not reliably destroyed by processEvents() outside a running event loop, so
    // those events are sent explicitly; without that, a discarded row could still look alive.
    const auto settle = [] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    };
    const auto hit = [&](int conversation, const QString& text) {
        Json map{{"mType", "text"}, {"text", text.toStdString()}};
        return app::SearchChatMessage{
            friendHits.at(conversation),
            std::make_shared<ChatMessage>(1, std::make_shared<Json>(map), QString(), QString(), 0)};
    };

    app::MessageSearchController& found = search();
    found.searchKey.setValue(QStringLiteral("Friend"));
    found.friendResultCount = int(friendHits.size());
    found.resultBodies.assign(friendHits);
    settle();
    ASSERT_TRUE(view->showsResults());
    const QList<QWidget*> firstCells = shownCells();
    ASSERT_EQ(firstCells.size(), friendHits.size());
    // A QPointer turns null when its widget is destroyed. A plain pointer could not show that, and
    // a new widget might even get the old address.
    QList<QPointer<QWidget>> kept;
    for (QWidget* cell : firstCells) {
        kept.append(cell);
    }
    // A scroll bar clamps its value to the maximum, so with shorter results the 500 set next would
    // not hold and the later comparison would mean nothing.
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 500);
    scroll->verticalScrollBar()->setValue(500);

    QStringList expected{QStringLiteral("#") + app::text("my_friends")};
    for (const MessageBodyPtr& body : friendHits) {
        expected << *body->nickName;
    }
    expected << QStringLiteral("#") + app::text("message");
    QList<app::SearchChatMessage> batch;
    for (int i = 0; i < 15; ++i) {
        batch.append(hit(i, QStringLiteral("first hello %1").arg(i)));
        expected << QStringLiteral("Friend %1: first hello %1").arg(i);
    }
    found.messageResults.update([&](QList<app::SearchChatMessage>& shown) { shown.append(batch); });
    settle();
    batch.clear();
    for (int i = 0; i < 15; ++i) {
        // The second batch counts down from friend 39 to friend 25, so it shares no conversation
        // with the first batch, which used 0 to 14. For i = 3 the row reads "Friend 36: then hello
        // 3". In the end 72 rows are expected: 2 headers, 40 friends and 30 hits.
        batch.append(hit(39 - i, QStringLiteral("then hello %1").arg(i)));
        expected << QStringLiteral("Friend %1: then hello %2").arg(39 - i).arg(i);
    }
    found.messageResults.update([&](QList<app::SearchChatMessage>& shown) { shown.append(batch); });
    settle();

    EXPECT_EQ(scroll->verticalScrollBar()->value(), 500);
    const QList<QWidget*> cellsAfter = shownCells();
    for (int i = 0; i < kept.size(); ++i) {
        ASSERT_FALSE(kept[i].isNull()) << "row " << i << " was made again";
        // Being alive is not enough: each kept row must also stand at its old index, so the new
        // hits have to come after the friends.
        EXPECT_EQ(cellsAfter.indexOf(kept[i].data()), i);
    }
    EXPECT_EQ(results->rowTexts(), expected);

    // Another keyword: none of the old rows stay, and the list is read from the top.
    found.resultBodies.assign({});
    found.messageResults.assign({});
    found.searchKey.setValue(QStringLiteral("Friend 1"));
    found.friendResultCount = 1;
    found.resultBodies.assign({friendHits.at(1)});
    settle();
    // Friend 1 is among the new results too, so a null pointer here shows that its row was made
    // afresh and not carried over from the old keyword.
    EXPECT_TRUE(kept[1].isNull());
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    EXPECT_EQ(results->rowTexts(),
              (QStringList{QStringLiteral("#") + app::text("my_friends"), QStringLiteral("Friend 1")}));
}

} // namespace
} // namespace views_test
