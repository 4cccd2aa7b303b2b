/*
 * Tests the passcode keypad from its controller out to the painted widgets. Keys feed digits or
 * "X" into the controller, which keeps an entry of up to four digits and publishes its changes;
 * listeners, dots and boxes follow it. An error empties the entry but stays visible until the next
 * digit or an explicit cancel. Layout is checked by geometry and colours by grabbing pixels. The
 * separate text field holds up to six characters.
 */
#include "app/ui_kit/lock_keypad.h"
#include "app/ui_kit/password_inputs.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using namespace app;

namespace {

// What the controller published, as a listener sees it.
struct Published {
    QStringList values;
    // A QObject member makes the struct impossible to copy, so the this pointer held by the
    // listener keeps pointing at the right object.
    QObject context;
    explicit Published(PasswordInputController& controller)
    {
        controller.listen(&context, [this](const QString& text) { values << text; });
    }
};

// published holds the whole entry after each change, not the single key, and has no item for a key
// that changed nothing.
struct EntryCase {
    const char* name;
    QStringList keys;
    QStringList published;
    QString finalEntry;
};

class KeypadEntry : public testing::TestWithParam<EntryCase> {};

TEST_P(KeypadEntry, PublishesEachChangeOfTheEntry)
{
    PasswordInputController controller;
    Published seen(controller);
    for (const QString& key : GetParam().keys) {
        controller.addInput(key);
    }
    EXPECT_EQ(seen.values, GetParam().published);
    EXPECT_EQ(controller.firstPassword(), GetParam().finalEntry);
}

// A fifth digit and an "X" on an empty entry change nothing and publish nothing. In 7, X, X, 8
// only the first "X" counts, giving "7", "", "8".
INSTANTIATE_TEST_SUITE_P(
    Keys, KeypadEntry,
    testing::Values(EntryCase{"FifthDigitIgnored", {"1", "2", "3", "4", "5"}, {"1", "12", "123", "1234"}, "1234"},
                    EntryCase{"ClearOnEmptyPublishesNothing", {"X"}, {}, ""},
                    EntryCase{"ClearDropsTheWholeEntry", {"1", "2", "X"}, {"1", "12", ""}, ""},
                    EntryCase{"ClearTwiceOnlyOnce", {"7", "X", "X", "8"}, {"7", "", "8"}, "8"},
                    EntryCase{"FullEntryClearsAndRestarts", {"1", "2", "3", "4", "X", "9"},
                              {"1", "12", "123", "1234", "", "9"}, "9"}),
    [](const testing::TestParamInfo<EntryCase>& param) { return std::string(param.param.name); });

TEST(KeypadController, ErrorStateEmptiesTheEntryAndTheNextDigitClearsIt)
{
    PasswordInputController controller;
    Published seen(controller);
    for (const char* key : {"1", "2", "3", "9"}) {
        controller.addInput(key);
    }
    controller.setInputPasswordError();
    EXPECT_TRUE(controller.isError());
    EXPECT_EQ(controller.firstPassword(), "");
    EXPECT_EQ(seen.values.last(), "");

    // Clearing an empty entry publishes nothing and leaves the error shown.
    controller.clearText();
    EXPECT_TRUE(controller.isError());

    // The digit both ends the error and starts a new entry, so no separate clear is needed after a
    // wrong code.
    controller.addInput("5");
    EXPECT_FALSE(controller.isError());
    EXPECT_EQ(seen.values.last(), "5");

    controller.setInputPasswordError();
    controller.setCancelErrorState();
    EXPECT_FALSE(controller.isError());
    // One empty string comes from the error and one from the cancel, which publishes even though
    // the entry is already empty, unlike clearText.
    EXPECT_EQ(seen.values.mid(seen.values.size() - 2), (QStringList{"", ""}));
}

TEST(KeypadController, ALateListenerFirstGetsTheLatestValueAndNothingAfterDispose)
{
    PasswordInputController controller;
    Published early(controller);
    EXPECT_TRUE(early.values.isEmpty()) << "nothing was published yet";

    controller.addInput("4");
    controller.addInput("2");
    Published late(controller);
    // A late listener gets the current entry, "42", and not the earlier "4".
    EXPECT_EQ(late.values, QStringList{"42"});

    controller.dispose();
    // After dispose neither a digit nor an error reaches a listener, so both lists stay as they
    // were.
    controller.addInput("1");
    controller.setInputPasswordError();
    EXPECT_EQ(early.values, (QStringList{"4", "42"}));
    EXPECT_EQ(late.values, QStringList{"42"});
}

struct WidthCase {
    PasswordInputKeyboardType type;
    int width;
    int keyWidth;
    int spacing;
};

class KeypadLayout : public testing::TestWithParam<WidthCase> {};

TEST_P(KeypadLayout, KeysAreAThirdOfTheWidthLessSpacingInRowsOfThree)
{
    const WidthCase& c = GetParam();
    PasswordInputController controller;
    PasswordInputKeyboard keyboard(&controller, c.type);
    keyboard.resize(c.width, keyboard.heightForWidth(c.width));
    keyboard.show();
    // The two gaps come off first and the third is rounded down: (300 - 20) / 3 gives 93, (300 -
    // 32) / 3 gives 89 and (301 - 20) / 3 is still 93.
    EXPECT_EQ(keyboard.keyWidth(), c.keyWidth);

    // Round keys are as high as they are wide; the others have a fixed height of 48.
    const int rowHeight = c.type == PasswordInputKeyboardType::round ? c.keyWidth : 48;
    const QStringList& labels = PasswordInputKeyboard::labels();
    for (int i = 0; i < labels.size(); ++i) {
        QWidget* key = keyboard.keyFor(labels.at(i));
        // An empty label has no key but still takes up its cell, so the index goes on counting and
        // later keys keep their column.
        if (labels.at(i).isEmpty()) {
            EXPECT_EQ(key, nullptr);
            continue;
        }
        ASSERT_NE(key, nullptr) << labels.at(i).toStdString();
        // For a normal keyboard 300 wide, index 4 is column 1 of row 1, at x = 93 + 10 = 103 and y
        // = 48 + 10 = 58.
        EXPECT_EQ(key->geometry(), QRect((i % 3) * (c.keyWidth + c.spacing), (i / 3) * (rowHeight + c.spacing),
                                         c.keyWidth, rowHeight))
            << labels.at(i).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Types, KeypadLayout,
                         testing::Values(WidthCase{PasswordInputKeyboardType::normal, 300, 93, 10},
                                         WidthCase{PasswordInputKeyboardType::round, 300, 89, 16},
                                         WidthCase{PasswordInputKeyboardType::normal, 301, 93, 10},
                                         WidthCase{PasswordInputKeyboardType::round, 110, 26, 16}));

TEST(KeypadKeys, ClickingKeysFeedsTheControllerAndAReleaseOutsideDoesNot)
{
    for (const auto type : {PasswordInputKeyboardType::normal, PasswordInputKeyboardType::round}) {
        PasswordInputController controller;
        PasswordInputKeyboard keyboard(&controller, type);
        keyboard.resize(300, keyboard.heightForWidth(300));
        keyboard.show();
        for (const char* label : {"7", "0", "3"}) {
            QTest::mouseClick(keyboard.keyFor(label), Qt::LeftButton);
        }
        EXPECT_EQ(controller.firstPassword(), "703");

        // Pressed on "5", released over "6": no digit.
        QWidget* five = keyboard.keyFor("5");
        QTest::mousePress(five, Qt::LeftButton);
        // The point is in the pressed key's coordinates. Twenty pixels past its edge clears the
        // gap of 10 or 16 and lies over the next key.
        QTest::mouseRelease(five, Qt::LeftButton, {}, QPoint(five->width() + 20, 5));
        EXPECT_EQ(controller.firstPassword(), "703");

        QTest::mouseClick(keyboard.keyFor("X"), Qt::LeftButton);
        EXPECT_EQ(controller.firstPassword(), "");
    }
}

TEST(KeypadKeys, PlainKeysShowTheirPressedAndClearColours)
{
    KeyboardKey digit("1", 90, {});
    KeyboardKey clear("X", 90, {});
    EXPECT_EQ(digit.keyColor(), QColor(0xFF646465));
    EXPECT_EQ(clear.keyColor(), QColor(Qt::black));
    QTest::mousePress(&digit, Qt::LeftButton);
    EXPECT_EQ(digit.keyColor(), QColor(0xFF6715FF));
    // keyColor() gives the state; the grabbed pixel shows that the painting follows it, both on
    // press and after release.
    EXPECT_EQ(digit.grab().toImage().pixelColor(45, 3), QColor(0xFF6715FF));
    QTest::mouseRelease(&digit, Qt::LeftButton);
    EXPECT_EQ(digit.grab().toImage().pixelColor(45, 3), QColor(0xFF646465));
}

// Renders the widget afresh on each call, which also works for widgets that were never shown.
QColor pixelAt(QWidget& widget, QPointF point)
{
    return widget.grab().toImage().pixelColor(point.toPoint());
}

TEST(KeypadProgress, DotsAndBoxesTurnRedOnErrorAndBackOnTheNextDigit)
{
    PasswordInputController controller;
    PasswordIndicatorView dots(&controller);
    dots.resize(160, 20);
    PasswordTextView boxes(&controller);
    boxes.resize(300, 60);
    const QColor red(0xFFFA5151);
    const QColor accent(0xFF6715FF);
    const QColor next(0xFF6715FF);
    const QColor ordinary(0xFFDDDDDF);

    for (const char* key : {"1", "2", "3", "4"}) {
        controller.addInput(key);
    }
    // The error empties the entry, yet all four dots and boxes must turn red, so their colour
    // cannot depend on the number of digits.
    controller.setInputPasswordError();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pixelAt(dots, dots.dotRect(i).center()), red) << i;
        // Samples just below the box's top edge, away from the middle where the mark is drawn.
        EXPECT_EQ(pixelAt(boxes, boxes.boxRect(i).topLeft() + QPointF(25, 1)), red) << i;
        EXPECT_TRUE(boxes.boxMark(i).isEmpty());
    }

    controller.addInput("8");
    EXPECT_EQ(pixelAt(dots, dots.dotRect(0).center()), accent);
    const QColor faded = pixelAt(dots, dots.dotRect(1).center());
    EXPECT_NE(faded, accent);
    EXPECT_NE(faded, red);
    // The tolerance leaves room for 8-bit rounding: 0.3 * 255 = 76.5, and 77 / 255 is about 0.302.
    EXPECT_NEAR(dots.fillColor(1).alphaF(), 0.3, 0.002);
    EXPECT_EQ(boxes.boxMark(0), "✱");
    EXPECT_EQ(boxes.boxMark(1), "");
    EXPECT_EQ(pixelAt(boxes, boxes.boxRect(0).topLeft() + QPointF(25, 1)), ordinary);
    // With one digit entered, box 1 is the next to fill and is highlighted, while the filled box 0
    // and the later box 2 stay ordinary.
    EXPECT_EQ(pixelAt(boxes, boxes.boxRect(1).topLeft() + QPointF(25, 1)), next);
    EXPECT_EQ(pixelAt(boxes, boxes.boxRect(2).topLeft() + QPointF(25, 1)), ordinary);
}

TEST(PasswordTextFieldTest, ShowsOneMarkPerCharacterAndReportsTheText)
{
    QStringList changes;
    PasswordTextField field([&](const QString& text) { changes << text; });
    field.resize(320, 60);
    field.show();

    field.setText("12");
    // There are always six boxes; those not yet filled hold a space and not an empty string.
    EXPECT_EQ(field.boxTexts(), (QStringList{"*", "*", " ", " ", " ", " "}));
    EXPECT_EQ(changes, QStringList{"12"});

    field.setText("1234567");
    EXPECT_EQ(field.text(), "123456") << "the field holds at most six characters";
    EXPECT_EQ(field.boxTexts(), QStringList(6, "*"));

    EXPECT_EQ(field.boxRect(0).width(), 44);
    // The boxes are QRectF, whose right() is exactly left + width, so the difference is the full
    // gap of 5.
    EXPECT_EQ(field.boxRect(1).left() - field.boxRect(0).right(), 5);
}

TEST(PasswordTextFieldTest, AClickOnTheBoxesFocusesTheHiddenField)
{
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* field = new PasswordTextField({}, {}, &window);
    field->setGeometry(0, 40, 320, 60);
    window.resize(320, 100);
    window.show();
    QApplication::setActiveWindow(&window);
    // Another field takes the focus first, so that focus on the hidden field can only come from
    // the click. The window must be active, or hasFocus() would stay false.
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // The click lands on whatever lies at that point, as a real one would.
    const QPoint point = field->boxRect(2).center().toPoint();
    QWidget* target = field->childAt(point);
    ASSERT_NE(target, nullptr);
    // The event goes to the child, so the point is converted from the field's coordinates to the
    // child's.
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(field, point));
    EXPECT_TRUE(field->field()->hasFocus());
    // Being read-only, the hidden field can hold the focus without key presses editing its text.
    EXPECT_TRUE(field->field()->isReadOnly());
}

} // namespace
