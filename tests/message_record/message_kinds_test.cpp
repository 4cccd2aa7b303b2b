// Body types, the properties derived from a message's map, pinned messages and the attachment's file.
#include "record_fixture.h"

#include "app/service/records/message_kinds.h"

#include <QFileInfo>

namespace record_test {
namespace {

using app::MessageBodyType;

// getType compares the whole string exactly. "Text" and "text " differ from "text" by one
// character and give none, so the input is neither lowercased nor trimmed. "extension" and
// "delete" are message kinds without a body type and end in the same none as the empty string, so
// the result cannot tell them apart.
TEST(MessageKinds, BodyTypesMatchTheWholeExactKind) {
    const std::pair<const char*, MessageBodyType> cases[] = {
        {"text", MessageBodyType::text},
        {"@", MessageBodyType::at},
        {"link", MessageBodyType::link},
        {"reply", MessageBodyType::reply},
        {"image", MessageBodyType::image},
        {"file", MessageBodyType::file},
        {"voice", MessageBodyType::voice},
        {"video", MessageBodyType::video},
        {"card", MessageBodyType::card},
        {"burning", MessageBodyType::burning},
        {"notification", MessageBodyType::notification},
        {"date", MessageBodyType::date},
        {"service", MessageBodyType::service},
        {"topUpWithdraw", MessageBodyType::topUpWithdraw},
        {"voiceCall", MessageBodyType::voiceCall},
        {"videoCall", MessageBodyType::videoCall},
        {"financeOrder", MessageBodyType::financeOrder},
        {"financeNotify", MessageBodyType::financeNotify},
        {"financeFn", MessageBodyType::financeFn},
        {"transfer", MessageBodyType::transfer},
        {"financeReview", MessageBodyType::financeReview},
        {"", MessageBodyType::none},
        {"Text", MessageBodyType::none},
        {"text ", MessageBodyType::none},
        {"extension", MessageBodyType::none},
        {"delete", MessageBodyType::none},
    };
    for (const auto& [kind, type] : cases) {
        EXPECT_EQ(app::getType(QString::fromUtf8(kind)), type) << kind;
    }
}

TEST(MessageKinds, HistoryBarAndDirectionsByIndexAndName) {
    using app::ChatHistoryBottomClickType;
    EXPECT_EQ(app::chatHistoryBottomClickTypeFromIndex(0), ChatHistoryBottomClickType::delete_);
    EXPECT_EQ(app::chatHistoryBottomClickTypeFromIndex(1), ChatHistoryBottomClickType::cancel);
    EXPECT_EQ(app::chatHistoryBottomClickTypeFromIndex(5), ChatHistoryBottomClickType::cancel);
    EXPECT_EQ(app::labelKey(ChatHistoryBottomClickType::delete_), QStringLiteral("pop_delete"));
    EXPECT_EQ(app::labelKey(ChatHistoryBottomClickType::cancel), QStringLiteral("cancel"));
    EXPECT_EQ(app::directionText(app::Direction::up), QStringLiteral("up"));
    EXPECT_EQ(app::directionText(app::Direction::down), QStringLiteral("down"));
}

// An image's text is a string that may itself hold a JSON object. If it parses to an object, the
// URLs, the size and the origin flag come from there and "path" is ignored. If it is missing,
// plain text or a JSON list, the origin URL falls back to "path" and the other properties to empty
// values, without an exception.
TEST(MessageKinds, ImagePropertiesReadTheTextObjectAndFallBackSilently) {
    using Text = std::optional<QString>;
    const Json full{{"originUrl", "https://o/1.png"},
                    {"smallUrl", "https://s/1.png"},
                    {"smallBigUrl", "https://m/1.png"},
                    {"fileSize", 2048},
                    {"isOrigin", true}};
    struct Case {
        const char* name;
        Json map;
        bool image;
        bool video;
        Text origin;
        Text small;
        Text smallBig;
        bool isOrigin;
        // This is the size inside the text's object, not the map's "size": the plain-text row sets
        // "size" to 9 and the file row to 100, and both expect 0.
        qint64 fileSize;
        Text videoUrl;
    };
    // The thumbnail row marks the limit of the fallback: its text is a valid object without
    // originUrl, so the origin is nullopt although "path" is "p". Values of another type are
    // ignored, not converted: "12", 1 and 5 give 0, false and nullopt. For a reply or a burning
    // message replyType decides, so a reply to a text yields nothing even with the full object.
    const Case cases[] = {
        {"image with its JSON text",
         {{"mType", "image"}, {"text", full.dump()}, {"path", "p"}},
         true,
         false,
         "https://o/1.png",
         "https://s/1.png",
         "https://m/1.png",
         true,
         2048,
         std::nullopt},
        {"image with a plain text",
         {{"mType", "image"}, {"text", "hello"}, {"path", "p"}, {"size", 9}},
         true,
         false,
         "p",
         std::nullopt,
         std::nullopt,
         false,
         0,
         std::nullopt},
        {"image with only a thumbnail",
         {{"mType", "image"}, {"text", R"({"smallUrl": "a"})"}, {"path", "p"}},
         true,
         false,
         std::nullopt,
         "a",
         std::nullopt,
         false,
         0,
         std::nullopt},
        {"image without a text",
         {{"mType", "image"}, {"path", "p"}},
         true,
         false,
         "p",
         std::nullopt,
         std::nullopt,
         false,
         0,
         std::nullopt},
        {"image whose values have other kinds",
         {{"mType", "image"}, {"text", R"({"fileSize": "12", "isOrigin": 1, "originUrl": 5})"}},
         true,
         false,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         false,
         0,
         std::nullopt},
        {"image whose text is a JSON list",
         {{"mType", "image"}, {"text", "[1]"}, {"path", "p"}},
         true,
         false,
         "p",
         std::nullopt,
         std::nullopt,
         false,
         0,
         std::nullopt},
        {"reply to an image",
         {{"mType", "reply"}, {"replyType", "image"}, {"text", full.dump()}},
         true,
         false,
         "https://o/1.png",
         "https://s/1.png",
         "https://m/1.png",
         true,
         2048,
         std::nullopt},
        {"burning image",
         {{"mType", "burning"}, {"replyType", "image"}, {"text", full.dump()}},
         true,
         false,
         "https://o/1.png",
         "https://s/1.png",
         "https://m/1.png",
         true,
         2048,
         std::nullopt},
        {"reply to a text",
         {{"mType", "reply"}, {"replyType", "text"}, {"text", full.dump()}},
         false,
         false,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         false,
         0,
         std::nullopt},
        {"video",
         {{"mType", "video"}, {"path", "v.mp4"}, {"size", 100}, {"text", full.dump()}},
         false,
         true,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         false,
         0,
         "v.mp4"},
        {"burning video",
         {{"mType", "burning"}, {"replyType", "video"}, {"path", "v.mp4"}},
         false,
         true,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         false,
         0,
         "v.mp4"},
        {"file with a size",
         {{"mType", "file"}, {"path", "f"}, {"size", 100}},
         false,
         false,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         false,
         0,
         std::nullopt},
    };
    for (const Case& c : cases) {
        const auto message = messageOf(c.map);
        EXPECT_EQ(message->isImage(), c.image) << c.name;
        EXPECT_EQ(message->isVideo(), c.video) << c.name;
        EXPECT_EQ(message->originImageUrl(), c.origin) << c.name;
        EXPECT_EQ(message->smallImageUrl(), c.small) << c.name;
        EXPECT_EQ(message->smallBigImageUrl(), c.smallBig) << c.name;
        EXPECT_EQ(message->isOrigin(), c.isOrigin) << c.name;
        EXPECT_EQ(message->fileSize(), c.fileSize) << c.name;
        EXPECT_EQ(message->videoUrl(), c.videoUrl) << c.name;
    }

    // Computed on every call: a change of the map shows at once.
    const auto message = messageOf({{"mType", "image"}, {"text", "hello"}, {"path", "p"}});
    (*message->map)["text"] = full.dump();
    // With "hello" as its text this message would answer "p", like the plain-text row above. The
    // map is written directly, with no setter or refresh call, so a stored parse result would go
    // stale.
    EXPECT_EQ(message->originImageUrl(), Text("https://o/1.png"));
}

class KeepAndShow : public RecordTest {};

// The flag is JSON inside a string. A message is kept only if that string is in braces, parses,
// and has is_keep as the number 1; the text "1" inside the object and a bare 1 in its place both
// give false. Malformed input also ends in false, never in an exception.
TEST_F(KeepAndShow, KeepNeedsABracedObjectWithIsKeepOneAndNeverFails) {
    struct Case {
        const char* name;
        Json isKeep;
        bool kept;
    };
    const Case cases[] = {
        {"kept", R"({"is_keep": 1})", true},
        {"kept with its notice", R"({"is_keep": 1, "notifyTimeToken": 5})", true},
        {"released", R"({"is_keep": 0})", false},
        {"no flag", R"({"notifyTimeToken": 5})", false},
        {"flag as text", R"({"is_keep": "1"})", false},
        {"absent", Json(), false},
        {"not braced", "1", false},
        {"not a text", 1, false},
        {"braced but not JSON", "{x}", false},
    };
    for (const Case& c : cases) {
        Json map{{"mType", "text"}, {"text", "secret words"}};
        // A null in the table stands for a map without the key, so that row covers a missing
        // isKeep and not one that is present with the value null.
        if (!c.isKeep.is_null()) {
            map["isKeep"] = c.isKeep;
        }
        EXPECT_EQ(messageOf(map)->isKeep(), c.kept) << c.name;
    }
    // The broken one is logged with its time token only.
    ASSERT_EQ(logLines.size(), 1) << logText().toStdString();
    // Of the nine rows only "{x}" passes the brace check and then fails to parse, hence the single
    // line; values without braces are turned down silently. The token identifies the message,
    // while its text and the broken value must stay out of the log.
    EXPECT_TRUE(logLines[0].contains(QString::number(kToken)));
    EXPECT_FALSE(logLines[0].contains(QStringLiteral("secret")));
    EXPECT_FALSE(logLines[0].contains(QStringLiteral("{x}")));

    // Among the kinds tried here only "delete" is hidden. Unknown kinds and a map with no mType
    // count as shown, so a kind added later is visible until isShow is told otherwise.
    EXPECT_FALSE(messageOf({{"mType", "delete"}})->isShow());
    for (const char* kind : {"text", "image", "extension", "someNewKind"}) {
        EXPECT_TRUE(messageOf({{"mType", kind}})->isShow()) << kind;
    }
    EXPECT_TRUE(messageOf(Json::object())->isShow());
}

TEST(PinnedMessages, ThePinnedEntryBecomesAPinnedSentMessage) {
    const Json base{{"time_token", "17100000000000009"},
                    {"avatar", "a"},
                    {"nick_name", "Bob"},
                    {"uuid", "peer"},
                    {"channel", "ch1"}};
    auto entry = [&](Json extra) {
        Json value = base;
        for (const auto& item : extra.items()) {
            value[item.key()] = item.value();
        }
        return value;
    };

    const auto read = ChatMessage::convertFromTopPinMessage(
        entry({{"m_type", "text"}, {"text", "hi"}, {"is_read", 1}}), kOwnUuid);
    EXPECT_EQ(read->timetoken, 17100000000000009);
    // Here is_read 1 means read and 2 unread, the reverse of fromNetJson, where 2 is the read
    // value. The two decoders cannot share this conversion.
    EXPECT_TRUE(read->isRead);
    EXPECT_TRUE(read->isTop);
    EXPECT_FALSE(read->isOpen);
    // position tells whether the message is the user's own: the uuid "peer" differs from kOwnUuid,
    // so it is false, and the entry below with the own uuid gives true.
    EXPECT_FALSE(read->position);
    EXPECT_EQ(read->sendType.value(), app::SendType::sendSuccess);
    EXPECT_EQ(read->avatar, QStringLiteral("a"));
    EXPECT_EQ(read->nickName, QStringLiteral("Bob"));
    // The order is compared as well as the set. Seven keys are common, present even where the
    // entry has no such field, and the content of the kind follows, here just "text".
    EXPECT_EQ(keysOf(*read->map),
              (std::vector<std::string>{"mType", "channel", "uuid", "isEdit", "descriptionText", "replyType",
                                        "isKeep", "text"}));
    EXPECT_EQ((*read->map)["isEdit"], 2);

    const auto unread = ChatMessage::convertFromTopPinMessage(
        entry({{"m_type", "text"}, {"is_read", 2}, {"uuid", kOwnUuid.toStdString()}}), kOwnUuid);
    EXPECT_FALSE(unread->isRead);
    EXPECT_TRUE(unread->position);

    // A pinned self-destructing message carries its reply time token; a pinned reply to a video no length.
    const auto burning = ChatMessage::convertFromTopPinMessage(
        entry({{"m_type", "burning"}, {"reply_type", "text"}, {"reply_time_token", "77"}, {"text", "x"}}),
        kOwnUuid);
    EXPECT_EQ((*burning->map)["replyTimeToken"], "77");
    EXPECT_EQ((*burning->map)["text"], "x");
    const auto video = ChatMessage::convertFromTopPinMessage(entry({{"m_type", "reply"},
                                                                    {"reply_type", "video"},
                                                                    {"file_path", "https://v"},
                                                                    {"file_size", 5},
                                                                    {"time_length", 9},
                                                                    {"th_path", "https://t"}}),
                                                             kOwnUuid);
    // The server's names are translated: file_path to path, file_size to size and th_path to url.
    // The reply_type selects these video fields although m_type is reply, and time_length is left
    // out even though the entry has it.
    EXPECT_EQ((*video->map)["path"], "https://v");
    EXPECT_EQ((*video->map)["size"], 5);
    EXPECT_EQ((*video->map)["url"], "https://t");
    EXPECT_FALSE(video->map->contains("timeLength"));
    const auto card =
        ChatMessage::convertFromTopPinMessage(entry({{"m_type", "card"}, {"card_id", 42}}), kOwnUuid);
    EXPECT_EQ((*card->map)["id"], 42);
    EXPECT_EQ((*card->map)["fUserId"], 42);

    // The avatar, the name and a decimal time token are required.
    for (const char* missing : {"avatar", "nick_name", "time_token"}) {
        Json value = entry({{"m_type", "text"}});
        value.erase(missing);
        // Only one key is removed per round, so the reported column can come from nothing else.
        // The name is the server's, nick_name and not nickName.
        EXPECT_EQ(failingColumn([&] { (void)ChatMessage::convertFromTopPinMessage(value, kOwnUuid); }),
                  missing);
    }
    EXPECT_EQ(failingColumn([&] {
                  (void)ChatMessage::convertFromTopPinMessage(entry({{"time_token", "17x"}}), kOwnUuid);
              }),
              "time_token");
}

class AttachmentFile : public RecordTest {};

// The clip exists where its path says, while gone.pdf is missing from picked but has a namesake in
// the file folder. filePath answers by sender: an own message may use its stored path, a received
// one is reduced to its file name and looked up in the file folder, and a web address is returned
// untouched.
TEST_F(AttachmentFile, OwnPathsAreUsedAndReceivedOnesOnlyLookInTheFileFolder) {
    const QString existing = writeFile(dir.filePath(QStringLiteral("picked/clip.mp4")));
    const QString moved = dir.filePath(QStringLiteral("picked/gone.pdf"));
    const QString inFolder = writeFile(inFileFolder(QStringLiteral("gone.pdf")));

    // The user's own message: the file itself, else its namesake in the file folder, stored in the map.
    const auto own = messageOf({{"mType", "file"}, {"path", existing.toStdString()}}, kToken, true);
    EXPECT_EQ(await(own->filePath()), existing);
    const auto ownMoved = messageOf({{"mType", "file"}, {"path", moved.toStdString()}}, kToken, true);
    EXPECT_EQ(await(ownMoved->filePath()), inFolder);
    EXPECT_EQ((*ownMoved->map)["path"], inFolder.toStdString());
    EXPECT_EQ(await(ownMoved->filePath()), inFolder) << "a second call finds the file where it is now";
    const auto ownLost = messageOf({{"mType", "file"}, {"path", "/no/such/file.bin"}}, kToken, true);
    // With neither the file nor a namesake, an own message gives its stored path back, so a
    // non-empty result does not prove that the file exists. A received one gives an empty string.
    EXPECT_EQ(await(ownLost->filePath()), QStringLiteral("/no/such/file.bin"));

    // A received message names a file of the sender's machine: it is never taken as it is.
    const auto received = messageOf({{"mType", "file"}, {"path", "/etc/hostname"}});
    // The file must exist on the machine running the test; otherwise the empty result below would
    // come from a missing file and would prove nothing about the refusal.
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral("/etc/hostname")));
    EXPECT_EQ(await(received->filePath()), QString());
    EXPECT_EQ((*received->map)["path"], "/etc/hostname");
    const auto receivedHere = messageOf({{"mType", "file"}, {"path", "C:/Users/peer/gone.pdf"}});
    EXPECT_EQ(await(receivedHere->filePath()), inFolder) << "the name is looked up in the file folder";
    // Not even through a link in the file folder.
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/hostname"), inFileFolder(QStringLiteral("hostname"))));
    // This is the same message as before, and by now its name does exist in the file folder, so
    // the lookup runs again and has to turn the link down.
    EXPECT_EQ(await(received->filePath()), QString());

    // Addresses are left as they are.
    const auto remote = messageOf({{"mType", "file"}, {"path", "https://files/gone.pdf"}});
    EXPECT_EQ(await(remote->filePath()), QStringLiteral("https://files/gone.pdf"));
    EXPECT_EQ(await(messageOf({{"mType", "file"}})->filePath()), QString());
}

} // namespace
} // namespace record_test
