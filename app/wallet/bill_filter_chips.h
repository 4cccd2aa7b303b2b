#pragma once

#include "app/ui_kit/kit_buttons.h"

#include <QString>

#include <functional>

namespace app {

// One chip of a bill filter row, given its selected flag, label and click action: selected, filled purple
// with white bold text; otherwise clear with a faint border. A row gives its chips equal widths.
class BillFilterChip : public TapArea {
    Q_OBJECT
public:
    BillFilterChip(bool selected, const QString& label, std::function<void()> onTap, int height,
                   QWidget* parent = nullptr);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    [[nodiscard]] QString label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected;
    QString m_label;
};

// The chip of the bill type bar, 36 high.
class BillFilterButton final : public BillFilterChip {
    Q_OBJECT
public:
    static constexpr int kHeight = 36;
    BillFilterButton(bool selected, const QString& label, std::function<void()> onTap, QWidget* parent = nullptr)
        : BillFilterChip(selected, label, std::move(onTap), kHeight, parent)
    {
    }
};

// The chip of the bill filter dialog, 48 high.
class BillFilterItem final : public BillFilterChip {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;
    BillFilterItem(bool selected, const QString& label, std::function<void()> onTap, QWidget* parent = nullptr)
        : BillFilterChip(selected, label, std::move(onTap), kHeight, parent)
    {
    }
};

} // namespace app
