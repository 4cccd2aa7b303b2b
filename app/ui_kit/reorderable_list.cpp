#include "app/ui_kit/reorderable_list.h"

#include "app/ui_kit/ui_assets.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace app {

namespace {

// The grab area of a row: a press starts the drag at once, moves and the release follow the pointer
// wherever it goes. Transparent in a vertical list; a drag-handle icon in a horizontal one.
class DragHandle final : public QWidget {
public:
    DragHandle(CustomReorderableListView* list, std::function<int()> index, bool visible, QWidget* parent)
        : QWidget(parent)
        , m_list(list)
        , m_index(std::move(index))
        , m_visible(visible) {
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_visible) {
            return;
        }
        QPainter painter(this);
        const QPixmap icon = uiAssetPixmap(QStringLiteral("drag_handle"), size(), QColor(0xFF757575));
        if (!icon.isNull()) {
            painter.drawPixmap(0, 0, icon);
            return;
        }
        // Two grey bars, as the toolkit's drag-handle icon has them.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xFF757575));
        const qreal w = width();
        const qreal h = height();
        painter.drawRect(QRectF(w * 0.17, h * 0.375, w * 0.66, h * 0.083));
        painter.drawRect(QRectF(w * 0.17, h * 0.54, w * 0.66, h * 0.083));
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !m_list) {
            event->ignore();
            return;
        }
        m_down = true;
        setCursor(Qt::ClosedHandCursor);
        m_list->startDrag(m_index(), event->globalPosition());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (m_down && m_list) {
            m_list->dragMove(event->globalPosition());
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !m_down) {
            return;
        }
        m_down = false;
        setCursor(Qt::OpenHandCursor);
        if (m_list) {
            m_list->endDrag();
        }
    }

private:
    QPointer<CustomReorderableListView> m_list;
    std::function<int()> m_index;
    bool m_visible;
    bool m_down = false;
};

} // namespace

// A row as the list wraps it: the row's widget with the drag handle over it.
class ReorderRowShell final : public QWidget {
public:
    ReorderRowShell(CustomReorderableListView* list, ReorderableRow row, bool vertical, QWidget* parent)
        : QWidget(parent)
        , m_key(std::move(row.key))
        , m_row(row.widget)
        , m_vertical(vertical) {
        if (m_row) {
            m_row->setParent(this);
        }
        m_handle = new DragHandle(
            list, [this] { return index; }, !vertical, this);
    }

    [[nodiscard]] QString key() const { return m_key; }
    [[nodiscard]] QWidget* row() const { return m_row; }
    [[nodiscard]] QWidget* handle() const { return m_handle; }
    [[nodiscard]] QSize rowHint() const {
        return m_row ? m_row->sizeHint().expandedTo(m_row->minimumSize()) : QSize(0, 0);
    }

    void setLifted(bool lifted) {
        if (!lifted) {
            setGraphicsEffect(nullptr);
            return;
        }
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(QColor(0, 0, 0, 51));
        // Qt's shadow has no spread: the spread widens the blur instead.
        shadow->setBlurRadius(6 + 1);
        shadow->setOffset(0, 0);
        setGraphicsEffect(shadow);
        raise();
    }

    int index = 0;

protected:
    void resizeEvent(QResizeEvent*) override {
        if (m_row) {
            m_row->setGeometry(rect());
        }
        const int e = CustomReorderableListView::kHandleExtent;
        if (m_vertical) {
            m_handle->setGeometry(width() - CustomReorderableListView::kHandleEndGap - e, 0, e, height());
        } else {
            m_handle->setGeometry((width() - e) / 2, height() - e, e, e);
        }
        m_handle->raise();
    }

private:
    QString m_key;
    QPointer<QWidget> m_row;
    bool m_vertical;
    QWidget* m_handle = nullptr;
};

CustomReorderableListView::CustomReorderableListView(CustomReorderableListOptions options, QWidget* parent)
    : QScrollArea(parent)
    , m_options(std::move(options)) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    // The list can always be scrolled as far as its rows reach.
    setVerticalScrollBarPolicy(vertical() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(vertical() ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    m_content = new QWidget;
    setWidget(m_content);
    rebuild();
}

CustomReorderableListView::~CustomReorderableListView() {
    uiTimers().cancel(m_autoScroll);
}

void CustomReorderableListView::rebuild(std::optional<int> itemCount) {
    if (itemCount) {
        m_options.itemCount = *itemCount;
    }
    QList<ReorderableRow> rows;
    QSet<QString> keys;
    for (int i = 0; i < m_options.itemCount && m_options.itemBuilder; ++i) {
        rows.append(m_options.itemBuilder(i));
        if (keys.contains(rows.last().key)) {
            for (const ReorderableRow& row : rows) {
                delete row.widget;
            }
            throw std::invalid_argument("two rows of a reorderable list share the key " +
                                        rows.last().key.toStdString());
        }
        keys.insert(rows.last().key);
    }
    uiTimers().cancel(m_autoScroll);
    m_autoScroll = 0;
    m_drag.reset();
    // Old rows go on a later turn: a rebuild may come from the release of one of their handles.
    for (ReorderRowShell* shell : std::as_const(m_rows)) {
        shell->hide();
        shell->deleteLater();
    }
    m_rows.clear();
    for (int i = 0; i < rows.size(); ++i) {
        auto* shell = new ReorderRowShell(this, rows[i], vertical(), m_content);
        shell->index = i;
        shell->show();
        m_rows.append(shell);
    }
    relayout();
}

QWidget* CustomReorderableListView::rowWidget(int index) const {
    return index >= 0 && index < rowCount() ? m_rows[index]->row() : nullptr;
}

QString CustomReorderableListView::rowKey(int index) const {
    return index >= 0 && index < rowCount() ? m_rows[index]->key() : QString();
}

QWidget* CustomReorderableListView::dragHandle(int index) const {
    return index >= 0 && index < rowCount() ? m_rows[index]->handle() : nullptr;
}

std::optional<int> CustomReorderableListView::draggedIndex() const {
    return m_drag ? std::optional<int>(m_drag->index) : std::nullopt;
}

int CustomReorderableListView::extentOf(int index) const {
    const QSize hint = m_rows[index]->rowHint();
    return vertical() ? hint.height() : hint.width();
}

int CustomReorderableListView::slotFor(qreal draggedStart) const {
    // Rows are weighed at their places in the undisturbed list: a row below the dragged one goes before it
    // once the dragged row's far edge passes its middle, a row above stays before it until the near edge
    // passes its middle. So a small move changes nothing and a half-row overlap swaps.
    const QMargins& m = m_options.listInsets;
    const qreal draggedEnd = draggedStart + extentOf(m_drag->index);
    qreal start = vertical() ? m.top() : m.left();
    int slot = 0;
    for (int i = 0; i < rowCount(); ++i) {
        const int extent = extentOf(i);
        const qreal middle = start + extent / 2.0;
        start += extent;
        if (i == m_drag->index) {
            continue;
        }
        if (i < m_drag->index ? draggedStart >= middle : draggedEnd > middle) {
            ++slot;
        }
    }
    return slot;
}

std::optional<int> CustomReorderableListView::dropIndex() const {
    if (!m_drag) {
        return std::nullopt;
    }
    const int slot = slotFor(m_drag->pointer - m_drag->grabOffset);
    return slot > m_drag->index ? slot + 1 : slot;
}

void CustomReorderableListView::relayout() {
    const QMargins& m = m_options.listInsets;
    const QSize view = viewport()->size();
    const int cross = vertical() ? std::max(0, view.width() - m.left() - m.right())
                                 : std::max(0, view.height() - m.top() - m.bottom());
    // While dragging, the other rows open a gap where the dragged one would land.
    std::optional<int> slot;
    if (m_drag) {
        slot = slotFor(m_drag->pointer - m_drag->grabOffset);
    }
    int position = vertical() ? m.top() : m.left();
    int total = 0;
    int placed = 0;
    for (int i = 0; i < rowCount(); ++i) {
        const int extent = extentOf(i);
        total += extent;
        if (m_drag && i == m_drag->index) {
            continue;
        }
        if (slot && placed == *slot) {
            position += extentOf(m_drag->index);
        }
        ReorderRowShell* shell = m_rows[i];
        if (vertical()) {
            shell->setGeometry(m.left(), position, cross, extent);
        } else {
            shell->setGeometry(position, m.top(), extent, cross);
        }
        position += extent;
        ++placed;
    }
    if (vertical()) {
        m_content->resize(view.width(), total + m.top() + m.bottom());
    } else {
        m_content->resize(total + m.left() + m.right(), view.height());
    }
    if (m_drag) {
        ReorderRowShell* shell = m_rows[m_drag->index];
        const int start = qRound(m_drag->pointer - m_drag->grabOffset);
        const int extent = extentOf(m_drag->index);
        if (vertical()) {
            shell->setGeometry(m.left(), start, cross, extent);
        } else {
            shell->setGeometry(start, m.top(), extent, cross);
        }
        shell->raise();
    }
}

void CustomReorderableListView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    relayout();
}

void CustomReorderableListView::startDrag(int index, QPointF globalPosition) {
    if (index < 0 || index >= rowCount() || m_drag) {
        return;
    }
    const qreal pointer = along(m_content->mapFromGlobal(globalPosition));
    const qreal start = vertical() ? m_rows[index]->y() : m_rows[index]->x();
    m_drag = Drag{index, pointer - start, pointer, along(globalPosition)};
    m_rows[index]->setLifted(true);
    relayout();
}

void CustomReorderableListView::dragMove(QPointF globalPosition) {
    if (!m_drag) {
        return;
    }
    m_drag->lastGlobal = along(globalPosition);
    m_drag->pointer = along(m_content->mapFromGlobal(globalPosition));
    relayout();
    scheduleAutoScroll();
}

void CustomReorderableListView::endDrag() {
    if (!m_drag) {
        return;
    }
    const int oldIndex = m_drag->index;
    const int newIndex = *dropIndex();
    uiTimers().cancel(m_autoScroll);
    m_autoScroll = 0;
    m_rows[oldIndex]->setLifted(false);
    m_drag.reset();
    relayout();
    if (newIndex != oldIndex && m_options.onReorder) {
        m_options.onReorder(oldIndex, newIndex);
    }
}

void CustomReorderableListView::scheduleAutoScroll() {
    if (m_autoScroll != 0 || !m_drag) {
        return;
    }
    m_autoScroll = uiTimers().start(
        1000 / kAutoScrollsPerSecond,
        [this] {
            m_autoScroll = 0;
            autoScrollTick();
        },
        this);
}

void CustomReorderableListView::autoScrollTick() {
    if (!m_drag) {
        return;
    }
    QScrollBar* bar = vertical() ? verticalScrollBar() : horizontalScrollBar();
    const int viewExtent = vertical() ? viewport()->height() : viewport()->width();
    // The dragged row's place in the view.
    const qreal start = m_drag->pointer - m_drag->grabOffset - bar->value();
    const qreal end = start + extentOf(m_drag->index);
    int step = 0;
    if (end > viewExtent) {
        step = static_cast<int>(std::ceil(end - viewExtent));
    } else if (start < 0) {
        step = -static_cast<int>(std::ceil(-start));
    }
    const int before = bar->value();
    bar->setValue(std::clamp(before + step, bar->minimum(), bar->maximum()));
    const int moved = bar->value() - before;
    if (moved == 0) {
        return;
    }
    // The pointer stays where it is on screen, so the row moves through the content with the scroll.
    m_drag->pointer += moved;
    relayout();
    scheduleAutoScroll();
}

} // namespace app
