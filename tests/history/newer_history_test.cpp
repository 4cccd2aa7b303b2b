// The newer layout's history over a real conversation table: the history by date and its month list, the
// history chat page opened at a day, the search home, the date page and the media pages under offscreen.
#include "history_fixture.h"

#include "app/conversation/chat_list_view.h"
#include "app/conversation/chat_message_actions.h"
#include "app/history/desktop/history_calendar.h"
#include "app/history/logic/search_calender_controller.h"
#include "app/history/newer/zavezozor_media_history_views.h"
#include "app/history/newer/zavezozor_search_calendar_view.h"
#include "app/history/newer/zavezozor_search_views.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/throttle_button.h"
#include "framework/app_refresh.h"
#include "framework/registry.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <SQLiteCpp/Database.h>

namespace {

using namespace history_test;
using app::SearchCalenderController;
using app::SearchHistoryHomeController;

// The usage codes posted, in order.
struct RecordingRemote final : app::RemoteDataSource {
    mutable QStringList codes;
    QCoro::Task<app::ApiResponse> addGoLangLog(QString code) const override {
        codes.append(code);
        co_return app::ApiResponse{};
    }
};

class NewerHistoryTest : public HistoryTest {
protected:
    void SetUp() override {
        HistoryTest::SetUp();
        auto made = std::make_unique<RecordingRemote>();
        remote = made.get();
        framework::Registry::instance().put<app::RemoteDataSource>(
            std::unique_ptr<app::RemoteDataSource>(std::move(made)),
            QString::fromLatin1(app::RemoteDataSource::kTag));
    }
    void TearDown() override {
        page.reset();
        framework::Navigator::setInstance(nullptr);
        navigator.reset();
        QCoreApplication::processEvents();
        auto& registry = framework::Registry::instance();
        registry.remove<app::RemoteDataSource>(QString::fromLatin1(app::RemoteDataSource::kTag), true);
        registry.remove<SearchHistoryHomeController>({}, true);
        registry.remove<SearchCalenderController>({}, true);
        registry.remove<app::PictureListHistoryController>({}, true);
        registry.remove<app::VideoListHistoryController>({}, true);
        registry.remove<app::ImageVideoHistoryController>({}, true);
        registry.remove<app::FileListHistoryController>({}, true);
        app::PreferencesStore::instance().remove(QString::fromLatin1(app::prefs::kUuid));
        app::PreferencesStore::instance().remove(QString::fromLatin1(app::prefs::kUserName));
        HistoryTest::TearDown();
    }

    // A navigator over the app's history routes, the stubs "/chat-new-two" and "/transpond", and "/home".
    void useNavigator() {
        QList<framework::RoutePage> routes;
        framework::RoutePage home;
        home.name = QStringLiteral("/home");
        home.page = [] { return new QWidget; };
        routes.append(home);
        for (const char* name : {"/chat-new-two", "/transpond"}) {
            framework::RoutePage stub;
            stub.name = QString::fromLatin1(name);
            stub.page = [] { return new QWidget; };
            routes.append(stub);
        }
        for (const char* name : {"/search-histroy-message", "/search-calender", "/search-file",
                                 "/search-picture", "/search-video", "/image-video-history"}) {
            const app::PageSources::PageSource source = app::PageSources::find(QString::fromLatin1(name));
            framework::RoutePage route;
            route.name = QString::fromLatin1(name);
            route.page = source.page;
            route.binding = source.binding;
            routes.append(route);
        }
        navigator = std::make_unique<framework::Navigator>(routes);
        framework::Navigator::setInstance(navigator.get());
        QLayout* layout = window->layout() ? window->layout() : new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator->view());
        navigator->open(QStringLiteral("/home"));
    }
    QWidget* openPage(const QString& route, MessageBodyPtr body, QMap<QString, QString> parameters = {}) {
        navigator->open(route, QVariant::fromValue(body), parameters);
        drain();
        // The picture list loads a moment after it is ready.
        timers.advance(app::PictureListHistoryController::kLoadDelayMs);
        drain();
        return navigator->current() ? navigator->current()->widget.data() : nullptr;
    }
    static void tap(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    void breakPeerTable() {
        messages->useConnectionAndWait([](SQLite::Database& db) {
            db.exec("ALTER TABLE \"" + kPeerChannel.toStdString() +
                    "\" RENAME COLUMN timeToken TO brokenToken");
        });
    }
    // A picture, a video or a file of the peer, stored.
    ChatMessagePtr media(const char* kind, qint64 token) {
        return row({{"mType", kind},
                    {"url", "https://cdn.example/m.mp4"},
                    {"path", "/p.png"},
                    {"fileName", "notes.txt"},
                    {"size", 10}},
                   token);
    }

    RecordingRemote* remote = nullptr;
    std::unique_ptr<framework::Navigator> navigator;
    std::unique_ptr<QWidget> page;
};

// ---- History by date ----

TEST_F(NewerHistoryTest, MonthDaysComeOldestFirstAndAReadWithoutRowsOrThatFailsLeavesThemEmpty) {
    row({{"mType", "text"}, {"text", "a"}}, tokenOn(2024, 3, 5));
    row({{"mType", "text"}, {"text", "b"}}, tokenOn(2024, 2, 20));
    row({{"mType", "text"}, {"text", "c"}}, tokenOn(2024, 3, 5) + 7);
    SearchCalenderController dates(QVariant::fromValue(peer));
    dates.start();
    testing_support::await(dates.getAllMessage());
    ASSERT_EQ(dates.monthDays.value().size(), 2);
    EXPECT_EQ(dates.monthDays.value()[0].key, QStringLiteral("2/2024"));
    EXPECT_EQ(dates.monthDays.value()[0].days, QList<int>{20});
    EXPECT_EQ(dates.monthDays.value()[1].key, QStringLiteral("3/2024"));
    EXPECT_EQ(dates.monthDays.value()[1].days, QList<int>{5});
    // Every stored message is in the conversation's list afterwards.
    drain();
    EXPECT_TRUE(app::MessageModelExt::getChatMessageByTimeToken(*peer, tokenOn(2024, 2, 20)));

    SearchCalenderController without;
    without.start();
    testing_support::await(without.getAllMessage());
    EXPECT_TRUE(without.monthDays.value().isEmpty());

    breakPeerTable();
    testing_support::await(dates.getAllMessage());
    EXPECT_TRUE(dates.monthDays.value().isEmpty()) << "replaced as a whole by the failed read";
}

TEST_F(NewerHistoryTest, TheMonthListNamesItsMonthsAndMeasuresThemOffTheUiThread) {
    SearchCalenderController dates({}, QDateTime(QDate(2024, 3, 10), QTime(9, 0)));
    for (const auto& [index, title] : std::vector<std::pair<int, const char*>>{
             {0, "3/2024"}, {3, "12/2023"}, {12, "3/2023"}, {14, "1/2023"}, {15, "12/2022"}}) {
        dates.setCurrentDateIndex(index);
        EXPECT_EQ(dates.currentMonthTitle.value(), QString::fromLatin1(title)) << index;
    }

    struct Month {
        QDate first;
        int height;
    };
    for (const Month& m : std::vector<Month>{{QDate(2024, 9, 1), 322},    // 30 days from a Sunday: 5 rows
                                             {QDate(2021, 2, 1), 322},    // 28 days from a Monday: 5 rows
                                             {QDate(2024, 6, 1), 374}}) { // 30 from a Saturday: 6 rows
        EXPECT_EQ(app::calendarMonthHeight(m.first), m.height) << m.first.toString().toStdString();
    }
    EXPECT_EQ(app::calendarMonthHeight(QDate(2022, 10, 1)), 374) << "31 days from a Saturday";
    // The worker's heights are the ones of the formula, handed back later; the list then starts at its first
    // month.
    SearchCalenderController computed({}, QDateTime(QDate(2024, 3, 10), QTime(9, 0)));
    // Whether the heights are already there when the call returns depends on the worker: a worker that ends
    // before the await is resumed at once.
    testing_support::await(computed.computeHeights());
    ASSERT_EQ(computed.monthHeights.size(), app::kCalendarListMonths);
    EXPECT_EQ(computed.monthHeights, app::getHeights(QDate(2024, 3, 10)));
    EXPECT_EQ(computed.monthHeights[37], app::calendarMonthHeight(QDate(2021, 2, 1)));
    EXPECT_EQ(computed.currentDateIndex(), 0);
    EXPECT_EQ(computed.currentMonthTitle.value(), QStringLiteral("3/2024"));

    // The scroll index: the months scrolled completely past the top.
    const QList<int> heights{322, 374, 322};
    struct Scroll {
        qreal offset;
        std::optional<int> index;
    };
    for (const Scroll& s : std::vector<Scroll>{
             {-5, std::nullopt}, {0, 0}, {321, 0}, {322, 1}, {500, 1}, {696, 2}, {1018, 3}, {5000, 3}}) {
        EXPECT_EQ(app::calendarScrollIndex(heights, s.offset), s.index) << s.offset;
    }
    computed.scrollController.setValue(computed.monthHeights[0] + 1);
    EXPECT_EQ(computed.currentDateIndex(), 1);
    EXPECT_EQ(computed.currentMonthTitle.value(), QStringLiteral("2/2024"));
    computed.scrollController.setValue(-40);
    EXPECT_EQ(computed.currentDateIndex(), 1) << "a negative offset is ignored";
}

TEST_F(NewerHistoryTest, TheChatPageOfADayCarriesTheConversationsParametersAndNothingForOtherDays) {
    row({{"mType", "text"}, {"text", "a"}}, tokenOn(2024, 3, 5));
    peer->uuid = QStringLiteral("peer-uuid");
    peer->nickName = QStringLiteral("Grace");
    SearchCalenderController one(QVariant::fromValue(peer));
    one.start();
    testing_support::await(one.getAllMessage());
    using Parameters = QMap<QString, QString>;
    EXPECT_EQ(
        one.chatPageParameters(QStringLiteral("3/2024"), 5),
        (Parameters{
            {"uid", "peer-uuid"}, {"fname", "Grace"}, {"historyMonth", "3/2024"}, {"historyDay", "5"}}));
    EXPECT_EQ(one.chatPageParameters(QStringLiteral("3/2024"), 6), std::nullopt);
    EXPECT_EQ(one.chatPageParameters(QStringLiteral("4/2024"), 5), std::nullopt);

    SearchCalenderController team(QVariant::fromValue(group));
    team.start();
    team.chatController = controller.get();
    controller->groupId = QStringLiteral("42");
    controller->currentMemberType.reset();
    team.monthDays.setValue({{QStringLiteral("3/2024"), {5}}});
    EXPECT_EQ(
        team.chatPageParameters(QStringLiteral("3/2024"), 5),
        (Parameters{
            {"groupId", "42"}, {"currentMemberType", "2"}, {"historyMonth", "3/2024"}, {"historyDay", "5"}}));
    controller->currentMemberType = 1;
    EXPECT_EQ(
        team.chatPageParameters(QStringLiteral("3/2024"), 5)->value(QStringLiteral("currentMemberType")),
        QStringLiteral("1"));

    useNavigator();
    one.jumpToChatPage(QStringLiteral("3/2024"), 6);
    one.jumpToChatPage(QStringLiteral("3/2024"), 5);
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/home")) << "on the next loop turn";
    drain();
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_TRUE(navigator->currentName().startsWith(QStringLiteral("/chat-new-two")));
    EXPECT_EQ(navigator->parameters().value(QStringLiteral("historyDay")), QStringLiteral("5"));
    EXPECT_EQ(navigator->arguments().value<MessageBodyPtr>(), peer);
}

TEST_F(NewerHistoryTest, TheHistoryChatPageGoesToTheDayOnceItsListIsFirstPositioned) {
    struct Scroller final : app::ItemScrollController {
        std::vector<int> jumps;
        void scrollTo(int index, int) override { jumps.push_back(index); }
    };
    struct Positions final : app::ItemPositionsListener {
        std::vector<int> itemPositions() const override { return {0, 1, 2, 3, 4}; }
    };
    // The day far back, then enough newer messages that it lies outside the rows on screen.
    const qint64 day =
        app::ChatMessageActions::dayStartTimeToken(QStringLiteral("3/2024"), QStringLiteral("5"));
    testing_support::await(app::MessageModelExt::insertMessage(
        peer, unstored({{"mType", "text"}, {"text", "that day"}}, tokenOn(2024, 3, 5))));
    for (int k = 0; k < 8; ++k) {
        testing_support::await(app::MessageModelExt::insertMessage(
            peer,
            unstored({{"mType", "text"}, {"text", "later " + std::to_string(k)}}, tokenOn(2024, 4, 1 + k))));
    }
    drain();
    const int dayIndex = app::MessageModelExt::indexByTimeToken(*peer, day);
    ASSERT_GT(dayIndex, 4);
    auto scroller = std::make_shared<Scroller>();
    ChatNewController history(*repository, QString::fromLatin1(ChatNewController::kSearchPageTag));
    history.openConversation(peer, {{QStringLiteral("uid"), QStringLiteral("peer-uuid")},
                                    {QStringLiteral("historyMonth"), QStringLiteral("3/2024")},
                                    {QStringLiteral("historyDay"), QStringLiteral("5")}});
    history.start();
    history.attachList(scroller, std::make_shared<Positions>());
    timers.advance(ChatNewController::kLoadGuardMs + 600);
    drain();
    scroller->jumps.clear();
    history.positionPass();
    timers.advance(1);
    timers.advance(500);
    drain();
    ASSERT_FALSE(scroller->jumps.empty());
    EXPECT_EQ(scroller->jumps.back(), dayIndex);
    // Once: later passes leave the list where the user scrolls it.
    scroller->jumps.clear();
    history.positionPass();
    timers.advance(600);
    EXPECT_TRUE(scroller->jumps.empty());
}

// ---- The search home ----

TEST_F(NewerHistoryTest, TheHomeSwitchesBetweenDoorsAndResultsOnEveryKeystroke) {
    row({{"mType", "text"}, {"text", "hello there"}}, tokenOn(2024, 3, 5));
    useNavigator();
    auto* home = qobject_cast<app::ZavezozorSearchHistoryHomeView*>(
        openPage(QStringLiteral("/search-histroy-message"), peer));
    ASSERT_NE(home, nullptr);
    ASSERT_NE(home->controller(), nullptr);
    EXPECT_TRUE(home->showsShortcuts());
    ASSERT_EQ(home->shortcuts()->rows().size(), 4);
    for (const char* typed : {"h", "he", "h", ""}) {
        home->field()->setText(QString::fromLatin1(typed));
        EXPECT_EQ(home->controller()->searchText.value(), QString::fromLatin1(typed));
        EXPECT_EQ(home->showsShortcuts(), QString::fromLatin1(typed).isEmpty()) << typed;
    }
    home->field()->setText(QStringLiteral("hello"));
    ASSERT_TRUE(waitUntil([&] { return home->results()->cells().size() == 1; }));
    EXPECT_FALSE(home->showsShortcuts());
    home->field()->setText(QStringLiteral("nothing like it"));
    ASSERT_TRUE(waitUntil([&] { return home->results()->showsNoResult(); }));

    // The doors: 0 by date, 3 files.
    tap(home->shortcuts()->rows()[3]);
    drain();
    EXPECT_TRUE(navigator->currentName().startsWith(QStringLiteral("/search-file")));
}

TEST_F(NewerHistoryTest, ResultsKeepEightSlotsAndShowMentionsAndTheOwnName) {
    auto* search = &framework::Registry::instance().put(
        std::make_unique<SearchHistoryHomeController>(QVariant::fromValue(peer)));
    const auto results = [&](int count) {
        QList<ChatMessagePtr> found;
        for (int i = 0; i < count; ++i) {
            found.append(unstored({{"mType", "text"}, {"text", "x"}}, tokenOn(2024, 1, 1) + i));
        }
        return found;
    };
    app::ZavezozorTextListHistoryView list(search);
    search->searchText.setValue(QStringLiteral("x"));
    for (const auto& [count, slotTotal] : std::vector<std::pair<int, int>>{{3, 8}, {12, 12}, {8, 8}}) {
        search->searchResults.assign(results(count));
        EXPECT_EQ(list.cells().size(), count);
        EXPECT_EQ(list.slotCount(), slotTotal) << count;
    }

    app::FriendList bob;
    bob.userId = 7;
    bob.nickName = QStringLiteral("Robert");
    bob.friendRemark = QStringLiteral("Bob");
    app::FriendList quiet;
    quiet.userId = 8;
    quiet.nickName = QStringLiteral("Quentin");
    quiet.friendRemark = QString();
    const std::vector<app::FriendList> friends{bob, quiet};
    struct Mention {
        const char* text;
        const char* users;
        const char* shown;
    };
    for (const Mention& m : std::vector<Mention>{
             {"a~`b", R"({"index":"0","userId":"7","name":"B"})", "@Bob ab"},
             {"a~`b", R"({"index":"2","userId":"99","name":"Eve"})", "ab@Eve "},
             {"a~`b", R"({"index":"1","userId":"7","name":"B"}~{"index":"1","userId":"8","name":"Q"})",
              "a@Bob@ b"},
             {"a~`b", R"({"index":"5","userId":"7","name":"B"})", "ab"},
         }) {
        ChatMessagePtr message = unstored({{"mType", "@"}, {"text", m.text}, {"userList", m.users}}, 1);
        EXPECT_EQ(app::searchCellText(*message, friends), QString::fromUtf8(m.shown)) << m.users;
    }
    ChatMessagePtr reply = unstored({{"mType", "reply"},
                                     {"replyType", "@"},
                                     {"text", "x~`y"},
                                     {"userList", R"({"index":"1","userId":"7"})"}},
                                    1);
    EXPECT_EQ(app::searchCellText(*reply, friends), QStringLiteral("x@Bob y"));

    // "me" by the uuid, not by a name anyone can take.
    app::PreferencesStore::instance().setString(QString::fromLatin1(app::prefs::kUuid),
                                                QStringLiteral("my-uuid"));
    app::PreferencesStore::instance().setString(QString::fromLatin1(app::prefs::kUserName),
                                                QStringLiteral("Mia"));
    ChatMessagePtr taken = unstored({{"mType", "text"}, {"text", "x"}, {"uuid", "other"}}, 2);
    taken->nickName = QStringLiteral("Mia");
    ChatMessagePtr mine = unstored({{"mType", "text"}, {"text", "x"}, {"uuid", "my-uuid"}}, 3);
    mine->nickName = QStringLiteral("Whatever");
    EXPECT_EQ(app::ZavezozorTextListSearchCell(taken, QStringLiteral("x")).nameText(), QStringLiteral("Mia"));
    EXPECT_EQ(app::ZavezozorTextListSearchCell(mine, QStringLiteral("x")).nameText(), QStringLiteral("Me"));
}

TEST_F(NewerHistoryTest, CancelPostsOnceAndTheContextJumpScrollsTogglesAndClosesTheHome) {
    const ChatMessagePtr found =
        stored(peer, {{"mType", "text"}, {"text", "look here"}}, tokenOn(2024, 3, 5));
    for (int k = 0; k < 12; ++k) {
        stored(peer, {{"mType", "text"}, {"text", "newer " + std::to_string(k)}}, tokenOn(2024, 4, 1 + k));
    }
    useNavigator();
    framework::Registry::instance().put(
        std::make_unique<SearchHistoryHomeController>(QVariant::fromValue(peer)));
    framework::Registry::instance().find<SearchHistoryHomeController>().chatController = controller.get();
    auto* home = qobject_cast<app::ZavezozorSearchHistoryHomeView*>(
        openPage(QStringLiteral("/search-histroy-message"), peer));
    ASSERT_NE(home, nullptr);
    home->field()->setText(QStringLiteral("look"));
    ASSERT_TRUE(waitUntil([&] { return home->results()->cells().size() == 1; }));
    app::ZavezozorTextListSearchCell* cell = home->results()->cells().first();
    EXPECT_FALSE(cell->contextButton()->isVisibleTo(cell));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(cell, &enter);
    EXPECT_TRUE(cell->contextButton()->isVisibleTo(cell));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(cell, &leave);
    EXPECT_FALSE(cell->contextButton()->isVisibleTo(cell));

    const bool paneBefore = controller->isInfoPanelVisible.value();
    cell->viewContext();
    EXPECT_FALSE(framework::Registry::instance().isRegistered<SearchHistoryHomeController>());
    drain();
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/home")) << "the home closed with its controller";
    EXPECT_NE(controller->isInfoPanelVisible.value(), paneBefore);
    EXPECT_FALSE(found->isHighlight.value()) << "the scroll waits 300 ms";
    timers.advance(300);
    drain();
    EXPECT_TRUE(
        found->isHighlight.value() ||
        app::MessageModelExt::getChatMessageByTimeToken(*peer, found->timetoken)->isHighlight.value());

    // Cancel: one code, the home closed.
    home = qobject_cast<app::ZavezozorSearchHistoryHomeView*>(
        openPage(QStringLiteral("/search-histroy-message"), peer));
    ASSERT_NE(home, nullptr);
    remote->codes.clear();
    tap(home->cancelButton());
    drain();
    EXPECT_EQ(remote->codes, QStringList{QStringLiteral("abe***002")});
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/home"));
}

TEST_F(NewerHistoryTest, ComingBackToTheHomeRefreshesTheInterfaceOnceASecondLater) {
    useNavigator();
    auto* home = qobject_cast<app::ZavezozorSearchHistoryHomeView*>(
        openPage(QStringLiteral("/search-histroy-message"), peer));
    ASSERT_NE(home, nullptr);
    const int before = framework::AppRefresh::instance().count();
    tap(home->shortcuts()->rows()[0]);
    drain();
    EXPECT_TRUE(navigator->currentName().startsWith(QStringLiteral("/search-calender")));
    timers.advance(2000);
    EXPECT_EQ(framework::AppRefresh::instance().count(), before) << "nothing while a page lies above it";
    navigator->back();
    drain();
    timers.advance(999);
    EXPECT_EQ(framework::AppRefresh::instance().count(), before);
    timers.advance(1);
    EXPECT_EQ(framework::AppRefresh::instance().count(), before + 1);
    timers.advance(5000);
    EXPECT_EQ(framework::AppRefresh::instance().count(), before + 1);
}

// ---- The date page ----

TEST_F(NewerHistoryTest, TheDatePageShowsTheMonthsWithMessagesAndOpensOnlyTheirDays) {
    EXPECT_EQ(app::calendarAreaHeight(1, 900), 330);
    EXPECT_EQ(app::calendarAreaHeight(2, 900), 660);
    EXPECT_EQ(app::calendarAreaHeight(3, 900), 755);

    const QDate today = QDate::currentDate();
    row({{"mType", "text"}, {"text", "leap"}}, tokenOn(2024, 2, 10));
    row({{"mType", "text"}, {"text", "now"}}, tokenOn(today.year(), today.month(), today.day()));
    useNavigator();
    auto* dates =
        qobject_cast<app::ZavezozorSearchCalendarView*>(openPage(QStringLiteral("/search-calender"), peer));
    ASSERT_NE(dates, nullptr);
    ASSERT_TRUE(waitUntil([&] { return dates->grids().size() == 2; }));
    EXPECT_EQ(dates->monthTitles(), (QStringList{QStringLiteral("2/2024"), app::historyMonthKey(today)}));
    EXPECT_EQ(dates->area()->height(), 660);

    app::MonthGridWidget* february = dates->grids().first();
    EXPECT_TRUE(february->isLive(QDate(2024, 2, 29)));
    app::MonthGridWidget* current = dates->grids().last();
    if (today.day() < today.daysInMonth()) {
        QWidget* after = current->dayWidget(today.day() + 1);
        EXPECT_FALSE(after->isEnabled());
        EXPECT_EQ(after->findChild<app::ThrottleButton*>(), nullptr);
    }
    QWidget* todayCell = current->dayWidget(today.day());
    auto* look = todayCell->findChild<QWidget*>(QStringLiteral("searchCalendarCell"));
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->property("look").toInt(), int(app::CalendarDayLook::today)) << "today before marked";
    auto* caption = todayCell->findChild<QLabel*>(QStringLiteral("searchCalendarToday"));
    ASSERT_NE(caption, nullptr);
    EXPECT_NE(caption->palette().color(QPalette::WindowText), QColor(0xFFF7F7F7))
        << "the caption can be seen";
    EXPECT_EQ(february->dayWidget(11)->findChild<QLabel*>(QStringLiteral("searchCalendarToday")), nullptr);
    EXPECT_EQ(
        february->dayWidget(10)->findChild<QWidget*>(QStringLiteral("searchCalendarCell"))->property("look"),
        int(app::CalendarDayLook::marked));

    remote->codes.clear();
    tap(february->dayWidget(11)->findChild<app::ThrottleButton*>());
    drain();
    EXPECT_EQ(remote->codes, QStringList{QStringLiteral("abf***001")});
    EXPECT_TRUE(navigator->currentName().startsWith(QStringLiteral("/search-calender")));
    tap(february->dayWidget(10)->findChild<app::ThrottleButton*>());
    drain();
    EXPECT_EQ(remote->codes.size(), 2);
    EXPECT_TRUE(navigator->currentName().startsWith(QStringLiteral("/chat-new-two")));
    EXPECT_EQ(navigator->parameters().value(QStringLiteral("historyMonth")), QStringLiteral("2/2024"));
}

// ---- The media pages ----

TEST_F(NewerHistoryTest, GridBoxesAreAsTallAsTheirRows) {
    for (const auto& [count, columns, rows] : std::vector<std::tuple<int, int, int>>{
             {5, 4, 2}, {8, 4, 2}, {9, 4, 3}, {8, 7, 2}, {7, 7, 1}, {0, 4, 0}}) {
        EXPECT_DOUBLE_EQ(app::historyGridBoxHeight(count, columns, 700), rows * 700.0 / columns) << count;
    }
    for (int k = 0; k < 9; ++k) {
        media("image", tokenOn(2024, 3, 1) + k);
    }
    useNavigator();
    window->resize(800, 900);
    auto* pictures = qobject_cast<app::ZavezozorPictureListHistoryView*>(
        openPage(QStringLiteral("/search-picture"), peer));
    ASSERT_NE(pictures, nullptr);
    ASSERT_TRUE(waitUntil([&] { return pictures->list()->blocks().size() == 1; }));
    EXPECT_EQ(pictures->list()->blocks().first()->height(), qRound(3 * pictures->window()->width() / 4.0));
    EXPECT_EQ(pictures->list()->blocks().first()->findChildren<app::PictoryHistoryCell*>().size(), 9);
}

TEST_F(NewerHistoryTest, SelectionOnThePictureAndImageVideoPagesPostsItsCodesAndShowsTheirBars) {
    for (int k = 0; k < 3; ++k) {
        media("image", tokenOn(2024, 3, 1) + k);
    }
    useNavigator();
    auto* pictures = qobject_cast<app::ZavezozorPictureListHistoryView*>(
        openPage(QStringLiteral("/search-picture"), peer));
    ASSERT_NE(pictures, nullptr);
    ASSERT_TRUE(waitUntil([&] { return pictures->list()->blocks().size() == 1; }));
    ASSERT_NE(pictures->selectButton(), nullptr);
    remote->codes.clear();
    tap(pictures->selectButton());
    auto* owner = pictures->controller();
    EXPECT_TRUE(owner->isMultiSelect.value());
    EXPECT_EQ(remote->codes, QStringList{QStringLiteral("abg***002")});
    EXPECT_FALSE(pictures->bottomBar()->isVisibleTo(pictures));
    tap(pictures->list()->blocks().first()->findChildren<app::PictoryHistoryCell*>().first());
    EXPECT_TRUE(owner->hasSelected());
    EXPECT_TRUE(pictures->bottomBar()->isVisibleTo(pictures));
    timers.advance(320);
    tap(pictures->selectButton());
    EXPECT_FALSE(owner->isMultiSelect.value());
    EXPECT_TRUE(pictures->bottomBar()->isVisibleTo(pictures)) << "the bar stays while anything is selected";
    EXPECT_EQ(remote->codes.size(), 2);
    tap(pictures->deleteButton());
    drain();
    EXPECT_EQ(remote->codes.last(), QStringLiteral("abg***003"));
    navigator->back();
    drain();

    auto* both = qobject_cast<app::ZavezozorImageVideoHistoryView*>(openPage(
        QStringLiteral("/image-video-history"), peer, {{QStringLiteral("type"), QStringLiteral("1")}}));
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->titleText(), framework::translate(QStringLiteral("picture")));
    ASSERT_TRUE(waitUntil([&] { return both->list()->blocks().size() == 1; }));
    auto* mixed = both->controller();
    remote->codes.clear();
    tap(both->selectButton()->findChild<QWidget*>(QStringLiteral("mediaSelectAction")));
    drain();
    EXPECT_TRUE(mixed->isMultiSelect.value());
    EXPECT_EQ(remote->codes, QStringList{QStringLiteral("abh***002")});
    tap(both->list()->blocks().first()->findChildren<app::ImageVideoHistoryCell*>().first());
    EXPECT_TRUE(both->toolbar()->isVisibleTo(both));
    tap(both->selectButton()->findChild<QWidget*>(QStringLiteral("mediaSelectAction")));
    drain();
    EXPECT_FALSE(mixed->isMultiSelect.value());
    EXPECT_TRUE(mixed->hasSelected());
    EXPECT_FALSE(both->toolbar()->isVisibleTo(both)) << "only in selection mode";
    EXPECT_EQ(remote->codes.size(), 2);
}

TEST_F(NewerHistoryTest, GroupsHaveNoSelectionAndEmptyHistoriesShowNoResultUnderTheBanner) {
    useNavigator();
    for (const char* route : {"/search-picture", "/search-video"}) {
        QWidget* shown = openPage(QString::fromLatin1(route), group);
        auto* dark = qobject_cast<app::ZavezozorMediaListHistoryView*>(shown);
        ASSERT_NE(dark, nullptr) << route;
        EXPECT_EQ(dark->selectButton(), nullptr) << route;
        EXPECT_TRUE(dark->showsNoResult()) << route;
        navigator->back();
        drain();
    }
    for (const char* route : {"/search-file", "/image-video-history", "/search-picture", "/search-video"}) {
        QWidget* shown = openPage(QString::fromLatin1(route), peer);
        ASSERT_NE(shown, nullptr) << route;
        auto* none = shown->findChild<QLabel*>(QStringLiteral("mediaNoResult"));
        ASSERT_NE(none, nullptr) << route;
        EXPECT_TRUE(none->isVisibleTo(shown)) << route;
        auto* banner = shown->findChild<app::PubnubNetStatusAniView*>();
        ASSERT_NE(banner, nullptr) << route;
        EXPECT_LT(banner->mapTo(shown, QPoint()).y(), none->mapTo(shown, QPoint()).y()) << route;
        navigator->back();
        drain();
    }
}

TEST_F(NewerHistoryTest, AFileRowSwipesToLocateForwardAndDelete) {
    const ChatMessagePtr file =
        stored(peer, {{"mType", "file"}, {"path", "/f.txt"}, {"fileName", "notes.txt"}, {"size", 10}},
               tokenOn(2024, 3, 5));
    useNavigator();
    app::FileListHistoryController files(peer);
    files.chatController = controller.get();
    auto* row = new app::FileHistoryCellWidget(file, &files, window.get());
    row->resize(window->width(), row->height());
    row->show();
    drain();
    EXPECT_EQ(row->height(), 67);
    struct Action {
        const char* key;
        QRgb colour;
    };
    for (const Action& action :
         std::vector<Action>{{"location", 0xFF6E6E6E}, {"pin", 0xFF03AA64}, {"delete", 0xFFF9003C}}) {
        QWidget* button = row->action(QString::fromLatin1(action.key));
        ASSERT_NE(button, nullptr) << action.key;
        EXPECT_EQ(button->width(), 46) << action.key;
        auto* face = button->findChild<QWidget*>(QStringLiteral("fileHistoryAction"));
        ASSERT_NE(face, nullptr) << action.key;
        EXPECT_TRUE(face->styleSheet().contains(QColor::fromRgba(action.colour).name())) << action.key;
    }
    // Pushed past its open end the row stops there: no bounce.
    row->slide()->dragStart();
    row->slide()->dragBy(row->actionWidth() + 40);
    EXPECT_FALSE(row->slide()->isBouncing());
    row->slide()->dragEnd();
    timers.advance(app::SlideOffset::kMoveMs);
    ASSERT_TRUE(row->slide()->isOpen());

    // "pin" shuts the row and forwards the file.
    tap(row->action(QStringLiteral("pin")));
    timers.advance(app::SlideOffset::kMoveMs);
    drain();
    EXPECT_DOUBLE_EQ(row->slide()->offset(), 0);
    EXPECT_TRUE(navigator->currentName().startsWith(QStringLiteral("/transpond?")))
        << navigator->currentName().toStdString();
    navigator->back();
    drain();

    // "delete" shuts the row and asks first.
    row->open();
    timers.advance(app::SlideOffset::kMoveMs);
    tap(row->action(QStringLiteral("delete")));
    timers.advance(app::SlideOffset::kMoveMs);
    drain();
    EXPECT_DOUBLE_EQ(row->slide()->offset(), 0);
    EXPECT_TRUE(answerDeleteDialog(false));

    // "location" leaves the row swiped: under the loading box the chat loads to the file, the history's chat
    // page opens and its own controller goes to the file half a second later.
    const QString tag = QString::fromLatin1(ChatNewController::kSearchPageTag);
    auto made = std::make_unique<ChatNewController>(*repository, tag);
    made->openConversation(peer, {{QStringLiteral("uid"), QStringLiteral("peer-uuid")}});
    // Permanent: the route created last (the forward page) has left already.
    framework::Registry::instance().put(std::move(made), tag, true);
    row->open();
    timers.advance(app::SlideOffset::kMoveMs);
    dialogs.clear();
    tap(row->action(QStringLiteral("location")));
    EXPECT_TRUE(dialogs.isEmpty()) << "the loading box waits for the next loop turn";
    timers.advance(1);
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("loading ")});
    ASSERT_TRUE(waitUntil([&] { return navigator->currentName() == QStringLiteral("/chat-new-two"); }));
    EXPECT_EQ(navigator->current()->arguments.value<MessageBodyPtr>(), peer);
    EXPECT_TRUE(row->slide()->isOpen());
    const auto highlighted = [&] {
        const ChatMessagePtr shown = app::MessageModelExt::getChatMessageByTimeToken(*peer, file->timetoken);
        return shown && shown->isHighlight.value();
    };
    timers.advance(app::kLocateInPageDelayMs - 10);
    drain();
    EXPECT_FALSE(highlighted());
    timers.advance(10);
    EXPECT_TRUE(waitUntil([&] {
        timers.advance(50);
        return highlighted();
    }));
    framework::Registry::instance().remove<ChatNewController>(tag, true);
}

} // namespace
