#pragma once

#include "app/chat_screen/chat_list_model.h"
#include "app/chat_screen/chat_row_delegate.h"
#include "app/conversation/chat_list_view.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

class QVariantAnimation;

namespace app {

class ChatNewController;

// Where a row was pressed: the pointer's position in the window and inside the pressed body.
struct ChatPressDetails {
    QPoint globalPosition;
    QPointF localPosition;
};

// The message list of the conversation page: a virtualised view over ChatListModel painted by one
// ChatRowDelegate. Reversed: list index 0 (the newest) stands at the bottom; a short conversation starts at
// the top; a bottom inset of 9.33. The scroll position is kept as the distance from the bottom, and every
// change of the rows keeps the row at the viewport's bottom edge where it was, unless the list stands at
// the bottom, where it stays (so a new message comes into view). Only the rows in view are laid out for
// painting; the heights of the loaded rows are numbers beside the model.
class ChatMessageList final : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr double kBottomInset = 9.33;
    // Rows farther than this from the view drop their layouts (their heights stay).
    static constexpr int kLayoutMargin = 50;

    explicit ChatMessageList(QWidget* parent = nullptr);
    ~ChatMessageList() override;

    // The conversation shown and the tag of its controller (looked up in the registry whenever needed).
    void setConversation(MessageBodyPtr conversation, std::optional<QString> controllerTag = std::nullopt);
    [[nodiscard]] ChatListModel* model() const { return m_model; }
    [[nodiscard]] ChatRowDelegate* delegate() const { return m_delegate; }
    [[nodiscard]] ChatNewController* controller() const;

    // Scrolls so that the item's bottom edge meets the viewport's bottom edge (as far as the list allows),
    // over durationMs (at once for 0 or less).
    void scrollTo(int index, int durationMs);
    void jumpTo(int index) { scrollTo(index, 0); }
    // The items in view, newest first, with their edges.
    [[nodiscard]] std::vector<ItemPosition> visiblePositions() const;
    // The list interfaces of the controller, as long as this view lives.
    [[nodiscard]] std::shared_ptr<ItemScrollController> scrollLink();
    [[nodiscard]] std::shared_ptr<ItemPositionsListener> positionsLink();

    // The distance of the viewport's bottom from the content's bottom; 0 at the newest message.
    [[nodiscard]] double fromBottom() const { return m_fromBottom; }
    [[nodiscard]] double contentHeight() const;
    // The rectangle of an item in viewport coordinates (empty when the index is outside the list).
    [[nodiscard]] QRectF itemRect(int index) const;
    // The list index at a viewport point; -1 over empty space.
    [[nodiscard]] int indexAt(QPointF point) const;
    // Lays out every row again (the page's modes changed what rows show).
    void relayout();
    // Re-reads the rows in view (the conversation list refreshed).
    void refreshVisibleRows();

signals:
    // Every scroll update, by the user or by scrollTo.
    void scrolled();
    // The items in view changed (scrolled, or rows arrived).
    void positionsChanged();
    // A press on empty space of the list.
    void emptyAreaTapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Anchor {
        bool atBottom = true;
        qint64 timeToken = 0;
        double offset = 0;
    };
    [[nodiscard]] RowContext rowContext() const;
    [[nodiscard]] int layoutWidth() const;
    [[nodiscard]] double viewTop() const;
    [[nodiscard]] double maxFromBottom() const;
    [[nodiscard]] int rowAtContentY(double y) const;
    [[nodiscard]] Anchor captureAnchor() const;
    void restoreAnchor(const Anchor& anchor);
    void rebuildOffsets();
    void setFromBottom(double value, bool notify = true);
    void syncScrollBar();
    void scrolledBy();
    void updateRow(int row);
    void onRowsInserted(int first, int last);
    void onRowsRemoved(int first, int last);
    void onDataChanged(int first, int last);
    void onReset();
    void tickSending();
    void dropFarLayouts();
    // Whether the rows shown reach the conversation's newest message (else the list is far back).
    void noteWindow();
    [[nodiscard]] std::shared_ptr<const RowLayout> layoutOfRow(int row) const;
    [[nodiscard]] QPointF toRow(int row, QPointF viewportPoint) const;

    ChatListModel* m_model;
    ChatRowDelegate* m_delegate;
    std::optional<QString> m_tag;
    std::vector<int> m_heights;
    std::vector<qint64> m_tops; // m_tops[r] = top of row r; m_tops[n] = total
    double m_fromBottom = 0;
    Anchor m_pending;
    std::vector<qint64> m_leaving;
    bool m_followsNewest = true;
    bool m_updatingBar = false;
    QVariantAnimation* m_animation = nullptr;
    QTimer m_sendingTicker;
    QTimer m_layoutDrop;
    // The press under way: its row, what it hit, and the selection it started.
    struct Press {
        int row = -1;
        qint64 timeToken = 0;
        RowArea area = RowArea::none;
        QString link;
        int selectionStart = -1;
        bool dragged = false;
        QPoint at;
    };
    Press m_press;
    int m_hoverRow = -1;
    class Links;
    std::shared_ptr<Links> m_links;
    // Reads the rows' layouts for the accessibility bus.
    friend class ChatMessageListAccessible;
};

} // namespace app
