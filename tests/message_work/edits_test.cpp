/*
 * Checks that editing a sent message brings its content back into the chat input. The first and
 * last tests list a message in the peer's conversation, call editMessage on the controller and
 * read the result from the input controller and the burn flags. The middle test needs no
 * controller: it encodes an input, rebuilds it with editInputFor and encodes it again. The mention
 * cases depend on the friends added beforehand, because a friend's remark takes the place of the
 * name on the wire.
 */
#include "message_work_fixture.h"

#include "app/ui_kit/mention_text.h"

namespace {

using namespace message_work_test;

// The comparable part of a mention. The range is half open: start is the place of the @ and end is
// one past the name, so "@Bob" at 6 is 6 to 10.
struct Range {
    int start;
    int end;
    QString userId;
    bool operator==(const Range&) const = default;
};

// Keeps the order of the mentions, so the comparisons check order as well as positions.
std::vector<Range> rangesOf(const std::vector<app::AtMention>& mentions) {
    std::vector<Range> out;
    for (const app::AtMention& m : mentions) {
        out.push_back({m.start, m.end, m.userId});
    }
    return out;
}

// Builds one wire entry, with the numbers written as strings. Index 0 puts the mention before the
// text and 1 puts it at the first separator; entries with the same index stand side by side. The
// name goes in unescaped, so it must not contain a quote.
QString entry(int index, int userId, const QString& name) {
    return QStringLiteral(R"({"index":"%1","userId":"%2","name":"%3"})").arg(index).arg(userId).arg(name);
}

class EditsTest : public MessageWorkTest {};

TEST_F(EditsTest, AMentionMessageComesBackIntoTheInputWithItsRanges) {
    // The third argument is the remark. Ann is therefore shown as @Annie, and her range is 6 long
    // instead of 4.
    addFriend(21, QStringLiteral("Ann"), QStringLiteral("Annie"));
    addFriend(22, QStringLiteral("Bob"));
    struct Case {
        const char* name;
        QString text;
        QString userList;
        QString input;
        std::vector<Range> ranges;
    };
    const QString sep = QStringLiteral("~`");
    // In the first case "hello " fills 0 to 6 and @Bob 6 to 10, then a space is added before the
    // rest. Adjacent mentions get one space after the group, not one each. User 99 is no friend,
    // so the name on the wire is shown; its ë is two bytes in UTF-8 but one place in the range.
    const std::vector<Case> cases = {
        {"in the middle", QStringLiteral("hello ") + sep + QStringLiteral("how are you"), entry(1, 22, "Bob"),
         QStringLiteral("hello @Bob how are you"), {{6, 10, QStringLiteral("22")}}},
        {"at the start, the remark named", QStringLiteral("see this"), entry(0, 21, "Ann"),
         QStringLiteral("@Annie see this"), {{0, 6, QStringLiteral("21")}}},
        {"two adjacent", QStringLiteral("hi ") + sep + QStringLiteral("!"),
         entry(1, 21, "Ann") + QStringLiteral("~") + entry(1, 22, "Bob"), QStringLiteral("hi @Annie@Bob !"),
         {{3, 9, QStringLiteral("21")}, {9, 13, QStringLiteral("22")}}},
        {"not a friend", QStringLiteral("ping ") + sep, entry(1, 99, "Zoë"), QStringLiteral("ping @Zoë "),
         {{5, 9, QStringLiteral("99")}}},
    };
    // All cases go through one controller, so an edit has to replace the text and mentions of the
    // edit before it.
    for (const Case& c : cases) {
        const ChatMessagePtr message =
            listedMessage(peer, Json{{"mType", "@"}, {"text", c.text.toStdString()}, {"userList", c.userList.toStdString()}});
        ChatTopController::editMessage(*controller, message);
        app::ChatInputController& input = controller->iController();
        EXPECT_EQ(input.contentController.text.value(), c.input) << c.name;
        EXPECT_EQ(rangesOf(input.contentController.atList), c.ranges) << c.name;
        EXPECT_TRUE(controller->isEdit.value()) << c.name;
        EXPECT_EQ(controller->editingMessage, message) << c.name;
        for (const app::AtMention& m : input.contentController.atList) {
            // Also holds for user 99, who is no friend. The next line dereferences the record, so
            // the test must stop here if it is absent.
            ASSERT_TRUE(m.member) << c.name << " every mention carries a contact record";
            EXPECT_EQ(m.member->userId.value_or(-1), m.userId.toLongLong()) << c.name;
        }
    }
}

TEST_F(EditsTest, TheSendEncodingTheEditRebuildAndTheEncodingAgainGiveTheSameWireText) {
    // Neither friend has a remark. With one, the rebuilt text would show the remark and differ
    // from the input.
    addFriend(22, QStringLiteral("Bob"));
    addFriend(23, QStringLiteral("Zed"));
    struct Case {
        QString input;
        // Runs parallel to users: the range at a position belongs to the user at the same
        // position.
        std::vector<std::pair<int, int>> ranges;
        std::vector<qint64> users;
    };
    // Each mention or adjacent group is followed by a space, as the rebuild writes it; otherwise
    // the rebuilt text could not equal the input.
    const std::vector<Case> cases = {
        {QStringLiteral("hello @Bob how are you"), {{6, 10}}, {22}},
        {QStringLiteral("@Bob tail"), {{0, 4}}, {22}},
        {QStringLiteral("a @Bob b @Zed "), {{2, 6}, {9, 13}}, {22, 23}},
        {QStringLiteral("@Bob@Zed "), {{0, 4}, {4, 8}}, {22, 23}},
    };
    for (const Case& c : cases) {
        std::vector<app::AtMention> mentions;
        for (std::size_t i = 0; i < c.ranges.size(); ++i) {
            app::AtMention m;
            m.start = c.ranges[i].first;
            m.end = c.ranges[i].second;
            m.userId = QString::number(c.users[i]);
            // Leaves out the @: for the range 6 to 10 it takes 3 characters from 7, "Bob".
            m.name = c.input.mid(m.start + 1, m.end - m.start - 1);
            mentions.push_back(m);
        }
        const app::MentionText sent = app::encodeMentionText(c.input, mentions);
        const app::EditInput edited = app::editInputFor(ChatMessage(
            1, std::make_shared<Json>(Json{{"mType", "@"},
                                           {"text", sent.text.toStdString()},
                                           {"userList", sent.userList.toStdString()}}),
            {}, {}, 0));
        EXPECT_EQ(edited.text, c.input);
        // Encodes the rebuilt mentions, not the ones made above, so a wrong range or user from the
        // rebuild shows up as different wire text.
        const app::MentionText again = app::encodeMentionText(edited.text, edited.mentions);
        EXPECT_EQ(again.text, sent.text) << c.input.toStdString();
        EXPECT_EQ(again.userList, sent.userList) << c.input.toStdString();
    }
}

TEST_F(EditsTest, AnEditTurnsBurnModeOffAndFillsTheCaptionOfAnAttachment) {
    struct Case {
        Json map;
        QString input;
    };
    // An attachment gives its descriptionText, and an empty input when it has none, never its
    // path. A reply and a link give their text.
    const std::vector<Case> cases = {
        {Json{{"mType", "image"}, {"path", "a.png"}, {"descriptionText", "a caption"}}, QStringLiteral("a caption")},
        {Json{{"mType", "file"}, {"path", "a.pdf"}}, QString()},
        {Json{{"mType", "reply"}, {"replyType", "text"}, {"text", "answer"}}, QStringLiteral("answer")},
        {Json{{"mType", "link"}, {"text", "https://example.org"}}, QStringLiteral("https://example.org")},
    };
    for (const Case& c : cases) {
        // Set again for each case, because the edit before it cleared both flags. The controller
        // and the conversation keep separate ones.
        controller->isBurning.setValue(true);
        peer->isBurning = true;
        ChatTopController::editMessage(*controller, listedMessage(peer, c.map));
        EXPECT_EQ(controller->iController().contentController.text.value(), c.input) << c.map.dump();
        EXPECT_FALSE(controller->isBurning.value());
        EXPECT_FALSE(peer->isBurning);
    }
}

} // namespace
