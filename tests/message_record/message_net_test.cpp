// The copy of a message that the server keeps, the message read back from a server entry, and the body
// that the message copy sends.
#include "record_fixture.h"

#include "app/service/version_check.h"

namespace record_test {
namespace {

using app::SendType;

// map is taken by value, so callers can reuse one base for many rows. A key present in both gets
// the value from more, which lets a row break or replace a single field of a good entry.
Json withKeys(Json map, const Json& more) {
    for (const auto& item : more.items()) {
        map[item.key()] = item.value();
    }
    return map;
}

TEST(ServerCopy, ControlMessagesCarryTheirDefaultsInTheirOrder) {
    const auto receipt = messageOf({{"mType", "extension"},
                                    {"text", "read"},
                                    {"userId", "1001"},
                                    {"size", 7},
                                    {"value", true},
                                    {"uuid", "u"},
                                    {"sendChannel", "chpeer"},
                                    {"status", 4}});
    const Json copy = receipt->toNetJson();
    // Comparing the dumped text fixes the key order and the JSON types, not just the values.
    // Several keys change name or form: userId "1001" becomes the number login_user_id, status 4
    // becomes message_id and sendChannel becomes channel. transaction_id 12 and trade_status 2 are
    // defaults, as the message sets neither.
    EXPECT_EQ(
        copy.dump(),
        R"({"mType":"extension","text":"read","login_user_id":1001,"uuid":"u","group_id":0,"device":"",)"
        R"("timeToken":17100000000000001,"message_id":4,"channel":"chpeer","nickName":"","fName":"",)"
        R"("size":7,"transaction_id":12,"trade_status":2})");

    struct Case {
        const char* name;
        Json map;
        Json size;
    };
    // For modifyTop the size is derived from value: true gives 1 even though the row's own size is
    // 7, while the read receipt above, also with value true, kept its 7. A missing value counts as
    // false.
    const Case cases[] = {
        {"value true", {{"mType", "extension"}, {"text", "modifyTop"}, {"value", true}, {"size", 7}}, 1},
        {"value false", {{"mType", "extension"}, {"text", "modifyTop"}, {"value", false}}, 0},
        {"no value", {{"mType", "extension"}, {"text", "modifyTop"}}, 0},
    };
    for (const Case& c : cases) {
        const Json other = messageOf(c.map)->toNetJson();
        EXPECT_EQ(other["size"], c.size) << c.name;
        EXPECT_EQ(other["login_user_id"], 0) << c.name;
        EXPECT_EQ(other["message_id"], 0) << c.name;
    }
    EXPECT_EQ(messageOf({{"mType", "extension"}, {"transaction_id", 3}, {"trade_status", 1}})
                  ->toNetJson()["transaction_id"],
              3);

    // A user id that is not decimal makes no copy.
    EXPECT_EQ(failingColumn([] {
                  (void)messageOf({{"mType", "extension"}, {"userId", "12a"}})->toNetJson();
              }),
              "userId");
}

TEST(ServerCopy, ChatMessagesCarryTheirBaseKeysAndTheContentOfTheirKind) {
    const auto text = messageOf({{"mType", "text"},
                                 {"text", "hi"},
                                 {"uuid", "u"},
                                 {"channel", "chme"},
                                 {"messageId", kToken},
                                 {"sendTimeToken", std::to_string(kToken)},
                                 {"device", 3}});
    text->isRead = true;
    const Json copy = text->toNetJson();
    // timeToken and message_id go out as numbers while sendTimeToken stays a string.
    // transaction_id defaults to 1 for this chat message, against 12 for the control message
    // above.
    EXPECT_EQ(
        copy.dump(),
        R"({"timeToken":17100000000000001,"avatar":"face","nickName":"Ann","uuid":"u","channel":"chme",)"
        R"("mType":"text","isRead":1,"is_keep":null,"position":0,"isNotifyMessage":0,)"
        R"("message_id":17100000000000001,"device":3,"is_edit":2,"trade_status":2,"transaction_id":1,)"
        R"("description_text":null,"replyType":null,"sendTimeToken":"17100000000000001","extra_info":null,)"
        R"("text":"hi"})");
    EXPECT_TRUE(copy["timeToken"].is_number_integer());
    // 2^53 is 9007199254740992, and just above it a double can hold only even integers. The token
    // 17100000000000001 is odd, so a detour through a double would change it and point to a
    // different message.
    EXPECT_EQ(copy["timeToken"].get<qint64>(), kToken) << "exact above 2^53";

    // "text" only where the kind has it; the content of a reply or a burning message is its content kind's.
    const Json file{{"path", "https://f"}, {"size", 3},       {"fileName", "f.pdf"},
                    {"url", "https://t"},  {"timeLength", 8}, {"text", "{}"}};
    struct Case {
        const char* name;
        Json map;
        std::vector<std::string> added; // the keys after the base keys
    };
    // The rows built from file get the same six fields, so what is absent from added shows what
    // the kind filters out: an image keeps path and text, a voice drops its text, and url is sent
    // as th_path for a video but not for a file.
    const Case cases[] = {
        {"text", {{"mType", "text"}}, {"text"}},
        {"link", {{"mType", "link"}}, {"text"}},
        {"image", withKeys({{"mType", "image"}}, file), {"path", "text"}},
        {"video",
         withKeys({{"mType", "video"}}, file),
         {"path", "size", "fileName", "th_path", "timeLength", "text"}},
        {"file", withKeys({{"mType", "file"}}, file), {"path", "size", "fileName", "text"}},
        {"voice", withKeys({{"mType", "voice"}}, file), {"path", "size", "fileName", "timeLength"}},
        {"card", {{"mType", "card"}, {"fUserId", 5}}, {"cardAvatar", "fName", "id", "user_id"}},
        {"mention", {{"mType", "@"}}, {"text", "userList"}},
        {"reply to a voice",
         withKeys({{"mType", "reply"}, {"replyType", "voice"}}, file),
         {"replyTimeToken", "path", "size", "fileName", "timeLength"}},
        {"burning file",
         withKeys({{"mType", "burning"}, {"replyType", "file"}}, file),
         {"path", "size", "fileName", "text"}},
        {"edit",
         {{"mType", "edit"}, {"timeToken", "17000000000000002"}},
         {"fName", "userList", "descriptionText", "path", "size", "th_path", "text"}},
        {"notification",
         {{"mType", "notification"}},
         {"text", "fName", "fileName", "th_path", "userList", "keep_message_token"}},
        {"delete", {{"mType", "delete"}, {"ts", {1, 2}}}, {"text", "delete_msg_ids"}},
        {"topUpWithdraw", {{"mType", "topUpWithdraw"}}, {"text", "amount_trensfered", "is_increase"}},
        {"handleTransaction",
         {{"mType", "handleTransaction"}, {"timeToken", 17000000000000003}},
         {"text", "fName", "user_id"}},
        {"voiceCall", {{"mType", "voiceCall"}}, {"text", "fName", "keep_message_token", "receive_user_id"}},
        {"transfer", {{"mType", "transfer"}}, {"amount_trensfered", "is_increase"}},
        {"unknown", {{"mType", "somethingNew"}}, {}},
    };
    // Counts the keys from timeToken to extra_info in the dump above. Adding a base key means
    // changing both, or the rows here compare from the wrong place.
    constexpr std::size_t kBaseKeys = 19;
    for (const Case& c : cases) {
        const Json kindCopy = messageOf(c.map)->toNetJson();
        std::vector<std::string> keys = keysOf(kindCopy);
        // Has to stop the test on failure: with fewer than 19 keys, begin() + kBaseKeys would lie
        // past the end.
        ASSERT_GE(keys.size(), kBaseKeys) << c.name;
        EXPECT_EQ(std::vector<std::string>(keys.begin() + kBaseKeys, keys.end()), c.added) << c.name;
    }

    const Json edit = messageOf({{"mType", "edit"}, {"timeToken", "17000000000000002"}})->toNetJson();
    // The map's timeToken travels in fName; fromNetJson reverses this for an edit by putting
    // f_name back under timeToken.
    EXPECT_EQ(edit["fName"], "17000000000000002") << "the edited message";
    EXPECT_EQ(edit["userList"], "");
    const Json handled =
        messageOf({{"mType", "handleTransaction"}, {"timeToken", 17000000000000003}})->toNetJson();
    EXPECT_EQ(handled["fName"], "17000000000000003");
    // The list goes out as JSON text, not as an array, and fromNetJson parses it back into "ts".
    EXPECT_EQ(messageOf({{"mType", "delete"}, {"ts", {1, 2}}})->toNetJson()["delete_msg_ids"], "[1,2]");
    EXPECT_TRUE(messageOf({{"mType", "transfer"}})->toNetJson()["transaction_id"].is_null())
        << "a transfer's own transaction id replaces the default";
    EXPECT_EQ(messageOf({{"mType", "topUpWithdraw"}, {"transactionID", 6}})->toNetJson()["transaction_id"],
              6);
    // A messageId given as text is not parsed and falls to 0, unlike the userId of a control
    // message.
    EXPECT_EQ(messageOf({{"mType", "text"}, {"messageId", "12"}})->toNetJson()["message_id"], 0);
}

TEST(ServerEntry, EntriesDecodeWithTheServersConventions) {
    const Json base{
        {"time_token", "17100000000000009"}, {"avatar", "a"}, {"nick_name", "Bob"}, {"uuid", "peer"}};
    auto entry = [&](Json extra) { return withKeys(base, extra); };
    auto decode = [&](Json extra) { return ChatMessage::fromNetJson(entry(std::move(extra)), kOwnUuid); };

    const auto text = decode({{"m_type", "text"}, {"text", "hi"}, {"file_size", 1}, {"is_read", 1}});
    EXPECT_EQ(text->timetoken, 17100000000000009);
    EXPECT_EQ(keysOf(*text->map),
              (std::vector<std::string>{
                  "mType",  "transaction_id",   "replyType",       "text",      "channel",     "uuid",
                  "device", "messageId",        "nickName",        "myUserId",  "groupId",     "isEdit",
                  "isKeep", "keepMessageToken", "descriptionText", "avatar",    "value",       "path",
                  "size",   "fileName",         "sendTimeToken",   "extraInfo", "trade_status"}));
    // For a text message value is derived from file_size: 1 gives true here, and 2 gives false
    // below.
    EXPECT_EQ((*text->map)["value"], true);
    EXPECT_EQ((*text->map)["trade_status"], 2);
    EXPECT_FALSE(text->isRead) << "1 is unread in the API";
    EXPECT_FALSE(text->position);
    EXPECT_EQ(text->deleteStatue, 0);
    EXPECT_EQ(text->avatar, QStringLiteral("a"));
    EXPECT_EQ(text->nickName, QStringLiteral("Bob"));

    EXPECT_EQ((*decode({{"m_type", "text"}, {"file_size", 2}})->map)["value"], false);
    EXPECT_TRUE(decode({{"is_read", 2}})->isRead);
    EXPECT_TRUE(decode({{"is_read", "2"}})->isRead);
    // The status is stored one lower, 3 as 2 and 2 as 1, and an entry without a status gives 0.
    EXPECT_EQ(decode({{"status", 3}})->deleteStatue, 2);
    EXPECT_EQ(decode({{"status", 2}})->deleteStatue, 1);
    EXPECT_TRUE(decode({{"uuid", kOwnUuid.toStdString()}})->position);
    EXPECT_EQ(decode({{"isSendType", 3}})->sendType.value(), SendType::sendFailed);
    EXPECT_TRUE(decode({{"is_top", "1"}})->isTop);
    // A missing nick_name yields the four-letter text "null" and no error, whereas a pinned entry
    // without a name is refused. The time token may also be a JSON number, as here.
    EXPECT_EQ(ChatMessage::fromNetJson(Json{{"time_token", 17100000000000009}}, kOwnUuid)->nickName,
              QStringLiteral("null"));

    // Sizes of a reply come from "size"; of a plain or burning video from "file_size".
    const Json sizes{{"size", 11}, {"file_size", 22}, {"file_path", "https://v"}, {"th_path", "https://t"}};
    // Both sizes are present with different values, 11 and 22, so the result shows which field was
    // read; with just one of them a mix-up would go unseen.
    EXPECT_EQ((*decode(withKeys({{"m_type", "reply"}, {"reply_type", "video"}}, sizes))->map)["size"], 11);
    EXPECT_EQ((*decode(withKeys({{"m_type", "video"}}, sizes))->map)["size"], 22);
    EXPECT_EQ((*decode(withKeys({{"m_type", "burning"}, {"reply_type", "video"}}, sizes))->map)["size"], 22);
    EXPECT_EQ((*decode(withKeys({{"m_type", "video"}}, sizes))->map)["url"], "https://t");

    // An edit names the edited message; a deletion lists its messages; a card has its id twice.
    const auto edit = decode({{"m_type", "edit"}, {"f_name", "17000000000000002"}});
    EXPECT_EQ((*edit->map)["timeToken"], "17000000000000002");
    EXPECT_EQ((*edit->map)["text"], "");
    EXPECT_EQ((*decode({{"m_type", "delete"}, {"delete_msg_ids", "[1,2]"}})->map)["ts"], Json({1, 2}));
    const auto card = decode({{"m_type", "card"}, {"card_id", 9}, {"card_avatar", "c"}, {"f_name", "Carl"}});
    EXPECT_EQ((*card->map)["id"], 9);
    EXPECT_EQ((*card->map)["fUserId"], 9);
    const auto notice = decode({{"m_type", "notification"}, {"f_name", 5}, {"file_name", "A"}});
    EXPECT_EQ((*notice->map)["groupName"], 5);
    EXPECT_EQ((*notice->map)["fName"], "5");
    EXPECT_EQ((*notice->map)["nickName"], "Bob");
    EXPECT_EQ((*notice->map)["nikeNames"], "A");

    // A local notice keeps its map in its text.
    const Json own{{"mType", "isInBlackList"}, {"name", ""}};
    // Full equality means that the usual keys such as channel or uuid are not added: the parsed
    // text replaces the map altogether.
    EXPECT_EQ(*decode({{"isNotifyMessage", 1}, {"text", own.dump()}})->map, own);
}

class ServerList : public RecordTest {};

// The same broken entries are used twice. Decoded alone, each throws and names its column; inside
// a list, fromNetList logs the failure and goes on. Good entries stand before and after the bad
// ones, so stopping at the first error would lose the second message.
TEST_F(ServerList, AMalformedEntryIsSkippedWithALogLine) {
    const Json good{{"time_token", "17100000000000001"}, {"m_type", "text"}, {"text", "private words"}};
    struct Case {
        const char* name;
        Json changes;
        const char* column;
    };
    // Each row makes one column of a good entry unreadable. In the notice row isNotifyMessage is
    // the text "1", which still marks a notice, so its plain text is parsed as JSON and fails
    // under "text".
    const Case cases[] = {
        {"time token", {{"time_token", "17x"}}, "time_token"},
        {"deletion list", {{"m_type", "delete"}, {"delete_msg_ids", "[1,"}}, "delete_msg_ids"},
        {"send state", {{"isSendType", "3"}}, "isSendType"},
        {"status", {{"status", "deleted"}}, "status"},
        {"notice", {{"isNotifyMessage", "1"}, {"text", "private words"}}, "text"},
    };
    Json entries = Json::array({good});
    for (const Case& c : cases) {
        const Json bad = withKeys(good, c.changes);
        EXPECT_EQ(failingColumn([&] { (void)ChatMessage::fromNetJson(bad, kOwnUuid); }), c.column) << c.name;
        entries.push_back(bad);
    }
    entries.push_back(withKeys(good, {{"time_token", "17100000000000002"}}));
    entries.push_back("not an entry");

    const std::vector<ChatMessagePtr> messages = ChatMessage::fromNetList(entries, kOwnUuid);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0]->timetoken, 17100000000000001);
    EXPECT_EQ(messages[1]->timetoken, 17100000000000002);
    // Six lines are the five rows of the table plus the bare string, which is not an object.
    ASSERT_EQ(logLines.size(), 6) << logText().toStdString();
    for (const Case& c : cases) {
        EXPECT_TRUE(logText().contains(QStringLiteral("column ") + QString::fromUtf8(c.column))) << c.name;
    }
    // Every bad entry of the table carries "private words", so a log line that quoted an entry's
    // text would be caught here.
    EXPECT_FALSE(logText().contains(QStringLiteral("private")));
    EXPECT_TRUE(ChatMessage::fromNetList(Json::object(), kOwnUuid).empty());
}

TEST(MessageCopy, TheSavedBodyIsTheServerCopyWithItsConversation) {
    auto sent = [](Json map) {
        auto message = messageOf(std::move(map));
        message->sendType.setValue(SendType::sendSuccess);
        return message;
    };
    const auto control =
        sent({{"mType", "extension"}, {"text", "modifyTop"}, {"userId", "1001"}, {"transaction_id", 12}});
    const std::optional<Json> body = app::messageCopyBody(*control, QStringLiteral("chpeer"));
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)["transaction_id"], 12);
    EXPECT_EQ((*body)["login_user_id"], 1001);
    EXPECT_EQ((*body)["timeToken"], kToken);
    // The channel passed in is added under chatChannelName and also decides chat_type: "chpeer"
    // gives 1, and "chsn1" below gives 3.
    EXPECT_EQ((*body)["chatChannelName"], "chpeer");
    EXPECT_EQ((*body)["chat_type"], 1);
    EXPECT_FALSE(body->contains("userId")) << "the copy, not the wire map";

    const std::optional<Json> chat =
        app::messageCopyBody(*sent({{"mType", "voice"}, {"text", "x"}}), "chsn1");
    ASSERT_TRUE(chat);
    EXPECT_FALSE(chat->contains("text"));
    EXPECT_EQ((*chat)["chat_type"], 3);

    // A userId that is not decimal makes toNetJson throw, but here the result is an empty
    // optional, so a caller must test it before use. The single_login message has no bad field and
    // still gets no body, because of its text.
    EXPECT_FALSE(app::messageCopyBody(*sent({{"mType", "extension"}, {"userId", "x1"}}), "chpeer"));
    EXPECT_FALSE(app::messageCopyBody(*sent({{"mType", "extension"}, {"text", "single_login"}}), "chpeer"));
}

} // namespace
} // namespace record_test
