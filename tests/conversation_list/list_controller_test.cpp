#include "list_fixture.h"

#include "app/core/im_event_bus.h"

#include <algorithm>

namespace list_test {
namespace {

using testing_support::await;

// Which conversations the list shows and what each adds to the unread total.
TEST_F(ListTest, ShownConversationsAndTheirUnreadCounts) {
    struct Case {
        const char* channel;
        int unread;
        QStringList texts;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"chnone0001", 0, {}, false},       // no messages, nothing unread: hidden
        {"chnone0002", 3, {}, true},        // no messages but unread: shown, adds nothing
        {"chtext0003", 3, {"hello"}, true}, // adds its 3
        {"chclear004", 2, {""}, true},      // the newest previews as nothing: adds nothing
        {"chread0005", 0, {"seen"}, true},  // read: shown, adds 0
    };
    QStringList expected;
    for (const Case& c : cases) {
        listed(QString::fromLatin1(c.channel), c.unread, c.texts);
        if (c.shown) {
            expected << QString::fromLatin1(c.channel);
        }
    }
    controller->updateUnReadNumber();
    QStringList shown;
    for (const MessageBodyPtr& conversation : controller->shownConversations) {
        shown << conversation->sendChannel;
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(conversations->allUnReadNumber.value(), 3);
}

// The total walks only the conversations with something unread: after each kind of change it is what a walk
// of the whole list gives.
TEST_F(ListTest, TheUnreadTotalFollowsEachChange) {
    MessageBodyPtr first = listed(QStringLiteral("chsum00001"), 3, {"hello"});
    MessageBodyPtr second = listed(QStringLiteral("chsum00002"), 2, {"hi"});
    MessageBodyPtr third = listed(QStringLiteral("chsum00003"), 0, {"seen"});
    MessageBodyPtr unlisted = MessageBody::create(0, QStringLiteral("chsum00004"));
    const auto wholeWalk = [this] {
        int total = 0;
        for (const MessageBodyPtr& conversation : conversations->messageBodyList) {
            if (conversation->messages.isNotEmpty() && !conversation->lastMessage().isEmpty()) {
                total += conversation->unReadNumber.value();
            }
        }
        return total;
    };
    // The list's first entry is its newest; each one put there goes before the ones before it.
    qint64 frontKey = -2000000;
    const auto newestText = [&frontKey](const MessageBodyPtr& conversation, const std::string& kind) {
        Json map = Json::object();
        map["mType"] = kind;
        map["text"] = "newest";
        --frontKey;
        auto message = std::make_shared<ChatMessage>(frontKey, std::make_shared<Json>(map), QString(),
                                                     QString(), int(SendType::sendSuccess));
        conversation->messages.add(frontKey, message);
    };
    struct Step {
        const char* change;
        std::function<void()> apply;
        int total;
    };
    const std::vector<Step> steps = {
        {"as listed", [] {}, 5},
        {"a count read", [&] { second->unReadNumber.setValue(0); }, 3},
        {"a read conversation gets unread", [&] { third->unReadNumber.setValue(4); }, 7},
        {"a count lowered", [&] { third->minusUnReadNumber(1); }, 6},
        {"a history cleared", [&] { first->messages.clear(); }, 3},
        {"the newest previews as nothing", [&] { newestText(third, "clear"); }, 0},
        {"it previews again", [&] { newestText(third, "text"); }, 3},
        {"a conversation of no list gets unread", [&] { unlisted->unReadNumber.setValue(9); }, 3},
        {"a conversation leaves the list",
         [&] {
             auto& list = conversations->messageBodyList;
             list.erase(std::find(list.begin(), list.end(), third));
         },
         0},
        {"a conversation with unread is destroyed", [&] { unlisted.reset(); }, 0},
        {"a count read again rises", [&] { second->unReadNumber.setValue(5); }, 5},
        {"its newest edited to preview nothing",
         [&] {
             const app::ChatMessagePtr newest = *second->messages.first();
             (*newest->map)["mType"] = "clear";
             newest->editTime += 1;
         },
         0},
        {"its newest given other fields",
         [&] {
             const app::ChatMessagePtr newest = *second->messages.first();
             newest->map = std::make_shared<Json>(Json{{"mType", "text"}, {"text", "again"}});
         },
         5},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        step.apply();
        controller->updateUnReadNumber();
        EXPECT_EQ(conversations->allUnReadNumber.value(), step.total);
        EXPECT_EQ(conversations->allUnReadNumber.value(), wholeWalk());
    }
}

// The first request of a burst is applied once the delay ends; the others within it change nothing.
TEST_F(ListTest, RefreshRequestsOfABurstReachTheViewsOnce) {
    app::ManualUiTimers timers;
    app::ScopedUiTimers installed(&timers);
    int rebuilds = 0;
    QObject context;
    controller->refreshCount.observable().listen(&context, [&rebuilds](const int&) { ++rebuilds; });
    for (int i = 0; i < 5; ++i) {
        controller->refreshCount += 1;
        timers.advance(10);
    }
    EXPECT_EQ(rebuilds, 0);
    timers.advance(app::MessageController::kRefreshDelayMs);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(controller->refreshCount.value(), 1);
}

// The open conversation's views follow the registered list's counter; without a list they get no calls.
TEST_F(ListTest, TheConversationViewsFollowTheRegisteredListsCounter) {
    app::ManualUiTimers timers;
    app::ScopedUiTimers installed(&timers);
    app::MessageControllerRefresh link;
    QObject context;
    int rereads = 0;
    EXPECT_FALSE(link.onRefresh(&context, [&rereads] { ++rereads; }));
    framework::Registry& registry = framework::Registry::instance();
    app::MessageController::Options options;
    options.store = conversations.get();
    app::MessageController& registered =
        registry.put<app::MessageController>(std::make_unique<app::MessageController>(*repository, options));
    EXPECT_TRUE(link.onRefresh(&context, [&rereads] { ++rereads; }));
    registered.refreshCount += 1;
    timers.advance(app::MessageController::kRefreshDelayMs);
    EXPECT_EQ(rereads, 1);
    registry.remove<app::MessageController>({}, true);
}

TEST_F(ListTest, OpeningTheOpenConversationDoesNothing) {
    MessageBodyPtr open = listed(QStringLiteral("chopen0001"), 0, {"hi"});
    open->hasAtMe = true;
    conversations->currentChannelId = open->sendChannel;
    int exchanges = 0;
    auto subscription = app::IMEventBus::instance().on<app::PcExchangeRoomEvent>(
        [&exchanges](const app::PcExchangeRoomEvent&) { ++exchanges; });
    await(controller->goChat(open));
    deliverEvents();
    EXPECT_TRUE(pane.opened.empty());
    EXPECT_TRUE(open->hasAtMe);
    EXPECT_EQ(exchanges, 0);
    EXPECT_FALSE(controller->isGoingToChat);
}

// A conversation becomes the open one only when the pane shows it: one the pane cannot show would otherwise
// keep its later messages from counting as unread.
TEST_F(ListTest, OpeningAConversationMakesItTheOpenOneOnlyWhenThePaneShowsIt) {
    app::GroupModel known;
    known.id = 42;
    known.groupChannelName = QStringLiteral("chgp000042");
    known.currentMemberType = 3;
    contacts.groups[QStringLiteral("chgp000042")] = known;
    struct Case {
        QString channel;
        bool group;
        bool opens;
        QMap<QString, QString> arguments;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("chpeer0777"),
         false,
         true,
         {{QStringLiteral("uid"), QStringLiteral("peer-uuid")},
          {QStringLiteral("fname"), QStringLiteral("chpeer0777")}}},
        {QStringLiteral("chgp000042"),
         true,
         true,
         {{QStringLiteral("groupId"), QStringLiteral("42")},
          {QStringLiteral("currentMemberType"), QStringLiteral("3")}}},
        {QStringLiteral("chgp000099"), true, false, {}}, // the contact store does not hold this group
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel.toStdString());
        conversations->currentChannelId = QStringLiteral("chbefore01");
        pane.opened.clear();
        MessageBodyPtr conversation = listed(c.channel, 1, {"hi"}, c.group);
        conversation->uuid = QStringLiteral("peer-uuid");
        conversation->hasAtMe = true;
        await(controller->goChat(conversation));
        EXPECT_FALSE(controller->isGoingToChat);
        if (c.opens) {
            ASSERT_EQ(pane.opened.size(), 1u);
            EXPECT_EQ(pane.opened[0].arguments, c.arguments);
            EXPECT_EQ(conversations->currentChannelId, c.channel);
            EXPECT_FALSE(conversation->hasAtMe);
        } else {
            EXPECT_TRUE(pane.opened.empty());
            EXPECT_EQ(conversations->currentChannelId, QStringLiteral("chbefore01"));
            EXPECT_TRUE(conversation->hasAtMe);
        }
    }
}

TEST_F(ListTest, LeavingTheRoomClearsTheOpenConversation) {
    conversations->currentChannelId = QStringLiteral("chopen0001");
    controller->selectedChannel.setValue(QStringLiteral("chopen0001"));
    controller->leaveRoom();
    EXPECT_TRUE(conversations->currentChannelId.isEmpty());
    EXPECT_TRUE(controller->selectedChannel.value().isEmpty());
    EXPECT_EQ(pane.cleaned, 1);
    controller->leaveRoom(); // nothing open: nothing to clean
    EXPECT_EQ(pane.cleaned, 1);
}

// Successive requests over a list whose rows 2 and 5 hold unread messages.
TEST_F(ListTest, NextUnreadWalksTheUnreadRowsThenStartsOverAtTheTop) {
    struct Case {
        int rows;
        qreal screenHeight;
        std::vector<qreal> offsets;
        std::vector<int> cursors;
    };
    const std::vector<Case> cases = {
        // A long list: M = 72 * 20 + 40 - (800 - 98) = 778.
        {20, 800, {144, 360, 0, 0, 144}, {1, 2, -1, 0, 1}},
        // A short list in a small window: M = 72 * 6 + 40 - (500 - 98) = 70.
        {6, 500, {70, 0, 70}, {-1, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        conversations->messageBodyList.clear();
        controller->nextUnreadCursor = 0;
        screen = {c.screenHeight, 0, 0};
        for (int row = 0; row < c.rows; ++row) {
            listed(QStringLiteral("chrow%1").arg(row, 5, 10, QLatin1Char('0')), row == 2 || row == 5 ? 4 : 0,
                   {"text"});
        }
        controller->updateUnReadNumber();
        ASSERT_EQ(conversations->allUnReadNumber.value(), 8);
        for (size_t step = 0; step < c.offsets.size(); ++step) {
            controller->toNextUnreadItem();
            EXPECT_EQ(controller->scrollOffset.value(), c.offsets[step]) << "step " << step;
            EXPECT_EQ(controller->nextUnreadCursor, c.cursors[step]) << "step " << step;
        }
    }
}

TEST_F(ListTest, NextUnreadWithNothingUnreadScrollsToTheTop) {
    listed(QStringLiteral("chread0001"), 0, {"seen"});
    controller->updateUnReadNumber();
    controller->scrollOffset.setValue(200);
    controller->toNextUnreadItem();
    EXPECT_EQ(controller->scrollOffset.value(), 0);
    EXPECT_EQ(controller->nextUnreadCursor, 0);
}

// A conversation found in row 0 moves the cursor on like any other found row.
TEST_F(ListTest, AnUnreadFirstRowMovesTheCursorOn) {
    listed(QStringLiteral("chfirst001"), 2, {"new"});
    for (int row = 1; row < 20; ++row) {
        listed(QStringLiteral("chrow%1").arg(row, 5, 10, QLatin1Char('0')), row == 3 ? 1 : 0, {"text"});
    }
    controller->updateUnReadNumber();
    controller->toNextUnreadItem();
    EXPECT_EQ(controller->scrollOffset.value(), 0);
    EXPECT_EQ(controller->nextUnreadCursor, 1);
    controller->toNextUnreadItem();
    EXPECT_EQ(controller->scrollOffset.value(), 216);
}

TEST_F(ListTest, DeletingAllMessagesWhosePublishFailsOnlyToastsFail) {
    MessageBodyPtr peerRow = listed(QStringLiteral("chdel00001"), 0, {"one", "two"});
    realtimeServer->failNext(FakeRealtimeServer::Endpoint::publish, 2,
                             FakeRealtimeServer::Fault::errorAnswer);
    auto done = start([](app::MessageController* list, MessageBodyPtr row) -> QCoro::Task<bool> {
        co_await list->deleteAllMessage(row);
        co_return true;
    }(controller.get(), peerRow));
    passWait(std::chrono::seconds(1));
    passWait(std::chrono::seconds(20));
    ASSERT_TRUE(waitUntil([&] { return done->has_value(); }));
    EXPECT_EQ(toasts, QStringList{framework::translate(QStringLiteral("fail"))});
    EXPECT_TRUE(server.requestsTo(kDeletePath).isEmpty());
    EXPECT_EQ(peerRow->messages.length(), 2);
}

// The server is asked to delete for both sides; the conversation is cleared here whatever it answers.
TEST_F(ListTest, DeletingAllMessagesClearsTheConversationAlsoWhenTheServerFails) {
    for (const bool serverFails : {false, true}) {
        SCOPED_TRACE(serverFails);
        toasts.clear();
        server.clearRequests();
        server.on(kDeletePath, serverFails ? ApiAnswer::http(500) : ApiAnswer::success());
        MessageBodyPtr row = listed(serverFails ? QStringLiteral("chdelfail1") : QStringLiteral("chdelok001"),
                                    0, {"one", "two"});
        await(controller->deleteAllMessage(row));
        settle();
        EXPECT_EQ(toasts, QStringList{framework::translate(QStringLiteral("message_delete"))});
        const QList<fakes::ApiRequest> asked = server.requestsTo(kDeletePath);
        ASSERT_EQ(asked.size(), 1);
        const Json body = asked[0].json();
        EXPECT_EQ(body.at("delete_type"), 2);
        EXPECT_EQ(body.at("chat_type"), 1);
        EXPECT_EQ(body.at("chat_channel_name"), row->sendChannel.toStdString());
        const std::vector<Json> published = publishedOn(row->sendChannel);
        EXPECT_TRUE(std::any_of(published.begin(), published.end(), [](const Json& map) {
            return map.value("text", std::string()) == "delete_all";
        }));
        std::size_t chats = 0;
        for (const app::ChatMessagePtr& message : row->messages.toList()) {
            chats += message->map->value("mType", std::string()) == "text" ? 1 : 0;
        }
        EXPECT_EQ(chats, 0u);
        EXPECT_EQ(serverFails,
                  appLog.join(QLatin1Char('\n')).contains(QStringLiteral("deleteAllMessage 失败== ")));
    }
}

} // namespace
} // namespace list_test
