/*
 * Slides one wide track, the content with the action pane right after it, sideways inside the row,
 * so the pane lies past the right edge until the offset grows. Mouse events from the row's
 * handlers and from a filter on the content meet in three shared pointer steps, which pass drag
 * distances to SlideOffset. Each offset change returns through onOffsetChanged, which moves the
 * track and reports open or shut; settle runs when a scroll ends. m_pressed, m_dragging and
 * m_swallowRelease carry one gesture from press to release.
 */
#include "app/ui_kit/swipe_reveal_row.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>

#include <cmath>

namespace app {

SwipeRevealRow::SwipeRevealRow(int actionWidth, QWidget* parent)
    : QWidget(parent)
    , m_slide(new SlideOffset(qreal(actionWidth), this))
    , m_track(new QWidget(this))
{
    setObjectName(QStringLiteral("SwipeRevealRow"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_slide, &SlideOffset::offsetChanged, this, &SwipeRevealRow::onOffsetChanged);
    connect(m_slide, &SlideOffset::scrollEnded, this, &SwipeRevealRow::settle);
}

SwipeRevealRow::~SwipeRevealRow() = default;

void SwipeRevealRow::setContent(QWidget* content)
{
    delete m_content.data();
    m_content = content;
    if (content) {
        content->setParent(m_track);
        watch(content);
        // setParent hides a widget even when it was visible before, so it has to be shown again.
        content->show();
    }
    updateGeometry();
    place();
}

void SwipeRevealRow::setActionPane(QWidget* pane)
{
    delete m_pane.data();
    m_pane = pane;
    if (pane) {
        pane->setParent(m_track);
        // The pane is not watched, so a press that its own buttons accept acts on them and does
        // not shut the row.
        pane->show();
    }
    place();
}

void SwipeRevealRow::setSwipeEnabled(bool enabled)
{
    m_swipeEnabled = enabled;
    if (!enabled) {
        m_slide->jumpTo(0);
    }
}

void SwipeRevealRow::open()
{
    if (m_swipeEnabled) {
        m_slide->animateTo(m_slide->panelWidth(), SlideOffset::kMoveMs, SlideOffset::ease());
    }
}

void SwipeRevealRow::close()
{
    m_slide->close();
}

QSize SwipeRevealRow::sizeHint() const
{
    return m_content ? m_content->sizeHint() : QSize(0, 0);
}

QSize SwipeRevealRow::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void SwipeRevealRow::watch(QWidget* widget)
{
    widget->installEventFilter(this);
    // The search covers every level below widget; widgets added later arrive as ChildAdded events.
    // Installing the same filter twice does not make it run twice.
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
}

bool SwipeRevealRow::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::ChildAdded: {
        auto* added = static_cast<QChildEvent*>(event);
        if (auto* child = qobject_cast<QWidget*>(added->child())) {
            watch(child);
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            return pointerPressed(mouse->globalPosition().toPoint());
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        return pointerMoved(widget, mouse->globalPosition().toPoint(), mouse->position());
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            return pointerReleased();
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void SwipeRevealRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pointerPressed(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SwipeRevealRow::mouseMoveEvent(QMouseEvent* event)
{
    pointerMoved(nullptr, event->globalPosition().toPoint(), event->position());
    event->accept();
}

void SwipeRevealRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pointerReleased();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

bool SwipeRevealRow::pointerPressed(QPoint global)
{
    // An unhandled press travels up through the content's parents: only its first sight counts.
    if (m_pressed || m_swallowRelease) {
        return m_swallowRelease;
    }
    if (m_actionsOpen) {
        // A press on an open row only shuts it.
        m_swallowRelease = true;
        close();
        return true;
    }
    m_pressed = true;
    m_dragging = false;
    m_pressGlobal = global;
    m_lastX = global.x();
    return false;
}

bool SwipeRevealRow::pointerMoved(QWidget* grabber, QPoint global, QPointF local)
{
    if (!m_pressed) {
        return m_swallowRelease;
    }
    if (!m_dragging) {
        const int dx = global.x() - m_pressGlobal.x();
        const int dy = global.y() - m_pressGlobal.y();
        // The move must be long enough and not mainly vertical: dx 10 with dy 4 starts a drag,
        // while dx 7 is too short and dx 10 with dy 12 stays with the control under the pointer.
        if (!m_swipeEnabled || std::abs(dx) < kDragStart || std::abs(dx) < std::abs(dy)) {
            return false;
        }
        m_dragging = true;
        m_slide->dragStart();
        if (grabber) {
            // The control that took the press lets go without acting: its release lies far outside it.
            const QPointF outside(-1e6, -1e6);
            QMouseEvent cancel(QEvent::MouseButtonRelease, outside, outside, Qt::LeftButton, Qt::NoButton,
                               Qt::NoModifier);
            // The release sent here passes through this row's own event filter. With m_pressed
            // still set, pointerReleased would end the drag that has just begun and keep the
            // release from the control.
            m_pressed = false;
            QCoreApplication::sendEvent(grabber, &cancel);
            m_pressed = true;
        }
        Q_UNUSED(local);
    }
    // The first step includes the distance covered before the drag began: pressed at 200 and now
    // at 190, dragBy gets 10.
    if (global.x() != m_lastX) {
        // Moving the pointer to the left pulls the actions in.
        m_slide->dragBy(qreal(m_lastX - global.x()));
        m_lastX = global.x();
    }
    return true;
}

bool SwipeRevealRow::pointerReleased()
{
    // Checked before m_pressed, because the press that shut the row never set it.
    if (m_swallowRelease) {
        m_swallowRelease = false;
        return true;
    }
    if (!m_pressed) {
        return false;
    }
    m_pressed = false;
    if (m_dragging) {
        m_dragging = false;
        m_slide->dragEnd();
        return true;
    }
    // This was a plain click, so the control still gets its release and can act on it.
    return false;
}

void SwipeRevealRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void SwipeRevealRow::place()
{
    const int rowWidth = width();
    const int paneWidth = actionWidth();
    // With a row of 300, a pane of 80 and an offset of 30, the track starts at -30 and is 380
    // wide; the pane then begins at 270 in the row and shows 30 pixels.
    m_track->setGeometry(-qRound(m_slide->offset()), 0, rowWidth + paneWidth, height());
    if (m_content) {
        m_content->setGeometry(0, 0, rowWidth, height());
    }
    if (m_pane) {
        m_pane->setGeometry(rowWidth, 0, paneWidth, height());
    }
}

void SwipeRevealRow::onOffsetChanged(qreal offset)
{
    place();
    const bool open = offset > 0;
    if (open != m_actionsOpen) {
        m_actionsOpen = open;
        emit actionsOpenChanged(open);
    }
}

void SwipeRevealRow::settle()
{
    if (m_slide->isDragging()) {
        return;
    }
    const qreal target = m_slide->settleTarget();
    // A row already at rest starts no further move.
    if (target != m_slide->offset()) {
        m_slide->animateTo(target, SlideOffset::kMoveMs, SlideOffset::ease());
    }
}

} // namespace app
