#pragma once

#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace app {

// The settings of a CommenTextFiled.
struct CommenTextFiledOptions {
    QString hintText;
    QString labelText;
    // Shown in red under the box when not empty.
    QString errorText;
    bool obscure = false;
    bool numbersOnly = false;
    std::function<void(const QString&)> onChanged;
};

// The wallet's labelled field: the bold label above a light rounded box (0xFFF7F7FC, radius 10) holding a
// one-line field without border (13, semi-bold, cursor 0xFF007AFF), masked with "•" when obscure. Enter
// does nothing. Text is plain text.
class CommenTextFiled final : public QWidget {
    Q_OBJECT
public:
    explicit CommenTextFiled(CommenTextFiledOptions options, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* field() const { return m_field; }
    [[nodiscard]] QString text() const { return m_field->text(); }
    void setErrorText(const QString& text);
    [[nodiscard]] QLabel* errorLabel() const { return m_error; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CommenTextFiledOptions m_options;
    QLabel* m_label = nullptr;
    QLineEdit* m_field = nullptr;
    QLabel* m_error = nullptr;
    QWidget* m_box = nullptr;
};

} // namespace app
