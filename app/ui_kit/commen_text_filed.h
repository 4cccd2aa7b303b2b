#pragma once

#include "framework/rx.h"

#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;

namespace app {

class FocusNode;

// One input filter of a wallet field: given the text before an edit and the text the edit would give,
// the text the field keeps (the text before, to refuse the edit). Filters run in their order.
using WalletInputFormatter = std::function<QString(const QString& before, const QString& after)>;

// Keeps only the digits 0 to 9.
[[nodiscard]] WalletInputFormatter digitsOnlyFormatter();
// Refuses an edit that is not a decimal number with at most decimals digits after the point ("", "12",
// "12.", "12.5" pass for 2; "1.234" and "1a" are refused).
[[nodiscard]] WalletInputFormatter decimalFormatter(int decimals);

// The settings of a CommenTextFiled.
struct CommenTextFiledOptions {
    QString hintText;
    QString labelText;
    // Shown in red under the box when not empty.
    QString errorText;
    bool obscure = false;
    // Keeps only digits (a shorthand for digitsOnlyFormatter with the digit keyboard).
    bool numbersOnly = false;
    std::function<void(const QString&)> onChanged;
    // The edited text, kept equal to the field both ways; none keeps the text in the field alone.
    framework::Rx<QString>* controller = nullptr;
    // Follows the field's focus when given.
    FocusNode* focusNode = nullptr;
    // The keyboard kind; plain text when none.
    std::optional<Qt::InputMethodHints> keyboardType;
    std::vector<WalletInputFormatter> inputFormatters;
    // Free space left and right of the label, box and error line.
    int sideMargin = 16;
};

// The wallet's labelled field: the bold label (indented 7) above a light rounded box (0xFFF7F7FC, radius 10,
// 45 high times the screen-height scale) holding a one-line dense field without border (13, semi-bold,
// cursor 0xFF007AFF), masked with "•" when obscure; under the box, 3 lower, the error text in red (12,
// bold) only while it is not empty. Enter does nothing. Text is plain text.
class CommenTextFiled final : public QWidget {
    Q_OBJECT
public:
    explicit CommenTextFiled(CommenTextFiledOptions options, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* field() const { return m_field; }
    [[nodiscard]] QString text() const { return m_field->text(); }
    void setErrorText(const QString& text);
    [[nodiscard]] QLabel* errorLabel() const { return m_error; }
    [[nodiscard]] QLabel* label() const { return m_label; }
    [[nodiscard]] QWidget* box() const { return m_box; }
    // The keyboard kind the field asks for.
    [[nodiscard]] Qt::InputMethodHints keyboardType() const { return m_field->inputMethodHints(); }

    static constexpr int kBoxHeight = 45;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CommenTextFiledOptions m_options;
    QLabel* m_label = nullptr;
    QLineEdit* m_field = nullptr;
    QLabel* m_error = nullptr;
    QWidget* m_box = nullptr;
    QString m_accepted;
};

namespace wallet {
using app::CommenTextFiled;
using app::CommenTextFiledOptions;
} // namespace wallet

} // namespace app
