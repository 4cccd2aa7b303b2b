// One message of the peer looks the same in a one-to-one conversation whether it arrived live or was read
// back from the conversation's table: the same sender name and forward line, in the desktop rows and in the
// newer page's.
#include "newer_rows_fixture.h"

#include "app/chat_screen/chat_row_layout.h"
#include "app/core/translation_service.h"
#include "app/messaging/message_model_ext.h"

namespace {

using namespace newer_rows_test;

class LiveAndStoredTest : public NewerRowsTest {
protected:
    // The record of a message the peer's client published on the conversation's channel.
    ChatMessagePtr arrived(Json kind) {
        kind["channel"] = "chpeerself01";
        kind["avatar"] = "";
        kind["nickName"] = "Grace Hopper";
        kind["uuid"] = "peer-uuid";
        kind["device"] = 3;
        realtime::Envelope envelope;
        envelope.channel = kPeerChannel;
        envelope.publisher = QStringLiteral("peer-uuid");
        envelope.timetoken = m_token += 600'000'000LL;
        envelope.payload = std::move(kind);
        return ChatMessage::fromEnvelope(envelope, kOwnUuid);
    }

    // The same message written to the conversation's table and read back, as a later opening lists it.
    ChatMessagePtr readBack(const ChatMessagePtr& message) {
        testing_support::await(app::MessageModelExt::insertMessageDataBase(chat->messageBody, message));
        settle();
        const app::Rows rows = rowsOf(kPeerChannel, message->timetoken);
        EXPECT_EQ(rows.size(), 1u);
        return rows.empty() ? nullptr : testing_support::await(ChatMessage::fromDatabaseJson(rows.front()));
    }

    struct Look {
        std::optional<QString> name;
        std::optional<QString> forward;
        bool own = false;
        bool operator==(const Look&) const = default;
    };
    static std::optional<QString> textOf(const auto& block) {
        return block ? std::optional<QString>(block->text) : std::nullopt;
    }
    Look desktopLook(const ChatMessage& message) const {
        app::RowContext context;
        context.channel = kPeerChannel;
        context.ownUuid = kOwnUuid;
        const app::RowLayout row = app::layoutRow(message, 600, context);
        return {textOf(row.name), textOf(row.forward), row.own};
    }
    Look newerLook(const ChatMessage& message) const {
        const newer::RowLayout row = newer::layoutRow(&message, 420, view->context());
        return {textOf(row.name), textOf(row.forward), row.own};
    }

private:
    qint64 m_token = 17'100'000'000'000'000LL;
};

TEST_F(LiveAndStoredTest, APeersMessageLooksTheSameLiveAndFromTheTable) {
    show();
    const QString forwardFrom = app::text("forward_from") + QStringLiteral(": ");
    struct Case {
        const char* name;
        Json kind;
        // The desktop rows name the sender in text bodies (a burn-after-reading text's too), not over a
        // reply.
        std::optional<QString> desktopName;
        std::optional<QString> forward;
    };
    const std::vector<Case> cases = {
        {"a text", Json{{"mType", "text"}, {"text", "hello"}}, QStringLiteral("Grace Hopper"), std::nullopt},
        {"a reply to a text",
         Json{{"mType", "reply"}, {"replyType", "text"}, {"text", "yes"}, {"replyTimeToken", "123"}},
         std::nullopt, std::nullopt},
        {"a burning text", Json{{"mType", "burning"}, {"replyType", "text"}, {"text", "secret"}},
         QStringLiteral("Grace Hopper"), std::nullopt},
        {"a forwarded text",
         Json{{"mType", "text"}, {"text", "fwd"}, {"isEdit", 2}, {"replyType", "zed-uuid~Zed"}},
         QStringLiteral("Grace Hopper"), forwardFrom + QStringLiteral("Zed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChatMessagePtr live = arrived(c.kind);
        const ChatMessagePtr stored = readBack(live);
        ASSERT_NE(stored, nullptr);
        const Look desktop = desktopLook(*live);
        EXPECT_FALSE(desktop.own);
        EXPECT_EQ(desktop.name, c.desktopName);
        EXPECT_EQ(desktop.forward, c.forward);
        EXPECT_EQ(desktopLook(*stored), desktop) << "the desktop rows";
        // The newer page names the other side above every bubble, in one-to-one conversations too.
        const Look newer = newerLook(*live);
        EXPECT_EQ(newer.name, QStringLiteral("Grace Hopper"));
        EXPECT_EQ(newer.forward, c.forward);
        EXPECT_EQ(newerLook(*stored), newer) << "the newer page's rows";
    }
}

} // namespace
