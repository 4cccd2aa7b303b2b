/*
 * Drives the forwarding screens as widgets against a fake server: the forward dialog, the
 * confirmation for a single message, the forward page and the search page, along with the plain
 * functions that compute their rows, names and labels. The fixture shows one window with an
 * overlay host; tests then tap, type and click, and read back labels, candidate lists, ticks and
 * published texts. Searches, sends and usage reports finish later, so tests poll for the result
 * before they compare. Controllers, contacts and messaging parts live in process-wide singletons,
 * so what a test registers there has to be taken out again.
 */
#include "forward_fixture.h"

#include "app/chat_screen/pc_chat_search_widget.h"
#include "app/chat_screen/pc_transpond_view.h"
#include "app/chat_screen/transpond_pages.h"
#include "app/messaging/message_notices.h"
#include "app/messaging/message_search_controller.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/text_views.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

using namespace forwarding_test;

// Requests recorded for this path are what usageCodes() reads.
const QString kUsagePath = QStringLiteral("manage/config/app/operate/log");
// SetUp takes a request to this path as the sign that the open chat has started loading.
const QString kPinsPath = QStringLiteral("manage/chatfile/top_message_list");

// Adds a visible window with an overlay host to the base fixture. A test that compares usage codes
// calls trackUsage() before its first action.
class ForwardViewsTest : public ForwardTest {
protected:
    void SetUp() override {
        ForwardTest::SetUp();
        // Takes the current set, swaps only the notices and installs it again, so whatever the
        // base SetUp put in the other parts stays in place.
        app::MessagingParts parts = app::messagingParts();
        parts.notices = &notices;
        app::installMessagingParts(std::move(parts));
        // The open chat's first requests end before any dialog shows: a failed one closes the top overlay.
        ASSERT_TRUE(waitUntil([&] { return !server.requestsTo(kPinsPath).isEmpty(); }));
        // The wait above only proves that the request reached the server, not that its answer was
        // handled, hence the drain before the overlay host exists.
        drain();
        // Drops toasts raised while the chat was loading, so a test sees just those its own steps
        // cause.
        toasts.clear();
        window.resize(1000, 700);
        host = app::OverlayHost::install(&window);
        window.show();
    }
    void TearDown() override {
        // Overlays go first, while the controllers their views work with are still registered.
        host->dismissAll();
        QCoreApplication::processEvents();
        // Both entries sit in the process-wide registry and would carry over to the next test. The
        // data source was also built on this fixture's client, so it has to go before the base
        // teardown. The removal runs for tests that never registered them, too.
        framework::Registry::instance().remove<app::NavSearchController>({}, true);
        framework::Registry::instance().remove<app::RemoteDataSource>(
            QString::fromLatin1(app::RemoteDataSource::kTag), true);
        ForwardTest::TearDown();
    }

    // Builds a conversation for a row or a name check without adding it to any list. An empty
    // remark leaves the field unset instead of storing an empty string.
    static MessageBodyPtr named(const QString& channel, const QString& nick, const QString& remark = {}) {
        MessageBodyPtr made = MessageBody::create(0, channel);
        made->nickName = nick;
        if (!remark.isEmpty()) {
            made->remarkName = remark;
        }
        return made;
    }

    // The usage codes the server received (the reports race each other, so sorted).
    QStringList usageCodes() const {
        QStringList codes;
        for (const fakes::ApiRequest& request : server.requestsTo(kUsagePath)) {
            // A report without the field adds an empty string, so it still counts towards the size
            // and shows up in the comparison.
            codes << QString::fromStdString(request.json().value("current_spstring", std::string()));
        }
        codes.sort();
        return codes;
    }
    // Registers a data source on the fixture's client under its tag, which makes reports arrive at
    // the fake server. The session callback hands out a default-constructed session.
    void trackUsage() {
        framework::Registry::instance().put(
            std::unique_ptr<app::RemoteDataSource>(
                std::make_unique<app::RemoteDataSourceImpl>(*client, [] { return app::HttpSession{}; })),
            QString::fromLatin1(app::RemoteDataSource::kTag));
    }

    // Installed by pointer in SetUp, so it must stay alive while the messaging parts can still
    // reach it.
    app::MessageNotices notices;
    // Also the parent of widgets that tests create on the stack. Those are destroyed before the
    // window and leave its child list, so nothing is deleted twice.
    QWidget window;
    app::OverlayHost* host = nullptr;
};

// The remark replaces the nickname first, then the length is checked. Twelve characters stay
// whole; from the thirteenth on, the first twelve are kept and three dots follow. "Abcdefghijklm"
// has 13 and becomes "Abcdefghijkl...", and "Sister Annabelle" is cut after "Sister Annab", the
// space included.
TEST_F(ForwardViewsTest, NamesAreShortenedAfterTwelveCharacters) {
    const struct {
        const char* nick;
        const char* remark;
        const char* shown;
    } cases[] = {
        {"Ann", "", "Ann"},
        {"Abcdefghijkl", "", "Abcdefghijkl"},
        {"Abcdefghijklm", "", "Abcdefghijkl..."},
        {"Ann", "Sister Annabelle", "Sister Annab..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nick);
        EXPECT_EQ(app::forwardShortName(*named(QStringLiteral("chpeer0500"), c.nick, c.remark)),
                  QString::fromUtf8(c.shown));
    }
}

// Rows are pairs of title and index. A title row has index -1; an entry row has an empty title and
// an index that runs through the friends and on into the groups. With 2 friends and 1 group the
// group is therefore entry 2, not 0. A section without hits gets no title.
TEST_F(ForwardViewsTest, SearchResultsMapToSectionsAndEntries) {
    using Row = app::ForwardResultRow;
    const struct {
        int friends;
        int groups;
        std::vector<Row> rows;
    } cases[] = {
        {0, 0, {}},
        {0, 2, {{"group_chat", -1}, {"", 0}, {"", 1}}},
        {2, 1, {{"my_friends", -1}, {"", 0}, {"", 1}, {"group_chat", -1}, {"", 2}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::forwardResultRows(c.friends, c.groups), c.rows) << c.friends << "/" << c.groups;
    }
}

// One dialog goes through ticking, searching, clearing and removing. Each step builds on the ticks
// left by the one before, so the order of the blocks matters.
TEST_F(ForwardViewsTest, TheDialogTicksSearchesAndCountsItsTargets) {
    ASSERT_TRUE(app::showPcForwardDialog({text("one")}));
    // The cast yields null if something other than the forward dialog is on top, and the assertion
    // then stops the test before the pointer is used.
    auto* dialog = qobject_cast<app::PcTransPondView*>(host->topContent());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->sendLabel(), QStringLiteral("Send"));
    EXPECT_EQ(dialog->candidateTexts(), (QStringList{"Ann", "Team", "Bo"})) << "recent chats";

    ASSERT_TRUE(dialog->tapCandidate(kPeerChannel));
    EXPECT_EQ(dialog->sendLabel(), QStringLiteral("Send(1)"));
    EXPECT_EQ(dialog->targetTexts(), QStringList{"Ann"});

    // Only a group matches: its section shows alone.
    dialog->searchField()->setText(QStringLiteral("Tea"));
    // isVisibleTo asks whether the button would show once the dialog does, so the check does not
    // depend on the dialog being on screen.
    EXPECT_TRUE(dialog->clearButton()->isVisibleTo(dialog));
    // Triggers the search directly instead of relying on the field. The rows can arrive later,
    // hence the poll.
    dialog->runSearchNow();
    // Section titles come back with a leading "#", which tells a title from a conversation of the
    // same name.
    ASSERT_TRUE(waitUntil([&] {
        return dialog->candidateTexts() == QStringList{"#Group chat", "Team"};
    })) << dialog->candidateTexts().join(',').toStdString();
    ASSERT_TRUE(dialog->tapCandidate(kGroupChannel));
    // A tick made in the search results joins the one made among the recent chats, in the order of
    // ticking.
    EXPECT_EQ(dialog->targetTexts(), (QStringList{"Ann", "Team"}));

    // Clearing brings the recent chats back with their ticks.
    QTest::mouseClick(dialog->clearButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog->candidateTexts() == QStringList{"Ann", "Team", "Bo"}; }));
    EXPECT_TRUE(dialog->controller().getCheckStatus(kGroupChannel));
    EXPECT_TRUE(dialog->searchField()->text().isEmpty());

    // The close icon of a target clears its tick box too.
    ASSERT_TRUE(dialog->removeTarget(kPeerChannel));
    EXPECT_FALSE(dialog->controller().getCheckStatus(kPeerChannel));
    EXPECT_EQ(dialog->sendLabel(), QStringLiteral("Send(1)"));

    // The search field takes forty characters at most.
    dialog->searchField()->setText(QString(50, QLatin1Char('x')));
    // The limit holds for text set from code as well as for typing: 50 characters go in, 40 are
    // kept.
    EXPECT_EQ(dialog->searchField()->text().size(), 40);
}

// The controller is registered only while its dialog shows. Both ways of closing, a click outside
// and a send, must take it out, or the next dialog could start with the ticks of the last one.
TEST_F(ForwardViewsTest, ClosingRemovesTheControllerAndTheNextForwardStartsFresh) {
    ASSERT_TRUE(app::showPcForwardDialog({text("one")}));
    auto* dialog = qobject_cast<app::PcTransPondView*>(host->topContent());
    ASSERT_NE(dialog, nullptr);
    // Leaves a tick behind on purpose; the second dialog must not show it.
    dialog->tapCandidate(kSecondChannel);
    ASSERT_TRUE(host->dismiss()) << "a click outside";
    EXPECT_FALSE(framework::Registry::instance().isRegistered<app::PcForwardController>());

    ASSERT_TRUE(app::showPcForwardDialog({text("two")}));
    auto* again = qobject_cast<app::PcTransPondView*>(host->topContent());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->controller().selectedTargets.isEmpty());
    EXPECT_EQ(again->sendLabel(), QStringLiteral("Send"));

    // A send closes it as well.
    again->tapCandidate(kSecondChannel);
    again->leaveMessageInput()->setPlainText(QStringLiteral("hi"));
    QTest::mouseClick(again->sendButton(), Qt::LeftButton);
    // The overlay may outlast the click, so its end is awaited before the registry is checked.
    ASSERT_TRUE(waitUntil([&] { return host->overlayCount() == 0; }));
    EXPECT_FALSE(framework::Registry::instance().isRegistered<app::PcForwardController>());
    // The typed text follows the forwarded message as a message of its own.
    EXPECT_EQ(textsOn(kSecondChannel, 2), (std::vector<std::string>{"two", "hi"}));
}

// The stored friend has the nickname "Zed" and the remark "Uncle Z", so the name in a summary
// shows where it came from: the remark for a known friend, the message itself for a stranger. A
// single message is quoted after its sender. Several messages give only names, one per message and
// not merged, so three from one friend name him three times.
TEST_F(ForwardViewsTest, TheSummaryNamesTheSenders) {
    app::FriendList zed;
    zed.userId = 9;
    zed.nickName = QStringLiteral("Zed");
    zed.friendRemark = QStringLiteral("Uncle Z");
    zed.selfChannelName = QStringLiteral("chself0009");
    app::ContactManageSevice::instance().friends.add(9, zed);
    const ChatMessagePtr own = listedMessage(peer, Json{{"mType", "text"}, {"text", "mine"}});
    // The channel equals the friend's selfChannelName set above, which ties these messages to that
    // friend. The token is a parameter so that each message can have its own.
    auto fromZed = [](qint64 token) {
        return source(Json{{"mType", "text"}, {"text", "his"}, {"channel", "chself0009"}}, token);
    };
    const struct {
        const char* name;
        QList<ChatMessagePtr> messages;
        QString headline;
        QString summary;
    } cases[] = {
        {"one own message", {own}, QStringLiteral("Forward Messages"), QStringLiteral("You: mine")},
        {"three from one friend",
         {fromZed(1), fromZed(2), fromZed(3)},
         QStringLiteral("Forward 3 Messages"),
         QStringLiteral("From: Uncle Z、Uncle Z、Uncle Z、")},
        {"a stranger by the name the message carries",
         {text("x")},
         QStringLiteral("Forward Messages"),
         QStringLiteral("Zed: x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::transmitHeadline(int(c.messages.size())), c.headline);
        EXPECT_EQ(app::transmitSummary(c.messages), c.summary);
    }
    app::TransmitInfoView bar({own});
    EXPECT_EQ(bar.closeButton(), nullptr) << "only on the conversation page of the newer layout";
}

// The kind alone picks the height of the confirmation, so a change to one of these layouts needs
// its number changed here too.
TEST_F(ForwardViewsTest, TheOneMessageConfirmationSizesAndLabels) {
    const struct {
        const char* kind;
        int height;
    } heights[] = {{"text", 300}, {"link", 300}, {"@", 300},     {"image", 430},
                   {"file", 380}, {"card", 380}, {"video", 500}, {"voice", 300}};
    for (const auto& h : heights) {
        EXPECT_EQ(app::TranspondWidget::heightFor(QString::fromLatin1(h.kind)), h.height) << h.kind;
    }
    // Declared before both widgets because their send callbacks capture it by reference.
    QString sent;
    // The size of the target list decides the label: one target gives plain "Send", two give
    // "Send(2)". The forward dialog differs, as it already shows "Send(1)" for a single target.
    app::TranspondWidget one(
        {QString()}, text("hello"), [&](const QString& typed) { sent = typed; }, [] {}, &window);
    EXPECT_EQ(one.sendLabel(), QStringLiteral("Send"));
    app::TranspondWidget two(
        {QString(), QString()}, text("hello"), [&](const QString& typed) { sent = typed; }, [] {}, &window);
    EXPECT_EQ(two.sendLabel(), QStringLiteral("Send(2)"));
    two.input()->setText(QStringLiteral("see"));
    QTest::mouseClick(two.sendButton(), Qt::LeftButton);
    EXPECT_EQ(sent, QStringLiteral("see"));
}

// A voice message is refused silently, while a file whose download fails also raises a toast. Both
// answer false.
TEST_F(ForwardViewsTest, SavingAFileByItsKind) {
    const struct {
        const char* name;
        Json map;
        bool saved;
        QString toast;
    } cases[] = {
        {"a voice message", Json{{"mType", "voice"}, {"path", "https://cdn.example/v.aac"}}, false,
         QString()},
        {"a file that cannot be downloaded",
         Json{{"mType", "file"}, {"path", "http://127.0.0.1:9/r.pdf"}, {"fileName", "../../r.pdf"}}, false,
         QStringLiteral("Saving failed")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so the last toast can only come from this one; an empty expectation
        // means that no toast was raised.
        toasts.clear();
        auto result = start(app::QOXChatOptionsApi::saveFile(source(c.map)));
        ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
        // The first dereference reaches the optional, the second its value, so the wait for
        // has_value() has to come before.
        EXPECT_EQ(**result, c.saved);
        EXPECT_EQ(toasts.isEmpty() ? QString() : toasts.last(), c.toast);
    }
}

// The cell marks the keyword by a colour inside its rich text, so the test looks for colour codes:
// 6715ff in the first line, 007aff in the nickname line. The nickname line exists only in the
// cases with a remark. Matching respects case, so "ann" does not light up "Ann".
TEST_F(ForwardViewsTest, SearchRowsHighlightTheKeywordInItsExactCase) {
    const struct {
        const char* name;
        MessageBodyPtr body;
        const char* keyword;
        bool firstLit;
        bool hasSecond;
        bool secondLit;
    } cases[] = {
        {"found by nickname under a remark", named(kPeerChannel, "Annabel", "Sis"), "Anna", false, true,
         true},
        {"found by remark", named(kPeerChannel, "Bo", "Bobby"), "Bob", true, true, false},
        {"other letter case", named(kPeerChannel, "Ann"), "ann", false, false, false},
        {"a service account", named(QStringLiteral("chsv0001"), "News desk"), "News", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app::ChatSearchListCell cell(
            c.body, QString::fromLatin1(c.keyword), [] {}, &window);
        cell.resize(420, cell.height());
        cell.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(cell.firstLine()->text().contains(QStringLiteral("6715ff"), Qt::CaseInsensitive),
                  c.firstLit);
        // Fatal on purpose: the lines below dereference the second line whenever one is expected.
        ASSERT_EQ(cell.secondLine() != nullptr, c.hasSecond);
        if (c.hasSecond) {
            EXPECT_TRUE(cell.secondLine()->text().contains(QStringLiteral("Nickname：")));
            EXPECT_EQ(cell.secondLine()->text().contains(QStringLiteral("007aff"), Qt::CaseInsensitive),
                      c.secondLit);
        }
    }
    int taps = 0;
    // tap() answers whether the tap was accepted. The two calls run back to back, so the second
    // falls within the pause and never reaches the callback.
    app::ChatSearchListCell cell(
        named(kPeerChannel, "Ann"), QString(), [&] { ++taps; }, &window);
    EXPECT_TRUE(cell.tap());
    EXPECT_FALSE(cell.tap()) << "one tap per 300 ms";
    EXPECT_EQ(taps, 1);
}

// Follows one page from single mode, where a tap opens a conversation, to multi mode, where a tap
// ticks it. The usage codes at the end cover the whole run, so an added or removed step may change
// that list as well.
TEST_F(ForwardViewsTest, TheForwardPageInSingleAndMultiMode) {
    trackUsage();
    // No group record is added to the contacts for this one, and the first tap below depends on
    // that. It is still offered as a candidate.
    MessageBodyPtr orphan = conversation(QStringLiteral("chgp0099"));
    orphan->isGroup = true;
    orphan->nickName = QStringLiteral("Gone");
    app::MessageManagementService::instance().messageBodyList.push_back(orphan);
    app::ZavezozorTranspondView page;
    page.resize(800, 700);
    page.show();
    // This is the page's own controller, so what is assigned here reaches the page and its ticks
    // can be read back.
    app::TranspondController& state = page.controller();
    state.messageList.assign({text("one")});
    EXPECT_EQ(page.candidateNames(), (QStringList{"Ann", "Team", "Bo", "Gone"}));
    EXPECT_EQ(page.checkBoxCount(), 0);
    EXPECT_FALSE(page.sendPanel()->isVisible());
    EXPECT_TRUE(page.selectAction()->isVisible());
    EXPECT_EQ(page.targetBar()->height(), 72) << "the bar keeps its height without targets";
    EXPECT_TRUE(page.searchBox()->isVisible());

    // A tap in single mode opens the conversation in forward mode; a group without its record opens nothing.
    ASSERT_TRUE(page.tapCandidate(QStringLiteral("chgp0099")));
    EXPECT_TRUE(pane.opened.empty());
    ASSERT_TRUE(page.tapCandidate(kSecondChannel));
    // Exactly one: the group tapped before has added nothing.
    ASSERT_EQ(pane.opened.size(), 1u);
    EXPECT_EQ(pane.opened.front().second.value(QStringLiteral("isTransmit")), QStringLiteral("1"));

    // Switches to multi mode: each of the four candidates gets a check box, and the send panel
    // takes the place of the select action.
    page.tapSelect();
    EXPECT_EQ(page.checkBoxCount(), 4);
    EXPECT_TRUE(page.sendPanel()->isVisible());
    EXPECT_FALSE(page.selectAction()->isVisible());
    ASSERT_TRUE(page.tapCandidate(kPeerChannel));
    EXPECT_EQ(page.targetAvatarCount(), 1);
    // A tap on the badge in the target bar removes the target and its tick together.
    ASSERT_TRUE(page.tapBadge(kPeerChannel));
    EXPECT_EQ(page.targetAvatarCount(), 0);
    EXPECT_FALSE(state.getCheckStatus(kPeerChannel));

    // The input: the keyboard action adds a line break; a paste ending in one is stored trimmed.
    page.input()->setPlainText(QStringLiteral("hi"));
    page.editingComplete();
    // The break at the end survives here because it comes from the keyboard action and not from a
    // paste.
    EXPECT_EQ(state.leaveMessageController.text.value(), QStringLiteral("hi\n"));
    page.input()->setPlainText(QStringLiteral("  pasted \n"));
    EXPECT_EQ(state.leaveMessageController.text.value(), QStringLiteral("pasted"));
    // The trimmed text also goes back into the field, so the field and the stored message agree.
    EXPECT_EQ(page.input()->toPlainText(), QStringLiteral("pasted"));

    // Written in sorted order, as usageCodes() sorts. The repeated code needs all three entries
    // because the comparison counts duplicates.
    const QStringList expected = {"ael***002", "ael***005", "ael***006", "ael***006", "ael***006"};
    // Waiting for at least the expected number lets a surplus report that has arrived fail the
    // comparison below.
    ASSERT_TRUE(waitUntil([&] { return usageCodes().size() >= expected.size(); }));
    EXPECT_EQ(usageCodes(), expected);
}

TEST_F(ForwardViewsTest, SearchPageRowsTabsAndMargins) {
    using Kind = app::SearchPageRow::Kind;
    using Row = app::SearchPageRow;
    // Titles stand for no hit, hence the index -1.
    const Row friendsTitle{Kind::title, "my_friends", -1};
    const Row groupsTitle{Kind::title, "group_chat", -1};
    const Row servicesTitle{Kind::title, "service_number", -1};
    const Row messagesTitle{Kind::title, "message", -1};
    const struct {
        int tab;
        std::vector<Row> rows;
    } cases[] = {
        {0,
         {friendsTitle,
          {Kind::friendHit, "", 0},
          groupsTitle,
          {Kind::groupHit, "", 1},
          servicesTitle,
          {Kind::serviceHit, "", 2},
          messagesTitle,
          {Kind::messageHit, "", 0},
          {Kind::messageHit, "", 1}}},
        {1, {friendsTitle, {Kind::friendHit, "", 0}}},
        {2, {groupsTitle, {Kind::groupHit, "", 1}}},
        {4, {messagesTitle, {Kind::messageHit, "", 0}, {Kind::messageHit, "", 1}}},
    };
    for (const auto& c : cases) {
        // The counts are friends, groups, services and messages. The first three share one running
        // index, so 1, 1 and 1 give the indexes 0, 1 and 2, while messages start again at 0. On
        // tab 2 the group keeps index 1 although its friend is not listed: the index points into
        // the combined hits, not at the visible row.
        EXPECT_EQ(app::searchPageRows(c.tab, 1, 1, 1, 2), c.rows) << "tab " << c.tab;
    }
    EXPECT_EQ(app::searchPageRows(0, 0, 2, 0, 0),
              (std::vector<Row>{groupsTitle, {Kind::groupHit, "", 0}, {Kind::groupHit, "", 1}}))
        << "empty sections have no title";
    std::vector<int> numbers;
    for (const auto& tab : app::ZavezozorSearchView::tabs()) {
        numbers.push_back(tab.number);
    }
    // Tab numbers are not positions: 3 is left out of the tabs, although the usage codes below
    // still have an entry for it.
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 4}));
    EXPECT_EQ(app::searchTabMargin(QStringLiteral("zh")), 25);
    EXPECT_EQ(app::searchTabMargin(QStringLiteral("en")), 10);
    // The code depends on both tab and kind. A hit on tab 0, which lists every section, reports a
    // different code from the same hit on its own tab.
    const struct {
        int tab;
        Kind kind;
        const char* code;
    } codes[] = {{1, Kind::friendHit, "aeo***003"},  {2, Kind::groupHit, "aeo***004"},
                 {3, Kind::serviceHit, "aeo***005"}, {4, Kind::messageHit, "aeo***006"},
                 {0, Kind::friendHit, "aeo***007"},  {0, Kind::groupHit, "aeo***008"},
                 {0, Kind::serviceHit, "aeo***009"}, {0, Kind::messageHit, "aeo***0010"}};
    for (const auto& c : codes) {
        EXPECT_EQ(app::searchPageUsageCode(c.tab, c.kind), QString::fromLatin1(c.code)) << c.code;
    }
}

// The test never connects the two pages, so the tick has to travel through state they share. The
// forward page is built and switched to multi mode before the search page exists.
TEST_F(ForwardViewsTest, ATapOnTheSearchPageTicksOnTheForwardPage) {
    trackUsage();
    // The target search asks the server for names and takes the conversations of its hits.
    framework::Registry::instance().put<app::RepositoryImpl>(
        std::make_unique<app::RepositoryImpl>(*client, [] { return app::HttpSession{}; }),
        QString::fromLatin1(app::RepositoryImpl::kTag), true);
    // The same group stands in the local contacts and in the server's answer. Its channel is that
    // of the seeded group conversation, which is the one the tick must land on.
    app::GroupModel team;
    team.id = 42;
    team.chatGroupName = QStringLiteral("Team");
    team.groupChannelName = kGroupChannel;
    app::MessageManagementService::instance().contacts().groups.add(42, team);
    // The handler keeps its own copy of the group because it runs later, when requests arrive. It
    // answers the group for exactly "Tea" and an empty list for anything else.
    server.on(QStringLiteral("manage/friend/and/group/search"), [team](const fakes::ApiRequest& request) {
        const bool asksForTeam = QString::fromStdString(request.json().value("search", std::string())) == "Tea";
        Json groups = Json::array();
        if (asksForTeam) {
            groups.push_back(team.toJson());
        }
        return fakes::ApiAnswer::success(Json{{"group_list", {{"total", groups.size()}, {"list", groups}}}});
    });
    app::ZavezozorTranspondView forward;
    forward.tapSelect();
    app::ZavezozorSearchView search;
    search.setSearchText(QStringLiteral("nothing like it"));
    // An empty row list would also hold before the search has run, so the widget for no result is
    // the sign that it has finished.
    ASSERT_TRUE(waitUntil([&] { return search.findChild<QWidget*>(QStringLiteral("noResult")) != nullptr; }));
    EXPECT_TRUE(search.rowTexts().isEmpty());

    search.setSearchText(QStringLiteral("Tea"));
    ASSERT_TRUE(waitUntil([&] {
        return search.rowTexts() == QStringList{"#group_chat", "Team"};
    })) << search.rowTexts().join(',').toStdString();
    search.selectTab(1);
    EXPECT_TRUE(search.rowTexts().isEmpty()) << "no friend is called so";
    search.selectTab(2);
    // Row 0 is the section title, so the hit is row 1.
    ASSERT_TRUE(search.tapRow(1));
    EXPECT_TRUE(forward.controller().getCheckStatus(kGroupChannel));
    EXPECT_EQ(forward.targetAvatarCount(), 1) << "shown when the user comes back";
    EXPECT_TRUE(search.tapRow(1)) << "a ticked row stays ticked";
    EXPECT_TRUE(forward.controller().getCheckStatus(kGroupChannel));
    ASSERT_TRUE(waitUntil([&] { return usageCodes().size() >= 2; }));
    // Both taps report, although the second one changed no tick.
    EXPECT_EQ(usageCodes(), (QStringList{"aeo***004", "aeo***004"}));
    // ForwardViewsTest's TearDown covers neither the group records nor this repository, so the
    // test takes them out itself.
    app::MessageManagementService::instance().contacts().groups.clear();
    framework::Registry::instance().remove<app::NavSearchController>({}, true);
    framework::Registry::instance().remove<app::RepositoryImpl>(QString::fromLatin1(app::RepositoryImpl::kTag),
                                                                true);
}

} // namespace
