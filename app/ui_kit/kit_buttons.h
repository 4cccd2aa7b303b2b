#pragma once

#include "app/ui_kit/throttle_button.h"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

// A picture asset drawn at its size (stretched to it), tinted when a tint is given; draws nothing when the
// asset is missing.
class AssetPicture final : public QWidget {
    Q_OBJECT
public:
    AssetPicture(QString name, QSizeF size, std::optional<QColor> tint = std::nullopt, QWidget* parent = nullptr);
    [[nodiscard]] QString name() const { return m_name; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    QSizeF m_size;
    std::optional<QColor> m_tint;
};

// A widget that runs onTap on a left click released inside, with an optional hover fill drawn over its
// background; the base of the kit's plain (unthrottled) tap targets.
class TapArea : public QWidget {
    Q_OBJECT
public:
    explicit TapArea(std::function<void()> onTap, QWidget* parent = nullptr);
    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }
    [[nodiscard]] bool hasOnTap() const { return static_cast<bool>(m_onTap); }
    [[nodiscard]] bool isHovered() const { return m_hovered; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onTap;
    bool m_hovered = false;
    bool m_down = false;
};

// The older text action of a title bar: the translated label in the focus colour, weight 600, size 17,
// 15 free each side; a click on it runs onTap.
class ActionButton final : public TapArea {
    Q_OBJECT
public:
    ActionButton(QString textKey, std::function<void()> onTap, QWidget* parent = nullptr);
    [[nodiscard]] QFont labelFont() const { return m_font; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_key;
    QFont m_font;
};

// A box of the given height on 0xFFF7F7FC with a 1-px 0xFF6715FF border at 50 %, radius 10, 5 free left
// and right: a PNG icon, 4 free and the label, centred. Throttled; the click stops here.
class ImIconTextButton final : public ThrottleButton {
    Q_OBJECT
public:
    ImIconTextButton(QString iconName, QSizeF iconSize, QString label, QFont labelStyle, qreal height,
                     std::function<void()> onTap, QWidget* parent = nullptr);
};

// Width (or the parent's full width when absent) by height, radius 10, on its background (white unless
// given); the hover colour shows under the pointer; the content lies on top; a click anywhere runs onTap.
class CommonDownColorButton final : public TapArea {
    Q_OBJECT
public:
    CommonDownColorButton(std::optional<qreal> width, qreal height, std::optional<QColor> backgroundColor,
                          std::function<void()> onTap, QWidget* content, QColor hoverColor,
                          QWidget* parent = nullptr);
    [[nodiscard]] QColor currentFill() const;
    [[nodiscard]] QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background;
    QColor m_hover;
    QWidget* m_content;
};

// An image stretched to width by height in a transparent CommonDownColorButton of the same size with the
// hover colour 0xFFECF1F9.
class CommonAssetsImage final : public QWidget {
    Q_OBJECT
public:
    CommonAssetsImage(std::function<void()> onTap, QString image, qreal width, qreal height,
                      QWidget* parent = nullptr);
    [[nodiscard]] CommonDownColorButton* button() const { return m_button; }

private:
    CommonDownColorButton* m_button;
};

// A vector icon at its size inside the padding; a click anywhere runs onTap.
class CommonAssetsImageButton final : public TapArea {
    Q_OBJECT
public:
    CommonAssetsImageButton(std::function<void()> onTap, QString icon, qreal width, qreal height,
                            QMargins padding = {}, QWidget* parent = nullptr);
};

// One entry of the newer chat input's panel of further actions. Kind "webp": the image 55 by 55 with 4
// free below; kind "png": a rounded box (radius 15, padding 5, side box size minus 8, box colour) holding
// the vector icon at 35 by 35, and 3 below it the label (11, weight 600, one line); any other kind draws
// nothing but the margin and still takes clicks. Throttled, 5 free left and right.
class CommonAssetsImageText final : public ThrottleButton {
    Q_OBJECT
public:
    CommonAssetsImageText(std::function<void()> onTap, QString image, QColor boxColor, QString label, qreal boxSize,
                          QString kind, QWidget* parent = nullptr);
    [[nodiscard]] bool drawsContent() const { return m_drawsContent; }

private:
    bool m_drawsContent = false;
};

// 40 high, the given width, a blue fill with radius 10 and the centred label (white 14 unless styled).
class Button final : public TapArea {
    Q_OBJECT
public:
    Button(QString label, std::optional<QFont> labelStyle, qreal width, std::function<void()> onTap,
           QWidget* parent = nullptr);
    static QColor fillColor() { return QColor(0xFF2196F3); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QFont m_font;
};

// "OK" (10, weight 700) in a 54 by 28 box on a rounded (radius 14) button: 0xFF6715FF with a white label;
// muted, white at 24 % with a 0xFF6715FF label, still taking clicks; without a handler the disabled fill
// 0x14747480.
class OkButton final : public TapArea {
    Q_OBJECT
public:
    OkButton(std::function<void()> onTap, bool muted, QWidget* parent = nullptr);
    [[nodiscard]] QColor fillColor() const;
    [[nodiscard]] QColor labelColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_muted;
};

// A fixed-size text button without padding: the label (white, 10, weight 500) on its background colour
// and corner radius.
class BrTextButton final : public TapArea {
    Q_OBJECT
public:
    static BrTextButton* text(std::function<void()> onTap, QString label, QSizeF size, QColor backgroundColor,
                              qreal radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BrTextButton(std::function<void()> onTap, QString label, QSizeF size, QColor backgroundColor, qreal radius,
                 QWidget* parent);
    QString m_label;
    QColor m_background;
    qreal m_radius;
};

// The older clear button of search fields: the image "br_pc_search_delete", 28/1.5 square, throttled.
class CommonDeleteWidget final : public ThrottleButton {
    Q_OBJECT
public:
    explicit CommonDeleteWidget(std::function<void()> onTap, QWidget* parent = nullptr);
    static constexpr qreal kSide = 28 / 1.5;
};

} // namespace app
