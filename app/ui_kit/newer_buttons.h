#pragma once

#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/throttle_button.h"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// The buttons of the newer pages. Several share a name with an older desktop button in namespace app; the
// two copies look and behave differently, so each call site names the copy it means.
namespace app::newer {

// The body of the newer CommonButton: a rounded fill with a centred label. It draws only: it takes no
// clicks (they reach whatever lies beneath) and is always enabled.
class ButtonWithTextAliment : public QWidget {
    Q_OBJECT
public:
    ButtonWithTextAliment(QString label, QColor color, qreal radius, QFont textStyle, qreal height, qreal width,
                          QMargins padding, QWidget* parent = nullptr);

    [[nodiscard]] QString label() const { return m_label; }
    [[nodiscard]] QColor color() const { return m_color; }
    [[nodiscard]] static constexpr bool enabled() { return true; }
    // The hover colour the body carries; with no tap area it never shows.
    [[nodiscard]] static QColor hoverColor() { return QColor(0xFFECF1F9); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QColor m_color;
    qreal m_radius;
    QFont m_textStyle;
    QSize m_size;
    QMargins m_padding;
};

// The newer CommonButton: its label on the theme's primary colour, radius 4; takes no clicks.
class CommonButton final : public ButtonWithTextAliment {
    Q_OBJECT
public:
    CommonButton(QString label, qreal width, qreal height, QFont textStyle, QMargins padding = QMargins(10, 0, 10, 0),
                 QWidget* parent = nullptr);
};

// The optional settings of the newer MyButton.
struct MyButtonOptions {
    qreal width = 116; // kFillWidth: as wide as the parent allows
    qreal height = 49;
    bool enabled = true;
    std::optional<QColor> borderColor;
    QString iconAsset;
    std::optional<QFont> textStyle;
    std::optional<QColor> backgroundColor;
    std::optional<qreal> textSize;
};

// The newer filled button: radius 10; its background, else 0xFF6715FF enabled and 0xFFDCDCDC at 30 % when
// not; an optional white 20 by 20 icon and 8 free; the label in weight 700 (size 13 unless given), white
// when enabled and the theme's divider colour when not. The enabled flag only picks colours: a click
// always runs onTap.
class MyButton final : public TapArea {
    Q_OBJECT
public:
    MyButton(std::function<void()> onTap, QString text, MyButtonOptions options = {}, QWidget* parent = nullptr);

    [[nodiscard]] QColor backgroundColor() const;
    [[nodiscard]] QColor labelColor() const;
    [[nodiscard]] QFont labelFont() const;
    [[nodiscard]] QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    MyButtonOptions m_options;
};

// The newer text action of a title bar: the translated label in the focus colour, weight 600, size 9,
// 10 free each side; a click on it runs onTap.
class ActionButton final : public TapArea {
    Q_OBJECT
public:
    ActionButton(QString textKey, std::function<void()> onTap, QWidget* parent = nullptr);
    [[nodiscard]] QFont labelFont() const { return m_font; }
    [[nodiscard]] int sideMargin() const { return m_margin; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_key;
    QFont m_font;
    int m_margin;
};

// The newer clear button of search fields: the vector icon "ic_close", 10 square, throttled.
class CommonDeleteWidget final : public ThrottleButton {
    Q_OBJECT
public:
    explicit CommonDeleteWidget(std::function<void()> onTap, QWidget* parent = nullptr);
    static constexpr int kSide = 10;
};

} // namespace app::newer
