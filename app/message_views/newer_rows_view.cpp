/*
 * Shows a conversation's messages as a scrolling column and turns mouse input into actions on
 * them. Model signals lead to relayout, which rebuilds the running row tops and the scroll range;
 * painting and hit testing then both find rows through those tops and the scroll value. Layouts
 * come from the delegate, given a context that is gathered anew from the conversation and its
 * controller. A mouse press records what was hit, and the move, the long-press timer or the
 * release decides whether it becomes a selection, a menu or a tap. Rows are remembered by time
 * token, because row numbers shift when messages come and go.
 */
#include "app/message_views/newer_rows_view.h"

#include "app/chat_screen/media_row_actions.h"
#include "app/conversation/chat_message_actions.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_top_pins.h"
#include "app/conversation/member_list_select.h"
#include "app/message_views/newer_row_actions.h"
#include "app/messaging/list_window.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/records/message_values.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace app::newer {

namespace {

// Bodies made of running text; a left press on one is also handed to RowActions::bodyPrimaryPress.
bool isTextBody(const RowLayout& layout) {
    return layout.body == ChatBodyItem::Body::text || layout.body == ChatBodyItem::Body::mention ||
           layout.body == ChatBodyItem::Body::link;
}

// The file kind leaves the switch by break and takes the final return, so every path yields a
// value.
BodyKind bodyKindOf(MediaBodyLayout::Kind kind) {
    switch (kind) {
    case MediaBodyLayout::Kind::image:
        return BodyKind::image;
    case MediaBodyLayout::Kind::video:
        return BodyKind::video;
    case MediaBodyLayout::Kind::voice:
        return BodyKind::voice;
    case MediaBodyLayout::Kind::file:
        break;
    }
    return BodyKind::file;
}

// The areas where a right press or a long press opens the message menu and a left press clears the
// message's selection. The money area is not among them, since it counts only for a top-up card,
// which mousePressEvent reads from the layout.
bool inBubble(RowArea area) {
    return area == RowArea::bubble || area == RowArea::text || area == RowArea::link ||
           area == RowArea::mention || area == RowArea::hiddenBurning || area == RowArea::media ||
           area == RowArea::replyQuote || area == RowArea::card || area == RowArea::serviceFallback;
}

// The save action's progress for a row's picture or video, none for the other bodies.
std::function<void(double)> menuProgress(const RowLayout& layout, const ChatMessagePtr& message) {
    if (!layout.media) {
        return {};
    }
    return mediaMenuProgress(message, bodyKindOf(layout.media->kind));
}

} // namespace

RowsView::RowsView(QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_model(new ChatListModel(this))
    , m_delegate(new RowDelegate(this)) {
    setObjectName(QStringLiteral("newerRowsView"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setSingleStep(24);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, QColor(0xFFF4F3F8));
    palette.setColor(QPalette::Base, QColor(0xFFF4F3F8));
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    // The anchor has to be taken while the model and m_tops still describe the same rows, thus
    // before the insertion or removal. The matching finished signal runs relayout, which uses it
    // up.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { captureAnchor(true); });
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { captureAnchor(false); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &RowsView::relayout);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &RowsView::relayout);
    connect(m_model, &QAbstractItemModel::modelReset, this, &RowsView::relayout);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &RowsView::relayout);
    connect(m_model, &ChatListModel::rowStateChanged, this, &RowsView::rowChanged);
    connect(m_delegate, &RowDelegate::avatarReady, viewport(), qOverload<>(&QWidget::update));
    // A reply takes its quote block once the quoted message was read.
    connect(&ReplyQuotes::instance(), &ReplyQuotes::loaded, this, [this](qint64) { relayout(); });
    // A friend's new name changes rows whose messages did not change, so the delegate is cleared
    // before the rows are laid out again.
    const auto namesChanged = [this] {
        m_delegate->clear();
        relayout();
    };
    m_friendsChanged = IMEventBus::instance().on<ContactsEvent>(
        [namesChanged](const ContactsEvent& event) {
            if (event.type == ContactsEventType::updateFrientData) {
                namesChanged();
            }
        },
        this);
    m_remarkChanged = IMEventBus::instance().on<ChangeRemarkEvent>(
        [namesChanged](const ChangeRemarkEvent&) { namesChanged(); }, this);
    // Repaints the view about 16 times a second while a sending mark turns. paintEvent starts and
    // stops it, so it stays idle when nothing is being sent.
    m_turning.setInterval(60);
    connect(&m_turning, &QTimer::timeout, viewport(), qOverload<>(&QWidget::update));
}

// The long-press timer lives in the shared uiTimers and the watches in other objects, so both are
// ended here, before the members their callbacks use are destroyed.
RowsView::~RowsView() {
    cancelLongPress();
    for (const QMetaObject::Connection& watch : std::as_const(m_watches)) {
        disconnect(watch);
    }
}

// The tag is stored before the model changes, because a model signal can lay out rows at once and
// context() finds the controller by that tag. A newly set conversation starts at its newest row.
void RowsView::setConversation(MessageBodyPtr conversation, std::optional<QString> controllerTag) {
    m_tag = std::move(controllerTag);
    m_model->setConversation(std::move(conversation));
    watchController();
    relayout();
    scrollToBottom();
}

// Drops the watches on the former controller and listens to the one registered now. This runs only
// from setConversation, so a controller registered afterwards is found by controller() but not
// observed until the conversation is set again.
void RowsView::watchController() {
    for (const QMetaObject::Connection& watch : std::as_const(m_watches)) {
        disconnect(watch);
    }
    m_watches.clear();
    if (ChatNewController* owner = controller()) {
        // Multi-select changes the row layouts and needs a relayout. Check marks and selections
        // are read while painting, so a repaint is enough for them.
        m_watches << owner->isMultiSelect.listen(this, [this](const bool&) { relayout(); });
        m_watches << owner->checkMarks.listen(this, [this](const auto&) { viewport()->update(); });
        m_watches << owner->textSelections.listen(this, [this](const auto&) { viewport()->update(); });
    }
    if (MemberListSelectController* members =
            framework::Registry::instance().tryFind<MemberListSelectController>()) {
        m_watches << members->memberList.listen(this, [this](const auto&) { relayout(); });
    }
}

// Looked up at each call and not kept, so no stale pointer remains when the controller leaves the
// registry. The result may be null, and callers test it.
ChatNewController* RowsView::controller() const {
    return framework::Registry::instance().tryFind<ChatNewController>(m_tag.value_or(QString()));
}

RowContext RowsView::context() const {
    RowContext context;
    const MessageBodyPtr& conversation = m_model->conversation();
    ChatNewController* owner = controller();
    // The controller's conversation goes before the model's. hasConversation, however, follows the
    // controller alone when there is one: with a controller that has no messageBody yet, it is
    // false although channel and isGroup still come from the model's conversation.
    const MessageBodyPtr open = owner && owner->messageBody ? owner->messageBody : conversation;
    context.hasConversation = owner ? static_cast<bool>(owner->messageBody) : static_cast<bool>(conversation);
    if (open) {
        context.channel = open->sendChannel;
        context.isGroup = open->isGroupConversation();
    }
    context.ownUuid = messagingOwnUuid();
    if (owner) {
        context.multiSelect = owner->isMultiSelect.value();
        context.memberType = owner->currentMemberType;
        context.mayChangeTimeLimit = owner->canChangeTimeLimit;
    }
    if (context.isGroup) {
        if (MemberListSelectController* members =
                framework::Registry::instance().tryFind<MemberListSelectController>()) {
            const auto& list = members->memberList.value();
            context.members.assign(list.begin(), list.end());
        }
    }
    // Stamped last, when all the fields above have their values.
    context.stamp();
    return context;
}

std::shared_ptr<const RowLayout> RowsView::layoutOfRow(int row) const {
    return layoutOfRow(row, context());
}

std::shared_ptr<const RowLayout> RowsView::layoutOfRow(int row, const RowContext& shared) const {
    if (row < 0 || row >= m_model->rowCount()) {
        return nullptr;
    }
    const ChatMessagePtr message = m_model->messageAtRow(row);
    return m_delegate->layout(message.get(), viewport()->width(), shared);
}

// Row i spans m_tops[i] to m_tops[i + 1], so m_tops has one entry more than there are rows. An
// unknown row gives an empty rectangle at the origin, which leaves points passed through toRow and
// toViewport unshifted.
QRectF RowsView::rowRect(int row) const {
    if (row < 0 || row + 1 >= static_cast<int>(m_tops.size())) {
        return {};
    }
    const double top = m_tops[static_cast<std::size_t>(row)] - verticalScrollBar()->value();
    return QRectF(0, top, viewport()->width(),
                  m_tops[static_cast<std::size_t>(row) + 1] - m_tops[static_cast<std::size_t>(row)]);
}

QPoint RowsView::toViewport(int row, QPointF rowPoint) const {
    return (rowPoint + rowRect(row).topLeft()).toPoint();
}

QPointF RowsView::toRow(int row, QPointF viewportPoint) const {
    return viewportPoint - rowRect(row).topLeft();
}

int RowsView::rowAtViewport(QPointF point) const {
    const double y = point.y() + verticalScrollBar()->value();
    if (m_tops.size() < 2 || y < 0 || y >= m_tops.back()) {
        return -1;
    }
    // Finds the first top beyond y and steps back one row. With tops 0, 40, 40, 90 and y = 40 that
    // is index 3, so row 2: the hidden row 1, which has no height, can never be hit.
    const auto after = std::upper_bound(m_tops.begin(), m_tops.end(), y);
    return static_cast<int>(after - m_tops.begin()) - 1;
}

// Sums the row heights into m_tops, with one context shared by all rows. Heights of 40, hidden and
// 50 give 0, 40, 40, 90.
void RowsView::rebuildOffsets() {
    const RowContext shared = context();
    const int width = viewport()->width();
    m_tops.assign(1, 0.0);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_hidden && m_hidden(row)) {
            // A hidden row repeats the last top instead of being left out, so that indexes in
            // m_tops stay equal to model rows.
            m_tops.push_back(m_tops.back());
            continue;
        }
        const ChatMessagePtr message = m_model->messageAtRow(row);
        m_tops.push_back(m_tops.back() + m_delegate->layout(message.get(), width, shared)->height);
    }
}

void RowsView::syncScrollBar() {
    // Rounded up so that the last fraction of a pixel can be reached: content of 1000.4 in a view
    // 600 high gives a range of 0 to 401. Content shorter than the view gives 0.
    const int range = std::max(0, static_cast<int>(std::ceil(contentHeight())) - viewport()->height());
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, range);
}

void RowsView::captureAnchor(bool joining) {
    // As of the rows shown: a page that brings the list back to the newest joins below the view.
    const bool farBack = !m_followsNewest;
    const bool atBottom = verticalScrollBar()->value() >= verticalScrollBar()->maximum();
    // At the bottom the view follows the newest row, as it did; rows joining elsewhere move it as before.
    if ((atBottom && !farBack) || (joining && !farBack) || m_anchor) {
        return;
    }
    // Takes the first row with a visible part. Its top is negative when the row is partly scrolled
    // out, and relayout restores that offset too.
    for (int row = 0; row + 1 < static_cast<int>(m_tops.size()) && row < m_model->rowCount(); ++row) {
        const QRectF rect = rowRect(row);
        if (rect.height() > 0 && rect.bottom() > 0) {
            if (const ChatMessagePtr message = m_model->messageAtRow(row)) {
                m_anchor = Anchor{message->timetoken, rect.top()};
            }
            return;
        }
    }
}

void RowsView::relayout() {
    // Read before the offsets are rebuilt, since the new range would hide whether the view stood
    // at the old bottom.
    const bool atBottom = verticalScrollBar()->value() >= verticalScrollBar()->maximum();
    const std::optional<Anchor> anchor = std::exchange(m_anchor, std::nullopt);
    rebuildOffsets();
    syncScrollBar();
    // Puts the anchored row back at its old height in the view. A row whose top was 500 at scroll
    // value 520 stood at -20; when 120 pixels above it go, its top is 380 and the value becomes
    // 400. If the anchored row itself is gone, the bottom rule applies.
    if (anchor && rowOf(anchor->timeToken) >= 0) {
        const double top = m_tops[static_cast<std::size_t>(rowOf(anchor->timeToken))];
        verticalScrollBar()->setValue(static_cast<int>(std::lround(top - anchor->top)));
    } else if (atBottom) {
        scrollToBottom();
    }
    const MessageBodyPtr& conversation = m_model->conversation();
    // Updated only at the end, so the next captureAnchor judges by the list as it was last laid
    // out.
    m_followsNewest = !conversation || !list_window::farBack(*conversation);
    viewport()->update();
}

void RowsView::scrollToBottom() {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// Handles a change inside one message. If its height is unchanged, the tops of all rows below
// still hold and one row is repainted; otherwise everything is laid out again.
void RowsView::rowChanged(int row) {
    if (row < 0 || row + 1 >= static_cast<int>(m_tops.size())) {
        relayout();
        return;
    }
    const double before = m_tops[static_cast<std::size_t>(row) + 1] - m_tops[static_cast<std::size_t>(row)];
    // A row that is still hidden shows nothing of the change. One that has stopped being hidden
    // goes on to the height comparison, where its former height of 0 leads to a relayout.
    if (before <= 0 && m_hidden && m_hidden(row)) {
        return;
    }
    const std::shared_ptr<const RowLayout> layout = layoutOfRow(row);
    if (!layout || layout->height != static_cast<int>(before)) {
        relayout();
        return;
    }
    // Only this row repaints.
    viewport()->update(rowRect(row).toAlignedRect());
}

void RowsView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Row heights depend on the width. The scroll bar still has its old range here, so relayout
    // can tell whether the view was at the bottom before the resize and keep it there.
    relayout();
}

void RowsView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    ChatNewController* owner = controller();
    // Gathered once for the whole paint, which spares a controller and member lookup for each row.
    const RowContext shared = context();
    // The fraction of the current second, so a mark makes one turn per second however often it is
    // painted: 250 ms into a second gives 0.25.
    const qreal turn = static_cast<qreal>(QDateTime::currentMSecsSinceEpoch() % 1000) / 1000.0;
    bool turning = false;
    // Starts at the row under the top of the dirty area. The lookup gives -1 for an empty list,
    // which is raised to 0, and the loop condition then ends at once.
    for (int row = std::max(0, rowAtViewport(QPointF(0, dirty.top())));
         row + 1 < static_cast<int>(m_tops.size()); ++row) {
        const QRectF rect = rowRect(row);
        if (rect.top() > dirty.bottom()) {
            break;
        }
        if (rect.height() <= 0) {
            continue;
        }
        const ChatMessagePtr message = m_model->messageAtRow(row);
        const std::shared_ptr<const RowLayout> layout = layoutOfRow(row, shared);
        if (!message || !layout) {
            continue;
        }
        RowPaintState state;
        state.sendingTurn = turn;
        if (owner) {
            const QString key = QString::number(message->timetoken);
            // A selection is drawn only when both its range and its text are stored under the
            // message's time token, written as decimal text.
            if (layout->selectable && owner->textSelections.contains(key) &&
                !owner->selectedTexts.get(key).isEmpty()) {
                state.selection = owner->textSelections.get(key);
            }
            state.checked = ChatTopController::getMessageCheckStatus(*owner, *message);
        }
        turning = turning || layout->sendMark == ChatBodyItem::SendMark::sending;
        painter.save();
        painter.translate(rect.topLeft());
        m_delegate->paint(painter, *message, *layout, state);
        painter.restore();
    }
    // Any painted sending mark starts the timer, but only a repaint of the whole viewport may stop
    // it: a partial one cannot tell whether a mark is turning elsewhere.
    if (turning && !m_turning.isActive()) {
        m_turning.start();
    } else if (!turning && m_turning.isActive() && dirty == viewport()->rect()) {
        m_turning.stop();
    }
}

// One time stamp serves all the throttled taps, and asking also records an accepted tap, so
// callers test it last. A refused tap does not extend the wait: after a tap at 1000 ms, one at
// 1200 is dropped and one at 1300 passes.
bool RowsView::throttled() {
    const qint64 now = uiTimers().nowMs();
    if (m_lastTapMs != 0 && now - m_lastTapMs < kThrottleMs) {
        return true;
    }
    m_lastTapMs = now;
    return false;
}

void RowsView::cancelLongPress() {
    if (m_press.longPress) {
        uiTimers().cancel(*m_press.longPress);
        m_press.longPress.reset();
    }
}

// Records the press and starts what may grow out of it. Without a controller the record is still
// kept, so that the release can follow a link or handle a failure mark, but no menu, selection or
// long press begins.
void RowsView::mousePressEvent(QMouseEvent* event) {
    cancelLongPress();
    m_press = Press{};
    const int row = rowAtViewport(event->position());
    const ChatMessagePtr message = row < 0 ? nullptr : m_model->messageAtRow(row);
    const std::shared_ptr<const RowLayout> layout = layoutOfRow(row);
    if (!message || !layout) {
        return;
    }
    m_press.row = row;
    m_press.timeToken = message->timetoken;
    m_press.rowPoint = toRow(row, event->position());
    m_press.area = layout->areaAt(m_press.rowPoint);
    m_press.at = event->position().toPoint();
    m_press.global = event->globalPosition().toPoint();
    ChatNewController* owner = controller();
    if (!owner) {
        return;
    }
    // A top-up card has the menu of a body; a transfer card has none.
    const bool body = inBubble(m_press.area) || (m_press.area == RowArea::money && layout->topUp);
    if (event->button() == Qt::RightButton) {
        // One menu per press: a reply's quote and content are parts of one body.
        if (body) {
            RowActions::openMenu(*owner, this, message, m_press.global,
                                 m_press.rowPoint - layout->bubble.topLeft(), menuProgress(*layout, message));
        }
        // Set even when no menu opened, so a right press never goes on to become a tap.
        m_press.consumed = true;
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (body) {
        owner->clearSelection(message->timetoken);
        if (isTextBody(*layout)) {
            RowActions::bodyPrimaryPress(*owner, message);
        }
        if (layout->selectable && (m_press.area == RowArea::text || m_press.area == RowArea::mention ||
                                   m_press.area == RowArea::link)) {
            // A start of 0 or more is what allows mouseMoveEvent to select; presses on other areas
            // leave it at -1.
            m_press.selectionStart = layout->text->cursorAt(m_press.rowPoint, true);
        }
        // A long press opens the menu at the press.
        QPointer<RowsView> self(this);
        m_press.longPress = uiTimers().start(
            kLongPressMs,
            [self, token = message->timetoken] {
                // The timer can fire after the view is gone, after another message was pressed or
                // after a drag began; in these cases no menu opens.
                if (!self || self->m_press.timeToken != token || self->m_press.dragged) {
                    return;
                }
                // The timer has already fired, so its id is dropped before anything can try to
                // cancel it. Marking the press as consumed keeps the coming release from acting as
                // a tap.
                self->m_press.longPress.reset();
                self->m_press.consumed = true;
                // The row is looked up again because messages may have joined or left during the
                // wait.
                const int at = self->rowOf(token);
                const ChatMessagePtr pressed = self->m_model->messageAtRow(at);
                const std::shared_ptr<const RowLayout> shown = self->layoutOfRow(at);
                if (ChatNewController* chat = self->controller(); chat && pressed && shown) {
                    RowActions::openMenu(*chat, self, pressed, self->m_press.global,
                                         self->m_press.rowPoint - shown->bubble.topLeft(),
                                         menuProgress(*shown, pressed));
                }
            },
            this);
    }
}

// Sets the cursor for the area under the mouse, then, with the left button held, extends the
// selection begun by the press.
void RowsView::mouseMoveEvent(QMouseEvent* event) {
    const int row = rowAtViewport(event->position());
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (const std::shared_ptr<const RowLayout> layout = layoutOfRow(row)) {
        switch (layout->areaAt(toRow(row, event->position()))) {
        case RowArea::link:
        case RowArea::mention:
        case RowArea::noticeControl:
        case RowArea::avatar:
        case RowArea::selectBox:
        case RowArea::failMark:
        case RowArea::hiddenBurning:
        case RowArea::money:
        case RowArea::media:
        case RowArea::replyQuote:
        case RowArea::card:
        case RowArea::serviceFallback:
        case RowArea::financeButton:
            shape = Qt::PointingHandCursor;
            break;
        case RowArea::text:
            shape = Qt::IBeamCursor;
            break;
        default:
            break;
        }
    }
    viewport()->setCursor(shape);
    if (!(event->buttons() & Qt::LeftButton) || m_press.row < 0) {
        return;
    }
    // Small jitter still counts as a tap: a move by (2, 1) sums to 3 and is ignored, (2, 2) sums
    // to 4 and starts a drag. Once started, the drag goes on even if the mouse returns to its
    // start.
    if (!m_press.dragged && (event->position().toPoint() - m_press.at).manhattanLength() < 4) {
        return;
    }
    m_press.dragged = true;
    cancelLongPress();
    // A drag from an area without selectable text selects nothing, yet it has already ended the
    // long press and will suppress the tap.
    if (m_press.selectionStart < 0) {
        return;
    }
    const int pressRow = rowOf(m_press.timeToken);
    const std::shared_ptr<const RowLayout> layout = layoutOfRow(pressRow);
    ChatNewController* owner = controller();
    if (!layout || !layout->text || !owner) {
        return;
    }
    // Measured against the pressed row even when the mouse is over another one, so a selection
    // stays within one message. Dragging from cursor 7 back to 3 stores the range 3 to 7 and the 4
    // characters from 3.
    const int at = layout->text->cursorAt(toRow(pressRow, event->position()), true);
    const int from = std::min(at, m_press.selectionStart);
    const int to = std::max(at, m_press.selectionStart);
    // An empty range is not stored; the last non-empty selection remains.
    if (to > from) {
        owner->updateSelection(m_press.timeToken, {from, to}, layout->text->text.mid(from, to - from));
    }
}

void RowsView::mouseReleaseEvent(QMouseEvent* event) {
    cancelLongPress();
    // The press is taken out and reset before its action runs, so anything the action sets off
    // meets a view without a pending press.
    const Press press = std::exchange(m_press, Press{});
    if (event->button() != Qt::LeftButton || press.row < 0 || press.consumed || press.dragged) {
        return;
    }
    release(press, event);
}

// Carries out a tap by the area hit at the press, not the one under the mouse at release. Message
// and layout are fetched again by time token, and a message that has left the list ends the tap.
void RowsView::release(const Press& press, QMouseEvent* event) {
    const int row = rowOf(press.timeToken);
    const ChatMessagePtr message = m_model->messageAtRow(row);
    const std::shared_ptr<const RowLayout> layout = layoutOfRow(row);
    ChatNewController* owner = controller();
    if (!message || !layout) {
        return;
    }
    switch (press.area) {
    case RowArea::selectBox:
        if (owner && !throttled()) {
            ChatTopController::addMessageCheckItem(*owner, message);
            // Repaints just this row, so its box shows the new check state.
            viewport()->update(rowRect(row).toAlignedRect());
        }
        break;
    case RowArea::avatar:
        if (owner) {
            RowActions::avatarTap(*owner, message, event->globalPosition().toPoint());
        }
        break;
    case RowArea::failMark:
        if (!throttled()) {
            RowActions::failMarkTap(m_model->conversation(), message);
        }
        break;
    case RowArea::link:
        if (const LinkSpan* link = layout->linkAt(press.rowPoint)) {
            RowActions::openLink(link->target);
        }
        break;
    case RowArea::mention:
        if (const ZavezozorTextUserBody::Mention* mention = layout->mentionAt(press.rowPoint);
            mention && owner) {
            // The task may go on after this call, so it gets a guarded pointer to the view and the
            // controller's tag instead of the controller itself.
            framework::startTask(RowActions::mentionTap(QPointer<QObject>(this), m_tag, *mention),
                                 QStringLiteral("mentionTap"));
        }
        break;
    case RowArea::money:
        // A transfer card reacts anywhere on it, a top-up card only on its button.
        if (layout->transfer) {
            TransferBody::tap(message);
        } else if (layout->topUp &&
                   ChatGameTopUpBody::hitAt(*layout->topUp, press.rowPoint) == TopUpHit::button) {
            ChatGameTopUpBody::buttonTap();
        }
        break;
    case RowArea::replyQuote:
        // The quoted message's time token; one that is not decimal text goes nowhere.
        if (const std::optional<qint64> token =
                message_values::decimalOf(message_values::valueAt(*message->map, "replyTimeToken"));
            owner && token && !throttled()) {
            // The throttle was asked after the token was read, so a tap on a quote without a
            // usable token does not block the next tap.
            ChatMessageActions::jumpToReplyMessage(*owner, *token);
        }
        break;
    case RowArea::media:
        if (owner && layout->media) {
            mediaBodyTap(*owner, message, bodyKindOf(layout->media->kind));
        }
        break;
    case RowArea::card:
        // A page opens without a controller but is throttled; a contact card needs the controller
        // and takes the same path as media bodies.
        if (layout->card && layout->card->kind == CardBodyLayout::Kind::page) {
            if (!throttled()) {
                ZavezozorChatHtmlBody::open(*message, m_model->conversation());
            }
        } else if (owner && layout->card) {
            mediaBodyTap(*owner, message, BodyKind::card);
        }
        break;
    case RowArea::serviceFallback:
        ChatServiceBody::fallbackTap(*message);
        break;
    case RowArea::financeButton:
        if (layout->finance && !throttled()) {
            financeButtonTap(owner, layout->finance->card);
        }
        break;
    case RowArea::noticeControl:
        // The control decides the action: the time-limit link passes on the notice's period, while
        // the keep button jumps to the saved message and does nothing when the notice carries no
        // token for it.
        if (owner && layout->notice && !throttled()) {
            if (layout->notice->control == NotificationBody::Control::timeLimitedLink) {
                RowActions::changeTimeLimit(*owner, layout->notice->period);
            } else if (layout->notice->control == NotificationBody::Control::keepButton &&
                       layout->notice->keepToken) {
                RowActions::jumpToSaved(*owner, *layout->notice->keepToken);
            }
        }
        break;
    default:
        break;
    }
}

} // namespace app::newer
