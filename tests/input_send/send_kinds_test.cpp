// The send button's decision and the senders of each kind, over the real send path: the resend entry
// publishes to the real-time fake, uploads go to the API fake.
#include "tests/chat_actions/chat_actions_fixture.h"

#include "app/conversation/chat_send_kinds.h"
#include "app/core/im_event_bus.h"
#include "app/service/local_files.h"
#include "app/service/records/message_values.h"

#include <set>
#include <string>
#include <vector>

namespace {

using namespace chat_actions_test;
using app::message_values::textAt;

// The path under which the API fake is told how to answer a video upload; tests set a failure or a
// success for it with server.on.
const QString kVideoUpload = QStringLiteral("imoss/upload/big/video");
// At 17 digits the token lies above 2^53, where a double can't hold each integer. It has to stay a
// 64-bit integer or text all the way.
constexpr qint64 kReplied = 17000000000000123;

// The result depends on the map keeping its keys in insertion order: "channel" marks where the
// common keys begin. A map without "channel" gives all of its keys.
std::vector<std::string> ownKeys(const Json& map) {
    // The kind's own keys: everything before the common sender keys.
    std::vector<std::string> keys;
    for (auto it = map.begin(); it != map.end() && it.key() != "channel"; ++it) {
        keys.push_back(it.key());
    }
    return keys;
}

// Outside answers that a send depends on, such as the uploads running or the thumbnail, are
// replaced by functions reading this fixture's members. A test sets the member and the next send
// sees it, with no need to install anything again.
class SendKindsTest : public ChatActionsTest {
protected:
    void SetUp() override {
        ChatActionsTest::SetUp();
        // Snack bars arrive as events and are collected in order, apart from the toasts, so a test
        // can tell which of the two ways a refusal took.
        snackBars = app::IMEventBus::instance().on<app::ShowSnackBarEvent>(
            [this](const app::ShowSnackBarEvent& event) { snacks << event.text; });
        kinds.largeUploadsRunning = [this] { return largeUploads; };
        kinds.isOnline = [this] { return online; };
        // An address gives an empty name, while a local file gives a fixed path. The fixed path is
        // what lets tests expect "clipimage.png" in the message and the full path in localPath.
        kinds.videoThumbnail = [this](QString path) -> QCoro::Task<std::optional<QString>> {
            if (path.startsWith(QLatin1String("http"))) {
                co_return QString();
            }
            co_return folder.filePath(QStringLiteral("thumbs/clipimage.png"));
        };
        // Besides the address it records how many messages were out at that moment. That number is
        // how the replacement test proves the order of caching and publishing.
        kinds.cacheImage = [this](QString url) -> QCoro::Task<> {
            cached << url;
            publishedWhenCached = realtimeServer->published(kPeerChannel).size();
            co_return;
        };
        app::setSendKindServices(kinds);
    }

    void TearDown() override {
        // The installed functions capture this fixture, so they are replaced by empty services
        // before it goes away.
        app::setSendKindServices({});
        ChatActionsTest::TearDown();
    }

    // The builders alone: nothing is handed to the resend entry, so no attachment goes up.
    void withoutHandOver() {
        app::MessagingParts parts = app::messagingParts();
        parts.resend = nullptr;
        app::installMessagingParts(std::move(parts));
    }

    // A file of the size inside the app's file folder, where no copy is made of it.
    QString fileInFolder(const QString& name, qint64 size) {
        // The name may be any, but the folder must be the app's own; the folder is created first
        // because opening a file for writing doesn't create directories. resize() gives the file
        // its exact length without the test having to write hundreds of megabytes of content.
        const QString path = app::LocalFiles::fileDirectory() + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        return path;
    }

    // The three fixed numbers at the end are the length, the height and the width, in that order:
    // messages are expected with timeLength 12 and a localSize of width 40 and height 30. Mind the
    // order when adding a call, since a swap still compiles. The drain lets work started by the
    // send finish before the caller looks at the results.
    void sendVideo(const MessageBodyPtr& where, const QString& path, qint64 size = 10,
                   const QString& caption = QString()) {
        testing_support::await(controller->sendVideoToPubnub(where, path, QFileInfo(path).fileName(), size,
                                                             caption, 12, 30, 40));
        drain();
    }

    // The mentions are set after the text, so they belong to the new text and a change of text
    // can't drop them. Called with the text alone, it clears the list as well.
    void type(const QString& text, std::vector<app::AtMention> mentions = {}) {
        controller->iController().contentController.text.setValue(text);
        controller->iController().contentController.atList = std::move(mentions);
    }

    // Reply mode takes both parts, the message replied to and the flag.
    void replyTo() {
        controller->replyMessage = std::make_shared<ChatMessage>(
            kReplied, std::make_shared<Json>(Json{{"mType", "text"}, {"text", "earlier"}}), QString(),
            QString(), 0);
        controller->isReply.setValue(true);
    }

    // Rows of one table share the controller, and a refused send keeps its input, so modes,
    // pending messages and the box are all cleared before a new row.
    void resetModes() {
        controller->isReply.setValue(false);
        controller->replyMessage.reset();
        controller->isBurning.setValue(false);
        controller->isEdit.setValue(false);
        controller->editingMessage.reset();
        type(QString());
    }

    // Kept as a member so that a test can change a single service and install the set again.
    app::SendKindServices kinds;
    int largeUploads = 0;
    bool online = true;
    QStringList cached;
    std::size_t publishedWhenCached = 0;
    QStringList snacks;
    app::IMEventSubscription snackBars;
};

// Blank and empty texts are refused in different ways though both use the key "input": spaces give
// a snack bar, an empty text gives a toast. The box is emptied in all five rows, refused or not.
TEST_F(SendKindsTest, TheSendButtonDecidesBetweenRefusalLinkAndText) {
    struct Case {
        const char* name;
        QString text;
        const char* snack; // the snack bar's key, or null
        const char* toast; // the toast's key, or null
        bool sent;
        bool hasTypeKey; // a text carries "type", a link does not
    };
    // A space inside a text doesn't make it blank, as "a b" shows. The address is sent with mType
    // "text" like the words are; the missing "type" key is what tells a link apart.
    const Case cases[] = {
        {"three spaces", QStringLiteral("   "), "input", nullptr, false, false},
        {"one space", QStringLiteral(" "), "input", nullptr, false, false},
        {"words with a space", QStringLiteral("a b"), nullptr, nullptr, true, true},
        {"a whole-text address", QStringLiteral("https://example.com/page"), nullptr, nullptr, true, false},
        {"nothing", QString(), nullptr, "input", false, false},
    };
    // published() returns all messages of the channel so far, so the count goes up just for rows
    // that send, and the newest message is the last one.
    std::size_t publishedSoFar = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        snacks.clear();
        toasts.clear();
        // The text is both put in the box and passed as the argument: the argument is what is
        // sent, and the box is what must be empty afterwards.
        type(c.text);
        controller->sendMsgToPubnub(peer, c.text);
        drain();
        EXPECT_EQ(controller->iController().contentController.text.value(), QString())
            << "the box is emptied";
        EXPECT_EQ(snacks,
                  c.snack ? QStringList{framework::translate(QString::fromLatin1(c.snack))} : QStringList());
        EXPECT_EQ(toasts,
                  c.toast ? QStringList{framework::translate(QString::fromLatin1(c.toast))} : QStringList());
        if (!c.sent) {
            EXPECT_EQ(newestOwn(peer), nullptr);
            continue;
        }
        // The call matters beyond its check. It takes the message as seen, so that a later refused
        // row finds nullptr and not this message.
        EXPECT_NE(newestOwn(peer), nullptr);
        const std::vector<Json> sent = published(kPeerChannel, ++publishedSoFar);
        ASSERT_EQ(sent.size(), publishedSoFar);
        EXPECT_EQ(sent.back().at("mType"), "text");
        EXPECT_EQ(sent.back().at("text"), c.text.toStdString());
        EXPECT_EQ(sent.back().contains("type"), c.hasTypeKey);
    }
}

// The empty text that is refused in normal mode is accepted here, because the message being edited
// has a file that stands without words. An edit is published, edit mode ends and no toast appears.
TEST_F(SendKindsTest, AnEmptyTextInEditModeEndsTheEditWithAnEmptyCaption) {
    const ChatMessagePtr edited = listedMessage(
        peer,
        Json{{"mType", "file"}, {"path", "https://files.example/a.pdf"}, {"descriptionText", "old words"}});
    // The message was listed by the test itself. Marking it as seen keeps newestOwn from reporting
    // it as a new one.
    seen.insert(edited.get());
    controller->editingMessage = edited;
    controller->isEdit.setValue(true);
    controller->sendMsgToPubnub(peer, QString());
    const std::vector<Json> sent = published(kPeerChannel, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().at("mType"), "edit");
    // The edit names its target by timetoken, written as text, so the 64-bit number isn't at risk
    // in a reader that uses doubles.
    EXPECT_EQ(sent.front().at("timeToken"), std::to_string(edited->timetoken));
    EXPECT_FALSE(controller->isEdit.value());
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(newestOwn(peer), nullptr) << "no new message";
}

// Both limits are inclusive. 300 * 1024 * 1024 = 314572800 bytes still pass, one more is refused.
// A video counts as large from 30 * 1024 * 1024 + 1 = 31457281 bytes, and a large one is refused
// when three large uploads are running already; at 31457280 the running uploads don't matter.
TEST_F(SendKindsTest, VideoLimitsHoldToTheByteAndCountTheLargeUploads) {
    withoutHandOver();
    struct Case {
        const char* name;
        qint64 size;
        int largeUploads;
        const char* toast; // null: the video is listed
    };
    const Case cases[] = {
        {"the largest video", 314572800, 0, nullptr},
        {"one byte more", 314572801, 0, "video_max_size"},
        {"just large, two large uploads running", 31457281, 2, nullptr},
        {"just large, three large uploads running", 31457281, 3, "large_file_sending"},
        {"at the threshold, three running", 31457280, 3, nullptr},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        largeUploads = c.largeUploads;
        // A new name for each row keeps the files apart, and the size passed to the send is the
        // real size on disk, so it makes no difference which of the two is checked.
        const QString path = fileInFolder(QStringLiteral("limit%1.mp4").arg(index++), c.size);
        sendVideo(peer, path, c.size);
        // Asked in each row, accepted or refused, so a listed video is taken as seen before the
        // next row expects nullptr.
        const ChatMessagePtr listed = newestOwn(peer);
        if (c.toast) {
            EXPECT_EQ(listed, nullptr);
            EXPECT_EQ(toasts, QStringList{framework::translate(QString::fromLatin1(c.toast))});
        } else {
            ASSERT_NE(listed, nullptr);
            EXPECT_EQ(textAt(*listed->map, "mType"), QStringLiteral("video"));
            EXPECT_TRUE(toasts.isEmpty());
        }
        // The largest of these files have a length of 300 MiB, so they are removed row by row and
        // don't pile up in the folder.
        QFile::remove(path);
    }
}

// The rows switch several modes on at once to fix which one wins: reply, then burn, then mentions,
// then the plain video. Kind and key order are both compared, since each kind has its own set of
// keys.
TEST_F(SendKindsTest, VideoVariantsFollowReplyOverBurnOverMentions) {
    withoutHandOver();
    // The range 0 to 4 covers "@Ann" at the start of "@Ann look", and the id "501" is looked for
    // in the published user list.
    const app::AtMention ann{0, 4, QStringLiteral("501"), QStringLiteral("Ann")};
    struct Case {
        const char* name;
        bool inGroup, reply, burn, mentions;
        const char* kind; // null: refused
        std::vector<std::string> keys;
    };
    // The caption and the text close the list of own keys in each kind, so the rows below spell
    // out what comes before them.
    const std::vector<std::string> tail = {"descriptionText", "text"};
    const auto with = [&](std::vector<std::string> head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // Just the plain video carries width and height. The other three carry replyType instead, the
    // reply adds the token of the message it answers, and the mention kind adds userList. Mentions
    // without a group have no kind at all and are refused, with the input left for the user.
    const Case cases[] = {
        {"reply wins over burn", true, true, true, true, "reply",
         with({"mType", "replyTimeToken", "replyType", "path", "size", "fileName", "timeLength",
               "localImage"})},
        {"burn wins over mentions", true, false, true, true, "burning",
         with({"mType", "replyType", "path", "size", "fileName", "timeLength", "localImage"})},
        {"mentions in a group", true, false, false, true, "@",
         with({"mType", "replyType", "path", "size", "fileName", "timeLength", "localImage", "userList"})},
        {"mentions one-to-one are refused", false, false, false, true, nullptr, {}},
        {"plain", false, false, false, false, "video",
         with({"mType", "path", "size", "fileName", "timeLength", "width", "height", "localImage"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetModes();
        snacks.clear();
        // The conversation is passed to the send, so the group or one-to-one choice is made by
        // this argument alone.
        const MessageBodyPtr where = c.inGroup ? group : peer;
        if (c.reply) {
            replyTo();
        }
        controller->isBurning.setValue(c.burn);
        if (c.mentions) {
            type(QStringLiteral("@Ann look"), {ann});
        }
        // The caption is separate from the text in the box. The box supplies the mentions, the
        // caption ends up in descriptionText.
        sendVideo(where, localFile(QStringLiteral("clip.mp4")), 10, QStringLiteral("the caption"));
        const ChatMessagePtr listed = newestOwn(where);
        if (!c.kind) {
            EXPECT_EQ(listed, nullptr);
            EXPECT_EQ(snacks, QStringList{framework::translate(QStringLiteral("message_send_error"))});
            EXPECT_EQ(controller->iController().contentController.text.value(), QStringLiteral("@Ann look"))
                << "the input is kept";
            continue;
        }
        ASSERT_NE(listed, nullptr);
        const Json& map = *listed->map;
        EXPECT_EQ(map.at("mType"), c.kind);
        EXPECT_EQ(ownKeys(map), c.keys);
        // The text key holds JSON written as a string, so it is parsed before comparing. It names
        // the thumbnail by file name alone, while localPath keeps the full local path.
        EXPECT_EQ(Json::parse(map.at("text").get<std::string>()),
                  (Json{{"videoImageName", "clipimage.png"}}));
        EXPECT_EQ(map.at("descriptionText"), "the caption");
        EXPECT_EQ(map.at("timeLength"), 12);
        EXPECT_EQ(listed->localPath, folder.filePath(QStringLiteral("thumbs/clipimage.png")));
        EXPECT_FALSE(controller->isReply.value()) << "every video send ends reply mode";
        EXPECT_EQ(controller->iController().contentController.text.value(), QString());
        // When mType is taken by reply, burning or "@", replyType is what still says that the
        // content is a video.
        if (map.at("mType") != "video") {
            EXPECT_EQ(map.at("replyType"), "video");
        }
        if (c.mentions && std::string(c.kind) == "@") {
            // userList is a string holding JSON as well, so the id is searched for in its text. It
            // must be quoted there, a string and not a number.
            EXPECT_TRUE(map.at("userList").get<std::string>().find("\"userId\":\"501\"") !=
                        std::string::npos);
            EXPECT_TRUE(listed->pushBody.contains(QStringLiteral("@Ann"))) << listed->pushBody.toStdString();
        }
    }
}

// The values are far over what a local file may have: 9 running uploads where 3 refuse a large
// one, and a size of 999999999999 bytes against 314572800. An address needs no upload, so neither
// limit applies.
TEST_F(SendKindsTest, AForwardedVideoFromItsAddressSkipsTheLimitsAndTheThumbnail) {
    withoutHandOver();
    largeUploads = 9;
    const QString address = QStringLiteral("https://files.example/v/clip.mp4");
    // The call is written out because the sendVideo helper always passes a length of 12, and this
    // test needs the case without one.
    testing_support::await(controller->sendVideoToPubnub(peer, address, QStringLiteral("clip.mp4"),
                                                         999999999999, {}, {}, 30, 40));
    drain();
    const ChatMessagePtr listed = newestOwn(peer);
    ASSERT_NE(listed, nullptr);
    EXPECT_TRUE(toasts.isEmpty());
    const Json& map = *listed->map;
    EXPECT_EQ(map.at("path"), address.toStdString());
    EXPECT_EQ(map.at("size"), 999999999999);
    // The preview keys are present but empty, so a reader finds the same keys as in a message with
    // a preview.
    EXPECT_EQ(map.at("localImage"), "");
    EXPECT_EQ(map.at("url"), "");
    EXPECT_EQ(map.at("text"), "");
    // An unknown length is null and stays in the map, which keeps it apart from a length of 0.
    EXPECT_TRUE(map.at("timeLength").is_null()) << "no duration given";
}

// Replacing a message's content by a video runs upload, cover, then edit, and the message itself
// changes with the edit. If the upload fails nothing is published and the message must stay as it
// was, or this side would show something its peers never received.
TEST_F(SendKindsTest, AVideoReplacementGoesOutOnlyAfterItsUploadSucceeded) {
    struct Case {
        const char* name;
        bool uploadFails;
    };
    const Case cases[] = {{"the upload answers error", true}, {"the upload succeeds", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        cached.clear();
        if (c.uploadFails) {
            server.on(kVideoUpload, ApiAnswer::failure(1001, QStringLiteral("refused")));
        } else {
            server.on(kVideoUpload, ApiAnswer::success(Json{{"fileUrl", "https://files.example/v/new.mp4"},
                                                            {"vmUrl", "https://files.example/v/new.jpg"},
                                                            {"fileSize", 23}}));
        }
        // Both rows publish on the same channel, so the checks count from here and not from zero.
        const std::size_t publishedBefore = realtimeServer->published(kPeerChannel).size();
        const ChatMessagePtr edited = listedMessage(
            peer,
            Json{{"mType", "reply"}, {"replyType", "text"}, {"text", "before"}, {"descriptionText", "old"}});
        seen.insert(edited.get());
        // A copy of the value, not of the pointer: edited->map may be changed in place, and the
        // failing row compares against this state.
        const Json before = *edited->map;
        controller->editingMessage = edited;
        controller->isEdit.setValue(true);
        const QString path = localFile(QStringLiteral("new.mp4"));
        sendVideo(peer, path, 10, QStringLiteral("new caption"));
        // Edit mode ends in both rows, whether the upload succeeds or not.
        EXPECT_FALSE(controller->isEdit.value());
        EXPECT_EQ(newestOwn(peer), nullptr) << "a replacement lists no new message";

        if (c.uploadFails) {
            // The failure comes back after the send call has returned, so the toast is waited for;
            // the drain after it gives a wrongly sent edit time to appear before the count is
            // compared.
            ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
            drain();
            EXPECT_EQ(toasts, QStringList{framework::translate(QStringLiteral("send_fail_net_error"))});
            EXPECT_EQ(*edited->map, before) << "the message stays as its peers have it";
            EXPECT_EQ(realtimeServer->published(kPeerChannel).size(), publishedBefore) << "nothing published";
            EXPECT_EQ(controller->editingMessage, nullptr);
            EXPECT_TRUE(cached.isEmpty());
            continue;
        }
        const std::vector<Json> sent = published(kPeerChannel, publishedBefore + 1);
        drain();
        ASSERT_EQ(sent.size(), publishedBefore + 1);
        const Json& edit = sent.back();
        std::vector<std::string> keys = keysOf(edit);
        // The first eight keys are the edit's own and their order is fixed; keys after them are
        // not looked at.
        keys.resize(std::min<std::size_t>(keys.size(), 8));
        EXPECT_EQ(keys, (std::vector<std::string>{"mType", "timeToken", "replyType", "descriptionText",
                                                  "path", "size", "url", "text"}));
        EXPECT_EQ(edit.at("timeToken"), std::to_string(edited->timetoken));
        EXPECT_EQ(edit.at("replyType"), "video");
        EXPECT_EQ(edit.at("descriptionText"), "new caption");
        // The edit's url is the cover image the upload answered as vmUrl, not the address of the
        // video in fileUrl.
        EXPECT_EQ(edit.at("url"), "https://files.example/v/new.jpg");
        const Json video = Json::parse(edit.at("text").get<std::string>());
        EXPECT_EQ(keysOf(video), (std::vector<std::string>{"smallUrl", "originUrl", "fileSize", "phonePath",
                                                           "originFileName", "isOrigin", "fileUrlSize",
                                                           "smallBigUrlSize", "vmUrlSize", "localSize"}));
        // Width 40 and height 30 come from the arguments 30, 40 of the helper, so this line would
        // catch the two being swapped on the way.
        EXPECT_EQ(video.at("localSize"), (Json{{"width", 40}, {"height", 30}}));
        EXPECT_EQ(video.at("phonePath"), path.toStdString());
        EXPECT_EQ(cached, QStringList{QStringLiteral("https://files.example/v/new.jpg")});
        // The count noted during caching still equals the one from before the send. Had the edit
        // gone out first, it would be one higher.
        EXPECT_EQ(publishedWhenCached, publishedBefore) << "the cover is fetched before the edit goes out";
        // A reply stays a reply: the replacement changes replyType from "text" to "video" and
        // leaves mType alone.
        EXPECT_EQ(textAt(*edited->map, "mType"), QStringLiteral("reply"));
        EXPECT_EQ(textAt(*edited->map, "replyType"), QStringLiteral("video"));
        EXPECT_EQ((*edited->map)["isEdit"], 1);
        EXPECT_EQ(edited->localPath, path);
        EXPECT_EQ(controller->editingMessage, nullptr);
    }
}

// The text is compared as an exact string, since key order and the difference between 77 and "77"
// are part of what is published. Parsing it would hide the order or a changed notation.
TEST_F(SendKindsTest, TopUpRequestAndConfirmationCarryTheirKeysInOrder) {
    struct Case {
        app::TransactionType type;
        int isIncrease;
        std::optional<qint64> clubId;
        const char* text; // exactly as published
    };
    // The first row is a top-up with isIncrease 1 and a club, the second a withdrawal with
    // isIncrease 2 and no club. A missing club is written as null and the key stays in place.
    const Case cases[] = {
        {app::TransactionType::topup, 1, 77,
         R"({"gold_type":1,"clubId":77,"members":[{"avatar":"https://cdn.example/a.png","nick_name":"Ann",)"
         R"("user_id":"9001","handle_status":0,"trade_status":1},{"avatar":"","nick_name":"","user_id":"0",)"
         R"("handle_status":0,"trade_status":1}]})"},
        {app::TransactionType::withdraw, 2, std::nullopt,
         R"({"gold_type":1,"clubId":null,"members":[{"avatar":"https://cdn.example/a.png","nick_name":"Ann",)"
         R"("user_id":"9001","handle_status":0,"trade_status":1},{"avatar":"","nick_name":"","user_id":"0",)"
         R"("handle_status":0,"trade_status":1}]})"},
    };
    std::size_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.isIncrease);
        app::ClubMemberModel first;
        first.thUserAvatar = QStringLiteral("https://cdn.example/a.png");
        first.thUserName = QStringLiteral("Ann");
        // The id is a number in the model but leaves as text, "9001".
        first.thUserRandomId = 9001;
        // A member with nothing set must still give a full entry with all five keys: empty strings
        // for avatar and name, and "0" for the id.
        const app::ClubMemberModel second; // nothing known of him
        // The amount is counted in hundredths, so 1250 stands for 12.50 and no fraction has to
        // pass through a floating-point number.
        controller->sendTopUpWithdrawMessage(app::Money::fromHundredths(1250), c.clubId, {first, second}, peer,
                                             QStringLiteral("tx-1"), c.type);
        const std::vector<Json> sent = published(kPeerChannel, ++count);
        ASSERT_EQ(sent.size(), count);
        const Json& request = sent.back();
        // The spelling of these keys is what goes over the channel, so a change on the sending
        // side alone would break the readers. Note that transactionID and isIncrease are written
        // differently in the transfer message tested further down.
        EXPECT_EQ(ownKeys(request),
                  (std::vector<std::string>{"mType", "text", "amountTrensfered", "transactionID",
                                            "isIncrease", "trade_status"}));
        EXPECT_EQ(request.at("mType"), "topUpWithdraw");
        EXPECT_EQ(request.at("amountTrensfered"), 1250) << "hundredths, an integer";
        EXPECT_EQ(request.at("isIncrease"), c.isIncrease);
        EXPECT_EQ(request.at("trade_status"), 1);
        EXPECT_EQ(request.at("text"), c.text) << "the club's public id an integer";
        const Json text = Json::parse(request.at("text").get<std::string>());
        EXPECT_EQ(keysOf(text), (std::vector<std::string>{"gold_type", "clubId", "members"}));
        ASSERT_EQ(text.at("members").size(), 2u);
        for (const Json& m : text.at("members")) {
            EXPECT_EQ(keysOf(m), (std::vector<std::string>{"avatar", "nick_name", "user_id", "handle_status",
                                                           "trade_status"}));
            EXPECT_EQ(m.at("handle_status"), 0);
            EXPECT_EQ(m.at("trade_status"), 1);
        }
        EXPECT_EQ(text.at("members")[0].at("user_id"), "9001");
        EXPECT_EQ(text.at("members")[1].at("user_id"), "0");
        EXPECT_EQ(text.at("members")[1].at("nick_name"), "");
    }
    (void)newestOwn(peer);
    (void)newestOwn(peer);

    app::ClubMemberMessageModel confirmed{QStringLiteral("https://cdn.example/a.png"), QStringLiteral("Ann"),
                                          QStringLiteral("9001"), 1};
    // The request's token is passed as text, and the conversation isn't an argument: the
    // confirmation must go to the conversation that is open, here the peer's channel.
    testing_support::await(
        controller->sendConfirmTopUpWithdrawMessage({confirmed}, QStringLiteral("17000000000000999"), 9001));
    const std::vector<Json> sent = published(kPeerChannel, ++count);
    ASSERT_EQ(sent.size(), count);
    const Json& confirmation = sent.back();
    std::vector<std::string> keys = keysOf(confirmation);
    // The list is cut at five keys, so later ones are not compared by order; that "nickName" isn't
    // among them is checked on its own.
    keys.resize(std::min<std::size_t>(keys.size(), 5));
    EXPECT_EQ(keys, (std::vector<std::string>{"mType", "text", "fUserId", "timeToken", "trade_status"}));
    EXPECT_FALSE(confirmation.contains("nickName")) << "no common sender keys";
    EXPECT_EQ(confirmation.at("timeToken"), "17000000000000999") << "the request's token as text, whole";
    EXPECT_EQ(confirmation.at("fUserId"), 9001);
    const Json text = Json::parse(confirmation.at("text").get<std::string>());
    EXPECT_EQ(keysOf(text), (std::vector<std::string>{"gold_type", "members", "trade_status"}));
    // The request had handle_status 0 and trade_status 1 for this member; in the confirmation they
    // are 1 and 2.
    EXPECT_EQ(text.at("members")[0].at("handle_status"), 1);
    EXPECT_EQ(text.at("members")[0].at("trade_status"), 2);
    EXPECT_EQ(confirmation.at("text"),
              R"({"gold_type":1,"members":[{"avatar":"https://cdn.example/a.png","nick_name":"Ann",)"
              R"("user_id":"9001","handle_status":1,"trade_status":2}],"trade_status":2})");
    drain();
    EXPECT_EQ(newestOwn(peer), nullptr) << "a confirmation is not listed";
}

// The way from the member picker to the card: the club's list is read from JSON, sent as a
// request, and the published text is read back by the functions that the card uses.
TEST_F(SendKindsTest, TopUpRequestForTwoPickedMembersOfAClub) {
    // Bo comes without an avatar key, so a missing value must become an empty string in the
    // request and not drop the key.
    const app::ClubMemberListModel picked = app::ClubMemberListModel::fromJson(Json::parse(R"({
        "th_club_random_id": 77,
        "list": [{"th_user_random_id": 11, "th_user_name": "Ann", "th_user_avatar": "https://cdn.example/a.png"},
                 {"th_user_random_id": 12, "th_user_name": "Bo"}]})"));
    // Parsing gives an optional, so a text that isn't an amount can be refused. "10.50" becomes
    // 1050 hundredths.
    const std::optional<app::Money> amount = app::Money::parse(u"10.50");
    ASSERT_TRUE(amount.has_value());
    controller->sendTopUpWithdrawMessage(*amount, picked.clubRandomId,
                                         QList<app::ClubMemberModel>(picked.list.begin(), picked.list.end()),
                                         peer, QStringLiteral("5001"), app::TransactionType::topup);
    const std::vector<Json> sent = published(kPeerChannel, 1);
    ASSERT_EQ(sent.size(), 1u);
    const Json& request = sent.back();
    EXPECT_EQ(request.at("amountTrensfered"), 1050);
    EXPECT_EQ(request.at("isIncrease"), 1);
    EXPECT_EQ(request.at("text"),
              R"({"gold_type":1,"clubId":77,"members":[)"
              R"({"avatar":"https://cdn.example/a.png","nick_name":"Ann","user_id":"11","handle_status":0,"trade_status":1},)"
              R"({"avatar":"","nick_name":"Bo","user_id":"12","handle_status":0,"trade_status":1}]})");
    const Json text = Json::parse(request.at("text").get<std::string>());
    EXPECT_EQ(app::topUpWithdrawClubId(text), 77);
    // The strict and the lenient reader must agree on a well-formed list. A difference would mean
    // that two places show different members for the same request.
    const QList<app::ClubMemberMessageModel> members = app::clubMemberFromJsonStrict(text.at("members"));
    ASSERT_EQ(members.size(), 2);
    EXPECT_EQ(members[1].userId, QStringLiteral("12"));
    EXPECT_EQ(members, app::clubMemberFromJson(text.at("members"))) << "the card reads the same members";
    (void)newestOwn(peer);
}

// A transfer of 0 and a notice with an empty text are both refused with the toast "input", and
// nothing is listed. The valid pair after them shows that the same calls do send once there is an
// amount and a text.
TEST_F(SendKindsTest, TransfersAndWalletNoticesRefuseNothingToSay) {
    controller->iController().contentController.text.setValue(QStringLiteral("typed"));
    testing_support::await(
        controller->sendGoldMessageToPubnub(peer, app::Money::fromHundredths(0), QStringLiteral("tx-0"), 1));
    testing_support::await(controller->sendInnerMessageToPubnub(peer, QString(), QStringLiteral("tx-0"),
                                                                app::Money::fromHundredths(5)));
    drain();
    EXPECT_EQ(toasts, (QStringList{framework::translate(QStringLiteral("input")),
                                   framework::translate(QStringLiteral("input"))}));
    EXPECT_EQ(newestOwn(peer), nullptr);

    testing_support::await(controller->sendGoldMessageToPubnub(peer, app::Money::fromHundredths(1250),
                                                               QStringLiteral("tx-2"), 1));
    testing_support::await(controller->sendInnerMessageToPubnub(
        peer, QStringLiteral("collectGold"), QStringLiteral("tx-3"), app::Money::fromHundredths(5)));
    // The two sends were awaited one after the other, so their places are known: the transfer
    // first, the notice second.
    const std::vector<Json> sent = published(kPeerChannel, 2);
    ASSERT_EQ(sent.size(), 2u);
    // Compared with the top-up request the names use underscores: transaction_id and is_increase.
    // The notice has trade_amount for its amount, so one kind's key names can't be used for
    // another.
    EXPECT_EQ(ownKeys(sent[0]), (std::vector<std::string>{"mType", "amount_trensfered", "transaction_id",
                                                          "is_increase", "trade_status"}));
    EXPECT_EQ(sent[0].at("amount_trensfered"), 1250);
    EXPECT_EQ(ownKeys(sent[1]),
              (std::vector<std::string>{"mType", "text", "transaction_id", "trade_amount"}));
    EXPECT_EQ(sent[1].at("trade_amount"), 5);
    // "typed" was in the box at the start; after the sends it must be gone.
    EXPECT_EQ(controller->iController().contentController.text.value(), QString());
}

TEST_F(SendKindsTest, EveryQueuedForwardGoesOutAndForwardModeEnds) {
    // Both messages get the same timetoken on purpose of brevity, so the checks tell them apart by
    // their texts.
    const auto queued = [](const char* text) {
        return std::make_shared<ChatMessage>(17000000000000001,
                                             std::make_shared<Json>(Json{{"mType", "text"}, {"text", text}}),
                                             QString(), QString(), 0);
    };
    // Forward mode is the flag together with the queue. Both are set before the send and both must
    // be cleared after it.
    controller->isTransmit.setValue(true);
    controller->transmitMessages.setValue({queued("first"), queued("second")});
    controller->transmitViewSendMethod();
    // Each is listed as it is handed over; the publishes run side by side.
    EXPECT_EQ(ownListed(peer).size(), 2u);
    // The publishes run side by side, so their order isn't fixed and a sorted container is
    // compared. A multiset keeps duplicates, so one message sent twice in place of the other would
    // fail.
    std::multiset<std::string> texts;
    for (const Json& map : published(kPeerChannel, 2)) {
        texts.insert(map.at("text").get<std::string>());
    }
    EXPECT_EQ(texts, (std::multiset<std::string>{"first", "second"}));
    EXPECT_FALSE(controller->isTransmit.value());
    EXPECT_TRUE(controller->transmitMessages.isEmpty());
}

} // namespace
