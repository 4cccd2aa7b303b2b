#pragma once

#include "tests/ui_kit/ui_kit_fixture.h"

#include <QLineEdit>
#include <QTest>

namespace kit_tests {

using ui_kit_test::UiKitTest;

// Types text into a field as a user does, key by key.
inline void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    QTest::keyClicks(field, text);
}

// Pastes text at the cursor, as the clipboard's paste does.
inline void pasteInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->insert(text);
    emit field->textEdited(field->text());
}

} // namespace kit_tests
