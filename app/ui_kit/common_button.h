#pragma once

#include "app/ui_kit/kit_buttons.h"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QWidget>

#include <functional>
#include <limits>
#include <optional>

namespace app {

// A width that makes a button as wide as its parent allows.
inline constexpr qreal kFillWidth = std::numeric_limits<qreal>::max();

// The optional settings of a CommonButton; absent ones take the view's defaults.
struct CommonButtonOptions {
    std::optional<QColor> color;
    std::optional<QColor> disabledColor;
    std::optional<bool> enabled;
    std::optional<qreal> height;
    std::optional<QColor> hoverColor;
    std::optional<QColor> hoverTextColor;
    std::optional<QMargins> padding;
    std::optional<qreal> radius;
    std::optional<Qt::Alignment> textAlignment;
    std::optional<QColor> textColor;
    std::optional<QFont> textStyle;
};

// The filled text button of the desktop pages: height 48, radius 4, the theme's primary colour, a centred
// white label; a disabled one shows 0xFFDDDDDF with its label at 60 % and ignores clicks; under the mouse
// it shows its hover colour (and the hover text colour when one is given). Clicks are not throttled.
class CommonButton : public QWidget {
    Q_OBJECT
public:
    CommonButton(std::function<void()> onPressed, QString text, qreal width, CommonButtonOptions options = {},
                 QWidget* parent = nullptr);

    [[nodiscard]] const CommonButtonOptions& options() const { return m_options; }
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] bool isButtonEnabled() const { return m_options.enabled.value_or(true); }
    [[nodiscard]] bool isHovered() const { return m_hovered; }

    // What the button draws now.
    [[nodiscard]] QColor backgroundColor() const;
    [[nodiscard]] std::optional<QColor> highlightColor() const;
    [[nodiscard]] QColor labelColor() const;

    QSize sizeHint() const override;

    // The primary colour used when no colour is given.
    static QColor primaryColor();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onPressed;
    QString m_text;
    qreal m_width;
    CommonButtonOptions m_options;
    bool m_hovered = false;
    bool m_down = false;
};

// The optional settings of a MyButton.
struct MyButtonOptions {
    qreal width = 116;
    qreal height = 49;
    bool enabled = true;
    std::optional<QColor> backgroundColor;
    std::optional<QColor> textColor;
    std::optional<QFont> textStyle;
    std::optional<QColor> borderColor;
    QString iconAsset;
    std::optional<QColor> iconColor;
};

// The filled button of the confirm pop-ups: radius 10, its background colour, else 0xFF6715FF enabled and
// 0xFFAAAAAA disabled; an optional 20 by 20 icon, 8 free, then the label (white, 16 unless styled). The
// enabled flag only picks the colour: a click always runs onTap.
class MyButton : public TapArea {
    Q_OBJECT
public:
    MyButton(std::function<void()> onTap, QString text, MyButtonOptions options = {}, QWidget* parent = nullptr);

    [[nodiscard]] const MyButtonOptions& options() const { return m_options; }
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QColor backgroundColor() const;
    // Repaints with the enabled or disabled colour.
    void setEnabledLook(bool enabled);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    MyButtonOptions m_options;
};

} // namespace app
