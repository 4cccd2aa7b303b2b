#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace app {

// The digits of a lock code typed so far, published as a replaying stream: every change goes to the
// listeners, and a new listener first receives the latest value (none before the first change). The page
// that owns it checks the code once four digits are in and calls setInputPasswordError on a wrong one.
// The digits are a secret: nothing here logs them.
class PasswordInputController final : public QObject {
    Q_OBJECT
public:
    static constexpr int passwordLength = 4;

    explicit PasswordInputController(QObject* parent = nullptr);

    [[nodiscard]] QString firstPassword() const { return m_firstPassword; }
    [[nodiscard]] bool isError() const { return m_isError; }
    [[nodiscard]] bool isDisposed() const { return m_disposed; }

    // A keypad label: "0" to "9" add a digit (up to four; more are ignored and publish nothing), "X"
    // clears the whole entry (nothing is published when it is empty already). A digit clears the error.
    void addInput(const QString& key);
    // The same as the key "X".
    void clearText();
    // A refused code: empties the entry, sets the error flag, publishes "".
    void setInputPasswordError();
    // Empties the entry, clears the error flag, publishes "".
    void setCancelErrorState();
    // Closes the stream: later changes reach nobody.
    void dispose();

    // Calls listener with every published value until context is destroyed or the stream is closed; first
    // with the latest value when one was published.
    QMetaObject::Connection listen(const QObject* context, std::function<void(const QString&)> listener);

Q_SIGNALS:
    void textPublished(const QString& text);

private:
    void publish();

    QString m_firstPassword;
    bool m_isError = false;
    bool m_disposed = false;
    std::optional<QString> m_latest;
};

enum class PasswordInputKeyboardType { normal, round };

// A key of the lock-code keypads: press and release inside run onTap; the look is the subclass's.
class KeypadKey : public QWidget {
    Q_OBJECT
public:
    KeypadKey(QString label, std::function<void()> onTap, QWidget* parent = nullptr);
    [[nodiscard]] QString label() const { return m_label; }
    [[nodiscard]] bool isPressed() const { return m_pressed; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    QString m_label;
    bool m_pressed = false;

private:
    std::function<void()> m_onTap;
};

// A square key of the plain keypad: width by 48, the label in white (size 22) on grey 0xFF646465 (black for
// "X"), radius 4, 0xFF6715FF while pressed.
class KeyboardKey final : public KeypadKey {
    Q_OBJECT
public:
    KeyboardKey(QString label, int width, std::function<void()> onTap, QWidget* parent = nullptr);
    [[nodiscard]] QColor keyColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A round key of the lock screen: a disc width across, the label in white (size 21) on 0xFF585859; white
// with the label in 0xFF585859 while pressed.
class RoundKeyboardKey final : public KeypadKey {
    Q_OBJECT
public:
    RoundKeyboardKey(QString label, int width, std::function<void()> onTap, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The digit keypad: "1" to "9", a blank, "0" and "X" in rows of three, keys floor((W − 2s) / 3) wide for
// the available width W with spacing s (16 round, 10 plain) between keys and rows. Each key feeds its label
// to the controller.
class PasswordInputKeyboard final : public QWidget {
    Q_OBJECT
public:
    PasswordInputKeyboard(PasswordInputController* controller, PasswordInputKeyboardType type,
                          QWidget* parent = nullptr);

    static const QStringList& labels();
    [[nodiscard]] static int spacingFor(PasswordInputKeyboardType type);
    [[nodiscard]] static int keyWidthFor(int availableWidth, PasswordInputKeyboardType type);

    [[nodiscard]] PasswordInputKeyboardType type() const { return m_type; }
    [[nodiscard]] int keyWidth() const { return m_keyWidth; }
    // The key widget of a label (null for the blank).
    [[nodiscard]] QWidget* keyFor(const QString& label) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutKeys();
    [[nodiscard]] int rowHeight(int keyWidth) const;

    QPointer<PasswordInputController> m_controller;
    PasswordInputKeyboardType m_type;
    int m_keyWidth = 0;
    std::vector<QWidget*> m_keys; // by label index; null for the blank
};

// Four 16-pixel dots spread over the width: red (0xFFFA5151) after a refused code, otherwise 0xFF6715FF for
// typed digits and the same at 30 % for the rest, each with a white 2-wide border.
class PasswordIndicatorView final : public QWidget {
    Q_OBJECT
public:
    explicit PasswordIndicatorView(PasswordInputController* controller, qreal radius = 8, QWidget* parent = nullptr);

    [[nodiscard]] QRectF dotRect(int index) const;
    [[nodiscard]] QColor fillColor(int index) const;
    [[nodiscard]] QColor borderColor(int index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<PasswordInputController> m_controller;
    qreal m_radius;
};

// The look of PasswordTextView's boxes.
struct PasswordTextViewStyle {
    bool obscure = true;
    QFont markFont;
    QColor markColor = Qt::black;
    QColor borderColor = QColor(0xFFDDDDDF);
    QColor nextBorderColor = QColor(0xFF6715FF);
    QColor errorColor = QColor(0xFFFA5151);
    QColor fillColor = Qt::white;
    qreal radius = 8;
};

// Four 50 by 50 boxes, 10 free left and right of each, border 3: the error colour after a refused code,
// else the next-box colour on the box to fill next, else the ordinary colour; typed boxes show "✱".
class PasswordTextView final : public QWidget {
    Q_OBJECT
public:
    explicit PasswordTextView(PasswordInputController* controller, PasswordTextViewStyle style = {},
                              QWidget* parent = nullptr);

    [[nodiscard]] QRectF boxRect(int index) const;
    [[nodiscard]] QColor boxBorderColor(int index) const;
    [[nodiscard]] QString boxMark(int index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<PasswordInputController> m_controller;
    PasswordTextViewStyle m_style;
};

} // namespace app
