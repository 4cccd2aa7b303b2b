#pragma once

#include "app/ui_kit/ui_timers.h"

#include <QHashFunctions>
#include <QList>
#include <QMargins>
#include <QPointF>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

// One row of a reorderable list: its widget and a key unique in the list, by which the list tells rows
// apart across rebuilds.
struct ReorderableRow {
    QString key;
    QWidget* widget = nullptr;
};

// The settings of a CustomReorderableListView.
struct CustomReorderableListOptions {
    // Builds row index; the list takes the widget over.
    std::function<ReorderableRow(int index)> itemBuilder;
    int itemCount = 0;
    // Called when a drag ends at a new place, with the new index counted as in a list that still holds the
    // dragged row (moving row 0 below row 1 gives (0, 2)). The caller reorders its data and calls rebuild().
    std::function<void(int oldIndex, int newIndex)> onReorder;
    QMargins listInsets;
    Qt::Orientation scrollDirection = Qt::Vertical;
};

class ReorderRowShell;
class CustomReorderableListView;

// The key the list gives each row: the row's own key and the list it belongs to. Two are equal only for the
// same row key in the same list, so equal row keys of two lists never meet.
struct ReorderableListViewChildGlobalKey {
    QString rowKey;
    const CustomReorderableListView* list = nullptr;

    friend bool operator==(const ReorderableListViewChildGlobalKey&,
                           const ReorderableListViewChildGlobalKey&) = default;
};
inline size_t qHash(const ReorderableListViewChildGlobalKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.rowKey, key.list);
}

// A list whose rows the user drags into a new order. On the desktop each row carries a drag handle: in a
// vertical list a transparent strip at the row's end edge over its full height, where a press starts a
// drag at once; in a horizontal list a visible handle icon at the bottom centre. A press elsewhere on the
// row does not drag. The dragged row casts a shadow (black at 20 %, blur 6, spread 1); while it reaches
// past an edge of the view the list scrolls by that overlap 50 times a second.
class CustomReorderableListView final : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kHandleExtent = 24;
    static constexpr int kHandleEndGap = 8;
    static constexpr int kAutoScrollsPerSecond = 50;

    explicit CustomReorderableListView(CustomReorderableListOptions options, QWidget* parent = nullptr);
    ~CustomReorderableListView() override;

    // Builds the rows again from the builder, with a new count when given. Throws std::invalid_argument
    // when two rows share a key. Safe to call from onReorder.
    void rebuild(std::optional<int> itemCount = std::nullopt);

    [[nodiscard]] int rowCount() const { return static_cast<int>(m_rows.size()); }
    [[nodiscard]] QWidget* rowWidget(int index) const;
    [[nodiscard]] QString rowKey(int index) const;
    [[nodiscard]] ReorderableListViewChildGlobalKey childKey(int index) const
    {
        return {rowKey(index), this};
    }
    // The handle of row index, where a press starts a drag.
    [[nodiscard]] QWidget* dragHandle(int index) const;
    [[nodiscard]] bool isDragging() const { return m_drag.has_value(); }
    [[nodiscard]] std::optional<int> draggedIndex() const;
    // Where the drop would land now, counted as onReorder counts it.
    [[nodiscard]] std::optional<int> dropIndex() const;

    // The drag steps the handles run, in global coordinates.
    void startDrag(int index, QPointF globalPosition);
    void dragMove(QPointF globalPosition);
    void endDrag();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Drag {
        int index;
        qreal grabOffset; // pointer minus the row's start, along the axis
        qreal pointer;    // content position of the pointer along the axis
        qreal lastGlobal; // pointer in global coordinates along the axis
    };

    [[nodiscard]] bool vertical() const { return m_options.scrollDirection == Qt::Vertical; }
    [[nodiscard]] qreal along(QPointF point) const { return vertical() ? point.y() : point.x(); }
    [[nodiscard]] int extentOf(int index) const;
    [[nodiscard]] int slotFor(qreal draggedStart) const;
    void relayout();
    void scheduleAutoScroll();
    void autoScrollTick();

    CustomReorderableListOptions m_options;
    QWidget* m_content = nullptr;
    QList<ReorderRowShell*> m_rows;
    std::optional<Drag> m_drag;
    UiTimers::TimerId m_autoScroll = 0;
};

} // namespace app
