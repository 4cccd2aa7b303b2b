// The conversation list's preview and time of a conversation come from its newest message, never from an
// entry the list keeps for itself.
#include "conversation_fixture.h"

#include "app/messaging/local_entries.h"
#include "app/messaging/messaging_events.h"

#include <functional>

namespace conversation_test {
namespace {

class PreviewTest : public ConversationTest {};

TEST_F(PreviewTest, ThePreviewAndTheTimeAreOfTheNewestMessageNotOfALocalEntry) {
    const qint64 dayOne = at(2024, 3, 7, 10);
    const qint64 dayTwo = at(2024, 3, 8, 9, 30);
    struct Case {
        const char* name;
        // What the list holds besides a received message of day one and the user's own of day two.
        std::function<void(MessageBody&, const ChatMessagePtr& newest)> extra;
    };
    const Case cases[] = {
        {"nothing else", [](MessageBody&, const ChatMessagePtr&) {}},
        // What the opening used to leave when the server's mark named the newest message.
        {"the unread line just after the newest message",
         [](MessageBody& c, const ChatMessagePtr& newest) {
             const ChatMessagePtr line = app::createNextUnReadMessage(newest->timetoken);
             c.messages.add(line->timetoken, line, app::Order::desc);
         }},
        {"a day separator of a later day whose message went",
         [dayTwo](MessageBody& c, const ChatMessagePtr&) {
             const ChatMessagePtr day = app::createDayMessage(dayTwo + qint64(24) * 3600 * 10000000);
             c.messages.add(day->timetoken, day, app::Order::desc);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        conversation = MessageBody::create(0, kChannel);
        insert(text(dayOne, "theirs"), false);
        const ChatMessagePtr newest = text(dayTwo, "That picture is the front card.", true);
        insert(newest, false);
        c.extra(*conversation, newest);
        EXPECT_EQ(conversation->lastMessage(), QStringLiteral("preview of %1").arg(dayTwo));
        EXPECT_EQ(conversation->updateTime(), dayTwo);
        EXPECT_EQ(conversation->lastTime(), app::getMessageTimeStamp(dayTwo));
    }

    // Local entries alone give neither a preview nor a time.
    conversation = MessageBody::create(0, kChannel);
    const ChatMessagePtr day = app::createDayMessage(dayOne);
    conversation->messages.add(day->timetoken, day, app::Order::desc);
    const ChatMessagePtr line = app::createNextUnReadMessage(dayOne);
    conversation->messages.add(line->timetoken, line, app::Order::desc);
    EXPECT_EQ(conversation->lastMessage(), QString());
    EXPECT_FALSE(conversation->updateTime());
}

} // namespace
} // namespace conversation_test
