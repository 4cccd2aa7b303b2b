// The open-conversation controller against the API fake, a fake positioned list and hand-moved timers: the
// opening, the kind's details, stale replies, the first read, the voice-room poll, the position pass, the
// close; and a selection in the real list that survives scrolling.
#include "app/chat_screen/chat_message_list.h"
#include "app/conversation/chat_show_events.h"
#include "app/ui_kit/time_labels.h"
#include "tests/chat_page/chat_rows.h"
#include "tests/open_chat/open_chat_fixture.h"

#include <QTest>

namespace {

using namespace open_chat_test;
using chat_page_test::makeMessage;
using chat_page_test::textMessage;

const QString kMembersPath = QStringLiteral("manage/group/member_list");
const QString kGroupInfoPath = QStringLiteral("manage/group/info_detail");
const QString kFriendPath = QStringLiteral("manage/friend/friend_info/uuid");
const QString kRoomPath = QStringLiteral("agora/v1/channel/room/user/list");

// The list as the controller sees it: what is on screen, and the scrolls asked for.
struct FakeList final : app::ItemScrollController, app::ItemPositionsListener {
    std::vector<app::ItemPosition> shown;
    std::function<void()> changed;
    std::vector<std::pair<int, int>> scrolls;
    void scrollTo(int index, int durationMs) override { scrolls.emplace_back(index, durationMs); }
    std::vector<int> itemPositions() const override {
        std::vector<int> indexes;
        for (const app::ItemPosition& p : shown) {
            indexes.push_back(p.index);
        }
        return indexes;
    }
    std::vector<app::ItemPosition> itemPositionsWithEdges() const override { return shown; }
    void setPositionsChanged(std::function<void()> watcher) override { changed = std::move(watcher); }
    void show(const std::vector<int>& indexes) {
        shown.clear();
        for (const int index : indexes) {
            shown.push_back({index, 0, 0});
        }
        if (changed) {
            changed();
        }
    }
};

std::vector<int> range(int from, int to) {
    std::vector<int> out;
    for (int i = from; i <= to; ++i) {
        out.push_back(i);
    }
    return out;
}

class ChatControllerTest : public OpenChatTest {
protected:
    void SetUp() override {
        OpenChatTest::SetUp();
        list = std::make_shared<FakeList>();
        controller->attachList(list, list);
    }

    // count messages newest first at index 0; the marks give each index's continuity ('3', '1', '0', ...)
    // or a day separator ('S').
    std::vector<ChatMessagePtr> layOut(const MessageBodyPtr& where, const std::string& marks) {
        app::MessageModelExt::messagesClear(*where);
        std::vector<ChatMessagePtr> byIndex;
        const qint64 newest = chat_page_test::baseToken();
        for (std::size_t i = 0; i < marks.size(); ++i) {
            const qint64 token = newest - static_cast<qint64>(i) * 100'000'000LL;
            ChatMessagePtr message;
            if (marks[i] == 'S') {
                app::ChatMessage::Options day;
                day.isTimeMessage = true;
                message = std::make_shared<ChatMessage>(
                    token, std::make_shared<Json>(Json{{"mType", "text"}}), QString(), QString(), 0, day);
            } else {
                message = textMessage(token, "m" + std::to_string(i));
                message->continuousStatue = marks[i] - '0';
            }
            where->messages.add(token, message, app::Order::desc);
            byIndex.push_back(message);
        }
        return byIndex;
    }

    // One pass after the debounce, and the network answered.
    void pass(const std::vector<int>& indexes) {
        list->show(indexes);
        timers.advance(15);
        drain();
        EXPECT_TRUE(loadsAnswered());
    }

    // The history loads started without waiting have been answered and handled.
    bool loadsAnswered() const {
        return tasksEnded("getNewMessage") && tasksEnded("jumpToUnreadMessage up") &&
               tasksEnded("jumpToUnreadMessage down");
    }

    std::vector<Json> historyLoads() {
        std::vector<Json> loads;
        for (const fakes::ApiRequest& request : server.requestsTo(kHistoryPath)) {
            loads.push_back(request.json());
        }
        return loads;
    }

    // The controller as it stands after the opening's first read, with nothing loading.
    void ready() {
        timers.advance(100);
        drain();
        EXPECT_TRUE(openingAnswered());
        EXPECT_TRUE(loadsAnswered());
        server.clearRequests();
        controller->lastLoadTime = 0;
        controller->lastMaxVisibleIndex = 0;
        controller->lastMinVisibleIndex = 0;
        controller->isHistoryEnd = false;
        controller->canSetRead = true;
    }

    std::shared_ptr<FakeList> list;
};

TEST_F(ChatControllerTest, TheOpeningReadsItsParameters) {
    struct Case {
        QMap<QString, QString> parameters;
        bool transmit;
        std::optional<int> memberType;
        QString fUuid;
    };
    peer->uuid = QStringLiteral("record-uuid");
    const Case cases[] = {
        {{{QStringLiteral("isTransmit"), QStringLiteral("1")}},
         true,
         std::nullopt,
         QStringLiteral("record-uuid")},
        {{{QStringLiteral("isTransmit"), QStringLiteral("true")}},
         false,
         std::nullopt,
         QStringLiteral("record-uuid")},
        {{{QStringLiteral("currentMemberType"), QStringLiteral("3")},
          {QStringLiteral("uid"), QStringLiteral("u9")}},
         false,
         3,
         QStringLiteral("u9")},
        {{}, false, std::nullopt, QStringLiteral("record-uuid")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters.keys().join(QLatin1Char(',')).toStdString());
        controller->isReply.setValue(true);
        controller->openConversation(peer, c.parameters);
        EXPECT_EQ(controller->isTransmit.value(), c.transmit);
        EXPECT_EQ(controller->currentMemberType, c.memberType);
        EXPECT_EQ(controller->fUuid, c.fUuid);
        EXPECT_FALSE(controller->isReply.value());
        EXPECT_FALSE(controller->canSetRead) << "not ready until the first read";
        EXPECT_EQ(controller->device, 3);
    }
}

TEST_F(ChatControllerTest, EachKindLoadsItsOwnDetails) {
    struct Case {
        const char* name;
        MessageBodyPtr conversation;
        int members;
        int groupInfo;
        int friendInfo;
    };
    MessageBodyPtr service = conversation(QStringLiteral("chsn0007"));
    const Case cases[] = {
        {"group", group, 1, 1, 0},
        {"service", service, 0, 0, 0},
        {"one-to-one", peer, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(openingAnswered());
        server.clearRequests();
        controller->openConversation(c.conversation, {{QStringLiteral("groupId"), QStringLiteral("42")},
                                                      {QStringLiteral("uid"), QStringLiteral("peer-uuid")}});
        ASSERT_TRUE(openingAnswered());
        EXPECT_EQ(server.requestsTo(kMembersPath).size(), c.members);
        EXPECT_EQ(server.requestsTo(kGroupInfoPath).size(), c.groupInfo);
        EXPECT_EQ(server.requestsTo(kFriendPath).size(), c.friendInfo);
    }
}

TEST_F(ChatControllerTest, WhoMayChangeTheGroupsTimeLimit) {
    struct Case {
        std::optional<qint64> type;
        std::optional<qint64> member;
        std::optional<qint64> manager;
        bool allowed;
    };
    const Case cases[] = {
        {1, std::nullopt, std::nullopt, true},
        {2, 2, std::nullopt, true},
        {2, 1, std::nullopt, false},
        {3, std::nullopt, 2, true},
        {3, 2, 1, false},
        {std::nullopt, 2, std::nullopt, true},
        {std::nullopt, std::nullopt, std::nullopt, false},
        {4, 2, 2, false},
    };
    for (const Case& c : cases) {
        app::GroupModel model;
        model.currentMemberType = c.type;
        model.isTimedMember = c.member;
        model.isTimedManager = c.manager;
        EXPECT_EQ(ChatNewController::canSetTimeLimitedFor(model), c.allowed)
            << c.type.value_or(-1) << " " << c.member.value_or(-1) << " " << c.manager.value_or(-1);
    }
}

TEST_F(ChatControllerTest, ASlowReplyForThePreviousConversationIsDropped) {
    server.on(kGroupInfoPath, ApiAnswer::hold());
    controller->openConversation(group, {{QStringLiteral("groupId"), QStringLiteral("42")}});
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    controller->openConversation(peer, {{QStringLiteral("uid"), QStringLiteral("peer-uuid")}});
    ASSERT_TRUE(tasksEnded("getFriendInfo"));
    drain();
    const int titles = controller->titleRefreshCounter.value();
    server.releaseHeld(
        ApiAnswer::success(Json{{"id", 42}, {"current_member_type", 1}, {"chat_group_name", "Team"}}));
    ASSERT_TRUE(tasksEnded("getGroupInfo")) << "the slow reply was handled";
    EXPECT_FALSE(controller->canChangeTimeLimit);
    EXPECT_FALSE(controller->groupModel.id.has_value());
    EXPECT_EQ(controller->titleRefreshCounter.value(), titles);

    // The same reply for the conversation still open is taken.
    controller->openConversation(group, {{QStringLiteral("groupId"), QStringLiteral("43")}});
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    server.releaseHeld(
        ApiAnswer::success(Json{{"id", 43}, {"current_member_type", 1}, {"chat_group_name", "Team"}}));
    ASSERT_TRUE(tasksEnded("getGroupInfo"));
    EXPECT_TRUE(controller->canChangeTimeLimit);
    EXPECT_EQ(controller->groupModel.id, 43);
}

TEST_F(ChatControllerTest, TheVoiceRoomPollFollowsTheOpenConversationOnly) {
    const auto polled = [&](const QString& channel) {
        int count = 0;
        for (const fakes::ApiRequest& request : server.requestsTo(kRoomPath)) {
            count += request.json().value("channel_name", std::string()) == channel.toStdString() ? 1 : 0;
        }
        return count;
    };
    // The fixture's opening is over, its poll answered.
    ASSERT_TRUE(openingAnswered());
    server.clearRequests();
    controller->openConversation(peer, {});
    EXPECT_TRUE(waitUntil([&] { return polled(kPeerChannel) == 1; })) << "at once";
    timers.advance(3000);
    EXPECT_TRUE(waitUntil([&] { return polled(kPeerChannel) == 2; }));
    controller->openConversation(group, {{QStringLiteral("groupId"), QStringLiteral("42")}});
    ASSERT_TRUE(waitUntil([&] { return polled(kGroupChannel) == 1; }));
    ASSERT_TRUE(openingAnswered());
    server.clearRequests();
    for (int i = 1; i <= 3; ++i) {
        timers.advance(3000);
        EXPECT_TRUE(waitUntil([&] { return polled(kGroupChannel) == i; })) << i;
    }
    EXPECT_TRUE(openingAnswered());
    EXPECT_EQ(polled(kPeerChannel), 0);
    EXPECT_EQ(polled(kGroupChannel), 3);
}

TEST_F(ChatControllerTest, TheFirstReadScrollsToTheUnreadLineOnlyAboveTheNewest) {
    struct Case {
        int markerIndex;
        std::pair<int, int> scroll;
        int jumpIndex;
    };
    const Case cases[] = {{3, {3, 500}, 3}, {0, {0, 200}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markerIndex);
        const std::vector<ChatMessagePtr> laid = layOut(peer, "3333333333");
        laid[static_cast<std::size_t>(c.markerIndex)]->isUnReadLine = true;
        peer->unReadLineTimeToken = laid[static_cast<std::size_t>(c.markerIndex)]->timetoken;
        controller->lastMinVisibleIndex = 0;
        controller->lowestSeenIndex = 0;
        list->scrolls.clear();
        controller->openConversation(peer, {});
        timers.advance(50);
        EXPECT_TRUE(controller->canSetRead);
        timers.advance(60);
        ASSERT_FALSE(list->scrolls.empty());
        EXPECT_EQ(list->scrolls.front(), c.scroll);
        EXPECT_EQ(controller->lowestSeenIndex, c.jumpIndex);
        drain();
        EXPECT_TRUE(openingAnswered());
        EXPECT_TRUE(loadsAnswered());
    }
}

TEST_F(ChatControllerTest, ThePositionPassLoadsAtTheEdgesOfTheLoadedHistory) {
    struct Case {
        const char* name;
        std::string marks;
        std::vector<std::vector<int>> passes;
        bool listReady;
        bool historyEnd;
        std::optional<std::string> direction; // of the load, none when nothing loads
        int anchorIndex;
    };
    const Case cases[] = {
        {"first pass only records", "333333333333333", {range(0, 5)}, true, false, std::nullopt, 0},
        {"older: the open older edge", "33333333133333", {range(0, 5), range(4, 10)}, true, false, "down", 8},
        {"older: separators are skipped",
         "33333333303S333",
         {range(0, 5), range(4, 10)},
         true,
         false,
         "down",
         9},
        {"older: none open gives the row at the top",
         "3333333333333",
         {range(0, 5), range(4, 10)},
         true,
         false,
         "down",
         10},
        {"older: at the oldest row", "3333333333333S", {range(0, 5), range(8, 13)}, true, false, "down", 12},
        {"older: after the end of history",
         "333333333333",
         {range(0, 5), range(4, 10)},
         true,
         true,
         std::nullopt,
         0},
        {"older: not before the list is ready",
         "33333333133333",
         {range(0, 5), range(4, 10)},
         false,
         false,
         std::nullopt,
         0},
        {"newer: an open newer side", "333330333333333", {range(10, 14), range(6, 12)}, true, false, "up", 6},
        {"newer: the newer side is known",
         "333333333333333",
         {range(10, 14), range(6, 12)},
         true,
         false,
         std::nullopt,
         0},
        {"newer: a separator above",
         "33333S333333333",
         {range(10, 14), range(6, 12)},
         true,
         false,
         std::nullopt,
         0},
        {"newer: never at the newest row",
         "000000000000000",
         {range(2, 8), range(0, 5)},
         true,
         false,
         std::nullopt,
         0},
        {"no direction", "000000000000000", {range(2, 8), range(3, 8)}, true, false, std::nullopt, 0},
    };
    ready();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ChatMessagePtr> laid = layOut(peer, c.marks);
        controller->lastLoadTime = 0;
        controller->lastMaxVisibleIndex = 0;
        controller->isHistoryEnd = c.historyEnd;
        controller->canSetRead = c.listReady;
        server.clearRequests();
        for (const std::vector<int>& visible : c.passes) {
            pass(visible);
        }
        const std::vector<Json> loads = historyLoads();
        if (!c.direction) {
            EXPECT_TRUE(loads.empty());
        } else {
            ASSERT_EQ(loads.size(), 1U);
            EXPECT_EQ(loads[0]["up_down"], *c.direction);
            EXPECT_EQ(loads[0]["start_time"].get<qint64>(),
                      laid[static_cast<std::size_t>(c.anchorIndex)]->timetoken);
        }
        const std::vector<int>& last = c.passes.back();
        EXPECT_EQ(controller->lastMinVisibleIndex, *std::min_element(last.begin(), last.end()));
        EXPECT_EQ(controller->lastMaxVisibleIndex, *std::max_element(last.begin(), last.end()));
        if (c.passes.size() > 1) {
            EXPECT_EQ(controller->showScrollToNewest.value(), controller->lastMinVisibleIndex != 0);
        }
    }
}

TEST_F(ChatControllerTest, TheHoldAfterALoadAndWhatThePassMarks) {
    ready();
    // Nothing older to load here: the passes below only move and mark.
    controller->isHistoryEnd = true;
    std::vector<ChatMessagePtr> laid = layOut(peer, "333333333333333");
    pass(range(5, 10));
    // Within 3000 ms of a load nothing changes.
    controller->lastLoadTime = timers.nowMs();
    pass(range(0, 4));
    EXPECT_EQ(controller->lastMinVisibleIndex, 5);
    timers.advance(3000);
    pass(range(0, 4));
    EXPECT_EQ(controller->lastMinVisibleIndex, 0);
    EXPECT_FALSE(controller->showScrollToNewest.value());
    EXPECT_EQ(controller->topDateLabel.value(), app::getMessageTimeViewDay(laid[4]->timetoken));

    // An unread mention coming into view is highlighted for a second; a read one is not.
    laid[2]->isAtMe = true;
    laid[3]->isAtMe = true;
    laid[3]->isRead = true;
    controller->unreadAtCount.setValue(2);
    pass(range(5, 9));
    pass({3, 2, 4, 5, 6});
    EXPECT_TRUE(laid[2]->isHighlight.value());
    EXPECT_FALSE(laid[3]->isHighlight.value());
    EXPECT_EQ(controller->unreadAtCount.value(), 1);
    timers.advance(1000);
    EXPECT_FALSE(laid[2]->isHighlight.value());

    // The unread line in view hides the jump-to-unread count.
    laid[7]->isUnReadLine = true;
    controller->unreadButtonCount.setValue(9);
    controller->unreadAtOpen = 9;
    pass(range(4, 8));
    EXPECT_EQ(controller->unreadButtonCount.value(), 0);
    timers.advance(100);
    EXPECT_EQ(controller->unreadAtOpen, 0);
    // The indexes carry over to the next conversation of the same controller.
    const int kept = controller->lastMinVisibleIndex;
    controller->openConversation(group, {{QStringLiteral("groupId"), QStringLiteral("42")}});
    EXPECT_EQ(controller->lastMinVisibleIndex, kept);
}

TEST_F(ChatControllerTest, TheScrollOperations) {
    controller->lastMinVisibleIndex = 9999;
    controller->globalLin();
    EXPECT_TRUE(list->scrolls.empty());
    controller->lastMinVisibleIndex = 4;
    controller->globalLin();
    controller->listViewJump(-1);
    EXPECT_EQ(list->scrolls, (std::vector<std::pair<int, int>>{{4, 200}}));
    controller->pcStartScroll();
    EXPECT_EQ(controller->pcScrollState.value(), 1);
    timers.advance(600);
    controller->pcStartScroll();
    timers.advance(600);
    EXPECT_EQ(controller->pcScrollState.value(), 1) << "a second after the last scroll";
    timers.advance(400);
    EXPECT_EQ(controller->pcScrollState.value(), 0);
}

TEST_F(ChatControllerTest, TheCloseRunsEveryStepAndNeverFailsOutwards) {
    framework::Registry& registry = framework::Registry::instance();
    ChatNewController& closing =
        registry.put(std::make_unique<ChatNewController>(*repository, QStringLiteral("closing")),
                     QStringLiteral("closing"));
    closing.openConversation(group, {{QStringLiteral("groupId"), QStringLiteral("42")}});
    int burnSteps = 0;
    closing.onCloseBurnPlayed = [&] {
        ++burnSteps;
        throw std::runtime_error("voice state lost");
    };
    registry.put(std::make_unique<app::MemberListSelectController>(*repository, QStringLiteral("42")));
    drain();
    ASSERT_TRUE(openingAnswered());
    server.clearRequests();
    EXPECT_NO_THROW(registry.remove<ChatNewController>(QStringLiteral("closing"), true));
    EXPECT_EQ(burnSteps, 1);
    EXPECT_FALSE(registry.isRegistered<app::MemberListSelectController>()) << "a later step still ran";
    // A poll that was on its way before the close may still land; only one started after it counts.
    ASSERT_TRUE(tasksEnded("getVoiceUserList"));
    server.clearRequests();
    timers.advance(3000);
    ASSERT_TRUE(tasksEnded("getVoiceUserList"));
    for (const fakes::ApiRequest& request : server.requestsTo(kRoomPath)) {
        EXPECT_NE(request.json().value("channel_name", std::string()), kGroupChannel.toStdString())
            << "the poll ended with the close";
    }
    registry.remove<app::ChatInputController>(QStringLiteral("closing"), true);
    registry.remove<app::ChatUsefulExpressionsController>(QStringLiteral("closing"), true);
}

TEST_F(ChatControllerTest, OneMessageAtATimeHoldsSelectedText) {
    controller->updateSelection(11, {0, 3}, QStringLiteral("abc"));
    controller->updateSelection(12, {1, 2}, QStringLiteral("x"));
    EXPECT_EQ(controller->selectedTexts.get(QStringLiteral("11")), QString());
    EXPECT_EQ(controller->selectedTexts.get(QStringLiteral("12")), QStringLiteral("x"));
    controller->clearSelection(12);
    EXPECT_EQ(controller->selectedTexts.get(QStringLiteral("12")), QString());
    // The menu is not asked for in multi-select mode.
    int menus = 0;
    auto subscription = app::IMEventBus::instance().on<app::ShowChatMenuDialogEvent>(
        [&](const app::ShowChatMenuDialogEvent&) { ++menus; });
    auto message = textMessage(chat_page_test::baseToken(), "menu");
    controller->isMultiSelect.setValue(true);
    controller->showChatPopMenu(nullptr, message, {}, {});
    controller->isMultiSelect.setValue(false);
    controller->showChatPopMenu(nullptr, message, {}, {});
    QTRY_COMPARE(menus, 1);
    // The delete question by kind.
    controller->fName = QStringLiteral("Bo");
    controller->openConversation(peer, {{QStringLiteral("fname"), QStringLiteral("Bo")}});
    EXPECT_EQ(controller->deleteQuestion(*message),
              framework::translate(QStringLiteral("chat_message_delete_tips")) + QStringLiteral("Bo") +
                  framework::translate(QStringLiteral("chat_message_delete_content")));
    message->isFromPinList = true;
    EXPECT_EQ(controller->deleteQuestion(*message),
              framework::translate(QStringLiteral("chat_top_messages_alert_tip")));
}

TEST_F(ChatControllerTest, ASelectionInTheListSurvivesScrollingAwayAndBack) {
    framework::Registry& registry = framework::Registry::instance();
    const QString tag = QStringLiteral("selecting");
    ChatNewController& owner = registry.put(std::make_unique<ChatNewController>(*repository, tag), tag);
    for (int i = 0; i < 60; ++i) {
        peer->messages.add(chat_page_test::baseToken() + i * 100'000'000LL,
                           textMessage(chat_page_test::baseToken() + i * 100'000'000LL,
                                       "selectable text number " + std::to_string(i)),
                           app::Order::desc);
    }
    owner.openConversation(peer, {});
    app::ChatMessageList view;
    view.resize(600, 500);
    view.setConversation(peer, tag);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const ChatMessagePtr newest = view.model()->messageAtIndex(0);
    const auto row = view.delegate()->layout(*newest, view.viewport()->width(), {});
    ASSERT_TRUE(row->text);
    const QRectF at = view.itemRect(0);
    const QPoint from = (row->text->origin + QPointF(2, 8) + at.topLeft()).toPoint();
    const QPoint to = from + QPoint(80, 0);
    const QImage plain = view.viewport()->grab().toImage();
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view.viewport(), from + QPoint(40, 0));
    QTest::mouseMove(view.viewport(), to);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, to);
    const QString key = QString::number(newest->timetoken);
    const QString selected = owner.selectedTexts.get(key);
    EXPECT_FALSE(selected.isEmpty());
    EXPECT_TRUE(row->text->text.startsWith(selected));
    view.jumpTo(50);
    view.jumpTo(0);
    EXPECT_EQ(owner.selectedTexts.get(key), selected);
    QApplication::processEvents();
    const QImage marked = view.viewport()->grab().toImage();
    EXPECT_NE(plain.copy(at.toAlignedRect()), marked.copy(at.toAlignedRect())) << "the selection is drawn";
    registry.remove<ChatNewController>(tag, true);
    registry.remove<app::ChatInputController>(tag, true);
    registry.remove<app::ChatUsefulExpressionsController>(tag, true);
}

} // namespace
