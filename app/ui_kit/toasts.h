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

// Despite its name a small modal box: the text and one "close" button, not closed by a click outside.
void showSnackBar(const QString& text);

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
