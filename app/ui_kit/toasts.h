#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace app {

// The display time of showToastTextCenter: ceiling(L / 15 + 1) seconds for a text of L UTF-16 units.
[[nodiscard]] int toastTextCenterSeconds(const QString& text);

// The standard short notice: the text (already translated by the caller) in a dark pill in the centre of
// the window, for toastTextCenterSeconds(text). Returns at once; queued behind a visible toast.
void showToastTextCenter(const QString& text);

// The glyphs an icon toast may show.
enum class ToastGlyph { Error, CheckCircle };

// Builds the icon view of a success toast, parented to the toast.
using ToastIconBuilder = std::function<QWidget*(QWidget* parent)>;

// Icon toasts: a 136 by 132 box with an icon above the text, for the default 2 s, centred.
class QOXToast {
public:
    static void toastError(const QString& text);
    static void toastSuccess(const QString& text, ToastIconBuilder iconView = {});
    // The body of both: iconWidget when given, else the glyph at size 36 in white.
    static void toastContent(const QString& text, ToastGlyph icon, ToastIconBuilder iconWidget = {});
};

// The kind of a CustomToast: its picture.
enum class ToastType { none, success, failure };
// "ToastType.none", "ToastType.success", "ToastType.failure".
[[nodiscard]] QString toString(ToastType type);

// The kit's toast card: a 181.33-pixel square (0xFF4C4C4C, corners 13.33) with, centred, the picture of its
// type (none; "send_success" for success; "failed" otherwise) at 42 by 42 and 26.67 below it the message.
class CustomToast : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kSide = 272.0 / 1.5;

    CustomToast(const QString& message, ToastType type, QWidget* parent = nullptr);
    [[nodiscard]] ToastType type() const { return m_type; }
    [[nodiscard]] QString message() const;
    // The picture, or null for none.
    [[nodiscard]] QWidget* picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ToastType m_type;
    QWidget* m_picture = nullptr;
    QLabel* m_label = nullptr;
};

// A CustomToast of the message through the toast queue with the overlay's defaults: 2 s, bottom centre.
void showCenterToast(const QString& message, ToastType type = ToastType::none);

// The same square card, centred on the screen for 2 s: the icon (an asset path; absent: the white tick
// "assets/images/ic_right_white.png") at 42.67 square, 26.67 above the message in white.
class CenterIconToast : public QWidget {
    Q_OBJECT
public:
    CenterIconToast(const QString& message, const QString& icon, QWidget* parent = nullptr);
    [[nodiscard]] QString message() const;
    [[nodiscard]] QString iconPath() const { return m_iconPath; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_iconPath;
    QLabel* m_label = nullptr;
};
void showToastCenter(const QString& message, const QString& icon = QString());

// The success card of the payment web page: black, corners 15, padding 30 by 20, the icon and 20 below it
// the text in white.
class SuccessWidget : public QWidget {
    Q_OBJECT
public:
    SuccessWidget(const QString& text, QWidget* icon, QWidget* parent = nullptr);
    [[nodiscard]] QString text() const;
    [[nodiscard]] QWidget* icon() const { return m_icon; }
    // A white check mark of the given size, the card's usual icon.
    [[nodiscard]] static QWidget* checkMark(int size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_icon = nullptr;
    QLabel* m_label = nullptr;
};

// Despite its name a small modal box: the text and one "close" button, not closed by a click outside.
void showSnackBar(const QString& text);
// Closes the snack bar that is open, if one is; true when it closed one. The routing back calls it first.
bool closeOpenSnackBar();

// The views of the toasts, for the overlay and for tests.
class TextToastView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 10;

    explicit TextToastView(QString text, QWidget* parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    // The lines shown at the current width (at most kMaxLines).
    [[nodiscard]] QStringList visibleLines() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList linesFor(int textWidth) const;

    QString m_text;
};

class IconToastView : public QWidget {
    Q_OBJECT
public:
    IconToastView(const QString& text, ToastGlyph glyph, const ToastIconBuilder& iconWidget, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* icon() const { return m_icon; }
    [[nodiscard]] QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_icon = nullptr;
    QLabel* m_label = nullptr;
};

// A white glyph drawn by hand (no icon font is needed).
class GlyphView : public QWidget {
    Q_OBJECT
public:
    GlyphView(ToastGlyph glyph, int size, QWidget* parent = nullptr);
    [[nodiscard]] ToastGlyph glyph() const { return m_glyph; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ToastGlyph m_glyph;
};

} // namespace app
