#pragma once

#include <QColor>
#include <QList>
#include <QScrollArea>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QVBoxLayout;

namespace app {

// Rows under their keys, the keys in the order given.
template <typename T> using GroupedItems = QList<std::pair<QString, QList<T>>>;

// The untyped half of PCContactsGroupingView: a title row per key (bold, inset from the left, on the
// background or white) and that key's rows under it, all in one vertical scroll view on the background
// (light grey when none is given). Placed inside a list that scrolls already, it grows with its rows
// instead of scrolling itself.
class PCContactsGroupingBase : public QScrollArea {
    Q_OBJECT
public:
    static constexpr QRgb kDefaultBackground = 0xFFF6F6F8;

    // The keys from top to bottom.
    [[nodiscard]] QStringList keys() const { return m_keys; }
    // Whether it grows with its rows (inside another scroll view) rather than scrolling them.
    void setFitsContent(bool fits);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    PCContactsGroupingBase(std::optional<QColor> background, QWidget* parent);
    void addSection(const QString& key, const QList<QWidget*>& rows);

private:
    std::optional<QColor> m_background;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column = nullptr;
    QStringList m_keys;
    bool m_fits = false;
};

// The grouped list of the desktop contact list and the desktop member picker: for each key of data, in
// data's order, its title row and the rows builder makes for the key's items, in list order.
template <typename T> class PCContactsGroupingView final : public PCContactsGroupingBase {
public:
    using Builder = std::function<QWidget*(QWidget* parent, const T& item)>;

    PCContactsGroupingView(const GroupedItems<T>& data, Builder builder,
                           std::optional<QColor> background = std::nullopt, QWidget* parent = nullptr)
        : PCContactsGroupingBase(background, parent) {
        for (const auto& [key, items] : data) {
            QList<QWidget*> rows;
            for (const T& item : items) {
                if (QWidget* row = builder ? builder(this, item) : nullptr) {
                    rows << row;
                }
            }
            addSection(key, rows);
        }
    }
};

} // namespace app
