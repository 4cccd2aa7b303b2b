/*
 * Types, pastes and clicks into the input boxes and checks that the visible QLineEdit and the
 * TextInput behind it end up with the same text. Most tests create a TextInput, hand it to a box
 * in the fixture's window, feed the box's inner field through typeInto or pasteInto, and read the
 * result from input.value() and field->text(). The TextInput holds the shared state: a box built
 * later, or a second box on the same input, shows what is in it. Tests of focus also need the
 * window to be active before they click.
 */
#include "kit_fixture.h"

#include "app/ui_kit/pwd_input_box.h"
#include "app/ui_kit/text_inputs.h"
#include "app/ui_kit/throttle_button.h"

using namespace app;
using kit_tests::pasteInto;
using kit_tests::typeInto;

namespace {

class InputsTest : public kit_tests::UiKitTest {};

// The filter works per character and not per edit: a paste of 12-34 loses its hyphen and keeps
// 1234, where a refusal of the whole edit would leave the field empty. At the limit of twenty the
// text already there wins, so the extra digit is dropped and nothing shifts.
TEST_F(InputsTest, PhoneBoxLetsOnlyDigitsThroughUpToTwenty)
{
    struct Case {
        const char* name;
        QString start;
        QString typed;
        QString pasted;
        QString expected;
    };
    const Case cases[] = {
        {"letters are refused", {}, QStringLiteral("12ab3"), {}, QStringLiteral("123")},
        {"a twenty-first digit is refused", QStringLiteral("12345678901234567890"), QStringLiteral("1"), {},
         QStringLiteral("12345678901234567890")},
        {"a pasted 12-34 keeps its digits", {}, {}, QStringLiteral("12-34"), QStringLiteral("1234")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextInput input{c.start};
        auto* box = new PhoneInputBox(input, {}, {}, QStringLiteral("55"), QStringLiteral("phone"), std::nullopt,
                                      window.get());
        box->resize(400, 40);
        box->show();
        QLineEdit* field = box->formField()->field();
        // The cursor goes to the end so that the typed digit would be the twenty-first and not
        // land inside the number. For a case with an empty start this is position 0.
        if (!c.typed.isEmpty()) {
            field->setCursorPosition(field->text().size());
            typeInto(field, c.typed);
        }
        if (!c.pasted.isEmpty()) {
            pasteInto(field, c.pasted);
        }
        EXPECT_EQ(field->text(), c.expected);
        EXPECT_EQ(input.value(), c.expected);
        // The box is a child of the shared window, so without this delete the boxes of earlier
        // cases would pile up there while the next case runs.
        delete box;
    }
}

// Unlike a plain length limit, which would cut the text, this box goes back to the last text it
// accepted. Typing abcdefg accepts each step up to abcdef, and the seventh letter brings that
// back. Pasting ten letters at once has no accepted step before it, so the result is the empty
// text and not abcdef.
TEST_F(InputsTest, PasswordBoxPutsTheLastAcceptedTextBackWhenTooLong)
{
    struct Case {
        const char* name;
        std::optional<int> maxLength;
        QString typed;
        QString pasted;
        QString expected;
    };
    const Case cases[] = {
        {"a seventh character leaves the first six", 6, QStringLiteral("abcdefg"), {}, QStringLiteral("abcdef")},
        {"a long paste into an empty box leaves it empty", 6, {}, QStringLiteral("abcdefghij"), QString()},
        {"without a maximum any text is accepted", std::nullopt, QStringLiteral("abcdefghijklmnopqrstuvwxyz"), {},
         QStringLiteral("abcdefghijklmnopqrstuvwxyz")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextInput input{QString()};
        PwdInputBoxOptions options;
        options.maxLength = c.maxLength;
        auto* box = new PwdInputBoxNew(true, input, {}, options, window.get());
        box->resize(400, 60);
        box->show();
        QLineEdit* field = box->textField()->field();
        if (!c.typed.isEmpty()) {
            typeInto(field, c.typed);
        }
        if (!c.pasted.isEmpty()) {
            pasteInto(field, c.pasted);
        }
        // Runs posted events before the comparison, so that a correction the box makes through the
        // event queue has reached both the field and the input.
        QCoreApplication::processEvents();
        EXPECT_EQ(input.value(), c.expected);
        EXPECT_EQ(field->text(), c.expected);
        delete box;
    }
}

// The accepted text belongs to the box and not to the TextInput. After a rebuild the field still
// shows abcdef, taken from the input, but the new box has accepted nothing yet. One more letter
// therefore falls back to the empty text, where the first box would have gone back to abcdef.
TEST_F(InputsTest, APasswordBoxBuiltAgainForgetsWhatItAccepted)
{
    TextInput input{QString()};
    PwdInputBoxOptions options;
    options.maxLength = 6;
    auto* first = new PwdInputBoxNew(true, input, {}, options, window.get());
    first->show();
    typeInto(first->textField()->field(), QStringLiteral("abcdef"));
    ASSERT_EQ(input.value(), QStringLiteral("abcdef"));
    delete first;

    int eyes = 0;
    auto* rebuilt = new PwdInputBoxNew(false, input, [&eyes] { ++eyes; }, options, window.get());
    rebuilt->show();
    QLineEdit* field = rebuilt->textField()->field();
    EXPECT_EQ(field->text(), QStringLiteral("abcdef"));
    // Puts the cursor behind the sixth letter, so that the g makes the text seven long and breaks
    // the maximum of 6.
    field->setCursorPosition(6);
    typeInto(field, QStringLiteral("g"));
    QCoreApplication::processEvents();
    EXPECT_EQ(input.value(), QString()) << "the memory starts empty at each build";

    // The first constructor argument decides whether the text is hidden: false gives the normal
    // echo mode. The icon names what a press would do next and not the present state, so visible
    // text goes with ic_hide_password and hidden text with ic_show_password.
    EXPECT_EQ(field->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(rebuilt->eyeIcon(), QStringLiteral("ic_hide_password"));
    sendClick(rebuilt->eyesButton());
    EXPECT_EQ(eyes, 1);
    const PwdInputBoxNew hidden(true, input, {}, options);
    EXPECT_EQ(hidden.textField()->field()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(hidden.eyeIcon(), QStringLiteral("ic_show_password"));
}

// With default options the seventeenth digit is dropped and the first sixteen stay, so this field
// cuts where the password box above restores. The delete button is not created at all by default,
// hence the null check.
TEST_F(InputsTest, CommonFormFieldHidesItsTextAndStopsAtSixteenByDefault)
{
    TextInput input{QString()};
    auto* form = new CommonFormField(input, {}, window.get());
    form->resize(300, 30);
    form->show();
    EXPECT_EQ(form->field()->echoMode(), QLineEdit::Password);
    // With Qt::NoContextMenu the line edit leaves the context menu to its parent, so its own menu
    // with copy and paste does not open.
    EXPECT_EQ(form->field()->contextMenuPolicy(), Qt::NoContextMenu);
    typeInto(form->field(), QStringLiteral("12345678901234567"));
    EXPECT_EQ(input.value(), QStringLiteral("1234567890123456"));
    EXPECT_EQ(form->deleteButton(), nullptr);

    CommonFormFieldOptions shown;
    shown.obscureText = false;
    shown.showDelete = true;
    // Built on the same input as the first field, so that clearing through this one's delete
    // button must also empty the other.
    auto* plain = new CommonFormField(input, shown, window.get());
    plain->show();
    EXPECT_EQ(plain->field()->echoMode(), QLineEdit::Normal);
    ASSERT_NE(plain->deleteButton(), nullptr);
    sendClick(plain->deleteButton());
    EXPECT_EQ(input.value(), QString());
    EXPECT_EQ(form->field()->text(), QString()) << "both fields follow the one input";
}

// The subtree is barred from focus, which a plain QLineEdit obeys. A press on the box's own field
// lifts the bar for the whole subtree and then takes the focus, so descendantsFocusable is true
// again at the end.
TEST_F(InputsTest, AFieldUnderASubtreeWithoutFocusStillTakesItWhenPressed)
{
    auto* subtree = new QWidget(window.get());
    subtree->setGeometry(0, 0, 400, 100);
    TextInput input{QString()};
    auto* box = new InputBoxWidget(input, {}, subtree);
    box->setGeometry(0, 0, 400, 60);
    subtree->show();
    window->activateWindow();
    // A widget reports hasFocus only in the active window, so without this wait the focus checks
    // could fail for reasons unrelated to the boxes.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* plain = new QLineEdit(subtree);
    plain->setGeometry(0, 70, 200, 24);
    plain->show();
    // Called after both fields exist, so that the plain one is already in the subtree when its
    // descendants lose the focus.
    ImFocnsNodeManager::setDescendantsFocusable(subtree, false);
    click(plain);
    EXPECT_FALSE(plain->hasFocus()) << "a plain field in the subtree stays without the focus";
    QLineEdit* field = box->formField()->field();
    click(field);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_TRUE(ImFocnsNodeManager::descendantsFocusable(subtree));
}

// The eye depends on the clear button: asking for the eye alone gives neither. The boxes in the
// table have no parent and are never shown, since which buttons exist is settled at construction.
TEST_F(InputsTest, NewerBoxesShowClearAndEyeOnlyWhenAskedAndFocusOnABoxPress)
{
    struct Case {
        const char* name;
        bool showClear;
        bool showEye;
        bool clearShown;
        bool eyeShown;
    };
    const Case cases[] = {
        {"nothing to clear: neither button, even with the eye asked for", false, true, false, false},
        {"clear without eye", true, false, true, false},
        {"clear and eye", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextInput input{QStringLiteral("secret")};
        CommonInputBoxOptions options;
        options.showClear = c.showClear;
        options.showEye = c.showEye;
        options.obscure = true;
        ZavezozorCommonInputBox box(input, options);
        EXPECT_EQ(box.clearButton() != nullptr, c.clearShown);
        EXPECT_EQ(box.eyeButton() != nullptr, c.eyeShown);
        EXPECT_EQ(box.formField()->field()->echoMode(), QLineEdit::Password);
        // The first case has no clear button, so the press is tried just where one was created.
        if (box.clearButton()) {
            sendClick(box.clearButton());
            EXPECT_EQ(input.value(), QString());
        }
    }
    TextInput code{QString()};
    CodeInputBoxOptions codeOptions;
    codeOptions.showClear = true;
    EXPECT_EQ(ZavezozorCodeInputBox(code, codeOptions).eyeButton(), nullptr) << "never a show/hide button";

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    TextInput text{QString()};
    auto* common = new ZavezozorCommonInputBox(text, {}, window.get());
    common->setGeometry(0, 0, 400, 40);
    common->show();
    auto* phone = new PhoneInputBox(text, {}, {}, QStringLiteral("55"), QString(), std::nullopt, window.get());
    phone->setGeometry(0, 100, 400, 40);
    phone->show();
    // The point lies 5 pixels from the right edge of the 400 pixel wide box, beside its field.
    // This press comes first, so that a focus gained by the other box cannot be mistaken for its
    // effect.
    click(phone, QPoint(395, 20));
    EXPECT_FALSE(phone->formField()->field()->hasFocus()) << "a press beside the phone field does nothing";
    click(common, QPoint(36, 20));
    EXPECT_TRUE(common->formField()->field()->hasFocus()) << "a press on the box's empty area focuses its field";
}

TEST_F(InputsTest, FormFieldShowsItsValidatorsMessageOnlyWhenValidated)
{
    IMTextFormFieldOptions options;
    // An engaged optional carries the error message, and nullopt means the text is valid.
    options.validator = [](const QString& text) -> std::optional<QString> {
        return text.isEmpty() ? std::optional<QString>(QStringLiteral("required")) : std::nullopt;
    };
    auto* form = new IMTextFormField(options, window.get());
    form->show();
    EXPECT_EQ(form->errorText(), QString()) << "boxes never validate by themselves";
    EXPECT_FALSE(form->validate());
    EXPECT_EQ(form->errorText(), QStringLiteral("required"));
    // Typing makes the text valid, and the next validate() both returns true and empties the
    // earlier message.
    typeInto(form->field(), QStringLiteral("x"));
    EXPECT_TRUE(form->validate());
    EXPECT_EQ(form->errorText(), QString());
}

} // namespace
