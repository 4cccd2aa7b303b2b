// The reply body with quoted messages stored in the conversation's table: the quote names, texts and
// thumbnails, the width rules, the content by kind, and the taps.
#include "newer_rows_fixture.h"

#include "app/conversation/chat_show_events.h"
#include "app/core/translation_service.h"
#include "app/message_views/newer_reply_bodies.h"
#include "app/messaging/message_model_ext.h"
#include "app/ui_kit/ui_constants.h"

#include <QFontMetricsF>

namespace {

using namespace newer_rows_test;
using Body = newer::ChatBodyItem::Body;
using Thumb = app::QuoteThumb::Kind;
namespace Reply = newer::ChatReplyBody;

QString bracketed(const char* key) {
    return QStringLiteral("[") + app::text(key) + QStringLiteral("]");
}

ChatMessagePtr replyRowMessage(Json map, bool own = false) {
    app::ChatMessage::Options options;
    options.position = own;
    return std::make_shared<ChatMessage>(16'000'000'000'000'000LL, std::make_shared<Json>(std::move(map)),
                                         QString(), QStringLiteral("Sender"),
                                         static_cast<int>(SendType::sendSuccess), options);
}

class NewerReplyTest : public NewerRowsTest {
protected:
    void SetUp() override {
        NewerRowsTest::SetUp();
        app::ReplyQuotes::instance().clear();
    }
    void TearDown() override {
        app::ReplyQuotes::instance().clear();
        NewerRowsTest::TearDown();
    }
    // A message stored in the open conversation's table (and listed).
    ChatMessagePtr stored(Json map, bool own = false) {
        const ChatMessagePtr made = add(std::move(map), own);
        testing_support::await(app::MessageModelExt::insertMessageDataBase(chat->messageBody, made));
        settle();
        return made;
    }
    ChatMessagePtr replyTo(const ChatMessagePtr& quoted, Json map, bool own = false) {
        map["mType"] = "reply";
        map["replyTimeToken"] = std::to_string(quoted ? quoted->timetoken : 123);
        return add(std::move(map), own);
    }
    // Shows the rows and lets the quotes be read.
    void showRead() {
        show();
        settle();
        QCoreApplication::processEvents();
        view->relayout();
    }
};

TEST(NewerReplyQuote, TextsAndThumbnailsByTheQuotedKind) {
    struct Case {
        const char* name;
        Json map;
        QString text;
        Thumb thumb;
        QString address;
    };
    const Case cases[] = {
        {"text", {{"mType", "text"}, {"text", "hello"}}, QStringLiteral("hello"), Thumb::none, {}},
        {"link",
         {{"mType", "link"}, {"text", "https://x.example"}},
         QStringLiteral("https://x.example"),
         Thumb::none,
         {}},
        {"image",
         {{"mType", "image"}, {"path", "https://h/p.png"}},
         bracketed("picture"),
         Thumb::image,
         QStringLiteral("https://h/p.png")},
        {"file", {{"mType", "file"}, {"fileName", "a.pdf"}}, QStringLiteral("a.pdf"), Thumb::file, {}},
        {"file without name", {{"mType", "file"}}, bracketed("file"), Thumb::file, {}},
        {"voice", {{"mType", "voice"}}, bracketed("voice"), Thumb::voice, {}},
        {"video",
         {{"mType", "video"}, {"url", "https://h/t.jpg"}, {"path", "/tmp/v.mp4"}},
         bracketed("video"),
         Thumb::video,
         QStringLiteral("https://h/t.jpg")},
        {"card",
         {{"mType", "card"}, {"fName", "Bo"}, {"cardAvatar", "https://h/a.png"}},
         QStringLiteral("Bo"),
         Thumb::card,
         QStringLiteral("https://h/a.png")},
        {"mention without text",
         {{"mType", "@"}, {"userList", "x"}},
         app::text("text_message"),
         Thumb::none,
         {}},
        {"mention without list",
         {{"mType", "@"}, {"text", "hi"}, {"userList", ""}},
         app::text("update_version_tip"),
         Thumb::none,
         {}},
        {"reply of a card",
         {{"mType", "reply"}, {"replyType", "card"}, {"fName", "Bo"}},
         QStringLiteral("卡片人名称Bo"),
         Thumb::none,
         {}},
        {"reply of a file", {{"mType", "reply"}, {"replyType", "file"}}, bracketed("file"), Thumb::none, {}},
        {"reply of text",
         {{"mType", "reply"}, {"replyType", "text"}, {"text", "yes"}},
         QStringLiteral("yes"),
         Thumb::none,
         {}},
        {"reply of a mention without list",
         {{"mType", "reply"}, {"replyType", "@"}},
         app::text("update_version_tip"),
         Thumb::none,
         {}},
        {"reply of something else",
         {{"mType", "reply"}, {"replyType", "transfer"}},
         app::text("unknown_msg"),
         Thumb::none,
         {}},
        {"top-up",
         {{"mType", "topUpWithdraw"}},
         QStringLiteral("[") + app::text("top_up_withdraw") + app::text("message") + QStringLiteral("]"),
         Thumb::none,
         {}},
        {"unknown", {{"mType", "transfer"}}, app::text("unknown_msg"), Thumb::none, {}},
    };
    for (const Case& c : cases) {
        const ChatMessagePtr quoted = replyRowMessage(c.map);
        EXPECT_EQ(Reply::quoteText(*quoted), c.text) << c.name;
        const app::QuoteThumb thumb = Reply::thumbnail(*quoted);
        EXPECT_EQ(thumb.kind, c.thumb) << c.name;
        EXPECT_EQ(thumb.address, c.address) << c.name;
    }
}

TEST_F(NewerReplyTest, QuoteNamesAndMentionsUseTheFriendsRemarksEvenEmptyOnes) {
    addFriend(friendOf(5, QStringLiteral("u-ann"), QStringLiteral("Annabel"), QStringLiteral("Ann")));
    app::FriendList blank = friendOf(6, QStringLiteral("u-bob"), QStringLiteral("Bob"));
    blank.friendRemark = QString();
    addFriend(blank);
    EXPECT_EQ(Reply::quoteName(*replyRowMessage({{"uuid", "u-ann"}})), QStringLiteral("Ann"));
    EXPECT_EQ(Reply::quoteName(*replyRowMessage({{"uuid", "u-bob"}})), QString())
        << "a remark that is there, though empty";
    EXPECT_EQ(Reply::quoteName(*replyRowMessage({{"uuid", "stranger"}})), QStringLiteral("Sender"));
    const ChatMessagePtr mention = replyRowMessage(
        {{"mType", "@"}, {"text", "hi ~`see you"}, {"userList", R"({"index":"1","userId":"5","name":"A"})"}});
    EXPECT_EQ(Reply::quoteText(*mention), QStringLiteral("hi @Ann see you"));
    const QString edges = Reply::mentionText(
        QStringLiteral("mid"),
        QStringLiteral(R"({"index":"0","userId":"9","name":"Zed"}~{"index":"1","userId":"5","name":"A"})"));
    EXPECT_EQ(edges, QStringLiteral("@Zed mid@Ann "));
}

TEST_F(NewerReplyTest, FoundAndMissingQuotesSetTheWidthAndTheBar) {
    view->resize(1000, 800);
    const ChatMessagePtr question = stored(Json{{"mType", "text"}, {"text", "the question"}});
    const ChatMessagePtr found = replyTo(question, Json{{"replyType", "text"}, {"text", "ok"}});
    const ChatMessagePtr missing = replyTo(nullptr, Json{{"replyType", "text"}, {"text", "ok"}});
    const ChatMessagePtr missingOwn = replyTo(nullptr, Json{{"replyType", "text"}, {"text", "ok"}}, true);
    // A text of emoji alone is measured at the larger size.
    const ChatMessagePtr emoji = replyTo(nullptr, Json{{"replyType", "text"}, {"text", "★★"}});
    const ChatMessagePtr badToken =
        add(Json{{"mType", "reply"}, {"replyType", "text"}, {"text", "ok"}, {"replyTimeToken", "12x"}});
    showRead();
    QFont font(QStringLiteral("PingFang SC"));
    font.setPixelSize(static_cast<int>(app::SizeExtension::sp(16)));
    const double measured =
        std::ceil(QFontMetricsF(font)
                      .boundingRect(QRectF(0, 0, 400, 1e6), Qt::TextWordWrap, QStringLiteral("ok"))
                      .width());

    const auto shown = layoutOf(found);
    ASSERT_TRUE(shown && shown->reply);
    EXPECT_NEAR(shown->bubble.width(), 400, 1);
    EXPECT_EQ(shown->reply->preview, QStringLiteral("the question"));
    EXPECT_EQ(shown->reply->heading, app::text("quote") + QStringLiteral("："));
    EXPECT_EQ(shown->areaAt(shown->reply->quoteBox.center()), newer::RowArea::replyQuote);
    EXPECT_FALSE(layoutOf(missing)->reply);
    EXPECT_NEAR(layoutOf(missing)->bubble.width(), measured + 60, 1);
    EXPECT_NEAR(layoutOf(missingOwn)->bubble.width(), measured + 74, 1);
    EXPECT_FALSE(layoutOf(badToken)->reply);
    QFont large(QStringLiteral("PingFang SC"));
    large.setPixelSize(static_cast<int>(app::SizeExtension::sp(25)));
    const double emojiWidth =
        std::ceil(QFontMetricsF(large)
                      .boundingRect(QRectF(0, 0, 400, 1e6), Qt::TextWordWrap, QStringLiteral("★★"))
                      .width());
    EXPECT_NEAR(layoutOf(emoji)->bubble.width(), emojiWidth + 60, 1);
    // The quote was read once for each row.
    const int reads = app::ReplyQuotes::instance().readsStarted();
    view->relayout();
    view->viewport()->repaint();
    EXPECT_EQ(app::ReplyQuotes::instance().readsStarted(), reads);
    // A tap on the bar of a reply whose token is not decimal does nothing.
    const int highlighted = question->isHighlight.value() ? 1 : 0;
    click(badToken, layoutOf(badToken)->bubble.center());
    EXPECT_EQ(question->isHighlight.value() ? 1 : 0, highlighted);
}

TEST_F(NewerReplyTest, TheContentIsDrawnByTheBodyOfTheRepliesOwnKindAndNestsOneLevel) {
    const ChatMessagePtr question = stored(Json{{"mType", "voice"}, {"timeLength", 3}}, true);
    const ChatMessagePtr picture =
        replyTo(question, Json{{"replyType", "image"}, {"path", "https://h.example/p.png"}});
    const ChatMessagePtr card = replyTo(question, Json{{"replyType", "card"}, {"fName", "Bo"}, {"id", "1"}});
    const ChatMessagePtr file =
        replyTo(nullptr, Json{{"replyType", "file"}, {"fileName", "r.pdf"}, {"size", 10}});
    const ChatMessagePtr nested = stored(Json{{"mType", "reply"},
                                              {"replyType", "text"},
                                              {"text", "first answer"},
                                              {"replyTimeToken", std::to_string(question->timetoken)}});
    const ChatMessagePtr replyOfReply =
        replyTo(nested, Json{{"replyType", "reply"}, {"text", "second answer"}});
    showRead();
    const auto pictureRow = layoutOf(picture);
    ASSERT_TRUE(pictureRow->reply && pictureRow->media);
    EXPECT_EQ(pictureRow->media->kind, newer::MediaBodyLayout::Kind::image);
    EXPECT_GE(pictureRow->media->box.top(), pictureRow->reply->quoteBox.bottom());
    // A quoted voice note of the user's own: the voice thumbnail.
    EXPECT_EQ(pictureRow->reply->thumb.kind, Thumb::voice);
    EXPECT_EQ(pictureRow->reply->preview, bracketed("voice"));
    ASSERT_TRUE(layoutOf(card)->card);
    EXPECT_EQ(layoutOf(card)->areaAt(layoutOf(card)->card->box.center()), newer::RowArea::card);
    ASSERT_TRUE(layoutOf(file)->media);
    EXPECT_EQ(layoutOf(file)->media->kind, newer::MediaBodyLayout::Kind::file);
    // A reply of a reply shows the quoted reply's text in its bar and its own text below: one level.
    const auto twice = layoutOf(replyOfReply);
    ASSERT_TRUE(twice->reply);
    EXPECT_EQ(twice->reply->preview, QStringLiteral("first answer"));
    EXPECT_EQ(twice->text->text, QStringLiteral("second answer"));
    EXPECT_FALSE(twice->media);
}

TEST_F(NewerReplyTest, AClosedTableGivesNoQuoteBarAndARightClickOpensOneMenu) {
    int menus = 0;
    app::IMEventSubscription subscription = app::IMEventBus::instance().on<app::ShowChatMenuDialogEvent>(
        [&](const app::ShowChatMenuDialogEvent&) { ++menus; });
    const ChatMessagePtr question = stored(Json{{"mType", "text"}, {"text", "q"}});
    // The quote is read from the table of the conversation open in the controller: the group's has no
    // such row (its table does not even exist yet).
    openGroup();
    const ChatMessagePtr elsewhere = add(Json{{"mType", "reply"},
                                              {"replyType", "text"},
                                              {"text", "a"},
                                              {"replyTimeToken", std::to_string(question->timetoken)}},
                                         false, SendType::sendSuccess, group);
    show(group);
    settle();
    QCoreApplication::processEvents();
    view->relayout();
    EXPECT_FALSE(layoutOf(elsewhere)->reply);
    click(elsewhere, layoutOf(elsewhere)->bubble.center(), Qt::RightButton);
    EXPECT_TRUE(waitUntil([&] { return menus == 1; }));
    testing_support::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(menus, 1);
}

} // namespace
