/*
 * Drives the helpers around an open conversation through the fixture's controller and checks what
 * they leave in observable values, recorded requests and recorded scrolls. Time comes from the
 * fixture's timers, which move when a case advances them, so limits can be checked one millisecond
 * either side. Server answers and queued signals arrive through the event loop instead, and the
 * cases wait for them with waitUntil. Where the code under test reads a global navigator or
 * repository, the case installs its own and takes it out again at the end.
 */
#include "open_chat_fixture.h"

#include "app/ui_kit/maintenance_gate.h"
#include "framework/navigator.h"

#include <QLabel>
#include <QSignalSpy>

namespace {

using namespace open_chat_test;

using SideControllersTest = OpenChatTest;

TEST_F(SideControllersTest, TheTimeLimitedLabelNamesOnlyTheThreeOfferedPeriods) {
    struct Case {
        qint64 seconds;
        QString label;
    };
    // A positive number is not enough for a label: 3600 is a valid duration but not one of the
    // offered periods, so it reads Off just as 0 and -5 do.
    const std::vector<Case> cases = {
        {86400, QStringLiteral("24 hours")},  {604800, QStringLiteral("7 days")},
        {7776000, QStringLiteral("90 days")}, {3600, QStringLiteral("Off")},
        {0, QStringLiteral("Off")},           {-5, QStringLiteral("Off")},
    };
    app::FriendChatInfoController info(*repository);
    for (const Case& c : cases) {
        info.setTimeLimited(c.seconds);
        EXPECT_EQ(info.timeLimitedText.value(), c.label) << c.seconds;
    }
}

TEST_F(SideControllersTest, TopUpAsksTheServerFirstOnlyWhileMaintenanceWasReported) {
    const QString maintenancePath = QStringLiteral("usercenter/user/maintenance/detail");
    server.on(maintenancePath, ApiAnswer::success(Json{{"maintenance_status", 0}}));
    // The gate and the navigator are reached through static pointers. The navigator set below is a
    // local of this case, so both pointers are cleared before it goes out of scope.
    app::MaintenanceGate::setRepository(repository.get());
    QList<framework::RoutePage> routes{
        {QStringLiteral("/TopUpSelectMember"), [] { return new QLabel("top up"); }}};
    framework::Navigator navigator(routes);
    framework::Navigator::setInstance(&navigator);
    app::FriendList partner;
    partner.userId = 12;
    controller->friendInfo = partner;

    // With status 0 the page opens inside the call itself, so it can be checked without running
    // the event loop, and no maintenance request may be recorded.
    app::UserData::instance().setServerStatus(0);
    controller->onTopUpWithdraw();
    EXPECT_EQ(navigator.currentName(), QStringLiteral("/TopUpSelectMember")) << "opened at once";
    EXPECT_TRUE(server.requestsTo(maintenancePath).isEmpty());
    EXPECT_TRUE(navigator.arguments().toMap().contains(QStringLiteral("friendModel")));

    // Leaves the page first; otherwise the checks after the second call would see the page opened
    // by the first one.
    navigator.back();
    app::UserData::instance().setServerStatus(1);
    controller->onTopUpWithdraw();
    EXPECT_NE(navigator.currentName(), QStringLiteral("/TopUpSelectMember"))
        << "not before the server answered";
    // The server's maintenance_status of 0 lets the page open, after exactly one request.
    ASSERT_TRUE(waitUntil([&] { return navigator.currentName() == QStringLiteral("/TopUpSelectMember"); }));
    EXPECT_EQ(server.requestsTo(maintenancePath).size(), 1);
    framework::Navigator::setInstance(nullptr);
    app::MaintenanceGate::setRepository(nullptr);
}

TEST_F(SideControllersTest, TheInputKeepsRecentlyFocusedForThreeHundredMilliseconds) {
    app::ChatInputController& input = controller->iController();
    EXPECT_EQ(&input, &controller->iController()) << "looked up once";
    EXPECT_FALSE(input.recentlyFocused);
    input.onFocusChanged(true);
    input.onFocusChanged(false);
    timers.advance(299);
    EXPECT_TRUE(input.recentlyFocused) << "focus lost for less than 300 ms";
    input.onFocusChanged(true);
    // 299 + 10 makes 309 ms since the focus was lost, so a timer left running would have cleared
    // the flag by now.
    timers.advance(10);
    EXPECT_TRUE(input.recentlyFocused) << "the running timer was cancelled";
    // Losing the focus again starts a full 300 ms; the 299 ms counted earlier do not shorten it.
    input.onFocusChanged(false);
    timers.advance(300);
    EXPECT_FALSE(input.recentlyFocused);

    int refocused = 0;
    input.requestFocus = [&] { ++refocused; };
    EXPECT_TRUE(input.onKeyDown(QStringLiteral("Control Left")));
    EXPECT_TRUE(input.isCtrlDown);
    EXPECT_TRUE(input.onKeyDown(QStringLiteral("Enter")));
    EXPECT_TRUE(input.isCtrlDown) << "the text field still sees Ctrl+Enter";
    // No time passes between the two key presses, so 99 + 1 ms puts the release of Ctrl and the
    // single focus request at 100 ms after Enter.
    timers.advance(99);
    EXPECT_TRUE(input.isCtrlDown);
    EXPECT_EQ(refocused, 0);
    timers.advance(1);
    EXPECT_FALSE(input.isCtrlDown);
    EXPECT_EQ(refocused, 1);
}

TEST_F(SideControllersTest, ASearchTextIsCommittedOnceAfterTheFrameAndNotDuringAComposition) {
    app::InputTextSpanController search;
    QSignalSpy committed(&search, &app::InputTextSpanController::committed);
    // The range 0 to 2 covers both letters, so the whole text is still being composed and must not
    // be committed.
    const auto composing = search.buildTextSpan(QStringLiteral("ni"), std::pair{0, 2});
    EXPECT_EQ(composing.composing, QStringLiteral("ni"));
    search.buildTextSpan(QStringLiteral("你"));
    // The same text built twice within one frame must give one signal, as a repaint can rebuild
    // the span without any change to the text.
    search.buildTextSpan(QStringLiteral("你"));
    EXPECT_EQ(committed.count(), 0) << "told after the current frame";
    ASSERT_TRUE(waitUntil([&] { return committed.count() == 1; }));
    // One more pass of the event loop would deliver a second queued signal, which the wait above
    // would not notice.
    QCoreApplication::processEvents();
    EXPECT_EQ(committed.count(), 1);
    EXPECT_EQ(search.lastText(), QStringLiteral("你"));
}

TEST_F(SideControllersTest, ReadMarkingAndScrollingFollowTheListLayout) {
    // Reports whichever indexes the case puts in shown, so visibility can be set without a real
    // list view.
    struct Positions final : app::ItemPositionsListener {
        std::vector<int> shown;
        std::vector<int> itemPositions() const override { return shown; }
    };
    struct Scroller final : app::ItemScrollController {
        std::vector<std::pair<int, int>> scrolls;
        void scrollTo(int index, int durationMs) override { scrolls.emplace_back(index, durationMs); }
    };
    auto positions = std::make_shared<Positions>();
    auto scroller = std::make_shared<Scroller>();
    controller->itemPositionsListener = positions;
    controller->itemScrollController = scroller;

    // Received unread messages; the newest visible one marks it and everything older read.
    for (int i = 0; i < 3; ++i) {
        auto received = std::make_shared<ChatMessage>(
            app::newLocalTimeToken() + i * 10,
            std::make_shared<Json>(
                Json{{"mType", "text"}, {"text", "in " + std::to_string(i)}, {"uuid", "peer-uuid"}}),
            QString(), QString(), 0);
        testing_support::await(app::MessageModelExt::insertMessage(peer, received));
    }
    drain();
    ASSERT_EQ(peer->unReadChatList.size(), 3u);
    // The indexes are unsorted and the lowest one, 1, is the newest visible message. Of the three
    // unread messages, index 0 is newer and stays unread, while 1 and 2 are marked, leaving 3 - 2
    // = 1.
    positions->shown = {3, 1, 2};
    controller->setListRead();
    EXPECT_EQ(peer->unReadChatList.size(), 3u) << "nothing before the opening allows reads";
    controller->canSetRead = true;
    controller->setListRead();
    EXPECT_EQ(peer->unReadChatList.size(), 1u) << "index 1 and the one older";
    drain();

    // The scrolls: the one asked for, and the opening's first positioning (50 ms after the opening, then
    // 50 ms later the jump to the lowest index seen).
    int called = 0;
    // A negative index must not reach the scroller. The final count of 1 shows that only one of
    // the two callbacks ran.
    controller->listViewScroll(300, -1, [&] { ++called; });
    EXPECT_TRUE(scroller->scrolls.empty());
    controller->listViewScroll(300, 4, [&] { ++called; });
    // These 300 ms cover both the requested scroll's duration and the opening's 50 + 50 ms, so
    // both scrolls are recorded by now.
    timers.advance(300);
    EXPECT_EQ(scroller->scrolls, (std::vector<std::pair<int, int>>{{4, 300}, {0, 200}}));
    EXPECT_EQ(called, 1);
    drain();
}

} // namespace
