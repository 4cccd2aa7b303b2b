#include "list_fixture.h"

#include "app/messaging/message_search_controller.h"

namespace list_test {
namespace {

using testing_support::await;

// The search over the contact store's friends and services, the conversation store's groups and the
// stored texts of the per-user database.
class SearchTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        app::FriendList anna;
        anna.id = 1;
        anna.userId = 11;
        anna.randomUid = 111;
        anna.userUUid = QStringLiteral("anna-uuid");
        anna.nickName = QStringLiteral("Anna Berg");
        anna.friendRemark = QStringLiteral("Boss");
        anna.chatChannelName = QStringLiteral("channa0001");
        app::FriendList zed;
        zed.id = 2;
        zed.userId = 12;
        zed.nickName = QStringLiteral("zed");
        zed.chatChannelName = QStringLiteral("chzed00001");
        conversations->contacts().friends.add(1, anna);
        conversations->contacts().friends.add(2, zed);
        app::ServiceModel weather;
        weather.serviceName = QStringLiteral("Weather Desk");
        weather.channelName = QStringLiteral("chsn000001");
        weather.serviceUuid = QStringLiteral("weather-uuid");
        conversations->contacts().services.push_back(weather);
        MessageBodyPtr garden = listed(QStringLiteral("chgp000042"), 0, {"welcome"}, true);
        garden->nickName = QStringLiteral("Garden Club");

        conversations->messageBodyList.push_back(peer);
        Json text = Json::object();
        text["mType"] = "text";
        text["text"] = "Meet at Noon";
        listedMessage(peer, text);
        MessageBodyPtr other = conversation(QStringLiteral("chother001"));
        conversations->messageBodyList.push_back(other);
        text["text"] = "apricot jam";
        listedMessage(other, text);
        text["text"] = "apple pie";
        listedMessage(peer, text);

        app::MessageSearchController::Options options;
        options.store = conversations.get();
        options.database = messages.get();
        search = std::make_unique<app::MessageSearchController>(options);
    }

    void TearDown() override {
        settle();
        search.reset();
        ListTest::TearDown();
    }

    void type(const QString& text) {
        (void)search->textController.buildTextSpan(text);
        await(search->search());
        settle();
    }

    QStringList names() const {
        QStringList found;
        for (const MessageBodyPtr& body : search->resultBodies.value()) {
            found << body->nickName.value_or(QString());
        }
        return found;
    }
    QStringList texts() const {
        QStringList found;
        for (const app::SearchChatMessage& hit : search->messageResults.value()) {
            found << QString::fromStdString(hit.message->map->value("text", std::string()));
        }
        return found;
    }

    std::unique_ptr<app::MessageSearchController> search;
};

TEST_F(SearchTest, NamesAreFoundInEitherCaseAndTheRestOnlyExactly) {
    struct Case {
        const char* text;
        QStringList bodies; // friends, then groups, then service numbers
        int friends;
        int groups;
        int services;
        QStringList messages;
    };
    const std::vector<Case> cases = {
        {"anna", {"Anna Berg"}, 1, 0, 0, {}},
        {"ANNA", {"Anna Berg"}, 1, 0, 0, {}},
        {"boss", {"Anna Berg"}, 1, 0, 0, {}}, // by the remark, the nickname does not match
        {"BOSS", {"Anna Berg"}, 1, 0, 0, {}},
        {"ZED", {"zed"}, 1, 0, 0, {}},
        {"garden", {"Garden Club"}, 0, 1, 0, {}},
        {"GARDEN CLUB", {"Garden Club"}, 0, 1, 0, {}},
        {"Weather", {"Weather Desk"}, 0, 0, 1, {}},
        {"weather", {}, 0, 0, 0, {}},
        {"Noon", {}, 0, 0, 0, {"Meet at Noon"}},
        {"noon", {}, 0, 0, 0, {}},
        {"e", {"Anna Berg", "zed", "Garden Club", "Weather Desk"}, 2, 1, 1, {"Meet at Noon", "apple pie"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        type(QString::fromUtf8(c.text));
        EXPECT_EQ(names(), c.bodies);
        EXPECT_EQ(search->friendResultCount, c.friends);
        EXPECT_EQ(search->groupResultCount, c.groups);
        EXPECT_EQ(search->serviceResultCount, c.services);
        EXPECT_EQ(texts(), c.messages);
        EXPECT_FALSE(search->isSearchEmpty.value());
    }
}

TEST_F(SearchTest, AnUnchangedTextRunsNoPassAndAnEmptyOneClearsEverything) {
    type(QStringLiteral("Noon"));
    ASSERT_EQ(texts(), QStringList{QStringLiteral("Meet at Noon")});
    search->messageResults.append(search->messageResults.at(0)); // marks this pass's list
    type(QStringLiteral("Noon"));
    EXPECT_EQ(texts().size(), 2);
    type(QString());
    EXPECT_TRUE(search->resultBodies.isEmpty());
    EXPECT_TRUE(search->messageResults.isEmpty());
    EXPECT_EQ(search->friendResultCount + search->groupResultCount + search->serviceResultCount, 0);
    EXPECT_TRUE(search->isSearchEmpty.value());
}

// A pass still waiting for its queries when the text changes adds nothing to the newer pass's list.
TEST_F(SearchTest, OnlyTheNewestTextsHitsRemain) {
    (void)search->textController.buildTextSpan(QStringLiteral("ap"));
    framework::startTask(search->search());
    (void)search->textController.buildTextSpan(QStringLiteral("apple"));
    await(search->search());
    settle();
    testing_support::spin(std::chrono::milliseconds(50));
    settle();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("apple pie")});
    EXPECT_EQ(search->searchKey.value(), QStringLiteral("apple"));
}

TEST_F(SearchTest, HitsOfAThousandConversationsComeInTheListsOrder) {
    // More conversations than one visit of the database searches, some without a stored table at all.
    conversations->messageBodyList.clear();
    QStringList expected;
    for (int index = 0; index < 1000; ++index) {
        const QString channel = QStringLiteral("chmany%1").arg(index, 4, 10, QLatin1Char('0'));
        conversations->messageBodyList.push_back(conversation(channel));
        if (index % 3 == 2) {
            continue;
        }
        await(messages->checkTable(channel));
        app::Rows rows;
        for (int message = 0; message < 2; ++message) {
            const std::string text = "needle " + std::to_string(index) + "." + std::to_string(message);
            rows.push_back(app::Row{{"timeToken", std::to_string(17000000000000000 + index * 10 + message)},
                                    {"channel", channel.toStdString()},
                                    {"mType", "text"},
                                    {"text", text},
                                    {"isSendType", 1}});
            expected << QString::fromStdString(text);
        }
        await(messages->insertMessagesToDataBase(channel, std::move(rows)));
    }
    type(QStringLiteral("needle"));
    EXPECT_EQ(texts(), expected);
    EXPECT_EQ(search->messageResults.value().front().body, conversations->messageBodyList.front());
}

TEST_F(SearchTest, OpeningAHitPassesItsUnreadMessagesAndReadsIt) {
    app::ManualUiTimers timers;
    app::ScopedUiTimers installed(&timers);
    Json received = Json::object();
    received["mType"] = "text";
    received["text"] = "unread one";
    received["uuid"] = "anna-uuid";
    MessageBodyPtr anna = listed(QStringLiteral("channa0001"), 2, {"earlier"});
    anna->uuid = QStringLiteral("anna-uuid");
    std::vector<qint64> unread;
    // One base, a millisecond apart: two calls of the clock need not come in order, and the hits are listed
    // by time.
    const qint64 base = app::newLocalTimeToken();
    for (int i = 0; i < 2; ++i) {
        auto message = std::make_shared<ChatMessage>(base + i * 10000, std::make_shared<Json>(received),
                                                     QString(), QString(), int(SendType::sendSuccess));
        await(app::MessageModelExt::insertMessage(anna, message));
        unread.push_back(message->timetoken);
    }
    settle();
    anna->unReadNumber.setValue(2);
    conversations->allUnReadNumber.setValue(5);
    int cleared = 0;
    search->clearSearchBox = [&cleared] { ++cleared; };
    type(QStringLiteral("anna"));
    ASSERT_EQ(search->resultBodies.size(), 1);
    await(search->pcChatSearchGoChat(search->resultBodies.at(0)));
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(anna->unReadNumber.value(), 0);
    EXPECT_EQ(conversations->allUnReadNumber.value(), 3);
    EXPECT_EQ(conversations->currentChannelId, QStringLiteral("channa0001"));
    EXPECT_TRUE(pane.opened.empty()); // on the next turn of the loop
    timers.advance(0);
    ASSERT_EQ(pane.opened.size(), 1u);
    EXPECT_EQ(pane.opened[0].arguments.value(QStringLiteral("unReadTimeTokens")),
              QString::number(unread[0]) + QLatin1Char(',') + QString::number(unread[1]));
    EXPECT_EQ(pane.opened[0].arguments.value(QStringLiteral("uid")), QStringLiteral("anna-uuid"));
    EXPECT_EQ(pane.conversationsSelected, 1);
}

} // namespace
} // namespace list_test
