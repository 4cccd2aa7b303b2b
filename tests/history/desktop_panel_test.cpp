// The desktop history panel over the send path's conversation on a real table: the date functions of the
// calendar, the steppers, the panel's categories and search, and the rules of the list cells.
#include "history_fixture.h"

#include "app/history/desktop/history_calendar.h"
#include "app/history/desktop/pc_search_history_view.h"
#include "app/messaging/message_controller.h"
#include "app/service/app_file_utils.h"
#include "app/service/files/file_store.h"
#include "app/service/local_files.h"
#include "app/ui_kit/display_controls.h"
#include "app/ui_kit/send_file_dialog.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/time_labels.h"
#include "tests/fakes/https_server.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using namespace history_test;
using app::MessageBodyType;

TEST(HistoryCalendarDates, LastAndCurrentDaysFollowTheMonthAndToday) {
    // A fixed today keeps the table true on whatever day the tests run.
    const QDate today(2024, 5, 17);
    // The key is month/year without a leading zero. Normally last is the month's final day and
    // current its first; in the month of today both are today, so "5/2024" gives the 17th twice
    // while "5/2023" gives the 31st and the 1st.
    struct Case {
        const char* key;
        QDate last;
        QDate current;
    };
    const std::vector<Case> cases{
        {"2/2024", QDate(2024, 2, 29), QDate(2024, 2, 1)},
        {"2/2023", QDate(2023, 2, 28), QDate(2023, 2, 1)},
        {"2/1900", QDate(1900, 2, 28), QDate(1900, 2, 1)},
        {"4/2024", QDate(2024, 4, 30), QDate(2024, 4, 1)},
        {"12/2023", QDate(2023, 12, 31), QDate(2023, 12, 1)},
        {"5/2024", today, today},
        {"5/2023", QDate(2023, 5, 31), QDate(2023, 5, 1)},
        {"bad", QDate(), QDate()},
    };
    // The February rows cover the leap rule: 2024 has 29 days, 2023 has 28, and 1900 has 28
    // because a century year must divide by 400. A key that cannot be read gives two null dates.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(app::historyLastDay(QString::fromLatin1(c.key), today), c.last);
        EXPECT_EQ(app::historyCurrentDay(QString::fromLatin1(c.key), today), c.current);
    }
}

TEST(HistoryCalendarDates, TheYearStepperJumpsToTheNeighbouringYears) {
    // 11/2023, 12/2023, 1/2024.
    const QList<int> years{2023, 2023, 2024};
    // The arguments are the year at each position, the current position and the one asked for;
    // comparing the last two gives the direction. Back from 1/2024 lands on 12/2023, the nearest
    // month of the earlier year.
    EXPECT_EQ(app::yearStepperPosition(years, 2, 1), 1);
    // Position 1 is still 2023, so a forward step from 11/2023 passes over it to the first month
    // of 2024.
    EXPECT_EQ(app::yearStepperPosition(years, 0, 1), 2);
    EXPECT_EQ(app::yearStepperPosition(years, 1, 2), 2);
    // Nothing earlier than 2023: no change.
    EXPECT_EQ(app::yearStepperPosition(years, 1, 0), 1);
    // A request beyond the last position leaves the stepper where it is.
    EXPECT_EQ(app::yearStepperPosition(years, 2, 3), 2);
    EXPECT_EQ(app::yearStepperPosition({2023, 2024}, 1, 0), 0);
    EXPECT_EQ(app::yearStepperPosition({2023, 2024}, 0, 1), 1);
    // With one year or none there is nowhere to go; even the empty list gives 0 and not an invalid
    // index.
    EXPECT_EQ(app::yearStepperPosition({2024}, 0, 1), 0);
    EXPECT_EQ(app::yearStepperPosition({}, 0, 1), 0);
}

class DesktopPanelTest : public HistoryTest {
protected:
    void SetUp() override {
        HistoryTest::SetUp();
        // This service is shared by the whole process, so the channel set here is cleared again in
        // TearDown.
        app::MessageManagementService::instance().currentChannelId = kPeerChannel;
        // The open chat's friend, through whom the store finds the conversation's record.
        app::FriendList grace;
        grace.userId = 3;
        grace.nickName = QStringLiteral("Grace");
        grace.chatChannelName = kPeerChannel;
        grace.selfChannelName = kPeerChannel;
        app::MessageManagementService::instance().contacts().friends.add(3, grace);
    }
    void TearDown() override {
        // The dialog is destroyed before the controllers are taken from the registry, so its
        // widgets do not outlive what they show. The base tear-down comes last because the dialog
        // and the controllers work on what the base set-up made.
        dialog.reset();
        auto& registry = framework::Registry::instance();
        registry.remove<app::MessageController>({}, true);
        registry.remove<app::SearchHistoryHomeController>({}, true);
        app::MessageManagementService::instance().currentChannelId.clear();
        HistoryTest::TearDown();
    }
    // Builds and shows the dialog and lets its first events run, so the content can be read on
    // return. The panel belongs to the dialog: the pointer ends with dialog.reset() or with the
    // next call of open.
    app::PCChatHistoryManageView* open(std::optional<app::FriendList> friendRecord = std::nullopt,
                                       std::optional<app::GroupModel> group = std::nullopt) {
        dialog = std::make_unique<app::PCSearchHistoryView>(std::move(friendRecord), std::move(group));
        dialog->resize(767, 733);
        dialog->show();
        drain();
        return dialog->manageView();
    }
    // Has to be called before open() where a test needs content: the panel gets its controller
    // only if the conversation list is registered. The list works on the fixture's repository by
    // reference.
    void registerConversationList() {
        framework::Registry::instance().put(
            std::make_unique<app::MessageController>(*repository, app::MessageController::Options{}));
    }
    static void tap(QWidget* widget) {
        // A fatal assertion leaves only this helper, so after a null widget the calling test goes
        // on with its failure recorded.
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    std::unique_ptr<app::PCSearchHistoryView> dialog;
};

TEST_F(DesktopPanelTest, WithoutTheConversationListThePanelHasNoContent) {
    row({{"mType", "text"}, {"text", "hello"}}, tokenOn(2024, 1, 5));
    app::PCChatHistoryManageView* panel = open();
    // The stored row would be found otherwise; it is the missing conversation list that leaves the
    // panel without a controller and the list in its empty state.
    EXPECT_EQ(panel->controller(), nullptr);
    auto* text = qobject_cast<app::PCTextListHistoryView*>(panel->content());
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->showsEmptyState());
}

TEST_F(DesktopPanelTest, TheHeaderNamesTheFriendOrTheGroup) {
    app::FriendList grace;
    grace.nickName = QStringLiteral("Grace");
    EXPECT_EQ(app::historyPanelName(grace, std::nullopt), QStringLiteral("Grace"));
    // The user's own remark for a friend comes before the nickname.
    grace.friendRemark = QStringLiteral("Amazing Grace");
    EXPECT_EQ(app::historyPanelName(grace, std::nullopt), QStringLiteral("Amazing Grace"));

    app::GroupModel team;
    // A group with neither a name nor members gives an empty header.
    EXPECT_EQ(app::historyPanelName(std::nullopt, team), QString());
    app::Members ada;
    ada.nickName = QStringLiteral("Ada");
    app::Members alan;
    alan.nickName = QStringLiteral("Alan");
    alan.friendRemark = QStringLiteral("Turing");
    // Without a group name the members are joined by a comma, each by remark before nickname:
    // "Ada" has no remark, and "Alan" shows as "Turing". A group name, once set, replaces the
    // joined list.
    team.list = std::vector<app::Members>{ada, alan};
    EXPECT_EQ(app::historyPanelName(std::nullopt, team), QStringLiteral("Ada,Turing"));
    team.chatGroupName = QStringLiteral("Team");
    EXPECT_EQ(app::historyPanelName(std::nullopt, team), QStringLiteral("Team"));

    registerConversationList();
    EXPECT_EQ(open(std::nullopt, team)->headerName(), QStringLiteral("Team"));
}

TEST_F(DesktopPanelTest, TheTextCategoryShowsAllMessagesOldestFirstThenTheSearchResults) {
    const qint64 first = tokenOn(2024, 1, 5);
    const qint64 second = tokenOn(2024, 1, 6);
    const qint64 third = tokenOn(2024, 1, 7);
    // The rows are stored out of time order, so the order expected below must come from the tokens
    // and not from insertion.
    row({{"mType", "text"}, {"text", "second words"}}, second);
    // A notification is not a message anyone wrote; four rows are stored and three are listed.
    row({{"mType", "notification"}, {"text", "joined"}}, tokenOn(2024, 1, 6) + 5);
    row({{"mType", "text"}, {"text", "first words"}}, first);
    row({{"mType", "text"}, {"text", "third"}}, third);
    registerConversationList();
    app::PCChatHistoryManageView* panel = open();
    ASSERT_NE(panel->controller(), nullptr);
    auto* text = qobject_cast<app::PCTextListHistoryView*>(panel->content());
    ASSERT_NE(text, nullptr);
    ASSERT_NE(panel->controller()->body, nullptr);
    ASSERT_TRUE(waitUntil([&] { return panel->controller()->allMessages.size() == 3; }))
        << panel->controller()->allMessages.size();
    // The controller's list and the view's are waited for one after the other, since the view
    // follows the controller.
    ASSERT_TRUE(waitUntil([&] { return text->shown().size() == 3; }));
    EXPECT_EQ(tokensOf(text->shown()), (std::vector<qint64>{first, second, third}));
    EXPECT_FALSE(panel->clearButton()->isVisible());

    QTest::keyClicks(panel->searchField(), QStringLiteral("words"));
    ASSERT_TRUE(waitUntil([&] { return text->shown().size() == 2; }));
    EXPECT_TRUE(panel->clearButton()->isVisible());
    // The keys are appended, so the field now holds "wordszzz", which no message contains.
    QTest::keyClicks(panel->searchField(), QStringLiteral("zzz"));
    ASSERT_TRUE(waitUntil([&] { return text->showsEmptyState(); }));

    tap(panel->clearButton());
    ASSERT_TRUE(waitUntil([&] { return text->shown().size() == 3; }));
    EXPECT_TRUE(panel->searchField()->text().isEmpty());
    EXPECT_FALSE(panel->clearButton()->isVisible());
    // Clearing brings back the full list in its first order, not the order of the last results.
    EXPECT_EQ(tokensOf(text->shown()), (std::vector<qint64>{first, second, third}));
}

// A search result's row holds one line: a typed line break shows as the space between the lines, so the row
// of a text of two lines draws as that of the same words joined by a space.
TEST_F(DesktopPanelTest, ATextOfTwoLinesShowsOnItsRowAsOneLine) {
    const qint64 at = tokenOn(2024, 1, 5);
    row({{"mType", "text"}, {"text", "line one\nline two"}}, at);
    // One token later, so this row comes second in the list and the two can be told apart by
    // index.
    row({{"mType", "text"}, {"text", "line one line two"}}, at + 1);
    registerConversationList();
    app::PCChatHistoryManageView* panel = open();
    auto* text = qobject_cast<app::PCTextListHistoryView*>(panel->content());
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(waitUntil([&] { return text->shown().size() == 2; }));
    // The search results are the one-line rows.
    QTest::keyClicks(panel->searchField(), QStringLiteral("two"));
    QListView* list = text->list();
    // The visible list view shows that the panel has changed from its full list to the results;
    // both texts contain "two".
    ASSERT_TRUE(waitUntil([&] { return list->isVisible() && list->model()->rowCount() == 2; }));
    QCoreApplication::processEvents();
    // visualRect answers in viewport coordinates, so the picture has to be of the viewport for the
    // rectangles below to fit it.
    const QImage shot = list->viewport()->grab().toImage();
    const QRect broken = list->visualRect(list->model()->index(0, 0));
    const QRect joined = list->visualRect(list->model()->index(1, 0));
    ASSERT_FALSE(broken.isEmpty());
    // The text line, 38 down in the row, left of the "view context" link's place.
    const QRect strip(0, 38, broken.width() - 120, 24);
    // The strip is relative to a row and is moved to each row's corner in turn. The same pixels in
    // both mean that the line break drew exactly as a space.
    EXPECT_EQ(shot.copy(strip.translated(broken.topLeft())), shot.copy(strip.translated(joined.topLeft())));
}

TEST_F(DesktopPanelTest, ViewContextLeavesThePanelOnlyFromItsLink) {
    row({{"mType", "text"}, {"text", "hello"}}, tokenOn(2024, 1, 5));
    registerConversationList();
    app::PCChatHistoryManageView* panel = open();
    ASSERT_NE(panel->controller(), nullptr);
    auto* text = qobject_cast<app::PCTextListHistoryView*>(panel->content());
    ASSERT_TRUE(waitUntil([&] { return text->cells().size() == 1; }));
    app::PCTextListSearchCell* cell = text->cells().first();
    EXPECT_FALSE(cell->previewLink()->isVisibleTo(cell));
    // A point away from the link: the click must neither jump nor leave the search, so the
    // controller stays registered.
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(100, 20));
    drain();
    EXPECT_TRUE(framework::Registry::instance().isRegistered<app::SearchHistoryHomeController>());
    // Enter and leave are sent straight to the cell, so hovering does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(cell, &enter);
    EXPECT_TRUE(cell->previewLink()->isVisibleTo(cell));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(cell, &leave);
    EXPECT_FALSE(cell->previewLink()->isVisibleTo(cell));
    // The link was hidden again by the leave event, and has to be shown before it can be tapped as
    // a user would.
    QCoreApplication::sendEvent(cell, &enter);
    tap(cell->previewLink());
    drain();
    // Viewing the context ends the search: its controller leaves the registry and the panel no
    // longer reports one.
    EXPECT_FALSE(framework::Registry::instance().isRegistered<app::SearchHistoryHomeController>());
    EXPECT_EQ(panel->controller(), nullptr);
}

TEST_F(DesktopPanelTest, TheListOfEveryMessageDrawsEachKindsBody) {
    // A row without a body name is checked as a plain label. A size left at {} is an empty QSize
    // and means that only a minimum is checked.
    struct Case {
        const char* name;
        Json map;
        // The body's object name; empty for a plain text.
        QString body;
        QSize size;
        QString text;
    };
    const QString unknown = framework::translate(QStringLiteral("unknown"));
    // The fallback text for a kind the list cannot draw; the "burning" case must show this and not
    // its own text.
    const QString unknownMessage = unknown + framework::translate(QStringLiteral("message"));
    const std::vector<Case> cases{
        {"image",
         {{"mType", "image"}, {"path", "https://cdn.example/p.png"}},
         QStringLiteral("historyImageThumbnail"),
         {121, 121},
         {}},
        {"video",
         {{"mType", "video"}, {"url", "https://cdn.example/t.png"}, {"path", "https://cdn.example/v.mp4"}},
         QStringLiteral("historyVideoThumbnail"),
         {121, 121},
         {}},
        {"file",
         {{"mType", "file"}, {"fileName", "notes.pdf"}, {"size", 2048}},
         QStringLiteral("historyFileCard"),
         {347, 80},
         QStringLiteral("notes.pdf")},
        {"nameless file", {{"mType", "file"}}, QStringLiteral("historyFileCard"), {347, 80}, unknown},
        {"text", {{"mType", "text"}, {"text", "plain words"}}, {}, {}, QStringLiteral("plain words")},
        {"link",
         {{"mType", "link"}, {"text", "https://example.org"}},
         {},
         {},
         QStringLiteral("https://example.org")},
        {"mention",
         {{"mType", "@"},
          {"text", " look~`here"},
          {"userList", R"({"index":"0","userId":"3","name":"Grace"})"}},
         QStringLiteral("historyChatBody"),
         {},
         {}},
        {"reply",
         {{"mType", "reply"}, {"replyType", "text"}, {"text", "yes"}, {"replyTimeToken", "1"}},
         QStringLiteral("historyChatBody"),
         {},
         {}},
        {"card",
         {{"mType", "card"}, {"text", R"({"nickName":"Alan","userId":"4"})"}},
         QStringLiteral("historyChatBody"),
         {},
         {}},
        {"voice",
         {{"mType", "voice"}, {"path", "https://cdn.example/v.mp3"}, {"timeLength", 75}},
         QStringLiteral("historyChatBody"),
         {},
         {}},
        {"burning", {{"mType", "burning"}, {"text", "secret"}}, {}, {}, unknownMessage},
    };
    qint64 token = tokenOn(2024, 1, 5);
    // Each row takes the next token, so the list keeps the table's order and cell i belongs to
    // case i.
    for (const Case& c : cases) {
        row(c.map, token++);
    }
    registerConversationList();
    app::PCChatHistoryManageView* panel = open();
    auto* text = qobject_cast<app::PCTextListHistoryView*>(panel->content());
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(waitUntil([&] { return text->shown().size() == int(cases.size()); }));
    text->allList()->verticalScrollBar()->setValue(text->allList()->verticalScrollBar()->maximum());
    // The scroll is repeated in the wait because the maximum can move as cells are added; one jump
    // to the old end might leave the last cells unbuilt.
    ASSERT_TRUE(waitUntil([&] {
        text->allList()->verticalScrollBar()->setValue(text->allList()->verticalScrollBar()->maximum());
        return text->cells().size() == int(cases.size());
    }));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        QWidget* body = text->cells()[int(i)]->body();
        ASSERT_NE(body, nullptr);
        if (c.body.isEmpty()) {
            auto* label = qobject_cast<QLabel*>(body);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), c.text);
            // A plain text has no object name, fixed size or inner name label, so the remaining
            // checks do not apply.
            continue;
        }
        EXPECT_EQ(body->objectName(), c.body);
        if (!c.size.isEmpty()) {
            EXPECT_EQ(body->size(), c.size);
        } else {
            // The chat row's bubble, never an empty box.
            EXPECT_GT(body->width(), 20);
            EXPECT_GT(body->height(), 20);
        }
        if (!c.text.isEmpty()) {
            // Reached only by the file cards. The nameless one must show the translated "unknown"
            // in place of a file name.
            auto* name = body->findChild<QLabel*>(QStringLiteral("historyFileName"));
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->text(), c.text);
        }
    }
    // Cell 1 is the video, the second case of the table.
    auto* play = text->cells()[1]->body()->findChild<QLabel*>(QStringLiteral("historyPlayIcon"));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->size(), QSize(37, 37));
}

// The rows are pictures, cards and painted bubbles: a screen reader (and a test driving the program through
// the bus) knows them only by the names the lists give them.
TEST_F(DesktopPanelTest, TheListsNameTheirRowsOnTheAccessibilityBus) {
    const qint64 day = tokenOn(2024, 1, 5);
    // Eight fillers take rows 0 to 7, so the rows under test are 8 to 11 and the list is long
    // enough to scroll.
    for (int i = 0; i < 8; ++i) {
        row({{"mType", "text"}, {"text", "filler " + std::to_string(i)}}, day + i);
    }
    // Past the last filler at day + 7, so the four special rows follow all the fillers.
    const qint64 first = day + 10;
    row({{"mType", "text"}, {"text", "plain words"}}, first);
    row(picture("https://cdn.example/p.png"), first + 1);
    row({{"mType", "file"}, {"fileName", "notes.pdf"}, {"size", 2048}}, first + 2);
    // The last argument marks the reply as the user's own, which is why its name must begin with
    // the word for "me" further down.
    row({{"mType", "reply"}, {"replyType", "text"}, {"text", "yes, at four"}, {"replyTimeToken", "1"}},
        first + 3, true);
    const QString time = app::getMessageTimeStamp(first);
    registerConversationList();
    app::PCChatHistoryManageView* panel = open();
    auto* text = qobject_cast<app::PCTextListHistoryView*>(panel->content());
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(waitUntil([&] { return text->cells().size() == 12; }));

    // The question goes to the widget inside the scroll area, as that is the one carrying the list
    // role and the rows.
    QAccessibleInterface* all = QAccessible::queryAccessibleInterface(text->allList()->widget());
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->role(), QAccessible::List);
    EXPECT_EQ(all->text(QAccessible::Name), framework::translate(QStringLiteral("tab_all")));
    ASSERT_EQ(all->childCount(), 12);
    struct Case {
        int row;
        QString name;
    };
    const QString picture = QStringLiteral("[") + framework::translate(QStringLiteral("picture")) + "]";
    const QString file = QStringLiteral("[") + framework::translate(QStringLiteral("file")) + "] notes.pdf";
    // A name is built as sender, content, time. Pictures and files put their translated kind in
    // brackets, and a file adds its name after it.
    const std::vector<Case> cases{
        {8, "Grace, plain words, " + time},
        {9, "Grace, " + picture + ", " + time},
        {10, "Grace, " + file + ", " + time},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        QAccessibleInterface* item = all->child(c.row);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->text(QAccessible::Name), c.name);
    }
    // A reply is named by its painted bubble: the quote's heading and the reply's text.
    const QString reply = all->child(11)->text(QAccessible::Name);
    EXPECT_TRUE(reply.startsWith(framework::translate(QStringLiteral("me")) + ", ")) << reply.toStdString();
    EXPECT_TRUE(reply.contains(QStringLiteral("yes, at four"))) << reply.toStdString();
    // Rows scrolled out of the view are out of sight.
    text->allList()->verticalScrollBar()->setValue(text->allList()->verticalScrollBar()->maximum());
    drain();
    // A row outside the viewport stays a child of the list, so indices do not shift while
    // scrolling; only its state changes.
    EXPECT_TRUE(all->child(0)->state().invisible);
    EXPECT_FALSE(all->child(11)->state().invisible);

    tap(panel->categoryButton(MessageBodyType::file));
    auto* files = qobject_cast<app::PCFileListHistoryView*>(panel->content());
    ASSERT_NE(files, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !files->showsEmptyState(); }));
    QAccessibleInterface* fileList = QAccessible::queryAccessibleInterface(files->list());
    ASSERT_NE(fileList, nullptr);
    EXPECT_EQ(fileList->text(QAccessible::Name), framework::translate(QStringLiteral("file")));
    ASSERT_EQ(fileList->childCount(), 1);
    // In the category of files the kind goes without saying: the name leaves out the bracketed
    // word and adds the formatted size instead.
    EXPECT_EQ(fileList->child(0)->text(QAccessible::Name), "Grace, notes.pdf, " +
                                                               app::LocalFiles::formatBytes(2048) + ", " +
                                                               app::getMessageTimeStamp(first + 2));

    tap(panel->categoryButton(MessageBodyType::image));
    auto* pictures = qobject_cast<app::PCImageListHistoryView*>(panel->content());
    ASSERT_NE(pictures, nullptr);
    // The pictures load a moment after the list opens.
    drain();
    // The fixture's clock is moved by exactly the load delay, so the test does not spend that time
    // waiting.
    timers.advance(app::PictureListHistoryController::kLoadDelayMs);
    ASSERT_TRUE(waitUntil([&] { return pictures->tiles().size() == 1; }));
    QAccessibleInterface* tile = QAccessible::queryAccessibleInterface(pictures->tiles().first());
    EXPECT_EQ(tile->role(), QAccessible::Button);
    EXPECT_EQ(tile->text(QAccessible::Name),
              "Grace, " + picture + ", " + app::getMessageTimeStamp(first + 1));

    // The days with messages say so; the others are plain numbers.
    app::PCDateListHistoryItemViewController dates(peer);
    testing_support::await(dates.getAllMessage());
    // The only month with messages is 1/2024, so the calendar shows January although the given
    // today is in May.
    app::PCDateListHistoryItemView view(&dates, QDate(2024, 5, 17));
    auto* grid = qobject_cast<app::MonthGridWidget*>(view.calendar());
    ASSERT_NE(grid, nullptr);
    // Day 5 holds the messages stored above and day 6 none; both have a button, so only the
    // description tells them apart.
    QAccessibleInterface* withMessages =
        QAccessible::queryAccessibleInterface(grid->dayWidget(5)->findChild<app::ThrottleButton*>());
    QAccessibleInterface* without =
        QAccessible::queryAccessibleInterface(grid->dayWidget(6)->findChild<app::ThrottleButton*>());
    EXPECT_EQ(withMessages->text(QAccessible::Name), QStringLiteral("5"));
    EXPECT_EQ(withMessages->text(QAccessible::Description),
              framework::translate(QStringLiteral("history_day_has_messages")));
    EXPECT_EQ(without->text(QAccessible::Name), QStringLiteral("6"));
    EXPECT_EQ(without->text(QAccessible::Description), QString());
    // The steppers' arrows say what they step.
    auto* months = qobject_cast<app::YearPickerButton*>(view.monthStepper());
    // The steppers come back as plain widgets; the cast gives access to their arrows and would be
    // null for another type.
    ASSERT_NE(months, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(months->backArrow())->text(QAccessible::Name),
              framework::translate(QStringLiteral("history_previous_month")));
    auto* years = qobject_cast<app::YearPickerButton*>(view.yearStepper());
    ASSERT_NE(years, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(years->forwardArrow())->text(QAccessible::Name),
              framework::translate(QStringLiteral("history_next_year")));
}

TEST_F(DesktopPanelTest, ARowOfAnUnknownKindWithoutASenderNamesItsKindAndHasNoBody) {
    ChatMessagePtr nameless = unstored({{"mType", "burning"}, {"uuid", "someone"}}, 1);
    // With the nickname gone and a uuid that is not the user's, no sender is left to name, so the
    // row falls back on its kind.
    nameless->nickName.clear();
    app::PCTextListSearchCell cell(nameless, nullptr);
    EXPECT_EQ(cell.nameText(), framework::translate(QStringLiteral("unknown")) +
                                   framework::translate(QStringLiteral("message")));
    // A single search cell of an unknown kind has no body at all, unlike the list of every
    // message, which shows the fallback text there.
    EXPECT_EQ(cell.body(), nullptr);
    // These nine kinds must be known to the cell; a kind dropped from its rule would turn up here
    // by name.
    for (const char* kind : {"video", "image", "file", "text", "link", "@", "reply", "card", "voice"}) {
        EXPECT_FALSE(app::PCTextListSearchCell::unknownMessage(*unstored({{"mType", kind}}, 1))) << kind;
    }
    EXPECT_TRUE(app::PCTextListSearchCell::unknownMessage(*unstored({{"mType", "burning"}}, 1)));
}

TEST_F(DesktopPanelTest, EveryVisitToACategoryReadsItsListAgain) {
    row({{"mType", "file"}, {"fileName", "a.pdf"}, {"size", 2048}}, tokenOn(2024, 1, 5));
    registerConversationList();
    app::PCChatHistoryManageView* panel = open();
    ASSERT_NE(panel->controller(), nullptr);
    auto& registry = framework::Registry::instance();
    tap(panel->categoryButton(MessageBodyType::file));
    drain();
    app::FileListHistoryController* firstFiles = registry.tryFind<app::FileListHistoryController>();
    ASSERT_NE(firstFiles, nullptr);
    auto* files = qobject_cast<app::PCFileListHistoryView*>(panel->content());
    ASSERT_NE(files, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !files->showsEmptyState(); }));
    // The field is hidden in this category, so what was typed for texts cannot be changed from
    // here.
    EXPECT_FALSE(panel->searchField()->isVisible());

    // Stored while the file list is open. The test then goes to another category and back, because
    // the visit is what has to bring the new row in.
    row({{"mType", "file"}, {"fileName", "b.pdf"}, {"size", 10}}, tokenOn(2024, 1, 6));
    tap(panel->categoryButton(MessageBodyType::image));
    drain();
    EXPECT_NE(qobject_cast<app::PCImageListHistoryView*>(panel->content()), nullptr);
    tap(panel->categoryButton(MessageBodyType::file));
    drain();
    app::FileListHistoryController* secondFiles = registry.tryFind<app::FileListHistoryController>();
    ASSERT_NE(secondFiles, nullptr);
    // Both files are there after the return: the second visit read the table and did not show the
    // one-file list kept from the first.
    ASSERT_TRUE(waitUntil([&] { return secondFiles->searchList.size() == 2; }));

    dialog.reset();
    drain();
    // Destroying the dialog also takes the controllers of its category and of the search out of
    // the registry, so a later panel starts with none left over.
    EXPECT_FALSE(registry.isRegistered<app::FileListHistoryController>());
    EXPECT_FALSE(registry.isRegistered<app::SearchHistoryHomeController>());
}

TEST_F(DesktopPanelTest, TheDateIndexCountsLocalDaysOncePerMonth) {
    // 23:30 local time on the last day of a month belongs to that month.
    const qint64 lateNight = app::localToTimeToken(QDateTime(QDate(2023, 11, 30), QTime(23, 30)));
    // December is deliberately awkward: day 3 comes twice and day 9 stands after the February
    // message.
    std::vector<ChatMessagePtr> messages{unstored({{"mType", "text"}}, lateNight),
                                         unstored({{"mType", "text"}}, tokenOn(2023, 12, 3)),
                                         unstored({{"mType", "text"}}, tokenOn(2023, 12, 3) + 1),
                                         unstored({{"mType", "text"}}, tokenOn(2024, 2, 29)),
                                         unstored({{"mType", "text"}}, tokenOn(2023, 12, 9))};
    const app::HistoryDateIndex index = app::historyDateIndex(messages);
    // Five messages give three months, since the months without messages in between get no entry.
    ASSERT_EQ(index.size(), 3);
    EXPECT_EQ(index[0].key, QStringLiteral("11/2023"));
    EXPECT_EQ(index[0].days, QList<int>{30});
    EXPECT_EQ(index[1].key, QStringLiteral("12/2023"));
    // The repeated day is counted once, and the late 9 joins the existing December entry and opens
    // no second one.
    EXPECT_EQ(index[1].days, (QList<int>{3, 9}));
    EXPECT_EQ(index[2].key, QStringLiteral("2/2024"));
}

TEST_F(DesktopPanelTest, TheDateViewStepsThroughMonthsAndYears) {
    row({{"mType", "text"}, {"text", "a"}}, tokenOn(2023, 11, 2));
    row({{"mType", "text"}, {"text", "b"}}, tokenOn(2023, 12, 3));
    row({{"mType", "text"}, {"text", "c"}}, tokenOn(2024, 1, 4));
    app::PCDateListHistoryItemViewController dates(peer);
    // The index is complete before the view is built, so the view can start on a real position.
    testing_support::await(dates.getAllMessage());
    app::PCDateListHistoryItemView view(&dates, QDate(2024, 5, 17));
    ASSERT_EQ(dates.date.value().size(), 3);
    // Positions count only months with messages: 0 is 11/2023, 1 is 12/2023 and 2 is 1/2024. The
    // view starts on the newest.
    EXPECT_EQ(dates.selectYearOrMonth.value(), 2);
    auto* year = qobject_cast<app::YearPickerButton*>(view.yearStepper());
    ASSERT_NE(year, nullptr);
    EXPECT_EQ(year->shownText(), QStringLiteral("2024"));
    tap(year->backArrow());
    EXPECT_EQ(dates.selectYearOrMonth.value(), 1);
    dates.selectYearOrMonth.setValue(0);
    // The stepper is asked for again after the position changed, because the view may have
    // replaced the widget.
    year = qobject_cast<app::YearPickerButton*>(view.yearStepper());
    tap(year->forwardArrow());
    // The year arrow passes over 12/2023: from position 0 the next year begins at 2.
    EXPECT_EQ(dates.selectYearOrMonth.value(), 2);
    auto* month = qobject_cast<app::YearPickerButton*>(view.monthStepper());
    EXPECT_EQ(month->shownText(), QStringLiteral("1"));
    tap(month->backArrow());
    // The month arrow moves by one position and crosses the year: from January, 2, to December, 1.
    EXPECT_EQ(dates.selectYearOrMonth.value(), 1);
    EXPECT_EQ(qobject_cast<app::YearPickerButton*>(view.monthStepper())->shownText(), QStringLiteral("12"));
}

TEST_F(DesktopPanelTest, OneMonthLeavesBothSteppersInertAndNoMessagesShowsNothing) {
    int changes = 0;
    // The callback counts changes, so an arrow that reports an unchanged position would be noticed
    // too.
    app::YearPickerButton single({2024}, 0, [&](int) { ++changes; });
    tap(single.backArrow());
    tap(single.forwardArrow());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(single.shownText(), QStringLiteral("2024"));
    app::YearPickerButton empty({}, 0, [&](int) { ++changes; });
    EXPECT_EQ(empty.shownText(), QString());
    // With no years there is not even an arrow to press, so callers must expect null here.
    EXPECT_EQ(empty.backArrow(), nullptr);
    // Position 3 lies outside a list of one year; the result is an empty text and no read past the
    // end.
    app::YearPickerButton outside({2024}, 3, [&](int) { ++changes; });
    EXPECT_EQ(outside.shownText(), QString());

    app::PCDateListHistoryItemViewController dates(peer);
    testing_support::await(dates.getAllMessage());
    app::PCDateListHistoryItemView view(&dates);
    // Without messages there is no month to show, so the view builds no calendar and callers get
    // null.
    EXPECT_EQ(view.calendar(), nullptr);
}

TEST_F(DesktopPanelTest, TheCurrentMonthDisablesTheDaysAfterTodayAndFillsToday) {
    const QDate today = QDate::currentDate();
    // The first of the month can never lie after today, so the current month has a message
    // whatever the date of the run.
    row({{"mType", "text"}, {"text", "a"}}, tokenOn(today.year(), today.month(), 1));
    app::PCDateListHistoryItemViewController dates(peer);
    testing_support::await(dates.getAllMessage());
    app::PCDateListHistoryItemView view(&dates, today);
    auto* grid = qobject_cast<app::MonthGridWidget*>(view.calendar());
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->isLive(today));
    // On the last day of a month no later day exists to check, so this part is left out then.
    if (today.day() < today.daysInMonth()) {
        QWidget* after = grid->dayWidget(today.day() + 1);
        ASSERT_NE(after, nullptr);
        EXPECT_FALSE(after->isEnabled());
        // A later day is more than disabled: it holds no button, so nothing in it can take a
        // click.
        EXPECT_EQ(after->findChild<app::ThrottleButton*>(), nullptr);
    }
    QWidget* todayCell = grid->dayWidget(today.day());
    auto* face = todayCell->findChild<QLabel*>();
    ASSERT_NE(face, nullptr);
    // The fill is part of the label's style sheet, so its colours are read from that text and not
    // from pixels.
    EXPECT_TRUE(face->styleSheet().contains(QStringLiteral("color: white")));
    EXPECT_TRUE(face->styleSheet().contains(QStringLiteral("#6715FF")));
    // A leap day of an earlier year lies inside its month's range.
    app::MonthGridWidget february(QDate(2024, 2, 1), app::historyLastDay(QStringLiteral("2/2024"), today));
    EXPECT_TRUE(february.isLive(QDate(2024, 2, 29)));
    // 1 February 2024 is a Thursday, so three or four cells come before it, depending on the first
    // day of the week; 32 or 33 cells need five rows of seven in both cases.
    EXPECT_EQ(february.rowCount(), 5);
}

TEST_F(DesktopPanelTest, ADayWithMessagesClosesThePanelAndLeavesTheSearch) {
    row({{"mType", "text"}, {"text", "leap"}}, tokenOn(2024, 2, 29));
    auto& registry = framework::Registry::instance();
    // Registered by hand because no panel is opened here; its removal is how the test sees that
    // the search was left.
    registry.put(std::make_unique<app::SearchHistoryHomeController>());
    app::PCDateListHistoryItemViewController dates(peer);
    // Both the conversation's controller and the closing callback are set before the view exists,
    // as a tap on a day needs them. The controller stays the fixture's own.
    dates.chatController = controller.get();
    int closed = 0;
    dates.closePanel = [&] { ++closed; };
    testing_support::await(dates.getAllMessage());
    app::PCDateListHistoryItemView view(&dates, QDate(2024, 5, 17));
    auto* grid = qobject_cast<app::MonthGridWidget*>(view.calendar());
    ASSERT_NE(grid, nullptr);

    // 2024 is a leap year, so 28 and 29 are both days of the grid, but only the 29th holds a
    // message. The 28th has a button too, and tapping it must do nothing.
    tap(grid->dayWidget(28)->findChild<app::ThrottleButton*>());
    drain();
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(registry.isRegistered<app::SearchHistoryHomeController>());

    tap(grid->dayWidget(29)->findChild<app::ThrottleButton*>());
    EXPECT_EQ(closed, 0) << "the jump waits for the next loop turn";
    drain();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(registry.isRegistered<app::SearchHistoryHomeController>());
}

TEST_F(DesktopPanelTest, TheCellRulesOfThumbnailsBadgesIconsAndNames) {
    struct Thumb {
        const char* text;
        const char* shown;
    };
    // The text may be JSON with a small picture's address, which then wins. An empty object, one
    // without smallUrl and a text that is not JSON all fall back on the path.
    for (const Thumb& c : std::vector<Thumb>{{R"({"smallUrl":"https://s/1.png"})", "https://s/1.png"},
                                             {"{}", "/p.png"},
                                             {R"({"originUrl":"o"})", "/p.png"},
                                             {"plain words", "/p.png"}}) {
        SCOPED_TRACE(c.text);
        ChatMessagePtr picture = unstored({{"mType", "image"}, {"path", "/p.png"}, {"text", c.text}}, 1);
        EXPECT_EQ(app::historyPictureThumbnail(*picture), QString::fromUtf8(c.shown));
    }
    // The length is preferred to the size: 65 seconds show as 01:05 although a size is given.
    // Without a length the badge shows the formatted size.
    EXPECT_EQ(app::historyVideoBadge(*unstored({{"mType", "video"}, {"timeLength", 65}, {"size", 10}}, 1)),
              QStringLiteral("01:05"));
    EXPECT_EQ(app::historyVideoBadge(*unstored({{"mType", "video"}, {"size", 2048}}, 1)),
              app::LocalFiles::formatBytes(2048));

    // The extension is compared with its case, so "a.PDF" is unknown while "a.pdf" is not. "heic"
    // shares the jpeg icon, and a name without a dot has no extension to look up.
    for (const auto& [name, icon] :
         std::vector<std::pair<const char*, const char*>>{{"a.pdf", "icon_file_type_pdf"},
                                                          {"a.PDF", "icon_file_type_unknown"},
                                                          {"x.heic", "icon_file_type_jpeg"},
                                                          {"nodot", "icon_file_type_unknown"}}) {
        EXPECT_EQ(app::singleFileIconName(QString::fromLatin1(name)), QString::fromLatin1(icon)) << name;
    }

    // Someone who took the user's name is not the user: the uuid decides.
    ChatMessagePtr own = unstored({{"mType", "text"}}, 1, true);
    ChatMessagePtr impostor = unstored({{"mType", "text"}, {"uuid", "other"}}, 1);
    // The other sender gets exactly the user's stored name, so a comparison by name would take
    // this message for the user's own.
    impostor->nickName = app::PreferencesStore::instance().getString(QStringLiteral("user_name"));
    EXPECT_TRUE(app::isOwnHistoryMessage(*own));
    EXPECT_FALSE(app::isOwnHistoryMessage(*impostor));
    EXPECT_EQ(app::historySenderName(*own), framework::translate(QStringLiteral("me")));
    EXPECT_NE(app::historySenderName(*impostor), framework::translate(QStringLiteral("me")));
}

TEST_F(DesktopPanelTest, TileBlocksAndMenus) {
    // Six pictures in one month: two tile heights with five columns or more, the rows' height below that.
    EXPECT_DOUBLE_EQ(app::historyTileBlockHeight(6, 5), 2 * 91.24);
    // Six pictures fit in one row of seven columns, yet the block keeps two tile heights. Below
    // five columns the rows decide: 6 / 2 gives three and 6 / 1 gives six.
    EXPECT_DOUBLE_EQ(app::historyTileBlockHeight(6, 7), 2 * 91.24);
    EXPECT_DOUBLE_EQ(app::historyTileBlockHeight(6, 2), 3 * 91.24);
    EXPECT_DOUBLE_EQ(app::historyTileBlockHeight(6, 1), 6 * 91.24);
    EXPECT_EQ(app::historyTileColumns(500), 6);
    EXPECT_EQ(app::historyTileMenu(true, false).size(), 4);
    // With both flags off there are five entries, "multiple" among them. The first flag leaves
    // four, and the second leaves none.
    EXPECT_EQ(app::historyTileMenu(false, false).size(), 5);
    EXPECT_TRUE(app::historyTileMenu(false, false).contains(app::ChatMenu::multiple));
    EXPECT_TRUE(app::historyTileMenu(false, true).isEmpty());
}

TEST_F(DesktopPanelTest, AnEmptyPictureOrVideoListShowsItsEmptyStateInTheMiddle) {
    app::PictureListHistoryController pictures(peer);
    app::VideoListHistoryController videos(peer);
    app::PCImageListHistoryView pictureView(&pictures);
    app::PCVideoListHistoryView videoView(&videos);
    // The casts give the list one element type; from pointers to two different classes it could
    // not be deduced.
    for (app::PCMediaListHistoryView* view : {static_cast<app::PCMediaListHistoryView*>(&pictureView),
                                              static_cast<app::PCMediaListHistoryView*>(&videoView)}) {
        view->resize(700, 600);
        view->show();
        drain();
        ASSERT_TRUE(view->showsEmptyState());
        auto* empty = view->findChild<app::NoDataView*>();
        ASSERT_NE(empty, nullptr);
        // What the user sees of it: its text.
        QWidget* shown = empty->label();
        // The label's centre is mapped into the view, whose size is 700 by 600, so the middle is
        // 350 across and 300 down. Two pixels are allowed for rounding.
        const QPoint centre = shown->mapTo(view, shown->rect().center());
        // Centred across, and the picture above the text keeps the block in the middle.
        EXPECT_NEAR(centre.x(), 350, 2);
        EXPECT_NEAR(empty->mapTo(view, empty->rect().center()).y(), 300, 2);
        // A block that filled the view would be centred whatever it held; less than half the
        // height shows that it is really placed in the middle.
        EXPECT_LT(empty->height(), 300);
    }
}

TEST_F(DesktopPanelTest, PicturesInSelectionModeShowTheBottomBar) {
    for (int day = 1; day <= 3; ++day) {
        row(picture("https://cdn.example/p.png"), tokenOn(2024, 1, day));
    }
    app::PictureListHistoryController pictures(peer);
    pictures.start();
    // The load is awaited directly, so the tiles are ready without moving the clock by the load
    // delay.
    testing_support::await(pictures.getSearchData());
    app::PCImageListHistoryView view(&pictures);
    view.resize(700, 600);
    view.show();
    drain();
    EXPECT_FALSE(view.showsEmptyState());
    EXPECT_EQ(view.tiles().size(), 3);
    EXPECT_FALSE(view.bottomBar()->isVisible());
    // The mode is switched on the controller, not by a menu, so this checks that the view follows
    // the value.
    pictures.isMultiSelect.setValue(true);
    drain();
    EXPECT_TRUE(view.bottomBar()->isVisible());
    // In selection mode a tap picks the tile, which the controller then reports as a selection.
    tap(view.tiles().first());
    drain();
    EXPECT_TRUE(pictures.hasSelected());
}

// The requests a download makes, answered "not found".
class RecordedDownloads final : public fakes::HttpsServer {
public:
    [[nodiscard]] QString url(const QString& name) const {
        // Built on the server's own origin, which has the address it listens on in this run.
        return QStringLiteral("https://%1/files/%2").arg(origin(), name);
    }
    // The request targets in the order they arrive, repeats included, so a test can compare the
    // exact list.
    QList<QByteArray> targets;

protected:
    void handle(const fakes::HttpRequest& request, fakes::HttpReplyPtr reply) override {
        // Recorded before the answer goes out, so the target is there even though the download
        // then fails.
        targets.append(request.target);
        reply->respond(404, QByteArray());
    }
};

TEST_F(DesktopPanelTest, AVideoRowDownloadsTheVideoNotItsThumbnail) {
    // The transfers get the client settings that belong to this run's certificate before the
    // download starts; without them the secure connection could not be made and no target would be
    // recorded.
    app::TransferSettings::instance().sslConfiguration =
        fakes::TlsIdentity::forThisRun().clientConfiguration();
    // The cache is moved into the test's own folder so that no earlier copy of the video can stand
    // in for the download. The path is shared state and is emptied again at the end.
    app::AppFileUtils::setLocalCachePath(folder.filePath(QStringLiteral("cache")));
    RecordedDownloads server;
    const ChatMessagePtr video = unstored({{"mType", "video"},
                                           {"path", server.url(QStringLiteral("loom.mp4")).toStdString()},
                                           {"url", server.url(QStringLiteral("cover.png")).toStdString()}},
                                          1);
    app::openHistoryVideo(*video);
    ASSERT_TRUE(waitUntil([&] { return !server.targets.isEmpty(); }));
    // The first request ends the wait; the drain leaves room for a second one, such as for the
    // cover, to show up.
    drain();
    // The whole list is compared, so the video must be asked for once and the cover not at all.
    EXPECT_EQ(server.targets, QList<QByteArray>{QByteArrayLiteral("/files/loom.mp4")});
    app::AppFileUtils::setLocalCachePath(QString());
}

} // namespace
