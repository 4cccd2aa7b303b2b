#pragma once

#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

// visiblePassword: a password the user may show, typed without suggestions or capitals.
enum class IMTextFieldKeyboard { text, number, visiblePassword };

// The optional settings of an IMTextField.
struct IMTextFieldOptions {
    bool autofocus = false;
    std::optional<QColor> cursorColor;
    IMTextFieldKeyboard keyboardType = IMTextFieldKeyboard::text;
    std::optional<int> maxLength;
    bool readOnly = false;
    std::optional<QFont> style;
    std::function<void(const QString&)> onChanged;
    std::function<void()> onEditingComplete;
};

// The app's one-line text field: text aligned to the start, not obscured, a 2-wide cursor. A number
// keyboard only asks the input method for digits and a decimal point. Text is plain text.
class IMTextField final : public QLineEdit {
    Q_OBJECT
public:
    explicit IMTextField(IMTextFieldOptions options = {}, QWidget* parent = nullptr);
    [[nodiscard]] const IMTextFieldOptions& options() const { return m_options; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    IMTextFieldOptions m_options;
    bool m_focusedOnce = false;
};

// The look of a PasswordTextField.
struct PasswordTextFieldStyle {
    int length = 6;
    qreal boxWidth = 44;
    qreal boxHeight = 52;
    qreal borderWidth = 0.5;
    qreal radius = 5;
    QColor borderColor = QColor(0xFFDDDDDF);
    QColor boxColor = Qt::white;
    QColor backgroundColor = Qt::transparent;
    qreal spacing = 5;
    bool obscure = true;
    QString obscuringText = QStringLiteral("*");
    QFont markFont;
    bool readOnly = true;
};

// Six boxes over a hidden text field: box i shows the obscuring mark while i is below the number of
// characters typed. A click on the boxes focuses the hidden field; finishing the field keeps the focus.
// Its users type into it from their own keypad through setText.
class PasswordTextField final : public QWidget {
    Q_OBJECT
public:
    explicit PasswordTextField(std::function<void(const QString&)> onChanged, PasswordTextFieldStyle style = {},
                               QWidget* parent = nullptr);

    [[nodiscard]] IMTextField* field() const { return m_field; }
    [[nodiscard]] QString text() const { return m_field->text(); }
    void setText(const QString& text) { m_field->setText(text); }
    // What each box shows now.
    [[nodiscard]] QStringList boxTexts() const;
    [[nodiscard]] QRectF boxRect(int index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void textChanged(const QString& text);

    std::function<void(const QString&)> m_onChanged;
    PasswordTextFieldStyle m_style;
    IMTextField* m_field = nullptr;
    QWidget* m_tapArea = nullptr;
    QStringList m_characters;
};

// The frame of the wallet's payment-password sheet: a panel 500 wide, 480 high with the amount and fee
// lines and 380 without, 25 free left and right, radius 30, on 0xFFFAFAFA; content fills it.
class PasswordInputBottomSheet final : public QWidget {
    Q_OBJECT
public:
    PasswordInputBottomSheet(QWidget* content, bool showsAmounts, QWidget* parent = nullptr);
    [[nodiscard]] QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_content;
};

} // namespace app
