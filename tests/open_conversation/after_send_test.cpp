#include "open_conversation_fixture.h"

#include "app/messaging/message_model_ext.h"
#include "app/service/records/message_values.h"

#include <QStringList>

namespace open_conversation_test {
namespace {

// What the requests of a stretch were, path by path, for a failure's message.
std::string describe(const QHash<QString, int>& before, const QHash<QString, int>& after) {
    QStringList lines;
    for (auto it = after.begin(); it != after.end(); ++it) {
        const int added = it.value() - before.value(it.key());
        if (added > 0) {
            lines << QStringLiteral("%1 %2").arg(added, 6).arg(it.key());
        }
    }
    lines.sort();
    return lines.join(QLatin1Char('\n')).toStdString();
}

int grown(const QHash<QString, int>& before, const QHash<QString, int>& after, const QString& path) {
    return after.value(path) - before.value(path);
}

struct ServerCase {
    const char* name;
    bool serverLowersUnread;
};

void PrintTo(const ServerCase& c, std::ostream* out) {
    *out << c.name;
}

class AfterSend : public OpenConversationTest, public ::testing::WithParamInterface<ServerCase> {};

// Ten minutes with the conversation open after one text was sent: the polling and the voice room's poll go
// on at their pace, each newly read message is told once, and nothing answers the client's own receipts;
// also when the server never lowers its count.
TEST_P(AfterSend, TenMinutesInAConversationOpenedWithUnreadMessagesStayAtThePolling) {
    const ServerCase& c = GetParam();
    server.lowersUnreadOnReceipts = c.serverLowersUnread;
    signInWithUnread(41);
    const QHash<QString, int> atOpen = requestsByPath();

    openConversation();
    runFor(std::chrono::seconds(5));
    const MessageBodyPtr open = conversation();
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->unReadChatList.empty()) << "the opening reads the messages on screen and older";
    const std::vector<Json> opening = receipts();
    EXPECT_EQ(opening.size(), 1u) << "one receipt for the opening";
    EXPECT_EQ(opening.empty() ? 0 : opening.front().value("size", 0), 41);

    chat->sendText(open, QStringLiteral("one text"), true);
    QHash<QString, int> minuteStart = requestsByPath();
    for (int minute = 1; minute <= 10; ++minute) {
        // The partner answers twice while the conversation is open.
        if (minute == 3 || minute == 7) {
            partnerSays(QStringLiteral("an answer in minute %1").arg(minute));
        }
        runFor(std::chrono::seconds(60));
        const QHash<QString, int> now = requestsByPath();
        int total = 0;
        for (auto it = now.begin(); it != now.end(); ++it) {
            total += it.value() - minuteStart.value(it.key());
        }
        // Twelve unread polls and heartbeats, twenty voice-room polls, and a receipt with its copy and
        // refresh.
        ASSERT_LE(total, 12 + 12 + 20 + 6) << "minute " << minute << ":\n" << describe(minuteStart, now);
        minuteStart = now;
    }
    const QHash<QString, int> atEnd = requestsByPath();
    const std::string stretch = describe(atOpen, atEnd);

    // The polling: one unread poll and one heartbeat per 5 s tick, the voice room every 3 s.
    const int ticks = 605 / 5;
    EXPECT_LE(grown(atOpen, atEnd, kUnreadPath), ticks + 1) << stretch;
    EXPECT_GE(grown(atOpen, atEnd, kUnreadPath), ticks - 1) << stretch;
    EXPECT_LE(grown(atOpen, atEnd, kHeartbeatPath), ticks + 1) << stretch;
    EXPECT_LE(grown(atOpen, atEnd, kVoiceRoomPath), 605 / 3 + 1) << stretch;
    EXPECT_EQ(grown(atOpen, atEnd, kLatestPath), 0) << "the latest-message fetch ran at the start only\n"
                                                    << stretch;

    // The receipts: the opening's and one per answer read, each naming a newer message, and one refresh
    // of the conversation after each.
    const std::vector<Json> told = receipts();
    EXPECT_EQ(told.size(), 3u) << stretch;
    for (std::size_t i = 1; i < told.size(); ++i) {
        EXPECT_LT(std::stoll(told[i - 1].at("fName").get<std::string>()),
                  std::stoll(told[i].at("fName").get<std::string>()));
        EXPECT_EQ(told[i].value("size", 0), 1);
    }
    EXPECT_EQ(grown(atOpen, atEnd, kRefreshPath), 3) << stretch;
    EXPECT_EQ(grown(atOpen, atEnd, kSavePath), 3 + 1) << "the copies of the receipts and of the text\n"
                                                      << stretch;

    // The text went out once and is sent.
    const std::vector<ChatMessagePtr> mine = [&] {
        std::vector<ChatMessagePtr> found;
        for (const ChatMessagePtr& m : app::MessageModelExt::getChatMessageList(*open)) {
            if (m->position && app::message_values::textIs(*m->map, "text", "one text")) {
                found.push_back(m);
            }
        }
        return found;
    }();
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine.front()->sendType.value(), app::SendType::sendSuccess);
    int texts = 0;
    for (const Json& map : publishedOn(kPeerChannel)) {
        texts += map.value("text", std::string()) == "one text" ? 1 : 0;
    }
    EXPECT_EQ(texts, 1);
    EXPECT_EQ(open->unReadNumber.value(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, AfterSend, ::testing::Values(ServerCase{"lowering", true}, ServerCase{"keepingItsCount", false}),
    [](const ::testing::TestParamInfo<ServerCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace open_conversation_test
