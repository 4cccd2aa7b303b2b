// Rows and text bodies: which body each kind gets, the forward line, the selection box, the send marks,
// mentions, link detection and the refusal of links that are no web addresses.
#include "app/chat_screen/chat_row_delegate.h"
#include "app/chat_screen/chat_row_layout.h"
#include "app/conversation/chat_text_links.h"
#include "app/core/translation_service.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/local_files.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/time_labels.h"
#include "framework/translations.h"
#include "tests/chat_page/chat_rows.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace chat_page_test;
using app::BodyKind;
using app::RowKind;

// The contacts the rows look names up in.
struct Friends final : app::ContactStoreLink {
    // Searched in order by the three lookups below, so the first match wins when two friends share
    // a value. The tests fill it before the store is installed.
    std::vector<app::FriendList> friends;
    std::optional<app::FriendList> getfriendByUuid(const QString& uuid) const override {
        for (const app::FriendList& f : friends) {
            if (f.userUUid == uuid) {
                return f;
            }
        }
        return std::nullopt;
    }
    std::optional<app::FriendList> friendByUserId(qint64 userId) const override {
        for (const app::FriendList& f : friends) {
            if (f.userId == userId) {
                return f;
            }
        }
        return std::nullopt;
    }
    std::optional<app::FriendList> friendByNickName(const QString& nickName) const override {
        for (const app::FriendList& f : friends) {
            if (f.nickName == nickName) {
                return f;
            }
        }
        return std::nullopt;
    }
    // No group is known to this store, so the group cases below rest on what the row context says
    // and not on a stored group.
    std::optional<app::GroupModel> groupByChannel(const QString&) const override { return std::nullopt; }
    void updateModelLastTime(const app::MessageBodyPtr&) override {}
};

// An empty remark stands for a friend without one. The rows then fall back to the nickname, which
// is why the two strings are passed apart.
app::FriendList friendOf(qint64 userId, const QString& uuid, const QString& nick, const QString& remark) {
    app::FriendList f;
    f.userId = userId;
    f.userUUid = uuid;
    f.nickName = nick;
    f.friendRemark = remark;
    return f;
}

// Sets up the process-wide state the layouts read: translation tables, locale, contacts and the
// user's own uuid. GoogleTest builds a new fixture for each test, so what one test changes in the
// context or the friends does not reach the next.
class RowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tables go in before the locale is chosen. Fixing the locale keeps the expected
        // strings, among them the day label "5/3/2024", independent of the machine's own language.
        app::TranslationService::installBuiltInTables();
        framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
        // One friend with a remark and one without, so both name choices are covered. Notices look
        // them up by nickname, forward lines by uuid and mentions by user id; the values here have
        // to match those in the tables further down.
        friends.friends = {
            friendOf(7, QStringLiteral("remarked-uuid"), QStringLiteral("Bob"), QStringLiteral("Bobby")),
            friendOf(8, QStringLiteral("plain-uuid"), QStringLiteral("Cleo"), QString())};
        app::MessagingParts parts;
        // The parts hold a plain pointer to a fixture member. TearDown swaps in empty parts while
        // that member still exists, so no dangling pointer stays behind in the global.
        parts.contacts = &friends;
        parts.ownUuid = [] { return QStringLiteral("own-uuid"); };
        app::installMessagingParts(std::move(parts));
        // The same uuid as the parts answer above. A layout can learn who "own" is by either way,
        // and the two must agree.
        context.ownUuid = QStringLiteral("own-uuid");
    }
    void TearDown() override { app::installMessagingParts({}); }

    // Calls the layout function directly and returns the result by value, with the context as it
    // is at that moment. A test can therefore change the context between two calls. The default
    // width of 600 is also the base of the right edge expected for own bubbles.
    app::RowLayout layout(const app::ChatMessagePtr& message, int width = 600) {
        return app::layoutRow(*message, width, context);
    }

    Friends friends;
    app::RowContext context;
};

// The body and bubble columns are compared for message rows only. For standalone and hidden rows
// just the row kind counts, plus the zero height of a hidden one, so the other values in those
// lines prove nothing.
TEST_F(RowsTest, EachKindGetsItsRowAndBody) {
    struct Case {
        Json map;
        RowKind row;
        BodyKind body;
        bool bubble;
    };
    // For an "@" message the inner kind decides: "image" gives an image body, while "card" falls
    // back to the mention body. A kind that is not known and a map with no kind at all both end in
    // the unknown body, still as a message row.
    const Case cases[] = {
        {{{"mType", "text"}, {"text", "hi"}}, RowKind::message, BodyKind::text, true},
        {{{"mType", "@"}, {"text", "hi"}, {"userList", ""}}, RowKind::message, BodyKind::mention, true},
        {{{"mType", "@"}, {"replyType", "image"}, {"text", "{}"}}, RowKind::message, BodyKind::image, true},
        {{{"mType", "@"}, {"replyType", "card"}, {"text", "x"}}, RowKind::message, BodyKind::mention, true},
        {{{"mType", "link"}, {"text", "example.com"}}, RowKind::message, BodyKind::link, true},
        {{{"mType", "image"}, {"text", "{}"}}, RowKind::message, BodyKind::image, true},
        {{{"mType", "voice"}, {"text", "{}"}}, RowKind::message, BodyKind::voice, true},
        {{{"mType", "transfer"}, {"text", "{}"}}, RowKind::message, BodyKind::money, false},
        {{{"mType", "financeOrder"}, {"text", "{}"}}, RowKind::standalone, BodyKind::framed, false},
        {{{"mType", "notification"}, {"text", "{}"}}, RowKind::standalone, BodyKind::unknown, false},
        {{{"mType", "whatnot"}, {"text", "x"}}, RowKind::message, BodyKind::unknown, true},
        {{{"text", "no kind"}}, RowKind::message, BodyKind::unknown, true},
        {{{"mType", "delete"}, {"text", "x"}}, RowKind::hidden, BodyKind::text, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map.dump());
        const app::RowLayout row = layout(makeMessage(baseToken(), c.map));
        EXPECT_EQ(row.kind, c.row);
        if (c.row == RowKind::message) {
            EXPECT_EQ(row.body, c.body);
            EXPECT_EQ(row.bubbleFilled, c.bubble);
            // The bare money cards stand without one.
            EXPECT_EQ(row.timeText.isEmpty(), c.body == BodyKind::money) << "every message has its status line";
        }
        // A deleted message stays an entry, so it must take no space in the list.
        if (c.row == RowKind::hidden) {
            EXPECT_EQ(row.height, 0);
        }
    }
}

// A link body stays readable on both bubbles: its colour keeps a contrast of at least 3:1 to the fill.
TEST_F(RowsTest, ALinkBodyIsReadableOnItsBubble) {
    // Relative luminance from 0 for black to 1 for white. Each channel is made linear first,
    // because the stored values follow a curve and cannot be weighted as they are.
    const auto luminance = [](QColor color) {
        const auto channel = [](double c) {
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
               0.0722 * channel(color.blueF());
    };
    // The lighter colour goes on top of the fraction, so the order of the arguments does not
    // matter. Equal colours give 1; white on black gives (1 + 0.05) / (0 + 0.05) = 21. The added
    // 0.05 also keeps black from dividing by zero.
    const auto contrast = [&](QColor a, QColor b) {
        const double la = luminance(a);
        const double lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "own" : "others'");
        const app::RowLayout row = layout(makeMessage(
            baseToken(),
            Json{{"mType", "link"}, {"text", "example.com"}, {"uuid", own ? "own-uuid" : "peer-uuid"}}, own));
        ASSERT_EQ(row.body, BodyKind::link);
        // The lines below dereference the text, so a layout without one has to end the test here.
        ASSERT_TRUE(row.text);
        // The fills are named here and not read from the layout. If the bubble colour of others
        // changes from white, this line has to change with it, or the contrast is measured against
        // the wrong ground.
        const QColor fill = own ? QColor(app::row_style::kOwnFill) : QColor(Qt::white);
        EXPECT_GE(contrast(row.text->color, fill), 3.0);
        EXPECT_GE(contrast(row.text->linkColor, fill), 3.0);
        if (!own) {
            EXPECT_EQ(row.text->linkColor, QColor(0xFF0D39FF)) << "others' links keep their blue";
        }
    }
}

TEST_F(RowsTest, AnUnknownKindNamesItselfWithItsStatusLine) {
    const app::RowLayout row = layout(makeMessage(baseToken(), Json{{"mType", "hologram"}, {"text", "x"}}));
    ASSERT_TRUE(row.text);
    EXPECT_EQ(row.text->text,
              framework::translate(QStringLiteral("unknown_msg")) + QStringLiteral(" hologram"))
        << "words apart, as one phrase";
    EXPECT_EQ(row.timeText, app::getMessageTimeHM(baseToken()));
    // True only if the whole time rectangle lies inside, so the bubble has to grow for the status
    // line and not just for the text.
    EXPECT_TRUE(row.bubble.contains(row.timeRect));
}

// The option flag decides the row, not the map: the entries carry the kind "text" and still become
// separators, lines or notices. Among the notices, the "type" key then picks the wording.
TEST_F(RowsTest, TheEntriesThatAreNoMessages) {
    struct Case {
        app::ChatMessage::Options options;
        Json map;
        RowKind row;
        QString text;
    };
    app::ChatMessage::Options day;
    day.isTimeMessage = true;
    app::ChatMessage::Options unread;
    unread.isUnReadLine = true;
    app::ChatMessage::Options cancel;
    cancel.isCancelAccountMessage = true;
    app::ChatMessage::Options notice;
    notice.isNotifyMessage = true;
    const Case cases[] = {
        {day, Json{{"mType", "text"}}, RowKind::daySeparator, QStringLiteral("5/3/2024")},
        {unread, Json{{"mType", "text"}}, RowKind::unreadLine,
         framework::translate(QStringLiteral("unread_message"))},
        {cancel, Json{{"mType", "text"}}, RowKind::cancelAccount, QStringLiteral("对方无法接收消息")},
        {notice, Json{{"mType", "text"}, {"type", "isInBlackList"}}, RowKind::notice,
         framework::translate(QStringLiteral("submit_black_alert_tip"))},
        {notice, Json{{"mType", "text"}, {"type", "somethingElse"}}, RowKind::notice, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map.dump());
        // The map is copied for the message because a layout may write into it, as the next test
        // shows for notices. The case table stays as it was.
        auto message = std::make_shared<app::ChatMessage>(baseToken(), std::make_shared<Json>(c.map),
                                                          QString(), QString(), 0, c.options);
        const app::RowLayout row = layout(message);
        EXPECT_EQ(row.kind, c.row);
        EXPECT_EQ(row.pillText, c.text);
        // Holds for the last case too: a notice of an unknown type has an empty pill text and yet
        // keeps a height.
        EXPECT_GT(row.height, 0);
    }
}

// Laying out a notice has a side effect: the names it resolves go back into the message's map.
// "Bob" is found by nickname and becomes the remark "Bobby"; "Cleo" has no remark and stays.
TEST_F(RowsTest, ANoticeShowsRemarksAndWritesThemBack) {
    app::ChatMessage::Options notice;
    notice.isNotifyMessage = true;
    auto message = std::make_shared<app::ChatMessage>(
        baseToken(),
        std::make_shared<Json>(
            Json{{"type", "agreeAddFriendRequest"}, {"nickName", "Bob"}, {"name", "Cleo"}}),
        QString(), QString(), 0, notice);
    const app::RowLayout row = layout(message);
    EXPECT_EQ(row.pillText, framework::translateArgs(QStringLiteral("agree_first_chat_msg_notify2"),
                                                     {QStringLiteral("Bobby"), QStringLiteral("Cleo")}));
    EXPECT_EQ((*message->map)["nickName"], "Bobby");
    EXPECT_EQ((*message->map)["name"], "Cleo") << "an empty remark leaves the name";
}

// The "replyType" of a forwarded message holds "uuid~name", and "isEdit" must be 2 for it to
// count. The name comes from the first of these that applies: "you" for the own uuid, the friend's
// remark, the friend's nickname, the name after the tilde. So "plain-uuid~Cleopatra" shows the
// stored "Cleo", and only the stranger keeps the name sent along.
TEST_F(RowsTest, TheForwardLineNamesTheFirstAuthor) {
    struct Case {
        const char* replyType;
        int isEdit;
        std::optional<QString> name;
    };
    const Case cases[] = {
        {"own-uuid~Me Myself", 2, framework::translate(QStringLiteral("you"))},
        {"remarked-uuid~Robert", 2, QStringLiteral("Bobby")},
        {"plain-uuid~Cleopatra", 2, QStringLiteral("Cleo")},
        {"stranger-uuid~Dora", 2, QStringLiteral("Dora")},
        {"stranger-uuid~Dora", 1, std::nullopt},
        {"", 2, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replyType);
        auto message = makeMessage(
            baseToken(),
            Json{{"mType", "text"}, {"text", "fwd"}, {"replyType", c.replyType}, {"isEdit", c.isEdit}});
        // The own uuid is an argument here, while the layout below takes it from the context. Both
        // have to be the same for the two results to match.
        EXPECT_EQ(app::forwardName(*message, QStringLiteral("own-uuid")), c.name);
        const app::RowLayout row = layout(message);
        EXPECT_EQ(row.forward.has_value(), c.name.has_value());
        if (row.forward) {
            EXPECT_EQ(row.forward->text,
                      framework::translate(QStringLiteral("forward_from")) + QStringLiteral(": ") + *c.name);
            // Smaller y is higher up: the forward line stands above the text.
            EXPECT_LT(row.forward->origin.y(), row.text->origin.y());
        }
    }
    // A reply and a burn-after-reading message keep their inner kind under "replyType": never a forward line,
    // also with the mark 2 that every stored message without one reads back with.
    for (const char* kind : {"reply", "burning"}) {
        auto inner = makeMessage(baseToken(),
                                 Json{{"mType", kind}, {"text", "yes"}, {"replyType", "text"}, {"isEdit", 2}});
        EXPECT_EQ(app::forwardName(*inner, QStringLiteral("own-uuid")), std::nullopt) << kind;
    }
    // An edited message shows its edited text and the pill.
    auto edited = makeMessage(
        baseToken(), Json{{"mType", "text"}, {"text", "old"}, {"descriptionText", "new"}, {"isEdit", 1}});
    // With "isEdit" 1 the new wording comes from "descriptionText", while "text" still holds the
    // old one.
    const app::RowLayout row = layout(edited);
    EXPECT_EQ(row.text->text, QStringLiteral("new"));
    EXPECT_FALSE(row.editPill.isEmpty());
    EXPECT_GT(app::widthForecast(*edited),
              app::widthForecast(*makeMessage(baseToken(), Json{{"mType", "text"}})));
}

// Own messages can be selected whatever the role, and so can those of others in a one-to-one chat.
// In a group, others' messages need member type 1 or 3; type 2 and an unknown type are refused.
TEST_F(RowsTest, TheSelectionBoxFollowsTheRoleInTheGroup) {
    struct Case {
        bool own;
        bool group;
        std::optional<int> memberType;
        bool checkable;
    };
    const Case cases[] = {
        {false, false, std::nullopt, true}, {true, true, 2, true},  {false, true, 2, false},
        {false, true, std::nullopt, false}, {false, true, 1, true}, {false, true, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.own << c.group << c.memberType.value_or(-1));
        context.isMultiSelect = true;
        context.isGroup = c.group;
        context.currentMemberType = c.memberType;
        const app::RowLayout row = layout(textMessage(baseToken(), "x", c.own));
        EXPECT_EQ(row.checkable, c.checkable);
        // A row that cannot be selected still has a box in this mode, 40 wide where the selectable
        // one has 22. Testing for an empty box would therefore not tell the two apart.
        EXPECT_DOUBLE_EQ(row.checkBox.width(), c.checkable ? 22.0 : 40.0);
    }
    context.isMultiSelect = false;
    // Group and role are still those of the last case, so it is the mode switch alone that empties
    // the box.
    EXPECT_TRUE(layout(textMessage(baseToken(), "x")).checkBox.isEmpty());
}

// The numbers belong to the default width: an own bubble ends 10 short of 600. The avatar of
// others starts at 26.67 and is 30 wide, so their bubble has to begin beyond 56.67.
TEST_F(RowsTest, OwnMessagesStandRightWithoutAvatarOthersLeftWithIt) {
    const app::RowLayout own = layout(textMessage(baseToken(), "mine", true));
    const app::RowLayout other = layout(textMessage(baseToken(), "theirs", false));
    EXPECT_TRUE(own.avatar.isEmpty());
    EXPECT_NEAR(own.bubble.right(), 600 - 10, 0.5);
    EXPECT_FALSE(own.name) << "no sender name on own bubbles";
    EXPECT_NEAR(other.avatar.left(), 26.67, 0.01);
    EXPECT_DOUBLE_EQ(other.avatar.width(), 30.0);
    EXPECT_GT(other.bubble.left(), other.avatar.right());
    ASSERT_TRUE(other.name);
    EXPECT_EQ(other.name->text, QStringLiteral("Ada"));
    // Long texts stay within the bubble's widths.
    const app::RowLayout wide = layout(textMessage(baseToken(), std::string(400, 'w') + " end", false), 900);
    // The 400 letters without a space have to be broken inside the word, and a row of 900 has room
    // for more than 350. The limit thus comes from the bubble and not from the window.
    EXPECT_LE(wide.bubble.width(), 350.0);
}

// A typed line break starts a new line in the bubble: the layout holds one line per typed line, each drawn,
// and the row is taller than the same text on one line.
TEST_F(RowsTest, TypedLineBreaksStartNewLinesInTheBubble) {
    // "broken" holds two typed lines and "joined" only the first of them, which serves as the
    // one-line height to compare with.
    struct Case {
        const char* name;
        Json broken;
        Json joined;
        bool own;
    };
    const Case cases[] = {
        {"own text",
         {{"mType", "text"}, {"text", "line one\nline two"}},
         {{"mType", "text"}, {"text", "line one"}},
         true},
        {"peer text",
         {{"mType", "text"}, {"text", "line one\nline two"}},
         {{"mType", "text"}, {"text", "line one"}},
         false},
        {"mention",
         {{"mType", "@"}, {"text", "line one\nline two"}, {"userList", ""}},
         {{"mType", "@"}, {"text", "line one"}, {"userList", ""}},
         false},
    };
    app::ChatRowDelegate delegate;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto message = makeMessage(baseToken(), c.broken, c.own);
        const auto row = delegate.layout(*message, 600, context);
        ASSERT_TRUE(row->text);
        // A reference into the layout that the row owns. The row has to stay alive until the last
        // use of it in the pixel loop.
        const QTextLayout& text = *row->text->layout;
        ASSERT_EQ(text.lineCount(), 2);
        // The copied text keeps the break the sender typed.
        EXPECT_EQ(row->text->text, QStringLiteral("line one\nline two"));
        // The offsets come from the layout but cut the text that kept its line break, so both must
        // count positions alike. "line one" takes 0 to 7 and the break 8, so the second line
        // starts at 9.
        EXPECT_EQ(row->text->text.mid(text.lineAt(1).textStart(), text.lineAt(1).textLength()),
                  QStringLiteral("line two"));
        const app::RowLayout oneLine = layout(makeMessage(baseToken(), c.joined, c.own));
        // Line heights are fractions while row heights are whole numbers. The cast and the 1 taken
        // off leave room for rounding: a line of 17.6 asks for at least 16 more.
        EXPECT_GE(row->height - oneLine.height, static_cast<int>(text.lineAt(1).height()) - 1);
        EXPECT_EQ(delegate.height(*message, 600, context), row->height) << "the list reserves the taller row";

        QImage image(600, row->height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is read; the pixels are complete
            // only then.
            QPainter painter(&image);
            delegate.paint(painter, *message, *row, {});
        }
        for (int i = 0; i < 2; ++i) {
            // Line rectangles are relative to the text layout, so the text's origin moves them to
            // where the row draws them.
            const QRectF box = text.lineAt(i).naturalTextRect().translated(row->text->origin);
            // The background is sampled three pixels left of the line at mid-height, inside the
            // bubble's padding. That way the same count works for own and others' bubbles without
            // naming their colours.
            const QColor fill = image.pixelColor(
                QPoint(static_cast<int>(box.left()) - 3, static_cast<int>(box.center().y())));
            int ink = 0;
            for (int y = static_cast<int>(box.top()); y < static_cast<int>(box.bottom()); ++y) {
                for (int x = static_cast<int>(box.left()); x < static_cast<int>(box.right()); ++x) {
                    ink += image.pixelColor(x, y) != fill ? 1 : 0;
                }
            }
            // Smoothed edges of letters count as ink too. The threshold of 20 keeps a few stray
            // pixels from passing for a drawn line.
            EXPECT_GT(ink, 20) << "line " << i << " is drawn";
        }
    }
}

// What the send mark paints: the pixels of the mark's box that differ from the own bubble's fill.
int markPixels(app::ChatRowDelegate& delegate, const app::ChatMessagePtr& message,
               const app::RowContext& context) {
    const auto row = delegate.layout(*message, 600, context);
    QImage image(600, row->height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        delegate.paint(painter, *message, *row, {});
    }
    int differing = 0;
    // Rounded outwards, so partly covered edge pixels belong to the box. The bottom and right of a
    // QRect are its last pixels, hence the "<=" in the loops. A null mark gives a bottom above its
    // top, and the count stays 0.
    const QRect box = row->mark.toAlignedRect();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            // The comparison is with the own fill, so the function is of use only for own messages
            // whose mark lies inside the bubble. Anywhere else the ground itself would count as
            // painted.
            if (image.pixelColor(x, y) != QColor(app::row_style::kOwnFill)) {
                ++differing;
            }
        }
    }
    return differing;
}

// Failed and stopped uploads are the two states listed here that paint nothing. The others need at
// least one differing pixel.
TEST_F(RowsTest, EverySendStateHasItsMark) {
    app::ChatRowDelegate delegate;
    struct Case {
        app::SendType state;
        bool read;
        bool painted;
    };
    const Case cases[] = {
        {app::SendType::sendSuccess, false, true},   {app::SendType::sendSuccess, true, true},
        {app::SendType::sendFailed, false, true},    {app::SendType::sending, false, true},
        {app::SendType::uploading, false, true},     {app::SendType::planSend, false, true},
        {app::SendType::uploadFailed, false, false}, {app::SendType::stopUploading, false, false},
    };
    // Keyed by state times two, plus one if read. Keys 0 and 1 in the comparison at the end are
    // thus the unread and read forms of the state with value 0, which has to be sendSuccess. Were
    // it renumbered, the missing read entry would come back as 0 and the comparison would fail.
    std::map<int, int> pixels;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        // Tokens are 10 apart for each state, with 1 added for read, so no two messages share one
        // while the same delegate lays them all out.
        auto message = makeMessage(baseToken() + static_cast<int>(c.state) * 10 + (c.read ? 1 : 0),
                                   Json{{"mType", "text"}, {"text", "hello"}}, true, c.state);
        message->isRead = c.read;
        const int painted = markPixels(delegate, message, context);
        EXPECT_EQ(painted > 0, c.painted);
        pixels[static_cast<int>(c.state) * 2 + (c.read ? 1 : 0)] = painted;
    }
    EXPECT_GT(pixels[1], pixels[0]) << "read shows the double mark";
    // Others' messages have no mark.
    EXPECT_TRUE(layout(textMessage(baseToken(), "x", false)).mark.isEmpty());
}

// The text is cut into pieces at "~`", and an entry's index says before which piece its mention
// goes. An index past the last piece puts it at the end, as in "hello@Zed". A space is added only
// between a mention and the piece that follows, so two mentions at the same index stand together.
TEST_F(RowsTest, MentionsStandBeforeTheirPieces) {
    struct Case {
        const char* text;
        std::string userList;
        QString shown;
        std::vector<std::pair<int, int>> mentions;
    };
    // Builds one entry of the user list; several are joined with "~". Index and user id are
    // strings here, and the id must still find the friend.
    const auto entry = [](const char* index, const char* userId, const char* name) {
        return Json{{"index", index}, {"userId", userId}, {"name", name}}.dump();
    };
    // The pairs are start and length with the "@" counted: in "hi @Bobby@Cleo " the first is at 3
    // with 6 characters, the second at 9 with 5. Friends show their remark or nickname, the
    // unknown 99 the name in its entry. A broken entry ends the building: what was put together
    // before it stays, and neither the pieces nor later entries follow.
    const Case cases[] = {
        {"hello ~`world", entry("1", "99", "Zed"), QStringLiteral("hello @Zed world"), {{6, 4}}},
        {"hello ~`world", entry("0", "99", "Zed"), QStringLiteral("@Zed hello world"), {{0, 4}}},
        {"hello", entry("1", "99", "Zed"), QStringLiteral("hello@Zed"), {{5, 4}}},
        {"hi ~`",
         entry("1", "7", "Robert") + "~" + entry("1", "8", "C"),
         QStringLiteral("hi @Bobby@Cleo "),
         {{3, 6}, {9, 5}}},
        {"a~`b",
         entry("0", "99", "Zed") + "~{broken" + "~" + entry("1", "99", "Zed"),
         QStringLiteral("@Zed"),
         {{0, 4}}},
        {"a~`b", "{broken~" + entry("1", "99", "Zed"), QString(), {}},
        {"plain", "", QStringLiteral("plain"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + std::string(" | ") + c.userList);
        auto message =
            makeMessage(baseToken(), Json{{"mType", "@"}, {"text", c.text}, {"userList", c.userList}});
        const app::MentionBody body = app::buildMentionBody(*message);
        EXPECT_EQ(body.text, c.shown);
        EXPECT_EQ(body.mentions, c.mentions);
    }
    // Links inside the pieces, with or without scheme.
    auto linked = makeMessage(baseToken(), Json{{"mType", "@"},
                                                {"text", "see example.com/x and ~`1.2.3.4:80"},
                                                {"userList", entry("1", "99", "Zed")}});
    const app::MentionBody body = app::buildMentionBody(*linked);
    // Both links are indexed below, so a different number ends the test here. Their positions
    // refer to the assembled text, with the mention already inserted between them.
    ASSERT_EQ(body.links.size(), 2U);
    EXPECT_EQ(body.text.mid(body.links[0].start, body.links[0].length), QStringLiteral("example.com/x"));
    EXPECT_EQ(body.links[1].target, QStringLiteral("1.2.3.4:80"));
}

TEST_F(RowsTest, LinksAreFoundAndShownAsTyped) {
    struct Case {
        QString text;
        QString shown;
        std::vector<app::LinkSpan> links;
    };
    const Case cases[] = {
        {QStringLiteral("go to https://Example.com/a?b=1 now"),
         QStringLiteral("go to https://Example.com/a?b=1 now"),
         {{6, 25, QStringLiteral("https://Example.com/a?b=1")}}},
        {QStringLiteral("WWW.example.org"),
         QStringLiteral("WWW.example.org"),
         {{0, 15, QStringLiteral("WWW.example.org")}}},
        {QStringLiteral("bare example.com stays plain"), QStringLiteral("bare example.com stays plain"), {}},
        {QStringLiteral("see #https://a.example/p#the docs# ok"),
         QStringLiteral("see the docs ok"),
         {{4, 8, QStringLiteral("https://a.example/p")}}},
        {QStringLiteral("ünïcode https://x.io/ä"),
         QStringLiteral("ünïcode https://x.io/ä"),
         {{8, 13, QStringLiteral("https://x.io/")}}},
        {QStringLiteral("#http://localhost:8080#Local#"),
         QStringLiteral("Local"),
         {{0, 5, QStringLiteral("http://localhost:8080")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const app::LinkifiedText linked = app::linkifySelectable(c.text);
        EXPECT_EQ(linked.text, c.shown);
        EXPECT_EQ(linked.links, c.links);
    }
    // Unlike the function above, this one also takes a bare domain such as "foo.bar" for a link.
    EXPECT_EQ(app::parseTextWithLinks(QStringLiteral("mail me at foo.bar then")).size(), 1U);
    EXPECT_TRUE(app::parseTextWithLinks(QStringLiteral("nothing here")).empty());
    // Service keys in text bodies.
    EXPECT_EQ(layout(makeMessage(baseToken(), Json{{"mType", "text"}, {"text", "/bind_tribe"}})).text->text,
              QStringLiteral("查询联盟"));
    // The key has to be the whole text. With one trailing space it is shown as typed.
    EXPECT_EQ(layout(makeMessage(baseToken(), Json{{"mType", "text"}, {"text", "/bind_tribe "}})).text->text,
              QStringLiteral("/bind_tribe "));
    // A link message opens its address with a scheme; the edited text is shown.
    const app::RowLayout link = layout(makeMessage(
        baseToken(),
        Json{{"mType", "link"}, {"text", "example.com"}, {"descriptionText", "Example"}, {"isEdit", 1}}));
    EXPECT_EQ(link.text->text, QStringLiteral("Example"));
    // The address is built from "text" and not from the shown "Example", so editing the wording
    // does not change where the link leads.
    EXPECT_EQ(link.linkAddress, QStringLiteral("https://example.com"));
}

TEST_F(RowsTest, OnlyWebAddressesOpenTheRestGetsTheSnackBar) {
    QWidget window;
    window.resize(800, 600);
    // The refusal is shown as an overlay, so a host has to exist before the first link is tried.
    app::OverlayHost* host = app::OverlayHost::install(&window);
    window.show();
    std::vector<QUrl> opened;
    app::FileLauncher launcher;
    // Stands in for the system's browser and records the address. It refers to the local vector,
    // which is why the launcher is taken out again at the end of the test.
    launcher.openUrl = [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    app::setFileLauncher(launcher);
    struct Case {
        QString link;
        std::optional<QString> opens;
    };
    const Case cases[] = {
        {QStringLiteral("https://example.com/a"), QStringLiteral("https://example.com/a")},
        {QStringLiteral("HTTP://EXAMPLE.COM"), QStringLiteral("http://example.com")},
        {QStringLiteral("www.example.com"), QStringLiteral("https://www.example.com")},
        {QStringLiteral("example.com:8080/x"), QStringLiteral("https://example.com:8080/x")},
        {QStringLiteral("file:///etc/passwd"), std::nullopt},
        {QStringLiteral("javascript:alert(1)"), std::nullopt},
        {QStringLiteral("httpx:foo"), std::nullopt},
        {QStringLiteral("myapp://do"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        opened.clear();
        // Counted anew for each case, since the snack bar of an earlier refusal may still be up.
        // Only the difference tells what this link did.
        const int dialogs = host->dialogCount();
        const bool ok = app::openMessageLink(c.link);
        EXPECT_EQ(ok, c.opens.has_value());
        if (c.opens) {
            ASSERT_EQ(opened.size(), 1U);
            EXPECT_EQ(opened.front().toString(), *c.opens);
            EXPECT_EQ(host->dialogCount(), dialogs);
        } else {
            EXPECT_TRUE(opened.empty());
            ASSERT_EQ(host->dialogCount(), dialogs + 1);
            // The labels are found by object name in the topmost content, which is the bar just
            // added. Renaming them in the dialog would make these lookups return null.
            auto* content = host->topContent()->findChild<QLabel*>(QStringLiteral("content"));
            ASSERT_NE(content, nullptr);
            EXPECT_EQ(content->text(), framework::translate(QStringLiteral("unable_open_link")));
            auto* title = host->topContent()->findChild<QLabel*>(QStringLiteral("title"));
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->text(), framework::translate(QStringLiteral("error")));
        }
    }
    app::setFileLauncher({});
}

} // namespace
