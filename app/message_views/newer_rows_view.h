#pragma once

#include "app/chat_screen/chat_list_model.h"
#include "app/core/im_event_bus.h"
#include "app/message_views/newer_row_delegate.h"
#include "app/ui_kit/ui_timers.h"

#include <QAbstractScrollArea>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace app {
class ChatNewController;
}

namespace app::newer {

// A list of the newer page's rows over a conversation, oldest at the top, painted by one RowDelegate. Every
// row observes only its own message (ChatListModel) and is laid out again and repainted alone when that
// message changes; the page's modes and the group's members lay out every row. Presses are read through the
// rows' hit areas. It hosts the rows for the tests, the screenshots and the bench until the page takes them.
class RowsView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kThrottleMs = 300;
    static constexpr int kLongPressMs = 500;

    explicit RowsView(QWidget* parent = nullptr);
    ~RowsView() override;

    // The conversation shown and the tag of its controller (looked up in the registry whenever needed).
    void setConversation(MessageBodyPtr conversation, std::optional<QString> controllerTag = std::nullopt);
    [[nodiscard]] ChatListModel* model() const { return m_model; }
    [[nodiscard]] RowDelegate* delegate() const { return m_delegate; }
    [[nodiscard]] ChatNewController* controller() const;
    [[nodiscard]] RowContext context() const;

    // The layout of a model row at the view's width, and its rectangle in viewport coordinates.
    [[nodiscard]] std::shared_ptr<const RowLayout> layoutOfRow(int row) const;
    [[nodiscard]] std::shared_ptr<const RowLayout> layoutOfRow(int row, const RowContext& context) const;
    [[nodiscard]] QRectF rowRect(int row) const;
    // The model row of a time token; -1 when not shown.
    [[nodiscard]] int rowOf(qint64 timeToken) const { return m_model->rowOfTimeToken(timeToken); }
    // A point of a row (row coordinates) in viewport coordinates.
    [[nodiscard]] QPoint toViewport(int row, QPointF rowPoint) const;
    // Lays out every row again.
    void relayout();
    void scrollToBottom();
    [[nodiscard]] double contentHeight() const { return m_tops.empty() ? 0 : m_tops.back(); }
    // Model rows for which this answers true take no space (the page's list rules); none by default.
    void setRowHidden(std::function<bool(int row)> hidden) { m_hidden = std::move(hidden); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Press {
        int row = -1;
        qint64 timeToken = 0;
        RowArea area = RowArea::none;
        QPointF rowPoint;
        QPoint at;
        QPoint global;
        int selectionStart = -1;
        bool dragged = false;
        // A long press opened the menu: the release does nothing.
        bool consumed = false;
        std::optional<UiTimers::TimerId> longPress;
    };
    // The row at the top of the view and its place, kept while rows leave the list (or join a list far
    // back from the newest messages, which does not follow its newest row).
    struct Anchor {
        qint64 timeToken = 0;
        double top = 0;
    };
    void captureAnchor(bool joining);
    void rebuildOffsets();
    void syncScrollBar();
    void rowChanged(int row);
    [[nodiscard]] int rowAtViewport(QPointF point) const;
    [[nodiscard]] QPointF toRow(int row, QPointF viewportPoint) const;
    [[nodiscard]] bool throttled();
    void watchController();
    void release(const Press& press, QMouseEvent* event);
    void cancelLongPress();

    ChatListModel* m_model;
    RowDelegate* m_delegate;
    std::optional<QString> m_tag;
    std::vector<double> m_tops;
    std::function<bool(int row)> m_hidden;
    std::optional<Anchor> m_anchor;
    bool m_followsNewest = true;
    Press m_press;
    qint64 m_lastTapMs = 0;
    QTimer m_turning;
    QList<QMetaObject::Connection> m_watches;
    // Friends' names and remarks are drawn in the rows: a change of the friends lays every row out anew.
    IMEventSubscription m_friendsChanged;
    IMEventSubscription m_remarkChanged;
};

} // namespace app::newer
