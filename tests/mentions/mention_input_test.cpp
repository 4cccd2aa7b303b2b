// The mention input widget under the offscreen platform: real key presses and input-method events.
#include "app/ui_kit/mention_input.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

using app::AtTextEdit;
using app::AtTextSpanController;
using app::TextSpanPart;
using Style = TextSpanPart::Style;

class MentionInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        controller.isAtEnabled = true;
        controller.onAtTyped = [this] { ++atTyped; };
        edit = std::make_unique<AtTextEdit>(&controller);
        edit->resize(400, 120);
        edit->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(edit.get()));
        edit->setFocus();
        settle();
    }

    // The redraw and what it deferred run on later turns.
    static void settle() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
        }
    }

    void typeKeys(const QString& keys) {
        for (const QChar key : keys) {
            QTest::keyClicks(edit.get(), QString(key));
            settle();
        }
    }

    AtTextSpanController controller;
    std::unique_ptr<AtTextEdit> edit;
    int atTyped = 0;
};

TEST_F(MentionInputTest, ThePreeditIsDrawnUnderlinedAndCountsOnlyOnceCommitted) {
    typeKeys(QStringLiteral("hi "));
    ASSERT_EQ(controller.text.value(), QStringLiteral("hi "));

    QInputMethodEvent composing(QStringLiteral("@"), {});
    QCoreApplication::sendEvent(edit.get(), &composing);
    settle();
    EXPECT_EQ(controller.text.value(), QStringLiteral("hi ")) << "the unfinished text is not in the text";
    EXPECT_EQ(atTyped, 0);
    ASSERT_TRUE(controller.composing.has_value());
    EXPECT_EQ(controller.composing->preedit, QStringLiteral("@"));
    EXPECT_EQ(controller.composing->position, 3);
    EXPECT_EQ(edit->spans(), (std::vector<TextSpanPart>{{QStringLiteral("hi "), Style::base},
                                                        {QStringLiteral("@"), Style::composing},
                                                        {QString(), Style::base}}));
    const QTextLayout* layout = edit->document()->firstBlock().layout();
    ASSERT_EQ(layout->preeditAreaText(), QStringLiteral("@"));
    bool underlined = false;
    for (const QTextLayout::FormatRange& range : layout->formats()) {
        if (range.start == layout->preeditAreaPosition() && range.length == 1 &&
            range.format.fontUnderline()) {
            underlined = true;
        }
    }
    EXPECT_TRUE(underlined) << "the line draws the unfinished text underlined";

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("@"));
    QCoreApplication::sendEvent(edit.get(), &commit);
    settle();
    EXPECT_EQ(controller.text.value(), QStringLiteral("hi @"));
    EXPECT_FALSE(controller.composing.has_value());
    EXPECT_EQ(atTyped, 1) << "committed, the @ counts as typed";
}

TEST_F(MentionInputTest, BackspaceIntoAMentionRemovesItWholeAndTheMentionsAreColoured) {
    typeKeys(QStringLiteral("hi @"));
    ASSERT_EQ(atTyped, 1);
    app::FriendList ann;
    ann.userId = 7;
    ann.nickName = QStringLiteral("Ann");
    controller.addAtFriend({ann});
    settle();
    ASSERT_EQ(edit->toPlainText(), QStringLiteral("hi @Ann  "));
    EXPECT_EQ(edit->textCursor().position(), 9);

    const QTextLayout* layout = edit->document()->firstBlock().layout();
    bool coloured = false;
    for (const QTextLayout::FormatRange& range : layout->formats()) {
        if (range.start == 3 && range.length == 4 &&
            range.format.foreground().color() == QColor::fromRgba(app::kMentionSpanColor)) {
            coloured = true;
        }
    }
    EXPECT_TRUE(coloured);

    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(7);
    edit->setTextCursor(cursor);
    settle();
    QTest::keyClick(edit.get(), Qt::Key_Backspace);
    settle();
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("hi   "));
    EXPECT_EQ(edit->textCursor().position(), 3);
    EXPECT_TRUE(controller.atList.empty());
}

TEST_F(MentionInputTest, TheCaretIsMovedOutOfAMention) {
    typeKeys(QStringLiteral("@"));
    app::FriendList bob;
    bob.userId = 8;
    bob.nickName = QStringLiteral("Bob");
    controller.addAtFriend({bob});
    settle();
    ASSERT_EQ(edit->toPlainText(), QStringLiteral("@Bob  "));
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(0);
    edit->setTextCursor(cursor);
    settle();
    QTest::keyClick(edit.get(), Qt::Key_Right);
    settle();
    EXPECT_EQ(edit->textCursor().position(), 4);
    QTest::keyClick(edit.get(), Qt::Key_Left);
    settle();
    EXPECT_EQ(edit->textCursor().position(), 0);
}

} // namespace
