#pragma once

#include "app/ui_kit/text_inputs.h"

#include <QMargins>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class IMTextFormField;
class ThrottleButton;

struct PwdInputBoxOptions {
    TextValidator validator;
    std::optional<int> maxLength;
    QString hint;
    QString label;
    std::optional<QMargins> margin; // 16 left and right unless given
    bool numericKeyboard = false;
};

// The password box of the desktop account pages: an optional small label over a grey rounded box with
// the field and the eye button. The page owns the hidden state: it passes it in and flips it in onEye,
// then builds the box again. With a maximum length, a change that makes the text too long puts the last
// accepted text back on the next turn of the event loop; that memory starts empty with every build, so a too-long change right after a
// build empties the box.
class PwdInputBoxNew final : public QWidget {
    Q_OBJECT
public:
    PwdInputBoxNew(bool hidden, TextInput& input, std::function<void()> onEye, PwdInputBoxOptions options = {},
                   QWidget* parent = nullptr);

    [[nodiscard]] IMTextFormField* textField() const { return m_field; }
    [[nodiscard]] ThrottleButton* eyesButton() const { return m_eye; }
    [[nodiscard]] bool hidden() const { return m_hidden; }
    // The asset the eye shows: "ic_show_password" while hidden, else "ic_hide_password".
    [[nodiscard]] QString eyeIcon() const;

private:
    bool m_hidden;
    IMTextFormField* m_field = nullptr;
    ThrottleButton* m_eye = nullptr;
    QString m_lastAccepted;
};

} // namespace app
