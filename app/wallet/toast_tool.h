#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

namespace app {

// The wallet's own short notice: the text white on black at 80 % in a box with corners of 6, for one second.
class ToastTool final {
public:
    static constexpr int kSeconds = 1;
    static constexpr int kFontSize = 14;
    static constexpr int kMaxLines = 3;
    static constexpr int kTextWidth = 200;
    static constexpr int kMargin = 50;
    static constexpr int kMinHeight = 30;
    // An on-screen keyboard at least this high moves the toast to the centre.
    static constexpr int kKeyboardInset = 10;

    // Shows text (translated by the caller) through the window's toast queue: at the bottom centre, or in
    // the centre while an on-screen keyboard covers keyboardInset units at the bottom (a desktop window has
    // none).
    static void showToast(const QString& text, int keyboardInset = 0);

    // The box for text: the text measured at 14 in at most three lines of at most 200, plus 28 wide and 14
    // high, but at least 30 high.
    [[nodiscard]] static QSize boxSize(const QString& text);
    // The text's own area inside the box.
    [[nodiscard]] static QSize textSize(const QString& text);
};

// The toast's view: the box inside its 50 units of margin.
class WalletToastView final : public QWidget {
    Q_OBJECT
public:
    explicit WalletToastView(QString text, QWidget* parent = nullptr);
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QRect boxRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

} // namespace app
