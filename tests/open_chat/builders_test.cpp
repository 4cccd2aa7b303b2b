/*
 * Sends texts, mentions, links, forwards, cards and service texts through the chat controller and
 * compares the JSON that reaches the realtime server. A test puts the controller into a mode
 * (reply, burning, forward), fills the input box, sends, and then looks at two results: the listed
 * message with its push texts and the published map. Both the controller's modes and the published
 * lists last across the cases of a test, so loops reset the modes or count on from earlier sends.
 * Refused sends are seen through snack bars or toasts and an empty list.
 */
#include "open_chat_fixture.h"

#include "app/conversation/chat_show_events.h"
#include "app/core/im_event_bus.h"

namespace {

using namespace open_chat_test;

// The reply cases expect exactly this number, written as a decimal string, in replyTimeToken.
constexpr qint64 kReplied = 17000000000000123;

class BuildersTest : public OpenChatTest {
protected:
    void SetUp() override {
        OpenChatTest::SetUp();
        snackBars = app::IMEventBus::instance().on<app::ShowSnackBarEvent>(
            [this](const app::ShowSnackBarEvent& event) { snacks << event.text; });
    }

    // Fills the input box without sending. Text and mentions are separate state, and the default
    // argument clears the mentions, so type(QString()) empties both.
    void type(const QString& text, std::vector<app::AtMention> mentions = {}) {
        controller->iController().contentController.text.setValue(text);
        controller->iController().contentController.atList = std::move(mentions);
    }

    // Reply mode has two halves, the message answered and the flag; tests that expect the mode to
    // survive check both.
    void replyTo() {
        controller->replyMessage = std::make_shared<ChatMessage>(
            kReplied, std::make_shared<Json>(Json{{"mType", "text"}, {"text", "earlier"}}), QString(),
            QString(), 0);
        controller->isReply.setValue(true);
    }

    // The published map without what the send path adds, and the common part checked off its end.
    Json wireOf(const Json& published) {
        Json wire = Json::object();
        for (auto it = published.begin(); it != published.end(); ++it) {
            // These two keys are added during sending and have no fixed value to compare with; the
            // rest must match exactly, so an unexpected extra key fails the test.
            if (it.key() != "sendTimeToken" && it.key() != "messageId") {
                wire[it.key()] = it.value();
            }
        }
        return wire;
    }

    static Json common() {
        return Json{{"channel", kOwnChannel.toStdString()},
                    {"avatar", "https://cdn.example/me.png"},
                    {"nickName", "Mia"},
                    {"uuid", kOwnUuid.toStdString()},
                    {"device", 3}};
    }

    static Json withCommon(Json map) {
        // update() overwrites equal keys, so the common values win over those in the map. The map
        // is a copy and the caller's stays as it was.
        map.update(common());
        return map;
    }

    QStringList snacks;
    app::IMEventSubscription snackBars;
};

// Start 3 and end 7 fit "hi @Ann there": the "@" is at 3, and 7 is the position just past the
// name.
const app::AtMention kAnn{3, 7, QStringLiteral("501"), QStringLiteral("Ann")};

// A group push has the group's name as title and the sender before the text ("Team", "Mia:hello");
// a one-to-one push has the sender as title and the bare text. The burning group case departs from
// both: the title is the sender, and a fixed sentence hides the content.
TEST_F(BuildersTest, EveryTextBranchBuildsItsMapAndPushTexts) {
    struct Case {
        const char* name;
        bool inGroup;
        // Runs after the controller has been reset and just before the send, so it sets only what
        // its own case needs.
        std::function<void()> arrange;
        ChatNewController::SendOptions options;
        Json wire; // before the common part
        QString title;
        QString body;
    };
    // Cutting out the mention leaves "hi " and " there", published as "hi ~` there". The push text
    // puts "@Ann " back with a space of its own, which gives the two spaces in "hi @Ann  there".
    const QString mentionText = QStringLiteral("hi @Ann there");
    const std::vector<Case> cases = {
        {"plain, one-to-one",
         false,
         [] {},
         {},
         Json{{"mType", "text"}, {"type", "text"}, {"text", "hello"}},
         QStringLiteral("Mia"),
         QStringLiteral("hello")},
        {"plain, group",
         true,
         [] {},
         {},
         Json{{"mType", "text"}, {"type", "text"}, {"text", "hello"}},
         QStringLiteral("Team"),
         QStringLiteral("Mia:hello")},
        {"forwarded with description and mark",
         true,
         [] {},
         {true, QStringLiteral("about"), QStringLiteral("u1~Bo"), true},
         Json{{"mType", "text"},
              {"text", "hello"},
              {"isEdit", 2},
              {"descriptionText", "about"},
              {"replyType", "u1~Bo"}},
         QStringLiteral("Team"),
         QStringLiteral("Mia:hello")},
        {"forwarded without mark",
         false,
         [] {},
         {true, QString(), QString(), true},
         Json{{"mType", "text"}, {"text", "hello"}, {"isEdit", 2}},
         QStringLiteral("Mia"),
         QStringLiteral("hello")},
        {"reply, one-to-one",
         false,
         [this] { replyTo(); },
         {},
         Json{{"mType", "reply"},
              {"replyType", "text"},
              {"replyTimeToken", std::to_string(kReplied)},
              {"text", "hello"}},
         QStringLiteral("Mia"),
         QStringLiteral("hello")},
        {"reply with mentions, group",
         true,
         [&] {
             // With both modes on, the map keeps mType "reply" and the mention moves into
             // replyType "@", while userList is still sent.
             replyTo();
             type(mentionText, {kAnn});
         },
         {},
         Json{{"mType", "reply"},
              {"text", "hi ~` there"},
              {"replyType", "@"},
              {"replyTimeToken", std::to_string(kReplied)},
              {"userList", R"({"index":"1","userId":"501","name":"Ann"})"}},
         QStringLiteral("Team"),
         QStringLiteral("Mia:hi @Ann  there")},
        {"burn, group",
         true,
         [this] { controller->isBurning.setValue(true); },
         {},
         Json{{"mType", "burning"}, {"replyType", "text"}, {"text", "hello"}},
         QStringLiteral("Mia"),
         QStringLiteral("你收到一条消息")},
        {"mentions, group",
         true,
         [&] { type(mentionText, {kAnn}); },
         {},
         Json{{"mType", "@"},
              {"text", "hi ~` there"},
              {"userList", R"({"index":"1","userId":"501","name":"Ann"})"}},
         QStringLiteral("Team"),
         QStringLiteral("Mia:hi @Ann  there")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MessageBodyPtr where = c.inGroup ? group : peer;
        controller->openConversation(where);
        // Burning would carry over from an earlier case, so it is cleared together with the box.
        // Reply mode needs no reset here, because each send is checked to have ended it.
        controller->isBurning.setValue(false);
        type(QString());
        c.arrange();
        // The cases share two channels whose lists keep growing, so this case's map is the one
        // after the first "before" entries.
        const auto before = realtimeServer->published(where->sendChannel).size();
        // The argument is "hello" in every case, yet the mention cases expect the text of the box:
        // once mentions are set, the message is built from the box and not from the argument.
        controller->sendTextToPubnub(where, QStringLiteral("hello"), c.options);
        const ChatMessagePtr listed = newestOwn(where);
        ASSERT_NE(listed, nullptr) << "listed at once";
        EXPECT_EQ(listed->pushTitle, c.title);
        EXPECT_EQ(listed->pushBody, c.body);
        const std::vector<Json> sent = published(where->sendChannel, before + 1);
        ASSERT_EQ(sent.size(), before + 1);
        const Json wire = wireOf(sent.back());
        // The key sets are compared on their own first, so that a missing or extra key is easy to
        // tell from a wrong value.
        EXPECT_EQ(keysOf(wire), keysOf(withCommon(c.wire)));
        EXPECT_EQ(wire, withCommon(c.wire)) << wire.dump();
        EXPECT_FALSE(controller->isReply.value()) << "reply mode ends with the send";
        EXPECT_TRUE(controller->iController().contentController.atList.empty());
    }
}

// Each of these emoji is one code point but two UTF-16 units, so 6375 of them make 12750 units. A
// limit that counted code points would let the longer text below through.
TEST_F(BuildersTest, TheLengthLimitCountsUtf16UnitsOfNonBmpText) {
    QString allowed;
    for (int i = 0; i < ChatNewController::kMaxTextUnits / 2; ++i) {
        allowed += QString::fromUcs4(U"\U0001F600");
    }
    ASSERT_EQ(allowed.size(), 12750);
    // One more unit makes 12751, which is refused with a toast and never listed.
    controller->sendTextToPubnub(peer, allowed + QStringLiteral("x"));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("The content is too long")});
    EXPECT_EQ(newestOwn(peer), nullptr);

    controller->sendTextToPubnub(peer, allowed);
    const std::vector<Json> sent = published(kPeerChannel, 1);
    ASSERT_EQ(sent.size(), 1u) << "the 12751-unit text never went out";
    EXPECT_EQ(QString::fromStdString(sent.front()["text"].get<std::string>()), allowed);
}

TEST_F(BuildersTest, MentionPiecesAndTheReadableText) {
    const QString face = QString::fromUcs4(U"\U0001F600");
    const app::AtMention bo{0, 0, QStringLiteral("502"), QStringLiteral("Bo")};
    // Works on a copy, so the shared mentions keep their own positions and each case can place
    // them anew.
    auto at = [](app::AtMention m, int start, int end) {
        m.start = start;
        m.end = end;
        return m;
    };
    struct Case {
        const char* name;
        QString text;
        std::vector<app::AtMention> mentions;
        // The text left after the mentions are cut out, with "~`" after a piece that a mention
        // follows. In userList, index is the number of pieces before the mention: "A @Ann B" gives
        // "A ~` B" and index 1.
        std::string pieces;
        std::string userList;
        QString readable;
    };
    const std::vector<Case> cases = {
        {"between two texts",
         QStringLiteral("A @Ann B"),
         {at(kAnn, 2, 6)},
         "A ~` B",
         R"({"index":"1","userId":"501","name":"Ann"})",
         QStringLiteral("A @Ann  B")},
        {"leading",
         QStringLiteral("@Ann go"),
         {at(kAnn, 0, 4)},
         " go",
         R"({"index":"0","userId":"501","name":"Ann"})",
         QStringLiteral("@Ann  go")},
        {"trailing",
         QStringLiteral("go @Ann"),
         {at(kAnn, 3, 7)},
         "go ~`",
         R"({"index":"1","userId":"501","name":"Ann"})",
         QStringLiteral("go @Ann ")},
        {"adjacent",
         QStringLiteral("@Ann@Bo x"),
         {at(kAnn, 0, 4), at(bo, 4, 7)},
         " x",
         R"({"index":"0","userId":"501","name":"Ann"}~{"index":"0","userId":"502","name":"Bo"})",
         QStringLiteral("@Ann@Bo  x")},
        {"after a surrogate pair",
         face + QStringLiteral("@Ann!"),
         {at(kAnn, 2, 6)},
         (face + QStringLiteral("~`!")).toStdString(),
         R"({"index":"1","userId":"501","name":"Ann"})",
         face + QStringLiteral("@Ann !")},
        {"a name holding the separator",
         QStringLiteral("x @A~n"),
         {app::AtMention{2, 6, QStringLiteral("503"), QStringLiteral("A~n")}},
         "x ~`",
         R"({"index":"1","userId":"503","name":"A\u007en"})",
         QStringLiteral("x @A~n ")},
    };
    controller->openConversation(group);
    std::size_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        type(c.text, c.mentions);
        controller->sendTextToPubnub(group, c.text);
        // The group's list keeps growing from case to case, so the expected number rises by one
        // each time and back() is the current message.
        const std::vector<Json> sent = published(kGroupChannel, ++count);
        ASSERT_EQ(sent.size(), count);
        EXPECT_EQ(sent.back()["mType"], "@");
        EXPECT_EQ(sent.back()["text"], c.pieces);
        EXPECT_EQ(sent.back()["userList"], c.userList);
        // The way back: the readable text is rebuilt from the two published strings alone, and the
        // listed message below must give the same result.
        EXPECT_EQ(controller->getAtMessageBody(QString::fromStdString(c.pieces),
                                               QString::fromStdString(c.userList)),
                  c.readable);
        const ChatMessagePtr listed = newestOwn(group);
        ASSERT_NE(listed, nullptr);
        EXPECT_EQ(app::buildMessageAtString(*listed), c.readable);
    }
    // Without a user list the names cannot be put back, so a fixed sentence is returned instead of
    // the raw text.
    EXPECT_EQ(controller->getAtMessageBody(QStringLiteral("x"), QString()), QStringLiteral("一条@消息"));
}

TEST_F(BuildersTest, ARefusedMentionInAOneToOneChatKeepsReplyModeAndSendsNothing) {
    // Set before the refused send, so the test can tell that a refusal comes before the step that
    // ends reply mode.
    replyTo();
    type(QStringLiteral("hi @Ann"), {kAnn});
    controller->sendTextToPubnub(peer, QStringLiteral("hi @Ann"));
    ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }));
    EXPECT_EQ(snacks, QStringList{QStringLiteral("This message cannot be sent here")});
    EXPECT_TRUE(controller->isReply.value());
    EXPECT_NE(controller->replyMessage, nullptr);
    // The message must not be listed either, since a refused text would otherwise stand in the
    // chat without having been sent.
    EXPECT_EQ(newestOwn(peer), nullptr);
}

TEST_F(BuildersTest, ALinkInReplyModeGoesOutPlainAndLeavesReplyModeOn) {
    replyTo();
    type(QStringLiteral("https://example.org/a"));
    controller->sendLinkToPubnub(peer, QStringLiteral("https://example.org/a"), false);
    const std::vector<Json> sent = published(kPeerChannel, 1);
    ASSERT_EQ(sent.size(), 1u);
    // No reply keys appear although reply mode is on. Unlike a typed plain text, a link's map has
    // no "type" key either.
    EXPECT_EQ(wireOf(sent.front()), withCommon(Json{{"mType", "text"}, {"text", "https://example.org/a"}}));
    EXPECT_TRUE(controller->isReply.value());
    EXPECT_TRUE(controller->iController().contentController.text.value().isEmpty()) << "the box is emptied";
    ASSERT_NE(newestOwn(peer), nullptr);

    // Reply mode is still on from the first link, so this also shows that burning decides the form
    // of the map when both are set.
    controller->isBurning.setValue(true);
    controller->sendLinkToPubnub(peer, QStringLiteral("https://example.org/b"), false);
    const std::vector<Json> burnt = published(kPeerChannel, 2);
    ASSERT_EQ(burnt.size(), 2u);
    EXPECT_EQ(burnt.back()["mType"], "burning");
    EXPECT_EQ(burnt.back()["replyType"], "link");
    // The push text of a burning link is the link itself, unlike the fixed sentence of the burning
    // group text.
    EXPECT_EQ(newestOwn(peer)->pushBody, QStringLiteral("https://example.org/b"));

    // An empty link is turned away with a hint before anything is built.
    controller->sendLinkToPubnub(peer, QString(), false);
    ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }));
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Please enter a message")});
}

TEST_F(BuildersTest, ForwardModeSendsTheQueueFirstThenTheBoxText) {
    auto queued = [](const char* text) {
        return std::make_shared<ChatMessage>(
            17000000000000001,
            std::make_shared<Json>(Json{{"mType", "text"}, {"text", text}, {"uuid", "u9"}}), QString(),
            QStringLiteral("Zed"), 0);
    };
    app::UserData::instance().setTransmitMessageShowFrom(false);
    controller->isTransmit.setValue(true);
    controller->transmitMessages.assign({queued("first"), queued("second")});
    type(QStringLiteral("and this"));
    // The argument is empty, so "and this" can only come from the box, and three maps are
    // expected: two from the queue and one from the box.
    controller->sendTextToPubnub(peer, QString());
    const std::vector<Json> sent = published(kPeerChannel, 3);
    ASSERT_EQ(sent.size(), 3u);
    // Handed over in queue order; the service may take them in another.
    std::vector<Json> byHandOver = sent;
    // The tokens are compared as text, which agrees with their numeric order as long as they have
    // the same number of digits.
    std::sort(byHandOver.begin(), byHandOver.end(), [](const Json& a, const Json& b) {
        return a["sendTimeToken"].get<std::string>() < b["sendTimeToken"].get<std::string>();
    });
    EXPECT_EQ(byHandOver[0]["text"], "first");
    // The value 2 is what the forwarded texts in the branch table carry too; it tells a queued
    // message from one typed in the box.
    EXPECT_EQ(byHandOver[0]["isEdit"], 2);
    EXPECT_EQ(byHandOver[1]["text"], "second");
    EXPECT_EQ(byHandOver[2]["text"], "and this");
    EXPECT_EQ(byHandOver[2].value("type", ""), "text") << "the box's text goes through the plain branch";
    // Forward mode ends and the queue is emptied by the send, so a further send would not repeat
    // the two messages.
    EXPECT_FALSE(controller->isTransmit.value());
    EXPECT_TRUE(controller->transmitMessages.isEmpty());
}

TEST_F(BuildersTest, CardsCarryTheirPushTextsAndReplyRewrite) {
    app::FriendList contact;
    contact.avatar = QStringLiteral("https://cdn.example/bo.png");
    // The "~" has to arrive unchanged in fName: a card holds the name in a field of its own, so it
    // is not escaped as in a mention's userList.
    contact.nickName = QStringLiteral("Bo~Lee");
    contact.randomNo = QStringLiteral("im77");
    contact.userId = 77;
    struct Case {
        const char* name;
        MessageBodyPtr where;
        bool reply;
        QString title;
        QString body;
    };
    const std::vector<Case> cases = {
        {"group", group, false, QStringLiteral("Team"), QStringLiteral("Mia:[Contact card]")},
        {"one-to-one in reply mode", peer, true, QStringLiteral("Mia"), QStringLiteral("[Contact card]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reply) {
            replyTo();
        }
        // The card is sent asynchronously and by channel name, so the test waits for it to finish
        // before it looks at the list.
        testing_support::await(controller->sendCardToPubnub(c.where->sendChannel, contact, false));
        const ChatMessagePtr listed = newestOwn(c.where);
        ASSERT_NE(listed, nullptr);
        EXPECT_EQ(listed->pushTitle, c.title);
        EXPECT_EQ(listed->pushBody, c.body);
        const std::vector<Json> sent = published(c.where->sendChannel, 1);
        ASSERT_EQ(sent.size(), 1u);
        // In reply mode "reply" takes the place of the type, and the original "card" moves to
        // replyType; the card's own fields stay the same.
        Json expected{{"mType", c.reply ? "reply" : "card"},
                      {"cardAvatar", "https://cdn.example/bo.png"},
                      {"fName", "Bo~Lee"},
                      {"id", "im77"},
                      {"fUserId", 77}};
        if (c.reply) {
            expected["replyType"] = "card";
            expected["replyTimeToken"] = std::to_string(kReplied);
        }
        EXPECT_EQ(wireOf(sent.front()), withCommon(expected));
    }
    // The second case switched reply mode on, and its send must have switched it off again.
    EXPECT_FALSE(controller->isReply.value());
}

TEST_F(BuildersTest, AServiceTextIsPublishedDirectlyWithoutAvatarOrNickname) {
    const MessageBodyPtr service = conversation(QStringLiteral("chsn0007"));
    controller->openConversation(service);
    controller->sendServiceMessageMethod(QStringLiteral("opening hours?"));
    const std::vector<Json> sent = published(QStringLiteral("chsn0007"), 1);
    ASSERT_EQ(sent.size(), 1u);
    // Written out in full because the common part does not fit here: it would add avatar and
    // nickName, which a service text leaves out.
    EXPECT_EQ(wireOf(sent.front()), (Json{{"mType", "service"},
                                          {"serviceType", "text"},
                                          {"text", "opening hours?"},
                                          {"uuid", kOwnUuid.toStdString()},
                                          {"channel", kOwnChannel.toStdString()},
                                          {"device", 3}}));
}

TEST_F(BuildersTest, TheMemberPickerIsClearedAfterAGroupText) {
    // The picker is handed to the registry only, not to the chat controller, so the controller has
    // to find it there to clear it.
    auto& picker = framework::Registry::instance().put(
        std::make_unique<app::MemberListSelectController>(*repository, QStringLiteral("42")));
    picker.tickMap.insert(QStringLiteral("501"), true);
    picker.selectedList.append(app::FriendList{});
    controller->openConversation(group);
    controller->sendTextToPubnub(group, QStringLiteral("hello all"));
    // Read right after the call with no wait, so the selection has to be cleared before
    // sendTextToPubnub returns.
    EXPECT_TRUE(picker.selectedList.isEmpty());
    EXPECT_FALSE(picker.tickMap.get(QStringLiteral("501"), true));
    published(kGroupChannel, 1);
}

} // namespace
