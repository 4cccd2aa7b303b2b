// The row of a message in a real conversation table on a temporary SQLite file, and the message read back.
#include "record_fixture.h"

#include "app/service/database/row_forms.h"

#include <QFileInfo>

namespace record_test {
namespace {

using app::DataBaseTool;
using app::Row;
using app::Rows;
using app::SendType;

// The tests write all their rows to this one table, so within a test rows are told apart by their
// time token alone.
const QString kTable = QStringLiteral("chpeer0001");

// Gives a test an open database inside the temporary folder of RecordTest. gtest builds a new
// fixture object per test, so the folder and the table start empty and tokens such as kToken can
// be used again from test to test.
class MessageRowTest : public RecordTest {
protected:
    // The base runs first so that the documents folder, the log and the thumbnail maker are in
    // place before the database opens. A failed ASSERT here makes gtest skip the test body, so the
    // tests may use database without checking it.
    void SetUp() override {
        RecordTest::SetUp();
        database = std::make_unique<DataBaseTool>(dir.filePath(QStringLiteral("db")),
                                                  [this](const QString& text) { databaseLog << text; });
        await(database->openDataBase(QStringLiteral("chself0001"), QStringLiteral("1001")));
        ASSERT_TRUE(database->isDataBaseOpen());
    }

    // An insert counts as done when its result is above 0. The ASSERT leaves only this helper, not
    // the calling test, which goes on after the failure is recorded.
    void store(const ChatMessage& message) {
        ASSERT_GT(await(database->insertDataToDataBase(kTable, message.toJson())), 0) << message.timetoken;
    }
    // Looks the row up by the token as decimal text. No match and several matches both give a
    // default Row, so a token stored twice in one test looks the same as one never stored.
    Row storedRow(qint64 timetoken) {
        const Rows rows = await(database->selectMessageWithTimeToken(kTable, QString::number(timetoken)));
        return rows.size() == 1 ? rows[0] : Row();
    }
    // Written with toJson and read back with fromDatabaseJson.
    ChatMessagePtr roundTrip(const ChatMessage& message) {
        // The insert is awaited before the lookup, which finds the row by this same token. A test
        // that makes several round trips therefore needs a new token for each one.
        store(message);
        return await(ChatMessage::fromDatabaseJson(storedRow(message.timetoken)));
    }

    // A member of the derived class is destroyed before those of its base, so the database is gone
    // before the temporary folder is removed.
    std::unique_ptr<DataBaseTool> database;
    QStringList databaseLog;
};

// Writes one message per kind through the table and compares only the keys listed in kept. A key
// of the input that is left out there, such as the text of the video case, is simply not checked.
TEST_F(MessageRowTest, EveryKindKeepsWhatItsRowCarries) {
    struct Case {
        const char* name;
        Json map;
        Json kept; // the map keys (with their values) read back
    };
    // Shared by the reply and the card case, which must both bring back the same card fields, with
    // fUserId still a number.
    const Json card{{"cardAvatar", "https://c/a.png"}, {"fName", "Carl"}, {"id", "card-1"}, {"fUserId", 88}};
    // Takes map by value, so the result is a new object and card stays unchanged for the next use.
    // A key present in both takes its value from more.
    auto with = [](Json map, const Json& more) {
        for (const auto& item : more.items()) {
            map[item.key()] = item.value();
        }
        return map;
    };
    // This is JSON carried inside a string. It is compared as a string, so it has to come back
    // character for character, not just with equal content.
    const std::string image =
        R"({"originUrl":"https://o/1.png","smallUrl":"https://s/1.png","fileSize":2048})";
    // Two cases are not plain copies. topUpWithdraw expects trade_status 2 although its map has
    // none, because the row supplies that default, while handleTransaction sets 3 and keeps it.
    // The latter also holds a timeToken of its own, 17000000000000003, which must survive beside
    // the token of the message itself.
    const Case cases[] = {
        {"text",
         {{"mType", "text"}, {"text", "hello"}, {"type", "text"}, {"nickName", "Ann"}},
         {{"text", "hello"}}},
        {"mention",
         {{"mType", "@"}, {"text", "a~`b"}, {"userList", R"({"index":"1","userId":"7","name":"Bo"})"}},
         {{"text", "a~`b"}, {"userList", R"({"index":"1","userId":"7","name":"Bo"})"}}},
        {"reply to a card",
         with({{"mType", "reply"}, {"replyType", "card"}, {"replyTimeToken", "17000000000000005"}}, card),
         with({{"replyType", "card"}, {"replyTimeToken", "17000000000000005"}}, card)},
        {"burning mention",
         {{"mType", "burning"}, {"replyType", "@"}, {"text", "x"}, {"userList", "u"}},
         {{"replyType", "@"}, {"text", "x"}, {"userList", "u"}}},
        {"image",
         {{"mType", "image"}, {"text", image}, {"path", "https://o/1.png"}},
         {{"text", image}, {"path", "https://o/1.png"}}},
        {"video",
         {{"mType", "video"},
          {"path", "https://v/1.mp4"},
          {"size", 5000},
          {"fileName", "1.mp4"},
          {"url", "https://v/1.png"},
          {"timeLength", 12},
          {"text", "{}"}},
         {{"path", "https://v/1.mp4"},
          {"size", 5000},
          {"fileName", "1.mp4"},
          {"url", "https://v/1.png"},
          {"timeLength", 12}}},
        {"file",
         {{"mType", "file"}, {"path", "https://f/r.pdf"}, {"size", 300}, {"fileName", "r.pdf"}},
         {{"path", "https://f/r.pdf"}, {"size", 300}, {"fileName", "r.pdf"}}},
        {"voice",
         {{"mType", "voice"}, {"path", "https://a/v.aac"}, {"timeLength", 4}, {"size", 10}},
         {{"path", "https://a/v.aac"}, {"timeLength", 4}, {"size", 10}}},
        {"card", with({{"mType", "card"}}, card), card},
        {"notification",
         {{"mType", "notification"},
          {"text", "addGroupMember"},
          {"groupName", "Team"},
          {"nikeNames", "A,B"},
          {"avatars", "a1,a2"},
          {"userIds", "1,2"},
          {"nickName", "Admin"}},
         {{"groupName", "Team"},
          {"nikeNames", "A,B"},
          {"avatars", "a1,a2"},
          {"userIds", "1,2"},
          {"nickName", "Admin"}}},
        {"handleTransaction",
         {{"mType", "handleTransaction"},
          {"timeToken", "17000000000000003"},
          {"fUserId", 5},
          {"trade_status", 3}},
         {{"timeToken", "17000000000000003"}, {"fUserId", 5}, {"trade_status", 3}}},
        {"topUpWithdraw",
         {{"mType", "topUpWithdraw"}, {"amountTrensfered", 1250}, {"transactionID", 9}, {"isIncrease", 1}},
         {{"amountTrensfered", 1250}, {"transactionID", 9}, {"isIncrease", 1}, {"trade_status", 2}}},
        {"transfer",
         {{"mType", "transfer"}, {"amount_trensfered", 700}, {"transaction_id", 4}, {"is_increase", 0}},
         {{"amount_trensfered", 700}, {"transaction_id", 4}, {"is_increase", 0}}},
    };
    qint64 token = kToken;
    for (const Case& c : cases) {
        // Counting up before use makes the first case kToken + 1 and gives each case its own row,
        // which storedRow needs to find exactly one.
        ++token;
        Json map = c.map;
        map["uuid"] = "peer";
        map["channel"] = "chpeer";
        map["device"] = 3;
        // The token goes in as text here and as a number in messageId. JSON equality tells the two
        // apart, so the checks below also prove that each column keeps its type.
        map["sendTimeToken"] = std::to_string(token);
        map["messageId"] = token;
        const auto written = messageOf(map, token);
        const auto message = roundTrip(*written);
        // Stops the test on a null message, since the next lines dereference it.
        ASSERT_TRUE(message) << c.name;
        EXPECT_EQ(message->timetoken, token) << c.name;
        const Json& back = *message->map;
        // Both maps are const here, and operator[] on a const JSON object requires the key to
        // exist. A new case must therefore have an mType.
        EXPECT_EQ(back["mType"], c.map["mType"]) << c.name;
        for (const auto& item : c.kept.items()) {
            // value() with a null default turns a missing key into an ordinary mismatch that names
            // the case and the key.
            EXPECT_EQ(back.value(item.key(), Json()), item.value()) << c.name << ": " << item.key();
        }
        EXPECT_EQ(back["uuid"], "peer") << c.name;
        EXPECT_EQ(back["sendTimeToken"], std::to_string(token)) << c.name;
        EXPECT_EQ(back["messageId"], token) << c.name;
        // Only the text case puts a type key into its map, so that is the case where this check
        // can fail because of its input.
        EXPECT_FALSE(back.contains("type")) << c.name << ": a builder's own key does not survive the row";
        // messageOf names the sender Ann, so Admin can only have come from the nickName in the
        // notification's map. For the other kinds the name given to the record wins.
        if (std::string(c.name) == "notification") {
            EXPECT_EQ(message->nickName, QStringLiteral("Admin")) << "a notice is named by its own sender";
        } else {
            EXPECT_EQ(message->nickName, QStringLiteral("Ann")) << c.name;
            EXPECT_FALSE(back.contains("nickName")) << c.name << ": the record keeps the name, not the map";
        }
    }
}

// Pins the exact columns, their order and their defaults, first on the row as built and then after
// a trip through the table. A column added, removed or moved in toJson has to be changed here too.
TEST_F(MessageRowTest, TheRowIsMadeOfTableColumnsInItsOrderWithItsDefaults) {
    // extra is not a column and is missing from the expected keys, so the comparison also shows
    // that an unknown map key is left out of the row.
    const auto message = messageOf({{"mType", "text"}, {"text", "hi"}, {"uuid", "peer"}, {"extra", 1}});
    const Row row = message->toJson();
    const std::vector<std::string> base{"timeToken",
                                        "avatar",
                                        "nickName",
                                        "position",
                                        "uuid",
                                        "channel",
                                        "mType",
                                        "replyType",
                                        "isRead",
                                        "isKeep",
                                        "keepMessageToken",
                                        "isOpen",
                                        "device",
                                        "isTop",
                                        "isSendType",
                                        "isNotifyMessage",
                                        "isCancelAccountMessage",
                                        "messageId",
                                        "continuousStatue",
                                        "deleteStatue",
                                        "isEdit",
                                        "descriptionText",
                                        "editTime",
                                        "path",
                                        "size",
                                        "fileName",
                                        "url",
                                        "timeLength",
                                        "sendTimeToken",
                                        "trade_status",
                                        "text",
                                        "extraInfo"};
    // Comparing whole vectors checks order, missing keys and surplus keys in one step.
    EXPECT_EQ(keysOf(row), base);
    const std::string text = row.dump();
    // rfind with start position 0 can only match at the very beginning, so this is a prefix test.
    // It also shows the token written as text and position as the number 0.
    EXPECT_EQ(
        text.rfind(R"({"timeToken":"17100000000000001","avatar":"face","nickName":"Ann","position":0,)", 0),
        0u)
        << text;
    // The map has no channel, so the column falls back to an empty string. The keep token falls
    // back to the four-letter text "null", which is not a JSON null.
    EXPECT_EQ(row["channel"], "");
    EXPECT_EQ(row["keepMessageToken"], "null");
    EXPECT_EQ(row["isEdit"], 2);
    EXPECT_EQ(row["trade_status"], 2);
    EXPECT_EQ(row["messageId"], 0);

    // Every key of every kind is a column, so nothing is dropped on its way into the table.
    for (const char* kind : {"transfer", "notification", "@", "reply", "burning", "card", "topUpWithdraw",
                             "handleTransaction", "text"}) {
        // Kinds such as reply and burning also carry a content type in replyType, so the kinds are
        // crossed with three contents, giving 9 x 3 = 27 rows to check.
        for (const char* content : {"@", "card", "text"}) {
            const Row kindRow = messageOf({{"mType", kind}, {"replyType", content}})->toJson();
            for (const auto& item : kindRow.items()) {
                EXPECT_TRUE(app::hasField(app::MessageRow::tableFields(), item.key()))
                    << kind << ": " << item.key();
            }
        }
    }

    // Stored and read back: the absent keep token is the text "null", the defaults stay.
    store(*message);
    // messageOf was called without a token above, so the row lies under the default kToken.
    const Row stored = storedRow(kToken);
    EXPECT_EQ(stored["keepMessageToken"], "null");
    EXPECT_EQ(stored["isEdit"], 2);
    EXPECT_EQ(stored["trade_status"], 2);
    const auto back = await(ChatMessage::fromDatabaseJson(stored));
    EXPECT_EQ((*back->map)["keepMessageToken"], "null");
    // The map read back has an order of its own, starting with mType. timeToken, nickName and
    // position are absent from it because the record holds them as fields.
    EXPECT_EQ(keysOf(*back->map), (std::vector<std::string>{"mType",
                                                            "replyType",
                                                            "channel",
                                                            "uuid",
                                                            "device",
                                                            "messageId",
                                                            "descriptionText",
                                                            "isEdit",
                                                            "isKeep",
                                                            "keepMessageToken",
                                                            "avatar",
                                                            "path",
                                                            "size",
                                                            "fileName",
                                                            "url",
                                                            "timeLength",
                                                            "sendTimeToken",
                                                            "trade_status",
                                                            "text",
                                                            "extraInfo"}));
}

// Flags leave as the numbers 1 and 0. On reading, the number 1 and the text "1" count as true,
// while the text "true" and a JSON true do not.
TEST_F(MessageRowTest, FlagsAreOneAndZeroAndOnlyOneReadsAsTrue) {
    ChatMessage::Options options;
    options.position = true;
    options.isTop = true;
    // Built by hand because messageOf can set position but not isTop.
    auto message = std::make_shared<ChatMessage>(kToken, std::make_shared<Json>(Json{{"mType", "text"}}),
                                                 QStringLiteral("a"), QStringLiteral("n"), 0, options);
    const Row row = message->toJson();
    EXPECT_EQ(row["position"], 1);
    EXPECT_EQ(row["isRead"], 0);
    EXPECT_EQ(row["isTop"], 1);
    const auto back = roundTrip(*message);
    EXPECT_TRUE(back->position);
    EXPECT_FALSE(back->isRead);
    EXPECT_TRUE(back->isTop);

    // The changed copy goes straight to the decoder and not through the table, so the JSON types
    // set below reach it exactly as written.
    Row texts = row;
    texts["position"] = "true";
    texts["isTop"] = "1";
    texts["isRead"] = true;
    const auto fromTexts = await(ChatMessage::fromDatabaseJson(texts));
    EXPECT_FALSE(fromTexts->position);
    EXPECT_TRUE(fromTexts->isTop);
    EXPECT_FALSE(fromTexts->isRead);
    // NULL avatar and name read as the text "null".
    texts["avatar"] = nullptr;
    // Only the avatar is set to null and checked here. The result is the text "null", not an empty
    // string.
    EXPECT_EQ(await(ChatMessage::fromDatabaseJson(texts))->avatar, QStringLiteral("null"));
}

// Checks the memory held by a decoded map: its entry storage must be exactly as large as its
// content, whichever kind was read.
TEST_F(MessageRowTest, AMessageReadBackHoldsItsMapWithoutSpareRoom) {
    // A listed conversation keeps each message it read for as long as it is listed: thousands at a sign-in.
    const struct {
        const char* kind;
        Json map;
    } cases[] = {
        {"text", Json{{"mType", "text"}, {"text", "hello"}}},
        {"mention", Json{{"mType", "@"}, {"text", "@you"}, {"userList", "[]"}}},
        {"reply", Json{{"mType", "reply"}, {"replyType", "card"}, {"text", "a reply"}, {"fName", "Ada"}}},
    };
    qint64 token = kToken;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The token is raised before use, so the three messages get rows of their own and
        // roundTrip finds one match for each.
        auto message = std::make_shared<ChatMessage>(++token, std::make_shared<Json>(c.map),
                                                     QStringLiteral("a"), QStringLiteral("n"), 0);
        const ChatMessagePtr back = roundTrip(*message);
        // get_ref throws when the value is not an object, so the type is asserted first.
        ASSERT_TRUE(back->map->is_object());
        // The reference reaches the map's own container without copying it. A copy could have a
        // different capacity and would prove nothing.
        const auto& entries = back->map->get_ref<const Json::object_t&>();
        // Equality means no unused slots. The 20 keys of a text message, added one at a time to a
        // vector that doubles its room, would end with space for 32.
        EXPECT_EQ(entries.capacity(), entries.size());
        // Guards against trimming that loses content: the text must still be the one written.
        EXPECT_EQ(back->map->value("text", ""), c.map.value("text", ""));
    }
}

// After a restart nothing is sending any more, so an own message stored in an unfinished state has
// to come back as one the user can act on.
TEST_F(MessageRowTest, AnOwnMessageStillUnderWayIsOfferedAgainAfterARestart) {
    struct Case {
        int stored;
        bool own;
        SendType read;
    };
    // For own messages the stored values 1, 2, 3, 4 and 6 read as sendFailed and 5 as
    // stopUploading. A received message keeps its state, so the same 4 reads as planSend. The
    // values 9 and -1 read as sendSuccess.
    const Case cases[] = {
        {6, true, SendType::sendFailed},  {4, true, SendType::sendFailed},
        {1, true, SendType::sendFailed},  {2, true, SendType::sendFailed},
        {3, true, SendType::sendFailed},  {5, true, SendType::stopUploading},
        {0, true, SendType::sendSuccess}, {4, false, SendType::planSend},
        {9, true, SendType::sendSuccess}, {-1, false, SendType::sendSuccess},
    };
    qint64 token = kToken;
    for (const Case& c : cases) {
        const auto message = messageOf({{"mType", "text"}, {"text", "t"}}, ++token, c.own, c.stored);
        Row row = message->toJson();
        // Puts the raw number into the column whatever toJson wrote for it, so the decoder also
        // meets values like 9 and -1.
        row["isSendType"] = c.stored;
        EXPECT_EQ(await(ChatMessage::fromDatabaseJson(row))->sendType.value(), c.read)
            << c.stored << (c.own ? " own" : " received");
    }
}

// Covers two special paths of reading: a notice, whose map travels inside its text column, and an
// own video that was not sent, whose thumbnail is made again or dropped.
TEST_F(MessageRowTest, LocalNoticesAndFailedVideos) {
    // A local notice keeps its whole map in its text; without a text the columns make the map.
    const Json notice{{"mType", "isInBlackList"}, {"name", ""}, {"nickName", "you"}};
    ChatMessage::Options options;
    options.isNotifyMessage = true;
    // The outer map holds only mType and the dumped notice. Reading back must yield the inner map
    // alone, with no column defaults mixed in.
    const auto withText = std::make_shared<ChatMessage>(
        kToken, std::make_shared<Json>(Json{{"mType", "isInBlackList"}, {"text", notice.dump()}}), QString(),
        QString(), 0, options);
    const ChatMessagePtr readBack = roundTrip(*withText);
    EXPECT_EQ(*readBack->map, notice);
    const auto empty = std::make_shared<ChatMessage>(
        kToken + 1, std::make_shared<Json>(Json{{"mType", "isInBlackList"}, {"text", ""}}), QString(),
        QString(), 0, options);
    EXPECT_EQ((*roundTrip(*empty)->map)["mType"], "isInBlackList");
    // Read back and written again, or with a text that holds no map, a notice still reads back whole.
    const auto again =
        std::make_shared<ChatMessage>(kToken + 6, readBack->map, QString(), QString(), 0, options);
    EXPECT_EQ(*roundTrip(*again)->map, notice);
    // Here the text is a plain word and not JSON. Equality with plain shows that both keys return
    // and that no column default joins them.
    const Json plain{{"mType", "notification"}, {"text", "notice"}};
    const auto plainText =
        std::make_shared<ChatMessage>(kToken + 5, std::make_shared<Json>(plain), QString(), QString(), 0, options);
    EXPECT_EQ(*roundTrip(*plainText)->map, plain);

    // A failed own video whose file is still there gets a fresh thumbnail beside it.
    const QString video = writeFile(dir.filePath(QStringLiteral("videos/clip.mp4")));
    // The stored state is sending and the message is own, so reading turns it into sendFailed,
    // which is the state that leads to a new thumbnail.
    const auto failed = messageOf({{"mType", "video"}, {"path", video.toStdString()}, {"url", "old.png"}},
                                  kToken + 2, true, static_cast<int>(SendType::sending));
    const auto back = roundTrip(*failed);
    EXPECT_EQ(back->sendType.value(), SendType::sendFailed);
    // The name is built from the video's: clip.mp4 gives clipimage.png in the same folder,
    // replacing old.png.
    EXPECT_EQ((*back->map)["url"], dir.filePath(QStringLiteral("videos/clipimage.png")).toStdString());
    // One whose file is gone loses its thumbnail; one without a path cannot be read back.
    const auto gone = messageOf(
        {{"mType", "reply"}, {"replyType", "video"}, {"path", "/no/such/clip.mp4"}, {"url", "old.png"}},
        kToken + 3, true, static_cast<int>(SendType::planSend));
    EXPECT_TRUE((*roundTrip(*gone)->map)["url"].is_null());
    Row pathless = messageOf({{"mType", "video"}}, kToken + 4, true, 4)->toJson();
    // The decoder is called directly on the row, and await has to pass its exception on for
    // failingColumn to see the column name.
    EXPECT_EQ(failingColumn([&] { (void)await(ChatMessage::fromDatabaseJson(pathless)); }), "path");
}

// Puts three good and three broken rows into one table. The batch reader must return the good ones
// and log the others without quoting any message text.
TEST_F(MessageRowTest, OneCorruptRowCostsOnlyItself) {
    for (int i = 1; i <= 3; ++i) {
        store(*messageOf({{"mType", "text"}, {"text", "private words"}}, kToken + i));
    }
    Row bad = messageOf({{"mType", "text"}, {"text", "private words"}}, kToken)->toJson();
    // The table accepts this text, so the fault shows up only when the row is decoded and its
    // token is read as a number.
    bad["timeToken"] = "17x00";
    ASSERT_GT(await(database->insertDataToDataBase(kTable, bad)), 0);
    Row badState = messageOf({{"mType", "text"}, {"text", "private words"}}, kToken + 9)->toJson();
    badState["isSendType"] = "sent";
    ASSERT_GT(await(database->insertDataToDataBase(kTable, badState)), 0);
    Row badNotice = messageOf({{"mType", "text"}, {"text", "not json"}}, kToken + 10)->toJson();
    // The flag is set after toJson ran, so the text stays the bare words. Had the message been a
    // notice from the start, its map would have been written there and would read back.
    badNotice["isNotifyMessage"] = 1;
    ASSERT_GT(await(database->insertDataToDataBase(kTable, badNotice)), 0);

    const Rows rows = await(database->selectAllMessage(kTable));
    // All six rows must really be in the table, otherwise the three results below could come from
    // failed inserts and not from skipped rows.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(failingColumn([&] { (void)await(ChatMessage::fromDatabaseJson(bad)); }), "timeToken");

    // Lines logged by the steps before would spoil the exact count expected below.
    logLines.clear();
    const std::vector<ChatMessagePtr> messages = await(ChatMessage::fromDatabaseRows(rows));
    std::vector<qint64> tokens;
    for (const auto& message : messages) {
        tokens.push_back(message->timetoken);
    }
    // The three good messages come newest first, in descending order of their tokens.
    EXPECT_EQ(tokens, (std::vector<qint64>{kToken + 3, kToken + 2, kToken + 1}));
    // One line per broken row. It names the column, and for the row at kToken + 9 also the token,
    // so the row can be found without its content being in the log.
    ASSERT_EQ(logLines.size(), 3) << logText().toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("column timeToken")));
    EXPECT_TRUE(logText().contains(QStringLiteral("column isSendType")));
    EXPECT_TRUE(logText().contains(QStringLiteral("column text")));
    EXPECT_TRUE(logText().contains(QString::number(kToken + 9)));
    EXPECT_FALSE(logText().contains(QStringLiteral("private")));
    EXPECT_FALSE(logText().contains(QStringLiteral("not json")));
}

// A stored path that no longer exists is looked up by its file name in the file folder. What is
// allowed differs by sender: an own existing file is kept wherever it lies, a received path never
// is.
TEST_F(MessageRowTest, LocalPathsAreFoundAgainInTheFileFolderOnlyByName) {
    const QString inFolder = writeFile(inFileFolder(QStringLiteral("report.pdf")));
    const QString picked = writeFile(dir.filePath(QStringLiteral("picked/photo.png")));
    const QString pickedInFolder = writeFile(inFileFolder(QStringLiteral("photo2.png")));
    // Holds the three situations at once: a file that is gone but has a namesake in the file
    // folder, a file that still exists elsewhere, and a web address.
    const Json ownText{{"originUrl", dir.filePath(QStringLiteral("gone/photo2.png")).toStdString()},
                       {"phonePath", picked.toStdString()},
                       {"smallUrl", "https://s/1.png"}};
    const auto own = messageOf({{"mType", "image"},
                                {"path", dir.filePath(QStringLiteral("moved/report.pdf")).toStdString()},
                                {"text", ownText.dump()}},
                               kToken, true);
    const auto back = roundTrip(*own);
    // The paths are corrected after the message has been handed over, so the test has to wait. The
    // text is read right after path changes, which works only while the text is updated no later
    // than path.
    ASSERT_TRUE(waitUntil([&] { return (*back->map)["path"] == inFolder.toStdString(); }));
    const Json text = Json::parse((*back->map)["text"].get<std::string>());
    EXPECT_EQ(text["originUrl"], pickedInFolder.toStdString());
    EXPECT_EQ(text["phonePath"], picked.toStdString()) << "an own file that exists stays";
    // The text is parsed, changed and written out again, and the keys must keep their order
    // through that.
    EXPECT_EQ(keysOf(text), keysOf(ownText));
    EXPECT_EQ(storedRow(kToken)["path"], own->toJson()["path"]) << "only the record changes, not its row";

    // An image kept on this machine only (not in the row) is found again too; addresses are never touched.
    const auto inMemory =
        messageOf({{"mType", "image"},
                   {"localImage", dir.filePath(QStringLiteral("gone/photo2.png")).toStdString()},
                   {"path", "https://x/photo.png"}},
                  kToken + 9, true);
    // Awaited directly, so the result is final when the call returns and no waiting loop is
    // needed.
    await(ChatMessage::checkLocalPaths(inMemory));
    EXPECT_EQ((*inMemory->map)["localImage"], pickedInFolder.toStdString());
    EXPECT_EQ((*inMemory->map)["path"], "https://x/photo.png");

    // A received image that names a local file of this machine is never resolved to it.
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral("/etc/hostname")));
    const Json peerText{{"originUrl", "https://o/1.png"}, {"phonePath", "/etc/hostname"}};
    const auto received =
        messageOf({{"mType", "image"}, {"path", "/etc/hostname"}, {"text", peerText.dump()}}, kToken + 1);
    const auto receivedBack = roundTrip(*received);
    // An unchanged value gives waitUntil nothing to wait for. Running the pending work first gives
    // a wrong replacement the chance to happen before the comparison.
    testing_support::spin();
    EXPECT_EQ(Json::parse((*receivedBack->map)["text"].get<std::string>()), peerText);
    EXPECT_EQ((*receivedBack->map)["path"], "/etc/hostname");
    EXPECT_EQ(await(receivedBack->filePath()), QString());
    // Its names are looked up in the file folder, and only what lies inside it is taken.
    const QString hostCopy = writeFile(inFileFolder(QStringLiteral("hostname")));
    const auto receivedAgain =
        roundTrip(*messageOf({{"mType", "image"}, {"text", peerText.dump()}}, kToken + 2));
    ASSERT_TRUE(waitUntil([&] {
        return Json::parse((*receivedAgain->map)["text"].get<std::string>())["phonePath"] ==
               hostCopy.toStdString();
    }));
    QFile::remove(hostCopy);
    // The name in the folder is the same as before but is now a link to a file outside. The lookup
    // must judge where the link leads, so the text stays as it was sent.
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/hostname"), hostCopy));
    const auto linked = roundTrip(*messageOf({{"mType", "image"}, {"text", peerText.dump()}}, kToken + 3));
    testing_support::spin();
    EXPECT_EQ(Json::parse((*linked->map)["text"].get<std::string>()), peerText);

    // A text that is not a JSON object is left as it is.
    const auto broken = roundTrip(*messageOf({{"mType", "image"}, {"text", "{broken}"}}, kToken + 4, true));
    testing_support::spin();
    EXPECT_EQ((*broken->map)["text"], "{broken}");
}

} // namespace
} // namespace record_test
