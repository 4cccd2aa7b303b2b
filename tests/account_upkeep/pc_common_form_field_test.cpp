/*
 * Checks the form field by itself, without a page or server: which buttons it builds from its
 * options, and how typing and clearing pass between the line edit and the TextInput bound to it.
 * Each row builds a new input and field, so no text or button carries over.
 */
#include "app/ui_kit/pc_common_form_field.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_timers.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(PCCommonFormField, TheButtonsShowOnlyWithTheSuffixAndTheEyeOnlyWhenAsked)
{
    struct Case {
        const char* name;
        bool showSuffix;
        bool showEye;
        bool eyeOpen;
        bool clearShown;
        const char* eye; // nullptr: no eye
    };
    // The suffix flag outranks the eye: in the first row the eye is asked for and still neither
    // button exists. The asset names run opposite to the state, with the closed eye drawing
    // zavezozor_open_eye and the open one zavezozor_eye.
    const Case cases[] = {
        {"no suffix, eye asked", false, true, true, false, nullptr},
        {"suffix without eye", true, false, false, true, nullptr},
        {"suffix with the closed eye", true, true, false, true, "zavezozor_open_eye"},
        {"suffix with the open eye", true, true, true, true, "zavezozor_eye"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::TextInput input{QStringLiteral("abc")};
        int eyeTaps = 0;
        app::PCCommonFormFieldOptions options;
        options.showEye = c.showEye;
        options.showEyeOpen = c.eyeOpen;
        options.suffixIconEyeOnTap = [&eyeTaps] { ++eyeTaps; };
        app::PCCommonFormField field(input, QStringLiteral("hint"), false, c.showSuffix, app::IMTextFieldKeyboard::text,
                                     14, options);
        field.resize(300, 60);
        field.show();
        EXPECT_EQ(field.clearButton() != nullptr, c.clearShown);
        EXPECT_EQ(field.eyeButton() != nullptr, c.eye != nullptr);
        if (c.eye) {
            EXPECT_EQ(field.eyeAsset(), QString::fromLatin1(c.eye));
            QTest::mouseClick(field.eyeButton(), Qt::LeftButton);
            EXPECT_EQ(eyeTaps, 1);
        }
        EXPECT_EQ(field.field()->text(), QStringLiteral("abc"));
        EXPECT_EQ(field.field()->placeholderText(), QStringLiteral("hint"));
    }
}

TEST(PCCommonFormField, TheClearButtonEmptiesTheInputAndTheLengthLimitsTyping)
{
    // Declared ahead of the fields, so the manual timers outlive them and stay installed while
    // they are destroyed.
    app::ManualUiTimers timers;
    app::ScopedUiTimers scope(&timers);
    struct Case {
        std::optional<int> length;
        int kept;
    };
    // Twenty-one letters are typed in both rows. Without a length the field keeps 16 of them, with
    // a length of 4 only "abcd".
    const Case cases[] = {{std::nullopt, 16}, {4, 4}};
    for (const Case& c : cases) {
        app::TextInput input{QString()};
        app::PCCommonFormFieldOptions options;
        if (c.length) {
            options.length = *c.length;
        }
        app::PCCommonFormField field(input, QString(), true, true, app::IMTextFieldKeyboard::text, 14, options);
        field.resize(300, 60);
        field.show();
        field.field()->setFocus();
        QTest::keyClicks(field.field(), QStringLiteral("abcdefghijklmnopqrstu"));
        EXPECT_EQ(input.value().size(), c.kept);
        EXPECT_EQ(field.field()->echoMode(), QLineEdit::Password);
        QTest::mouseClick(field.clearButton(), Qt::LeftButton);
        // Clearing has to reach both sides, the bound input and the visible line edit, or they
        // would disagree.
        EXPECT_TRUE(input.value().isEmpty());
        EXPECT_TRUE(field.field()->text().isEmpty());
    }
}

} // namespace
