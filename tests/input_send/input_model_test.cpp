// The chat input's model as the input bar drives it: mentions picked from the member list, the mention list
// opened and closed by typing, emoji added and deleted, the draft, and the typing notices the partner gets.
#include "tests/open_chat/open_chat_fixture.h"

#include "app/conversation/input_timer.h"
#include "app/messaging/message_management_service.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace open_chat_test;
using app::AtMention;

// A member without a remark is the default, so a row that passes just a nickname is mentioned by
// that nickname. The row for Bob passes both and expects "@Bobby": the remark wins where there is
// one.
app::FriendList member(qint64 id, std::optional<QString> nick, std::optional<QString> remark = std::nullopt) {
    app::FriendList f;
    f.userId = id;
    f.nickName = std::move(nick);
    f.friendRemark = std::move(remark);
    return f;
}

// The range is half open and takes in the "@", hence the extra 1: mention(10, "Cy") gives 10 to
// 13. QString::size() counts UTF-16 units, the same units the controller's offsets use.
AtMention mention(int start, const QString& name) {
    return {start, start + static_cast<int>(name.size()) + 1, QStringLiteral("id-") + name, name};
}

// A store whose open conversation is the one a test names.
struct OpenStore final : app::ConversationStoreLink {
    // The inner store is held by reference and must outlive this object. currentChannelId()
    // answers from the field here; the unread number and the message bodies still come from the
    // inner store, so a test can move the open channel without changing the rest.
    explicit OpenStore(app::ConversationStoreLink& inner)
        : base(inner) {}
    app::ConversationStoreLink& base;
    QString current;
    QString currentChannelId() const override { return current; }
    int allUnReadNumber() const override { return base.allUnReadNumber(); }
    void setAllUnReadNumber(int value) override { base.setAllUnReadNumber(value); }
    QCoro::Task<MessageBodyPtr> getOrCreateMessageBody(QString channel) override {
        return base.getOrCreateMessageBody(std::move(channel));
    }
};

class InputModelTest : public OpenChatTest {
protected:
    // The focus hook is a counter, so a test can tell one focus request from two. It captures this
    // and reads a member, which is why tests set focusRequests back to 0 before the step they
    // measure.
    void SetUp() override {
        OpenChatTest::SetUp();
        input().requestFocus = [this] { ++focusRequests; };
        // The opening's first read runs 50 ms after it; the input's hooks are set after the frame.
        timers.advance(100);
        drain();
    }

    // The input timer is one shared instance that may have been started with this test's
    // controller. It is ended before the base fixture is taken down, so that it doesn't tick into
    // the next test.
    void TearDown() override {
        app::InputTimer::instance().inputIsEnd();
        OpenChatTest::TearDown();
    }

    app::ChatInputController& input() { return controller->iController(); }
    app::AtTextSpanController& box() { return input().contentController; }

    // The box as a redraw left it: the text, the caret and the mentions.
    void shown(const QString& text, int caret, std::vector<AtMention> mentions = {}) {
        // The cached text and old caret get the same values that setEditingValue receives below,
        // so the redraw starts with old and new state equal and has no edit to find. Without this
        // the difference to the previous row's text would look like typing.
        box().cachedText = text;
        box().oldIndex = caret;
        box().atList = std::move(mentions);
        box().setEditingValue(text, caret);
        (void)box().buildTextSpan();
    }

    // One change of the user's, then the redraw.
    void type(const QString& text, int caret) {
        // In contrast to shown(), cachedText and oldIndex are left as the last redraw set them.
        // The difference between them and the new text is the edit under test, so call shown()
        // first to fix the starting point.
        box().setEditingValue(text, caret);
        (void)box().buildTextSpan();
    }

    // The group id and the mention switch are set by hand once the opening has settled. The picker
    // is later expected to carry "42", and an "@" is expected to open the list with the switch on.
    void openGroup() {
        controller->openConversation(group, {{QStringLiteral("groupId"), QStringLiteral("42")}});
        timers.advance(100);
        drain();
        controller->groupId = QStringLiteral("42");
        box().isAtEnabled = true;
    }

    int focusRequests = 0;
};

// Two entries are driven through one table: pcMemberSelect takes a single member, membersSelect a
// list. Both must replace the typed "@" by the mentions, move the ranges behind it, place the
// caret and ask for the focus once.
TEST_F(InputModelTest, PickedMembersBecomeMentionsAtTheTypedAt) {
    struct Case {
        const char* name;
        QString shownText;
        int caret; // just after the typed "@"
        std::vector<AtMention> before;
        QList<app::FriendList> picked;
        bool one; // picked on the desktop list, one member
        QString text;
        int caretAfter;
        std::vector<std::pair<int, int>> ranges; // in list order
    };
    // The picked names are followed by one space, and the whole text gets one more at its end. For
    // "see @ now" the mentions fill 4 to 14, their space is at 14 and the caret lands at 15,
    // before " now ". With the "@" at the end of the text both spaces meet and the caret goes
    // behind both: "hi @Ann  " has 9 units, caret 9. In the fourth row "Ann " adds 4 units before
    // "@Cy", so its range moves from 10..13 to 14..17, while "@Bob" before the caret stays at
    // 0..4.
    const Case cases[] = {
        {"at the end",
         QStringLiteral("hi @"),
         4,
         {},
         {member(7, QStringLiteral("Ann"))},
         true,
         QStringLiteral("hi @Ann  "),
         9,
         {{3, 7}}},
        {"in the middle, two members",
         QStringLiteral("see @ now"),
         5,
         {},
         {member(7, QStringLiteral("Ann")), member(8, QStringLiteral("Bob"), QStringLiteral("Bobby"))},
         false,
         QStringLiteral("see @Ann@Bobby  now "),
         15,
         {{4, 8}, {8, 14}}},
        {"a member without remark and nickname",
         QStringLiteral("@"),
         1,
         {},
         {member(9, std::nullopt)},
         true,
         QStringLiteral("@  "),
         3,
         {{0, 1}}},
        {"earlier mentions: before the caret stay, after it move",
         QStringLiteral("@Bob x@ y @Cy"),
         7,
         {mention(0, QStringLiteral("Bob")), mention(10, QStringLiteral("Cy"))},
         {member(7, QStringLiteral("Ann"))},
         true,
         QStringLiteral("@Bob x@Ann  y @Cy "),
         11,
         {{0, 4}, {14, 17}, {6, 10}}},
        {"outside the basic plane, offsets in UTF-16 units",
         QStringLiteral("😀@"),
         3,
         {},
         {member(7, QStringLiteral("𝒜n"))},
         true,
         QStringLiteral("😀@𝒜n  "),
         8,
         {{2, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Text, caret and mentions are all replaced here, so nothing a previous row inserted can
        // reach this one.
        shown(c.shownText, c.caret, c.before);
        focusRequests = 0;
        if (c.one) {
            input().pcMemberSelect(c.picked.front());
        } else {
            input().membersSelect(c.picked);
        }
        EXPECT_EQ(box().text.value(), c.text);
        EXPECT_EQ(box().selectionBase.value(), c.caretAfter);
        std::vector<std::pair<int, int>> ranges;
        for (const AtMention& m : box().atList) {
            ranges.emplace_back(m.start, m.end);
            // A range is right only if it starts on an "@" of the resulting text; this catches an
            // offset that was shifted by the wrong amount.
            EXPECT_EQ(c.text.mid(m.start, 1), QStringLiteral("@"));
        }
        // The comparison includes the order: a new mention is appended behind the existing ones
        // and not sorted by position, as in {0, 4}, {14, 17}, {6, 10}.
        EXPECT_EQ(ranges, c.ranges);
        EXPECT_EQ(focusRequests, 1) << "the box takes the focus";
    }
}

// Two moments are checked for each row: directly after the keys, and after the refocus delay.
// Ctrl+Enter must leave the flag set at the first moment, so that the text field still sees
// Control when it handles the Enter, and cleared at the second.
TEST_F(InputModelTest, KeysKeepTheControlFlagUntilTheTextFieldHadTheEnter) {
    struct Step {
        bool down;
        const char* label;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool ctrlRightAfter;
        int refocusedAfter100ms;
    };
    // Releasing Control or Enter, or pressing Ctrl+Enter, brings one refocus. A plain Enter press
    // brings none, and releasing some other key neither clears the flag nor refocuses.
    const Case cases[] = {
        {"Ctrl+Enter", {{true, "Control Left"}, {true, "Enter"}}, true, 1},
        {"Enter alone", {{true, "Enter"}}, false, 0},
        {"Control released", {{true, "Control Right"}, {false, "Control Right"}}, false, 1},
        {"Enter released", {{false, "Enter"}}, false, 1},
        {"another key released", {{true, "Control Left"}, {false, "A"}}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one controller, so the flag and the counter start afresh for each.
        input().isCtrlDown = false;
        focusRequests = 0;
        for (const Step& step : c.steps) {
            if (step.down) {
                (void)input().onKeyDown(QString::fromLatin1(step.label));
            } else {
                input().onKeyUp(QString::fromLatin1(step.label));
            }
        }
        EXPECT_EQ(input().isCtrlDown, c.ctrlRightAfter);
        // The delay is taken from the controller's own constant, so the test follows if the
        // constant changes. The rows' expected counts are for the end of that delay.
        timers.advance(app::ChatInputController::kRefocusMs);
        EXPECT_EQ(focusRequests, c.refocusedAfter100ms);
        // By the time the focus has been asked for, the flag must be down too; otherwise a later
        // plain Enter would still count as Ctrl+Enter.
        if (c.refocusedAfter100ms > 0) {
            EXPECT_FALSE(input().isCtrlDown);
        }
    }
    int closed = 0;
    input().closeDialog = [&] { ++closed; };
    // A true result is expected along with the one call of the closeDialog hook.
    EXPECT_TRUE(input().onKeyDown(QStringLiteral("Escape")));
    EXPECT_EQ(closed, 1) << "Escape closes the dialog on top";
}

// A mention needs its "@" and at least one more character, so below two characters no range can
// still be valid. "@A" has exactly two and keeps its mention.
TEST_F(InputModelTest, ATextBelowTwoCharactersForgetsEveryMention) {
    struct Case {
        QString text;
        std::size_t kept;
    };
    const Case cases[] = {{QStringLiteral("@A"), 1}, {QStringLiteral("@"), 0}, {QString(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The mention is put back for each row, because a short text in the row before has cleared
        // the list. Setting the text value alone must trigger the clearing: no redraw is run here.
        box().atList = {mention(0, QStringLiteral("A"))};
        box().text.setValue(c.text);
        EXPECT_EQ(box().atList.size(), c.kept);
    }
}

// The delay is checked on both sides, at 49 ms and at 50 ms, and the full-width at sign must work
// like the ASCII one. In a one-to-one conversation neither the list nor its controller may appear.
TEST_F(InputModelTest, AnAtTypedInAGroupOpensTheMentionListFiftyMillisecondsLater) {
    struct Case {
        const char* name;
        bool inGroup;
        QString at;
        bool opens;
    };
    const Case cases[] = {
        {"ASCII at in a group", true, QStringLiteral("@"), true},
        {"full-width at in a group", true, QStringLiteral("＠"), true},
        {"one-to-one", false, QStringLiteral("@"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A picker registered by an earlier row would still be found by tryFind below and would
        // hide a row that fails to create its own, or make the one-to-one row fail.
        framework::Registry::instance().remove<app::MemberListSelectController>({}, true);
        if (c.inGroup) {
            openGroup();
        } else {
            controller->openConversation(peer, {{QStringLiteral("uid"), QStringLiteral("peer-uuid")}});
            timers.advance(100);
            box().isAtEnabled = false;
        }
        controller->isAtListVisible.setValue(false);
        // "hi " with the caret at 3 is the state before the edit, so the next call is seen as one
        // inserted character at index 3.
        shown(QStringLiteral("hi "), 3);
        type(QStringLiteral("hi ") + c.at, 4);
        timers.advance(49);
        EXPECT_FALSE(controller->isAtListVisible.value());
        timers.advance(1);
        EXPECT_EQ(controller->isAtListVisible.value(), c.opens);
        auto* picker = framework::Registry::instance().tryFind<app::MemberListSelectController>();
        EXPECT_EQ(picker != nullptr, c.opens);
        if (picker) {
            EXPECT_EQ(picker->groupId, QStringLiteral("42"));
            // A deletion closes the list after the frame, not inside the redraw.
            type(QStringLiteral("hi "), 3);
            EXPECT_TRUE(controller->isAtListVisible.value());
            // Advancing by zero runs what is already due without letting time pass. The list is
            // still visible just before it, which proves that the close was put off and not done
            // during the redraw.
            timers.advance(0);
            EXPECT_FALSE(controller->isAtListVisible.value());
        }
    }
}

// One press must remove what a reader sees as one character, however many UTF-16 units it has: 4
// for the flag, 8 for the family with its two joiners, 2 for the "e" with its accent. Removing
// single units would leave halves of a surrogate pair or a loose joiner.
TEST_F(InputModelTest, EmojiAreAddedAtTheEndAndDeletedByUserPerceivedCharacter) {
    struct Case {
        const char* name;
        QString text;
        QString afterDelete;
    };
    const Case cases[] = {
        {"a flag", QStringLiteral("ok\U0001F1E9\U0001F1EA"), QStringLiteral("ok")},
        {"a family emoji", QStringLiteral("a\U0001F468\u200D\U0001F469\u200D\U0001F467"),
         QStringLiteral("a")},
        {"a combining sequence", QStringLiteral("cafe\u0301"), QStringLiteral("caf")},
        {"a plain letter", QStringLiteral("ab"), QStringLiteral("a")},
        {"nothing", QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The caret is put at 0 on purpose. The deletion still takes the last character of the
        // text and then leaves the caret at the new end; an empty text stays as it is.
        box().setValue(c.text, 0);
        input().emojiDelete();
        EXPECT_EQ(box().text.value(), c.afterDelete);
        EXPECT_EQ(box().selectionBase.value(), c.afterDelete.size());
    }

    box().setValue(QStringLiteral("@Ann hi"), 0);
    box().atList = {mention(0, QStringLiteral("Ann"))};
    focusRequests = 0;
    input().emojiSelected(QStringLiteral("\U0001F600"));
    EXPECT_EQ(box().text.value(), QStringLiteral("@Ann hi\U0001F600")) << "at the end, not at the caret";
    // "@Ann hi" has 7 units and the emoji, a surrogate pair, has 2, so the caret ends at 9.
    EXPECT_EQ(box().selectionBase.value(), 9);
    EXPECT_EQ(focusRequests, 1);
    ASSERT_EQ(box().atList.size(), 1u);
    EXPECT_EQ(box().atList.front().start, 0) << "mentions stay";
    EXPECT_EQ(box().atList.front().end, 4);
}

// A stored draft replaces what is in the box, but an empty one must not wipe it: the second row
// still shows "typed".
TEST_F(InputModelTest, TheDraftOfTheOpenConversationFillsTheBox) {
    app::MessageManagementService& service = app::MessageManagementService::instance();
    // The service is a shared instance whose list outlives the test, so the conversation added
    // here is taken out again at the end.
    service.messageBodyList.push_back(peer);
    struct Case {
        QString draft;
        QString shown;
    };
    const Case cases[] = {{QStringLiteral("half a thought"), QStringLiteral("half a thought")},
                          {QString(), QStringLiteral("typed")}};
    for (const Case& c : cases) {
        peer->draft = c.draft;
        box().setValue(QStringLiteral("typed"), 5);
        input().loadDraft();
        EXPECT_EQ(box().text.value(), c.shown);
    }
    std::erase(service.messageBodyList, peer);
}

// The partner's notices depend on which channel the store calls open, so this fixture puts
// OpenStore in front of the normal store and names that channel itself.
class TypingNoticeTest : public InputModelTest {
protected:
    void SetUp() override {
        InputModelTest::SetUp();
        openStore.current = kPeerChannel;
        // The installed parts are taken as they are, the store alone is exchanged, and the set is
        // installed again, so the other parts keep working as the base fixture arranged them.
        app::MessagingParts parts = app::messagingParts();
        parts.store = &openStore;
        app::installMessagingParts(std::move(parts));
    }

    // The statuses published on the partner's channel, once there are at least expected of them.
    std::vector<std::string> statuses(std::size_t expected) {
        // The wait is for a lower bound. With 0 expected it returns at once, and the drain then
        // gives surplus notices a chance to arrive, so that the caller's exact comparison can
        // catch them.
        EXPECT_TRUE(waitUntil([&] { return realtimeServer->published(kPeerChannel).size() >= expected; }));
        drain();
        std::vector<std::string> out;
        for (const Json& map : publishedOn(kPeerChannel)) {
            // A message without a status gives an empty string and is not skipped, so it shows up
            // in the comparison.
            out.push_back(map.value("status", std::string()));
        }
        return out;
    }

    OpenStore openStore{store};
};

// Each tick of the timer compares the text with the one before. The periods run: no change,
// nothing; "h", start; "hi", still typing; no change, end; three more quiet periods, nothing. Each
// step advances by whole periods, so one change falls into one tick.
TEST_F(TypingNoticeTest, StartWhenTypingBeginsOneEndWhenItStopsNothingOnClose) {
    app::InputTimer::instance().inputIsBegin(*controller);
    timers.advance(app::InputTimer::kPeriodMs);
    EXPECT_TRUE(statuses(0).empty()) << "nothing typed yet";

    box().text.setValue(QStringLiteral("h"));
    timers.advance(app::InputTimer::kPeriodMs);
    ASSERT_EQ(statuses(1), std::vector<std::string>{"start"});
    box().text.setValue(QStringLiteral("hi"));
    timers.advance(app::InputTimer::kPeriodMs);
    EXPECT_EQ(statuses(1), std::vector<std::string>{"start"}) << "still typing";
    timers.advance(app::InputTimer::kPeriodMs);
    EXPECT_EQ(statuses(2), (std::vector<std::string>{"start", "end"}));
    timers.advance(3 * app::InputTimer::kPeriodMs);
    EXPECT_EQ(statuses(2), (std::vector<std::string>{"start", "end"})) << "exactly one end";

    box().text.setValue(QStringLiteral("hi again"));
    timers.advance(app::InputTimer::kPeriodMs);
    EXPECT_TRUE(app::InputTimer::isTyping());
    // Ended in the middle of typing, the timer must not send the "end" that a quiet period would
    // have brought. The change after it and the three periods show that no further tick reads the
    // box.
    app::InputTimer::instance().inputIsEnd();
    box().text.setValue(QStringLiteral("hi again!"));
    timers.advance(3 * app::InputTimer::kPeriodMs);
    EXPECT_EQ(statuses(3), (std::vector<std::string>{"start", "end", "start"})) << "closing sends no end";
    EXPECT_FALSE(app::InputTimer::isRunning());

    const Json notice = publishedOn(kPeerChannel).front();
    std::vector<std::string> keys = keysOf(notice);
    // Just the first five keys are compared, names and order both; what follows them is left open.
    keys.resize(std::min<std::size_t>(keys.size(), 5));
    EXPECT_EQ(keys, (std::vector<std::string>{"mType", "text", "status", "uuid", "sendChannel"}));
    EXPECT_EQ(notice.at("mType"), "extension");
    EXPECT_EQ(notice.at("text"), "input_status");
    EXPECT_EQ(notice.at("uuid"), kOwnUuid.toStdString());
    EXPECT_EQ(notice.at("sendChannel"), kPeerChannel.toStdString());
    EXPECT_EQ(newestOwn(peer), nullptr) << "a typing notice is never listed";
}

// A notice needs the store's open channel and the conversation's own channel. Each row empties one
// of the two and leaves the other valid, so a check that looks at one alone would fail a row.
TEST_F(TypingNoticeTest, NoNoticeWithoutBothChannels) {
    struct Case {
        const char* name;
        QString current;
        QString conversationChannel;
    };
    const Case cases[] = {
        {"no open channel in the service", QString(), kPeerChannel},
        {"a conversation without a channel", kPeerChannel, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openStore.current = c.current;
        // peer is shared by the rows, so its channel is kept aside and put back before the next
        // one runs.
        const QString kept = peer->sendChannel;
        peer->sendChannel = c.conversationChannel;
        // The sender is called directly, without the timer, so the missing channel is the reason
        // that nothing goes out.
        testing_support::await(controller->sendInputStatus(QStringLiteral("start")));
        peer->sendChannel = kept;
        drain();
        EXPECT_TRUE(realtimeServer->published(kPeerChannel).empty());
    }
}

} // namespace
