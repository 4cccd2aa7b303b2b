#include "send_path_fixture.h"

namespace {

using namespace send_path_test;

constexpr qint64 kToken = 17340000000000001;

ChatMessagePtr messageOf(Json map) {
    return std::make_shared<ChatMessage>(kToken, std::make_shared<Json>(std::move(map)), QString(), QString(),
                                         0);
}

TEST(EditMap, EachKindPublishesItsEntriesInOrder) {
    const std::string image = R"({"originUrl":"https://f/a.png"})";
    struct Case {
        const char* name;
        Json map;
        std::vector<app::AtMention> mentions;
        QString inputText;
        Json edit;     // the published edit map, keys in order
        Json ownAfter; // the message's own map afterwards
    };
    const std::string tt = std::to_string(kToken);
    const Case cases[] = {
        {"reply to an image",
         Json{{"mType", "reply"}, {"replyType", "image"}, {"text", image}, {"path", "https://f/a.png"}},
         {},
         {},
         Json{{"mType", "edit"},
              {"timeToken", tt},
              {"replyType", "image"},
              {"descriptionText", "new"},
              {"text", image},
              {"path", "https://f/a.png"}},
         Json{{"mType", "reply"},
              {"replyType", "image"},
              {"text", image},
              {"path", "https://f/a.png"},
              {"descriptionText", "new"},
              {"isEdit", 1}}},
        {"video",
         Json{{"mType", "video"},
              {"text", "{}"},
              {"path", "https://f/v.mp4"},
              {"size", 9},
              {"url", "https://f/c.jpg"}},
         {},
         {},
         Json{{"mType", "edit"},
              {"timeToken", tt},
              {"replyType", "video"},
              {"descriptionText", "new"},
              {"path", "https://f/v.mp4"},
              {"size", 9},
              {"url", "https://f/c.jpg"},
              {"text", "{}"}},
         Json{{"mType", "video"},
              {"text", "{}"},
              {"path", "https://f/v.mp4"},
              {"size", 9},
              {"url", "https://f/c.jpg"},
              {"descriptionText", "new"},
              {"isEdit", 1}}},
        {"file",
         Json{{"mType", "file"}, {"text", "{}"}, {"path", "https://f/r.pdf"}, {"size", 7}},
         {},
         {},
         Json{{"mType", "edit"},
              {"timeToken", tt},
              {"replyType", "file"},
              {"descriptionText", "new"},
              {"path", "https://f/r.pdf"},
              {"size", 7},
              {"text", "{}"}},
         Json{{"mType", "file"},
              {"text", "{}"},
              {"path", "https://f/r.pdf"},
              {"size", 7},
              {"descriptionText", "new"},
              {"isEdit", 1}}},
        {"voice",
         Json{{"mType", "voice"}, {"path", "https://f/v.aac"}},
         {},
         {},
         Json{{"mType", "edit"}, {"timeToken", tt}, {"replyType", "voice"}, {"descriptionText", "new"}},
         Json{{"mType", "voice"}, {"path", "https://f/v.aac"}, {"descriptionText", "new"}, {"isEdit", 1}}},
        {"mention with mentions in the input",
         Json{{"mType", "@"}, {"text", "old"}, {"userList", ""}},
         {{0, 4, QStringLiteral("5"), QStringLiteral("Ann")}},
         QStringLiteral("@Ann new"),
         Json{{"mType", "edit"},
              {"timeToken", tt},
              {"replyType", "@"},
              {"descriptionText", " new"},
              {"text", " new"},
              {"userList", R"({"index":"0","userId":"5","name":"Ann"})"}},
         Json{{"mType", "@"},
              {"text", " new"},
              {"userList", R"({"index":"0","userId":"5","name":"Ann"})"},
              {"isEdit", 1},
              {"descriptionText", " new"}}},
        {"mention whose mentions were all removed",
         Json{{"mType", "@"}, {"text", "old"}},
         {},
         QStringLiteral("new"),
         Json{{"mType", "edit"},
              {"timeToken", tt},
              {"replyType", "text"},
              {"descriptionText", "new"},
              {"text", "new"}},
         Json{{"mType", "@"}, {"text", "old"}, {"isEdit", 1}}},
        {"text",
         Json{{"mType", "text"}, {"text", "old"}},
         {},
         {},
         Json{{"mType", "edit"},
              {"timeToken", tt},
              {"replyType", "text"},
              {"descriptionText", "new"},
              {"text", "new"}},
         Json{{"mType", "text"}, {"text", "new"}, {"descriptionText", "new"}, {"isEdit", 1}}},
        {"link",
         Json{{"mType", "link"}, {"text", "old"}},
         {},
         {},
         Json{{"mType", "edit"},
              {"timeToken", tt},
              {"replyType", "text"},
              {"descriptionText", "new"},
              {"text", "new"}},
         Json{{"mType", "link"}, {"text", "new"}, {"descriptionText", "new"}, {"isEdit", 1}}},
        {"burn-after-reading text",
         Json{{"mType", "burning"}, {"replyType", "text"}, {"text", "old"}},
         {},
         {},
         Json{{"mType", "edit"},
              {"timeToken", tt},
              {"replyType", "text"},
              {"descriptionText", "new"},
              {"text", "new"}},
         Json{{"mType", "burning"},
              {"replyType", "text"},
              {"text", "new"},
              {"descriptionText", "new"},
              {"isEdit", 1}}},
    };
    for (const Case& item : cases) {
        OpenConversation input;
        input.mentions = item.mentions;
        input.inputText = item.inputText;
        const ChatMessagePtr message = messageOf(item.map);
        const Json edit = app::prepareEdit(*message, QStringLiteral("new"), &input);
        EXPECT_EQ(edit.dump(), item.edit.dump()) << item.name;
        EXPECT_EQ(message->map->dump(), item.ownAfter.dump()) << item.name;
        EXPECT_TRUE(input.mentions.empty()) << item.name << ": the input's mentions are used up";
    }
}

TEST_F(SendPathTest, AnEditThatWentOutUpdatesTheRowTheCopyAndEndsEditMode) {
    const ChatMessagePtr transfer =
        listedMessage(peer, Json{{"mType", "transfer"}, {"text", "{}"}, {"trade_status", 1}});
    ASSERT_FALSE(testing_support::await(sender->sendChatMessage(kPeerChannel, transfer)).isError);
    settle();
    // The message's own copy is saved without being awaited: on a loaded machine it can land after the
    // clearing below and be counted with the edit's two.
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kSavePath).size() == 1; }));
    server.clearRequests();

    testing_support::await(sender->editTransferMessage(kPeerChannel, transfer));
    settle();
    const std::vector<Json> published = publishedOn(kPeerChannel);
    const Json& edit = published.back();
    EXPECT_EQ(edit.at("mType"), "edit");
    EXPECT_EQ(edit.at("timeToken"), std::to_string(transfer->timetoken));
    EXPECT_EQ(edit.at("replyType"), "transfer");
    EXPECT_EQ(edit.at("descriptionText"), "msg");
    EXPECT_EQ(transfer->map->at("trade_status"), 2);
    EXPECT_EQ(transfer->map->at("isEdit"), 1);
    // The edit is a control message: it keeps its own local token, which the edit time takes.
    EXPECT_EQ(transfer->editTime, std::stoll(edit.at("sendTimeToken").get<std::string>()));
    const app::Rows rows = rowsOf(kPeerChannel, transfer->timetoken);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().at("isEdit"), 1);
    EXPECT_EQ(rows.front().at("editTime"), transfer->editTime);
    EXPECT_EQ(open.editsEnded, 1);
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kSavePath).size() == 2; }))
        << "the edit and the message";

    // An edit that does not go out leaves the row and the edit time alone.
    const qint64 editTime = transfer->editTime;
    realtimeServer->failNext(FakeRealtimeServer::Endpoint::publish, 2,
                             FakeRealtimeServer::Fault::errorAnswer);
    sender->editMessage(kPeerChannel, QStringLiteral("again"), transfer, &open);
    passWait(std::chrono::seconds(1));
    passWait(std::chrono::seconds(20));
    settle();
    EXPECT_EQ(transfer->editTime, editTime);
    EXPECT_EQ(open.editsEnded, 1);
    EXPECT_EQ(transfer->map->at("descriptionText"), "again") << "the local change stays";
}

} // namespace
