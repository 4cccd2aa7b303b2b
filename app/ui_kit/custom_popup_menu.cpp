/*
 * Opens a floating panel beside a clickable anchor and closes it on a press elsewhere in the same
 * window. A completed click sets the controller's flag, the changed signal leads to updateView,
 * and that creates or drops a PopupPanelLayer, which takes its geometry from MenuLayoutDelegate
 * and paints barrier and arrow. Layout runs in coordinates that start horizontalMargin into the
 * window, so the margin is subtracted from the anchor and from tested presses, and added back to
 * content and arrow. The layout also leaves the content's rectangle in a shared static, against
 * which the application-wide press filter tests.
 */
#include "app/ui_kit/custom_popup_menu.h"

#include "app/ui_kit/ui_callback.h"
#include "app/ui_kit/ui_timers.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

// One rectangle for the whole process: what a press is tested against is the last layout of any menu.
QRectF& sharedMenuRect()
{
    static QRectF rect;
    return rect;
}

constexpr qreal kArrowNudge = 0.1;
// Doubles as a marker: paintEvent compares the up arrow's position with this value to learn that
// the panel lies above its anchor.
const QPointF kParked(-100, 0);

// The arrow's triangle in its square of side s, pointing up; turned by pi it points down.
QPainterPath arrowPath(qreal side, bool down)
{
    // The tip sits at the centre of the square, so the triangle fills only half its height. With
    // side 10 the up arrow has its base at y = 10 and its tip at (5, 5); the down arrow has its
    // base at y = 0 and the same tip. Either way the base is the side that touches the content.
    QPainterPath path;
    if (down) {
        path.moveTo(side, 0);
        path.lineTo(side / 2, side / 2);
        path.lineTo(0, 0);
    } else {
        path.moveTo(0, side);
        path.lineTo(side / 2, side / 2);
        path.lineTo(side, side);
    }
    path.closeSubpath();
    return path;
}

} // namespace

QRectF menuRect() { return sharedMenuRect(); }

CustomPopupMenuController::CustomPopupMenuController(QObject* parent)
    : QObject(parent)
{
}

void CustomPopupMenuController::showMenu()
{
    // Set before the signal, because updateView reads menuShowing() when the signal arrives.
    m_menuShowing = true;
    emit changed();
}

void CustomPopupMenuController::hideMenu()
{
    m_menuShowing = false;
    emit changed();
}

MenuLayoutDelegate::MenuLayoutDelegate(QSizeF anchorSize, QPointF anchorOffset, qreal verticalMargin,
                                       std::optional<PreferredPosition> position)
    : m_anchorSize(anchorSize)
    , m_anchorOffset(anchorOffset)
    , m_verticalMargin(verticalMargin)
    , m_position(position)
{
}

// Worked example: area 380 by 800, anchor 40 by 40 at (320, 100), margin 10, content 120 by 80,
// arrow 10, no preference. The anchor's bottom, 140, is not past 400, so the panel goes below. Its
// centre is x = 340, and 340 + 60 runs past 380, so the content is flush right at x = 260. The
// arrow lands at (335, 150.1) and the content's top at 160.
MenuLayout MenuLayoutDelegate::layout(QSizeF area, QSizeF content, QSizeF arrow, QSizeF downArrow) const
{
    // Loose constraints: a child is at most as large as the area.
    content = content.boundedTo(area);
    arrow = arrow.boundedTo(area);
    downArrow = downArrow.boundedTo(area);
    const qreal x = m_anchorOffset.x();
    const qreal y = m_anchorOffset.y();
    const qreal w = m_anchorSize.width();
    const qreal h = m_anchorSize.height();

    bool above = false;
    if (m_position) {
        above = *m_position == PreferredPosition::top;
    } else {
        above = y + h > area.height() / 2;
    }
    const qreal cx = x + w / 2;
    const qreal left = cx - content.width() / 2;
    enum class Side { atLeft, centred, atRight } side = Side::centred;
    // The left edge is tested first and wins if the content would run past both. Merely touching
    // an edge still counts as centred, since both comparisons are strict.
    if (left < 0) {
        side = Side::atLeft;
    } else if (cx + content.width() / 2 > area.width()) {
        side = Side::atRight;
    }
    MenuLayout result;
    // Both tables are indexed by Side, so their entries must keep the enum's order: left, centre,
    // right.
    static const MenuPosition kBelow[] = {MenuPosition::bottomLeft, MenuPosition::bottomCenter,
                                          MenuPosition::bottomRight};
    static const MenuPosition kAbove[] = {MenuPosition::topLeft, MenuPosition::topCenter, MenuPosition::topRight};
    result.position = (above ? kAbove : kBelow)[static_cast<int>(side)];

    const qreal contentX = side == Side::atLeft ? 0 : side == Side::centred ? left : area.width() - content.width();
    qreal arrowTop = 0;
    qreal contentTop = 0;
    if (above) {
        // Stacked upwards from the anchor's top: margin, arrow, then content, so the content's
        // bottom edge meets the arrow's base.
        arrowTop = y - m_verticalMargin - arrow.height();
        contentTop = arrowTop - content.height();
    } else {
        arrowTop = y + h + m_verticalMargin;
        contentTop = arrowTop + arrow.height();
    }
    result.content = QRectF(QPointF(contentX, contentTop), content);
    // A side effect of a const method: the press filter depends on this record, which is still
    // without the horizontal margin.
    sharedMenuRect() = result.content;
    const qreal arrowX = cx - arrow.width() / 2;
    if (above) {
        result.downArrow = QPointF(arrowX, arrowTop - kArrowNudge);
        result.arrow = kParked;
    } else {
        result.arrow = QPointF(arrowX, arrowTop + kArrowNudge);
        result.downArrow = kParked;
    }
    return result;
}

PopupPanelLayer::PopupPanelLayer(QWidget* window, QWidget* content, QRectF anchorInWindow,
                                 const CustomPopupMenuOptions& options)
    : QWidget(window)
    , m_content(content)
    , m_anchor(anchorInWindow)
    , m_options(options)
{
    setObjectName(QStringLiteral("popupPanelLayer"));
    // Barrier and arrow never take input: every press reaches what lies beneath, or the content above.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_content) {
        // The content becomes a sibling of this layer, not its child, because mouse transparency
        // also covers a widget's children and would make the content unclickable. Reparenting
        // hides a widget, hence the explicit show() below.
        m_content->setParent(window);
        m_content->setAttribute(Qt::WA_TranslucentBackground);
    }
    window->installEventFilter(this);
    place();
    show();
    // The order matters: the layer is raised over the page first, then the content over the layer,
    // so the barrier never covers the content.
    raise();
    if (m_content) {
        m_content->show();
        m_content->raise();
    }
}

PopupPanelLayer::~PopupPanelLayer()
{
    // As a child of the window, the content would outlive this layer if it were not deleted here.
    // The pointer is null if the window has already destroyed it.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
}

void PopupPanelLayer::place()
{
    QWidget* window = parentWidget();
    if (!window) {
        return;
    }
    setGeometry(window->rect());
    const qreal margin = m_options.horizontalMargin;
    const QSizeF area(window->width() - 2 * margin, window->height());
    // Without an arrow its size is zero, so the content starts right at the vertical margin from
    // the anchor.
    const QSizeF arrow = m_options.showArrow ? QSizeF(m_options.arrowSize, m_options.arrowSize) : QSizeF(0, 0);
    QSizeF content(0, 0);
    if (m_content) {
        m_content->adjustSize();
        // A plain widget without a layout has the invalid hint (-1, -1); taking at least the
        // minimum size gives a fixed 120 by 80 widget its 120 by 80.
        content = m_content->sizeHint().expandedTo(m_content->minimumSize());
    }
    // The anchor is in window coordinates, so the margin is taken off here and added back to the
    // content's box below.
    const MenuLayoutDelegate delegate(m_anchor.size(), QPointF(m_anchor.x() - margin, m_anchor.y()),
                                      m_options.verticalMargin, m_options.position);
    m_layout = delegate.layout(area, content, arrow, arrow);
    if (m_content) {
        const QRectF box = m_layout.content.translated(margin, 0);
        m_content->setGeometry(QRect(qRound(box.x()), qRound(box.y()), qRound(box.width()), qRound(box.height())));
    }
    update();
}

bool PopupPanelLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void PopupPanelLayer::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_options.barrierColor.alpha() > 0) {
        painter.fillRect(rect(), m_options.barrierColor);
    }
    if (!m_options.showArrow) {
        return;
    }
    const qreal margin = m_options.horizontalMargin;
    const bool down = m_layout.arrow == kParked;
    const QPointF at = (down ? m_layout.downArrow : m_layout.arrow) + QPointF(margin, 0);
    // Moves the origin to the arrow's square, as arrowPath draws from (0, 0).
    painter.translate(at);
    painter.fillPath(arrowPath(m_options.arrowSize, down), m_options.arrowColor);
}

CustomPopupMenu::CustomPopupMenu(QWidget* anchor, std::function<QWidget*()> contentBuilder,
                                 CustomPopupMenuController* controller, CustomPopupMenuOptions options,
                                 QWidget* parent)
    : QWidget(parent)
    , m_anchor(anchor)
    , m_contentBuilder(std::move(contentBuilder))
    , m_controller(controller)
    , m_options(options)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (anchor) {
        // The whole anchor is the click area; its own parts never take the click.
        anchor->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(anchor);
    }
    if (m_controller) {
        connect(m_controller, &CustomPopupMenuController::changed, this, &CustomPopupMenu::updateView);
    }
    // Filtering the whole application shows this menu presses that other controls accept and that
    // would never propagate to it.
    qApp->installEventFilter(this);
}

CustomPopupMenu::~CustomPopupMenu()
{
    *m_alive = false;
    qApp->removeEventFilter(this);
    // The layer is a child of the window, not of this menu, so it has to be closed explicitly.
    hidePanel();
}

QWidget* CustomPopupMenu::panelContent() const { return m_layer ? m_layer->content() : nullptr; }

void CustomPopupMenu::updateView()
{
    if (m_controller && m_controller->menuShowing()) {
        showPanel();
    } else {
        hidePanel();
    }
}

void CustomPopupMenu::showPanel()
{
    QWidget* top = window();
    if (!top || !m_contentBuilder) {
        return;
    }
    // One panel per menu: a second request replaces the open one.
    hidePanel();
    // The anchor fills this widget without margins, so the widget's own rectangle serves as the
    // anchor's.
    const QRectF anchorBox(mapTo(top, QPoint(0, 0)), QSizeF(size()));
    // The builder runs anew for each opening, and the layer takes over deleting the widget it
    // returns.
    m_layer = new PopupPanelLayer(top, m_contentBuilder(), anchorBox, m_options);
}

void CustomPopupMenu::hidePanel()
{
    if (m_layer) {
        PopupPanelLayer* layer = m_layer;
        // Cleared first, so isPanelOpen() turns false and the press filter goes idle at once.
        // Deletion is deferred because this can run while a press is still being delivered; the
        // content is hidden by the layer's destructor at that later point.
        m_layer = nullptr;
        layer->hide();
        layer->deleteLater();
    }
}

void CustomPopupMenu::outsidePress()
{
    if (m_controller) {
        m_controller->hideMenu();
    } else {
        hidePanel();
    }
    // The release of the closing press may land on the anchor. If it comes 120 ms later,
    // mouseReleaseEvent finds taps disabled and does not reopen the panel.
    m_tapEnabled = false;
    // The timer may fire after the menu is gone. The menu holds the owning pointer, so lock() then
    // fails and the callback leaves the dead object alone.
    std::weak_ptr<bool> alive = m_alive;
    uiTimers().start(kTapGuardMs, [this, alive] {
        if (alive.lock()) {
            m_tapEnabled = true;
        }
    });
}

bool CustomPopupMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress || !m_layer || !watched->isWidgetType()) {
        return QWidget::eventFilter(watched, event);
    }
    auto* target = static_cast<QWidget*>(watched);
    QWidget* top = m_layer->parentWidget();
    // Presses in another top-level window are not tested and leave the panel open.
    if (!top || target->window() != top) {
        return QWidget::eventFilter(watched, event);
    }
    // A press ignored by its widget is offered to each parent in turn: test it once, where it lands first.
    auto* press = static_cast<QMouseEvent*>(event);
    // A later event may reuse the same address, so the timestamp and position are compared as
    // well.
    const PressMark mark{press, press->timestamp(), press->globalPosition()};
    if (mark == m_lastPress) {
        return QWidget::eventFilter(watched, event);
    }
    m_lastPress = mark;
    QPointF at = top->mapFromGlobal(press->globalPosition());
    // From window to layout coordinates: with margin 10, a press at window x = 275 is tested as
    // 265. Only the content's rectangle counts as inside; a press on the arrow or barrier closes
    // the panel.
    at.rx() -= m_options.horizontalMargin;
    if (!menuRect().contains(at)) {
        outsidePress();
    }
    // The press goes on to the control beneath in every case.
    return QWidget::eventFilter(watched, event);
}

void CustomPopupMenu::hideEvent(QHideEvent* event)
{
    // The page went away (popped or covered): the panel goes with it.
    hidePanel();
    QWidget::hideEvent(event);
}

void CustomPopupMenu::mousePressEvent(QMouseEvent* event)
{
    // Other buttons are left unaccepted, so they pass on to the parent.
    m_down = event->button() == Qt::LeftButton;
    event->setAccepted(m_down);
}

void CustomPopupMenu::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_down) {
        event->ignore();
        return;
    }
    m_down = false;
    event->accept();
    // A click counts only if it is released within the widget. Without a controller it opens
    // nothing.
    if (rect().contains(event->position().toPoint()) && m_tapEnabled && m_controller) {
        m_controller->showMenu();
    }
}

} // namespace app
