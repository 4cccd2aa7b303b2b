/*
 * Lays out, scrolls and paints a conversation as rows of varying height, with m_heights and the
 * running sums in m_tops mirroring the model's rows. The scroll position is m_fromBottom, the
 * distance from the content's bottom edge, and setFromBottom clamps it, moves the bar and tells
 * the listeners. Around a change of rows, captureAnchor notes the row at the lower edge, the
 * offsets are rebuilt, and restoreAnchor puts that row back. A mouse press is kept in m_press and
 * acted on at release, by the area of the row layout it hit. Rows count from the oldest message,
 * list indexes from the newest.
 */
#include "app/chat_screen/chat_message_list.h"

#include "app/chat_screen/media_row_actions.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_row_actions.h"
#include "app/conversation/chat_text_links.h"
#include "app/conversation/chat_top_pins.h"
#include "app/messaging/list_window.h"
#include "app/service/records/message_values.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace app {

// The controller's view of this list; it outlives nothing: once the list is gone it reports no rows.
class ChatMessageList::Links final : public ItemScrollController, public ItemPositionsListener {
public:
    explicit Links(ChatMessageList* list)
        : m_list(list) {}
    void scrollTo(int index, int durationMs) override {
        if (m_list) {
            m_list->scrollTo(index, durationMs);
        }
    }
    [[nodiscard]] std::vector<int> itemPositions() const override {
        std::vector<int> indexes;
        for (const ItemPosition& position : itemPositionsWithEdges()) {
            indexes.push_back(position.index);
        }
        return indexes;
    }
    [[nodiscard]] std::vector<ItemPosition> itemPositionsWithEdges() const override {
        return m_list ? m_list->visiblePositions() : std::vector<ItemPosition>();
    }
    // Holds a single callback; setting another replaces it.
    void setPositionsChanged(std::function<void()> changed) override { m_changed = std::move(changed); }
    // Brings the rows up to date before positions are read, and spares the sync when the quick
    // check sees no difference.
    void settle() override {
        if (m_list && m_list->model()->looksChanged()) {
            m_list->model()->sync();
        }
    }
    void changed() const {
        if (m_changed) {
            m_changed();
        }
    }

private:
    QPointer<ChatMessageList> m_list;
    std::function<void()> m_changed;
};

ChatMessageList::ChatMessageList(QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_model(new ChatListModel(this))
    , m_delegate(new ChatRowDelegate(this)) {
    setObjectName(QStringLiteral("chatMessageList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    // The bar counts from the top and m_fromBottom from the bottom, hence the subtraction. The
    // flag stops syncScrollBar's own rounded value from coming back as a scroll.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_updatingBar) {
            setFromBottom(maxFromBottom() - value);
        }
    });
    // The anchor is taken before the model changes, while heights and offsets still match its
    // rows; the handler that runs afterwards restores it.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int, int) { m_pending = captureAnchor(); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { onRowsInserted(first, last); });
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        m_pending = captureAnchor();
        // Rows that leave the list leave their layouts behind.
        for (int row = first; row <= last; ++row) {
            // The tokens have to be collected now, since the rows can no longer be asked once they
            // are removed.
            if (const ChatMessagePtr message = m_model->messageAtRow(row)) {
                m_leaving.push_back(message->timetoken);
            }
        }
    });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        onRowsRemoved(first, last);
        for (const qint64 token : std::exchange(m_leaving, {})) {
            // A token that is still shown in some row keeps its layout.
            if (m_model->rowOfTimeToken(token) < 0) {
                m_delegate->forget(token);
            }
        }
    });
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) { onDataChanged(from.row(), to.row()); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { onReset(); });
    // A state change can alter the height as well as the look, so it takes the same path as a
    // replaced record.
    connect(m_model, &ChatListModel::rowStateChanged, this, [this](int row) { onDataChanged(row, row); });
    connect(m_delegate, &ChatRowDelegate::avatarReady, viewport(), qOverload<>(&QWidget::update));
    connect(m_delegate, &ChatRowDelegate::mediaReady, viewport(), qOverload<>(&QWidget::update));
    // A reply's quote changes its row's height once read.
    connect(&ReplyQuotes::instance(), &ReplyQuotes::loaded, this, [this](qint64) { relayout(); });
    // About 16 repaints a second while a message is being sent.
    m_sendingTicker.setInterval(60);
    connect(&m_sendingTicker, &QTimer::timeout, this, &ChatMessageList::tickSending);
    // A single shot at zero delay merges the scroll steps of one event-loop turn into one
    // clean-up.
    m_layoutDrop.setSingleShot(true);
    m_layoutDrop.setInterval(0);
    connect(&m_layoutDrop, &QTimer::timeout, this, &ChatMessageList::dropFarLayouts);
    m_links = std::make_shared<Links>(this);
}

ChatMessageList::~ChatMessageList() = default;

void ChatMessageList::setConversation(MessageBodyPtr conversation, std::optional<QString> controllerTag) {
    // The tag goes first: resetting the model measures the rows at once, and rowContext finds the
    // controller by this tag.
    m_tag = std::move(controllerTag);
    m_model->setConversation(std::move(conversation));
    if (ChatNewController* owner = controller()) {
        // Selections and check marks are read from the controller while painting, so a repaint is
        // enough and no heights are measured again.
        owner->textSelections.listen(this, [this](const auto&) { viewport()->update(); });
        owner->checkMarks.listen(this, [this](const auto&) { viewport()->update(); });
    }
}

// Looked up at each use instead of being kept, so the list does not hold on to a controller that
// has gone. Callers have to expect null.
ChatNewController* ChatMessageList::controller() const {
    return framework::Registry::instance().tryFind<ChatNewController>(m_tag.value_or(QString()));
}

std::shared_ptr<ItemScrollController> ChatMessageList::scrollLink() {
    return m_links;
}

std::shared_ptr<ItemPositionsListener> ChatMessageList::positionsLink() {
    return m_links;
}

// Heights and layouts both depend on this context and on layoutWidth. Measuring and painting must
// use the same pair, or rows would be drawn into heights that do not fit them.
RowContext ChatMessageList::rowContext() const {
    RowContext context;
    if (const MessageBodyPtr& conversation = m_model->conversation()) {
        context.isGroup = conversation->isGroup;
        context.channel = conversation->sendChannel;
    }
    if (const ChatNewController* owner = controller()) {
        context.isMultiSelect = owner->isMultiSelect.value();
        context.currentMemberType = owner->currentMemberType;
    }
    context.ownUuid = messagingOwnUuid();
    return context;
}

int ChatMessageList::layoutWidth() const {
    // The lower limit gives the rows a workable width while the viewport is still very narrow or
    // has no size yet.
    return std::max(120, viewport()->width());
}

// The last entry of m_tops is the height of the rows together; an empty list still has the inset.
double ChatMessageList::contentHeight() const {
    return (m_tops.empty() ? 0.0 : static_cast<double>(m_tops.back())) + kBottomInset;
}

// Zero when the content fits into the viewport, which leaves nothing to scroll.
double ChatMessageList::maxFromBottom() const {
    return std::max(0.0, contentHeight() - viewport()->height());
}

double ChatMessageList::viewTop() const {
    // Shrink-wrapped: a short conversation starts at the top.
    return std::max(0.0, contentHeight() - viewport()->height() - m_fromBottom);
}

int ChatMessageList::rowAtContentY(double y) const {
    if (m_heights.empty()) {
        return -1;
    }
    // The closing total in m_tops is left out of the search, so a point below the rows yields the
    // last one. With tops 0, 40, 100, a y of 39 is row 0, while 40 and 500 are both row 1. Among
    // rows sharing a top because of zero heights, the last is taken.
    const auto above = std::upper_bound(m_tops.begin(), m_tops.end() - 1, static_cast<qint64>(std::floor(y)));
    return std::max(0, static_cast<int>(above - m_tops.begin()) - 1);
}

// m_tops holds one entry more than m_heights: heights 40 and 60 give 0, 40, 100. The extra entry
// lets a row's bottom be read as the next row's top. This must run after each change of m_heights
// and before an anchor is restored.
void ChatMessageList::rebuildOffsets() {
    m_tops.resize(m_heights.size() + 1);
    qint64 y = 0;
    for (std::size_t r = 0; r < m_heights.size(); ++r) {
        m_tops[r] = y;
        y += m_heights[r];
    }
    m_tops[m_heights.size()] = y;
}

ChatMessageList::Anchor ChatMessageList::captureAnchor() const {
    Anchor anchor;
    // At the bottom the list follows its newest row, unless the rows shown stop short of the conversation's
    // newest (the list is far back, and pages join it there).
    if ((m_fromBottom <= 0.5 && m_followsNewest) || m_heights.empty()) {
        return anchor;
    }
    const double bottom = viewTop() + viewport()->height();
    // One pixel less than the bottom edge, so a row that merely begins at that edge is not chosen.
    int row = rowAtContentY(std::max(0.0, bottom - 1));
    // The lowest row with a height at the bottom edge.
    while (row > 0 && m_heights[static_cast<std::size_t>(row)] == 0) {
        --row;
    }
    anchor.atBottom = false;
    anchor.timeToken = m_model->data(m_model->index(row), ChatListModel::TimeTokenRole).toLongLong();
    // Measured from the row's top to the view's lower edge. If the row starts at 500 and the view
    // ends at 530, the offset is 30. After 200 pixels are inserted above, the row starts at 700
    // and the view ends at 730 again, so nothing appears to move.
    anchor.offset = bottom - static_cast<double>(m_tops[static_cast<std::size_t>(row)]);
    return anchor;
}

void ChatMessageList::restoreAnchor(const Anchor& anchor) {
    if (anchor.atBottom) {
        setFromBottom(0, false);
        return;
    }
    const int row = m_model->rowOfTimeToken(anchor.timeToken);
    if (row < 0) {
        // The anchored row is gone, so the old distance from the bottom is kept, clamped to the
        // new content.
        setFromBottom(m_fromBottom, false);
        return;
    }
    const double bottom = static_cast<double>(m_tops[static_cast<std::size_t>(row)]) + anchor.offset;
    setFromBottom(contentHeight() - bottom, false);
}

// Differences up to 0.01 do not count as movement. With notify off, as when an anchor is restored,
// scrolled is not emitted. positionsChanged is emitted even without movement, because the rows in
// view may have changed all the same.
void ChatMessageList::setFromBottom(double value, bool notify) {
    const double clamped = std::clamp(value, 0.0, maxFromBottom());
    const bool moved = std::abs(clamped - m_fromBottom) > 0.01;
    m_fromBottom = clamped;
    syncScrollBar();
    viewport()->update();
    if (moved && notify) {
        emit scrolled();
    }
    emit positionsChanged();
    m_links->changed();
    // A waiting timer is not restarted, so steady scrolling cannot keep putting the clean-up off.
    if (!m_layoutDrop.isActive()) {
        m_layoutDrop.start();
    }
}

// Keeps the layouts of the rows in view and of kLayoutMargin rows on either side. The heights stay
// in m_heights, so dropping a layout does not shift the content.
void ChatMessageList::dropFarLayouts() {
    if (m_heights.empty()) {
        return;
    }
    const double top = viewTop();
    const int first = rowAtContentY(top) - kLayoutMargin;
    const int last = rowAtContentY(top + viewport()->height()) + kLayoutMargin;
    m_delegate->keepLayoutsOf([this, first, last](qint64 token) {
        const int row = m_model->rowOfTimeToken(token);
        return row >= first && row <= last;
    });
}

void ChatMessageList::syncScrollBar() {
    // Changing the range can move the bar's value by itself, so the flag has to cover setRange as
    // well as setValue.
    m_updatingBar = true;
    const int max = static_cast<int>(std::ceil(maxFromBottom()));
    verticalScrollBar()->setRange(0, max);
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setValue(static_cast<int>(std::lround(maxFromBottom() - m_fromBottom)));
    m_updatingBar = false;
}

// The result is used by captureAnchor at the next change: at the bottom, the view sticks to the
// newest row just when the loaded rows reach it. Having no conversation counts as following.
void ChatMessageList::noteWindow() {
    const MessageBodyPtr& conversation = m_model->conversation();
    m_followsNewest = !conversation || !list_window::farBack(*conversation);
}

// Just the new rows are measured. Their heights go in at the same place as in the model, then the
// offsets are rebuilt, and the anchor comes last because it reads them. A row without a message
// gets height 0.
void ChatMessageList::onRowsInserted(int first, int last) {
    const RowContext context = rowContext();
    const int width = layoutWidth();
    std::vector<int> heights;
    for (int row = first; row <= last; ++row) {
        const ChatMessagePtr message = m_model->messageAtRow(row);
        heights.push_back(message ? m_delegate->height(*message, width, context) : 0);
    }
    m_heights.insert(m_heights.begin() + first, heights.begin(), heights.end());
    rebuildOffsets();
    restoreAnchor(m_pending);
    noteWindow();
}

void ChatMessageList::onRowsRemoved(int first, int last) {
    m_heights.erase(m_heights.begin() + first, m_heights.begin() + last + 1);
    rebuildOffsets();
    restoreAnchor(m_pending);
    noteWindow();
}

void ChatMessageList::onDataChanged(int first, int last) {
    // Rows the height table does not cover are ignored.
    if (first < 0 || last >= static_cast<int>(m_heights.size())) {
        return;
    }
    const RowContext context = rowContext();
    const int width = layoutWidth();
    bool resized = false;
    for (int row = first; row <= last; ++row) {
        const ChatMessagePtr message = m_model->messageAtRow(row);
        const int height = message ? m_delegate->height(*message, width, context) : 0;
        resized = resized || height != m_heights[static_cast<std::size_t>(row)];
    }
    // With the heights unchanged, repainting the rows is enough, and offsets and scroll position
    // stay untouched.
    if (!resized) {
        for (int row = first; row <= last; ++row) {
            updateRow(row);
        }
        return;
    }
    // Taken before the new heights are written, while the offsets still describe what is on
    // screen.
    const Anchor anchor = captureAnchor();
    for (int row = first; row <= last; ++row) {
        const ChatMessagePtr message = m_model->messageAtRow(row);
        m_heights[static_cast<std::size_t>(row)] = message ? m_delegate->height(*message, width, context) : 0;
    }
    rebuildOffsets();
    restoreAnchor(anchor);
}

void ChatMessageList::onReset() {
    // Must come before relayout, whose captureAnchor reads m_followsNewest.
    noteWindow();
    m_fromBottom = 0;
    m_heights.assign(static_cast<std::size_t>(m_model->rowCount()), 0);
    relayout();
}

// Measures the rows from first to last, for changes that can affect any height, such as a new
// width. The view keeps its place through the anchor.
void ChatMessageList::relayout() {
    const Anchor anchor = captureAnchor();
    const RowContext context = rowContext();
    const int width = layoutWidth();
    m_heights.resize(static_cast<std::size_t>(m_model->rowCount()));
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const ChatMessagePtr message = m_model->messageAtRow(row);
        m_heights[static_cast<std::size_t>(row)] = message ? m_delegate->height(*message, width, context) : 0;
    }
    rebuildOffsets();
    restoreAnchor(anchor);
}

void ChatMessageList::refreshVisibleRows() {
    const std::vector<ItemPosition> shown = visiblePositions();
    if (shown.empty()) {
        return;
    }
    // Positions are listed from the bottom up, so the last one is the oldest row and has the
    // smallest row number.
    const int first = m_model->rowOfIndex(shown.back().index);
    const int last = m_model->rowOfIndex(shown.front().index);
    onDataChanged(std::min(first, last), std::max(first, last));
}

std::shared_ptr<const RowLayout> ChatMessageList::layoutOfRow(int row) const {
    const ChatMessagePtr message = m_model->messageAtRow(row);
    if (!message) {
        return nullptr;
    }
    return m_delegate->layout(*message, layoutWidth(), rowContext());
}

// The rectangle is in viewport coordinates and may lie outside the visible part. An index without
// a row gives an empty one.
QRectF ChatMessageList::itemRect(int index) const {
    const int row = m_model->rowOfIndex(index);
    if (row < 0 || row >= static_cast<int>(m_heights.size())) {
        return {};
    }
    const double top = static_cast<double>(m_tops[static_cast<std::size_t>(row)]) - viewTop();
    return QRectF(0, top, viewport()->width(), m_heights[static_cast<std::size_t>(row)]);
}

int ChatMessageList::indexAt(QPointF point) const {
    const double y = point.y() + viewTop();
    // The total in m_tops leaves out the bottom inset, so the inset and the space under a short
    // conversation both count as no row.
    if (m_heights.empty() || y < 0 || y >= static_cast<double>(m_tops.back())) {
        return -1;
    }
    return m_model->indexOfRow(rowAtContentY(y));
}

// Row layouts measure their areas from the row's own top, so a point has to pass through here
// before areaAt or cursorAt. The row must exist.
QPointF ChatMessageList::toRow(int row, QPointF viewportPoint) const {
    return viewportPoint - QPointF(0, static_cast<double>(m_tops[static_cast<std::size_t>(row)]) - viewTop());
}

// Edges are fractions of the viewport's height counted up from its bottom. In a viewport of 400, a
// row lying 100 to 200 pixels above the lower edge gives 0.25 and 0.5. Values below 0 or above 1
// mean the row is cut off. The walk starts at the newest row, skips those below the view and stops
// at the first one above it.
std::vector<ItemPosition> ChatMessageList::visiblePositions() const {
    std::vector<ItemPosition> positions;
    if (m_heights.empty()) {
        return positions;
    }
    const double top = viewTop();
    // At least 1, because the edges are divided by it.
    const double height = std::max(1, viewport()->height());
    const double bottom = top + height;
    const int firstRow = rowAtContentY(top);
    for (int row = static_cast<int>(m_heights.size()) - 1; row >= firstRow; --row) {
        const double rowTop = static_cast<double>(m_tops[static_cast<std::size_t>(row)]);
        const double rowBottom = rowTop + m_heights[static_cast<std::size_t>(row)];
        if (rowTop >= bottom) {
            continue;
        }
        // A row that ends exactly at the top edge is out of view, but one of zero height lying on
        // that edge is still reported.
        if (rowBottom < top || (rowBottom == top && m_heights[static_cast<std::size_t>(row)] > 0)) {
            break;
        }
        const ChatMessagePtr message = m_model->messageAtRow(row);
        positions.push_back({m_model->indexOfRow(row), (bottom - rowBottom) / height, (bottom - rowTop) / height,
                             message ? message->timetoken : 0});
    }
    return positions;
}

void ChatMessageList::scrollTo(int index, int durationMs) {
    // The rows follow the conversation on a timer: an entry listed just now counts for the index.
    m_model->sync();
    const int row = m_model->rowOfIndex(index);
    if (row < 0 || row >= static_cast<int>(m_heights.size())) {
        return;
    }
    // The item's bottom edge at the viewport's bottom edge; the newest one keeps the inset under it.
    const double rowBottom = static_cast<double>(m_tops[static_cast<std::size_t>(row + 1)]);
    // With 1000 of content and a viewport of 400, a row ending at 700 gives 300, while one ending
    // at 200 would give 800 and is limited to 600. The oldest rows therefore end up higher than
    // the bottom edge.
    const double target = index == 0 ? 0.0 : std::clamp(contentHeight() - rowBottom, 0.0, maxFromBottom());
    // Stopping an animation midway does not emit finished, so the handler below would not delete
    // it; that is done here.
    if (m_animation) {
        m_animation->stop();
        m_animation->deleteLater();
        m_animation = nullptr;
    }
    if (durationMs <= 0) {
        setFromBottom(target);
        return;
    }
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(m_fromBottom);
    m_animation->setEndValue(target);
    m_animation->setDuration(durationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setFromBottom(value.toDouble()); });
    // The handler compares against its own animation, so an older one that finishes cannot clear
    // the pointer to a newer one.
    QVariantAnimation* running = m_animation;
    connect(m_animation, &QVariantAnimation::finished, this, [this, running] {
        if (m_animation == running) {
            m_animation = nullptr;
        }
        running->deleteLater();
    });
    m_animation->start();
}

// Accepts -1 as no row, which lets the hover code pass its old and new rows unchecked.
void ChatMessageList::updateRow(int row) {
    if (row < 0 || row >= static_cast<int>(m_heights.size())) {
        return;
    }
    const double top = static_cast<double>(m_tops[static_cast<std::size_t>(row)]) - viewTop();
    // The view can start at a fraction of a pixel, so the rectangle is rounded outwards to cover
    // the row's edges.
    viewport()->update(
        QRectF(0, top, viewport()->width(), m_heights[static_cast<std::size_t>(row)]).toAlignedRect());
}

void ChatMessageList::paintEvent(QPaintEvent* event) {
    (void)event;
    QPainter painter(viewport());
    const double top = viewTop();
    const double bottom = top + viewport()->height();
    if (m_heights.empty()) {
        return;
    }
    const ChatNewController* owner = controller();
    // A turn runs from 0 to 1 within each second of the clock: 1250 ms gives 0.25. Since it comes
    // from the time and not from a counter, the rows being sent turn together.
    const qreal turn = static_cast<qreal>(QDateTime::currentMSecsSinceEpoch() % 1000) / 1000.0;
    bool sending = false;
    for (int row = rowAtContentY(top); row < static_cast<int>(m_heights.size()); ++row) {
        const double rowTop = static_cast<double>(m_tops[static_cast<std::size_t>(row)]);
        if (rowTop >= bottom) {
            break;
        }
        if (m_heights[static_cast<std::size_t>(row)] == 0) {
            continue;
        }
        const ChatMessagePtr message = m_model->messageAtRow(row);
        const std::shared_ptr<const RowLayout> layout = layoutOfRow(row);
        if (!message || !layout) {
            continue;
        }
        RowPaintState state;
        state.sendingTurn = turn;
        state.hovered = row == m_hoverRow;
        if (owner) {
            const QString key = QString::number(message->timetoken);
            // A selection is painted when there is both a range and a non-empty selected text for
            // the message.
            if (owner->textSelections.contains(key) && !owner->selectedTexts.get(key).isEmpty()) {
                state.selection = owner->textSelections.get(key);
            }
            state.checked = chatRowActions().getMessageCheckStatus(*owner, *message);
        }
        const SendType send = message->sendType.value();
        // Rows with position set and a send still under way need further frames. Just the rows
        // painted here are looked at, so one scrolled out of view does not keep the ticker going.
        sending = sending ||
                  (message->position &&
                   (send == SendType::sending || send == SendType::uploading || send == SendType::planSend));
        painter.save();
        painter.translate(0, rowTop - top);
        m_delegate->paint(painter, *message, *layout, state);
        painter.restore();
    }
    // Painting drives its own ticker: a tick repaints, and the paint that finds no message being
    // sent stops it.
    if (sending && !m_sendingTicker.isActive()) {
        m_sendingTicker.start();
    } else if (!sending && m_sendingTicker.isActive()) {
        m_sendingTicker.stop();
    }
}

void ChatMessageList::tickSending() {
    viewport()->update();
}

void ChatMessageList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new width wraps the text differently, so the rows are measured again.
    relayout();
}

bool ChatMessageList::viewportEvent(QEvent* event) {
    return QAbstractScrollArea::viewportEvent(event);
}

void ChatMessageList::wheelEvent(QWheelEvent* event) {
    const QPoint pixels = event->pixelDelta();
    // Exact pixel deltas from a touchpad win. Otherwise a wheel notch of 120 moves 3 steps of 24,
    // or 72 pixels. Positive values lead away from the bottom, towards older messages.
    const double step = !pixels.isNull() ? pixels.y() : event->angleDelta().y() / 120.0 * 3 * 24;
    if (step != 0) {
        if (m_animation) {
            // A running jump would overwrite the wheel's movement with its next frame. The stopped
            // animation stays in m_animation until the next scrollTo deletes it.
            m_animation->stop();
        }
        setFromBottom(m_fromBottom + step);
    }
    // The list's scrolling ends here; enclosing views never see it.
    event->accept();
}

// Starts from an empty Press, and a press beside the rows leaves it so, which the release reports
// as a tap on the empty area. Right presses open the menu here; left presses are recorded for the
// move and release handlers.
void ChatMessageList::mousePressEvent(QMouseEvent* event) {
    m_press = Press{};
    m_press.at = event->position().toPoint();
    const int index = indexAt(event->position());
    const int row = index < 0 ? -1 : m_model->rowOfIndex(index);
    ChatNewController* owner = controller();
    if (row < 0) {
        event->accept();
        return;
    }
    const ChatMessagePtr message = m_model->messageAtRow(row);
    const std::shared_ptr<const RowLayout> layout = layoutOfRow(row);
    if (!message || !layout) {
        return;
    }
    const QPointF local = toRow(row, event->position());
    m_press.row = row;
    // The token identifies the message even if rows are inserted before the release, when the row
    // number may have shifted.
    m_press.timeToken = message->timetoken;
    m_press.area = layout->areaAt(local);
    const QString key = QString::number(message->timetoken);
    const QString kind = message_values::textAt(*message->map, "mType").value_or(QStringLiteral("none"));
    if (event->button() == Qt::RightButton) {
        if (!owner || m_press.area == RowArea::none || m_press.area == RowArea::avatar ||
            m_press.area == RowArea::checkBox) {
            return;
        }
        const bool textBody = layout->body == BodyKind::text || layout->body == BodyKind::mention;
        // Text the user has already selected in this message stays selected when the menu opens.
        if (textBody && owner->selectedTexts.get(key).isEmpty()) {
            owner->clearSelection(message->timetoken);
        }
        // A body inside a burn-after-reading message leaves the menu to its container; the reply body opens
        // it for the whole reply.
        if (kind == QLatin1String("burning") && textBody) {
            return;
        }
        if (m_press.area == RowArea::media && !mediaBodyOffersMenu(message, layout->body)) {
            return;
        }
        // A transfer card has no menu; the top-up card's press opens it anywhere on the card.
        if (m_press.area == RowArea::money && !layout->topUp) {
            return;
        }
        ChatPressDetails details;
        details.globalPosition = event->globalPosition().toPoint();
        // For a link card the point is relative to its bubble; for other bodies it is the position
        // in the viewport.
        details.localPosition =
            layout->body == BodyKind::link ? local - layout->bubble.topLeft() : event->position();
        owner->showChatPopMenu(this, message, details.globalPosition, details.localPosition,
                               mediaMenuProgress(message, layout->body));
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    switch (m_press.area) {
    case RowArea::link:
        if (const LinkSpan* link = layout->text->linkAt(local)) {
            m_press.link = link->target;
        }
        // A press on a link also starts a selection, so dragging from it selects text, while a
        // plain click opens it.
        m_press.selectionStart = layout->text->cursorAt(local, true);
        break;
    case RowArea::text:
        m_press.selectionStart = layout->text->cursorAt(local, true);
        if (owner) {
            owner->clearSelection(message->timetoken);
        }
        break;
    default:
        break;
    }
}

void ChatMessageList::mouseMoveEvent(QMouseEvent* event) {
    const int index = indexAt(event->position());
    const int row = index < 0 ? -1 : m_model->rowOfIndex(index);
    // The row left behind and the one entered are both repainted, as the hover state shows in
    // each.
    if (row != m_hoverRow) {
        updateRow(m_hoverRow);
        m_hoverRow = row;
        updateRow(row);
    }
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (row >= 0) {
        if (const std::shared_ptr<const RowLayout> layout = layoutOfRow(row)) {
            const RowArea area = layout->areaAt(toRow(row, event->position()));
            shape = area == RowArea::link || area == RowArea::media || area == RowArea::page ||
                            area == RowArea::serviceFallback || area == RowArea::finance ||
                            (area == RowArea::money && layout->transfer) ||
                            (area == RowArea::bubble && layout->body == BodyKind::link)
                        ? Qt::PointingHandCursor
                        : (area == RowArea::text ? Qt::IBeamCursor : Qt::ArrowCursor);
        }
    }
    viewport()->setCursor(shape);
    // A negative start means the press was not on text, so there is nothing to select.
    if (!(event->buttons() & Qt::LeftButton) || m_press.selectionStart < 0) {
        return;
    }
    // Below 3 pixels the move still counts as a click. Once a drag has begun, coming back near the
    // start does not undo it.
    if ((event->position().toPoint() - m_press.at).manhattanLength() < 3 && !m_press.dragged) {
        return;
    }
    m_press.dragged = true;
    const int pressRow = m_model->rowOfTimeToken(m_press.timeToken);
    if (pressRow < 0) {
        return;
    }
    const std::shared_ptr<const RowLayout> layout = layoutOfRow(pressRow);
    ChatNewController* owner = controller();
    if (!layout || !layout->text || !owner) {
        return;
    }
    // Measured against the pressed row even when the pointer is over another one, so a selection
    // stays within one message.
    const int at = layout->text->cursorAt(toRow(pressRow, event->position()), true);
    // Dragging backwards works too: a start at 12 and the pointer at 5 select from 5 to 12, seven
    // characters. An empty range leaves the previous selection as it was.
    const int from = std::min(at, m_press.selectionStart);
    const int to = std::max(at, m_press.selectionStart);
    if (to > from) {
        owner->updateSelection(m_press.timeToken, {from, to}, layout->text->text.mid(from, to - from));
    }
}

void ChatMessageList::mouseReleaseEvent(QMouseEvent* event) {
    // Taken out and reset at once, so the next press or move does not see this one, whichever way
    // the handler returns.
    const Press press = std::exchange(m_press, Press{});
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (press.row < 0 || press.area == RowArea::none) {
        emit emptyAreaTapped();
        return;
    }
    // The drag has already made its selection and must not also open or tap something.
    if (press.dragged) {
        return;
    }
    // Found again by its token; if the message has left the list meanwhile, the row is -1, the
    // message null and the tap is dropped.
    const ChatMessagePtr message = m_model->messageAtRow(m_model->rowOfTimeToken(press.timeToken));
    if (!message) {
        return;
    }
    ChatNewController* owner = controller();
    switch (press.area) {
    case RowArea::avatar:
        if (owner) {
            chatRowActions().openInfo(message, event->globalPosition().toPoint());
        }
        break;
    case RowArea::checkBox:
        if (owner) {
            chatRowActions().addMessageCheckItem(*owner, message);
            updateRow(press.row);
        }
        break;
    case RowArea::quote: {
        // One jump per 300 ms from the quote of a reply.
        static QElapsedTimer lastTap;
        // The timer is static, so the limit is shared between lists. It restarts even if the reply
        // then turns out to have no usable token.
        if (owner && (!lastTap.isValid() || lastTap.elapsed() >= 300)) {
            lastTap.start();
            bool numeric = false;
            const qint64 answered =
                message_values::textAt(*message->map, "replyTimeToken").value_or(QString()).toLongLong(&numeric);
            // A missing replyTimeToken is read as an empty string, which is not a number, so no
            // jump starts.
            if (numeric) {
                framework::startTask(chatJumpActions().jumpToReplyMessage(*owner, answered),
                                     QStringLiteral("jumpToReplyMessage"));
            }
        }
        break;
    }
    case RowArea::link: {
        const std::shared_ptr<const RowLayout> layout = layoutOfRow(press.row);
        // The same press opens differently by body: a link inside a link card goes to the web
        // window, one in ordinary text to the browser.
        openMessageLink(press.link, layout && layout->body == BodyKind::link ? LinkOpening::webWindow
                                                                             : LinkOpening::browser);
        break;
    }
    case RowArea::bubble: {
        const std::shared_ptr<const RowLayout> layout = layoutOfRow(press.row);
        // A link card opens its address from anywhere on the bubble, unless its content is still
        // hidden for burning; then the click goes to the burn handling like that of other bubbles.
        if (layout && layout->body == BodyKind::link && !layout->burnHidden) {
            openMessageLink(layout->linkAddress, LinkOpening::inAppPage);
        } else {
            chatRowActions().burningMessageClick(message);
        }
        break;
    }
    case RowArea::text:
        chatRowActions().burningMessageClick(message);
        break;
    case RowArea::media:
        if (const std::shared_ptr<const RowLayout> layout = layoutOfRow(press.row); owner && layout) {
            mediaBodyTap(*owner, message, layout->body);
        }
        break;
    case RowArea::money:
        if (const std::shared_ptr<const RowLayout> layout = layoutOfRow(press.row)) {
            // A transfer card reacts as a whole, a top-up card just on its button.
            if (layout->transfer) {
                TransferBody::tap(message);
            } else if (layout->topUp &&
                       ChatGameTopUpBody::hitAt(*layout->topUp, toRow(press.row, event->position())) ==
                           TopUpHit::button) {
                ChatGameTopUpBody::buttonTap();
            }
        }
        break;
    case RowArea::finance:
        if (const std::shared_ptr<const RowLayout> layout = layoutOfRow(press.row);
            layout && layout->finance) {
            newer::financeButtonTap(owner, layout->finance->card);
        }
        break;
    case RowArea::page:
        if (owner) {
            newer::ZavezozorChatHtmlBody::open(*message, owner->messageBody);
        }
        break;
    case RowArea::serviceFallback:
        newer::ChatServiceBody::fallbackTap(*message);
        break;
    case RowArea::none:
        break;
    }
}

void ChatMessageList::leaveEvent(QEvent* event) {
    // Repainted before the number is cleared, since updateRow needs it to find the row that loses
    // its hover look.
    updateRow(m_hoverRow);
    m_hoverRow = -1;
    QAbstractScrollArea::leaveEvent(event);
}

} // namespace app
