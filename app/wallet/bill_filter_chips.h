#pragma once

#include "app/ui_kit/kit_buttons.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>

namespace app {

// How one kind of history chip looks: its height, corners, border and label font in both states.
struct FilterChipLook {
    int height = 36;
    qreal radius = 10;
    QColor border;
    qreal fontSize = 12;
    // The label's weight when not selected; a selected label is always 700.
    int weight = 400;
    // A selected label uses the bold face (the app's bundled face where that one is not installed).
    bool boldFaceWhenSelected = false;
};

// One selectable chip of the bill and transaction history filters, given its selected flag, action and
// label. Selected, it is filled with the wallet's accent and shows its label in white; otherwise it is clear
// with the default text colour. Both states draw a thin border. It takes an equal share of its row's width,
// and a tap anywhere on it runs the action, selected or not.
class FilterChip : public TapArea {
    Q_OBJECT
public:
    FilterChip(bool selected, std::function<void()> onTap, const QString& label, const FilterChipLook& look,
               QWidget* parent = nullptr);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    [[nodiscard]] QString label() const { return m_label; }
    // What a paint of the current state uses.
    [[nodiscard]] QColor fillColour() const;
    [[nodiscard]] QColor labelColour() const;
    [[nodiscard]] QFont labelFont() const;
    [[nodiscard]] const FilterChipLook& look() const { return m_look; }
    // How the label is drawn at the chip's width: its font, whether it breaks onto a second line, and the
    // text (elided only when even the smallest size does not fit).
    struct LabelFit {
        QFont font;
        bool wraps = false;
        QString text;
    };
    [[nodiscard]] LabelFit labelFit() const;

    // The wallet's accent colour, the fill of a selected chip.
    static constexpr QRgb kAccent = 0xFF6715FF;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QRect labelBox() const;

    bool m_selected;
    QString m_label;
    FilterChipLook m_look;
};

// The chip of the bill history's type bar: 36 high, 10 pt centred label, bold when selected.
class BillFilterButton final : public FilterChip {
    Q_OBJECT
public:
    BillFilterButton(bool selected, std::function<void()> onTap, const QString& label, QWidget* parent = nullptr);
    [[nodiscard]] static FilterChipLook chipLook();
};

// The chip of the bill filter sheet: 48 high, 12 pt label at weight 700 in both states.
class BillFilterItem final : public FilterChip {
    Q_OBJECT
public:
    BillFilterItem(bool selected, std::function<void()> onTap, const QString& label, QWidget* parent = nullptr);
    [[nodiscard]] static FilterChipLook chipLook();
};

// The chip of the transaction history's state bar: 36 high, 12 pt label, bold when selected.
class FilterButton final : public FilterChip {
    Q_OBJECT
public:
    FilterButton(bool selected, std::function<void()> onTap, const QString& label, QWidget* parent = nullptr);
    [[nodiscard]] static FilterChipLook chipLook();
};

} // namespace app
