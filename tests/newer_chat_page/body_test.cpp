// The message list and input area of the newer page: the row rule, the short and overflow modes, the scroll
// hooks, the multi-select bar and the bottom panel slot; and the mention picker over it.
#include "newer_chat_page_fixture.h"

#include "app/chat_screen/pc_input_view.h"
#include "app/message_views/zavezozor_select_at_user_view.h"
#include "app/ui_kit/mention_input.h"
#include "app/ui_kit/throttle_button.h"

#include <QScrollBar>
#include <QVariantAnimation>

namespace {

using namespace newer_chat_page_test;
using app::ZavezozorRowShow;

// Builds a message that carries only its kind, which together with the unread-line flag is what
// the row rule's cases vary.
ChatMessagePtr entry(const char* kind, bool unreadLine = false) {
    auto message = std::make_shared<ChatMessage>(1, std::make_shared<Json>(Json{{"mType", kind}}), QString(),
                                                 QString(), 2, app::ChatMessage::Options{});
    message->isUnReadLine = unreadLine;
    return message;
}

TEST(ZavezozorRowRule, GoneEntriesTakeNoSpaceAndTheUnreadLineNeedsAShownEntryBelow) {
    struct Case {
        const char* name;
        std::vector<ChatMessagePtr> newestFirst;
        int index;
        ZavezozorRowShow expected;
    };
    // Index 0 is the newest entry, so the entries shown below a line are those with smaller
    // indexes. A line at 2 looks at entries 1 and 0: two deleted ones hide it, while one text at 0
    // is enough to show it. At index 0 nothing is below, so the line is hidden.
    const std::vector<Case> cases = {
        {"out of range", {entry("text")}, 1, ZavezozorRowShow::none},
        {"negative", {entry("text")}, -1, ZavezozorRowShow::none},
        {"deleted", {entry("delete")}, 0, ZavezozorRowShow::none},
        {"cleared", {entry("clearHistory")}, 0, ZavezozorRowShow::none},
        {"a text", {entry("text")}, 0, ZavezozorRowShow::message},
        {"unread line at row 0", {entry("", true)}, 0, ZavezozorRowShow::none},
        {"unread line over deleted only",
         {entry("delete"), entry("delete"), entry("", true)},
         2,
         ZavezozorRowShow::none},
        {"unread line over one text",
         {entry("text"), entry("delete"), entry("", true)},
         2,
         ZavezozorRowShow::unreadLine},
    };
    for (const Case& c : cases) {
        // at() throws on a bad index, so the cases with index 1 of 1 and index -1 also prove that
        // the rule checks the range before it asks for an entry.
        const auto at = [&c](int i) { return c.newestFirst.at(static_cast<std::size_t>(i)); };
        EXPECT_EQ(app::zavezozorRowShowFor(static_cast<int>(c.newestFirst.size()), at, c.index), c.expected)
            << c.name;
    }
}

TEST_F(NewerChatPageTest, AShortListSitsAtTheTopAndOnlyBouncesUntilTheEntryLimit) {
    // Tall enough for fourteen short messages.
    window.resize(420, 1600);
    // One entry below the limit: the list must still be in its short mode. The window was resized
    // first because makePage() copies the window's size into the page.
    addTexts(app::ZavezozorChatBody::kEntryLimit - 1);
    makePage();
    body()->rebuild();
    EXPECT_FALSE(body()->listScrolls());
    EXPECT_EQ(body()->list()->y(), app::ZavezozorChatBody::kTopSpace);
    EXPECT_LT(body()->list()->height(), chat->listMaxHeight) << "hugs its rows";
    EXPECT_EQ(body()->list()->verticalScrollBar()->maximum(), 0);

    // The scroll bar has no range here, so the wheel turn can only show up as a bounce offset,
    // which then returns to 0 over time.
    wheel(body()->list()->viewport(), -240);
    EXPECT_NE(body()->bounceOffset(), 0) << "a pull moves the list";
    EXPECT_TRUE(waitUntil([&] { return body()->bounceOffset() == 0; })) << "and it springs back";

    // The count alone switches the mode: this entry reaches kEntryLimit, and the list takes the
    // full height less the top space instead of hugging its rows.
    addTexts(1);
    body()->rebuild();
    EXPECT_TRUE(body()->listScrolls());
    EXPECT_EQ(body()->list()->height(), chat->listMaxHeight - app::ZavezozorChatBody::kTopSpace);
}

TEST_F(NewerChatPageTest, TallMessagesSwitchToOverflowAtTheNextMeasurementAndStayThere) {
    // Three messages of forty lines each, so the switch comes from the measured height and not
    // from the number of entries.
    const QString tall = QStringLiteral("line\n").repeated(40);
    addTexts(3, tall);
    makePage();
    body()->rebuild();
    // A rebuild does not measure at once. The mode is still the short one until kMeasureDelayMs
    // has passed, and code that reads it right after a rebuild sees the old value.
    EXPECT_FALSE(body()->overflowMode());
    timers.advance(app::ZavezozorChatBody::kMeasureDelayMs);
    EXPECT_TRUE(body()->overflowMode());
    EXPECT_GE(chat->listContentHeight, chat->listMaxHeight);

    // Deleting them leaves the mode as it is.
    chat->messageBody->messages.clear();
    addTexts(1);
    body()->rebuild();
    timers.advance(app::ZavezozorChatBody::kMeasureDelayMs);
    // One short message would fit easily, so a mode worked out afresh from the height would be
    // false here; it is kept once it has been set.
    EXPECT_TRUE(body()->overflowMode());
    EXPECT_TRUE(body()->listScrolls());
}

TEST_F(NewerChatPageTest, DeletedAndClearedEntriesTakeNoSpaceInTheList) {
    add(Json{{"mType", "text"}, {"text", "kept"}});
    const ChatMessagePtr deleted = add(Json{{"mType", "delete"}});
    const ChatMessagePtr cleared = add(Json{{"mType", "clearHistory"}});
    makePage();
    body()->rebuild();
    const auto& model = *body()->list()->model();
    // The rows are looked up by time token, so the check does not depend on how the model numbers
    // them.
    EXPECT_EQ(body()->list()->rowRect(model.rowOfTimeToken(deleted->timetoken)).height(), 0);
    EXPECT_EQ(body()->list()->rowRect(model.rowOfTimeToken(cleared->timetoken)).height(), 0);
}

TEST_F(NewerChatPageTest, ADragDropsTheFocusAndHidesThePanelAfterItsDelay) {
    addTexts(20);
    makePage();
    body()->rebuild();
    chat->panelController.setValue(app::PanelType::emoji);
    ASSERT_NE(body()->panel(), nullptr) << "the emoji panel in the slot";
    QWidget* box = body()->inputView()->form()->textBox();
    // A widget gets the keyboard focus only in an active window; without this the focus check
    // below could pass with the focus never having been in the box.
    window.activateWindow();
    box->setFocus();
    wheel(body()->list()->viewport(), 120);
    EXPECT_FALSE(box->hasFocus());
    // Stops 1 ms short of the delay and then steps over it, so both a panel that hides too early
    // and one that hides too late fail the test.
    timers.advance(app::ZavezozorChatBody::kHidePanelDelayMs - 1);
    EXPECT_EQ(chat->panelController.value(), app::PanelType::emoji);
    timers.advance(1);
    EXPECT_EQ(chat->panelController.value(), app::PanelType::none);
    EXPECT_EQ(body()->panel(), nullptr);
}

TEST_F(NewerChatPageTest, AScrollThatRestartsBeforeTheEndTimerKeepsTheStateUp) {
    addTexts(20);
    makePage();
    body()->scrollStarted();
    EXPECT_EQ(chat->listScrollState.value(), 1);
    body()->scrollEnded();
    // Leaves 50 ms on the end timer. The restart comes before it fires, and the next 100 ms run
    // past the old deadline, so a timer that was not cancelled would have set the state to 0.
    timers.advance(app::ZavezozorChatBody::kScrollEndMs - 50);
    body()->scrollStarted();
    timers.advance(100);
    EXPECT_EQ(chat->listScrollState.value(), 1) << "the restart cancelled the end timer";
    body()->scrollEnded();
    timers.advance(app::ZavezozorChatBody::kScrollEndMs);
    EXPECT_EQ(chat->listScrollState.value(), 0);
}

TEST_F(NewerChatPageTest, TheMultiSelectBarWithNothingTickedShowsTheToast) {
    addTexts(3);
    makePage();
    EXPECT_TRUE(body()->inputView()->isVisible());
    // The flag swaps the two widgets: the bar is shown and the input view is hidden, with no
    // rebuild called from here.
    chat->isMultiSelect.setValue(true);
    EXPECT_TRUE(body()->multiSelectBar()->isVisible());
    EXPECT_EQ(body()->multiSelectBar()->height(), app::ZavezozorChatBody::kMultiSelectHeight);
    EXPECT_FALSE(body()->inputView()->isVisible());
    // Drops toasts from the set-up, because the comparison below is with the whole list.
    toasts.clear();
    QTest::mouseClick(body()->deleteButton(), Qt::LeftButton);
    timers.advance(300);
    QTest::mouseClick(body()->forwardButton(), Qt::LeftButton);
    EXPECT_EQ(toasts, (QStringList{QStringLiteral("Please select a message"),
                                   QStringLiteral("Please select a message")}));
    // A click with nothing ticked only tells the user; it does not leave the multi-select mode.
    EXPECT_TRUE(chat->isMultiSelect.value());
}

// ---- The mention picker ----

TEST_F(NewerChatPageTest, ThePickerAddsItsAllMembersEntryOnceOverTwoOpenings) {
    openGroup();
    // The controller and its two members have to be in place before the picker opens, since the
    // picker takes its rows from them.
    app::MemberListSelectController& picker = members(2);
    makePage();
    chat->isAtListVisible.setValue(true);
    ASSERT_NE(body()->atView(), nullptr);
    // Two members and the all-members entry. That entry is written into the controller's own list,
    // which outlives the view, so the second opening finds it there and must not add another: 3
    // rows again, not 4.
    EXPECT_EQ(body()->atView()->rowCount(), 3);
    chat->isAtListVisible.setValue(false);
    EXPECT_EQ(body()->atView(), nullptr) << "removed at once";
    chat->isAtListVisible.setValue(true);
    EXPECT_EQ(body()->atView()->rowCount(), 3);
    EXPECT_EQ(picker.memberList.value().size(), 3);
    EXPECT_FALSE(picker.memberList.value().first().userId);
}

TEST_F(NewerChatPageTest, ThePickerOpensFullWithFewRowsAndAtThreePointEightRowsWithMany) {
    // Heights in the page's units: n rows are n × 52 + 24 design units, 1.5 of them to a pixel; 3.8 rows
    // are 131.73 pixels.
    struct Case {
        int rows;
        int window;
        int full;
        double opening;
    };
    // Four rows: 4 × 52 + 24 = 232 units, 154.67 pixels, rounded to 155, so the sheet opens at
    // 131.73 / 155. One and three rows are lower than 131.73 pixels and open in full. Thirty rows
    // would need 1056 pixels and are held to the window's 800, as ten rows, 363 pixels, are held
    // to 300.
    for (const Case& c : {Case{1, 800, 51, 1.0}, Case{3, 800, 120, 1.0}, Case{4, 800, 155, 131.7333 / 155},
                          Case{6, 800, 224, 131.7333 / 224}, Case{30, 800, 800, 131.7333 / 800},
                          Case{10, 300, 300, 131.7333 / 300}}) {
        SCOPED_TRACE(c.rows);
        EXPECT_EQ(app::SelectAtUserView::maxHeightFor(c.rows, c.window), c.full);
        EXPECT_NEAR(app::SelectAtUserView::initialFractionFor(c.rows, c.window), c.opening, 1e-4);
        EXPECT_NEAR(app::SelectAtUserView::minFractionFor(c.rows, c.window), std::min(1.0, 131.7333 / c.full),
                    1e-4);
    }

    openGroup();
    // Nine members and the all-members entry make ten rows.
    members(9);
    makePage();
    chat->isAtListVisible.setValue(true);
    app::SelectAtUserView* sheet = body()->atView();
    // Jumps the slide to its end instead of waiting for it; the heights below hold only for a
    // sheet that has fully arrived.
    sheet->slide()->setCurrentTime(app::SelectAtUserView::kSlideMs);
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->height(), 132) << "3.8 rows of 52 units";
    EXPECT_EQ(sheet->rowWidget(1)->height(), 29) << "44 units";
    EXPECT_EQ(sheet->rowWidget(2)->y() - sheet->rowWidget(1)->y(), 29 + 5) << "an 8-unit separator";
    sheet->setFraction(1.0);
    EXPECT_EQ(sheet->height(), 363) << "dragged up to all rows: 10 × 52 + 24 units";
    // QRect::bottom() is the last row of pixels inside the rectangle, hence the 1: the sheet ends
    // flush with the message area.
    EXPECT_EQ(sheet->geometry().bottom(), body()->messageArea()->height() - 1);
}

TEST_F(NewerChatPageTest, AMemberTapInsertsTheMentionAfterTheSlideAndARepeatedTapDoesNothing) {
    openGroup();
    app::MemberListSelectController& picker = members(2);
    makePage();
    chat->isAtListVisible.setValue(true);
    app::SelectAtUserView* sheet = body()->atView();
    sheet->slide()->setCurrentTime(app::SelectAtUserView::kSlideMs);
    // Row 0 is the all-members entry, so row 1 is the first member, the one with id 100 and the
    // name Member 0.
    QTest::mouseClick(sheet->rowWidget(1), Qt::LeftButton);
    EXPECT_EQ(sheet->chosenRow(), 1);
    EXPECT_TRUE(picker.selectedList.value().isEmpty()) << "not before the slide ends";
    // Gets the second click past the 300 ms tap throttle, so what stops a second mention is the
    // choice already made and not the throttle.
    timers.advance(300);
    QTest::mouseClick(sheet->rowWidget(1), Qt::LeftButton);
    // Closing plays the slide backwards, so time 0 is its end, and that is the moment the member
    // is added to the selection. The picker itself goes only after a further kTempFinishMs.
    sheet->slide()->setCurrentTime(0);
    ASSERT_EQ(picker.selectedList.value().size(), 1) << "once";
    EXPECT_EQ(picker.selectedList.value().first().userId, 100);
    timers.advance(app::MemberListSelectController::kTempFinishMs);
    EXPECT_FALSE(chat->isAtListVisible.value());
    EXPECT_EQ(body()->atView(), nullptr);
    EXPECT_TRUE(chat->iController().contentController.text.value().contains(QStringLiteral("Member 0 ")))
        << chat->iController().contentController.text.value().toStdString();
}

TEST_F(NewerChatPageTest, AllMembersInsertsEverybodyForUserIdMinusOne) {
    openGroup();
    app::MemberListSelectController& picker = members(2);
    makePage();
    chat->isAtListVisible.setValue(true);
    // Called directly, with no slide or timer moved on afterwards: this entry closes the picker
    // and inserts its mention at once, unlike a tap on a member.
    body()->atView()->tapRow(0);
    EXPECT_FALSE(chat->isAtListVisible.value());
    const auto& mentions = chat->iController().contentController.atList;
    ASSERT_FALSE(mentions.empty());
    // The id is the text -1, which marks everybody, although the entry itself has no user id in
    // the member list.
    EXPECT_EQ(mentions.back().userId, QStringLiteral("-1"));
    EXPECT_TRUE(chat->iController().contentController.text.value().startsWith(QStringLiteral("All ")))
        << chat->iController().contentController.text.value().toStdString();
    (void)picker;
}

} // namespace
