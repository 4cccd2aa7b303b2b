#pragma once

#include "framework/rx.h"

#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QMargins>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace app {

// The text of an input as its page owns it: the page reads and writes it, every field bound to it shows it.
using TextInput = framework::Rx<QString>;

// Keeps field and input equal both ways: what the user types goes into input, what the page writes into
// input shows in the field. Lives as long as the field.
void bindTextInput(QLineEdit* field, TextInput& input);

// A form field's check of its text: the message to show under the field, or none when the text is valid.
using TextValidator = std::function<std::optional<QString>(const QString&)>;

// Focus that a subtree can switch off: a subtree whose descendants are not focusable keeps the keyboard
// from every field in it, until requestFocus lets them take it again.
class ImFocnsNodeManager final {
public:
    // Walks the node's ancestors, nearest first, lets every one that had switched its descendants' focus
    // off allow it again, then gives the node the focus.
    static void requestFocus(QWidget* node);
    // Switches the focus of every field under root off (false) or back on (true).
    static void setDescendantsFocusable(QWidget* root, bool focusable);
    [[nodiscard]] static bool descendantsFocusable(const QWidget* root);
};

// What a form field filters out of typed and pasted text before its length limit applies.
// lettersAndDigits keeps only the ASCII letters a to z, A to Z and the digits 0 to 9.
enum class InputFilter { none, digitsOnly, lettersAndDigits };

struct IMTextFormFieldOptions {
    std::optional<int> maxLength;
    bool obscureText = false;
    InputFilter filter = InputFilter::none;
    QString hintText;
    QFont textStyle;
    std::optional<QFont> hintStyle;
    std::optional<QColor> hintColor;
    std::optional<QColor> cursorColor;
    TextValidator validator;
    std::function<void(const QString&)> onChanged;
    bool contextMenu = true;
};

// The app's form text field: one line (obscured with "•" when asked), the filter and then the length
// limit stopping input silently, and under it the line of the validator's message, shown only after
// validate(). A press on it always takes the focus (ImFocnsNodeManager).
class IMTextFormField final : public QWidget {
    Q_OBJECT
public:
    explicit IMTextFormField(IMTextFormFieldOptions options = {}, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* field() const { return m_field; }
    [[nodiscard]] QString text() const { return m_field->text(); }
    // Runs the validator on the current text and shows its message; true when the text is valid.
    bool validate();
    [[nodiscard]] QString errorText() const;
    void setObscured(bool obscured);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IMTextFormFieldOptions m_options;
    QLineEdit* m_field = nullptr;
    QLabel* m_error = nullptr;
};

// The phone box of the newer pages: the area selector ("+" and the code, a down arrow and a divider;
// a click runs onArea) and a digits-only field of at most 20. A press on the box beside the field does
// nothing; a press on the field focuses it.
class PhoneInputBox final : public QWidget {
    Q_OBJECT
public:
    PhoneInputBox(TextInput& input, TextValidator validator, std::function<void()> onArea, QString areaCode,
                  QString hintText, std::optional<qreal> height = std::nullopt, QWidget* parent = nullptr);
    [[nodiscard]] IMTextFormField* formField() const { return m_field; }
    [[nodiscard]] QWidget* areaSelector() const { return m_area; }
    static constexpr int kMaxLength = 20;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IMTextFormField* m_field = nullptr;
    QWidget* m_area = nullptr;
};

struct CodeInputBoxOptions {
    QColor codeTextColor = QColor(0xFF6715FF);
    QString codeText; // the page's code-request label or its count-down
    QString hintText;
    QFont textStyle;
    QColor hintColor = QColor(0xFF918F99);
    bool showClear = false;
    TextValidator validator;
    std::function<void()> onCode;
    std::optional<qreal> height;
};

// The verification-code box of the newer pages: the code icon, the field, the clear button while
// showClear is set, a divider and the code action (throttled). A press on the box focuses the field; its
// show/hide button is never shown.
class ZavezozorCodeInputBox final : public QWidget {
    Q_OBJECT
public:
    ZavezozorCodeInputBox(TextInput& input, CodeInputBoxOptions options, QWidget* parent = nullptr);
    [[nodiscard]] IMTextFormField* formField() const { return m_field; }
    [[nodiscard]] QWidget* clearButton() const { return m_clear; }
    [[nodiscard]] QWidget* codeButton() const { return m_code; }
    [[nodiscard]] QWidget* eyeButton() const { return nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    IMTextFormField* m_field = nullptr;
    QWidget* m_clear = nullptr;
    QWidget* m_code = nullptr;
};

struct CommonInputBoxOptions {
    QFont textStyle;
    QColor hintColor = QColor(0xFF918F99);
    bool showClear = false;
    bool showEye = false;
    bool obscure = false;
    std::function<void()> onEye;
    TextValidator validator;
    std::optional<int> maxLength;
    std::optional<QString> hintText; // "login_pwd", translated, unless given
    std::optional<QMargins> margin;  // 28 left and right unless given
    QString icon;
    std::optional<qreal> height;
};

// The password or plain box of the newer pages: the icon, the field, the eye button while showClear and
// showEye are both set, the clear button while showClear is set. The page owns the obscure flag. A press
// on the box focuses the field.
class ZavezozorCommonInputBox final : public QWidget {
    Q_OBJECT
public:
    ZavezozorCommonInputBox(TextInput& input, CommonInputBoxOptions options, QWidget* parent = nullptr);
    [[nodiscard]] IMTextFormField* formField() const { return m_field; }
    [[nodiscard]] QWidget* clearButton() const { return m_clear; }
    [[nodiscard]] QWidget* eyeButton() const { return m_eye; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QMargins m_margin;
    IMTextFormField* m_field = nullptr;
    QWidget* m_clear = nullptr;
    QWidget* m_eye = nullptr;
};

struct InputBoxOptions {
    QString hintText;
    QString label;
    std::optional<QMargins> margin; // 16 left and right unless given
    std::optional<int> maxLength;
    std::function<void(const QString&)> onChanged;
    TextValidator validator;
    bool obscureText = false;
    // Shows the input without ever taking the focus or a press: a tap reaches whatever holds the box.
    bool readOnly = false;
};

// The labelled box of the account pages: an optional small bold label, then a 45-high box on 0xFFF7F7FC
// with radius 10 holding the field (13, weight 600). No click handling of its own.
class InputBoxWidget final : public QWidget {
    Q_OBJECT
public:
    InputBoxWidget(TextInput& input, InputBoxOptions options = {}, QWidget* parent = nullptr);
    [[nodiscard]] IMTextFormField* formField() const { return m_field; }
    [[nodiscard]] QWidget* box() const { return m_box; }

private:
    IMTextFormField* m_field = nullptr;
    QWidget* m_box = nullptr;
};

// The security-question selector box: the question text and a down arrow on the same box as
// InputBoxWidget (radius 5). No click handling of its own.
class QuestionBoxWidget final : public QWidget {
    Q_OBJECT
public:
    explicit QuestionBoxWidget(QString question, QWidget* parent = nullptr);
    [[nodiscard]] QString question() const { return m_question; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_question;
};

struct CommonFormFieldOptions {
    QColor fillColor = Qt::white;
    QString hintText;
    bool showDelete = false;
    Qt::Alignment textAlign = Qt::AlignLeft;
    qreal radius = 0;
    qreal contentLeft = 20;
    qreal contentTop = 0;
    qreal fontSize = 13;
    qreal height = 28 / 1.5;
    int length = 16;
    bool obscureText = true;
    InputFilter filter = InputFilter::none;
};

// The bordered form field of the desktop pages: obscured and 16 long unless told otherwise, no selection
// and no copy or paste menu, and while showDelete is set the older delete button, which empties it.
class CommonFormField final : public QWidget {
    Q_OBJECT
public:
    CommonFormField(TextInput& input, CommonFormFieldOptions options = {}, QWidget* parent = nullptr);
    [[nodiscard]] QLineEdit* field() const { return m_field; }
    [[nodiscard]] QWidget* deleteButton() const { return m_delete; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CommonFormFieldOptions m_options;
    QLineEdit* m_field = nullptr;
    QWidget* m_delete = nullptr;
};

// The grey search field of the wallet's member picker: the search icon, 15 free, and a plain field with
// the hint "search".
class GraySearchBox final : public QWidget {
    Q_OBJECT
public:
    explicit GraySearchBox(TextInput& input, QWidget* parent = nullptr);
    [[nodiscard]] QLineEdit* field() const { return m_field; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLineEdit* m_field = nullptr;
};

// The search icon of the newer search views: "zavezozor_search", 32/1.5 square.
class CommonSearch final : public QWidget {
    Q_OBJECT
public:
    explicit CommonSearch(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace app
