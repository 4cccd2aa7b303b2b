#pragma once

#include "app/ui_kit/password_inputs.h"
#include "app/ui_kit/text_inputs.h"

#include <QMargins>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace app {

class ThrottleButton;

// The named settings of a PCCommonFormField.
struct PCCommonFormFieldOptions {
    // Inner padding; none gives left 20, top 20, right 0, bottom 20.
    std::optional<QMargins> contentPadding;
    // The button row's height; none gives 30.
    std::optional<qreal> height;
    InputFilter inputFormatters = InputFilter::none;
    int length = 16;
    // Accepted for its callers; the field is one line whatever it says.
    std::optional<int> maxLines;
    bool showEye = false;
    // Which eye: true "zavezozor_eye", false "zavezozor_open_eye".
    bool showEyeOpen = false;
    // Run when the eye is tapped; must be given when the eye is shown.
    std::function<void()> suffixIconEyeOnTap;
};

// The single-line field of the desktop settings pages: white, rounded 10 with a white edge in every state,
// the text black at 60 %, the hint grey, a violet cursor and, with showSuffix, at the right the eye (only
// with showEye) and the clear button, which empties the field. Holds no state of its own: the page passes
// the input and the flags and builds it again when they change.
class PCCommonFormField final : public QWidget {
    Q_OBJECT
public:
    PCCommonFormField(TextInput& controller, QString hint, bool obscureText, bool showSuffix,
                      IMTextFieldKeyboard keyboardType, qreal fontSize, PCCommonFormFieldOptions options = {},
                      QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* field() const { return m_field; }
    [[nodiscard]] ThrottleButton* eyeButton() const { return m_eye; }
    [[nodiscard]] ThrottleButton* clearButton() const { return m_clear; }
    [[nodiscard]] QString eyeAsset() const { return m_eyeAsset; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLineEdit* m_field = nullptr;
    ThrottleButton* m_eye = nullptr;
    ThrottleButton* m_clear = nullptr;
    QString m_eyeAsset;
};

} // namespace app
