/*
 * Checks the stored phrases from loading to use: paging, adding and changing, shortcut capture,
 * ordering, sending by shortcut, and the desktop panels. Three controllers take part: the chat's
 * own, reached through `phrases`, and the edit list and the add form, which a test registers when
 * it needs them. Their requests are compared with the server's log, their notices with `shown`.
 * The answer for the phrase list has to be set before listController is called, because
 * registering that controller already starts its first load.
 */
#include "input_helpers_fixture.h"

#include "app/chat_screen/useful_expressions_views.h"
#include "app/service/records/message_values.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

namespace {

using namespace input_helpers_test;
using app::ChatUsefulExpressionsController;
using app::ShortcutKey;
using app::UsefulExpressionsAddController;
using app::UsefulExpressionsListController;
using app::UsefulExpressionsModel;

// The list record spells its text key "often_messsage", while the bodies sent for saving use
// "often_message". The tests rely on both spellings, so neither may be aligned with the other.
Json phraseJson(qint64 id, const QString& text, const QString& keys = {}, double sortTime = 0) {
    return Json{{"id", id}, {"often_messsage", text.toStdString()}, {"msg_keyboard", keys.toStdString()},
                {"sort_time", sortTime}};
}

class PhrasesTest : public InputHelpersTest {
protected:
    void SetUp() override {
        InputHelpersTest::SetUp();
        // `chat` is set by the base SetUp, which therefore has to run first.
        phrases = chat->usefulExpressionsController;
    }

    // Serves `stored` page by page; `total` and a fixed page override what the server says.
    void servePhrases(int count, std::optional<int> total, std::optional<int> pageLength = std::nullopt) {
        server.on(kPhraseListPath, [count, total, pageLength](const fakes::ApiRequest& request) {
            const auto body = request.json();
            const int page = body.value("pageNum", 0);
            const int size = body.value("pageSize", 50);
            Json list = Json::array();
            // A shorter page does not shift the next one, since the start is still page times
            // size: with a length of 30 and a size of 50, page 0 holds phrases 1 to 30 and page 1
            // would begin at 51.
            const int length = pageLength.value_or(size);
            for (int i = page * size; i < count && i < page * size + length; ++i) {
                list.push_back(phraseJson(i + 1, QStringLiteral("phrase %1").arg(i + 1)));
            }
            Json data{{"list", list}, {"pageNum", page}, {"pageSize", size}};
            // Without a value the key is missing from the answer, which is a different case from a
            // total of 0.
            if (total) {
                data["total"] = *total;
            }
            return fakes::ApiAnswer::success(data);
        });
    }
    std::vector<int> requestedPages() const {
        std::vector<int> pages;
        for (const fakes::ApiRequest& request : server.requestsTo(kPhraseListPath)) {
            // A request without a page number becomes -1 and so can never match an expected page.
            pages.push_back(request.json().value("pageNum", -1));
        }
        return pages;
    }
    // The drain lets the first load run, so the phrases are usually there when the reference is
    // returned. Loads of several pages may need a further wait.
    UsefulExpressionsListController& listController() {
        auto& list = framework::Registry::instance().put(std::make_unique<UsefulExpressionsListController>(*repository));
        drain();
        return list;
    }
    UsefulExpressionsAddController& addController() {
        return framework::Registry::instance().put(std::make_unique<UsefulExpressionsAddController>(*repository));
    }

    ChatUsefulExpressionsController* phrases = nullptr;
};

TEST_F(PhrasesTest, ThePhrasesArriveServerPageAfterPage) {
    struct Case {
        const char* name;
        int stored;
        std::optional<int> total;
        std::optional<int> pageLength;
        std::vector<int> pages;
        int held;
        // The two controllers judge emptiness differently and need separate expectations: a reply
        // without a total makes the chat's flag true even with 50 phrases held, but not the edit
        // list's.
        bool chatEmpty;
        bool listEmpty;
    };
    // 120 phrases at 50 a page take three requests, bringing 50, 50 and 20. Loading stops early
    // when the total is missing, when a reply adds nothing, or when a page is shorter than asked
    // for, even if the total promises more.
    const std::vector<Case> cases = {
        {"120 phrases", 120, 120, std::nullopt, {0, 1, 2}, 120, false, false},
        {"a reply without total", 120, std::nullopt, std::nullopt, {0}, 50, true, false},
        {"a reply adding no phrase", 0, 120, std::nullopt, {0}, 0, false, false},
        {"a short page below the total", 120, 120, 30, {0}, 30, false, false},
        {"nothing stored", 0, 0, std::nullopt, {0}, 0, true, true},
    };
    for (const Case& c : cases) {
        servePhrases(c.stored, c.total, c.pageLength);
        server.clearRequests();
        phrases->requestList(true);
        // The pages go out one after another, each after the answer before it: wait for the last one.
        waitUntil([&] {
            return requestedPages() == c.pages && int(phrases->phrases.value().size()) == c.held &&
                   phrases->isEmpty.value() == c.chatEmpty;
        });
        // The wait ends as soon as the expected state is reached; draining afterwards gives a
        // surplus request the chance to show up in the log and fail the comparison.
        drain();
        EXPECT_EQ(requestedPages(), c.pages) << c.name;
        EXPECT_EQ(phrases->phrases.value().size(), c.held) << c.name;
        EXPECT_EQ(phrases->isEmpty.value(), c.chatEmpty) << c.name;
        // The edit list loads the same pages by itself, so the chat's requests must be out of the
        // log before it is counted.
        server.clearRequests();
        UsefulExpressionsListController& list = listController();
        waitUntil([&] {
            return requestedPages() == c.pages && static_cast<int>(list.phrases.size()) == c.held &&
                   list.isEmpty.value() == c.listEmpty;
        });
        drain();
        EXPECT_EQ(requestedPages(), c.pages) << c.name << " (edit list)";
        EXPECT_EQ(static_cast<int>(list.phrases.size()), c.held) << c.name << " (edit list)";
        EXPECT_EQ(list.isEmpty.value(), c.listEmpty) << c.name << " (edit list)";
        // Removed so that the next case registers a fresh one, whose first load meets the new
        // answer.
        framework::Registry::instance().remove<UsefulExpressionsListController>({}, true);
    }
}

TEST_F(PhrasesTest, AddingAndChangingSendTheirOwnBodies) {
    struct Case {
        const char* name;
        QString text;
        bool edit;
        std::optional<Json> body; // none: nothing sent
    };
    // Only a really empty text is held back; three spaces are sent as typed, without trimming. A
    // change also carries the id of the phrase and a status of 1.
    const std::vector<Case> cases = {
        {"an empty text", QString(), false, std::nullopt},
        {"three spaces", QStringLiteral("   "), false, Json{{"often_message", "   "}}},
        {"a new phrase", QStringLiteral("See you"), false, Json{{"often_message", "See you"}}},
        {"a changed text", QStringLiteral("Later"), true,
         Json{{"often_message_id", 9}, {"status", 1}, {"often_message", "Later"}}},
    };
    // One controller serves all the cases, so each starts from what the one before left. That is
    // why the checks at the end ask for add mode and an empty text.
    UsefulExpressionsAddController& add = addController();
    for (const Case& c : cases) {
        server.clearRequests();
        shown.toasts.clear();
        if (c.edit) {
            // Puts the controller into edit mode for phrase 9, whose id must then appear in the
            // body sent.
            add.pcEditUsefulExpressions(UsefulExpressionsModel::fromJson(phraseJson(9, QStringLiteral("Soon"))));
        }
        add.textController.setValue(c.text);
        add.onOk();
        drain();
        const QString path = c.edit ? kPhraseEditPath : kPhraseAddPath;
        if (!c.body) {
            EXPECT_TRUE(server.requestsTo(path).isEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(server.requestsTo(path).size(), 1) << c.name;
        EXPECT_EQ(server.requestsTo(path).front().json(), *c.body) << c.name;
        EXPECT_EQ(shown.toasts, QStringList{framework::translate(c.edit ? "already_edit" : "add_success")}) << c.name;
        EXPECT_FALSE(add.isEdit) << c.name << ": back in add mode";
        EXPECT_EQ(add.textController.value(), QString()) << c.name;
    }
}

TEST_F(PhrasesTest, AShortcutCaptureSavesOnlyAFreeShortcut) {
    struct Case {
        const char* name;
        std::vector<ShortcutKey> keys;
        std::optional<QString> saved; // "msg_keyboard" sent
        std::optional<const char*> refused;
        bool lastConsumed;
    };
    const ShortcutKey ctrl = ShortcutKey::modifier(ShortcutKey::Kind::ControlLeft);
    const ShortcutKey rightCtrl = ShortcutKey::modifier(ShortcutKey::Kind::ControlRight);
    // Left and right Ctrl count as the same key, so right Ctrl with K collides with the stored
    // "Ctrl+K". A letter alone is neither saved nor refused, and it is not consumed either.
    const std::vector<Case> cases = {
        {"Ctrl then T", {ctrl, ShortcutKey::labelled("T")}, QStringLiteral("Ctrl+T"), std::nullopt, true},
        {"a reserved shortcut", {ctrl, ShortcutKey::labelled("C")}, std::nullopt, "system_shortcuts_same", true},
        {"a duplicate with the other Ctrl", {rightCtrl, ShortcutKey::labelled("K")}, std::nullopt,
         "keyboard_shortcuts_same", true},
        {"a letter alone", {ShortcutKey::labelled("T")}, std::nullopt, std::nullopt, false},
    };
    // Phrase 1 has no shortcut and is the one edited; phrase 2 holds the shortcut that the
    // duplicate case runs into.
    server.on(kPhraseListPath, fakes::ApiAnswer::success(Json{
                                   {"list", Json::array({phraseJson(1, "one"), phraseJson(2, "two", "Ctrl+K")})},
                                   {"total", 2}}));
    UsefulExpressionsListController& list = listController();
    ASSERT_EQ(list.phrases.size(), 2u);
    for (const Case& c : cases) {
        server.clearRequests();
        shown.snackBars.clear();
        list.onPcEditKey();
        // Starts a capture on the first phrase, which also raises the editing flag on the chat's
        // own controller.
        list.onTapEditKeyIndex(0);
        EXPECT_TRUE(phrases->isEditingPhrases.value()) << c.name;
        bool consumed = false;
        for (const ShortcutKey& key : c.keys) {
            // Only the result for the last key is kept, the one that completes the shortcut or
            // stands alone.
            consumed = list.addLogicalKey(key);
        }
        EXPECT_EQ(consumed, c.lastConsumed) << c.name;
        drain();
        const QList<fakes::ApiRequest> saves = server.requestsTo(kPhraseEditPath);
        if (c.saved) {
            ASSERT_EQ(saves.size(), 1) << c.name;
            EXPECT_EQ(saves.front().json(), (Json{{"often_message_id", 1}, {"status", 1},
                                                  {"msg_keyboard", c.saved->toStdString()}}))
                << c.name;
            EXPECT_EQ(list.shortcutTextByIndex(0), *c.saved) << c.name;
            EXPECT_TRUE(list.isChanged) << c.name;
            // An index of -1 means that no phrase is being captured: a successful save ends the
            // capture by itself.
            EXPECT_EQ(list.editIndex, -1) << c.name;
            // Empties the keys the save left on phrase 1, so that they have no part in the cases
            // that follow.
            list.phrases[0].pendingKeys = app::ShortcutKeySet();
        } else {
            EXPECT_TRUE(saves.isEmpty()) << c.name;
        }
        // A refusal ends the capture as well and lowers the chat's editing flag; the user has to
        // start again.
        if (c.refused) {
            EXPECT_EQ(shown.snackBars, QStringList{framework::translate(*c.refused)}) << c.name;
            EXPECT_EQ(list.editIndex, -1) << c.name;
            EXPECT_FALSE(phrases->isEditingPhrases.value()) << c.name;
        }
    }
    list.onTapEditKeyIndex(1);
    // With only the modifier down the capture is still open and shows what it has so far.
    list.addLogicalKey(ctrl);
    EXPECT_EQ(list.currentEditShortcutText(), QStringLiteral("Ctrl"));
    list.onKeyFocusLost();
    EXPECT_EQ(list.editIndex, -1) << "a capture ends when the keyboard goes";
    EXPECT_TRUE(list.pressedKeys.isEmpty());
}

TEST_F(PhrasesTest, TheListReloadsOnceEveryOrderSaveHasAnswered) {
    server.on(kPhraseListPath,
              fakes::ApiAnswer::success(Json{{"list", Json::array({phraseJson(1, "a", {}, 30), phraseJson(2, "b", {}, 20),
                                                                   phraseJson(3, "c", {}, 10)})},
                                             {"total", 3}}));
    UsefulExpressionsListController& list = listController();
    list.onSort();
    // Turns a, b, c into c, a, b; the second move then gives c, b, a. So c goes above the 30 of a
    // and takes 31, and b goes between 31 and 30 and takes 30.5. Phrase a keeps its value, which
    // leaves two saves to send.
    list.onReorder(2, 0);
    list.onReorder(2, 1);
    ASSERT_EQ(list.phrases[0].id, 3);
    // One save fails at once while the other stays open, so the test can look at the moment
    // between the two answers.
    server.on(kPhraseEditPath, [](const fakes::ApiRequest& request) {
        return request.json().value("often_message_id", 0) == 3 ? fakes::ApiAnswer::failure(500, QStringLiteral("no"))
                                                                : fakes::ApiAnswer::hold();
    });
    int refreshes = 0;
    // The refresh event stands for the reload here and is counted in place of list requests.
    const app::IMEventSubscription watch = app::IMEventBus::instance().on<app::UsefulExpressionsRefreshListEvent>(
        [&refreshes](const app::UsefulExpressionsRefreshListEvent&) { ++refreshes; });
    server.clearRequests();
    list.onPcEditComplete();
    drain();
    EXPECT_EQ(server.requestsTo(kPhraseEditPath).size(), 2);
    EXPECT_EQ(refreshes, 0) << "one save is still out";
    EXPECT_EQ(shown.toasts, QStringList{QStringLiteral("no")});
    // Sort mode ends without waiting for the saves to be answered.
    EXPECT_FALSE(list.isSortMode.value());
    server.releaseHeld(fakes::ApiAnswer::success());
    drain();
    // The failed save counts as answered too. Waiting for successes only would leave the list
    // without its reload.
    EXPECT_EQ(refreshes, 1);
    const auto bodies = server.requestsTo(kPhraseEditPath);
    EXPECT_DOUBLE_EQ(bodies.at(0).json().value("sort_time", 0.0), 31.0);
    EXPECT_DOUBLE_EQ(bodies.at(1).json().value("sort_time", 0.0), 30.5) << "between 31 and 30, kept whole";
}

TEST_F(PhrasesTest, ARightCtrlShortcutSendsThePhraseAndKeepsTheTypedText) {
    phrases->setList({UsefulExpressionsModel::fromJson(phraseJson(1, QStringLiteral("on my way"), "Ctrl+T"))});
    chat->iController().contentController.setValue(QStringLiteral("half typed"), 10);
    QPlainTextEdit box;
    phrases->attachToInput(&box);
    // Qt gives both Ctrl keys the same key code, so the side can only be told from the native key;
    // 0xffe4 is the X11 keysym of the right one.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, 0, 0xffe4, 0);
    QApplication::sendEvent(&box, &press);
    QTest::keyClick(&box, Qt::Key_T, Qt::ControlModifier);
    drain();
    std::vector<QString> texts;
    for (const ChatMessagePtr& m : app::MessageModelExt::getChatMessageList(*group)) {
        // Time rows and entries without a position are passed over, leaving the messages proper.
        if (m->position && !m->isTimeMessage) {
            texts.push_back(app::message_values::textAt(*m->map, "text").value_or(QString()));
        }
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("on my way")), texts.end());
    // The phrase is sent past the input, so a half-written message survives the shortcut.
    EXPECT_EQ(chat->iController().contentController.text.value(), QStringLiteral("half typed"));
}

// ---- The panels ----

TEST_F(PhrasesTest, TheAddBoxRefusesThe201stCharacter) {
    // Registered before the panel is built; the text typed into the panel shows up in this
    // controller's textLength.
    UsefulExpressionsAddController& add = addController();
    app::PcUsefulExpressionsAddWidget panel;
    panel.show();
    const QString full(200, QLatin1Char('x'));
    panel.textBox()->setPlainText(full);
    // The cursor goes behind the last character, so the key would append a 201st one if it were
    // accepted.
    panel.textBox()->moveCursor(QTextCursor::End);
    QTest::keyClicks(panel.textBox(), QStringLiteral("y"));
    EXPECT_EQ(panel.textBox()->toPlainText(), full);
    EXPECT_EQ(add.textLength.value(), 200);
    EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("phraseCounter"))->text(), QStringLiteral("200/200"));
    // Emoji count as one character each.
    panel.textBox()->setPlainText(QString::fromUtf8("👍🏽ab"));
    // The thumb and its skin tone are two code points and four UTF-16 units but one visible
    // character. With the two letters that makes 3, where QString::size would say 6.
    EXPECT_EQ(add.textLength.value(), 3);
}

TEST_F(PhrasesTest, WithoutPhrasesThePanelShowsTheEmptyStateAndItsButtons) {
    server.on(kPhraseListPath, fakes::ApiAnswer::success(Json{{"list", Json::array()}, {"total", 0}}));
    // The empty answer is loaded before the panel exists, so the panel has to find its state in
    // the controller and not in a later change.
    phrases->requestList(true);
    drain();
    app::PcUsefulExpressionsListWidget panel;
    panel.bind();
    phrases->showPcListView();
    panel.placeIn(QSize(900, 600));
    EXPECT_TRUE(panel.isVisible());
    EXPECT_NE(panel.findChild<app::EmptyPhrasesWidget*>(), nullptr);
    EXPECT_NE(panel.findChild<QWidget*>(QStringLiteral("phraseAdd")), nullptr);
    EXPECT_NE(panel.findChild<QWidget*>(QStringLiteral("phraseAmend")), nullptr);
}

TEST_F(PhrasesTest, ClosingThePanelDiscardsAHalfTypedPhrase) {
    app::PcUsefulExpressionsListWidget panel;
    panel.bind();
    phrases->showPcListView();
    phrases->onAddUsefulExpressions();
    QApplication::processEvents();
    ASSERT_NE(panel.addPanel(), nullptr);
    QTest::keyClicks(panel.addPanel()->textBox(), QStringLiteral("half"));
    phrases->hidePcListView();
    // The half-typed text is checked only once the closing time has run out; the fixture's timers
    // are moved on in place of a real wait.
    timers.advance(ChatUsefulExpressionsController::kPagesCloseMs);
    EXPECT_EQ(panel.addPanel()->textBox()->toPlainText(), QString());
    EXPECT_FALSE(panel.addPanel()->controller()->isShown.value());
}

TEST_F(PhrasesTest, AFailedAddKeepsThePanelOpenWithItsText) {
    server.on(kPhraseAddPath, fakes::ApiAnswer::failure(500, QStringLiteral("try later")));
    app::PcUsefulExpressionsListWidget panel;
    panel.bind();
    phrases->showPcListView();
    phrases->onAddUsefulExpressions();
    QApplication::processEvents();
    ASSERT_NE(panel.addPanel(), nullptr);
    QTest::keyClicks(panel.addPanel()->textBox(), QStringLiteral("kept"));
    // The rebuilt buttons replace the old ones once the posted deletions ran.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Looked up only now, because a button found before the deletions could be one that is about
    // to go.
    QTest::mouseClick(panel.addPanel()->findChild<QWidget*>(QStringLiteral("phraseSure")), Qt::LeftButton);
    drain();
    EXPECT_EQ(shown.toasts, QStringList{QStringLiteral("try later")});
    EXPECT_EQ(shown.loadingShown, 1);
    // The number of dismiss calls is left open; what matters is that the loading box does not stay
    // up after a failure.
    EXPECT_GE(shown.dismissed, 1) << "the loading box is gone";
    // The panel stays open with its text after the failure, so the user can try again without
    // typing the phrase anew.
    EXPECT_TRUE(panel.addPanel()->controller()->isShown.value());
    EXPECT_EQ(panel.addPanel()->textBox()->toPlainText(), QStringLiteral("kept"));
}

} // namespace
