#include "chat_actions_fixture.h"

#include "app/conversation/useful_expressions.h"
#include "app/service/records/message_values.h"
#include "framework/registry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTest>

namespace {

using namespace chat_actions_test;
using app::ShortcutKey;
using app::UsefulExpressionsModel;
using app::message_values::textAt;

UsefulExpressionsModel phrase(const char* text, const char* keys,
                              std::optional<double> sortTime = std::nullopt) {
    Json json{{"id", 1}, {"often_messsage", text}, {"msg_keyboard", keys}};
    if (sortTime) {
        json["sort_time"] = *sortTime;
    }
    return UsefulExpressionsModel::fromJson(json);
}

// The chat input of a registered conversation controller, its keys routed through the phrase shortcuts.
class UsefulExpressionsTest : public ChatActionsTest {
protected:
    void SetUp() override {
        ChatActionsTest::SetUp();
        // The phrases reach the conversation controller through the registry, as on the chat page.
        chat = &framework::Registry::instance().put(std::move(controller));
        phrases = chat->usefulExpressionsController;
        // The phrase controller's first reading has answered, so that it replaces no list set here.
        EXPECT_TRUE(tasksEnded("usefulExpressionsList"));
        phrases->setList({phrase("on my way", "Ctrl+T"), phrase("call me", "Ctrl+Shift+K")});
        input = std::make_unique<QPlainTextEdit>();
        phrases->attachToInput(input.get());
        input->show();
        input->setFocus();
    }
    void TearDown() override {
        input.reset();
        drain();
        framework::Registry::instance().remove<ChatNewController>({}, true);
        ChatActionsTest::TearDown();
    }

public:
    // A modifier press with its side, as X11 reports it.
    void pressSided(Qt::Key key, quint32 keySymbol) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, 0, keySymbol, 0);
        QApplication::sendEvent(input.get(), &press);
    }
    void releaseSided(Qt::Key key, quint32 keySymbol) {
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, 0, keySymbol, 0);
        QApplication::sendEvent(input.get(), &release);
    }
    std::vector<QString> sentTexts() {
        std::vector<QString> texts;
        for (const ChatMessagePtr& m : ownListed(chat->messageBody)) {
            texts.push_back(textAt(*m->map, "text").value_or(QString()));
        }
        return texts;
    }

    ChatNewController* chat = nullptr;
    app::ChatUsefulExpressionsController* phrases = nullptr;
    std::unique_ptr<QPlainTextEdit> input;
};

TEST_F(UsefulExpressionsTest, AHeldModifierAndALetterSendTheMatchingPhraseAndSwallowTheLetter) {
    struct Case {
        const char* name;
        std::function<void(UsefulExpressionsTest&)> keys;
        std::optional<const char*> sent;
        std::optional<QString> typed; // what reached the box; none where the toolkit decides
    };
    const std::vector<Case> cases = {
        {"Ctrl then T",
         [](UsefulExpressionsTest& t) {
             QTest::keyPress(t.input.get(), Qt::Key_Control);
             QTest::keyClick(t.input.get(), Qt::Key_T, Qt::ControlModifier);
             QTest::keyRelease(t.input.get(), Qt::Key_Control);
         },
         "on my way", QString()},
        {"right Ctrl then T",
         [](UsefulExpressionsTest& t) {
             t.pressSided(Qt::Key_Control, 0xffe4);
             QTest::keyClick(t.input.get(), Qt::Key_T, Qt::ControlModifier);
             t.releaseSided(Qt::Key_Control, 0xffe4);
         },
         "on my way", QString()},
        {"Ctrl, Alt, T",
         [](UsefulExpressionsTest& t) {
             QTest::keyPress(t.input.get(), Qt::Key_Control);
             QTest::keyPress(t.input.get(), Qt::Key_Alt, Qt::ControlModifier);
             QTest::keyClick(t.input.get(), Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
             QTest::keyRelease(t.input.get(), Qt::Key_Alt, Qt::ControlModifier);
             QTest::keyRelease(t.input.get(), Qt::Key_Control);
         },
         std::nullopt, std::nullopt},
        {"T alone", [](UsefulExpressionsTest& t) { QTest::keyClick(t.input.get(), Qt::Key_T); }, std::nullopt,
         QStringLiteral("t")},
        {"Shift alone",
         [](UsefulExpressionsTest& t) {
             QTest::keyPress(t.input.get(), Qt::Key_Shift);
             QTest::keyRelease(t.input.get(), Qt::Key_Shift);
         },
         std::nullopt, QString()},
    };
    const QString channel = chat->messageBody->sendChannel;
    for (const Case& c : cases) {
        input->clear();
        seen.clear();
        const std::size_t before = sentTexts().size();
        const std::size_t publishedBefore = realtimeServer->published(channel).size();
        c.keys(*this);
        if (c.sent) {
            // Waits for the phrase at the fake service, then steps its clock, which moves only when told:
            // two equal phrases stay two messages.
            published(channel, publishedBefore + 1);
            EXPECT_TRUE(waitUntil([&] { return sentTexts().size() >= before + 1; })) << c.name;
        } else {
            drain();
        }
        const std::vector<QString> texts = sentTexts();
        if (c.sent) {
            ASSERT_EQ(texts.size(), before + 1) << c.name;
            EXPECT_TRUE(std::count(texts.begin(), texts.end(), QString::fromUtf8(*c.sent)) >= 1) << c.name;
        } else {
            EXPECT_EQ(texts.size(), before) << c.name;
        }
        if (c.typed) {
            EXPECT_EQ(input->toPlainText(), *c.typed) << c.name;
        }
        EXPECT_TRUE(phrases->pressedKeys.isEmpty()) << c.name << ": every key was let go";
    }
}

TEST_F(UsefulExpressionsTest, AClickedPhraseLeavesAHalfTypedMentionInTheInput) {
    chat->openConversation(group);
    // The group's members and details are in.
    EXPECT_TRUE(tasksEnded("loadAllMemberList"));
    EXPECT_TRUE(tasksEnded("getGroupInfo"));
    app::ChatInputController& box = chat->iController();
    box.contentController.text.setValue(QStringLiteral("hi @Al"));
    box.contentController.atList = {app::AtMention{3, 6, QStringLiteral("12"), QStringLiteral("Al")}};

    phrases->sendMessageByUsefulExpressionsModel(phrase("on my way", ""));
    const std::vector<Json> sent = published(kGroupChannel, 1);

    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().at("mType"), "text");
    EXPECT_EQ(sent.front().at("text"), "on my way");
    EXPECT_FALSE(sent.front().contains("userList"));
    EXPECT_EQ(box.contentController.text.value(), QStringLiteral("hi @Al"));
    ASSERT_EQ(box.contentController.atList.size(), 1u);
    EXPECT_EQ(box.contentController.atList.front().userId, QStringLiteral("12"));
}

TEST_F(UsefulExpressionsTest, ClosingThePanelClosesBothPagesAMomentLater) {
    auto& registry = framework::Registry::instance();
    auto& list = registry.put(std::make_unique<app::UsefulExpressionsListController>(*repository));
    auto& add = registry.put(std::make_unique<app::UsefulExpressionsAddController>(*repository));
    list.isShown.setValue(true);
    add.isShown.setValue(true);
    add.textController.setValue(QStringLiteral("draft"));
    phrases->showPcListView();
    EXPECT_TRUE(phrases->isListShown.value());
    phrases->hidePcListView();
    EXPECT_FALSE(phrases->isListShown.value());
    timers.advance(99);
    EXPECT_TRUE(list.isShown.value());
    timers.advance(1);
    EXPECT_FALSE(list.isShown.value());
    EXPECT_FALSE(add.isShown.value());
    EXPECT_EQ(add.textController.value(), QString()) << "reset";
    registry.remove<app::UsefulExpressionsListController>({}, true);
    registry.remove<app::UsefulExpressionsAddController>({}, true);
}

TEST_F(UsefulExpressionsTest, ADraggedPhraseTakesAKeyBetweenItsNewNeighbours) {
    struct Case {
        const char* name;
        std::vector<double> keys;
        int from, to;
        std::optional<double> newKey; // of the moved phrase; none when nothing changes
    };
    const std::vector<Case> cases = {
        {"to the top", {100, 50, 20}, 2, 0, 101},
        {"to the bottom", {10, 7, 5}, 0, 3, 4},
        {"between two", {10, 7, 3}, 2, 1, 8.5},
        {"a list of one", {10}, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        app::UsefulExpressionsListController list(*repository);
        for (double key : c.keys) {
            list.phrases.push_back(phrase("p", "", key));
        }
        list.onReorder(c.from, c.to);
        if (!c.newKey) {
            EXPECT_FALSE(list.isOrderChanged.value()) << c.name;
            EXPECT_FALSE(list.phrases.front().newSortTime.has_value()) << c.name;
            continue;
        }
        EXPECT_TRUE(list.isOrderChanged.value()) << c.name;
        const auto moved = std::find_if(list.phrases.begin(), list.phrases.end(),
                                        [](const UsefulExpressionsModel& p) { return p.isMoved; });
        ASSERT_NE(moved, list.phrases.end()) << c.name;
        EXPECT_DOUBLE_EQ(*moved->newSortTime, *c.newKey) << c.name;
    }
}

TEST(UsefulExpressionsRecord, ThePhraseIsReadFromTheServersSpellingAndWrittenBackSo) {
    const UsefulExpressionsModel read =
        UsefulExpressionsModel::fromJson(Json{{"id", 5},
                                              {"often_messsage", "hello"},
                                              {"msg_keyboard", "ctrl+t"},
                                              {"sort_time", 3.5},
                                              {"create_time", "2026-12-01T10:00:00.000Z"}});
    EXPECT_EQ(read.oftenMesssage, QStringLiteral("hello"));
    EXPECT_EQ(read.savedKeys.size(), 2);
    const Json written = read.toJson();
    EXPECT_EQ(written.at("often_messsage"), "hello");
    EXPECT_EQ(written.at("sort_time"), 3.5);
    EXPECT_EQ(written.at("create_time"), "2026-12-01T10:00:00.000Z");
    EXPECT_FALSE(written.contains("shortcutKeys"));
}

} // namespace
